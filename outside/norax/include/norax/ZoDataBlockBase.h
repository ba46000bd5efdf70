// ZoDataBlockBase: collectable block of the entries of one channel in one
// segment. The data library keeps every channel as such blocks, stores them in
// measurement files through the collectable factory (class id + saveGuts) and
// hands copies to readers (ZoNoraxMan::GetData); a reader asks the entry count
// and the value of an entry as a double, then deletes the block.
//
// Base fields: the ZoStatus word, minimum and maximum (UpdateMinMax), and
// m_nPendingEntries, entries at the end of a subclass's storage that are not
// yet part of the block (GetEntryCount of a subclass subtracts it; this
// library keeps it 0).
//
// Base part, written by saveGuts(RWFile) and read by restoreGuts(RWFile),
// 24 bytes: u16 version (1), u16 status, f64 minimum, f64 maximum,
// u32 pending entries. The stream forms store nothing.
//
// Locking: a block can be locked by one thread at a time (recursively); the
// data library refuses changes from other threads while it is locked. A copy
// is never locked.
#pragma once

#include <norax/NoraxApi.h>

#include <deredi/ZoErrorHandler.h>
#include <deredi/ZoStatus.h>
#include <rw/collect.h>

#include <cstdint>

class t_picture;
class ZoBlockLock;

class NORAX_API ZoDataBlockBase : public RWCollectable, public ZoErrorHandler, public ZoStatus {
 public:
  static constexpr RWspace BasePartSize = 24;

  ZoDataBlockBase();
  ZoDataBlockBase(const ZoDataBlockBase& other);
  ZoDataBlockBase& operator=(const ZoDataBlockBase& other);
  ~ZoDataBlockBase() override;

  RWspace binaryStoreSize() const override;  // the base part: 24
  void restoreGuts(RWFile& file) override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWFile& file) const override;
  void saveGuts(RWvostream& stream) const override;

  // Picture records (blocks of picture channels); the base holds none:
  // AppendPictures and ClearPictures return false, GetRecordArray null.
  virtual bool AppendPictures(t_picture* records, unsigned long count);
  virtual bool ClearPictures();
  virtual unsigned long GetEntryCount() const;  // 0 here
  virtual t_picture* GetRecordArray();
  virtual unsigned long GetEntrySize() const;  // bytes per entry; 0 here
  // The value of an entry; the "+NAN" mark for an index out of range.
  virtual double GetEntryValue(unsigned long index) const;
  // Moves entry data held in memory out to files; true when nothing is left to do.
  virtual bool SwapOut();
  // Stores *value (read as the entry type of the block) at index; false here.
  virtual bool SetEntryValue(unsigned long index, const void* value);
  // Comparison of two entries: equal, and less than. The base compares the
  // entry values (a value that is no number is neither equal nor less).
  virtual bool IsEqualEntry(uint32_t a, uint32_t b) const;
  virtual bool IsLessEntry(uint32_t a, uint32_t b) const;

  // Locking. Lock waits at most timeoutMs for another thread's lock.
  bool Lock(unsigned long timeoutMs = 5000);
  bool Unlock();         // false when the calling thread does not hold the lock
  bool CanLock() const;  // not locked by another thread
  bool IsLocked() const;
  // Changes are allowed from the thread that holds the lock or while no one does.
  bool CanWrite() const { return CanLock(); }

  // Minimum and maximum over the finite entry values (0 and 0 when none).
  void UpdateMinMax();
  double GetMinimum() const { return m_dMinimum; }
  double GetMaximum() const { return m_dMaximum; }

 protected:
  double m_dMinimum;
  double m_dMaximum;
  uint32_t m_nPendingEntries;

 private:
  ZoBlockLock* m_pLock;
};

// The two "no value" marks: the doubles that the runtime's text-to-double
// conversion gives for "+NAN" and "-NAN", and their float forms. Entries
// without a value hold one of them; compare them bytewise.
NORAX_API double ZoNoValueDouble(bool negative = false);
NORAX_API float ZoNoValueFloat(bool negative = false);
// True when the 8 bytes at value equal one of the double marks.
NORAX_API bool ZoIsNoValueDouble(const void* value);
// True when the 4 bytes at value equal one of the float marks.
NORAX_API bool ZoIsNoValueFloat(const void* value);
