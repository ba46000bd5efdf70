/*
 * Implements three graph elements that save themselves as small binary records and read them back.
 * Markers and bands are saved with 0xFFFF and a version in front; readShortMarker recognises
 * records without that prefix and reports them as version 0, where one integer has 16 bits instead
 * of 32. Text definitions start with a plain version word and have a single layout. In each class
 * the calls in saveGuts and restoreGuts must keep the same order, and binaryStoreSize must change
 * with them.
 */
#include "descriptors/GraphElements.h"

#include "RecordIO.h"

using namespace record_io;

KANDOR_DEFINE_COLLECTABLE(k_Marker, descriptor_ids::Marker, new k_Marker())
KANDOR_DEFINE_COLLECTABLE(k_Band, descriptor_ids::Band, new k_Band())
KANDOR_DEFINE_COLLECTABLE(k_TextDef, descriptor_ids::TextDef, new k_TextDef())

namespace {
// Reads the 16-bit marker form: returns the version, or 0 (after seeking back)
// for a record without marker.
std::uint16_t readShortMarker(RWFile& file, std::uint16_t newest) {
  const long start = offset(file);
  if (getU16(file) != 0xFFFF) {
    // Without the prefix the word just read is already part of the first field, so it is given
    // back before the caller reads that field.
    seekTo(file, start);
    return 0;
  }
  const std::uint16_t version = getU16(file);
  // A newer version may have a layout that the callers cannot read, so it is refused instead of
  // being misread.
  if (version > newest) fail("unknown element version");
  return version;
}
}  // namespace

// ---- k_Marker

k_Marker::k_Marker() { SetDefaultValues(); }
k_Marker::k_Marker(const k_Marker& other) : RWCollectable(other) { *this = other; }
k_Marker::~k_Marker() = default;

void k_Marker::SetDefaultValues() {
  m_nIntA = 0;
  m_nIntB = 0;
  m_dValueA = 0.0;
  m_dValueB = 0.0;
  m_nShortA = 10;
  m_nIntC = 0;
  m_nIntD = 0;
  m_nIntE = 0;
}

// m_nIntC, m_nIntD and m_nIntE are not compared: markers that differ just there count as equal.
bool k_Marker::operator==(const k_Marker& o) const {
  return m_nIntA == o.m_nIntA && m_nIntB == o.m_nIntB && m_dValueA == o.m_dValueA &&
         m_dValueB == o.m_dValueB && m_nShortA == o.m_nShortA;
}

// 42 is the 4-byte prefix plus five 4-byte integers, two doubles and one 16-bit value: 4 + 20 + 16
// + 2.
RWspace k_Marker::binaryStoreSize() const { return RWCollectable::binaryStoreSize() + 42; }

void k_Marker::saveGuts(RWFile& file) const {
  RWCollectable::saveGuts(file);
  putU16(file, 0xFFFF);
  putU16(file, CurrentVersion);
  putI32(file, m_nIntA);
  putI32(file, m_nIntB);
  putF64(file, m_dValueA);
  putF64(file, m_dValueB);
  putI16(file, m_nShortA);
  putI32(file, m_nIntC);
  putI32(file, m_nIntD);
  putI32(file, m_nIntE);
}

void k_Marker::restoreGuts(RWFile& file) {
  RWCollectable::restoreGuts(file);
  const std::uint16_t version = readShortMarker(file, CurrentVersion);
  m_nIntA = getI32(file);
  m_nIntB = getI32(file);
  m_dValueA = getF64(file);
  m_dValueB = getF64(file);
  m_nShortA = getI16(file);
  m_nIntC = getI32(file);
  m_nIntD = getI32(file);
  // Version 0 stores this last integer in 16 bits, which together with the missing prefix makes
  // its record 6 bytes shorter.
  m_nIntE = getI32OrI16(file, version >= 1);
}

// ---- k_Band

k_Band::k_Band() { SetDefaultValues(); }
k_Band::k_Band(const k_Band& other) : RWCollectable(other) { *this = other; }
k_Band::~k_Band() = default;

void k_Band::SetDefaultValues() {
  m_nIntA = 0;
  m_nShortA = 1;
  m_nShortB = 3;
  m_dValueA = 10.0;
  m_dValueB = 0.0;
  m_dValueC = 10.0;
  m_nIntB = 0;
  m_nIntC = 0;
  m_nShortC = 0;
}

