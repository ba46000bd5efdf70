// k_FileDef: per-measurement-file settings of a curve or table descriptor.
// A plain persisted part (no class id), always stored inside its owner.
#pragma once

#include <deredi/ZoFilter.h>
#include <norax/ZoRange.h>

#include <cstdint>

#include "PlotraExport.h"
#include "descriptors/LineDef.h"
#include "descriptors/SegFilter.h"

class PLOTRA_API k_FileDef {
 public:
  k_FileDef();
  k_FileDef(const k_FileDef& other);
  virtual ~k_FileDef();
  virtual void SetDefaultValues();
  virtual RWspace binaryStoreSize() const;
  virtual void restoreGuts(RWFile& file);
  virtual void restoreGuts(RWvistream&) {}
  virtual void saveGuts(RWFile& file) const;
  virtual void saveGuts(RWvostream&) const {}

  k_FileDef& operator=(const k_FileDef& other);
  // Member-wise comparison (used/values, range, filter settings, style and the
  // segment filters under their own equality).
  bool operator==(const k_FileDef& other) const;
  bool operator!=(const k_FileDef& other) const { return !(*this == other); }

  bool m_bUsed;
  std::uint16_t m_nFileValue1;
  std::uint16_t m_nFileValue2;
  ZoRange m_Range;
  ZoFilter m_Filter;
  t_linedef m_Style;
  k_Vector<k_SegFilter> m_SegFilters;

  static constexpr std::uint16_t CurrentVersion = 3;
};

// Number of file definitions a curve or table descriptor holds.
inline constexpr int kFileDefCount = 32;
