#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace wct {

PaintContext MakePaintContext(WGGraphDesc* g, HDC dc, const RECT& rect, bool exact) {
  PaintContext c;
  c.g = g;
  c.dc = dc;
  c.geo = GeometryFor(*g->state, rect);
  DWORD kind = GetObjectType(dc);
  bool metafile = kind == OBJ_METADC || kind == OBJ_ENHMETADC;
  bool printer = !metafile && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER;
  // Curves are reduced per column of the device's own units on every device: a metafile keeps
  // what its logical units can tell apart (see MetafileScale), a printer what its dots can.
  c.perColumn = true;
  c.recordBoxes = !exact && !metafile && !printer;
  c.dpi = metafile ? 96 : GetDeviceCaps(dc, LOGPIXELSY);
  if (c.dpi <= 0) c.dpi = 96;
  c.px = c.dpi / 96.0;
  c.textScale = PageTextScale(g->page);
  if (kind == OBJ_METADC) {
    // A standard metafile cannot measure text; a screen DC measures the same font (made for the
    // metafile's logical units) in those same units.
    if (HDC screen = CreateCompatibleDC(nullptr)) c.measureDC.reset(screen, DeleteDC);
  }
  return c;
}

SIZE TextExtent(PaintContext& c, HFONT font, const std::string& s) {
  SIZE sz{0, 0};
  if (!c.measureDC) {
    GetTextExtentPoint32A(c.dc, s.c_str(), int(s.size()), &sz);
    return sz;
  }
  HDC dc = c.measureDC.get();
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &sz);
  SelectObject(dc, old);
  return sz;
}

HPEN MakePen(const LineStyle& line, double px) {
  static const DWORD kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL};
  DWORD style = (line.style >= 0 && line.style <= 5) ? kStyles[line.style] : PS_SOLID;
  int width = std::max(1, int(std::lround(std::max(1, line.width) * px)));
  if (width == 1 || style == PS_SOLID || style == PS_NULL)
    return CreatePen(int(style), style == PS_NULL ? 0 : width, ToColorRef(line.colour));
  LOGBRUSH lb{BS_SOLID, ToColorRef(line.colour), 0};
  return ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_FLAT, DWORD(width), &lb, 0, nullptr);
}

HFONT MakeFont(const PaintContext& c, const TextStyle& t) {
  double points = std::max(1, t.size) * c.textScale;
  int height = -std::max(1, int(std::lround(points * c.dpi / 72.0)));
  return CreateFontA(height, 0, t.orientation, t.orientation, t.weight, t.italic, t.underline,
                     FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, t.face.c_str());
}

void PaintGraph(PaintContext& c) {
  WGGraphState& s = *c.g->state;
  // Restored relative to this level: a metafile may be played into a DC that has saved states
  // of its own, where an absolute level would throw away the player's mapping.
  SaveDC(c.dc);
  RECT gr = GraphRect(c.geo);
  // Nothing of a graph lands outside its rectangle, on whatever device it is drawn.
  IntersectClipRect(c.dc, gr.left, gr.top, gr.right, gr.bottom);
  HBRUSH back = CreateSolidBrush(ToColorRef(s.graphBackground));
  FillRect(c.dc, &gr, back);
  DeleteObject(back);
  HBRUSH plot = CreateSolidBrush(ToColorRef(s.plotBackground));
  RECT pr{LONG(std::lround(c.geo.pl)), LONG(std::lround(c.geo.pt)), LONG(std::lround(c.geo.pr)),
          LONG(std::lround(c.geo.pb))};
  FillRect(c.dc, &pr, plot);
  DeleteObject(plot);
  SetBkMode(c.dc, TRANSPARENT);

  auto paintGrids = [&] {
    for (auto& [id, o] : s.objects)
      if (o.visible && (o.type == WG_XAXIS || o.type == WG_YAXIS) && o.axis.gridOn) PaintGrid(c, o);
  };
  if (lib().gridsFirst) paintGrids();
  for (auto& [id, o] : s.objects) {
    if (!o.visible) continue;
    switch (o.type) {
      case WG_XAXIS:
      case WG_YAXIS:
        PaintAxis(c, o);
        break;
      case WG_LABELS:
        PaintLabels(c, o);
        break;
      case WG_TITLE:
        PaintTitle(c, o);
        break;
      case WG_CURVE:
        PaintCurve(c, o);
        break;
      case WG_POLYLINE:
        PaintPolyline(c, o);
        break;
      case WG_TEXT:
        PaintText(c, o);
        break;
      case WG_LEGEND:
        PaintLegend(c, o);
        break;
      case WG_ELLIPSE:
        PaintEllipse(c, o);
        break;
      case WG_RECTANGLE:
        PaintRectangle(c, o);
        break;
      case WG_ARROW:
        PaintArrow(c, o);
        break;
      case WG_LINE:
        PaintLine(c, o);
        break;
      default:
        break;
    }
  }
  if (!lib().gridsFirst) paintGrids();
  RestoreDC(c.dc, -1);
}

SIZE PageSize(WGPageDesc* page) {
  RECT rc{0, 0, 0, 0};
  if (page && page->window) GetClientRect(page->window, &rc);
  if (rc.right <= 0 || rc.bottom <= 0) return SIZE{640, 480};
  return SIZE{rc.right, rc.bottom};
}

double PageTextScale(WGPageDesc* page) {
  if (!page || page->style != kProportionalText) return 1;
  // Products are drawn from the page window's size, so they scale their texts alike.
  SIZE size = PageSize(page);
  double sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (sw <= 0 || sh <= 0) return 1;
  return std::min(size.cx / sw, size.cy / sh);
}

void PaintPage(WGPageDesc* page, HDC dc, const RECT& rect, bool exact) {
  SIZE size = PageSize(page);
  double rw = rect.right - rect.left, rh = rect.bottom - rect.top;
  double scale = rw / size.cx;
  HDC screen = GetDC(nullptr);
  double screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (screenDpi <= 0) screenDpi = 96;
  HBRUSH back = CreateSolidBrush(page->background);
  FillRect(dc, &rect, back);
  DeleteObject(back);
  for (WGGraphDesc* g : page->graphs) {
    if (!g || !g->state) continue;
    if (page->blownUp && page->selectedGraph && page->selectedGraph != g) continue;
    bool blown = page->blownUp && page->selectedGraph == g;
    const WGGraphState& s = *g->state;
    RECT r{DeviceInt(rect.left + rw * (blown ? 0 : s.left) - 0.5),
           DeviceInt(rect.top + rh * (blown ? 0 : s.top) - 0.5),
           DeviceInt(rect.left + rw * (blown ? 1 : s.right) - 0.5),
           DeviceInt(rect.top + rh * (blown ? 1 : s.bottom) - 0.5)};
    PaintContext c = MakePaintContext(g, dc, r, exact);
    c.dpi = screenDpi * scale;
    c.px = screenDpi / 96.0 * scale;
    c.recordBoxes = false;
    PaintGraph(c);
  }
}

}  // namespace wct
