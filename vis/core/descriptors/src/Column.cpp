/*
 * Holds one table column's settings and moves them to and from its stored record. The default
 * constructor relies on SetDefaultValues, the copying one on assignment. saveGuts writes the
 * newest layout behind a marker and version, while restoreGuts also accepts older layouts, so the
 * two must change together with binaryStoreSize.
 */
#include "descriptors/Column.h"

#include "ChannelFields.h"
#include "RecordIO.h"
#include "descriptors/FileDef.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_Column, descriptor_ids::Column, new k_Column())

namespace {
// Stands before the version number; a record without it begins directly with the column style and
// counts as version 0.
constexpr std::uint32_t kMarker32 = 0xFFFFFFFFu;
constexpr std::uint64_t kMinFileDefBytes = 26;
}  // namespace

// m_Filter is set here because SetDefaultValues leaves it and m_Range alone.
k_Column::k_Column() : m_Filter(ZoFilterNone, 1, 1) { SetDefaultValues(); }

k_Column::k_Column(const k_Column& other) : RWCollectable(other) { *this = other; }

k_Column::~k_Column() = default;

void k_Column::SetDefaultValues() {
  m_nColumnStyle = 0;
  channel_fields::setCurveDefaults(m_Channel);
  m_nStyleValue1 = -1;
  m_nStyleValue2 = 0;
  m_bStyleFlag = true;
  m_nColValue1 = 1;
  m_nColValue2 = 96;
}

void k_Column::SetQuantity(std::uint16_t quantity, std::uint8_t selector, std::uint32_t number) {
  channel_fields::setQuantity(m_Channel, quantity, selector, number);
}

void k_Column::SetStyle(std::uint32_t style, std::int32_t value1, std::int32_t value2,
                        std::uint8_t flag) {
  m_nColumnStyle = style;
  m_nStyleValue1 = value1;
  m_nStyleValue2 = value2;
  m_bStyleFlag = flag != 0;
}

k_Column& k_Column::operator=(const k_Column& other) {
  if (this == &other) return *this;
  m_nColumnStyle = other.m_nColumnStyle;
  m_Channel = other.m_Channel;
  m_Filter = other.m_Filter;
  m_nStyleValue1 = other.m_nStyleValue1;
  m_nStyleValue2 = other.m_nStyleValue2;
  m_bStyleFlag = other.m_bStyleFlag;
  m_Range = other.m_Range;
  m_nColValue1 = other.m_nColValue1;
  m_nColValue2 = other.m_nColValue2;
  return *this;
}

// Filter and range are not compared, so columns differing just there count as equal.
bool k_Column::operator==(const k_Column& o) const {
  return m_nColumnStyle == o.m_nColumnStyle &&
         channel_fields::sameIdentity(m_Channel, o.m_Channel) &&
         m_nStyleValue1 == o.m_nStyleValue1 && m_nStyleValue2 == o.m_nStyleValue2 &&
         m_bStyleFlag == o.m_bStyleFlag && m_nColValue1 == o.m_nColValue1 &&
         m_nColValue2 == o.m_nColValue2;
}

// The 32 is 12 bytes for marker, version and style, 4 for the two column values, 10 for the style
// values and flag, and 6 for the filter.
RWspace k_Column::binaryStoreSize() const {
  return RWCollectable::binaryStoreSize() + m_Channel.binaryStoreSize() +
         m_Range.binaryStoreSize() + 32;
}

void k_Column::saveGuts(RWFile& file) const {
  RWCollectable::saveGuts(file);
  putU32(file, kMarker32);
  putI32(file, CurrentVersion);
  putU32(file, m_nColumnStyle);
  m_Channel.saveOn(file);
  m_Range.saveOn(file);
  putFilter(file, m_Filter);
  putU16(file, m_nColValue1);
  putU16(file, m_nColValue2);
  putI32(file, m_nStyleValue1);
  putI32(file, m_nStyleValue2);
  putBool16(file, m_bStyleFlag);
}

void k_Column::restoreGuts(RWFile& file) {
  RWCollectable::restoreGuts(file);
  std::int32_t version = 0;
  m_nColumnStyle = getU32(file);
  if (m_nColumnStyle == kMarker32) {
    version = getI32(file);
    if (version < 0 || version > CurrentVersion) fail("unknown column version");
    m_nColumnStyle = getU32(file);
  }
  // From version 101 the channel stores itself; earlier records hold the inline fields.
  if (version >= 101) {
    m_Channel.restoreFrom(file);
    ensure(file, true, "channel");
  } else {
    channel_fields::readInline(file, m_Channel);
  }
  m_Range.restoreFrom(file);
  ensure(file, true, "range");
  getFilter(file, m_Filter);
  m_nColValue1 = getU16(file);
  m_nColValue2 = getU16(file);
  m_nStyleValue1 = getI32(file);
  m_nStyleValue2 = getI32(file);
  m_bStyleFlag = getBool16(file);
  if (version < 102) {
    // Older columns still carry file definitions; read and dropped.
    (void)getU32(file);
    // Version 0 has no count field and is read as four definitions.
    int count = 4;
    if (version != 0) {
      count = getI16(file);
      if (count < 0) fail("negative file definition count");
    }
    checkCount(file, static_cast<std::uint64_t>(count), kMinFileDefBytes, 0x7FFF);
    // One object takes each definition in turn, since the bytes must be consumed for the next
    // reader to start at the right place.
    k_FileDef dropped;
    for (int i = 0; i < count; ++i) dropped.restoreGuts(file);
  }
}
