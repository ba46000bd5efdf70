/*
 * Keeps the settings of one file entry (used flag, two values, range, filter, line style and a
 * list of segment filters) and stores them in a versioned binary record. saveGuts writes the
 * newest layout behind the marker 0xFFFF and a version number, while restoreGuts also reads older
 * layouts. Assignment, comparison, size, saving and restoring each walk the same members, so a new
 * member has to be added to all of them.
 */
#include "descriptors/FileDef.h"

#include <cstring>

#include "RecordIO.h"

using namespace record_io;

namespace {
// Upper bound of segment filters in one file definition: one per segment of
// the range's segment mask.
constexpr std::uint64_t kMaxSegFilters = 1024;

bool sameRange(const ZoRange& a, const ZoRange& b) {
  return a.m_nFirstSegment == b.m_nFirstSegment && a.m_nFirstValue == b.m_nFirstValue &&
         std::memcmp(a.m_SegmentMask, b.m_SegmentMask, sizeof a.m_SegmentMask) == 0;
}

void readStyle19(RWFile& file, t_linedef& style) {
  // The bytes pass through a buffer so that style stays as it was when ensure throws on a short
  // read.
  unsigned char bytes[sizeof(t_linedef)];
  ensure(file, file.Read(bytes, sizeof bytes), "style");
  std::memcpy(&style, bytes, sizeof style);
}
}  // namespace

k_FileDef::k_FileDef() : m_Filter(ZoFilterLin, 1, 1), m_Style(FileLineDefaults()) {
  SetDefaultValues();
}

k_FileDef::k_FileDef(const k_FileDef& other) : k_FileDef() { *this = other; }

k_FileDef::~k_FileDef() = default;

// m_Range and m_Style keep their contents here; the constructor takes the style from
// FileLineDefaults before it calls this.
void k_FileDef::SetDefaultValues() {
  m_bUsed = true;
  m_nFileValue1 = 1;
  m_nFileValue2 = 4;
  m_Filter.Reset();
  m_Filter.SetMode(ZoFilterLin, 1, 1);
  m_SegFilters.clearAndDestroy();
}

k_FileDef& k_FileDef::operator=(const k_FileDef& other) {
  if (this == &other) return *this;
  m_bUsed = other.m_bUsed;
  m_nFileValue1 = other.m_nFileValue1;
  m_nFileValue2 = other.m_nFileValue2;
  m_Range = other.m_Range;
  // The filter is set up again from the other's mode, step and flag instead of being assigned, so
  // nothing else it holds is taken over.
  m_Filter.Reset();
  m_Filter.SetMode(other.m_Filter.GetMode(), other.m_Filter.GetStep(), other.m_Filter.GetFlag());
  m_Style = other.m_Style;
  m_SegFilters.assignCopies(other.m_SegFilters);
  return *this;
}

bool k_FileDef::operator==(const k_FileDef& other) const {
  if (m_bUsed != other.m_bUsed || m_nFileValue1 != other.m_nFileValue1 ||
      m_nFileValue2 != other.m_nFileValue2 || !sameRange(m_Range, other.m_Range) ||
      m_Filter.GetMode() != other.m_Filter.GetMode() ||
      m_Filter.GetStep() != other.m_Filter.GetStep() ||
      m_Filter.GetFlag() != other.m_Filter.GetFlag() || !(m_Style == other.m_Style) ||
      m_SegFilters.entries() != other.m_SegFilters.entries())
    return false;
  // Both lists have the same length at this point, so i is valid in each; the same segment filters
  // in another order count as different.
  for (std::size_t i = 0; i < m_SegFilters.entries(); ++i) {
    const k_SegFilter& a = m_SegFilters[i];
    const k_SegFilter& b = other.m_SegFilters[i];
    if (!(a == b) || a.m_Filter.GetMode() != b.m_Filter.GetMode() ||
        a.m_Filter.GetStep() != b.m_Filter.GetStep() ||
        a.m_Filter.GetFlag() != b.m_Filter.GetFlag())
      return false;
  }
  return true;
}

RWspace k_FileDef::binaryStoreSize() const {
  // The 39 bytes are five 16-bit words (10), the 4-byte list count, and 25 for the filter and the
  // raw line style.
  RWspace size = m_Range.binaryStoreSize() + 39;
  for (std::size_t i = 0; i < m_SegFilters.entries(); ++i)
    size += m_SegFilters[i].binaryStoreSize();
  return size;
}

void k_FileDef::saveGuts(RWFile& file) const {
  putU16(file, 0xFFFF);
  putU16(file, CurrentVersion);
  putBool16(file, m_bUsed);
  putU16(file, m_nFileValue1);
  putU16(file, m_nFileValue2);
  m_Range.saveOn(file);
  putFilter(file, m_Filter);
  file.Write(reinterpret_cast<const unsigned char*>(&m_Style), sizeof m_Style);
  putI32(file, static_cast<std::int32_t>(m_SegFilters.entries()));
  for (std::size_t i = 0; i < m_SegFilters.entries(); ++i) m_SegFilters[i].saveGuts(file);
}

void k_FileDef::restoreGuts(RWFile& file) {
  std::uint16_t version = 1;
  std::uint16_t flagWord = getU16(file);
  // Old records lack the marker and begin with the used flag: a first word of 1 means version 1
  // and used, while 0xFFFF followed by 3 means version 3 with the flag in the third word.
  if (flagWord == 0xFFFF) {
    version = getU16(file);
    if (version < 1 || version > CurrentVersion) fail("unknown file definition version");
    flagWord = getU16(file);
  }
  m_bUsed = flagWord != 0;
  m_nFileValue1 = getU16(file);
  m_nFileValue2 = getU16(file);
  m_Range.restoreFrom(file);
  ensure(file, true, "range");
  getFilter(file, m_Filter);
  if (version == 1) {
    m_Style.m_Color1 = getI32(file);
    m_Style.m_Color2 = getI32(file);
    m_Style.m_nStyle1 = getI16(file);
    m_Style.m_nStyle2 = getI16(file);
    m_Style.m_nStyle3 = getI16(file);
    m_Style.m_nStyle4 = getI16(file);
    m_Style.m_nStyle5 = getI16(file);
  } else {
    readStyle19(file, m_Style);
  }
  // The lower limits apply to both style layouts: a stored m_nStyle2 of 0 becomes 2, a stored
  // m_nStyle5 of 0 becomes 1.
  if (m_Style.m_nStyle2 < 2) m_Style.m_nStyle2 = 2;
  if (m_Style.m_nStyle5 < 1) m_Style.m_nStyle5 = 1;
  if (version >= 3) {
    const std::int32_t count = getI32(file);
    if (count < 0) fail("negative segment filter count");
    // The count is checked before the old list is destroyed, so a bad count leaves that list
    // intact.
    checkCount(file, static_cast<std::uint64_t>(count), 10, kMaxSegFilters);
    m_SegFilters.clearAndDestroy();
    k_SegFilter element;
    for (std::int32_t i = 0; i < count; ++i) {
      element.restoreGuts(file);
      m_SegFilters.insert(element);
    }
  }
}
