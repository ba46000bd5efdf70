// Mem<T>: a counted run of float, double or int values in a movable global
// memory block that stays locked for the life of the array.
#pragma once

#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>

template <class T>
class Mem {
 public:
  explicit Mem(int32_t count = 0);
  // Takes over an existing global memory block (locked and owned from now on).
  explicit Mem(HGLOBAL block);
  Mem(const Mem& other);
  virtual ~Mem();

  // Index-checked access. A bad index shows the error box; an index at or
  // beyond a non-empty array's end continues with the last element, any
  // other bad index (negative, or an empty array) yields a scratch element
  // that reads 0 and whose writes are discarded. The host is never ended.
  T& operator[](int32_t index);
  const T& operator[](int32_t index) const;

  Mem& operator=(const Mem& other);
  // Identity: both arrays hold the same block (two empty arrays are equal).
  bool operator==(const Mem& other) const { return m_hBlock == other.m_hBlock; }

  // n on success, -1 on failure (the array then stays as it was). New
  // elements are 0. A growing array gets room for half as many again, so the
  // block may be larger than the count; Data() holds at least the count.
  int32_t Resize(int32_t n);
  // Empties the array; true when that worked.
  bool Free();
  int32_t GetCount() const { return m_nCount; }
  T Min() const;
  T Max() const;
  T* Data() { return m_pData; }
  const T* Data() const { return m_pData; }

 private:
  void release();
  T& badIndex(int32_t index, bool constAccess) const;

  uint32_t m_nElementSize = sizeof(T);
  int32_t m_nCount = 0;
  HGLOBAL m_hBlock = nullptr;
  T* m_pData = nullptr;
  uint32_t m_nSpare = 0;
};

template <class T>
PLOTRA_API Mem<T> Log10(const Mem<T>& a);
template <class T>
PLOTRA_API Mem<T> operator+(const Mem<T>& a, const Mem<T>& b);
template <class T>
PLOTRA_API Mem<T> operator-(const Mem<T>& a, const Mem<T>& b);
template <class T>
PLOTRA_API Mem<T> operator/(const Mem<T>& a, const Mem<T>& b);

extern template class PLOTRA_API Mem<float>;
extern template class PLOTRA_API Mem<double>;
extern template class PLOTRA_API Mem<int>;
