/*
 * Reads and writes fixed-width values and arrays in little-endian order on a stdio file, or writes
 * them to a WholeFile sink. The typed Read and Write overloads go through value and array
 * templates down to readBytes and writeBytes, which move the data and keep pos_ and size_ current.
 * prepare runs before each transfer to check access and to handle a change between reading and
 * writing. A failed transfer returns false and sets error_, which stays set until ClearErr.
 */
#include <io.h>
#include <rw/rwfile.h>
#include <rw/wholefile.h>
#include <windows.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "byteorder.h"

using rw::detail::decodeLE;
using rw::detail::encodeLE;

namespace {

// Turns an fopen-style mode into a binary one; empty when the mode is not understood.
bool normaliseMode(const char* mode, char out[4], bool& readable, bool& writable) {
  if (!mode || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
  bool plus = false;
  // After the first letter only '+' and 'b' are accepted, in any order: "r+b" becomes "rb+". "rt"
  // is refused, since text mode would translate line ends and upset the byte counts.
  for (const char* p = mode + 1; *p; ++p) {
    if (*p == '+')
      plus = true;
    else if (*p != 'b')
      return false;
  }
  out[0] = mode[0];
  out[1] = 'b';
  out[2] = plus ? '+' : '\0';
  out[3] = '\0';
  readable = mode[0] == 'r' || plus;
  writable = mode[0] != 'r' || plus;
  return true;
}

// Windows refuses to open a read-only file for writing; check the attribute ourselves as well,
// since a process with root rights on a POSIX host would otherwise be let through.
bool isReadOnlyFile(const char* name) {
  DWORD attr = GetFileAttributesA(name);
  // A missing file has no attributes and so does not count as read-only; fopen then decides what
  // happens.
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY) &&
         (attr & FILE_ATTRIBUTE_READONLY);
}

char* copyName(const char* name) {
  std::size_t n = std::strlen(name);
  char* p = new char[n + 1];
  std::memcpy(p, name, n + 1);
  return p;
}

}  // namespace

// Does not throw when the file cannot be opened: fp_ stays null and Error() reports it. Without a
// mode, the file is opened for reading and writing and created if it is missing.
RWFile::RWFile(const char* name, const char* mode) {
  name_ = copyName(name ? name : "");
  if (!name || !*name) return;
  char m[4];
  if (mode) {
    if (!normaliseMode(mode, m, readable_, writable_)) return;
    if (writable_ && isReadOnlyFile(name)) return;
    fp_ = std::fopen(name, m);
  } else {
    readable_ = writable_ = true;
    if (isReadOnlyFile(name)) return;
    fp_ = std::fopen(name, "rb+");
    // "wb+" empties a file, so it is used only when none exists; one that exists but could not be
    // opened keeps its contents.
    if (!fp_ && !Exists(name)) fp_ = std::fopen(name, "wb+");
  }
  if (!fp_) return;
  // Whole elements are read and written with one call each; a large buffer keeps the many
  // small fields of a record from costing a system call each.
  std::setvbuf(fp_, nullptr, _IOFBF, 64 * 1024);
  // The size is asked for once. After this writeBytes and Erase maintain size_, so RemainingBytes
  // needs no system call.
  long long len = _filelengthi64(_fileno(fp_));
  size_ = len > 0 ? static_cast<unsigned long long>(len) : 0;
  // Starts at the end, where the first write will land; reading older data in "a+" mode needs a
  // SeekTo first.
  if (mode && mode[0] == 'a') {
    append_ = true;
    SeekToEnd();
  }
}

// Sets up writing only. The sink is neither owned nor committed here, so it must outlive this
// object.
RWFile::RWFile(rw::WholeFile& out) : sink_(&out) {
  name_ = copyName(out.Target());
  writable_ = true;
}

RWFile::~RWFile() {
  // Closing writes out buffered bytes, but a destructor cannot return a failure; call Flush first
  // to learn of one.
  if (fp_) std::fclose(fp_);
  delete[] name_;
}

const char* RWFile::GetName() const noexcept { return name_; }

