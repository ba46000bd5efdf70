/*
 * Keeps the colours, columns and option words of a statistics view on top of the base descriptor
 * and moves them to and from a record with a fixed field order. saveGuts and readRecord mirror
 * each other, so a field added to one needs the same place in the other, with a version test for
 * older records. Restoring works on a scratch copy that is taken over only after the whole record
 * was read, so an exception leaves the object as it was.
 */
#include "descriptors/StatDescriptor.h"

#include "ChannelFields.h"
#include "RecordIO.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_ZoStatViewBeschFlop, descriptor_ids::StatDescriptor,
                          new k_ZoStatViewBeschFlop(nullptr))

namespace {
// The casts are needed because constants above 0x7FFFFFFF do not fit a signed 32-bit integer and
// would be rejected as narrowing inside the braces.
constexpr std::int32_t kDefaultColors[k_ZoStatViewBeschFlop::ColorCount] = {
    static_cast<std::int32_t>(0x80000008u),
    static_cast<std::int32_t>(0x8000000Fu),
    static_cast<std::int32_t>(0x8000000Fu),
    0xC0DCC0,
    0xC0DCC0,
    static_cast<std::int32_t>(0x80000005u),
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF,
    0xFFFFFF};
}  // namespace

k_ZoStatViewBeschFlop::k_ZoStatViewBeschFlop(const char* fileName) : k_ZoVisDataFlop(fileName) {
  m_Kind = descriptor_kind::Statistics;
  m_nStatValue = 0;  // stored and restored, read by nothing here
  SetDefaultValues();
}

// Delegating gives every field its default before Copy runs. m_nStatValue therefore starts at 0 in
// the copy, as Copy does not carry it over.
k_ZoStatViewBeschFlop::k_ZoStatViewBeschFlop(const k_ZoStatViewBeschFlop& other)
    : k_ZoStatViewBeschFlop(nullptr) {
  Copy(&other);
}

k_ZoStatViewBeschFlop::~k_ZoStatViewBeschFlop() { m_VisObjects.clear(); }

// Accepts any descriptor; from one that is not a statistics descriptor, just the base fields are
// taken.
k_ZoStatViewBeschFlop& k_ZoStatViewBeschFlop::operator=(const k_ZoVisDataFlop& other) {
  if (this != &other) Copy(&other);
  return *this;
}

k_ZoStatViewBeschFlop& k_ZoStatViewBeschFlop::operator=(const k_ZoStatViewBeschFlop& other) {
  if (this != &other) Copy(&other);
  return *this;
}

k_ZoVisDataFlop* k_ZoStatViewBeschFlop::Clone() const { return new k_ZoStatViewBeschFlop(*this); }

void k_ZoStatViewBeschFlop::SetDefaultValues() {
  for (t_StatViewColum& column : m_StatColumns) {
    column.m_nColValue = 0;
    column.m_nColFlag = 1;
    column.m_Channel = ZoChannelId();
  }
  for (int i = 0; i < ColorCount; ++i) m_Colors[i] = kDefaultColors[i];
  m_nOption1 = m_nOption2 = m_nOption3 = m_nOption4 = 1;
}

void k_ZoStatViewBeschFlop::Copy(const k_ZoVisDataFlop* source) {
  if (source == nullptr || source == this) return;
  k_ZoVisDataFlop::Copy(source);
  const auto* s = dynamic_cast<const k_ZoStatViewBeschFlop*>(source);
  // The base fields have already been copied at this point, even when the source is of another
  // class.
  if (!s) return;
  for (int i = 0; i < ColorCount; ++i) m_Colors[i] = s->m_Colors[i];
  for (int i = 0; i < ColumnCount; ++i) m_StatColumns[i] = s->m_StatColumns[i];
  m_nOption1 = s->m_nOption1;
  m_nOption2 = s->m_nOption2;
  m_nOption3 = s->m_nOption3;
  m_nOption4 = s->m_nOption4;
  m_VisObjects.clear();
  for (std::size_t i = 0; i < s->m_VisObjects.entries(); ++i)
    m_VisObjects.insert(s->m_VisObjects(i));
}

void k_ZoStatViewBeschFlop::saveGuts(RWFile& f) const {
  k_ZoVisDataFlop::saveGuts(f);
  putI32(f, m_nStatValue);
  for (std::int32_t color : m_Colors) putI32(f, color);
  for (const t_StatViewColum& column : m_StatColumns) {
    // Each column opens with a version word; readRecord consumes it without using it, but it must
    // stay to keep the fields aligned.
    putU16(f, 1);
    putI32(f, column.m_nColValue);
    putU16(f, column.m_nColFlag);
    channel_fields::writeStatColumn(f, column.m_Channel);
  }
  putU16(f, m_nOption1);
  putU16(f, m_nOption2);
  putU16(f, m_nOption3);
  putU16(f, m_nOption4);
}

void k_ZoStatViewBeschFlop::readRecord(RWFile& f) {
  readBaseRecord(f);
  // An old-format record ends the read here, so the fields below keep the values the scratch
  // object copied from the target.
  if (m_bOldFormat) return;
  m_nStatValue = getI32(f);
  // Records before version 110 hold three colours. Reading more would eat into the column data: a
  // fourth colour would swallow the first column's version word and half of its value. The
  // remaining colours keep their present values.
  const int stored = m_nVersion >= 110 ? ColorCount : 3;
  for (int i = 0; i < stored; ++i) m_Colors[i] = getI32(f);
  for (t_StatViewColum& column : m_StatColumns) {
    (void)getU16(f);  // column version, ignored
    column.m_nColValue = getI32(f);
    column.m_nColFlag = getU16(f);
    channel_fields::readStatColumn(f, column.m_Channel);
  }
  m_nOption1 = getU16(f);
  m_nOption2 = getU16(f);
  m_nOption3 = getU16(f);
  m_nOption4 = getU16(f);
}

void k_ZoStatViewBeschFlop::restoreGuts(RWFile& file) {
  k_ZoStatViewBeschFlop scratch(*this);
  // The copy constructor left this at 0; without this line an old-format record, which stops
  // before the field, would wipe the value.
  scratch.m_nStatValue = m_nStatValue;
  scratch.m_bOldFormat = 0;
  scratch.readRecord(file);
  // Worked out before Copy, which clears m_bOldFormat. Once set, the flag survives later restores.
  const bool oldFormat = m_bOldFormat != 0 || scratch.m_bOldFormat != 0;
  Copy(&scratch);
  // Brings over the ZoFlop part, which Copy leaves out.
  commitBaseRecord(scratch);
  m_nStatValue = scratch.m_nStatValue;
  m_bOldFormat = oldFormat ? 1 : 0;
}
