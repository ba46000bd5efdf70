// Axis autoscaling of the graph frame: the rounding and the three scaling operations.
#include "AxisAutoScale.h"

#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphWin2D.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {
// A logarithmic axis cannot show zero or less. A maximum that is not positive becomes this value,
// and such a minimum becomes a tenth of the maximum, one decade below it.
constexpr double kLogMaxFallback = 1e-5;
constexpr double kLogMinRatio = 0.1;
// Keeps a logarithm that missed a whole decade by rounding error from adding another one:
// 2.0000001 is taken as 2 when rounded up, not as 3.
constexpr double kDecadeTolerance = 1e-6;
constexpr double kFloatMax = 3.4028234663852886e+38;

// Starts with min above max, which is the mark of an empty range. The first widen replaces both
// ends, so no separate flag is needed.
struct Range {
  double min = kFloatMax;
  double max = -kFloatMax;
  bool empty() const { return min > max; }
  void widen(double lo, double hi) {
    if (lo < min) min = lo;
    if (hi > max) max = hi;
  }
};

// The X (or Y) extents of every visible curve with a data set on the axis with this id.
// onlySuccess: extents count only when the data set reports valid points.
void gather(k_GraphWin2D::ListNode* curves, int32_t axisId, bool xAxis, bool onlySuccess,
            Range& r) {
  for (auto* n = curves; n; n = n->next) {
    auto* c = static_cast<k_Kurve*>(n->object);
    if (!c || !c->GetData()) continue;
    k_Achse* a = xAxis ? c->GetXAxis() : c->GetYAxis();
    // Axes are matched by id and not by object, so curves on different axis pairs count together
    // when their axes share an id.
    if (!a || a->kind != axisId) continue;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool ok = c->GetExtents(x0, x1, y0, y1);
    if (onlySuccess && !ok) continue;
    if (xAxis)
      r.widen(x0, x1);
    else
      r.widen(y0, y1);
  }
}

// Raw range and data extents of one axis as its scale mode says.
void rawRange(k_GraphWin2D::ListNode* curves, k_Achse* a, bool xAxis, bool onlySuccess, Range& raw,
              Range& data) {
  // The scale mode is read from axisNumber. Mode 0 takes the configured frame, mode 3 the frame
  // widened by the data, and any other mode the data alone. With a frame of 0 to 10 and data from
  // 4 to 12, these give 0 to 10, 0 to 12 and 4 to 12.
  int16_t mode = a->axisNumber;
  if (mode == 0) {
    raw.min = a->frameLow, raw.max = a->frameHigh;
    gather(curves, a->kind, xAxis, false, data);
  } else if (mode == 3) {
    raw.min = a->frameLow, raw.max = a->frameHigh;
    gather(curves, a->kind, xAxis, onlySuccess, data);
    if (!data.empty()) raw.widen(data.min, data.max);
  } else {
    gather(curves, a->kind, xAxis, onlySuccess, data);
    raw = data;
  }
}

void logAdjust(Range& raw, Range& data) {
  // The signs are tested on the data, and raw is changed along with it. The maximum comes first
  // because the minimum is derived from it: data from -5 to 200 gets 20 as its minimum.
  if (data.max <= 0) data.max = raw.max = kLogMaxFallback;
  if (data.min <= 0) {
    data.min = kLogMinRatio * data.max;
    raw.min = kLogMinRatio * raw.max;
  }
}

// Gives the chart the axis's step when it shows another one; true when it did.
bool applyStep(k_Achse* a, double step) {
  double shown = 0;
  int32_t ta = 0, tb = 0;
  if (!a->GetHandle() || !WGGetAxisTicks(a->GetGraph(), a->GetHandle(), &shown, &ta, &tb) ||
      shown == step)
    return false;
  return a->SetTicks(step, a->tickA, a->tickB);
}