// A directory of that name does not count as an existing file.
bool RWFile::Exists(const char* name) {
  if (!name || !*name) return false;
  DWORD attr = GetFileAttributesA(name);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool RWFile::Exists() const { return Exists(name_); }

// A file that never opened stays in error even after ClearErr, because fp_ is still null. With a
// sink, the sink's own failure counts too.
bool RWFile::Error() const noexcept {
  if (sink_) return error_ || !sink_->ok();
  return fp_ == nullptr || error_;
}

void RWFile::ClearErr() noexcept {
  error_ = false;
  if (fp_) std::clearerr(fp_);
}

long long RWFile::tell() { return isValid() ? static_cast<long long>(pos_) : -1; }

// Checks that the direction is allowed and readies the stream for it; readBytes and writeBytes
// must call this before touching fp_.
bool RWFile::prepare(bool forWrite) {
  if (!isValid() || (forWrite ? !writable_ : !readable_)) {
    error_ = true;
    return false;
  }
  if (sink_) return true;
  int op = forWrite ? 2 : 1;
  // C requires a flush or a seek between reading and writing on the same stream. Seeking by 0
  // meets that without moving. lastOp_ is 1 after a read, 2 after a write and 0 when a seek has
  // just been done.
  if (lastOp_ != 0 && lastOp_ != op) _fseeki64(fp_, 0, SEEK_CUR);
  lastOp_ = op;
  return true;
}

bool RWFile::IsEmpty() { return !isValid() || size_ == 0; }

bool RWFile::Erase() {
  if (sink_ && size_ == 0) return true;  // nothing written yet: already empty
  // A sink that has already taken bytes ends up here and fails, as it has no fp_ to truncate.
  if (!fp_ || !writable_) {
    error_ = true;
    return false;
  }
  // Buffered bytes must go out before the truncation, or they would be written into the emptied
  // file later.
  std::fflush(fp_);
  if (_chsize(_fileno(fp_), 0) != 0) {
    error_ = true;
    return false;
  }
  size_ = 0;
  pos_ = 0;
  // Truncating does not move the stream; without this seek the next write would leave a gap at the
  // start.
  return SeekTo(0);
}

bool RWFile::Flush() {
  if (sink_) {
    // The bytes reach the disk with the object's Commit().
    if (!sink_->ok()) error_ = true;
    // An earlier error also gives false here, even if the sink itself is fine.
    return !error_;
  }
  if (!fp_ || std::fflush(fp_) != 0) {
    error_ = true;
    return false;
  }
  return true;
}

// True as soon as the position reaches the end, unlike feof, which needs a read to fail first.
bool RWFile::Eof() { return !fp_ || RemainingBytes() == 0; }

// long has 32 bits on Windows, so a position past 2147483647 gives -1; tell() returns it in full.
long RWFile::CurOffset() {
  long long pos = tell();
  if (pos < 0 || pos > LONG_MAX) return -1;
  return static_cast<long>(pos);
}

// Seeking past the end is allowed: RemainingBytes is then 0, and a later write extends the file.
// With a sink it fails.
bool RWFile::SeekTo(long offset) {
  if (!fp_ || offset < 0 || _fseeki64(fp_, offset, SEEK_SET) != 0) {
    error_ = true;
    return false;
  }
  pos_ = static_cast<unsigned long long>(offset);
  // The seek itself satisfies the rule between reads and writes, so prepare need not add another.
  lastOp_ = 0;
  return true;
}

bool RWFile::SeekToEnd() {
  if (!fp_ || _fseeki64(fp_, 0, SEEK_END) != 0) {
    error_ = true;
    return false;
  }
  pos_ = size_;
  lastOp_ = 0;
  return true;
}

unsigned long long RWFile::RemainingBytes() {
  long long pos = tell();
  // Also covers a position beyond the end, where the subtraction would wrap to a huge number.
  if (pos < 0 || static_cast<unsigned long long>(pos) >= size_) return 0;
  return size_ - static_cast<unsigned long long>(pos);
}

bool RWFile::readBytes(void* p, std::size_t n) {
  if (!prepare(false)) return false;
  if (n == 0) return true;
  // With 3 bytes left and n = 4, the 3 bytes are consumed, the position ends at the end of the
  // file and the call returns false.
  if (RemainingBytes() < n) {
    // Take what is there so array reads keep their whole elements, then report the failure.
    pos_ += std::fread(p, 1, static_cast<std::size_t>(RemainingBytes()), fp_);
    error_ = true;
    return false;
  }
  std::size_t got = std::fread(p, 1, n, fp_);
  pos_ += got;
  // Reached when size_ promised enough bytes but the read fell short, for example on a disk error;
  // pos_ has advanced only by what arrived.
  if (got != n) {
    error_ = true;
    return false;
  }
  return true;
}

bool RWFile::writeBytes(const void* p, std::size_t n) {
  if (!prepare(true)) return false;
  if (n == 0) return true;
  if (sink_) {
    if (!sink_->Write(p, n)) {
      error_ = true;
      return false;
    }
    pos_ += n;
    // A sink is written strictly in sequence, so its size equals the position.
    size_ = pos_;
    return true;
  }
  if (append_) pos_ = size_;  // append mode writes at the end whatever the position
  std::size_t put = std::fwrite(p, 1, n, fp_);
  pos_ += put;
  // Overwriting inside the file leaves the size alone: in a 100-byte file, 8 bytes written at 50
  // change nothing, while 8 bytes at 96 make it 104.
  if (pos_ > size_) size_ = pos_;
  if (put != n) {
    error_ = true;
    return false;
  }
  return true;
}

// Decodes only after all bytes have arrived, so v keeps its old value on failure.
template <class T>
bool RWFile::readValue(T& v) {
  unsigned char b[sizeof(T)];
  if (!readBytes(b, sizeof(T))) return false;
  v = decodeLE<T>(b);
  return true;
}

template <class T>
bool RWFile::writeValue(T v) {
  unsigned char b[sizeof(T)];
  encodeLE(v, b);
  return writeBytes(b, sizeof(T));
}

template <class T>
bool RWFile::readArray(T* p, std::size_t count) {
  // An empty array transfers nothing but still fails if the file cannot be read.
  if (count == 0) return prepare(false);
  if (!p) {
    error_ = true;
    return false;
  }
  // Never more than what is left in the file; the caller's array may be smaller than a bad
  // count suggests, but only whole elements that exist are stored.
  unsigned long long left = RemainingBytes() / sizeof(T);
  // For 10 four-byte values with 18 bytes left, n is 4: those are stored, the last 2 bytes are
  // consumed below and the call returns false.
  std::size_t n = left < count ? static_cast<std::size_t>(left) : count;
  unsigned char chunk[4096];
  // The fixed buffer needs no allocation however large count is; it holds 512 doubles or 1024 ints
  // at a time.
  const std::size_t perChunk = sizeof(chunk) / sizeof(T);
  std::size_t done = 0;
  while (done < n) {
    std::size_t k = n - done < perChunk ? n - done : perChunk;
    // Elements from earlier chunks stay in p when a later chunk fails.
    if (!readBytes(chunk, k * sizeof(T))) return false;
    for (std::size_t i = 0; i < k; ++i) p[done + i] = decodeLE<T>(chunk + i * sizeof(T));
    done += k;
  }
  if (n < count) {
    // Consume a trailing partial element too, so the position ends at the end of the file.
    unsigned char rest[sizeof(T)];
    // Asks for a whole element although fewer bytes remain, so it takes what is there and fails;
    // the result is not needed.
    readBytes(rest, sizeof(T));
    error_ = true;
    return false;
  }
  return true;
}

// Encodes through a buffer, so the caller's array is not changed. The count is not stored; the
// reader has to know it or read it from elsewhere.
template <class T>
bool RWFile::writeArray(const T* p, std::size_t count) {
  if (count == 0) return prepare(true);
  if (!p) {
    error_ = true;
    return false;
  }
  unsigned char chunk[4096];
  const std::size_t perChunk = sizeof(chunk) / sizeof(T);
  std::size_t done = 0;
  while (done < count) {
    std::size_t k = count - done < perChunk ? count - done : perChunk;
    for (std::size_t i = 0; i < k; ++i) encodeLE(p[done + i], chunk + i * sizeof(T));
    // Chunks written before a failure remain in the output; nothing is rolled back.
    if (!writeBytes(chunk, k * sizeof(T))) return false;
    done += k;
  }
  return true;
}

// The stored width follows the C++ type: int and long take four bytes on Windows, short two.
// Changing the type of a variable passed here therefore changes the file format.
bool RWFile::Read(char& v) { return readValue(v); }
bool RWFile::Read(signed char& v) { return readValue(v); }
bool RWFile::Read(unsigned char& v) { return readValue(v); }
bool RWFile::Read(short& v) { return readValue(v); }
bool RWFile::Read(unsigned short& v) { return readValue(v); }
bool RWFile::Read(int& v) { return readValue(v); }
bool RWFile::Read(unsigned int& v) { return readValue(v); }
bool RWFile::Read(long& v) { return readValue(v); }
bool RWFile::Read(unsigned long& v) { return readValue(v); }
bool RWFile::Read(float& v) { return readValue(v); }
bool RWFile::Read(double& v) { return readValue(v); }

// In the array overloads n counts elements, not bytes.
bool RWFile::Read(char* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(signed char* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(unsigned char* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(short* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(unsigned short* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(int* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(unsigned int* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(long* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(unsigned long* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(float* p, std::size_t n) { return readArray(p, n); }
bool RWFile::Read(double* p, std::size_t n) { return readArray(p, n); }

// The argument's type picks the overload and so the width, which is why callers cast first, as
// RWCString::saveOn does with its length.
bool RWFile::Write(char v) { return writeValue(v); }
bool RWFile::Write(signed char v) { return writeValue(v); }
bool RWFile::Write(unsigned char v) { return writeValue(v); }
bool RWFile::Write(short v) { return writeValue(v); }
bool RWFile::Write(unsigned short v) { return writeValue(v); }
bool RWFile::Write(int v) { return writeValue(v); }
bool RWFile::Write(unsigned int v) { return writeValue(v); }
bool RWFile::Write(long v) { return writeValue(v); }
bool RWFile::Write(unsigned long v) { return writeValue(v); }
bool RWFile::Write(float v) { return writeValue(v); }
bool RWFile::Write(double v) { return writeValue(v); }

bool RWFile::Write(const char* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const signed char* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const unsigned char* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const short* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const unsigned short* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const int* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const unsigned int* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const long* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const unsigned long* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const float* p, std::size_t n) { return writeArray(p, n); }
bool RWFile::Write(const double* p, std::size_t n) { return writeArray(p, n); }
