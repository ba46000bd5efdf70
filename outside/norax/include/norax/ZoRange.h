// ZoRange: which values of a channel a read takes.
//
// A status object with a start position (first segment, first value) and a
// mask of 1024 segment bits; a set bit leaves that segment out. A read takes
// every segment whose bit is clear and which is not before the first segment;
// of the first segment itself it skips the values before the first value.
// Segments 1024 and above cannot be masked and are never selected.
// A new range selects everything: mask clear, start (0, 0).
//
// In memory the 128 mask bytes lie at byte 46, at the end of the record
// (fixed layout, 2-byte packing; bit i of the mask is bit i % 8 of byte i / 8).
//
// Stored form (saveOn / restoreFrom on RWFile), little-endian, 140 bytes:
//   u16 version (1), u16 status word, i32 first segment, i32 first value,
//   128 mask bytes.
#pragma once

#include <norax/NoraxApi.h>

#include <deredi/ZoStatus.h>
#include <rw/defs.h>

#include <cstdint>

class RWFile;

#pragma pack(push, 2)
class NORAX_API ZoRange : public ZoStatus {
 public:
  static constexpr int MaskSegments = 1024;
  static constexpr int MaskBytes = MaskSegments / 8;
  static constexpr uint16_t StoredVersion = 1;

  ZoRange();

  // Sets (out = true) or clears the bit of a segment; segments outside
  // 0..1023 are ignored.
  void LeaveOut(int segment, bool out = true);
  void Select(int segment) { LeaveOut(segment, false); }
  bool IsLeftOut(int segment) const;
  bool IsSelected(int segment) const { return !IsLeftOut(segment); }
  void LeaveOutAll();
  void SelectAll();

  void SetStart(int32_t firstSegment, int32_t firstValue);
  int32_t GetFirstSegment() const { return m_nFirstSegment; }
  int32_t GetFirstValue() const { return m_nFirstValue; }

  void saveOn(RWFile& file) const;
  // On a short or damaged record the file's error state is set and the
  // range is left as it was.
  void restoreFrom(RWFile& file);
  RWspace binaryStoreSize() const { return 140; }

  uint16_t m_nReserved;              // byte 2
  int32_t m_nFirstSegment;           // byte 4
  int32_t m_nFirstValue;             // byte 8
  uint8_t m_Reserved[32];            // bytes 12..43, kept zero
  uint16_t m_nMaskSegments;          // byte 44: 1024
  uint8_t m_SegmentMask[MaskBytes];  // byte 46
};
#pragma pack(pop)

static_assert(sizeof(ZoRange) == 46 + ZoRange::MaskBytes, "segment mask at byte 46, at the end");
