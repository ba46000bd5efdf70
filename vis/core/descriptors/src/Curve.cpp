/*
 * Holds one curve: its two channels, axes, style, range, filter and a set of file definitions,
 * with the code that stores and reloads them. Setters change single members without range checks;
 * limits are applied when a record is read. saveGuts writes the newest layout behind a marker and
 * version, and restoreGuts follows the same order with branches for older versions, so a new
 * stored field needs both of them, binaryStoreSize and operator=.
 */
#include "descriptors/Curve.h"

#include "ChannelFields.h"
#include "RecordIO.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_Curve, descriptor_ids::Curve, new k_Curve())

namespace {
// Smallest file-definition record (no marker, version-1 style, empty range).
constexpr std::uint64_t kMinFileDefBytes = 26;
// Announces a version number; without it the first word is the curve tag itself and the version
// stays 0.
constexpr std::uint32_t kMarker32 = 0xFFFFFFFFu;
}  // namespace

// SetDefaultValues leaves the filter and both segments alone, so they get their values here.
k_Curve::k_Curve() : m_Filter(ZoFilterNone, 1, 1), m_nSegment(0), m_nSegment2(0) {
  SetDefaultValues();
}

k_Curve::k_Curve(const k_Curve& other) : RWCollectable(other), m_nSegment(0), m_nSegment2(0) {
  *this = other;
}

k_Curve::~k_Curve() = default;

void k_Curve::SetDefaultValues() {
  m_nCurveTag = 0;
  m_nXAxis = 0;
  m_nYAxis = 0;
  m_Style = CurveLineDefaults();
  channel_fields::setCurveDefaults(m_XChannel);
  channel_fields::setCurveDefaults(m_YChannel);
  m_dwFileMask = 0xFFFFFFFFu;
}

void k_Curve::SetSegment(std::uint16_t segment) { m_nSegment = segment; }

// Kind 1 is the X channel and 2 the Y channel; other kinds change nothing.
void k_Curve::SetQuantity(int kind, std::uint16_t quantity, std::uint8_t selector,
                          std::uint32_t number) {
  if (kind == 1)
    channel_fields::setQuantity(m_XChannel, quantity, selector, number);
  else if (kind == 2)
    channel_fields::setQuantity(m_YChannel, quantity, selector, number);
}

// The number is stored unchecked, yet restoreGuts rejects an X axis above 2 or a Y axis above 4,
// so callers must stay within that.
void k_Curve::SetAxisNumber(int kind, int number) {
  if (kind == 1)
    m_nXAxis = number;
  else if (kind == 2)
    m_nYAxis = number;
}

void k_Curve::SetStyle(std::int32_t color, std::int16_t style3, std::int16_t style1) {
  m_Style.m_Color1 = color;
  m_Style.m_nStyle3 = style3;
  m_Style.m_nStyle1 = style1;
}

void k_Curve::SetDefaultDependToFile(std::int32_t color1, std::int32_t color2, std::int16_t style1,
                                     std::int16_t style4) {
  for (k_FileDef& def : m_FileDefs) {
    def.m_Style.m_Color1 = color1;
    def.m_Style.m_Color2 = color2;
    def.m_Style.m_nStyle1 = style1;
    def.m_Style.m_nStyle4 = style4;
  }
}

k_Curve& k_Curve::operator=(const k_Curve& other) {
  if (this == &other) return *this;
  m_nCurveTag = other.m_nCurveTag;
  m_nXAxis = other.m_nXAxis;
  m_nYAxis = other.m_nYAxis;
  m_Style = other.m_Style;
  m_Filter = other.m_Filter;
  m_XChannel = other.m_XChannel;
  m_YChannel = other.m_YChannel;
  m_Range = other.m_Range;
  m_nSegment = other.m_nSegment;
  m_nSegment2 = other.m_nSegment2;
  m_dwFileMask = other.m_dwFileMask;
  for (int i = 0; i < kFileDefCount; ++i) m_FileDefs[i] = other.m_FileDefs[i];
  return *this;
}

// Two curves that differ in axes, style, filter, range, file mask or file definitions still count
// as equal.
bool k_Curve::operator==(const k_Curve& other) const {
  return m_nCurveTag == other.m_nCurveTag &&
         channel_fields::sameIdentity(m_XChannel, other.m_XChannel) &&
         channel_fields::sameIdentity(m_YChannel, other.m_YChannel) &&
         m_nSegment == other.m_nSegment && m_nSegment2 == other.m_nSegment2;
}

