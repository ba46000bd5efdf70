/*
 * Implements a byte string that reaches its data through one pointer to the characters, with
 * length and capacity in a header just before them. Growth goes through assign, append and
 * reserve, which move the text to a larger block when the capacity is too small. Default
 * construction points at a shared static block and allocates nothing, so code that writes or frees
 * must first rule that block out. Saving stores a 32-bit length and then the bytes; restoring
 * fills a temporary and moves it in once it is complete.
 */
#include <rw/cstring.h>
#include <rw/rwerr.h>
#include <rw/rwfile.h>
#include <rw/vstream.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

// Memory layout: a Header directly in front of the characters, then length + 1 bytes (the
// terminator). Empty strings share one static header with capacity 0 that is never written.
namespace {

struct Header {
  std::size_t length;
  std::size_t capacity;  // characters that fit, not counting the terminator
};

struct EmptyRep {
  Header header{0, 0};
  char chars[1] = {'\0'};
};
EmptyRep g_empty;

Header* headerOf(char* chars) { return reinterpret_cast<Header*>(chars) - 1; }
char* emptyChars() { return g_empty.chars; }

// headerOf steps back by exactly one Header, so padding in front of chars would make it read the
// wrong bytes for the shared empty block.
static_assert(offsetof(EmptyRep, chars) == sizeof(Header), "characters follow the header directly");

char* allocate(std::size_t capacity) {
  // The limit keeps the size sum below from wrapping around for a huge capacity.
  if (capacity > (std::size_t(1) << 40)) throw std::bad_alloc();
  void* block = ::operator new(sizeof(Header) + capacity + 1);
  Header* h = static_cast<Header*>(block);
  h->length = 0;
  h->capacity = capacity;
  char* chars = reinterpret_cast<char*>(h + 1);
  chars[0] = '\0';
  return chars;
}

// The shared empty block did not come from operator new and must not be deleted.
void release(char* chars) {
  if (chars != emptyChars()) ::operator delete(headerOf(chars));
}

// Chunk used to read a stored string from a stream, whose remaining size cannot be asked: a
// corrupt length then costs at most what the stream really holds, not what the length claims.
constexpr std::size_t kStreamChunk = 64 * 1024;

}  // namespace

RWCString::RWCString() noexcept : chars_(emptyChars()) {}

RWCString::RWCString(const char* s) : chars_(emptyChars()) {
  if (s) assign(s, std::strlen(s));
}

// Copies exactly n bytes, zero bytes included; a null s gives an empty string whatever n says.
RWCString::RWCString(const char* s, std::size_t n) : chars_(emptyChars()) {
  if (s) assign(s, n);
}

RWCString::RWCString(const RWCString& other) : chars_(emptyChars()) {
  assign(other.chars_, other.length());
}

// The source is left on the shared empty block, so it can still be used and its destructor frees
// nothing.
RWCString::RWCString(RWCString&& other) noexcept : chars_(other.chars_) {
  other.chars_ = emptyChars();
}

RWCString::~RWCString() { release(chars_); }

RWCString& RWCString::operator=(const RWCString& other) {
  if (this != &other) assign(other.chars_, other.length());
  return *this;
}

RWCString& RWCString::operator=(RWCString&& other) noexcept {
  // Without this check a self-move would free the block and then keep pointing at it.
  if (this != &other) {
    release(chars_);
    chars_ = other.chars_;
    other.chars_ = emptyChars();
  }
  return *this;
}

RWCString& RWCString::operator=(const char* s) {
  if (!s) {
    assign("", 0);
    return *this;
  }
  // s may point into this string.
  RWCString tmp(s);
  return *this = std::move(tmp);
}

std::size_t RWCString::length() const noexcept { return headerOf(chars_)->length; }

// Never shrinks. The new capacity is the largest of n, twice the old one and 15: from empty,
// reserve(3) gives 15; from 15, reserve(20) gives 30 and reserve(100) gives 100.
void RWCString::reserve(std::size_t n) {
  if (n <= headerOf(chars_)->capacity) return;
  std::size_t cap = headerOf(chars_)->capacity * 2;
  if (cap < n) cap = n;
  if (cap < 15) cap = 15;
  char* fresh = allocate(cap);
  std::size_t len = length();
  std::memcpy(fresh, chars_, len + 1);
  // allocate set the length to 0, so it has to be restored along with the text.
  headerOf(fresh)->length = len;
  release(chars_);
  chars_ = fresh;
}

