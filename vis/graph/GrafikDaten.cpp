/*
 * Holds the numbers behind a graph's curves and draws them through the charting library. A k_Daten
 * registers its arrays as a library data set, and a k_Kurve owns one such set and plots it against
 * two axes it does not own. Create on a curve just stores the graph and device context and Plot
 * draws, whereas a k_Polyline draws within Create. Snapping picks the nearest point and remembers
 * its index, which GetPointValue then uses to look up the third value.
 */
#include "GrafikDaten.h"

#include <charting/ScaleMap.h>

#include <cfloat>

using wct::IsRealNumber;

// ---- k_Daten ----

k_Daten::k_Daten(const char* name_, HGLOBAL x, HGLOBAL y, int32_t n, HGLOBAL z, int32_t zn) {
  // Third values are dropped when no Y value is real, so GetPointValue then reports none for every
  // point.
  if (Define(name_, x, y, n, z, zn)) {
    bool anyReal = false;
    for (int32_t i = 0; i < count && !anyReal; ++i) anyReal = IsRealNumber(yData[i]);
    if (!anyReal) zCount = 0;
  }
}

k_Daten::k_Daten(const char* name_, const double* x, const double* y, int32_t n) {
  DefinePtr(name_, x, y, n);
}

k_Daten::~k_Daten() { Free(); }

// Registers the blocks, then locks them for as long as the set lives, so xData, yData and zData
// stay valid until Free. If registration fails nothing is locked and the fields keep their
// previous values.
bool k_Daten::Define(const char* name_, HGLOBAL x, HGLOBAL y, int32_t n, HGLOBAL z, int32_t zn) {
  objectId = uint16_t(WGDefineDataSet(name_, x, y, n));
  if (!objectId) return false;
  name = name_ ? name_ : "";
  xHandle = x, yHandle = y, count = n;
  xData = static_cast<const double*>(GlobalLock(x));
  yData = static_cast<const double*>(GlobalLock(y));
  if (z) {
    zHandle = z;
    zData = static_cast<const double*>(GlobalLock(z));
    // Never more values than the block holds.
    size_t cap = GlobalSize(z) / sizeof(double);
    // A block of 80 bytes holds 10 doubles, so a zn of 12 becomes 10; a negative zn becomes 0.
    zCount = zData ? int32_t(std::min<size_t>(size_t(zn < 0 ? 0 : zn), cap)) : 0;
  }
  lockedHere = true;
  return true;
}

// GetArrays hands out the caller's own pointers kept here, so those arrays must outlive their use
// through it. A null name leaves the present one, and a long one is cut to 255 characters.
bool k_Daten::DefinePtr(const char* name_, const double* x, const double* y, int32_t n) {
  if (name_) name = std::string(name_).substr(0, 255);
  objectId = uint16_t(WGDefineDataSetPtr(name.c_str(), x, y, n));
  if (!objectId) return false;
  xData = x, yData = y, count = n;
  int reserved1 = 0, reserved2 = 0;
  // These handles come from the library and lockedHere stays false, so Free does not unlock them.
  // GetExtents locks them briefly for its own reading.
  WGGetDataSetArrays(objectId, &xHandle, &yHandle, &reserved1, &reserved2);
  return true;
}

// Unlocks the blocks but does not free them; they remain their owner's. A second call does
// nothing, as the id and lockedHere are cleared.
void k_Daten::Free() {
  if (objectId) WGFreeDataSet(objectId, 0);
  if (lockedHere) {
    if (xHandle) GlobalUnlock(xHandle);
    if (yHandle) GlobalUnlock(yHandle);
    if (zHandle) GlobalUnlock(zHandle);
    lockedHere = false;
  }
  objectId = 0;
  xData = yData = zData = nullptr;
}

// Clearing lockedHere keeps Free from unlocking memory that is gone. The id stays, so Free still
// releases the library's data set, and GetExtents now returns false with zeros.
void k_Daten::ForgetBlocks() {
  lockedHere = false;
  xHandle = yHandle = zHandle = nullptr;
  xData = yData = zData = nullptr;
  count = zCount = 0;
}

