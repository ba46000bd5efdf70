// The column entries the Columns page edits: at most 24 columns in order,
// each with its quantity, number format and significant digits, and the
// number of leading fixed columns. Each entry remembers the column it came
// from, so that writing the entries back keeps every field the page does
// not edit (range, segment set, filter, channel text, style values).
#pragma once

#include <descriptors/Column.h>
#include <norax/ZoChannelId.h>

#include <cstdint>
#include <memory>
#include <string>

class k_ZoTabBeschFlop;

struct t_chaninfo {
  ZoChannelId channel;                     // only the quantity number and the four qualifiers count
  int32_t format = 0;                      // 0 Float, 1 Exp, 2 Int, 3..5 from the descriptor only
  int32_t digits = 3;                      // significant digits
  std::shared_ptr<const k_Column> origin;  // the column loaded, none for a new one
};

class TableColumnEntries {
 public:
  static constexpr int MaxEntries = 24;
  static constexpr int MinDigits = 1, MaxDigits = 10;

  // Entries 1..24 (numbers outside give entry 24).
  t_chaninfo& Entry(int n);
  const t_chaninfo& Entry(int n) const;
  int Used() const { return m_nUsed; }
  int Fixed() const { return m_nFixed; }
  void SetFixed(int fixed);
  void SetDigits(int n, int digits);

  // The first 24 columns of the table; the fixed count is the number of
  // fixed columns among them.
  void Load(const k_ZoTabBeschFlop& table);
  // Rebuilds the table's column list from the entries; columns beyond the
  // 24 the page holds stay as they were, after them.
  void Store(k_ZoTabBeschFlop& table) const;
  // n beyond the entries in use appends; a full list drops its last entry.
  void Insert(int n, const ZoChannelId& channel, int32_t format, int32_t digits);
  // Nothing for n beyond the entries in use.
  void Remove(int n);
  // The entry keeps its format, digits and origin; nothing when from is not in use.
  void Move(int from, int to);

 private:
  t_chaninfo m_Entries[MaxEntries + 1];  // entry 0 is never used
  int m_nUsed = 0;
  int m_nFixed = 0;
  std::shared_ptr<const k_Vector<k_Column>> m_pBeyond;  // columns after the 24th
  int m_nBeyond = 0;
};

// Copies the five members that name a column's quantity.
void CopyQuantity(ZoChannelId& target, const ZoChannelId& source);

// The example a slot shows for a format code and digits (123.456789 as a float).
std::string ColumnExample(int32_t format, int32_t digits);
