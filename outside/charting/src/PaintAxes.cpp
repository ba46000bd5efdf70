// Axes, their grids, tick labels and titles.
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace wct {

namespace {

// The first axis of the other orientation: the one an axis crosses.
const ChartObject* partnerAxis(WGGraphDesc* g, const ChartObject& axis) {
  int want = axis.type == WG_XAXIS ? WG_YAXIS : WG_XAXIS;
  for (auto& [id, o] : g->state->objects)
    if (o.type == want) return &o;
  return nullptr;
}

struct Ticks {
  std::vector<double> major, minor;
};

Ticks ticksOf(const AxisData& a) {
  Ticks t;
  t.major = MajorTicks(a.min, a.max, a.log(), a.step);
  t.minor = MinorTicks(a.min, a.max, a.log(), t.major, a.tickA);
  return t;
}

// True when the axis line lies in the onFarSide half of the plot (X at the top, Y at the right):
// ticks, labels and titles then go outward on that side.
bool farSide(PaintContext& c, const ChartObject& axis) {
  double p = AxisPosition(c, axis);
  if (axis.type == WG_XAXIS) return p < (c.geo.pt + c.geo.pb) / 2;
  return p > (c.geo.pl + c.geo.pr) / 2;
}

void drawSegment(HDC dc, double x1, double y1, double x2, double y2) {
  MoveToEx(dc, int(std::lround(x1)), int(std::lround(y1)), nullptr);
  LineTo(dc, int(std::lround(x2)), int(std::lround(y2)));
}

}  // namespace

double AxisPosition(PaintContext& c, const ChartObject& axis) {
  bool isX = axis.type == WG_XAXIS;
  double fallback = isX ? c.geo.pb : c.geo.pl;
  if (!axis.axis.interceptSet) return fallback;
  const ChartObject* other = partnerAxis(c.g, axis);
  if (!other) return fallback;
  ScaleMap m;
  AxisMap(c.geo, *other, m);
  double v = axis.axis.intercept;
  if (!m.toDevice(v)) return fallback;
  return isX ? std::clamp(v, c.geo.pt, c.geo.pb) : std::clamp(v, c.geo.pl, c.geo.pr);
}

void PaintAxis(PaintContext& c, const ChartObject& o) {
  ScaleMap m;
  AxisMap(c.geo, o, m);
  bool isX = o.type == WG_XAXIS;
  double pos = AxisPosition(c, o);
  HPEN pen = MakePen(o.line, c.px);
  HGDIOBJ old = SelectObject(c.dc, pen);
  if (isX)
    drawSegment(c.dc, c.geo.pl, pos, c.geo.pr, pos);
  else
    drawSegment(c.dc, pos, c.geo.pt, pos, c.geo.pb);
  Ticks t = ticksOf(o.axis);
  double out = farSide(c, o) ? -1 : 1;  // +1: down for X, left for Y
  double major = 5 * c.px, minor = 3 * c.px;
  auto tick = [&](double v, double len) {
    if (!m.toDevice(v)) return;
    if (isX)
      drawSegment(c.dc, v, pos, v, pos + out * len);
    else
      drawSegment(c.dc, pos, v, pos - out * len, v);
  };
  for (double v : t.major) tick(v, major);
  for (double v : t.minor) tick(v, minor);
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

namespace {

// On and off lengths of the broken line styles, in screen pixels.
std::vector<double> gridPattern(int style) {
  switch (style) {
    case 1:
      return {6, 3};
    case 2:
      return {2, 2};
    case 3:
      return {6, 3, 2, 3};
    case 4:
      return {6, 3, 2, 3, 2, 3};
    default:
      return {};
  }
}

// A grid line in a broken style, drawn piece by piece with a solid pen: a pen's own pattern
// does not survive a standard metafile played at another size (a printer widens the pen and
// draws it solid); pieces look the same on every device, and a line stays at least one pixel
// wide however a metafile is scaled.
void drawBrokenLine(HDC dc, bool vertical, double at, double from, double to,
                    const std::vector<double>& pattern) {
  double pos = from;
  for (size_t i = 0; pos < to; i = (i + 1) % pattern.size()) {
    const double end = std::min(to, pos + pattern[i]);
    if (i % 2 == 0) {
      if (vertical)
        drawSegment(dc, at, pos, at, end);
      else
        drawSegment(dc, pos, at, end, at);
    }
    pos = end;
  }
}

}  // namespace

void PaintGrid(PaintContext& c, const ChartObject& axis) {
  const LineStyle& line = axis.axis.gridLine;
  if (line.style == 5) return;  // no line
  ScaleMap m;
  AxisMap(c.geo, axis, m);
  bool isX = axis.type == WG_XAXIS;
  Ticks t = ticksOf(axis.axis);
  std::vector<double> values = t.major;
  if (axis.axis.gridKind & 2) values.insert(values.end(), t.minor.begin(), t.minor.end());
  // The grid's own line, its width and pattern scaled to the device as every other line; the
  // pieces of a broken line end flat, where the pattern puts their ends.
  std::vector<double> pattern = gridPattern(line.style);
  for (double& length : pattern) length = std::max(1.0, length * c.px);
  HPEN pen = MakePen(pattern.empty() ? line : LineStyle{0, line.width, line.colour}, c.px);
  const int width = std::max(1, int(std::lround(std::max(1, line.width) * c.px)));
  if (!pattern.empty() && width > 1) {
    DeleteObject(pen);
    LOGBRUSH lb{BS_SOLID, ToColorRef(line.colour), 0};
    pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, DWORD(width), &lb, 0, nullptr);
  }
  HGDIOBJ old = SelectObject(c.dc, pen);
  for (double v : values) {
    if (!m.toDevice(v)) continue;
    if (!pattern.empty())
      drawBrokenLine(c.dc, isX, v, isX ? c.geo.pt : c.geo.pl, isX ? c.geo.pb : c.geo.pr, pattern);
    else if (isX)
      drawSegment(c.dc, v, c.geo.pt, v, c.geo.pb);
    else
      drawSegment(c.dc, c.geo.pl, v, c.geo.pr, v);
  }
  SelectObject(c.dc, old);
  DeleteObject(pen);
}

namespace {

struct LabelBox {
  double width = 0, height = 0;  // largest label
};

LabelBox measureLabels(PaintContext& c, const ChartObject& labels, const ChartObject& axis) {
  LabelBox box;
  HFONT font = MakeFont(c, labels.font);
  HGDIOBJ old = SelectObject(c.dc, font);
  Ticks t = ticksOf(axis.axis);
  double step = t.major.size() > 1 ? t.major[1] - t.major[0] : 0;
  for (double v : t.major) {
    SIZE sz = TextExtent(c, font, TickText(v, step, labels.labelFormat));
    box.width = std::max(box.width, double(sz.cx));
    box.height = std::max(box.height, double(sz.cy));
  }
  SelectObject(c.dc, old);
  DeleteObject(font);
  return box;
}

const ChartObject* labelsOf(WGGraphDesc* g, int axisId) {
  for (auto& [id, o] : g->state->objects)
    if (o.type == WG_LABELS && o.ownerAxis == axisId && o.visible) return &o;
  return nullptr;
}

void recordBox(PaintContext& c, ChartObject& o, double l, double t, double r, double b) {
  if (!c.recordBoxes) return;
  o.bx1 = c.geo.toNormX(l);
  o.by1 = c.geo.toNormY(t);
  o.bx2 = c.geo.toNormX(r);
  o.by2 = c.geo.toNormY(b);
  o.boxKnown = true;
}

}  // namespace

void PaintLabels(PaintContext& c, ChartObject& o) {
  const ChartObject* axis = findObject(c.g, o.ownerAxis);
  if (!axis || !axis->visible) return;
  ScaleMap m;
  AxisMap(c.geo, *axis, m);
  bool isX = axis->type == WG_XAXIS;
  bool onFarSide = farSide(c, *axis);
  double pos = AxisPosition(c, *axis);
  HFONT font = MakeFont(c, o.font);
  HGDIOBJ old = SelectObject(c.dc, font);
  SetTextColor(c.dc, ToColorRef(o.font.colour));
  SetBkMode(c.dc, TRANSPARENT);
  Ticks t = ticksOf(axis->axis);
  double step = t.major.size() > 1 ? t.major[1] - t.major[0] : 0;
  double gap = 7 * c.px;
  double l = 1e300, tp = 1e300, r = -1e300, b = -1e300;
  for (double v : t.major) {
    double d = v;
    if (!m.toDevice(d)) continue;
    std::string s = TickText(v, step, o.labelFormat);
    SIZE sz = TextExtent(c, font, s);
    double x, y;
    if (isX) {
      x = d - sz.cx / 2.0;
      y = onFarSide ? pos - gap - sz.cy : pos + gap;
    } else {
      x = onFarSide ? pos + gap : pos - gap - sz.cx;
      y = d - sz.cy / 2.0;
    }
    TextOutA(c.dc, int(std::lround(x)), int(std::lround(y)), s.c_str(), int(s.size()));
    l = std::min(l, x);
    tp = std::min(tp, y);
    r = std::max(r, x + sz.cx);
    b = std::max(b, y + sz.cy);
  }
  SelectObject(c.dc, old);
  DeleteObject(font);
  if (r > l) recordBox(c, o, l, tp, r, b);
}

void PaintTitle(PaintContext& c, ChartObject& o) {
  const ChartObject* axis = findObject(c.g, o.ownerAxis);
  if (!axis || !axis->visible || o.text.empty()) return;
  bool isX = axis->type == WG_XAXIS;
  bool onFarSide = farSide(c, *axis);
  double pos = AxisPosition(c, *axis);
  LabelBox lb;
  if (const ChartObject* labels = labelsOf(c.g, o.ownerAxis)) lb = measureLabels(c, *labels, *axis);
  double gap = 7 * c.px;
  TextStyle style = o.font;
  if (!isX) style.orientation = onFarSide ? 2700 : 900;
  HFONT font = MakeFont(c, style);
  HGDIOBJ old = SelectObject(c.dc, font);
  SetTextColor(c.dc, ToColorRef(o.font.colour));
  SetBkMode(c.dc, TRANSPARENT);
  SIZE sz = TextExtent(c, font, o.text);
  double l, t, r, b;
  if (isX) {
    double x = (c.geo.pl + c.geo.pr) / 2 - sz.cx / 2.0;
    double y = onFarSide ? pos - 2 * gap - lb.height - sz.cy : pos + 2 * gap + lb.height;
    TextOutA(c.dc, int(std::lround(x)), int(std::lround(y)), o.text.c_str(), int(o.text.size()));
    l = x, t = y, r = x + sz.cx, b = y + sz.cy;
  } else {
    // Rotated by 90 degrees: the text runs upward (left side) or downward (right side).
    double mid = (c.geo.pt + c.geo.pb) / 2;
    double x, y;
    if (!onFarSide) {
      x = pos - 2 * gap - lb.width - sz.cy;
      y = mid + sz.cx / 2.0;
      l = x, r = x + sz.cy, t = y - sz.cx, b = y;
    } else {
      x = pos + 2 * gap + lb.width + sz.cy;
      y = mid - sz.cx / 2.0;
      l = x - sz.cy, r = x, t = y, b = y + sz.cx;
    }
    TextOutA(c.dc, int(std::lround(x)), int(std::lround(y)), o.text.c_str(), int(o.text.size()));
  }
  SelectObject(c.dc, old);
  DeleteObject(font);
  recordBox(c, o, l, t, r, b);
}

}  // namespace wct
