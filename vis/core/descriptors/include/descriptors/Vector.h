// k_Vector<T>: the owning, ordered list of descriptor elements, built on
// RWOrdered. Every insertion through the list's own operations stores a new
// heap copy; pointers stored through the inherited append/insertAt/prepend are
// taken over. The list deletes its elements when destroyed.
#pragma once

#include <rw/ordcltn.h>

#include <cstddef>
#include <cstdint>

#include "PlotraExport.h"

template <class T>
class k_Vector : public RWOrdered {
 public:
  k_Vector();
  ~k_Vector() override;

  k_Vector(const k_Vector&) = delete;
  k_Vector& operator=(const k_Vector&) = delete;

  // Checked access: raises RWBoundsErr for an index at or beyond entries().
  T& operator[](std::size_t i);
  const T& operator[](std::size_t i) const;
  // Unchecked access.
  T& operator()(std::size_t i);

  // A fresh array of copies of every element. The array handed out before is
  // freed; the returned one lives until the next call or the list's end.
  T* data();

  // Replaces the element at index (taken as unsigned) with a copy of value and
  // returns index; an index at or beyond the count appends and returns count-1.
  virtual int SetData(int index, const T& value);

  // Appends a copy of value.
  void insert(const T& value);
  // Appends a copy when obj is a T; returns obj, or null (nothing appended).
  RWCollectable* insert(RWCollectable* obj) override;

  std::size_t index(const T& value) const;
  std::size_t index(const RWCollectable* obj) const override;

  // Empties the list and appends copies of other's elements in order.
  void assignCopies(const k_Vector& other);

 private:
  T* m_pData = nullptr;
};
