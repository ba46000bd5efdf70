// k_SegFilter: per-segment filter entry of a file definition (class id 2105).
#pragma once

#include <deredi/ZoFilter.h>

#include <cstdint>

#include "descriptors/Collectable.h"
#include "descriptors/Vector.h"

class PLOTRA_API k_SegFilter : public RWCollectable {
  KANDOR_COLLECTABLE_GLUE(k_SegFilter)
 public:
  k_SegFilter();
  k_SegFilter(const k_SegFilter& other);
  ~k_SegFilter() override;
  k_SegFilter& operator=(const k_SegFilter& other);

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;
  virtual void SetDefaultValues();

  // Equal when the segments are equal; filters are not compared.
  bool operator==(const k_SegFilter& other) const { return m_nSegment == other.m_nSegment; }

  std::int32_t m_nSegment;
  ZoFilter m_Filter;
};

extern template class PLOTRA_API k_Vector<k_SegFilter>;