// Each axis crosses the other at its low end for side 0, otherwise at its high end. The ranges are
// read back from the axes, so both must be set before this is called.
void setIntercepts(k_Achse* x, k_Achse* y) {
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0, ic = 0;
  x->GetRange(xMin, xMax, ic);
  y->GetRange(yMin, yMax, ic);
  y->SetIntercept(y->side == 0 ? xMin : xMax, false);
  x->SetIntercept(x->side == 0 ? yMin : yMax, false);
}
}  // namespace

// Widens a range to whole decades or to multiples of a step. Mode 0 uses the step passed in, and
// the other modes derive one from the span. The mode and the two keep flags act on linear ranges
// only. On false, step is unchanged.
bool RoundAxisRange(double& min, double& max, double& step, bool keepMin, bool keepMax,
                    uint8_t mode, bool logarithmic) {
  if (logarithmic) {
    if (!(max > 0)) return false;
    // For a reversed range the rounding directions swap, so it still grows outward: 3 to 500
    // becomes 1 to 1000, and 500 to 3 becomes 1000 to 1.
    bool reversed = min > max;
    double lo = 0.0;
    if (min > 0)
      lo = reversed ? std::ceil(std::log10(min) - kDecadeTolerance)
                    : std::floor(std::log10(min) + kDecadeTolerance);
    double hi = reversed ? std::floor(std::log10(max) + kDecadeTolerance)
                         : std::ceil(std::log10(max) - kDecadeTolerance);
    // Both ends on the same decade would leave no span, so 100 to 100 becomes 100 to 1000.
    if (lo == hi) hi = lo + 1;
    min = std::pow(10.0, lo);
    max = std::pow(10.0, hi);
    step = 0.1 * (max - min);
    return true;
  }
  double s = step;
  if (mode != 0) {
    double r = std::fabs(max - min);
    // A single value is spread by one percent each way: 5 becomes 4.95 to 5.05. Zero stays zero
    // under this, so it gets the range 0 to 1.
    if (r == 0) {
      max = max >= 0 ? max * 1.01 : max * 0.99;
      min = min >= 0 ? min * 0.99 : min * 1.01;
      r = std::fabs(max - min);
      if (r == 0) {
        r = 1;
        max = min + 1;
      }
    }
    // Splits the span into m times a power of ten, with m from 1 to below 10. Only m is rounded,
    // and the step is then taken one decade lower.
    double e = std::log10(r);
    double f = std::floor(e);
    double m = std::pow(10.0, e - f);
    switch (mode) {
      case 2:
        m = std::floor((m + 0.25) * 2) * 0.5;
        break;
      case 3:
        m = std::floor(m + 0.5);
        break;
      case 4:
        m = std::floor(m + 0.5);
        // Leaves a step of 2, 5 or 10 units. A span of 37 gives m = 3.7, rounded to 4 and raised
        // to 5, so the step is 5 and a maximum of 37 goes up to 40.
        m = m > 5 ? 10 : m >= 2 ? 5 : m >= 1 ? 2 : m;
        break;
      case 5:
        m = std::floor(m + 0.5) > 3 ? 10 : 1;
        break;
      default:
        break;
    }
    if (m == 10) {
      m = 1;
      f += 1;
    }
    s = m * std::pow(10.0, f - 1);
  }
  // Refuses a zero or non-finite step before it is divided by or stored.
  if (s == 0 || !std::isfinite(s)) return false;
  step = s;
  if (!keepMin) min = std::floor(min / step) * step;
  if (!keepMax) max = std::ceil(max / step) * step;
  return true;
}

bool RoundByScaleMode(int16_t mode, double& min, double& max, double& step, double cfgMin,
                      double cfgMax, bool logarithmic) {
  // Modes 0 and 4 keep both ends. Modes 2 and 3 keep them only while they still equal the
  // configured ones, so a range that the data has widened is rounded. The step is worked out in
  // either case.
  bool keep;
  switch (mode) {
    case 0:
    case 4:
      keep = true;
      break;
    case 2:
    case 3:
      keep = min == cfgMin && max == cfgMax;
      break;
    default:
      keep = false;
      break;
  }
  return RoundAxisRange(min, max, step, keep, keep, 4, logarithmic);
}

