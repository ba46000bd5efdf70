// Curves of data sets and polylines: lines (reduced per pixel column on raster devices),
// splines, fills down to the X axis, and markers.
#include "Paint.h"
#include "charting/Decimate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace wct {

namespace {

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

// Above these a curve's reduced path is drawn as its per-column envelope: more line length than
// this many times the area of its box, or more separate pieces than this many per column.
constexpr double kLengthPerArea = 8;
constexpr size_t kRunsPerColumn = 2;
// Standard metafiles count a polyline's points in 16 bits: lines go in pieces of this size.
constexpr DWORD kMaxPolyline = 8000;

int penWidth(const LineStyle& line, double px) {
  return std::max(1, int(std::lround(std::max(1, std::min(line.width, 1000)) * px)));
}

// The path's runs as polylines.
void drawRuns(PaintContext& c, const std::vector<POINT>& pts, const std::vector<DWORD>& runs,
              const Style& st) {
  size_t at = 0;
  for (DWORD n : runs) {
    const POINT* run = pts.data() + at;
    at += n;
    if (n < 2) continue;
    // A spline through points denser than the pixels is the line itself.
    LONG span = std::abs(run[n - 1].x - run[0].x);
    if (st.spline && n >= 3 && LONG(n) <= span + 1) {
      std::vector<POINT> b = splinePoints(std::vector<POINT>(run, run + n));
      PolyBezier(c.dc, b.data(), DWORD(b.size()));
    } else {
      for (DWORD k = 0; k + 1 < n; k += kMaxPolyline - 1)
        Polyline(c.dc, run + k, int(std::min(kMaxPolyline, n - k)));
    }
  }
}

// Vertical strokes, one call for many.
void drawStrokes(PaintContext& c, const std::vector<POINT>& strokes, HPEN pen) {
  if (strokes.empty()) return;
  HGDIOBJ op = SelectObject(c.dc, pen);
  if (GetObjectType(c.dc) == OBJ_METADC) {  // standard metafiles have no PolyPolyline
    for (size_t k = 0; k + 1 < strokes.size(); k += 2) Polyline(c.dc, &strokes[k], 2);
  } else {
    std::vector<DWORD> counts(std::min<size_t>(kMaxPolyline / 2, strokes.size() / 2), 2);
    for (size_t k = 0; k < strokes.size() / 2; k += counts.size())
      PolyPolyline(c.dc, strokes.data() + 2 * k, counts.data(),
                   DWORD(std::min(counts.size(), strokes.size() / 2 - k)));
  }
  SelectObject(c.dc, op);
}

void addLines(ColumnEnvelope& env, const POINT* run, DWORD n) {
  if (n) env.addPoint(run[0]);
  for (DWORD k = 1; k < n; ++k) env.addLine(run[k - 1], run[k]);
}

// The envelope of the whole path. It stops early once every column the path spans holds the
// path's lowest and highest row, as a cloud of points soon does: no further line can change it.
void addPath(ColumnEnvelope& env, const std::vector<POINT>& pts, const std::vector<DWORD>& runs) {
  if (pts.empty()) return;
  POINT lo = pts[0], hi = pts[0];
  for (POINT p : pts) {
    lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y);
    hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
  }
  size_t at = 0, lines = 0;
  for (DWORD n : runs) {
    env.addPoint(pts[at]);
    for (DWORD k = 1; k < n; ++k) {
      env.addLine(pts[at + k - 1], pts[at + k]);
      if (++lines % 65536 == 0 && env.full(lo.x, hi.x, lo.y, hi.y)) return;
    }
    at += n;
  }
}

// The fill: in each column, a stroke from the base to the farthest point of the curve there
// (each run of the path apart, or the whole path's envelope). Columns hold no edges that the
// device would have to sort, so a fill costs what its pixels cost.
void drawFill(PaintContext& c, const std::vector<POINT>& pts, const std::vector<DWORD>& runs,
              ColumnEnvelope* whole, const Style& st, LONG base) {
  std::vector<POINT> strokes;
  auto collect = [&](ColumnEnvelope& env, LONG l, LONG r) {
    for (LONG x = l; x <= r; ++x) {
      if (!env.has(x)) continue;
      strokes.push_back(POINT{x, std::min(env.lo(x), base)});
      strokes.push_back(POINT{x, std::max(env.hi(x), base) + 1});  // LineTo leaves out the last
    }
  };
  if (whole) {
    collect(*whole, whole->left(), whole->right());
  } else {
    size_t at = 0;
    for (DWORD n : runs) {
      const POINT* run = pts.data() + at;
      at += n;
      if (n < 2) continue;
      LONG l = LONG_MAX, r = LONG_MIN;
      for (DWORD k = 0; k < n; ++k) l = std::min(l, run[k].x), r = std::max(r, run[k].x);
      ColumnEnvelope env(l, r);
      addLines(env, run, n);
      collect(env, l, r);
    }
  }
  // One device pixel wide on a raster device; on a metafile or a printer as wide as a screen
  // pixel, so that neighbouring strokes close up however the picture is scaled. Wide pens have
  // round ends (standard metafiles know no other): the strokes are shortened by half the width.
  LONG width = std::max(1L, std::lround(c.px));
  if (width > 1) {
    for (size_t k = 0; k + 1 < strokes.size(); k += 2) {
      LONG inset = std::min(width / 2, (strokes[k + 1].y - strokes[k].y) / 2);
      strokes[k].y += inset;
      strokes[k + 1].y -= inset;
    }
  }
  HPEN pen = CreatePen(PS_SOLID, int(width), ToColorRef(st.line.colour));
  drawStrokes(c, strokes, pen);
  DeleteObject(pen);
}

