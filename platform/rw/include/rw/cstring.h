// RWCString: a byte string that may hold zero bytes, always zero-terminated in memory.
//
// In memory the object is one pointer-sized word: the address of the characters (records of the
// host, such as the device descriptor, rely on that). The length and capacity live in a hidden
// header in front of the characters. Copies are deep; a string is used by one thread at a time.
//
// Stored form (saveOn / restoreFrom, on RWFile and on the virtual streams), little-endian:
//
//   offset  width   field
//   0       4       length n, unsigned 32-bit
//   4       n       the n bytes, no terminator
//
// so binaryStoreSize() is length() + 4. Example: "ab" is 02 00 00 00 61 62.
// restoreFrom checks n against the bytes left in the file before allocating; a short or corrupt
// record sets the file's (or stream's) error state and leaves the string unchanged.
#pragma once

#include <rw/defs.h>

#include <concepts>
#include <cstddef>

class RWFile;
class RWvistream;
class RWvostream;

class RW_API RWCString {
 public:
  RWCString() noexcept;
  RWCString(const char* s);  // null gives an empty string
  RWCString(const char* s, std::size_t n);
  RWCString(const RWCString& other);
  RWCString(RWCString&& other) noexcept;
  ~RWCString();

  RWCString& operator=(const RWCString& other);
  RWCString& operator=(RWCString&& other) noexcept;
  RWCString& operator=(const char* s);

  RWCString& append(const char* s, std::size_t n);
  RWCString& append(const RWCString& s) { return append(s.data(), s.length()); }
  RWCString& operator+=(const char* s);
  RWCString& operator+=(const RWCString& s) { return append(s); }
  RWCString& operator+=(char c) { return append(&c, 1); }
  RWCString& prepend(const char* s, std::size_t n);
  RWCString& prepend(const RWCString& s) { return prepend(s.data(), s.length()); }

  const char* data() const noexcept { return chars_; }
  operator const char*() const noexcept { return chars_; }
  std::size_t length() const noexcept;
  bool isNull() const noexcept { return length() == 0; }

  // Checked element access: raises RWBoundsErr for i >= length().
  template <std::integral I>
  char& operator[](I i) {
    return at(checkedIndex(static_cast<long long>(i)));
  }
  template <std::integral I>
  char operator[](I i) const {
    return chars_[checkedIndex(static_cast<long long>(i))];
  }
  // Unchecked element access; the caller keeps i below length().
  char& operator()(std::size_t i) noexcept { return chars_[i]; }
  char operator()(std::size_t i) const noexcept { return chars_[i]; }

  // First position of the pattern at or after start, RW_NPOS when absent.
  std::size_t index(const char* pattern, std::size_t start = 0) const;
  std::size_t index(const RWCString& pattern, std::size_t start = 0) const;
  bool contains(const char* pattern) const { return index(pattern) != RW_NPOS; }

  // Removes the characters from pos to the end, or n of them.
  RWCString& remove(std::size_t pos);
  RWCString& remove(std::size_t pos, std::size_t n);
  void toLower();  // ASCII letters only
  void toUpper();

  // <0, 0, >0 by bytes (unsigned), a shorter prefix first.
  int compareTo(const char* s) const;
  int compareTo(const RWCString& s) const;
  unsigned hash() const noexcept;

  // Persistence (stored form above).
  void saveOn(RWFile& file) const;
  void restoreFrom(RWFile& file);
  void saveOn(RWvostream& stream) const;
  void restoreFrom(RWvistream& stream);
  RWspace binaryStoreSize() const noexcept { return static_cast<RWspace>(length() + 4); }

  // Longest string restoreFrom accepts from a stream, whose size cannot be asked.
  static constexpr std::size_t kMaxStoredLength = 0x10000000;  // 256 MiB

 private:
  char& at(std::size_t i) noexcept { return chars_[i]; }
  std::size_t checkedIndex(long long i) const;
  void assign(const char* s, std::size_t n);
  void reserve(std::size_t n);

  char* chars_;
};

static_assert(sizeof(RWCString) == sizeof(void*), "RWCString is one pointer-sized word");

RW_API bool operator==(const RWCString& a, const RWCString& b) noexcept;
RW_API bool operator==(const RWCString& a, const char* b) noexcept;
RW_API bool operator<(const RWCString& a, const RWCString& b) noexcept;
RW_API RWCString operator+(const RWCString& a, const RWCString& b);
RW_API RWCString operator+(const RWCString& a, const char* b);
RW_API RWCString operator+(const char* a, const RWCString& b);

// The whole stored form in one call, as on a stream.
RW_API RWFile& operator<<(RWFile& file, const RWCString& s);
RW_API RWFile& operator>>(RWFile& file, RWCString& s);
RW_API RWvostream& operator<<(RWvostream& stream, const RWCString& s);
RW_API RWvistream& operator>>(RWvistream& stream, RWCString& s);
