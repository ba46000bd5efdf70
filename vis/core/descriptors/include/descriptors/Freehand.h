// k_Freehand: a freehand item of a graph descriptor (class id 2104). A curve
// with two value arrays; its stored record is empty, so a descriptor read back
// holds as many items as were stored, each with the values of a new one.
#pragma once

#include "Mem.h"
#include "descriptors/Curve.h"

class PLOTRA_API k_Freehand : public k_Curve {
  KANDOR_COLLECTABLE_GLUE(k_Freehand)
 public:
  k_Freehand();
  k_Freehand(const k_Freehand& other);
  ~k_Freehand() override;
  k_Freehand& operator=(const k_Freehand& other);

  RWspace binaryStoreSize() const override { return 0; }
  void restoreGuts(RWFile&) override {}
  void saveGuts(RWFile&) const override {}
  void SetDefaultValues() override {}

  Mem<double> m_XValues;
  Mem<double> m_YValues;
};

extern template class PLOTRA_API k_Vector<k_Freehand>;