// The 55 is 20 bytes for marker, version, tag and axes, 19 for the style, 6 for the filter, 4 for
// the segments, 4 for the file mask and 2 for the definition count.
RWspace k_Curve::binaryStoreSize() const {
  RWspace size = RWCollectable::binaryStoreSize() + m_XChannel.binaryStoreSize() +
                 m_YChannel.binaryStoreSize() + m_Range.binaryStoreSize() + 55;
  for (const k_FileDef& def : m_FileDefs) size += def.binaryStoreSize();
  return size;
}

void k_Curve::saveGuts(RWFile& file) const {
  RWCollectable::saveGuts(file);
  putU32(file, kMarker32);
  putI32(file, CurrentVersion);
  putU32(file, m_nCurveTag);
  putI32(file, m_nXAxis);
  putI32(file, m_nYAxis);
  putI32(file, m_Style.m_Color1);
  putI32(file, m_Style.m_Color2);
  putI16(file, m_Style.m_nStyle1);
  putI16(file, m_Style.m_nStyle2);
  putI16(file, m_Style.m_nStyle3);
  putI16(file, m_Style.m_nStyle4);
  putI16(file, m_Style.m_nStyle5);
  putU8(file, m_Style.m_bSameColor);
  m_XChannel.saveOn(file);
  m_YChannel.saveOn(file);
  m_Range.saveOn(file);
  putFilter(file, m_Filter);
  putU16(file, m_nSegment);
  putU16(file, m_nSegment2);
  putU32(file, m_dwFileMask);
  putI16(file, kFileDefCount);
  for (const k_FileDef& def : m_FileDefs) def.saveGuts(file);
}

void k_Curve::restoreGuts(RWFile& file) {
  RWCollectable::restoreGuts(file);
  std::int32_t version = 0;
  m_nCurveTag = getU32(file);
  if (m_nCurveTag == kMarker32) {
    version = getI32(file);
    if (version < 0 || version > CurrentVersion) fail("unknown curve version");
    m_nCurveTag = getU32(file);
  }
  m_nXAxis = getI32(file);
  m_nYAxis = getI32(file);
  // Axis numbers index the graph's 2 X and 4 Y axes.
  if (m_nXAxis > 2 || m_nYAxis > 4) fail("curve axis number out of range");
  m_Style.m_Color1 = getI32(file);
  m_Style.m_Color2 = getI32(file);
  m_Style.m_nStyle1 = getI16(file);
  m_Style.m_nStyle2 = getI16(file);
  m_Style.m_nStyle3 = getI16(file);
  m_Style.m_nStyle4 = getI16(file);
  // Raises small stored values: a symbol size of 0 becomes 2, and the default pen style 0 comes
  // back as 1.
  if (m_Style.m_nStyle2 < 2) m_Style.m_nStyle2 = 2;
  if (m_Style.m_nStyle4 < 1) m_Style.m_nStyle4 = 1;
  // Older records lack line width and the same-colour flag, so both keep what the object held, 1
  // and 1 after default construction.
  if (version >= 102) {
    m_Style.m_nStyle5 = getI16(file);
    m_Style.m_bSameColor = getU8(file);
  }
  if (version >= 101) {
    m_XChannel.restoreFrom(file);
    ensure(file, true, "X channel");
    m_YChannel.restoreFrom(file);
    ensure(file, true, "Y channel");
  } else {
    channel_fields::readInline(file, m_XChannel);
    channel_fields::readInline(file, m_YChannel);
  }
  m_Range.restoreFrom(file);
  ensure(file, true, "range");
  getFilter(file, m_Filter);
  m_nSegment = getU16(file);
  m_nSegment2 = getU16(file);
  m_dwFileMask = getU32(file);

  // Version 0 stores no count; four definitions follow.
  int count = 4;
  if (version != 0) {
    count = getI16(file);
    if (count < 0) fail("negative file definition count");
  }
  checkCount(file, static_cast<std::uint64_t>(count), kMinFileDefBytes, 0x7FFF);
  k_FileDef dropped;
  // Surplus definitions are read into dropped to keep the file position right; with fewer, say 4,
  // entries from index 4 on keep their former contents.
  for (int i = 0; i < count; ++i) {
    if (i < kFileDefCount)
      m_FileDefs[i].restoreGuts(file);
    else
      dropped.restoreGuts(file);
  }
}
