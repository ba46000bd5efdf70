/*
 * Turns a device rectangle and a graph's plot fractions into the pixel rectangles and value maps
 * of its axes. GeometryFor does the scaling, and RangeMap pairs a value range with two plot edges;
 * the other map functions lead to it. Coordinates stay fractional until DeviceInt rounds them.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace wct {

LONG DeviceInt(double v) {
  if (std::isnan(v)) return 0;
  // Halves go up: 2.5 gives 3 and -2.5 gives -2. Clamping first keeps the value within a LONG.
  return LONG(std::floor(std::clamp(v, -1e9, 1e9) + 0.5));
}

int MetafileScale(SIZE page) {
  // A page 5000 wide would need 20000 units at 4, so it gets 3, which makes 15000.
  int k = 4;
  while (k > 1 && std::max(page.cx, page.cy) * k > 16000) --k;
  return k;
}

RECT GraphRect(const Geometry& geo) {
  return RECT{DeviceInt(geo.gl), DeviceInt(geo.gt), DeviceInt(geo.gr), DeviceInt(geo.gb)};
}

RECT PlotRect(const Geometry& geo) {
  return RECT{DeviceInt(std::floor(geo.pl)), DeviceInt(std::floor(geo.pt)),
              DeviceInt(std::ceil(geo.pr)), DeviceInt(std::ceil(geo.pb))};
}

Geometry GeometryFor(const WGGraphState& s, const RECT& rect) {
  Geometry g;
  g.gl = rect.left;
  g.gt = rect.top;
  g.gr = rect.right;
  g.gb = rect.bottom;
  double w = g.gr - g.gl, h = g.gb - g.gt;
  auto within = [](double f) { return std::clamp(f, -1.0, 2.0); };
  g.pl = w * within(s.plotL) + g.gl;
  g.pt = h * within(s.plotT) + g.gt;
  g.pr = w * within(s.plotR) + g.gl;
  g.pb = h * within(s.plotB) + g.gt;
  return g;
}

Geometry WindowGeometry(WGGraphDesc* g) {
  RECT rc{0, 0, 0, 0};
  if (g && g->window) GetClientRect(g->window, &rc);
  return GeometryFor(*g->state, rc);
}

ScaleMap RangeMap(const Geometry& geo, const AxisData& a) {
  ScaleMap m;
  m.v0 = a.min;
  m.v1 = a.max;
  m.log = a.log();
  if (a.isX) {
    m.p0 = geo.pl;
    m.p1 = geo.pr;
  } else {
    // Device y grows downward, so the minimum lies at the bottom edge.
    m.p0 = geo.pb;
    m.p1 = geo.pt;
  }
  return m;
}

bool AxisMap(const Geometry& geo, const ChartObject& axis, ScaleMap& map) {
  if (axis.type != WG_XAXIS && axis.type != WG_YAXIS) return false;
  map = RangeMap(geo, axis.axis);
  return true;
}

bool AxisIdMaps(WGGraphDesc* g, const Geometry& geo, int xAxis, int yAxis, ScaleMap& xm,
                ScaleMap& ym) {
  const ChartObject* xa = findObject(g, xAxis);
  const ChartObject* ya = findObject(g, yAxis);
  if (!xa || !ya) return false;
  return AxisMap(geo, *xa, xm) && AxisMap(geo, *ya, ym);
}

bool ObjectMaps(WGGraphDesc* g, const Geometry& geo, const ChartObject& o, ScaleMap& xm,
                ScaleMap& ym) {
  // Axis ids that are set but not found give false, not the object's own scaling.
  if (o.xAxis && o.yAxis) return AxisIdMaps(g, geo, o.xAxis, o.yAxis, xm, ym);
  xm = RangeMap(geo, o.scaleX);
  ym = RangeMap(geo, o.scaleY);
  return true;
}

}  // namespace wct
