// Virtual streams: RWvostream and RWvistream, the stream counterparts of RWFile.
//
// Collectables, strings and records have a stream form of saveGuts/restoreGuts besides the
// RWFile form. The two classes are abstract; rw::MemoryOutStream and rw::MemoryInStream below
// are a concrete pair that writes the same little-endian binary form as RWFile into memory.
//
// State: good() until a get fails (no more data, or a value the reader rejected: setFail()),
// after which fail() stays set until clear(). A failed get leaves its target unchanged.
#pragma once

#include <rw/defs.h>

#include <cstddef>
#include <string>

class RW_API RWvios {
 public:
  virtual ~RWvios();
  bool good() const noexcept { return !fail_; }
  bool fail() const noexcept { return fail_; }
  explicit operator bool() const noexcept { return !fail_; }
  void clear() noexcept { fail_ = false; }
  void setFail() noexcept { fail_ = true; }
  // True when a further get would find no data.
  virtual bool eof() const = 0;

 private:
  bool fail_ = false;
};

class RW_API RWvostream : public RWvios {
 public:
  ~RWvostream() override;

  virtual RWvostream& put(char v) = 0;
  virtual RWvostream& put(signed char v) = 0;
  virtual RWvostream& put(unsigned char v) = 0;
  virtual RWvostream& put(short v) = 0;
  virtual RWvostream& put(unsigned short v) = 0;
  virtual RWvostream& put(int v) = 0;
  virtual RWvostream& put(unsigned int v) = 0;
  virtual RWvostream& put(long v) = 0;
  virtual RWvostream& put(unsigned long v) = 0;
  virtual RWvostream& put(float v) = 0;
  virtual RWvostream& put(double v) = 0;
  // A block of bytes as they are.
  virtual RWvostream& put(const char* p, std::size_t n) = 0;
  RWvostream& put(const unsigned char* p, std::size_t n) {
    return put(reinterpret_cast<const char*>(p), n);
  }
  virtual RWvostream& flush() { return *this; }
  bool eof() const override { return false; }

  RWvostream& operator<<(char v) { return put(v); }
  RWvostream& operator<<(signed char v) { return put(v); }
  RWvostream& operator<<(unsigned char v) { return put(v); }
  RWvostream& operator<<(short v) { return put(v); }
  RWvostream& operator<<(unsigned short v) { return put(v); }
  RWvostream& operator<<(int v) { return put(v); }
  RWvostream& operator<<(unsigned int v) { return put(v); }
  RWvostream& operator<<(long v) { return put(v); }
  RWvostream& operator<<(unsigned long v) { return put(v); }
  RWvostream& operator<<(float v) { return put(v); }
  RWvostream& operator<<(double v) { return put(v); }
};

class RW_API RWvistream : public RWvios {
 public:
  ~RWvistream() override;

  virtual RWvistream& get(char& v) = 0;
  virtual RWvistream& get(signed char& v) = 0;
  virtual RWvistream& get(unsigned char& v) = 0;
  virtual RWvistream& get(short& v) = 0;
  virtual RWvistream& get(unsigned short& v) = 0;
  virtual RWvistream& get(int& v) = 0;
  virtual RWvistream& get(unsigned int& v) = 0;
  virtual RWvistream& get(long& v) = 0;
  virtual RWvistream& get(unsigned long& v) = 0;
  virtual RWvistream& get(float& v) = 0;
  virtual RWvistream& get(double& v) = 0;
  // A block of n bytes; fails (and stores nothing) when fewer are left.
  virtual RWvistream& get(char* p, std::size_t n) = 0;
  RWvistream& get(unsigned char* p, std::size_t n) { return get(reinterpret_cast<char*>(p), n); }

  RWvistream& operator>>(char& v) { return get(v); }
  RWvistream& operator>>(signed char& v) { return get(v); }
  RWvistream& operator>>(unsigned char& v) { return get(v); }
  RWvistream& operator>>(short& v) { return get(v); }
  RWvistream& operator>>(unsigned short& v) { return get(v); }
  RWvistream& operator>>(int& v) { return get(v); }
  RWvistream& operator>>(unsigned int& v) { return get(v); }
  RWvistream& operator>>(long& v) { return get(v); }
  RWvistream& operator>>(unsigned long& v) { return get(v); }
  RWvistream& operator>>(float& v) { return get(v); }
  RWvistream& operator>>(double& v) { return get(v); }
};

namespace rw {

// Writes the little-endian binary form (the same bytes RWFile writes) into a byte string.
class RW_API MemoryOutStream : public RWvostream {
 public:
  MemoryOutStream();
  ~MemoryOutStream() override;
  const std::string& bytes() const noexcept { return bytes_; }

  RWvostream& put(char v) override;
  RWvostream& put(signed char v) override;
  RWvostream& put(unsigned char v) override;
  RWvostream& put(short v) override;
  RWvostream& put(unsigned short v) override;
  RWvostream& put(int v) override;
  RWvostream& put(unsigned int v) override;
  RWvostream& put(long v) override;
  RWvostream& put(unsigned long v) override;
  RWvostream& put(float v) override;
  RWvostream& put(double v) override;
  RWvostream& put(const char* p, std::size_t n) override;
  using RWvostream::put;

 private:
  std::string bytes_;
};

// Reads the little-endian binary form from a copy of the given bytes.
class RW_API MemoryInStream : public RWvistream {
 public:
  explicit MemoryInStream(std::string bytes);
  MemoryInStream(const char* p, std::size_t n);
  ~MemoryInStream() override;
  bool eof() const override { return pos_ >= bytes_.size(); }
  std::size_t position() const noexcept { return pos_; }
  std::size_t remaining() const noexcept { return bytes_.size() - pos_; }

  RWvistream& get(char& v) override;
  RWvistream& get(signed char& v) override;
  RWvistream& get(unsigned char& v) override;
  RWvistream& get(short& v) override;
  RWvistream& get(unsigned short& v) override;
  RWvistream& get(int& v) override;
  RWvistream& get(unsigned int& v) override;
  RWvistream& get(long& v) override;
  RWvistream& get(unsigned long& v) override;
  RWvistream& get(float& v) override;
  RWvistream& get(double& v) override;
  RWvistream& get(char* p, std::size_t n) override;
  using RWvistream::get;

 private:
  template <class T>
  RWvistream& getValue(T& v);
  std::string bytes_;
  std::size_t pos_ = 0;
};

}  // namespace rw
