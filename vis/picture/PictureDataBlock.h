// pictureZoDataBlock: the data block of a picture channel (class id 1160).
// The data library creates it through the collectable factory, stores it in
// measurement files and hands copies to readers. Each entry is a t_picture,
// aligned index by index with the measurement's time channel; an entry is
// deleted by marking it invalid, never removed.
//
// Stored form after the base part (little-endian, unaligned):
//   u32 0xFFFFFFFF, u32 total = sum of (size + 79), u32 count, then per record
//   u16 version (3), u8 valid, u32 flags (bit 0 cleared), i32 format,
//   i32 width, i32 height, u32 size, f32 pixelWidth, f32 pixelHeight,
//   f32 extra, 44 text bytes, then `size` picture bytes.
// Readers take versions 1 (23-byte header: no sizes, extra or text) and
// 2 (pixel sizes and 48 text bytes, of which 44 are kept) as well.
#pragma once

#include "PictureRecord.h"
#include "PlotraExport.h"

#include <norax/ZoDataBlockBase.h>

#include <memory>
#include <vector>

class PictureSwapFile;

// The record vector: resizing keeps the first records by assignment (their
// file ownership moves to the new array) and gives the rest default records.
class PLOTRA_API t_pictureRWGVector {
 public:
  t_pictureRWGVector() = default;
  ~t_pictureRWGVector() { delete[] m_pArray; }
  t_pictureRWGVector(const t_pictureRWGVector&) = delete;
  t_pictureRWGVector& operator=(const t_pictureRWGVector&) = delete;

  void resize(unsigned long n);
  unsigned long length() const { return m_nCount; }
  t_picture& operator[](unsigned long i) { return m_pArray[i]; }
  const t_picture& operator[](unsigned long i) const { return m_pArray[i]; }
  // Takes `array` (n records made with new[]) in place of the current ones.
  void adopt(t_picture* array, unsigned long n);

 private:
  t_picture* m_pArray = nullptr;
  unsigned long m_nCount = 0;
};

class PLOTRA_API pictureZoDataBlock : public ZoDataBlockBase {
 public:
  static constexpr RWClassID ClassId = 1160;
  static constexpr uint16_t kCleared = 0x100;
  static constexpr uint16_t kAppended = 0x200;
  // Packed size of one record on the 32-bit original; the data library keeps
  // relying on this value, so it is not sizeof(t_picture).
  static constexpr unsigned long kEntrySize = 353;
  static constexpr uint32_t kRecordHeader = 79;
  static constexpr uint32_t kRecordHeaderV1 = 23;

  pictureZoDataBlock();
  ~pictureZoDataBlock() override;

  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override;
  RWspace binaryStoreSize() const override;
  // A damaged block (count or sizes beyond the bytes there are, a bad
  // version or base part, pending entries) sets the file's error state and
  // leaves the block as it was. The text keeps all 44 bytes: it need not end
  // in a NUL.
  void restoreGuts(RWFile& file) override;
  void restoreGuts(RWvistream& stream) override;
  // A record whose bytes cannot be read is written as an empty picture
  // (valid 0, format 0, size 0) and reported through SetError.
  void saveGuts(RWFile& file) const override;
  void saveGuts(RWvostream& stream) const override;

  bool AppendPictures(t_picture* records, unsigned long count) override;
  bool ClearPictures() override;
  unsigned long GetEntryCount() const override;
  t_picture* GetRecordArray() override;
  unsigned long GetEntrySize() const override;
  double GetEntryValue(unsigned long index) const override;
  bool SwapOut() override;
  bool SetEntryValue(unsigned long index, const void* value) override;
  bool IsEqualEntry(uint32_t a, uint32_t b) const override;
  bool IsLessEntry(uint32_t a, uint32_t b) const override;

  // Readers of the picture display. Indices must be below GetEntryCount.
  t_picture& GetPicture(unsigned long index);
  bool IsValid(unsigned long index) const;
  unsigned long FirstValid() const;
  unsigned long LastValid() const;
  unsigned long NextValid(unsigned long index) const;
  unsigned long PrevValid(unsigned long index) const;
  unsigned long ValidAtOrAfter(unsigned long index) const;

  const char* GetSwapFileName() const;
  // The record itself (no ownership moves); for the block's own tests and the writer.
  const t_picture& Record(unsigned long index) const { return m_Records[index]; }

  // Reads the bytes of a record: from memory, else `size` bytes at `offset`
  // of `path`. False when there are none or the file is short.
  static bool ReadPictureBytes(const t_picture& record, std::vector<uint8_t>& bytes);

 private:
  // Moves the record's bytes (from memory or its file) to the end of the
  // swap file; false when they stay where they are.
  bool MoveToSwapFile(t_picture& record, std::vector<uint8_t>& bytes);
  // Moves the bytes of every record that reads them from a file other than
  // a swap file and does not own it (the measurement file, a file the host
  // keeps) to the swap file.
  void SwapOutFileBytes();
  // Keeps the swap file that `path` names open while this block lives.
  void KeepSwapFile(const char* path);
  // A record of a copy: keeps the swap file it names open, or takes its bytes
  // into this block's swap file (or memory).
  void KeepBytesReadable(t_picture& record);

  t_pictureRWGVector m_Records;
  std::shared_ptr<PictureSwapFile> m_pSwap;
  // Swap files of other blocks that records of this one name.
  std::vector<std::shared_ptr<PictureSwapFile>> m_Borrowed;
  t_picture m_Current;
  t_picture* m_pArrayCopy = nullptr;
  unsigned long m_nArrayCopy = 0;
};
