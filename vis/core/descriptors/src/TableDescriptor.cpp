/*
 * Keeps the colours, options, columns and per-file definitions of a table view and stores them
 * behind the base record. The reader accepts several layouts: columns lose their object header at
 * version 104, file definitions appear at 108 and colours widen to 32 bits at 109. As the record
 * is read into a scratch copy and then taken over, a bad column late in the file cannot leave a
 * half-filled table.
 */
#include "descriptors/TableDescriptor.h"

#include <windows.h>

#include "RecordIO.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_ZoTabBeschFlop, descriptor_ids::TableDescriptor,
                          new k_ZoTabBeschFlop(nullptr))

namespace {
constexpr std::uint64_t kMaxColumns = 0xFFFF;
// Smallest column record: no marker, inline channel, 4 dropped file definitions.
constexpr std::uint64_t kMinColumnBytes = 36;
// Older records stored these palette indexes for the cell and fixed-cell colours.
constexpr std::int32_t kOldWhiteIndex = 15;
constexpr std::int32_t kOldFaceIndex = 7;

// Asks Windows at each call, so the result follows the colour scheme in force at that moment; once
// stored in a descriptor it is a fixed value.
std::int32_t faceColor() { return static_cast<std::int32_t>(GetSysColor(COLOR_3DFACE)); }
}  // namespace

k_ZoTabBeschFlop::k_ZoTabBeschFlop(const char* fileName) : k_ZoVisDataFlop(fileName) {
  m_Kind = descriptor_kind::Table;
  // Set by the host through the Default... setters; stored and copied.
  m_DefaultBkColorTab = 0;
  m_DefaultBkColorTabFix = 0;
  m_DefaultColorText = 0;
  SetDefaultValues();
}

k_ZoTabBeschFlop::k_ZoTabBeschFlop(const k_ZoTabBeschFlop& other) : k_ZoTabBeschFlop(nullptr) {
  Copy(&other);
}

k_ZoTabBeschFlop::~k_ZoTabBeschFlop() { m_VisObjects.clear(); }

k_ZoTabBeschFlop& k_ZoTabBeschFlop::operator=(const k_ZoVisDataFlop& other) {
  if (this != &other) Copy(&other);
  return *this;
}

k_ZoTabBeschFlop& k_ZoTabBeschFlop::operator=(const k_ZoTabBeschFlop& other) {
  if (this != &other) Copy(&other);
  return *this;
}

k_ZoVisDataFlop* k_ZoTabBeschFlop::Clone() const { return new k_ZoTabBeschFlop(*this); }

// Leaves the column list, the file definitions and the three m_Default... colours untouched, so it
// does not empty a table.
void k_ZoTabBeschFlop::SetDefaultValues() {
  m_TabColor = 0xFFFFFF;
  m_TabFixColor = faceColor();
  m_TextColor = 0;
  m_nNumberOfColums = 0;
  m_nTabOption = 1;
  m_bDataPointColumn = false;
}

// The list keeps its own copy, so the caller's column may go away. m_nNumberOfColums is not
// changed; the record's column count comes from the list itself.
void k_ZoTabBeschFlop::InsertColumn(const k_Column& column) { m_Columns.insert(column); }

void k_ZoTabBeschFlop::Copy(const k_ZoVisDataFlop* source) {
  if (source == nullptr || source == this) return;
  k_ZoVisDataFlop::Copy(source);
  const auto* s = dynamic_cast<const k_ZoTabBeschFlop*>(source);
  if (!s) return;
  m_nNumberOfColums = s->m_nNumberOfColums;
  m_nTabOption = s->m_nTabOption;
  m_bDataPointColumn = s->m_bDataPointColumn;
  m_DefaultBkColorTab = s->m_DefaultBkColorTab;
  m_DefaultBkColorTabFix = s->m_DefaultBkColorTabFix;
  m_DefaultColorText = s->m_DefaultColorText;
  m_TabColor = s->m_TabColor;
  m_TabFixColor = s->m_TabFixColor;
  m_TextColor = s->m_TextColor;
  // Replaces the present columns with separate copies, so the two descriptors share none and can
  // be destroyed in either order.
  m_Columns.assignCopies(s->m_Columns);
  m_VisObjects.clear();
  for (std::size_t i = 0; i < s->m_VisObjects.entries(); ++i)
    m_VisObjects.insert(s->m_VisObjects(i));
  for (int i = 0; i < kFileDefCount; ++i) m_FileDefs[i] = s->m_FileDefs[i];
}