// Replaces the text and allocates exactly n characters when it must grow, without the spare room
// reserve adds.
void RWCString::assign(const char* s, std::size_t n) {
  if (n == 0) {
    // The shared block is already empty and must not be written. An own block is kept, so its
    // capacity can be reused.
    if (chars_ != emptyChars()) {
      headerOf(chars_)->length = 0;
      chars_[0] = '\0';
    }
    return;
  }
  if (n > headerOf(chars_)->capacity) {
    // The new block is filled before the old one goes: s may point into the old text, and if
    // allocation throws the string is unchanged.
    char* fresh = allocate(n);
    std::memcpy(fresh, s, n);
    release(chars_);
    chars_ = fresh;
  } else {
    // memmove, because s may be a part of this same string.
    std::memmove(chars_, s, n);
  }
  headerOf(chars_)->length = n;
  chars_[n] = '\0';
}

RWCString& RWCString::append(const char* s, std::size_t n) {
  if (!s || n == 0) return *this;
  std::size_t len = length();
  // With length 10, capacity 15 and n = 8, 18 exceeds 15 and reserve(18) raises the capacity to
  // 30.
  if (len + n > headerOf(chars_)->capacity) {
    // s may point into this string: copy it out before the old block goes.
    std::string keep(s, n);
    reserve(len + n);
    std::memcpy(chars_ + len, keep.data(), n);
  } else {
    std::memmove(chars_ + len, s, n);
  }
  headerOf(chars_)->length = len + n;
  chars_[len + n] = '\0';
  return *this;
}

RWCString& RWCString::operator+=(const char* s) {
  if (s) append(s, std::strlen(s));
  return *this;
}

// Builds the result in a new string, so s may point into this one. Each call copies the whole
// text.
RWCString& RWCString::prepend(const char* s, std::size_t n) {
  if (!s || n == 0) return *this;
  RWCString joined(s, n);
  joined.append(chars_, length());
  return *this = std::move(joined);
}

// An index equal to the length is refused, although the terminator sits there.
std::size_t RWCString::checkedIndex(long long i) const {
  if (i < 0 || static_cast<unsigned long long>(i) >= length())
    throw RWBoundsErr("RWCString: index " + std::to_string(i) + " not below length " +
                      std::to_string(length()));
  return static_cast<std::size_t>(i);
}

std::size_t RWCString::index(const char* pattern, std::size_t start) const {
  if (!pattern) return RW_NPOS;
  std::size_t plen = std::strlen(pattern);
  std::size_t len = length();
  // Subtracting after the start test avoids the wraparound that start + plen could give. An empty
  // pattern matches at start, even when start equals the length.
  if (start > len || plen > len - start) return RW_NPOS;
  for (std::size_t i = start; i + plen <= len; ++i)
    if (std::memcmp(chars_ + i, pattern, plen) == 0) return i;
  return RW_NPOS;
}

// Takes the pattern's length from its header, so zero bytes inside the pattern take part in the
// match, unlike in the const char* overload.
std::size_t RWCString::index(const RWCString& pattern, std::size_t start) const {
  std::size_t plen = pattern.length();
  std::size_t len = length();
  if (start > len || plen > len - start) return RW_NPOS;
  for (std::size_t i = start; i + plen <= len; ++i)
    if (std::memcmp(chars_ + i, pattern.chars_, plen) == 0) return i;
  return RW_NPOS;
}

RWCString& RWCString::remove(std::size_t pos) { return remove(pos, RW_NPOS); }

RWCString& RWCString::remove(std::size_t pos, std::size_t n) {
  std::size_t len = length();
  if (pos > len)
    throw RWBoundsErr("RWCString::remove: position " + std::to_string(pos) + " beyond length " +
                      std::to_string(len));
  // Cuts n to what is left, which is how the one-argument overload removes the whole tail by
  // passing RW_NPOS.
  if (n > len - pos) n = len - pos;
  // Returning here also keeps the shared empty block from being written below.
  if (n == 0) return *this;
  // The extra 1 carries the terminator along: for "abcdef" with pos 1 and n 2, four bytes move and
  // "adef" remains.
  std::memmove(chars_ + pos, chars_ + pos + n, len - pos - n + 1);
  headerOf(chars_)->length = len - n;
  return *this;
}

// Changes ASCII letters only; bytes of accented or multibyte characters stay as they are.
void RWCString::toLower() {
  for (std::size_t i = 0, n = length(); i < n; ++i)
    if (chars_[i] >= 'A' && chars_[i] <= 'Z') chars_[i] = static_cast<char>(chars_[i] - 'A' + 'a');
}

void RWCString::toUpper() {
  for (std::size_t i = 0, n = length(); i < n; ++i)
    if (chars_[i] >= 'a' && chars_[i] <= 'z') chars_[i] = static_cast<char>(chars_[i] - 'a' + 'A');
}

