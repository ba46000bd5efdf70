/*
 * Turns numbers and raw byte runs into one growing byte string and reads them back from such a
 * string. Typed puts go through append and typed gets through getValue, so both sides share one
 * little-endian form. No type tags, lengths or padding go between values, so a reader must ask for
 * the same types in the same order as they were put. Reading moves pos_ over bytes_, and a read
 * that cannot be met sets the fail state.
 */
#include <rw/vstream.h>

#include <utility>

#include "byteorder.h"

using rw::detail::decodeLE;
using rw::detail::encodeLE;

RWvios::~RWvios() = default;
RWvostream::~RWvostream() = default;
RWvistream::~RWvistream() = default;

namespace rw {

namespace {
template <class T>
void append(std::string& out, T v) {
  unsigned char b[sizeof(T)];
  encodeLE(v, b);
  out.append(reinterpret_cast<const char*>(b), sizeof(T));
}
}  // namespace

MemoryOutStream::MemoryOutStream() = default;
MemoryOutStream::~MemoryOutStream() = default;

RWvostream& MemoryOutStream::put(char v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(signed char v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(unsigned char v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(short v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(unsigned short v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(int v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(unsigned int v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(long v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(unsigned long v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(float v) {
  append(bytes_, v);
  return *this;
}
RWvostream& MemoryOutStream::put(double v) {
  append(bytes_, v);
  return *this;
}

// The length is not stored, so the reader has to know n. The size is tested first, so an empty run
// succeeds even with a null pointer.
RWvostream& MemoryOutStream::put(const char* p, std::size_t n) {
  if (n == 0) return *this;
  if (!p) {
    setFail();
    return *this;
  }
  bytes_.append(p, n);
  return *this;
}

MemoryInStream::MemoryInStream(std::string bytes) : bytes_(std::move(bytes)) {}
// A null p gives an empty stream whatever n says.
MemoryInStream::MemoryInStream(const char* p, std::size_t n)
    : bytes_(p ? std::string(p, n) : std::string()) {}
MemoryInStream::~MemoryInStream() = default;

template <class T>
RWvistream& MemoryInStream::getValue(T& v) {
  // Failure is lasting: with 3 bytes left, reading a 4-byte int fails, and so does a char after
  // it. v and pos_ keep their values.
  if (fail() || remaining() < sizeof(T)) {
    setFail();
    return *this;
  }
  v = decodeLE<T>(reinterpret_cast<const unsigned char*>(bytes_.data() + pos_));
  pos_ += sizeof(T);
  return *this;
}

RWvistream& MemoryInStream::get(char& v) { return getValue(v); }
RWvistream& MemoryInStream::get(signed char& v) { return getValue(v); }
RWvistream& MemoryInStream::get(unsigned char& v) { return getValue(v); }
RWvistream& MemoryInStream::get(short& v) { return getValue(v); }
RWvistream& MemoryInStream::get(unsigned short& v) { return getValue(v); }
RWvistream& MemoryInStream::get(int& v) { return getValue(v); }
RWvistream& MemoryInStream::get(unsigned int& v) { return getValue(v); }
RWvistream& MemoryInStream::get(long& v) { return getValue(v); }
RWvistream& MemoryInStream::get(unsigned long& v) { return getValue(v); }
RWvistream& MemoryInStream::get(float& v) { return getValue(v); }
RWvistream& MemoryInStream::get(double& v) { return getValue(v); }

RWvistream& MemoryInStream::get(char* p, std::size_t n) {
  if (n == 0) return *this;
  // All or nothing: n is compared with the bytes left, not added to pos_, so a huge n cannot wrap.
  if (fail() || !p || remaining() < n) {
    setFail();
    return *this;
  }
  bytes_.copy(p, n, pos_);
  pos_ += n;
  return *this;
}

}  // namespace rw