RWspace k_ZoTabBeschFlop::CurrentDataSize() const {
  // 7 is the base part: marker 2, version 4, kind 1. 38 is nine 32-bit fields, the column count
  // among them, plus the 16-bit boolean: 9 * 4 + 2. A field added to saveGuts has to be added here
  // too.
  RWspace size = 7 + 38;
  for (std::size_t i = 0; i < m_Columns.entries(); ++i) size += m_Columns[i].binaryStoreSize();
  for (const k_FileDef& def : m_FileDefs) size += def.binaryStoreSize();
  return size;
}

void k_ZoTabBeschFlop::saveGuts(RWFile& f) const {
  k_ZoVisDataFlop::saveGuts(f);
  putI32(f, m_nNumberOfColums);
  putI32(f, m_nTabOption);
  putBool16(f, m_bDataPointColumn);
  putI32(f, m_DefaultBkColorTab);
  putI32(f, m_DefaultBkColorTabFix);
  putI32(f, m_DefaultColorText);
  putI32(f, m_TabColor);
  putI32(f, m_TabFixColor);
  putI32(f, m_TextColor);
  putI32(f, static_cast<std::int32_t>(m_Columns.entries()));
  // Columns are written without an object header, the form readRecord expects from version 104 on.
  for (std::size_t i = 0; i < m_Columns.entries(); ++i) m_Columns[i].saveGuts(f);
  for (const k_FileDef& def : m_FileDefs) def.saveGuts(f);
}

void k_ZoTabBeschFlop::readRecord(RWFile& f) {
  readBaseRecord(f);
  if (m_bOldFormat) return;
  const std::int32_t v = m_nVersion;
  const bool wide = v >= 109;
  m_nNumberOfColums = getI32(f);
  m_nTabOption = getI32(f);
  m_bDataPointColumn = getBool16(f);
  m_DefaultBkColorTab = getI32OrI16(f, wide);
  m_DefaultBkColorTabFix = getI32OrI16(f, wide);
  m_DefaultColorText = getI32OrI16(f, wide);
  m_TabColor = getI32OrI16(f, wide);
  m_TabFixColor = getI32OrI16(f, wide);
  m_TextColor = getI32OrI16(f, wide);
  // Narrow records may hold palette indexes in these two fields. A cell colour of 15 becomes
  // 0xFFFFFF and a fixed-cell colour of 7 becomes the current face colour; other values stay as
  // read.
  if (!wide) {
    if (m_TabColor == kOldWhiteIndex) m_TabColor = 0xFFFFFF;
    if (m_TabFixColor == kOldFaceIndex) m_TabFixColor = faceColor();
  }

  const std::int32_t count = getI32(f);
  if (count < 0) fail("negative column count");
  const std::uint64_t minBytes =
      v < 104 ? kMinColumnBytes + RWCollectable::kObjectHeaderSize : kMinColumnBytes;
  // Must come before the list is cleared and filled, so that a damaged count fails early. With
  // 1000 bytes left and 36 per column, at most 27 columns pass, since 1000 / 36 = 27.
  checkCount(f, static_cast<std::uint64_t>(count), minBytes, kMaxColumns);
  m_Columns.clearAndDestroy();
  // One object serves for each column read; insert() stores a copy, so the next read does not
  // disturb the columns already in the list.
  k_Column column;
  for (std::int32_t i = 0; i < count; ++i) {
    if (v < 104) {
      // A whole collectable with its object header; only a column is accepted.
      if (RWCollectable::recursiveRestoreFrom(f, &column) == nullptr) fail("column object");
      ensure(f, true, "column object");
    } else {
      column.restoreGuts(f);
    }
    m_Columns.insert(column);
  }
  // Earlier records carry no file definitions, so those copied from the target stay in force.
  if (v >= 108)
    for (k_FileDef& def : m_FileDefs) def.restoreGuts(f);
}

void k_ZoTabBeschFlop::restoreGuts(RWFile& file) {
  // Starting from a copy of this object gives fields missing from older records their current
  // values instead of defaults.
  k_ZoTabBeschFlop scratch(*this);
  scratch.m_bOldFormat = 0;
  scratch.readRecord(file);
  // Has to be taken before Copy, which resets the flag in this object.
  const bool oldFormat = m_bOldFormat != 0 || scratch.m_bOldFormat != 0;
  Copy(&scratch);
  commitBaseRecord(scratch);
  m_bOldFormat = oldFormat ? 1 : 0;
}
