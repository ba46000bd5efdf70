// Overlay objects drawn into the graph view: the host's array pairs,
// functions and markers of the descriptor's object list, and the view's own
// mirrors of markers stored in the measurement files. Each object is drawn on
// the axes of the curves that show the same quantities.
#include "VisGraph2D.h"

#include "GraphViewSlots.h"
#include "GraphWin2D.h"
#include "VisObject.h"

#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTickFactor = 0.03;

struct Range {
  double xMin = kNaN, xMax = kNaN, yMin = kNaN, yMax = kNaN;
  bool xUsable() const { return std::isfinite(xMin) && std::isfinite(xMax); }
  bool yUsable() const { return std::isfinite(yMin) && std::isfinite(yMax); }
};

// The host changes its objects on its own thread under the objects' lock.
struct ObjectLock {
  ObjectLock() { k_VisObject::Lock(); }
  ~ObjectLock() { k_VisObject::Unlock(); }
};

// One step along an axis: added on a linear axis, added to the exponent on a
// logarithmic one. False when a logarithmic axis meets a value of 0 or less.
bool Advance(double& value, double step, bool logarithmic) {
  if (!logarithmic) {
    value += step;
    return true;
  }
  if (value <= 0) return false;
  value = std::pow(10.0, std::log10(value) + step);
  return true;
}

// Step across [lo, hi] in `parts` equal parts, in exponents on a log axis.
double StepAcross(double lo, double hi, double parts, bool logarithmic) {
  return logarithmic ? (std::log10(hi) - std::log10(lo)) / parts : (hi - lo) / parts;
}

}  // namespace

bool k_VisGraph2D::CreateOverlays(k_ZoGraphBeschFlop* d) {
  if (!d || !m_pGraphWin) return false;
  {
    ObjectLock lock;
    for (size_t k = 0; k < d->m_VisObjects.entries(); ++k) {
      k_VisObject* object = d->m_VisObjects(k);
      if (!object) continue;
      switch (object->GetType()) {
        case VisObjectArrayPairType:
          DrawArrayPairObject(d, int(k));
          break;
        case VisObjectFunctionType:
          DrawFunctionObject(d, int(k));
          break;
        case VisObjectMarkerType:
          DrawMarkerObject(d, int(k));
          break;
        default:
          break;
      }
    }
  }
  for (size_t k = 0; k < m_ObjList.entries(); ++k) {
    k_VisObject* object = m_ObjList(k);
    if (object && object->GetType() == VisObjectMarkerExtendedType)
      DrawExtendedMarker(static_cast<k_VisObjectMarkerExtended*>(object), d, int(k));
  }
  return true;
}

// ---- axis lookups ----

void k_VisGraph2D::FindObjectAxes(k_ZoGraphBeschFlop* d, int k, int32_t& xAxis, int32_t& yAxis) {
  k_VisObject* object = d ? d->m_VisObjects.at(size_t(k)) : nullptr;
  if (!object) return;
  unsigned short xq = 0, yq = 0;
  unsigned char xs = 0, ys = 0;
  object->GetQuantities(xq, yq);
  object->GetSubQuantities(xs, ys);
  for (size_t c = 0; c < d->m_Curves.entries(); ++c) {
    const k_Curve& curve = d->m_Curves(c);
    if (curve.m_XChannel.m_nQuantity == xq && curve.m_XChannel.m_nSubQuantity == xs && xAxis == 0 &&
        curve.m_nXAxis > 0)
      xAxis = curve.m_nXAxis;
    if (curve.m_YChannel.m_nQuantity == yq && curve.m_YChannel.m_nSubQuantity == ys && yAxis == 0 &&
        curve.m_nYAxis > 0)
      yAxis = curve.m_nYAxis;
  }
}

void k_VisGraph2D::FindMarkerAxes(k_VisObjectMarkerExtended* object, k_ZoGraphBeschFlop* d,
                                  int32_t& xAxis, int32_t& yAxis) {
  if (!object || !d) return;
  unsigned short xq = 0, yq = 0;
  unsigned char xs = 0, ys = 0;
  object->GetQuantities(xq, yq);
  object->GetSubQuantities(xs, ys);
  const size_t n = d->m_Curves.entries();
  for (size_t c = 0; c < n; ++c) {
    const k_Curve& curve = d->m_Curves(c);
    if (curve.m_XChannel.m_nQuantity == xq && curve.m_XChannel.m_nSubQuantity == xs && xAxis == 0 &&
        curve.m_nXAxis > 0)
      xAxis = curve.m_nXAxis;
    if (curve.m_YChannel.m_nQuantity == yq && curve.m_YChannel.m_nSubQuantity == ys && yAxis == 0 &&
        curve.m_nYAxis > 0)
      yAxis = curve.m_nYAxis;
  }
  if (object->IsSpecialYAxis()) return;
  // An abscissa marker has no ordinate of its own: it sits on the first
  // linear Y axis of the curves, or on their first Y axis when all are log.
  int32_t first = 0, firstLinear = 0;
  for (size_t c = 0; c < n; ++c) {
    const int32_t y = d->m_Curves(c).m_nYAxis;
    if (y <= 0) continue;
    if (!first) first = y;
    if (!firstLinear && m_pGraphWin && !m_pGraphWin->IsAxisLogarithmic(y)) firstLinear = y;
  }
  yAxis = firstLinear ? firstLinear : first;
}

