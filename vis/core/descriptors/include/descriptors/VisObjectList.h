// t_VisObjectPtrRWGOrderedVector: the overlay objects a descriptor or view
// refers to. Holds pointers only; never owns or deletes the objects.
#pragma once

#include <cstddef>
#include <vector>

#include "PlotraExport.h"

class k_VisObject;

class PLOTRA_API t_VisObjectPtrRWGOrderedVector {
 public:
  explicit t_VisObjectPtrRWGOrderedVector(std::size_t capacity = 64) { m_Items.reserve(capacity); }

  void insert(k_VisObject* object) { m_Items.push_back(object); }
  std::size_t entries() const { return m_Items.size(); }
  std::size_t length() const { return m_Items.size(); }
  bool isEmpty() const { return m_Items.empty(); }
  k_VisObject* operator()(std::size_t i) const { return m_Items[i]; }
  k_VisObject* at(std::size_t i) const { return i < m_Items.size() ? m_Items[i] : nullptr; }
  // Position of the first entry equal to object, or npos.
  std::size_t index(const k_VisObject* object) const;
  // Removes the first entry equal to object; true when one was found.
  bool remove(const k_VisObject* object);
  void removeAt(std::size_t i);
  // Forgets every pointer; the objects are not deleted.
  void clear() { m_Items.clear(); }

  static constexpr std::size_t npos = ~static_cast<std::size_t>(0);

 private:
  std::vector<k_VisObject*> m_Items;
};
