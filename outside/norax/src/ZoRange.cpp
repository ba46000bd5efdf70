/*
 * Holds which segments of a channel are read and where reading starts, and stores that choice in
 * an RWFile. A set mask bit means left out, so a new object selects the whole mask from segment 0,
 * value 0. saveOn and restoreFrom must keep the same field order and widths.
 */
#include <norax/ZoRange.h>

#include <rw/rwfile.h>

#include <cstring>

ZoRange::ZoRange()
    : m_nReserved(0),
      m_nFirstSegment(0),
      m_nFirstValue(0),
      m_Reserved{},
      m_nMaskSegments(MaskSegments),
      m_SegmentMask{} {}

void ZoRange::LeaveOut(int segment, bool out) {
  if (segment < 0 || segment >= MaskSegments) return;
  // Segment 10 lands in byte 1 as bit 2, value 0x04.
  uint8_t bit = uint8_t(1u << (segment % 8));
  if (out)
    m_SegmentMask[segment / 8] |= bit;
  else
    m_SegmentMask[segment / 8] &= uint8_t(~bit);
}

bool ZoRange::IsLeftOut(int segment) const {
  // A segment outside the mask counts as left out, while LeaveOut silently ignores it.
  if (segment < 0 || segment >= MaskSegments) return true;
  return (m_SegmentMask[segment / 8] >> (segment % 8)) & 1;
}

void ZoRange::LeaveOutAll() { std::memset(m_SegmentMask, 0xFF, sizeof m_SegmentMask); }

void ZoRange::SelectAll() { std::memset(m_SegmentMask, 0, sizeof m_SegmentMask); }

void ZoRange::SetStart(int32_t firstSegment, int32_t firstValue) {
  m_nFirstSegment = firstSegment;
  m_nFirstValue = firstValue;
}

void ZoRange::saveOn(RWFile& file) const {
  file.Write(static_cast<unsigned short>(StoredVersion));
  file.Write(static_cast<unsigned short>(m_nStatus));
  file.Write(static_cast<int>(m_nFirstSegment));
  file.Write(static_cast<int>(m_nFirstValue));
  file.Write(reinterpret_cast<const unsigned char*>(m_SegmentMask), sizeof m_SegmentMask);
}

void ZoRange::restoreFrom(RWFile& file) {
  unsigned short version = 0, status = 0;
  int first = 0, value = 0;
  // Reading goes into locals first, so a short file or an unsupported version leaves the members
  // unchanged.
  unsigned char mask[MaskBytes];
  bool ok = file.Read(version) && file.Read(status) && file.Read(first) && file.Read(value) &&
            file.Read(mask, sizeof mask);
  if (!ok || version == 0 || version > StoredVersion) {
    file.SetError();
    return;
  }
  m_nStatus = status;
  m_nFirstSegment = first;
  m_nFirstValue = value;
  std::memcpy(m_SegmentMask, mask, sizeof mask);
}