void k_GraphWin2D::AutoScaleAll() {
  // Before the first paint the axes have no charting objects and their ranges cannot be set:
  // the build scales them once they exist.
  bool built = !AxisPairList;
  for (auto* n = AxisPairList; n && !built; n = n->next) {
    auto* pair = static_cast<k_AchsenPaar*>(n->object);
    built = pair && pair->GetXAxis()->GetHandle() != 0;
  }
  // Set on each call, so a call that finds the axes built also clears an earlier pending request.
  AutoScalePending = !built;
  if (!built) return;
  if (CurveList) {
    for (auto* n = CurveList; n; n = n->next)
      if (n->object) AutoScaleCurve(static_cast<k_Kurve*>(n->object));
    return;
  }
  for (auto* n = AxisPairList; n; n = n->next) {
    auto* pair = static_cast<k_AchsenPaar*>(n->object);
    if (!pair) continue;
    for (k_Achse* a : {pair->GetXAxis(), pair->GetYAxis()}) {
      // Reached only without curves: the axes then show their configured range, and the ends are
      // rounded in mode 1 alone.
      double mn = a->frameLow, mx = a->frameHigh, step = a->tickStep;
      a->SetScale(a->scaleType, false);
      bool log = a->scale == 1;
      if (log) {
        if (mx <= 0) mx = kLogMaxFallback;
        if (mn <= 0) mn = kLogMinRatio * mx;
      }
      bool keep = a->axisNumber != 1;
      if (RoundAxisRange(mn, mx, step, keep, keep, 4, log)) a->tickStep = step;
      a->SetRange(mn, mx, false);
    }
    setIntercepts(pair->GetXAxis(), pair->GetYAxis());
  }
}