// m_nIntB and m_nIntC are left out of the comparison.
bool k_Band::operator==(const k_Band& o) const {
  return m_nIntA == o.m_nIntA && m_nShortA == o.m_nShortA && m_nShortB == o.m_nShortB &&
         m_dValueA == o.m_dValueA && m_dValueB == o.m_dValueB && m_dValueC == o.m_dValueC &&
         m_nShortC == o.m_nShortC;
}

// 46 is the 4-byte prefix plus three 4-byte integers, three 16-bit values and three doubles: 4 +
// 12 + 6 + 24.
RWspace k_Band::binaryStoreSize() const { return RWCollectable::binaryStoreSize() + 46; }

void k_Band::saveGuts(RWFile& file) const {
  RWCollectable::saveGuts(file);
  putU16(file, 0xFFFF);
  putU16(file, CurrentVersion);
  putI32(file, m_nIntA);
  putI16(file, m_nShortA);
  putI16(file, m_nShortB);
  putF64(file, m_dValueA);
  putF64(file, m_dValueB);
  putF64(file, m_dValueC);
  putI32(file, m_nIntB);
  putI32(file, m_nIntC);
  putI16(file, m_nShortC);
}

void k_Band::restoreGuts(RWFile& file) {
  RWCollectable::restoreGuts(file);
  const std::uint16_t version = readShortMarker(file, CurrentVersion);
  m_nIntA = getI32(file);
  m_nShortA = getI16(file);
  m_nShortB = getI16(file);
  m_dValueA = getF64(file);
  m_dValueB = getF64(file);
  m_dValueC = getF64(file);
  m_nIntB = getI32(file);
  // The width has to be right here because m_nShortC follows; reading 32 bits from a version 0
  // record would swallow it.
  m_nIntC = getI32OrI16(file, version >= 1);
  m_nShortC = getI16(file);
}

// ---- k_TextDef

// Position, font size, option, style, colour and mode start at 0.
k_TextDef::k_TextDef()
    : m_X(0.0f),
      m_Y(0.0f),
      m_nFontSize(0),
      m_nTextOption(0),
      m_nFontStyle(0),
      m_TextColor(0),
      m_nTextMode(0),
      m_nTextValue1(0),
      m_nTextValue2(0) {}
k_TextDef::k_TextDef(const k_TextDef& other) : k_TextDef() { *this = other; }
k_TextDef::~k_TextDef() = default;

// Two definitions with the same text are equal even if position, font or colour differ.
bool k_TextDef::operator==(const k_TextDef& o) const {
  return m_Text.length() == o.m_Text.length() && m_Text == o.m_Text;
}

// Both strings (4 + length each), the version word and nine 4-byte fields.
RWspace k_TextDef::binaryStoreSize() const {
  return RWCollectable::binaryStoreSize() + m_Text.binaryStoreSize() +
         m_FontName.binaryStoreSize() + 2 + 9 * 4;
}

void k_TextDef::saveGuts(RWFile& file) const {
  RWCollectable::saveGuts(file);
  putU16(file, CurrentVersion);
  putString(file, m_Text);
  putString(file, m_FontName);
  putF32(file, m_X);
  putF32(file, m_Y);
  putI32(file, m_nFontSize);
  putI32(file, m_nTextOption);
  putI32(file, m_nFontStyle);
  putI32(file, m_TextColor);
  putI32(file, m_nTextMode);
  putI32(file, m_nTextValue1);
  putI32(file, m_nTextValue2);
}

// The version word has to be consumed although its value is not used, or the length of m_Text
// would be read two bytes too early.
void k_TextDef::restoreGuts(RWFile& file) {
  RWCollectable::restoreGuts(file);
  (void)getU16(file);  // version word, ignored
  getString(file, m_Text);
  getString(file, m_FontName);
  m_X = getF32(file);
  m_Y = getF32(file);
  m_nFontSize = getI32(file);
  m_nTextOption = getI32(file);
  m_nFontStyle = getI32(file);
  m_TextColor = getI32(file);
  m_nTextMode = getI32(file);
  m_nTextValue1 = getI32(file);
  m_nTextValue2 = getI32(file);
}
