/*
 * Finds and removes list entries by address, first match only, keeping the order of the rest; an
 * absent object gives npos and an out-of-range index changes nothing.
 */
#include "descriptors/VisObjectList.h"

std::size_t t_VisObjectPtrRWGOrderedVector::index(const k_VisObject* object) const {
  for (std::size_t i = 0; i < m_Items.size(); ++i)
    if (m_Items[i] == object) return i;
  return npos;
}

bool t_VisObjectPtrRWGOrderedVector::remove(const k_VisObject* object) {
  const std::size_t i = index(object);
  if (i == npos) return false;
  removeAt(i);
  return true;
}

void t_VisObjectPtrRWGOrderedVector::removeAt(std::size_t i) {
  if (i < m_Items.size()) m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(i));
}