// Without a registered set it returns true with all four limits at 0.00001. With a set but no
// usable point it returns false with zeros.
bool k_Daten::GetExtents(double& xMin, double& xMax, double& yMin, double& yMax, bool xPos,
                         bool yPos) {
  if (!objectId) {
    xMin = xMax = yMin = yMax = 0.00001;
    return true;
  }
  // Global locks are counted, so this extra lock and its unlock below leave the lock taken by
  // Define in place.
  const double* x = xHandle ? static_cast<const double*>(GlobalLock(xHandle)) : xData;
  const double* y = yHandle ? static_cast<const double*>(GlobalLock(yHandle)) : yData;
  double lo = FLT_MAX;
  double x0 = lo, x1 = -lo, y0 = lo, y1 = -lo;
  bool any = false;
  for (int32_t i = 0; x && y && i < count; ++i) {
    double vx = x[i], vy = y[i];
    // A point counts as a pair: with xPos set, (-1, 500) is skipped whole and its 500 does not
    // widen the Y range.
    if (!IsRealNumber(vx) || !IsRealNumber(vy)) continue;
    if ((xPos && vx <= 0) || (yPos && vy <= 0)) continue;
    x0 = std::min(x0, vx), x1 = std::max(x1, vx);
    y0 = std::min(y0, vy), y1 = std::max(y1, vy);
    any = true;
  }
  if (xHandle && x) GlobalUnlock(xHandle);
  if (yHandle && y) GlobalUnlock(yHandle);
  if (!any) {
    xMin = xMax = yMin = yMax = 0;
    return false;
  }
  xMin = x0, xMax = x1, yMin = y0, yMax = y1;
  return true;
}

bool k_Daten::GetArrays(const double*& x, const double*& y, int32_t& n) const {
  if (!xData || !yData) return false;
  x = xData, y = yData, n = count;
  return true;
}

// ---- k_Kurve ----

k_Kurve::k_Kurve(k_Daten* data_, k_Achse* xAxis_, k_Achse* yAxis_, const char* name_,
                 int16_t curveNo_, int32_t tag_)
    : data(data_),
      xAxis(xAxis_),
      yAxis(yAxis_),
      curveNo(curveNo_),
      name(name_ ? name_ : ""),
      tag(tag_) {}

k_Kurve::~k_Kurve() { delete data; }

bool k_Kurve::Create(WGGraphDesc* g, HDC d) {
  graph = g;
  dc = d;
  return true;
}

// Needs Create first for the device context. If the data set has no handle nothing is drawn, and
// the result tells whether an earlier plot left an id.
bool k_Kurve::Plot(bool fill_, bool spline_) {
  if (!dc || !data) return false;
  fill = fill_, spline = spline_;
  if (data->GetHandle()) {
    objectId =
        WGLineMarkerPlot(graph, dc, data->GetHandle(), 1, markerColour, markerSize, markerParam);
    if (objectId) {
      // The curve goes through its own axes: matching by range alone would give every curve the
      // last of several Y axes that happen to show the same range when the graph is built.
      if (xAxis && yAxis && xAxis->GetHandle() && yAxis->GetHandle())
        WGConnectCurveAxes(graph, objectId, xAxis->GetHandle(), yAxis->GetHandle());
      bool a = WGChangeMarkerType(graph, objectId, markerType, markerSize, markerParam) != 0;
      bool b = WGChangeLineStyle(graph, objectId, line.lineStyle, 0) != 0;
      bool c = WGChangeObjFill(graph, objectId, fill) != 0;
      if (a || b || c) WGToggleSpline(graph, objectId, spline);
    }
  }
  return objectId != 0;
}

// Before the curve is plotted the values are only stored for Plot to use. Afterwards each library
// step runs only if the previous one succeeded, and the fields change only when all did.
bool k_Kurve::SetMarker(int32_t type, int32_t size, int32_t param, int32_t colour) {
  bool ok = true;
  if (objectId) {
    // The plot type changes only when markers appear or vanish: 0 to 3 switches it, 3 to 5 does
    // not.
    if ((markerType == 0) != (type == 0)) ok = SetPlotType(type != 0);
    if (ok) ok = WGChangeMarkerColor(graph, objectId, colour) != 0;
    if (ok) ok = WGChangeMarkerType(graph, objectId, type, size, param) != 0;
    if (ok) ok = Redraw(false, false);
  }
  if (ok) markerType = type, markerSize = size, markerParam = param, markerColour = colour;
  return ok;
}

// With marker type 0 the library is not asked and colour is left unset, so the caller should
// initialise it.
bool k_Kurve::GetMarker(int32_t& type, int32_t& size, int32_t& param, int32_t& colour) {
  if (markerType == 0) {
    type = markerType, size = markerSize, param = markerParam;
    return true;
  }
  colour = WGGetMarkerColor(graph, objectId);
  bool ok = WGGetMarkerType(graph, objectId, &type, &param, &size) != 0;
  if (ok) markerType = type, markerSize = size, markerParam = param, markerColour = colour;
  return ok;
}

bool k_Kurve::SetPlotType(bool markers) {
  if (!data) return false;
  return WGChangePlotType(graph, objectId, markers ? 4 : 3) != 0;
}

