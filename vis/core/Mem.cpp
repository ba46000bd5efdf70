/*
 * Implements a counted array over a global memory block that is kept locked, so elements are
 * reached through a plain pointer. Resize does the allocating, growing and shrinking for the
 * sizing constructor, copying, assignment and Free, while release gives the block back. The index
 * operators check each access and report a bad one in a message box; the arithmetic functions
 * check lengths once and then work on Data() directly. An array with count 0 holds no block, and
 * Resize relies on that.
 */
#include "Mem.h"

#include "WorkerMessageBox.h"

#include <rw/pages.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

constexpr const char* kCaption = "Error Mem-Object (mem)";
constexpr const char* kIndexText =
    "operator [](long p_lElement)\nWrong Index : Index: %li  MaxIndex %li";
constexpr const char* kIndexTextConst =
    "operator [](long p_lElement) const\nWrong Index : Index: %li  MaxIndex %li";
constexpr const char* kContinueText =
    "operator [](long p_lElement) const\nWrong Index : Index: %li  MaxIndex %li\n CONTINUE";

void showIndexError(const char* format, int32_t index, int32_t count) {
  char text[256];
  snprintf(text, sizeof text, format, long(index), long(count));
  ShowLibraryMessageBox(text, kCaption, MB_OK);
}

}  // namespace

template <class T>
Mem<T>::Mem(int32_t count) {
  if (count > 0) Resize(count);
}

template <class T>
Mem<T>::Mem(HGLOBAL block) {
  if (!block) return;
  void* p = GlobalLock(block);
  if (!p) return;
  m_hBlock = block;
  m_pData = static_cast<T*>(p);
  // Counts whole elements only: 20 bytes give two doubles. GlobalSize may exceed the size first
  // requested, and the count then includes that excess.
  m_nCount = int32_t(GlobalSize(block) / sizeof(T));
  // A block too small for one element is freed at once, since Resize would otherwise allocate over
  // its handle.
  if (m_nCount == 0) release();
}

// The copy gets its own block, so operator== between a non-empty array and its copy is false.
template <class T>
Mem<T>::Mem(const Mem& other) : m_nSpare(other.m_nSpare) {
  m_nElementSize = other.m_nElementSize;
  Resize(other.m_nCount);
  for (int32_t i = 0; i < other.m_nCount; ++i) (*this)[i] = other[i];
}

template <class T>
Mem<T>::~Mem() {
  release();
}

template <class T>
void Mem<T>::release() {
  if (m_hBlock) {
    // GlobalUnlock returns nonzero while locks remain, so this also drops locks that an adopted
    // block already carried.
    while (GlobalUnlock(m_hBlock)) {
    }
    GlobalFree(m_hBlock);
  }
  m_hBlock = nullptr;
  m_pData = nullptr;
  m_nCount = 0;
}

template <class T>
T& Mem<T>::badIndex(int32_t index, bool constAccess) const {
  // Negative indexes and empty arrays: the box, then a failed access on a
  // scratch element (the host process goes on).
  showIndexError(constAccess && index < 0 ? kIndexTextConst : kIndexText, index, m_nCount);
  // A plain value: a thread-local object with a destructor would pin the library.
  static_assert(std::is_trivially_destructible_v<T>);
  thread_local T scratch;
  // Cleared on every call, because an earlier caller may have written through the returned
  // reference.
  scratch = T();
  return scratch;
}

template <class T>
T& Mem<T>::operator[](int32_t index) {
  if (index < 0 || m_nCount == 0) return badIndex(index, false);
  // Index 12 in an array of 10 shows the box and then yields element 9.
  if (index >= m_nCount) {
    showIndexError(kContinueText, index, m_nCount);
    return m_pData[m_nCount - 1];
  }
  return m_pData[index];
}

template <class T>
const T& Mem<T>::operator[](int32_t index) const {
  if (index < 0 || m_nCount == 0) return badIndex(index, true);
  if (index >= m_nCount) {
    showIndexError(kContinueText, index, m_nCount);
    return m_pData[m_nCount - 1];
  }
  return m_pData[index];
}

template <class T>
Mem<T>& Mem<T>::operator=(const Mem& other) {
  if (this == &other) return *this;
  Resize(other.m_nCount);
  for (int32_t i = 0; i < other.m_nCount; ++i) (*this)[i] = other[i];
  return *this;
}