void k_VisGraph2D::FindChannelAxes(const ZoChannelId& xChannel, const ZoChannelId& yChannel,
                                   k_ZoGraphBeschFlop* d, int32_t& xAxis, int32_t& yAxis) {
  if (!d) return;
  auto same = [](const ZoChannelId& curve, const ZoChannelId& wanted) {
    return curve.m_nQuantity == wanted.m_nQuantity &&
           curve.m_nSubQuantity == wanted.m_nSubQuantity &&
           curve.m_nQualifier == wanted.m_nQualifier && curve.m_nClass == wanted.m_nClass &&
           (wanted.m_nIndex < 0 || curve.m_nIndex == wanted.m_nIndex);
  };
  for (size_t c = 0; c < d->m_Curves.entries(); ++c) {
    const k_Curve& curve = d->m_Curves(c);
    if (xAxis == 0 && curve.m_nXAxis > 0 && same(curve.m_XChannel, xChannel))
      xAxis = curve.m_nXAxis;
    if (yAxis == 0 && curve.m_nYAxis > 0 && same(curve.m_YChannel, yChannel))
      yAxis = curve.m_nYAxis;
  }
}

// ---- descriptor objects ----

namespace {

// The value arrays of descriptor object k follow the curves' slots.
bool ObjectArrays(k_VisGraph2D& view, int k, Mem<double>*& x, Mem<double>*& y) {
  if (k < 0 || k >= view.m_nObjArrayCount || !view.m_pXData || !view.m_pYData) return false;
  x = &view.m_pXData[view.m_nSlotCount + k];
  y = &view.m_pYData[view.m_nSlotCount + k];
  return true;
}

// Hands the object's arrays to the frame: a named curve with a legend entry
// (flag 0x200) or a plain polyline.
void DrawObjectLine(k_VisGraph2D& view, k_VisObject& object, Mem<double>& x, Mem<double>& y,
                    int32_t xAxis, int32_t yAxis) {
  const int32_t n = std::min(x.GetCount(), y.GetCount());
  if (n <= 0) return;  // nothing to draw
  k_GraphWin2D& frame = *view.m_pGraphWin;
  const t_linedef& style = object.GetLineDef();
  if (object.CheckFlag(VisFlagLegend)) {
    const int32_t id = view.m_nCurveCount++;
    if (!frame.AddCurve(BlockOf(x), BlockOf(y), n, nullptr, 0, xAxis - 1, yAxis, id, 0)) return;
    view.SetCurveName(view.m_nDataSetCount, object.GetText());
    frame.SetCurveStyle(id, style.m_nStyle1, style.m_nStyle4, style.m_nStyle2, style.m_Color1,
                        style.m_Color1, style.m_nStyle4, style.m_nStyle5);
    ++view.m_nDataSetCount;
  } else {
    const int32_t id = view.m_nMarkerObjCount++;
    if (!frame.AddPolyline(BlockOf(x), BlockOf(y), n, xAxis - 1, yAxis, id, 0)) return;
    frame.SetPolylineStyle(id, style.m_nStyle1, style.m_nStyle4, style.m_nStyle2, style.m_Color1,
                           style.m_nStyle4, style.m_nStyle5);
  }
}

// Object k of the descriptor as an `Object`, with its two arrays and its axes
// (counted from 1); null when it is another kind or has no arrays or axes.
template <class Object>
Object* OverlayObject(k_VisGraph2D& view, k_ZoGraphBeschFlop* d, int k, Mem<double>*& x,
                      Mem<double>*& y, int32_t& xAxis, int32_t& yAxis) {
  auto* object = d ? dynamic_cast<Object*>(d->m_VisObjects.at(size_t(k))) : nullptr;
  if (!object || !view.m_pGraphWin || !ObjectArrays(view, k, x, y)) return nullptr;
  xAxis = yAxis = 0;
  view.FindObjectAxes(d, k, xAxis, yAxis);
  return xAxis > 0 && yAxis > 0 ? object : nullptr;
}

template <class T>
bool CopyWidened(Mem<double>& target, const T* values, unsigned long n) {
  if (n > 0x7FFFFFFFul || target.Resize(int32_t(n)) < 0) return false;
  for (unsigned long i = 0; i < n; ++i) target.Data()[i] = double(values[i]);
  return true;
}

}  // namespace