// Scales the two axes of a curve from all curves that share their ids, then gives the result to
// the matching axes of every pair. False is returned only for a null curve.
bool k_GraphWin2D::AutoScaleCurve(k_Kurve* curve) {
  if (!curve) return false;
  k_Achse* xa = curve->GetXAxis();
  k_Achse* ya = curve->GetYAxis();
  if (!xa || !ya) return true;
  Range rawX, dataX, rawY, dataY;
  rawRange(CurveList, xa, true, true, rawX, dataX);
  rawRange(CurveList, ya, false, true, rawY, dataY);
  // No visible curve with data on an automatic axis: the axis keeps what it shows.
  if (rawX.empty() || rawY.empty()) {
    curve->Redraw(true, false);
    return true;
  }
  xa->SetScale(xa->scaleType, false);
  ya->SetScale(ya->scaleType, false);
  bool xLog = xa->scale == 1, yLog = ya->scale == 1;
  if (xLog) logAdjust(rawX, dataX);
  if (yLog) logAdjust(rawY, dataY);
  double xStep = xa->tickStep, yStep = ya->tickStep;
  RoundByScaleMode(xa->axisNumber, rawX.min, rawX.max, xStep, xa->frameLow, xa->frameHigh, xLog);
  RoundByScaleMode(ya->axisNumber, rawY.min, rawY.max, yStep, ya->frameLow, ya->frameHigh, yLog);
  xa->tickStep = xStep;
  ya->tickStep = yStep;
  double cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0, ic = 0;
  bool haveX = xa->GetRange(cx0, cx1, ic);
  bool haveY = ya->GetRange(cy0, cy1, ic);
  // An exact comparison with what the chart shows. If nothing moved, no range is set again, and
  // only a changed step leads to a repaint of the window.
  if (haveX && haveY && cx0 == rawX.min && cx1 == rawX.max && cy0 == rawY.min && cy1 == rawY.max) {
    // The range stands (a fixed one always does), but the step is new: the chart gets it,
    // as a range change would have given it.
    bool stepChanged = false;
    for (auto* n = AxisPairList; n; n = n->next) {
      auto* pair = static_cast<k_AchsenPaar*>(n->object);
      if (!pair) continue;
      if (pair->GetXAxis()->kind == xa->kind)
        stepChanged |= applyStep(pair->GetXAxis(), xa->tickStep);
      if (pair->GetYAxis()->kind == ya->kind)
        stepChanged |= applyStep(pair->GetYAxis(), ya->tickStep);
    }
    if (stepChanged && xa->GetGraph())
      if (HWND w = WGGetGraphWindow(xa->GetGraph())) ::InvalidateRect(w, nullptr, FALSE);
    curve->Redraw(true, false);
    return true;
  }
  double mn = rawX.min, mx = rawX.max;
  // The axis with id 0 follows the X range as well. The local copies are loaded again before each
  // of the next calls, so each starts from the rounded range.
  if (k_Achse* x0 = FindAxis(0)) x0->SetRange(mn, mx, false);
  mn = rawX.min, mx = rawX.max;
  xa->SetRange(mn, mx, false);
  mn = rawY.min, mx = rawY.max;
  ya->SetRange(mn, mx, false);
  for (auto* n = AxisPairList; n; n = n->next) {
    auto* pair = static_cast<k_AchsenPaar*>(n->object);
    if (!pair) continue;
    bool matched = false;
    if (pair->GetXAxis()->kind == xa->kind) {
      k_Achse* a = pair->GetXAxis();
      a->SetScale(a->scaleType, false);
      // Works on copies, because each matching axis has its own scale type. A logarithmic one may
      // need its ends raised above zero, which must not change the range for the axes after it.
      Range r = rawX, d = dataX;
      if (a->scale == 1) logAdjust(r, d);
      a->tickStep = xa->tickStep;
      a->SetRange(r.min, r.max, false);
      matched = true;
    }
    if (pair->GetYAxis()->kind == ya->kind) {
      k_Achse* a = pair->GetYAxis();
      a->SetScale(a->scaleType, false);
      Range r = rawY, d = dataY;
      if (a->scale == 1) logAdjust(r, d);
      a->tickStep = ya->tickStep;
      a->SetRange(r.min, r.max, false);
      matched = true;
    }
    // Comes after both axes of the pair are done, since the crossing points are read from the new
    // ranges.
    if (matched) setIntercepts(pair->GetXAxis(), pair->GetYAxis());
  }
  return true;
}

bool k_GraphWin2D::GetAutoRange(int32_t xAxisId, int32_t yAxisId, double& xMin, double& xMax,
                                double& yMin, double& yMax) {
  const double inf = std::numeric_limits<double>::infinity();
  // Results start inverted at infinity, so an axis that was not worked out can be recognised. X is
  // finished first: if Y then fails, the X results and the X axis's new step remain, although
  // false is returned.
  xMin = yMin = inf;
  xMax = yMax = -inf;
  k_Achse* xa = FindAxis(xAxisId);
  k_Achse* ya = FindAxis(yAxisId);
  if (!xa || !ya) return false;
  Range rawX, dataX, rawY, dataY;
  rawRange(CurveList, xa, true, false, rawX, dataX);
  rawRange(CurveList, ya, false, false, rawY, dataY);
  if (rawX.empty()) return false;
  double mn = rawX.min, mx = rawX.max, step = xa->tickStep;
  // A logarithmic axis without a positive value has no decade to show: it keeps its range.
  if (!RoundByScaleMode(xa->axisNumber, mn, mx, step, xa->frameLow, xa->frameHigh,
                        xa->scaleType == 1))
    return false;
  xMin = mn, xMax = mx, xa->tickStep = step;
  if (rawY.empty()) return false;
  mn = rawY.min, mx = rawY.max, step = ya->tickStep;
  if (!RoundByScaleMode(ya->axisNumber, mn, mx, step, ya->frameLow, ya->frameHigh,
                        ya->scaleType == 1))
    return false;
  yMin = mn, yMax = mx, ya->tickStep = step;
  return true;
}