// Any call that reallocates or frees the block invalidates earlier Data() pointers and element
// references.
template <class T>
int32_t Mem<T>::Resize(int32_t n) {
  if (n == m_nCount) return n;
  if (n < 0) return -1;
  if (n == 0) {
    release();
    return 0;
  }
  if (m_nCount == 0) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(n) * sizeof(T));
    if (!block) return -1;
    void* p = GlobalLock(block);
    if (!p) {
      GlobalFree(block);
      return -1;
    }
    RWSupplyPages(p, SIZE_T(n) * sizeof(T));
    m_hBlock = block;
    m_pData = static_cast<T*>(p);
    m_nCount = n;
    return n;
  }
  // The block may hold more elements than the array counts: arrays that
  // grow a little at a time (a table's rows on every refresh) then cost what
  // they add, not a copy of all they hold.
  const SIZE_T capacity = GlobalSize(m_hBlock) / sizeof(T);
  // With a capacity of 150, counts from 37 to 150 stay in the same block. Slots past the old count
  // may still hold values from before a shrink, so growth clears them here.
  if (SIZE_T(n) <= capacity && SIZE_T(n) >= capacity / 4) {
    if (n > m_nCount) memset(m_pData + m_nCount, 0, SIZE_T(n - m_nCount) * sizeof(T));
    m_nCount = n;
    return n;
  }
  // Growing from a full 100 to 101 reserves 150, growing to 400 reserves exactly 400, and a shrink
  // below a quarter of the capacity cuts the block to n.
  SIZE_T room = SIZE_T(n);
  if (SIZE_T(n) > capacity)
    room = std::max(room, std::min<SIZE_T>(capacity + capacity / 2, INT32_MAX));
  // Unlock completely, reallocate, lock again; on failure relock the old block.
  while (GlobalUnlock(m_hBlock)) {
  }
  HGLOBAL block = GlobalReAlloc(m_hBlock, room * sizeof(T), GMEM_MOVEABLE);
  // The extra room is only a convenience; if it cannot be had, the exact size is tried before
  // giving up.
  if (!block && room > SIZE_T(n))
    block = GlobalReAlloc(m_hBlock, SIZE_T(n) * sizeof(T), GMEM_MOVEABLE);
  if (!block) {
    m_pData = static_cast<T*>(GlobalLock(m_hBlock));
    return -1;
  }
  void* p = GlobalLock(block);
  if (!p) {
    // The reallocation succeeded and may have returned another handle, so the new one is kept even
    // though locking it failed.
    m_hBlock = block;
    m_pData = static_cast<T*>(GlobalLock(block));
    return -1;
  }
  m_hBlock = block;
  m_pData = static_cast<T*>(p);
  if (n > m_nCount) {
    RWSupplyPages(m_pData + m_nCount,
                  (GlobalSize(block) / sizeof(T) - SIZE_T(m_nCount)) * sizeof(T));
    // GlobalReAlloc was not asked to zero the added memory. Only elements up to n are cleared; the
    // spare ones are cleared when a later Resize takes them into the count.
    memset(m_pData + m_nCount, 0, SIZE_T(n - m_nCount) * sizeof(T));
  }
  m_nCount = n;
  return n;
}

template <class T>
bool Mem<T>::Free() {
  return Resize(0) == 0;
}

// An empty array gives 0. Comparisons with NaN are false, so a NaN is passed over unless it is the
// first element, in which case it is the result.
template <class T>
T Mem<T>::Min() const {
  if (m_nCount == 0) return T();
  T best = m_pData[0];
  for (int32_t i = 1; i < m_nCount; ++i)
    if (m_pData[i] < best) best = m_pData[i];
  return best;
}

template <class T>
T Mem<T>::Max() const {
  if (m_nCount == 0) return T();
  T best = m_pData[0];
  for (int32_t i = 1; i < m_nCount; ++i)
    if (m_pData[i] > best) best = m_pData[i];
  return best;
}

// Values that are not above 0, NaN included, are dropped and the rest move up: {100, 0, 10} gives
// {2, 1}. Result indexes therefore need not match those of the input. For int the logarithm is
// truncated, so 50 gives 1.
template <class T>
Mem<T> Log10(const Mem<T>& a) {
  Mem<T> work(a.GetCount());
  int32_t written = 0;
  for (int32_t i = 0; i < a.GetCount(); ++i) {
    T v = a.Data()[i];
    if (v > 0) work.Data()[written++] = T(std::log10(double(v)));
  }
  work.Resize(written);
  return work;
}

// Arrays of different lengths give an empty result, as in the other two operators.
template <class T>
Mem<T> operator+(const Mem<T>& a, const Mem<T>& b) {
  if (a.GetCount() != b.GetCount()) return Mem<T>();
  Mem<T> r(a.GetCount());
  for (int32_t i = 0; i < a.GetCount(); ++i) r.Data()[i] = a.Data()[i] + b.Data()[i];
  return r;
}

template <class T>
Mem<T> operator-(const Mem<T>& a, const Mem<T>& b) {
  if (a.GetCount() != b.GetCount()) return Mem<T>();
  Mem<T> r(a.GetCount());
  for (int32_t i = 0; i < a.GetCount(); ++i) r.Data()[i] = a.Data()[i] - b.Data()[i];
  return r;
}

// Skipped divisors shorten the result: {6, 8, 9} / {2, 0, 3} gives {3, 3}, with the last quotient
// at index 1.
template <class T>
Mem<T> operator/(const Mem<T>& a, const Mem<T>& b) {
  if (a.GetCount() != b.GetCount()) return Mem<T>();
  Mem<T> work(a.GetCount());
  int32_t written = 0;
  for (int32_t i = 0; i < a.GetCount(); ++i) {
    T d = b.Data()[i];
    if (d == 0 || d != d)  // zero or NaN divisor: index skipped
      continue;
    work.Data()[written++] = a.Data()[i] / d;
  }
  work.Resize(written);
  return work;
}

// The member bodies exist only in this source file, so other element types would not link without
// an instantiation here.
template class Mem<float>;
template class Mem<double>;
template class Mem<int>;

#define MEM_FREE_FUNCTIONS(T)                                            \
  template PLOTRA_API Mem<T> Log10<T>(const Mem<T>&);                    \
  template PLOTRA_API Mem<T> operator+<T>(const Mem<T>&, const Mem<T>&); \
  template PLOTRA_API Mem<T> operator-<T>(const Mem<T>&, const Mem<T>&); \
  template PLOTRA_API Mem<T> operator/<T>(const Mem<T>&, const Mem<T>&);
MEM_FREE_FUNCTIONS(float)
MEM_FREE_FUNCTIONS(double)
MEM_FREE_FUNCTIONS(int)