bool k_VisGraph2D::DrawArrayPairObject(k_ZoGraphBeschFlop* d, int k) {
  Mem<double>*x = nullptr, *y = nullptr;
  int32_t xAxis = 0, yAxis = 0;
  auto* object = OverlayObject<k_VisObjectArrayPair>(*this, d, k, x, y, xAxis, yAxis);
  if (!object) return false;
  unsigned long n = 0;
  bool copied = false;
  if (object->CheckFlag(VisFlagFloatData)) {
    float *xs = nullptr, *ys = nullptr;
    copied = object->GetData(&xs, &ys, &n) && (n == 0 || (xs && ys)) && CopyWidened(*x, xs, n) &&
             CopyWidened(*y, ys, n);
  } else if (object->CheckFlag(VisFlagDoubleData)) {
    double *xs = nullptr, *ys = nullptr;
    copied = object->GetData(&xs, &ys, &n) && (n == 0 || (xs && ys)) && CopyWidened(*x, xs, n) &&
             CopyWidened(*y, ys, n);
  }
  if (!copied) return false;
  DrawObjectLine(*this, *object, *x, *y, xAxis, yAxis);
  return true;
}

bool k_VisGraph2D::DrawFunctionObject(k_ZoGraphBeschFlop* d, int k) {
  Mem<double>*xs = nullptr, *ys = nullptr;
  int32_t xAxis = 0, yAxis = 0;
  auto* object = OverlayObject<k_VisObjectFunction>(*this, d, k, xs, ys, xAxis, yAxis);
  if (!object) return false;
  const int n = object->GetFknCallCount();
  if (n <= 0 || n == INT32_MAX) return false;  // no sweep without steps; n + 1 points must fit
  Range r;
  if (!m_pGraphWin->GetAxisRange(xAxis - 1, yAxis, r.xMin, r.xMax, r.yMin, r.yMax)) return false;
  if (xs->Resize(n + 1) < 0 || ys->Resize(n + 1) < 0) return false;
  if (!r.xUsable() || !r.yUsable()) return false;
  const bool xLog = IsLogarithmicAxis(*d, 1, xAxis), yLog = IsLogarithmicAxis(*d, 2, yAxis);
  const double xStep = StepAcross(r.xMin, r.xMax, n, xLog);
  const double yStep = StepAcross(r.yMin, r.yMax, n, yLog);

  // The function's argument runs over one axis in n steps; each value it
  // gives pairs with the argument, on the other axis.
  int32_t stored = 0;
  auto sweep = [&](double from, double step, bool log, bool argumentIsX) {
    stored = 0;
    double argument = from;
    for (int i = 0; i <= n; ++i) {
      double value = 0;
      if (object->GetData(argument, &value)) {
        xs->Data()[stored] = argumentIsX ? argument : value;
        ys->Data()[stored] = argumentIsX ? value : argument;
        ++stored;
      }
      if (!Advance(argument, step, log)) break;
    }
  };
  if (object->CheckFlag(VisFlagFunctionOfX)) sweep(r.xMin, xStep, xLog, true);
  if (object->CheckFlag(VisFlagFunctionOfY)) {
    if (xs->Resize(n + 1) < 0 || ys->Resize(n + 1) < 0) return false;
    sweep(r.yMin, yStep, yLog, false);
  }
  xs->Resize(stored);
  ys->Resize(stored);
  DrawObjectLine(*this, *object, *xs, *ys, xAxis, yAxis);
  return true;
}

