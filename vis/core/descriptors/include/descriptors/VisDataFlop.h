// k_ZoVisDataFlop: common base of the layout descriptors (class id 2001).
// Carries the kind byte, the version of the record last read and a file name,
// writes the base record every descriptor begins with, and reads and writes
// whole descriptor files.
#pragma once

#include <norax/ZoFlop.h>
#include <rw/cstring.h>

#include <cstdint>

#include "descriptors/Collectable.h"

class PLOTRA_API k_ZoVisDataFlop : public ZoFlop {
  KANDOR_COLLECTABLE_GLUE(k_ZoVisDataFlop)
 public:
  explicit k_ZoVisDataFlop(const char* fileName = nullptr);
  k_ZoVisDataFlop(const k_ZoVisDataFlop& other);
  ~k_ZoVisDataFlop() override;
  k_ZoVisDataFlop& operator=(const k_ZoVisDataFlop& other);

  // Reads a whole record. On a damaged or truncated record it throws
  // RWExternalErr and leaves the object as it was.
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;

  // Bytes saveGuts writes after the data library's base part.
  virtual RWspace CurrentDataSize() const;
  // Copies the base members from source; subclasses add their own members
  // when source is of their own class.
  virtual void Copy(const k_ZoVisDataFlop* source);
  // A new heap object of this object's class, copy-constructed.
  virtual k_ZoVisDataFlop* Clone() const;

  int GetVersion() const { return m_nVersion; }
  const RWCString& GetFileName() const { return m_FileName; }

  // Whole-file reading and writing; false on every failure, nothing shown.
  bool Load(const char* path);
  bool Save(const char* path);
  // Save's writing, without taking the path as the file name: the record goes beside the file
  // and replaces it whole, or the file stays as it was. Throws std::bad_alloc when the memory
  // for it is lacking (the file exports say so); false on every other failure.
  bool SaveRecordTo(const char* path) const;

  std::uint8_t m_Kind;
  std::int32_t m_nVersion;
  std::int32_t m_bOldFormat;
  RWCString m_FileName;
  std::int32_t m_nDlgPage;  // page the layout dialog opens with; never copied or stored

  static constexpr std::int32_t CurrentVersion = 111;
  static constexpr std::int32_t OldFormatVersion = 100;

 protected:
  // Reads the base record into this object (no transaction); the public
  // restoreGuts of every descriptor reads into a scratch copy and commits.
  void readBaseRecord(RWFile& file);
  // Copies what a successful read changed from scratch into this object.
  void commitBaseRecord(const k_ZoVisDataFlop& scratch);
};
