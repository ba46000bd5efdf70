// Free texts, the legend and the shapes (ellipse, rectangle, arrow, line).
#include "Paint.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace wct {

namespace {

// Position of an object's point on the device: graph-window units or the values of its axes.
bool pointOf(PaintContext& c, const ChartObject& o, double x, double y, double& dx, double& dy) {
  // Points in window units need no axes and cannot fail. Axis points fail when the axes give no
  // maps or a map refuses the value; dx and dy are then unusable and callers draw nothing.
  if (o.norm) {
    dx = c.geo.normX(x);
    dy = c.geo.normY(y);
    return true;
  }
  ScaleMap xm, ym;
  if (!AxisIdMaps(c.g, c.geo, o.xAxis, o.yAxis, xm, ym)) return false;
  dx = x;
  dy = y;
  return xm.toDevice(dx) && ym.toDevice(dy);
}

// Drops '\r' and splits at '\n', so both kinds of line ending give the same lines. The result has
// at least one element: an empty text gives one empty line, "a\n" gives "a" and an empty line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : text) {
    if (ch == '\r') continue;
    if (ch == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

void recordBox(PaintContext& c, ChartObject& o, double l, double t, double r, double b) {
  if (!c.recordBoxes) return;
  o.bx1 = c.geo.toNormX(l);
  o.by1 = c.geo.toNormY(t);
  o.bx2 = c.geo.toNormX(r);
  o.by2 = c.geo.toNormY(b);
  o.boxKnown = true;
}

int px(double v) { return int(DeviceInt(v)); }

}  // namespace

void PaintText(PaintContext& c, ChartObject& o) {
  double ax, ay;
  if (!pointOf(c, o, o.x1, o.y1, ax, ay)) return;
  TextStyle style = o.font;
  HFONT font = MakeFont(c, style);
  HGDIOBJ old = SelectObject(c.dc, font);
  SetTextColor(c.dc, ToColorRef(o.font.colour));
  SetBkMode(c.dc, TRANSPARENT);
  std::vector<std::string> ls = lines(o.text);
  double width = 0, lineHeight = 0;
  for (auto& l : ls) {
    SIZE sz = TextExtent(c, font, l);
    width = std::max(width, double(sz.cx));
    lineHeight = std::max(lineHeight, double(sz.cy));
  }
  double height = lineHeight * ls.size();
  // Justification: 0-2 left, 3-5 right, 6-8 centred; within each, top, middle, bottom.
  int j = (o.justification >= 0 && o.justification <= 8) ? o.justification : 0;
  // The anchor belongs to the whole block: j = 7 gives h = 2 and v = 1, so with width 40 and
  // height 30 an anchor at (100, 50) puts the top left corner at (80, 35).
  int h = j / 3, v = j % 3;
  double left = h == 0 ? ax : h == 1 ? ax - width : ax - width / 2;
  double top = v == 0 ? ay : v == 1 ? ay - height / 2 : ay - height;
  for (size_t i = 0; i < ls.size(); ++i) {
    SIZE sz = TextExtent(c, font, ls[i]);
    double lx = h == 0 ? left : h == 1 ? left + width - sz.cx : left + (width - sz.cx) / 2;
    TextOutA(c.dc, px(lx), px(top + i * lineHeight), ls[i].c_str(), int(ls[i].size()));
  }
  // The font has to leave the device context before it is deleted, because GDI objects must not be
  // deleted while selected.
  SelectObject(c.dc, old);
  DeleteObject(font);
  recordBox(c, o, left, top, left + width, top + height);
}

void PaintLegend(PaintContext& c, ChartObject& o) {
  const LegendData& lg = o.legend;
  struct Entry {
    std::string text;
    const ChartObject* curve;  // null for a file heading
  };
  std::vector<Entry> entries;
  int k = 0;
  // k numbers the curves in id order, hidden ones included; firstEntries holds such numbers and
  // curveNames is indexed by them.
  for (auto& [id, obj] : c.g->state->objects) {
    if (obj.type != WG_CURVE) continue;
    // A heading goes in front of the curve that firstEntries gives: {0, 2} puts headings before
    // the first and third curves. Both sizes are tested because the lists may differ in length;
    // files with an empty name get no heading.
    for (size_t f = 0; f < lg.fileNames.size() && f < lg.firstEntries.size(); ++f)
      if (lg.firstEntries[f] == k && !lg.fileNames[f].empty())
        entries.push_back({lg.fileNames[f], nullptr});
    // A name that is absent or empty in the legend falls back to the data set's name. If that
    // fails too, the entry still shows its line sample.
    std::string name = size_t(k) < lg.curveNames.size() ? lg.curveNames[k] : std::string();
    if (name.empty()) {
      auto it = lib().dataSets.find(obj.dataSet);
      if (it != lib().dataSets.end()) name = it->second.name;
    }
    entries.push_back({name, &obj});
    ++k;
  }
  if (entries.empty()) return;
  HFONT font = MakeFont(c, o.font);
  HGDIOBJ old = SelectObject(c.dc, font);
  double lineH = 0, textW = 0;
  for (auto& e : entries) {
    SIZE sz = TextExtent(c, font, e.text);
    lineH = std::max(lineH, double(sz.cy));
    textW = std::max(textW, double(sz.cx));
  }
  double pad = 4 * c.px, sample = 24 * c.px;
  double left = c.geo.normX(o.x1), top = c.geo.normY(o.y1);
  // The three pads lie before the sample, between sample and text, and after the text. With c.px =
  // 1, a text width of 60 and two rows of 12, the box is 12 + 24 + 60 = 96 wide and 8 + 24 = 32
  // high.
  double w = pad * 3 + sample + textW, h = pad * 2 + lineH * entries.size();
  if (lg.background >= 0 || lg.border >= 0) {
    // A negative colour means absent. Without a border, style 5 asks for no line, so a background
    // alone has no outline.
    LineStyle bl{lg.border >= 0 ? 0 : 5, std::max(1, lg.borderWidth),
                 lg.border >= 0 ? lg.border : 0};
    HPEN pen = MakePen(bl, c.px);
    HBRUSH brush = lg.background >= 0 ? CreateSolidBrush(ToColorRef(lg.background)) : nullptr;
    HGDIOBJ op = SelectObject(c.dc, pen);
    HGDIOBJ ob = SelectObject(c.dc, brush ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, px(left), px(top), px(left + w), px(top + h));
    SelectObject(c.dc, ob);
    SelectObject(c.dc, op);
    DeleteObject(pen);
    if (brush) DeleteObject(brush);
  }
  SetTextColor(c.dc, ToColorRef(o.font.colour));
  SetBkMode(c.dc, TRANSPARENT);
  for (size_t i = 0; i < entries.size(); ++i) {
    double y = top + pad + i * lineH;
    const Entry& e = entries[i];
    if (e.curve) {
      double my = y + lineH / 2;
      HPEN pen = MakePen(e.curve->line, c.px);
      HGDIOBJ op = SelectObject(c.dc, pen);
      MoveToEx(c.dc, px(left + pad), px(my), nullptr);
      LineTo(c.dc, px(left + pad + sample), px(my));
      SelectObject(c.dc, op);
      DeleteObject(pen);
      TextOutA(c.dc, px(left + pad * 2 + sample), px(y), e.text.c_str(), int(e.text.size()));
    } else {
      TextOutA(c.dc, px(left + pad), px(y), e.text.c_str(), int(e.text.size()));
    }
  }
  SelectObject(c.dc, old);
  DeleteObject(font);
  recordBox(c, o, left, top, left + w, top + h);
}

// Selects pen and brush once for a whole run of draw calls; they stay in the device context until
// the destructor runs. Code that selects other objects in between must put these back, as disc
// does.
MarkerSymbols::MarkerSymbols(PaintContext& c, int type, int size, int fill, int32_t colour)
    : dc_(c.dc), type_(type), fill_(fill) {
  r_ = std::max(1, int(std::lround(size * c.px / 2)));
  pen_ = MakePen(LineStyle{0, 1, colour}, c.px);
  brush_ = CreateSolidBrush(ToColorRef(colour));
  oldPen_ = SelectObject(dc_, pen_);
  // Fill 0 and 2 leave the inside open. brush_ is made even then, because disc paints with it.
  oldBrush_ = SelectObject(dc_, fill_ == 0 || fill_ == 2 ? GetStockObject(NULL_BRUSH) : brush_);
}

MarkerSymbols::~MarkerSymbols() {
  SelectObject(dc_, oldBrush_);
  SelectObject(dc_, oldPen_);
  DeleteObject(pen_);
  DeleteObject(brush_);
}

// Paints with brush_ even for an outlined marker, then restores the selected brush. Ellipse leaves
// out its right and bottom edges, so the + 1 keeps the disc symmetric: 7 pixels across for r = 3.
void MarkerSymbols::disc(int x, int y, int r) const {
  HGDIOBJ ob = SelectObject(dc_, brush_);
  Ellipse(dc_, x - r, y - r, x + r + 1, y + r + 1);
  SelectObject(dc_, ob);
}

void MarkerSymbols::draw(int x, int y) const {
  const int r = r_;
  auto stroke = [&](int x1, int y1, int x2, int y2) {
    MoveToEx(dc_, x1, y1, nullptr);
    LineTo(dc_, x2, y2);
  };
  // Stays true for shapes with an inside. Crosses and the dot clear it, so fill 2 adds no centre
  // dot to them.
  bool closed = true;
  switch (type_) {
    case 2:
      Ellipse(dc_, x - r, y - r, x + r + 1, y + r + 1);
      break;
    case 3: {
      POINT p[3] = {{x, y - r}, {x + r, y + r}, {x - r, y + r}};
      Polygon(dc_, p, 3);
      break;
    }
    case 4: {
      POINT p[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
      Polygon(dc_, p, 4);
      break;
    }
    case 5:
    case 8:
      // LineTo leaves out the end point: each arm runs one pixel further.
      stroke(x - r, y, x + r + 1, y);
      stroke(x, y - r, x, y + r + 1);
      if (type_ == 8) {
        // 0.7071 is about 1 / sqrt(2), which makes the diagonal arms as long as the straight ones:
        // r = 10 gives d = 7.
        const int d = int(std::lround(r * 0.7071));
        stroke(x - d, y - d, x + d + 1, y + d + 1);
        stroke(x + d, y - d, x - d - 1, y + d + 1);
      }
      closed = false;
      break;
    case 6:
      stroke(x - r, y - r, x + r + 1, y + r + 1);
      stroke(x + r, y - r, x - r - 1, y + r + 1);
      closed = false;
      break;
    case 7: {
      POINT p[3] = {{x, y + r}, {x + r, y - r}, {x - r, y - r}};
      Polygon(dc_, p, 3);
      break;
    }
    case 9:
      disc(x, y, std::max(1, r / 3));
      closed = false;
      break;
    default:
      Rectangle(dc_, x - r, y - r, x + r + 1, y + r + 1);
      break;
  }
  if (closed && fill_ == 2) disc(x, y, std::max(1, r / 4));
}

// The outline is solid and takes its width from lineParam, not from o.line; the line colour serves
// both outline and fill.
void PaintEllipse(PaintContext& c, const ChartObject& o) {
  double x1, y1, x2, y2;
  if (!pointOf(c, o, o.x1, o.y1, x1, y1) || !pointOf(c, o, o.x2, o.y2, x2, y2)) return;
  LineStyle l{0, std::max(1, o.lineParam), o.line.colour};
  HPEN pen = MakePen(l, c.px);
  HBRUSH brush = o.fillFlag ? CreateSolidBrush(ToColorRef(o.line.colour)) : nullptr;
  HGDIOBJ op = SelectObject(c.dc, pen);
  HGDIOBJ ob = SelectObject(c.dc, brush ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
  // The two points may be any pair of opposite corners, so the edges are sorted here.
  Ellipse(c.dc, px(std::min(x1, x2)), px(std::min(y1, y2)), px(std::max(x1, x2)),
          px(std::max(y1, y2)));
  SelectObject(c.dc, ob);
  SelectObject(c.dc, op);
  DeleteObject(pen);
  if (brush) DeleteObject(brush);
}

void PaintRectangle(PaintContext& c, const ChartObject& o) {
  double x1, y1, x2, y2;
  if (!pointOf(c, o, o.x1, o.y1, x1, y1) || !pointOf(c, o, o.x2, o.y2, x2, y2)) return;
  HPEN pen = MakePen(o.line, c.px);
  HBRUSH brush = o.fillFlag ? CreateSolidBrush(ToColorRef(o.fillColour)) : nullptr;
  HGDIOBJ op = SelectObject(c.dc, pen);
  HGDIOBJ ob = SelectObject(c.dc, brush ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
  Rectangle(c.dc, px(std::min(x1, x2)), px(std::min(y1, y2)), px(std::max(x1, x2)),
            px(std::max(y1, y2)));
  SelectObject(c.dc, ob);
  SelectObject(c.dc, op);
  DeleteObject(pen);
  if (brush) DeleteObject(brush);
}

void PaintArrow(PaintContext& c, const ChartObject& o) {
  double x1, y1, x2, y2;
  if (!pointOf(c, o, o.x1, o.y1, x1, y1) || !pointOf(c, o, o.x2, o.y2, x2, y2)) return;
  HPEN pen = MakePen(o.line, c.px);
  HBRUSH brush = CreateSolidBrush(ToColorRef(o.line.colour));
  HGDIOBJ op = SelectObject(c.dc, pen);
  // The brush is made even for an unfilled head, so the deletion below needs no test; the stock
  // brush is not ours to delete.
  HGDIOBJ ob = SelectObject(c.dc, o.headFilled ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
  MoveToEx(c.dc, px(x1), px(y1), nullptr);
  LineTo(c.dc, px(x2), px(y2));
  double len = std::hypot(x2 - x1, y2 - y1);
  // Head: headWidth + headLength screen pixels long, headWidth wide.
  double hl = (o.headLength + o.headWidth) * c.px, hw = o.headWidth * c.px / 2;
  // (ux, uy) points towards the tip; the base corners lie hl behind it and hw to each side. With
  // headLength 3, headWidth 6 and c.px = 1, an arrow from (0, 0) to (100, 0) gets corners at (91,
  // 3) and (91, -3).
  auto head = [&](double tx, double ty, double fx, double fy) {
    // An arrow shorter than one pixel has no usable direction, and a length of zero would divide
    // by zero.
    if (len < 1) return;
    double ux = (tx - fx) / len, uy = (ty - fy) / len;
    POINT p[3] = {{px(tx), px(ty)},
                  {px(tx - ux * hl - uy * hw), px(ty - uy * hl + ux * hw)},
                  {px(tx - ux * hl + uy * hw), px(ty - uy * hl - ux * hw)}};
    Polygon(c.dc, p, 3);
  };
  if (o.headStart) head(x1, y1, x2, y2);
  if (o.headEnd) head(x2, y2, x1, y1);
  SelectObject(c.dc, ob);
  SelectObject(c.dc, op);
  DeleteObject(pen);
  DeleteObject(brush);
}

// If either end cannot be mapped, the whole line is left out.
void PaintLine(PaintContext& c, const ChartObject& o) {
  double x1, y1, x2, y2;
  if (!pointOf(c, o, o.x1, o.y1, x1, y1) || !pointOf(c, o, o.x2, o.y2, x2, y2)) return;
  HPEN pen = MakePen(o.line, c.px);
  HGDIOBJ op = SelectObject(c.dc, pen);
  MoveToEx(c.dc, px(x1), px(y1), nullptr);
  LineTo(c.dc, px(x2), px(y2));
  SelectObject(c.dc, op);
  DeleteObject(pen);
}

}  // namespace wct
