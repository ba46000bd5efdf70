/*
 * Keeps a table's columns as numbered entries that can be inserted, removed and moved, and writes
 * them back as columns. Load fills the entries, and Store replaces the table's whole column list.
 * Each loaded entry keeps a full copy of its column as origin, so properties not edited here
 * survive the round trip. Columns beyond MaxEntries are set aside and appended again unchanged.
 */
#include "TableColumnEntries.h"

#include "RoundSigStellen.h"

#include <descriptors/TableDescriptor.h>

#include <cstdio>
#include <vector>

// Copies these five fields only; whatever else the target holds is left alone.
void CopyQuantity(ZoChannelId& target, const ZoChannelId& source) {
  target.m_nIndex = source.m_nIndex;
  target.m_nQuantity = source.m_nQuantity;
  target.m_nSubQuantity = source.m_nSubQuantity;
  target.m_nQualifier = source.m_nQualifier;
  target.m_nClass = source.m_nClass;
}

t_chaninfo& TableColumnEntries::Entry(int n) {
  // Entries count from 1. A number out of range leads to the last entry, which is a real one, so
  // writing through it changes that column.
  return m_Entries[n >= 1 && n <= MaxEntries ? n : MaxEntries];
}

const t_chaninfo& TableColumnEntries::Entry(int n) const {
  return m_Entries[n >= 1 && n <= MaxEntries ? n : MaxEntries];
}

void TableColumnEntries::SetFixed(int fixed) {
  m_nFixed = fixed < 0 ? 0 : fixed > MaxEntries ? MaxEntries : fixed;
}

void TableColumnEntries::SetDigits(int n, int digits) {
  Entry(n).digits = digits < MinDigits ? MinDigits : digits > MaxDigits ? MaxDigits : digits;
}

void TableColumnEntries::Load(const k_ZoTabBeschFlop& table) {
  for (t_chaninfo& e : m_Entries) e = t_chaninfo{};
  m_nUsed = m_nFixed = 0;
  int columns = int(table.m_Columns.entries());
  for (int i = 0; i < columns && i < MaxEntries; ++i) {
    const k_Column& c = table.m_Columns[size_t(i)];
    t_chaninfo& e = m_Entries[i + 1];
    CopyQuantity(e.channel, c.m_Channel);
    e.format = c.m_nStyleValue2;
    e.digits = c.m_nStyleValue1;
    e.origin = std::make_shared<const k_Column>(c);
    // Only the number of flags is kept, not their places: flags on columns 1 and 3 give 2, and
    // Store then marks columns 1 and 2.
    if (c.m_bStyleFlag) ++m_nFixed;
    ++m_nUsed;
  }
  // More columns than the page holds: they are kept as they are.
  m_nBeyond = columns > MaxEntries ? columns - MaxEntries : 0;
  auto beyond = std::make_shared<k_Vector<k_Column>>();
  for (int i = MaxEntries; i < columns; ++i) beyond->insert(table.m_Columns[size_t(i)]);
  m_pBeyond = beyond;
}

void TableColumnEntries::Store(k_ZoTabBeschFlop& table) const {
  std::vector<k_Column> columns;
  // The first entry with quantity 0 ends the list, whatever m_nUsed says.
  for (int n = 1; n <= MaxEntries && m_Entries[n].channel.m_nQuantity != 0; ++n) {
    const t_chaninfo& e = m_Entries[n];
    k_Column column = e.origin ? *e.origin : k_Column();
    CopyQuantity(column.m_Channel, e.channel);
    column.m_nStyleValue2 = e.format;
    column.m_nStyleValue1 = e.digits;
    column.m_bStyleFlag = n <= m_nFixed;
    columns.push_back(column);
  }
  table.m_Columns.clearAndDestroy();
  for (const k_Column& c : columns) table.m_Columns.insert(c);
  if (m_pBeyond)
    for (size_t i = 0; i < m_pBeyond->entries(); ++i) table.m_Columns.insert((*m_pBeyond)[i]);
}

void TableColumnEntries::Insert(int n, const ZoChannelId& channel, int32_t format, int32_t digits) {
  if (n < 1) n = 1;
  // A position past the end appends: with 3 entries in use, 9 becomes 4. If all places are taken,
  // the shift below drops the last entry.
  if (n > m_nUsed) n = m_nUsed + 1;
  if (n > MaxEntries) n = MaxEntries;
  // Runs from the top down so that no entry is overwritten before it has been moved.
  for (int i = MaxEntries; i > n; --i) m_Entries[i] = m_Entries[i - 1];
  t_chaninfo& e = m_Entries[n];
  e = t_chaninfo{};
  CopyQuantity(e.channel, channel);
  e.format = format;
  e.digits = digits;
  if (m_nUsed < MaxEntries) ++m_nUsed;
}

void TableColumnEntries::Remove(int n) {
  if (n < 1 || n > m_nUsed) return;
  for (int i = n; i < MaxEntries; ++i) m_Entries[i] = m_Entries[i + 1];
  m_Entries[MaxEntries] = t_chaninfo{};
  --m_nUsed;
}

void TableColumnEntries::Move(int from, int to) {
  if (from < 1 || from > m_nUsed) return;
  t_chaninfo kept = m_Entries[from];
  Remove(from);
  // The target counts after the removal: moving entry 1 of A, B, C, D to 3 gives B, C, A, D.
  // Insert creates an entry without origin, so the kept one is restored below.
  Insert(to, kept.channel, kept.format, kept.digits);
  int at = to < 1 ? 1 : to > m_nUsed ? m_nUsed : to;
  m_Entries[at].origin = kept.origin;
}

std::string ColumnExample(int32_t format, int32_t digits) {
  char text[32];
  switch (format) {
    case 3:
      return "0101111";
    case 4:
      // Gives "7B", as 123 is 7 * 16 + 11.
      std::snprintf(text, sizeof text, "%X", 123);
      return text;
    case 5:
      return "01:35:22";
    default:
      break;
  }
  // The formatter's text holds ten significant digits at most.
  int d = digits < TableColumnEntries::MinDigits   ? TableColumnEntries::MinDigits
          : digits > TableColumnEntries::MaxDigits ? TableColumnEntries::MaxDigits
                                                   : digits;
  RoundSigStellen round(double(123.456789f), uint16_t(d));
  if (format == 1) return round.GetExpString(false);
  if (format == 2) return round.GetIntString();
  return round.GetFloatString(false);
}
