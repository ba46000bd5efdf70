// The seven exported instances of k_Vector.
#include "descriptors/Vector.h"

#include <rw/rwerr.h>

#include "descriptors/Column.h"
#include "descriptors/Curve.h"
#include "descriptors/Freehand.h"
#include "descriptors/GraphElements.h"
#include "descriptors/SegFilter.h"

template <class T>
k_Vector<T>::k_Vector() : RWOrdered(0) {}

// The list owns its elements and RWOrdered does not delete them by itself, so both they and the
// array from data() are freed here.
template <class T>
k_Vector<T>::~k_Vector() {
  delete[] m_pData;
  m_pData = nullptr;
  clearAndDestroy();
}

// Checks the index first, unlike operator(), whose callers must stay below entries() themselves.
template <class T>
T& k_Vector<T>::operator[](std::size_t i) {
  boundsCheck(i);
  return *static_cast<T*>(RWOrdered::operator()(i));
}

template <class T>
const T& k_Vector<T>::operator[](std::size_t i) const {
  boundsCheck(i);
  return *static_cast<const T*>(RWOrdered::operator()(i));
}

template <class T>
T& k_Vector<T>::operator()(std::size_t i) {
  return *static_cast<T*>(RWOrdered::operator()(i));
}

// Returns a contiguous snapshot, not the elements themselves: edits to it do not reach the list,
// and later list changes do not show in it. The vector owns the array, which lasts until the next
// data() call or destruction.
template <class T>
T* k_Vector<T>::data() {
  // The new array is made before the old one is freed, so the two differ.
  const std::size_t n = entries();
  T* fresh = new T[n];
  for (std::size_t i = 0; i < n; ++i) fresh[i] = *static_cast<const T*>(RWOrdered::operator()(i));
  delete[] m_pData;
  m_pData = fresh;
  return m_pData;
}

template <class T>
int k_Vector<T>::SetData(int index, const T& value) {
  // A negative index turns into a huge unsigned one and so appends. With 3 entries, index 7 or -1
  // appends and returns 3.
  const std::size_t pos = static_cast<unsigned>(index);
  // Copied before the old element is deleted, because value may refer to that very element.
  T* copy = new T(value);
  if (pos < entries()) {
    delete RWOrdered::removeAt(pos);
    RWOrdered::insertAt(pos, copy);
    return index;
  }
  RWOrdered::append(copy);
  return static_cast<int>(entries()) - 1;
}

template <class T>
void k_Vector<T>::insert(const T& value) {
  RWOrdered::insert(new T(value));
}

template <class T>
RWCollectable* k_Vector<T>::insert(RWCollectable* obj) {
  // Only an object of exactly the list's class; its copy is stored.
  const T* typed = obj ? dynamic_cast<const T*>(obj) : nullptr;
  // The isA test also turns away classes derived from T, which copying as T would cut down. The
  // caller keeps ownership of obj.
  if (typed == nullptr || obj->isA() != T::classIsA()) return nullptr;
  RWOrdered::insert(new T(*typed));
  return obj;
}

template <class T>
std::size_t k_Vector<T>::index(const T& value) const {
  return RWOrdered::index(&value);
}

template <class T>
std::size_t k_Vector<T>::index(const RWCollectable* obj) const {
  return RWOrdered::index(obj);
}

template <class T>
void k_Vector<T>::assignCopies(const k_Vector& other) {
  // Without this test, clearing would destroy the elements about to be copied.
  if (this == &other) return;
  clearAndDestroy();
  for (std::size_t i = 0; i < other.entries(); ++i)
    RWOrdered::insert(new T(*static_cast<const T*>(other.RWOrdered::operator()(i))));
}

// The member bodies are visible only in this source file, so a further element type needs its own
// line here or fails to link.
template class k_Vector<k_SegFilter>;
template class k_Vector<k_Column>;
template class k_Vector<k_Curve>;
template class k_Vector<k_Marker>;
template class k_Vector<k_Band>;
template class k_Vector<k_Freehand>;
template class k_Vector<k_TextDef>;
