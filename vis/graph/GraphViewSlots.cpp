/*
 * Maps the slots of a view's value arrays to the identifiers of its drawn curves, and answers
 * questions about axis records and memory blocks from the descriptor alone, without changing it.
 */
#include "GraphViewSlots.h"

#include <descriptors/GraphDescriptor.h>

bool CurveAppliesToFile(const k_Curve& curve, int32_t file) {
  // The range test must come first: shifting by a negative count or by the full width of the mask
  // is undefined.
  return file >= 0 && file < 32 && (curve.m_dwFileMask >> file) & 1u;
}

int32_t SlotCurveId(const k_ZoGraphBeschFlop& d, int32_t fileCount, int32_t slot) {
  const int32_t n = int32_t(d.m_Curves.entries());
  if (n <= 0 || slot < 0 || slot >= n * fileCount) return -1;
  const auto& curves = d.m_Curves;
  const int32_t file = slot / n, curve = slot % n;
  if (!CurveAppliesToFile(curves[size_t(curve)], file)) return -1;
  // Counts the applying pairs before this one. With 3 curves, slot 4 is file 1, curve 1; if curve
  // 2 skips file 0 and the rest apply, file 0 adds 2 and curve 0 adds 1, giving id 3.
  int32_t id = 0;
  for (int32_t f = 0; f < file; ++f)
    for (int32_t c = 0; c < n; ++c)
      if (CurveAppliesToFile(curves[size_t(c)], f)) ++id;
  for (int32_t c = 0; c < curve; ++c)
    if (CurveAppliesToFile(curves[size_t(c)], file)) ++id;
  return id;
}

bool ConvertsToCurrentUnit(const k_ZoGraphBeschFlop& d, const k_Curve& curve, int kind) {
  if (kind == 1)
    return curve.m_nXAxis < 1 || curve.m_nXAxis > 2 ||
           d.m_XAxis[curve.m_nXAxis - 1].m_nNotation != 3;
  // Axis numbers count from 1. A number without a record yields true before the array is indexed.
  return curve.m_nYAxis < 1 || curve.m_nYAxis > 4 || d.m_YAxis[curve.m_nYAxis - 1].m_nNotation != 3;
}

bool IsLogarithmicAxis(const k_ZoGraphBeschFlop& d, int kind, int32_t axis) {
  if (kind == 1) return axis >= 1 && axis <= 2 && d.m_XAxis[axis - 1].m_nScaleType != 0;
  return axis >= 1 && axis <= 4 && d.m_YAxis[axis - 1].m_nScaleType != 0;
}

HGLOBAL BlockOf(const Mem<double>& values) {
  return values.GetCount() > 0 && values.Data() ? GlobalHandle(values.Data()) : nullptr;
}