// The path summarised per column: a vertical stroke over what its lines light there.
void drawEnvelope(PaintContext& c, ColumnEnvelope& env, const Style& st) {
  std::vector<POINT> strokes;
  for (LONG x = env.left(); x <= env.right(); ++x) {
    if (!env.has(x)) continue;
    strokes.push_back(POINT{x, env.lo(x)});
    strokes.push_back(POINT{x, env.hi(x) + 1});  // LineTo leaves out the last pixel
  }
  HPEN pen = MakePen(st.line, c.px);
  drawStrokes(c, strokes, pen);
  DeleteObject(pen);
}

// Markers at the points inside the clip rectangle. A marker is left out when it would light no
// pixel that markers drawn before have not lit: its centre falls on a cell (one screen pixel)
// that holds one, or all cells it can reach lie where filled markers surely cover. A cloud
// of a million markers thus costs as many as it takes to cover the plot.
void drawMarkers(PaintContext& c, const Series& s, const ScaleMap& xm, const ScaleMap& ym,
                 const Style& st, const RECT& clip) {
  MarkerSymbols symbols(c, st.markerType, std::clamp(st.markerSize, 0, 1000), st.markerParam,
                        st.markerColour);
  const int r = symbols.radius();
  const bool filled = st.markerParam != 0 && st.markerParam != 2;
  double l = double(clip.left) - r, t = double(clip.top) - r, rt = double(clip.right) + r,
         b = double(clip.bottom) + r;
  double cell = std::max(1.0, c.px);
  long w = long((rt - l) / cell) + 1, h = long((b - t) / cell) + 1;
  std::vector<bool> centres(size_t(w * h)), covered(size_t(w * h));
  // The marker's square in cells, and the disc of cells its filled shape surely covers (a square
  // all of it, a circle nearly its radius, the other shapes their inscribed circle); outlines,
  // plus and cross cover nothing for sure.
  long reach = long(std::ceil(r / cell));
  // Beyond this distance in cells a circle lights nothing; the other shapes reach their corners.
  double outer = (st.markerType == 2 ? 1.0 : 1.5) * r / cell + 1;
  double sure = 0;
  if (filled) {
    if (st.markerType == 1 || st.markerType == 0 || st.markerType > 9)
      sure = HUGE_VAL;
    else if (st.markerType == 2)
      sure = r / cell - 0.5;  // a filled circle lights every pixel within its radius
    else if (st.markerType == 3 || st.markerType == 4 || st.markerType == 7)
      sure = r / cell * 0.4 - 1;
  }
  for (int i = 0; i < s.count; ++i) {
    double x = s.x[i], y = s.y[i];
    if (!xm.toDevice(x) || !ym.toDevice(y)) continue;
    if (x < l || x > rt || y < t || y > b) continue;
    LONG px = LONG(std::lround(x)), py = LONG(std::lround(y));
    long cx = std::clamp(long((px - l) / cell), 0L, w - 1),
         cy = std::clamp(long((py - t) / cell), 0L, h - 1);
    if (centres[size_t(cy * w + cx)]) continue;  // the same pixels again
    centres[size_t(cy * w + cx)] = true;
    long x0 = std::max(cx - reach, 0L), x1 = std::min(cx + reach, w - 1),
         y0 = std::max(cy - reach, 0L), y1 = std::min(cy + reach, h - 1);
    bool hidden = sure > 0;
    for (long yy = y0; yy <= y1 && hidden; ++yy)
      for (long xx = x0; xx <= x1 && hidden; ++xx) {
        double dx = double(xx - cx), dy = double(yy - cy);
        hidden = dx * dx + dy * dy > outer * outer || covered[size_t(yy * w + xx)];
      }
    if (hidden) continue;
    symbols.draw(px, py);
    if (sure <= 0) continue;
    for (long yy = y0; yy <= y1; ++yy)
      for (long xx = x0; xx <= x1; ++xx) {
        double dx = double(xx - cx), dy = double(yy - cy);
        if (dx * dx + dy * dy <= sure * sure) covered[size_t(yy * w + xx)] = true;
      }
  }
}