bool k_VisGraph2D::DrawMarkerObject(k_ZoGraphBeschFlop* d, int k) {
  Mem<double>*xs = nullptr, *ys = nullptr;
  int32_t xAxis = 0, yAxis = 0;
  auto* object = OverlayObject<k_VisObjectMarker>(*this, d, k, xs, ys, xAxis, yAxis);
  if (!object) return false;
  Range r;
  m_pGraphWin->GetAxisRange(xAxis - 1, yAxis, r.xMin, r.xMax, r.yMin, r.yMax);
  if (xs->Resize(3) < 0 || ys->Resize(3) < 0) return false;

  const bool vertical = object->CheckFlag(VisFlagVerticalLine);
  const bool horizontal = object->CheckFlag(VisFlagHorizontalLine);
  const bool lineMode = horizontal || vertical || object->CheckFlag(VisFlagTick);
  const bool pointMode = !lineMode && object->CheckFlag(VisFlagLabelA | VisFlagLabelB);
  const bool xLog = IsLogarithmicAxis(*d, 1, xAxis), yLog = IsLogarithmicAxis(*d, 2, yAxis);
  double f = object->CheckFlag(VisFlagTick) ? kTickFactor : 1.0;
  int p = pointMode ? 0 : 2;
  double x = 0, y = 0, xStep = 0, yStep = 0;

  if (pointMode) {
    object->GetData(&x, &y);
    const t_linedef& style = object->GetLineDef();
    const bool added = m_pGraphWin->AddMarker(object, x, y, xAxis - 1, yAxis, object->GetInfo(),
                                              style.m_nStyle2, style.m_Color2, style.m_nStyle3);
    ++m_nDataSetCount;
    return added;
  }
  if (!horizontal && !vertical) return false;  // a tick needs a line to shorten
  if (horizontal) {
    if (!r.xUsable()) return false;
    object->GetData(&x, &y);
    x = r.xMin;
    xStep =
        xLog ? (std::log10(r.xMax * f) - std::log10(r.xMin * f)) / p : (r.xMax - r.xMin) * f / p;
  } else {
    if (!r.yUsable()) return false;
    object->GetData(&x, &y);
    y = r.yMin;
    yStep =
        yLog ? (std::log10(r.yMax * f) - std::log10(r.yMin * f)) / p : (r.yMax - r.yMin) * f / p;
  }
  for (int i = 0; i <= p; ++i) {
    xs->Data()[i] = x;
    ys->Data()[i] = y;
    if (i == p) break;
    if (!Advance(x, xStep, xLog) || !Advance(y, yStep, yLog)) return false;
  }
  DrawObjectLine(*this, *object, *xs, *ys, xAxis, yAxis);
  return true;
}

// ---- stored markers ----

bool k_VisGraph2D::DrawExtendedMarker(k_VisObjectMarkerExtended* object, k_ZoGraphBeschFlop* d,
                                      int k) {
  (void)k;
  if (!object || !d || !m_pGraphWin || !object->m_bDisplay) return false;
  const t_linedef& style = object->GetLineDef();
  const int32_t special = object->GetSpecialType();

  if (special == 250) {
    // All values of the stored marker: one data marker per y channel whose
    // quantities a curve shows. The channels are read while the marker is
    // locked; the labels are made after it is released.
    ZoNoraxMan* norax = Norax(0);
    if (!norax) return false;
    const unsigned char marker = norax->OpenMarker(object->m_nDataHandle, object->m_nMarkerId);
    if (!marker) {
      delete norax->GetError(0);
      return false;
    }
    struct Placement {
      int32_t xAxis, yAxis, channel;
    };
    std::vector<Placement> placements;
    norax->LockMarker(object->m_nDataHandle, marker);
    if (ZoMarker* stored = norax->GetMarker(object->m_nDataHandle, marker)) {
      for (int i = 0; i < stored->GetYChannelCount(); ++i) {
        int32_t xAxis = 0, yAxis = 0;
        FindChannelAxes(stored->GetXChannel(), stored->GetYChannel(i), d, xAxis, yAxis);
        if (xAxis > 0 && yAxis > 0) placements.push_back({xAxis, yAxis, i});
      }
    }
    norax->UnlockMarker(object->m_nDataHandle, marker);
    norax->CloseMarker(object->m_nDataHandle, marker);
    for (const Placement& at : placements) {
      Range r;
      m_pGraphWin->GetAxisRange(at.xAxis - 1, at.yAxis, r.xMin, r.xMax, r.yMin, r.yMax);
      m_pGraphWin->AddDataMarker(object, 0, 0, at.xAxis - 1, at.yAxis, object->GetInfo(),
                                 style.m_nStyle2, style.m_Color2, style.m_nStyle3, at.channel);
      ++m_nMarkerObjCount;
    }
    return !placements.empty();
  }

  int32_t xAxis = 0, yAxis = 0;
  FindMarkerAxes(object, d, xAxis, yAxis);
  if (xAxis <= 0 || yAxis <= 0) return false;
  Range r;
  m_pGraphWin->GetAxisRange(xAxis - 1, yAxis, r.xMin, r.xMax, r.yMin, r.yMax);
  double x = 0, y = 0;
  object->GetData(&x, &y);
  switch (special) {
    case 1:
    case 2:
    case 3:
      y = r.yMin;  // the lower edge of the plot
      break;
    case 50:
    case 51:
    case 52:
      break;
    case 100:
    case 101:
      x = r.xMax;  // the right edge
      break;
    case 110:
    case 111:
      y = r.yMax;  // the upper edge
      break;
    default:
      return false;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return false;  // an edge of an axis without data
  const bool added =
      m_pGraphWin->AddDataMarker(object, x, y, xAxis - 1, yAxis, object->GetInfo(), style.m_nStyle2,
                                 style.m_Color2, style.m_nStyle3, -1);
  ++m_nMarkerObjCount;
  return added;
}
