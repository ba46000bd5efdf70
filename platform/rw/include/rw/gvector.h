// RWGVector<T>: a vector of values of fixed length (a count and an array).
//
// resize(n) makes a new array of n elements, assigns the first min(old, n) from the old array
// in order (element by element with T's assignment, so an assignment that moves ownership moves
// it into the new array), leaves the others default-constructed, and destroys the old array.
// operator[] raises RWBoundsErr for i >= length(); operator() does not check.
#pragma once

#include <rw/rwerr.h>

#include <cstddef>
#include <string>

template <class T>
class RWGVector {
 public:
  explicit RWGVector(std::size_t n = 0) : length_(n), array_(n ? new T[n] : nullptr) {}
  RWGVector(const RWGVector& other) : RWGVector(other.length_) {
    for (std::size_t i = 0; i < length_; ++i) array_[i] = other.array_[i];
  }
  RWGVector& operator=(const RWGVector& other) {
    if (this != &other) {
      RWGVector tmp(other);
      swap(tmp);
    }
    return *this;
  }
  ~RWGVector() { delete[] array_; }

  std::size_t length() const noexcept { return length_; }
  T* data() noexcept { return array_; }
  const T* data() const noexcept { return array_; }

  T& operator[](std::size_t i) { return array_[check(i)]; }
  const T& operator[](std::size_t i) const { return array_[check(i)]; }
  T& operator()(std::size_t i) noexcept { return array_[i]; }
  const T& operator()(std::size_t i) const noexcept { return array_[i]; }

  void resize(std::size_t n) {
    if (n == length_) return;
    T* fresh = n ? new T[n] : nullptr;
    const std::size_t keep = n < length_ ? n : length_;
    for (std::size_t i = 0; i < keep; ++i) fresh[i] = array_[i];
    delete[] array_;
    array_ = fresh;
    length_ = n;
  }

  void swap(RWGVector& other) noexcept {
    std::size_t l = length_;
    length_ = other.length_;
    other.length_ = l;
    T* a = array_;
    array_ = other.array_;
    other.array_ = a;
  }

 private:
  std::size_t check(std::size_t i) const {
    if (i >= length_)
      throw RWBoundsErr("RWGVector: index " + std::to_string(i) + " not below length " +
                        std::to_string(length_));
    return i;
  }

  std::size_t length_;
  T* array_;
};
