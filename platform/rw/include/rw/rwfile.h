// RWFile: a binary file with typed little-endian reads and writes.
//
// Widths on this target: char, signed char, unsigned char 1 byte; short 2; int, long and their
// unsigned forms 4 (long is 32-bit on Windows); float 4 (IEEE single); double 8 (IEEE double).
// Every value is written least significant byte first, with no padding and no alignment.
//
// Opening. mode is an fopen-style string of one of 'r', 'w', 'a', optionally followed by '+'
// and 'b' ("rb", "rb+", "r+b", "wb", "wb+", "ab", ...); the file is always binary. A null mode
// opens an existing file for reading and writing and creates a missing one (like "rb+", falling
// back to "wb+"). A file that cannot be opened gives an object with isValid() false and Error()
// true; every read and write on it fails.
//
// Errors. Every failed open, read, write or seek sets a sticky error flag that Error() reports
// until ClearErr(). A failed scalar read leaves its target unchanged; a failed array read stores
// the whole elements that were still in the file and leaves the rest unchanged. Reads never go
// past the end of the file, so a short file makes the read fail instead of returning garbage.
//
// Writing a user's file whole: RWFile(rw::WholeFile&) writes into that object, which puts the file
// in place on its Commit(); such an object only writes (no reads, no seeks).
//
// Reading defensively: a count or length read from the file can be checked against
// RemainingBytes() before anything is allocated.
#pragma once

#include <rw/defs.h>

#include <cstddef>
#include <cstdio>

namespace rw {
class WholeFile;
}

class RW_API RWFile {
 public:
  explicit RWFile(const char* name, const char* mode = nullptr);
  // Writes into `out`, which stays the caller's and must outlive this object.
  explicit RWFile(rw::WholeFile& out);
  ~RWFile();
  RWFile(const RWFile&) = delete;
  RWFile& operator=(const RWFile&) = delete;

  const char* GetName() const noexcept;
  bool isValid() const noexcept { return fp_ != nullptr || sink_ != nullptr; }

  // True when a file of that name exists (a folder does not count).
  static bool Exists(const char* name);
  // True when this object's file exists on disk.
  bool Exists() const;

  // True for a file of size 0, and for an object whose file is not open.
  bool IsEmpty();
  // Empties the file (size 0) and moves to its start.
  bool Erase();
  bool Flush();

  bool Error() const noexcept;
  void ClearErr() noexcept;
  // Sets the error state; for readers that find a value the file cannot hold (a bad count).
  void SetError() noexcept { error_ = true; }
  // True when the position is at or past the end of the file (or the file is not open).
  bool Eof();

  // Byte position from the start of the file; -1 when not open or not representable.
  long CurOffset();
  bool SeekTo(long offset);
  bool SeekToBegin() { return SeekTo(0); }
  bool SeekToEnd();
  // Bytes between the position and the end of the file; 0 when not open.
  unsigned long long RemainingBytes();
  unsigned long long Size() noexcept { return isValid() ? size_ : 0; }

  bool Read(char& v);
  bool Read(signed char& v);
  bool Read(unsigned char& v);
  bool Read(short& v);
  bool Read(unsigned short& v);
  bool Read(int& v);
  bool Read(unsigned int& v);
  bool Read(long& v);
  bool Read(unsigned long& v);
  bool Read(float& v);
  bool Read(double& v);

  // Arrays of count elements; byte blocks are the char forms.
  bool Read(char* p, std::size_t count);
  bool Read(signed char* p, std::size_t count);
  bool Read(unsigned char* p, std::size_t count);
  bool Read(short* p, std::size_t count);
  bool Read(unsigned short* p, std::size_t count);
  bool Read(int* p, std::size_t count);
  bool Read(unsigned int* p, std::size_t count);
  bool Read(long* p, std::size_t count);
  bool Read(unsigned long* p, std::size_t count);
  bool Read(float* p, std::size_t count);
  bool Read(double* p, std::size_t count);

  bool Write(char v);
  bool Write(signed char v);
  bool Write(unsigned char v);
  bool Write(short v);
  bool Write(unsigned short v);
  bool Write(int v);
  bool Write(unsigned int v);
  bool Write(long v);
  bool Write(unsigned long v);
  bool Write(float v);
  bool Write(double v);

  bool Write(const char* p, std::size_t count);
  bool Write(const signed char* p, std::size_t count);
  bool Write(const unsigned char* p, std::size_t count);
  bool Write(const short* p, std::size_t count);
  bool Write(const unsigned short* p, std::size_t count);
  bool Write(const int* p, std::size_t count);
  bool Write(const unsigned int* p, std::size_t count);
  bool Write(const long* p, std::size_t count);
  bool Write(const unsigned long* p, std::size_t count);
  bool Write(const float* p, std::size_t count);
  bool Write(const double* p, std::size_t count);

 private:
  bool readBytes(void* p, std::size_t n);
  bool writeBytes(const void* p, std::size_t n);
  template <class T>
  bool readValue(T& v);
  template <class T>
  bool writeValue(T v);
  template <class T>
  bool readArray(T* p, std::size_t count);
  template <class T>
  bool writeArray(const T* p, std::size_t count);
  bool prepare(bool forWrite);
  long long tell();

  std::FILE* fp_ = nullptr;
  rw::WholeFile* sink_ = nullptr;  // not owned
  char* name_ = nullptr;
  // Size and position are tracked here: asking stdio for them costs a system call per field.
  unsigned long long size_ = 0;
  unsigned long long pos_ = 0;
  bool append_ = false;
  bool error_ = false;
  bool writable_ = false;
  bool readable_ = false;
  int lastOp_ = 0;  // 0 none or seek, 1 read, 2 write: stdio needs a seek between the two
};
