// RWGOrderedVector<T>: a growable ordered vector of values (capacity, element array, count),
// typically of pointers it does not own.
//
// insert/append add at the end; insertAt(i) accepts i <= entries(). operator[], insertAt and
// removeAt raise RWBoundsErr for a position out of range; operator() does not check. index()
// compares with == and gives RW_NPOS when nothing matches. clear() forgets the elements (a
// vector of pointers deletes nothing).
#pragma once

#include <rw/defs.h>
#include <rw/rwerr.h>

#include <cstddef>
#include <string>

template <class T>
class RWGOrderedVector {
 public:
  explicit RWGOrderedVector(std::size_t capacity = 64)
      : capacity_(capacity), array_(capacity ? new T[capacity] : nullptr) {}
  RWGOrderedVector(const RWGOrderedVector& other) : RWGOrderedVector(other.capacity_) {
    for (std::size_t i = 0; i < other.count_; ++i) array_[i] = other.array_[i];
    count_ = other.count_;
  }
  RWGOrderedVector& operator=(const RWGOrderedVector& other) {
    if (this != &other) {
      RWGOrderedVector tmp(other);
      swap(tmp);
    }
    return *this;
  }
  ~RWGOrderedVector() { delete[] array_; }

  std::size_t entries() const noexcept { return count_; }
  std::size_t length() const noexcept { return count_; }
  bool isEmpty() const noexcept { return count_ == 0; }
  std::size_t capacity() const noexcept { return capacity_; }
  T* data() noexcept { return array_; }
  const T* data() const noexcept { return array_; }

  void insert(const T& v) { insertAt(count_, v); }
  void append(const T& v) { insertAt(count_, v); }
  void prepend(const T& v) { insertAt(0, v); }
  void insertAt(std::size_t i, const T& v) {
    if (i > count_) boundsError(i, count_ + 1);
    T copy = v;  // v may live in this vector's own array
    if (count_ == capacity_) grow();
    for (std::size_t k = count_; k > i; --k) array_[k] = array_[k - 1];
    array_[i] = copy;
    ++count_;
  }
  T removeAt(std::size_t i) {
    if (i >= count_) boundsError(i, count_);
    T v = array_[i];
    for (std::size_t k = i + 1; k < count_; ++k) array_[k - 1] = array_[k];
    array_[--count_] = T();
    return v;
  }
  // Removes the first element equal to v; false when there is none.
  bool remove(const T& v) {
    std::size_t i = index(v);
    if (i == RW_NPOS) return false;
    removeAt(i);
    return true;
  }
  void clear() {
    for (std::size_t k = 0; k < count_; ++k) array_[k] = T();
    count_ = 0;
  }

  std::size_t index(const T& v) const {
    for (std::size_t k = 0; k < count_; ++k)
      if (array_[k] == v) return k;
    return RW_NPOS;
  }
  bool contains(const T& v) const { return index(v) != RW_NPOS; }

  T& operator[](std::size_t i) {
    if (i >= count_) boundsError(i, count_);
    return array_[i];
  }
  const T& operator[](std::size_t i) const {
    if (i >= count_) boundsError(i, count_);
    return array_[i];
  }
  T& operator()(std::size_t i) noexcept { return array_[i]; }
  const T& operator()(std::size_t i) const noexcept { return array_[i]; }

  void swap(RWGOrderedVector& other) noexcept {
    std::size_t c = capacity_, n = count_;
    T* a = array_;
    capacity_ = other.capacity_;
    count_ = other.count_;
    array_ = other.array_;
    other.capacity_ = c;
    other.count_ = n;
    other.array_ = a;
  }

 private:
  [[noreturn]] static void boundsError(std::size_t i, std::size_t limit) {
    throw RWBoundsErr("RWGOrderedVector: index " + std::to_string(i) + " not below " +
                      std::to_string(limit));
  }
  void grow() {
    std::size_t cap = capacity_ ? capacity_ * 2 : 16;
    T* fresh = new T[cap];
    for (std::size_t k = 0; k < count_; ++k) fresh[k] = array_[k];
    delete[] array_;
    array_ = fresh;
    capacity_ = cap;
  }

  std::size_t capacity_;
  T* array_;
  std::size_t count_ = 0;
};