// Distance is measured in pixels, so both axes count as they look on screen, whatever their units.
// Offsets of 3 and 4 pixels give 25; on a tie the lower index wins. Without a registered data set
// it returns true and leaves x and y alone.
bool k_Kurve::SnapToPoint(double& x, double& y) {
  if (!xAxis || !yAxis) return false;
  if (!data || !data->GetHandle()) return true;
  int px = 0, py = 0;
  WGPhysicalUnitsToDevicePixels(graph, xAxis->GetHandle(), yAxis->GetHandle(), x, y, &px, &py);
  const double* xs;
  const double* ys;
  int32_t n = 0;
  if (!data->GetArrays(xs, ys, n) || n < 1) return false;
  double best = 1e37;
  int32_t bestIndex = -1;
  for (int32_t i = 0; i < n; ++i) {
    int qx = 0, qy = 0;
    if (!WGPhysicalUnitsToDevicePixels(graph, xAxis->GetHandle(), yAxis->GetHandle(), xs[i], ys[i],
                                       &qx, &qy))
      continue;  // no value, or not on a logarithmic axis
    double d = double(py - qy) * (py - qy) + double(px - qx) * (px - qx);
    if (d < best) best = d, bestIndex = i;
  }
  if (bestIndex < 0) return false;
  selectedIndex = bestIndex;
  x = xs[bestIndex], y = ys[bestIndex];
  return true;
}

// Ignores the incoming y and compares plain x values, not pixels: among 1 and 10, an x of 4 goes
// to 1 (3 away, not 6), on a logarithmic axis too. The y returned may be no real number.
bool k_Kurve::SnapToX(double& x, double& y) {
  if (!xAxis || !yAxis) return false;
  if (!data || !data->GetHandle()) return true;
  const double* xs;
  const double* ys;
  int32_t n = 0;
  if (!data->GetArrays(xs, ys, n) || n < 1) return false;
  double best = 1e37;
  int32_t bestIndex = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (!IsRealNumber(xs[i])) continue;
    double d = std::fabs(xs[i] - x);
    if (d < best) best = d, bestIndex = i;
  }
  if (bestIndex < 0) return false;
  selectedIndex = bestIndex;
  x = xs[bestIndex], y = ys[bestIndex];
  return true;
}

bool k_Kurve::ScalePlotArea(double a, double b, double c, double d) {
  if (!xAxis || !yAxis) return false;
  // The middle two arguments change places: 1, 2, 3, 4 reaches the library as 1, 3, 2, 4.
  WGScalePlotArea(graph, a, c, b, d);
  return true;
}

bool k_Kurve::GetExtents(double& xMin, double& xMax, double& yMin, double& yMax) {
  if (!data) return false;
  // On a logarithmic axis only positive values count towards the range.
  return data->GetExtents(xMin, xMax, yMin, yMax, xAxis && xAxis->scaleType == 1,
                          yAxis && yAxis->scaleType == 1);
}

bool k_Kurve::ReconnectDataSet(k_Daten* newData) {
  if (!newData) return false;
  k_Daten* old = data;
  data = newData;
  // The library must be switched over before the old set is deleted, because deleting it frees the
  // library data set the curve was using.
  if (newData->GetHandle()) WGReconnectDataSet(graph, objectId, newData->GetHandle());
  if (old != newData) delete old;  // the curve owned it; freed here, once
  return true;
}

bool k_Kurve::GetPointValue(double& v) const {
  // selectedIndex is -1 until a snap succeeds and may exceed a shorter set of third values, hence
  // both bounds.
  if (!data || data->GetZCount() < 1 || selectedIndex < 0 || selectedIndex > data->GetZCount() - 1)
    return false;
  v = data->GetZData()[selectedIndex];
  return IsRealNumber(v);  // a point shown before its third value came has none
}

// ---- k_Polyline ----

bool k_Polyline::Create(WGGraphDesc* g, HDC d) {
  graph = g;
  dc = d;
  return PlotPolyline(false, false, false);
}

// Returns true even when nothing is drawn for lack of a device context, data or axes. The
// normalised form passes no axes; the other form needs both.
bool k_Polyline::PlotPolyline(bool fill_, bool spline_, bool normalised) {
  if (!dc) return true;
  fill = fill_, spline = spline_;
  if (data && data->GetHandle()) {
    const double* xs = nullptr;
    const double* ys = nullptr;
    int32_t n = 0;
    data->GetArrays(xs, ys, n);
    if (normalised)
      objectId =
          WGPolylineNormX(graph, dc, xs, ys, n, line.lineStyle, line.lineColour, line.lineWidth,
                          markerSize, markerColour, markerType, markerParam, 0, 15);
    else if (xAxis && yAxis)
      objectId = WGPolylineX(graph, dc, xAxis->GetHandle(), yAxis->GetHandle(), xs, ys, n,
                             line.lineStyle, line.lineColour, line.lineWidth, markerSize,
                             markerColour, markerType, markerParam, 0, 15);
  }
  return true;
}