namespace {
// Compares the common prefix as unsigned bytes, then lets the shorter string sort first: "ab"
// comes before "abc". The result is brought to -1, 0 or 1 because memcmp promises only a sign.
int compareBytes(const char* a, std::size_t an, const char* b, std::size_t bn) {
  std::size_t n = an < bn ? an : bn;
  int c = n ? std::memcmp(a, b, n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return an == bn ? 0 : (an < bn ? -1 : 1);
}
}  // namespace

// A null pointer compares as an empty string.
int RWCString::compareTo(const char* s) const {
  return compareBytes(chars_, length(), s ? s : "", s ? std::strlen(s) : 0);
}

int RWCString::compareTo(const RWCString& s) const {
  return compareBytes(chars_, length(), s.chars_, s.length());
}

unsigned RWCString::hash() const noexcept {
  // FNV-1a over the bytes.
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0, n = length(); i < n; ++i) {
    // The cast stops bytes above 127 from being sign-extended into the upper bits of h.
    h ^= static_cast<unsigned char>(chars_[i]);
    h *= 16777619u;
  }
  return h;
}

void RWCString::saveOn(RWFile& file) const {
  std::size_t len = length();
  if (len > 0xFFFFFFFFu) {
    // Cannot be stored in the 32-bit length field; refuse rather than truncate.
    file.SetError();
    return;
  }
  // The terminator is not stored; restoreFrom adds it back.
  if (file.Write(static_cast<unsigned int>(len))) file.Write(chars_, len);
}

void RWCString::restoreFrom(RWFile& file) {
  unsigned int len = 0;
  if (!file.Read(len)) return;
  if (len > file.RemainingBytes()) {
    // A length the file cannot hold: corrupt or truncated. Leave the string as it was.
    file.SetError();
    return;
  }
  RWCString tmp;
  // With length 0, tmp still points at the shared empty block, which must not be written.
  if (len) {
    tmp.reserve(len);
    // On a failed read tmp is dropped and this string keeps its old text.
    if (!file.Read(tmp.chars_, len)) return;
    // The bytes went straight into the buffer, so the length and terminator are set by hand.
    headerOf(tmp.chars_)->length = len;
    tmp.chars_[len] = '\0';
  }
  *this = std::move(tmp);
}

void RWCString::saveOn(RWvostream& stream) const {
  std::size_t len = length();
  if (len > 0xFFFFFFFFu) {
    stream.setFail();
    return;
  }
  stream.put(static_cast<unsigned int>(len));
  stream.put(chars_, len);
}

void RWCString::restoreFrom(RWvistream& stream) {
  unsigned int len = 0;
  if (!stream.get(len).good()) return;
  if (len > kMaxStoredLength) {
    stream.setFail();
    return;
  }
  RWCString tmp;
  std::size_t done = 0;
  // Memory grows only as data arrives. A length of 150000 is read as 65536, 65536 and 18928 bytes.
  while (done < len) {
    std::size_t k = len - done < kStreamChunk ? len - done : kStreamChunk;
    tmp.reserve(done + k);
    if (!stream.get(tmp.chars_ + done, k).good()) return;
    done += k;
    // The length must be current before the next reserve, which copies only length() + 1 bytes
    // into a larger block; otherwise the chunks read so far would be lost.
    headerOf(tmp.chars_)->length = done;
    tmp.chars_[done] = '\0';
  }
  *this = std::move(tmp);
}

// Comparing the lengths first spares most memcmp calls and keeps memcmp within both texts.
bool operator==(const RWCString& a, const RWCString& b) noexcept {
  return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

bool operator==(const RWCString& a, const char* b) noexcept { return a.compareTo(b) == 0; }

bool operator<(const RWCString& a, const RWCString& b) noexcept { return a.compareTo(b) < 0; }

RWCString operator+(const RWCString& a, const RWCString& b) {
  RWCString r(a);
  r.append(b);
  return r;
}

RWCString operator+(const RWCString& a, const char* b) {
  RWCString r(a);
  r += b;
  return r;
}

RWCString operator+(const char* a, const RWCString& b) {
  RWCString r(a);
  r.append(b);
  return r;
}

RWFile& operator<<(RWFile& file, const RWCString& s) {
  s.saveOn(file);
  return file;
}

RWFile& operator>>(RWFile& file, RWCString& s) {
  s.restoreFrom(file);
  return file;
}

RWvostream& operator<<(RWvostream& stream, const RWCString& s) {
  s.saveOn(stream);
  return stream;
}

RWvistream& operator>>(RWvistream& stream, RWCString& s) {
  s.restoreFrom(stream);
  return stream;
}