// Draws a series clipped to `clip` (device units): lines and fills through a box a little
// larger than the clip rectangle, so that GDI only ever sees coordinates near the graph.
void paintSeries(PaintContext& c, const Series& s, const ScaleMap& xm, const ScaleMap& ym,
                 const Style& st, RECT clip) {
  if (s.count < 1 || !xm.valid() || !ym.valid()) return;
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  SaveDC(c.dc);  // restored relative to this level (metafiles play into saved DCs)
  IntersectClipRect(c.dc, clip.left, clip.top, clip.right, clip.bottom);
  // Where a raster device shows nothing (the paint of a hidden window), the points are not gone
  // through: a curve can hold millions. Metafile DCs answer no clip box and are always drawn.
  const DWORD kind = GetObjectType(c.dc);
  RECT shown;
  if ((kind == OBJ_DC || kind == OBJ_MEMDC) && GetClipBox(c.dc, &shown) == NULLREGION) {
    RestoreDC(c.dc, -1);
    return;
  }
  bool lineVisible = st.drawLine && st.line.style != 5;
  LONG margin = penWidth(st.line, c.px) + 2;
  RECT box{clip.left - margin, clip.top - margin, clip.right + margin, clip.bottom + margin};
  LONG base = LONG(std::lround(std::clamp(c.geo.pb, double(box.top), double(box.bottom))));

  if (lineVisible || st.fill) {
    std::vector<POINT> pts;
    std::vector<DWORD> runs;
    pts.reserve(size_t(s.count) + 16);
    PolylineBuilder builder(pts, c.perColumn, &runs);
    BoxProjector projector(box.left, box.top, box.right, box.bottom, builder);
    bool open = false;
    const DeviceMapper toX(xm), toY(ym);
    for (int i = 0; i < s.count; ++i) {
      double x = s.x[i], y = s.y[i];
      if (!toX(x) || !toY(y)) {  // no value, or <= 0 on a log axis: a gap
        if (open) builder.breakRun();
        open = false;
        continue;
      }
      if (open)
        projector.lineTo(x, y);
      else
        projector.moveTo(x, y);
      open = true;
    }
    builder.breakRun();
    // Lines that jump back and forth across the plot, or in more pieces than there are columns,
    // are drawn as their per-column envelope: the device would spend seconds on them.
    size_t columns = size_t(box.right - box.left) + 1;
    double length = 0;
    size_t at = 0;
    for (DWORD n : runs) {
      for (DWORD k = 1; k < n; ++k)
        length += std::abs(double(pts[at + k].x) - pts[at + k - 1].x) +
                  std::abs(double(pts[at + k].y) - pts[at + k - 1].y);
      at += n;
    }
    double area = double(columns) * double(box.bottom - box.top + 1);
    bool dense = length > kLengthPerArea * area || runs.size() > kRunsPerColumn * columns;
    std::unique_ptr<ColumnEnvelope> whole;
    if (dense) {
      whole = std::make_unique<ColumnEnvelope>(box.left, box.right);
      addPath(*whole, pts, runs);
    }
    if (st.fill) drawFill(c, pts, runs, whole.get(), st, base);
    if (lineVisible && dense) {
      drawEnvelope(c, *whole, st);
    } else if (lineVisible) {
      HPEN pen = MakePen(st.line, c.px);
      HGDIOBJ oldPen = SelectObject(c.dc, pen);
      drawRuns(c, pts, runs, st);
      SelectObject(c.dc, oldPen);
      DeleteObject(pen);
    }
  }
  if (st.markerType != 0) drawMarkers(c, s, xm, ym, st, clip);
  RestoreDC(c.dc, -1);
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
  // Curves stay inside their plot (and one pixel beyond, for the line on its edge).
  RECT graph = GraphRect(c.geo), plot = PlotRect(c.geo), clip{};
  plot.right += 1, plot.bottom += 1;
  IntersectRect(&clip, &graph, &plot);
  paintSeries(c, Series{data.x, data.y, data.count}, xm, ym, styleOf(o), clip);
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
  paintSeries(c, Series{o.xs.data(), o.ys.data(), int(o.xs.size())}, xm, ym, styleOf(o),
              GraphRect(c.geo));
}

}  // namespace wct
