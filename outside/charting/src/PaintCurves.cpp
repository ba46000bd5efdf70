// Curves of data sets and polylines: lines (reduced per pixel column on raster devices),
// splines, fills down to the X axis, and markers.
#include "Paint.h"
#include "charting/Decimate.h"

#include <algorithm>
#include <cmath>

namespace wct {

namespace {

// Device coordinates beyond this margin around the graph are pulled in, so that GDI never sees
// coordinates it cannot handle; only points far outside the clipped plot are affected.
constexpr double kFar = 20000;

struct Series {
  const double* x;
  const double* y;
  int count;
};

struct Style {
  LineStyle line;
  bool drawLine = true;
  int markerType = 0, markerSize = 6, markerParam = 1;
  int32_t markerColour = 0;
  bool fill = false, spline = false;
};

// Catmull-Rom spline through the points as cubic Bezier segments.
std::vector<POINT> splinePoints(const std::vector<POINT>& p) {
  std::vector<POINT> b;
  if (p.size() < 3) return p;
  b.push_back(p[0]);
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    POINT p0 = p[i ? i - 1 : 0], p1 = p[i], p2 = p[i + 1], p3 = p[i + 2 < p.size() ? i + 2 : i + 1];
    b.push_back(POINT{LONG(p1.x + (p2.x - p0.x) / 6.0), LONG(p1.y + (p2.y - p0.y) / 6.0)});
    b.push_back(POINT{LONG(p2.x - (p3.x - p1.x) / 6.0), LONG(p2.y - (p3.y - p1.y) / 6.0)});
    b.push_back(p2);
  }
  return b;
}

void paintSeries(PaintContext& c, const Series& s, const ScaleMap& xm, const ScaleMap& ym,
                 const Style& st, bool clip) {
  if (s.count < 1 || !xm.valid() || !ym.valid()) return;
  int saved = SaveDC(c.dc);
  if (clip)
    IntersectClipRect(c.dc, int(std::floor(c.geo.pl)), int(std::floor(c.geo.pt)),
                      int(std::ceil(c.geo.pr)) + 1, int(std::ceil(c.geo.pb)) + 1);
  double xlo = c.geo.gl - kFar, xhi = c.geo.gr + kFar, ylo = c.geo.gt - kFar, yhi = c.geo.gb + kFar;
  double base = c.geo.pb;  // fills go down to the bottom of the plot

  HPEN pen = MakePen(st.line, c.px);
  HGDIOBJ oldPen = SelectObject(c.dc, pen);
  HBRUSH fillBrush = st.fill ? CreateSolidBrush(ToColorRef(st.line.colour)) : nullptr;
  std::vector<POINT> pts;
  pts.reserve(c.perColumn ? 8192 : size_t(s.count));
  bool lineVisible = st.drawLine && st.line.style != 5;
  auto flushRun = [&] {
    if (pts.size() >= 1 && fillBrush && pts.size() >= 2) {
      std::vector<POINT> poly = pts;
      poly.push_back(POINT{pts.back().x, LONG(std::lround(base))});
      poly.push_back(POINT{pts.front().x, LONG(std::lround(base))});
      HGDIOBJ ob = SelectObject(c.dc, fillBrush);
      HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
      Polygon(c.dc, poly.data(), int(poly.size()));
      SelectObject(c.dc, op);
      SelectObject(c.dc, ob);
    }
    if (lineVisible && pts.size() >= 2) {
      if (st.spline && pts.size() >= 3) {
        std::vector<POINT> b = splinePoints(pts);
        PolyBezier(c.dc, b.data(), DWORD(b.size()));
      } else {
        Polyline(c.dc, pts.data(), int(pts.size()));
      }
    }
    pts.clear();
  };
  {
    PolylineBuilder builder(pts, c.perColumn && !st.spline);
    for (int i = 0; i < s.count; ++i) {
      double x = s.x[i], y = s.y[i];
      if (!xm.toDevice(x) || !ym.toDevice(y)) {  // no value, or <= 0 on a log axis: a gap
        builder.flush();
        flushRun();
        continue;
      }
      builder.add(std::clamp(x, xlo, xhi), std::clamp(y, ylo, yhi));
    }
    builder.flush();
    flushRun();
  }
  SelectObject(c.dc, oldPen);
  DeleteObject(pen);
  if (fillBrush) DeleteObject(fillBrush);

  if (st.markerType != 0) {
    MarkerSymbols symbols(c, st.markerType, st.markerSize, st.markerParam, st.markerColour);
    int r = symbols.radius();
    LONG lastX = LONG_MIN, lastY = LONG_MIN;
    for (int i = 0; i < s.count; ++i) {
      double x = s.x[i], y = s.y[i];
      if (!xm.toDevice(x) || !ym.toDevice(y)) continue;
      if (clip && (x < c.geo.pl - r || x > c.geo.pr + r || y < c.geo.pt - r || y > c.geo.pb + r))
        continue;
      LONG px = LONG(std::lround(x)), py = LONG(std::lround(y));
      if (c.perColumn && px == lastX && py == lastY) continue;  // the same pixels again
      symbols.draw(px, py);
      lastX = px;
      lastY = py;
    }
  }
  RestoreDC(c.dc, saved);
}

Style styleOf(const ChartObject& o) {
  Style st;
  st.line = o.line;
  st.markerType = o.markerType;
  st.markerSize = o.markerSize;
  st.markerParam = o.markerParam;
  st.markerColour = o.markerColour;
  st.fill = o.fill;
  st.spline = o.spline;
  return st;
}

}  // namespace

void PaintCurve(PaintContext& c, const ChartObject& o) {
  ScaleMap xm, ym;
  if (!ObjectMaps(c.g, c.geo, o, xm, ym)) return;
  DataView data(o.dataSet);
  if (!data.x || !data.y) return;
  paintSeries(c, Series{data.x, data.y, data.count}, xm, ym, styleOf(o), true);
}

void PaintPolyline(PaintContext& c, const ChartObject& o) {
  ScaleMap xm, ym;
  if (o.norm) {
    // Graph-window units: a map of 0..1 onto the whole graph.
    xm.v0 = 0, xm.v1 = 1, xm.p0 = c.geo.gl, xm.p1 = c.geo.gr;
    ym.v0 = 0, ym.v1 = 1, ym.p0 = c.geo.gt, ym.p1 = c.geo.gb;
  } else if (!AxisIdMaps(c.g, c.geo, o.xAxis, o.yAxis, xm, ym)) {
    return;
  }
  paintSeries(c, Series{o.xs.data(), o.ys.data(), int(o.xs.size())}, xm, ym, styleOf(o), false);
}

}  // namespace wct
