/*
 * Makes, changes and deletes numbered objects of a charting graph through the WG calls. Create
 * records the graph and device context; the drawing calls give back the object id, and later
 * changes are addressed by that id. The line setters also work before an object exists, when they
 * only store their values. A circle turns its centre and size into a bounding box and leaves
 * drawing to the ellipse, which works in graph-window units or axis values. One screen aspect
 * override is shared by all circles.
 */
#include "GrafikObjekt.h"

#include "ChartingHost.h"
#include "GrafikLinie.h"

// ---- k_GrafikObjekt ----

k_GrafikObjekt::~k_GrafikObjekt() {
  // The graph must still exist here, because the id is deleted on it. A derived destructor runs
  // first, so a class with a borrowed id can set it to 0 there, as k_Gitter does, and nothing is
  // deleted.
  if (objectId) WGDeleteObject(graph, objectId);
  objectId = 0;
}

bool k_GrafikObjekt::Create(WGGraphDesc* g, HDC d) {
  if (!g) return false;
  graph = g;
  dc = d;
  return true;
}

int32_t k_GrafikObjekt::GetHandle() const { return objectId; }
void k_GrafikObjekt::SetHandle(int32_t id) { objectId = id; }

int32_t k_GrafikObjekt::GetObjectType() const {
  return objectId ? WGGetObjectType(graph, objectId) : -1;
}

bool k_GrafikObjekt::Redraw(bool now, bool erase) {
  if (!now) {
    redrawPending = false;
    return true;
  }
  return WGRedrawObject(graph, objectId, GraphInInitialPaint(graph) ? 0 : 1, erase) != 0;
}

bool k_GrafikObjekt::Show(bool visible) {
  return objectId ? WGShowObject(graph, objectId, visible) != 0 : false;
}

// The caller must give the context back with ReleaseDC. Null means no graph or no window.
HDC k_GrafikObjekt::GetWindowDC() const {
  HWND w = graph ? WGGetGraphWindow(graph) : nullptr;
  return w ? ::GetWindowDC(w) : nullptr;
}

// The outputs also stay untouched when the coordinate query fails, so set them before the call.
void k_GrafikObjekt::GetDeviceRect(int& x1, int& y1, int& x2, int& y2) const {
  if (!objectId) return;
  double a, b, c, d;
  if (!WGGetObjectCoordNormX(graph, objectId, &a, &b, &c, &d)) return;
  WGCalcNormToDevice(graph, a, b, &x1, &y1);
  WGCalcNormToDevice(graph, c, d, &x2, &y2);
}

// ---- Line attributes ----

bool LineAttributes::setLineColor(k_GrafikObjekt& o, int32_t id, int32_t colour) {
  lineColour = colour;
  // Without an id, true only means that the colour was stored.
  if (!id) return true;
  return WGChangeLineColor(o.GetGraph(), id, colour, 0) != 0;
}

bool LineAttributes::setLine(k_GrafikObjekt& o, int32_t id, int32_t style, int32_t width,
                             int32_t colour) {
  lineStyle = style, lineWidth = width, lineColour = colour;
  if (!id) return true;
  // The first failing call stops the rest, although all three fields already hold the new values.
  bool ok = WGChangeLineColor(o.GetGraph(), id, colour, 0) != 0;
  if (ok) ok = WGChangeLineWidth(o.GetGraph(), id, width, 0) != 0;
  if (ok) ok = WGChangeLineStyle(o.GetGraph(), id, style, 0) != 0;
  return ok;
}

bool LineAttributes::setNextLineStyle(WGGraphDesc* g, HDC dc, int32_t style, int32_t width,
                                      int32_t colour) {
  if (dc) WGSetLineStyle(g, dc, style, width, colour);
  lineStyle = style, lineWidth = width, lineColour = colour;
  return true;
}

void LineAttributes::readLine(WGGraphDesc* g, int32_t id) {
  lineColour = WGGetLineColor(g, id, 0);
  lineWidth = WGGetLineWidth(g, id, 0);
  lineStyle = WGGetLineStyle(g, id, 0);
}

// ---- Ellipse and circle ----

bool k_GrafikObjektEllipse::Create(WGGraphDesc* g, HDC d) {
  graph = g;
  dc = d;
  // Without a device context nothing is drawn, yet the result is true; GetHandle tells whether an
  // object exists.
  if (!d) return true;
  if (mapGraph) MapGraphBegin(g, d);
  if (coordMode == 0 || !xAxis || !yAxis)
    objectId = WGEllipseNorm(g, d, x1, y1, x2, y2, colour, lineParam, fillFlag, 0);
  else
    objectId = WGEllipse(g, d, xAxis->GetHandle(), yAxis->GetHandle(), x1, y1, x2, y2, colour,
                         lineParam, fillFlag, 0);
  if (mapGraph) MapGraphEnd(g, d);
  return true;
}

bool k_GrafikObjektEllipse::SetCoords(double a, double b, double c, double d, bool redraw) {
  if (!graph) return false;
  bool ok;
  if (coordMode == 0) {
    ok = WGChangeObjectCoordNorm(graph, objectId, a, b, c, d, redraw) != 0;
  } else {
    int xa = xAxis ? xAxis->GetHandle() : 0, ya = yAxis ? yAxis->GetHandle() : 0;
    // Input is in graph-window units in both modes. Here a to d are overwritten with axis values,
    // so the stored corners stay in the object's own units.
    ok = WGNormalizedUnitsToPhysicalUnits(graph, xa, ya, a, b, &a, &b) &&
         WGNormalizedUnitsToPhysicalUnits(graph, xa, ya, c, d, &c, &d) &&
         WGChangeObjectCoord(graph, objectId, a, b, c, d, redraw) != 0;
  }
  // A failed change keeps the old corners.
  if (ok) x1 = a, y1 = b, x2 = c, y2 = d;
  return ok;
}

namespace {
double g_aspectOverride = 0;
}

double k_Circle::ScreenAspect() {
  if (g_aspectOverride > 0) return g_aspectOverride;
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  return h > 0 ? double(w) / h : 1.0;
}

void k_Circle::SetScreenAspect(double aspect) { g_aspectOverride = aspect > 0 ? aspect : 0; }

k_Circle::k_Circle(int32_t index_, int32_t coordMode_, bool mapGraph_, double cx, double cy,
                   double diameter_, double height_, k_Achse* xAxis_, k_Achse* yAxis_,
                   int32_t colour_, int32_t lineParam_, bool fillFlag_)
    : centreX(cx), centreY(cy), diameter(diameter_), width(diameter_), height(height_) {
  index = index_;
  coordMode = coordMode_;
  mapGraph = mapGraph_;
  xAxis = xAxis_;
  yAxis = yAxis_;
  colour = colour_;
  lineParam = lineParam_;
  fillFlag = fillFlag_;
}

void k_Circle::box(double cx, double cy, bool normUnits, double& bx1, double& by1, double& bx2,
                   double& by2) const {
  if (normUnits) {
    // Window units are scaled by the aspect so the circle looks round. With diameter 0.1, centre
    // 0.5/0.5 and aspect 1.6, x runs from 0.45 to 0.55 and y from 0.42 to 0.58.
    double aspect = ScreenAspect();
    bx1 = cx - diameter / 2, by1 = cy - diameter / 2 * aspect;
    bx2 = cx + diameter / 2, by2 = cy + diameter / 2 * aspect;
  } else {
    bx1 = cx - width / 2, by1 = cy - height / 2;
    bx2 = cx + width / 2, by2 = cy + height / 2;
  }
}

bool k_Circle::Create(WGGraphDesc* g, HDC d) {
  // Corners are worked out here, not in the constructor, so a size changed before Create still
  // counts.
  box(centreX, centreY, coordMode == 0, x1, y1, x2, y2);
  return k_GrafikObjektEllipse::Create(g, d);
}

bool k_Circle::MoveTo(double cx, double cy, bool redraw) {
  double a, b, c, d;
  // Window units are asked for whatever coordMode is, because SetCoords does the conversion to
  // axis values.
  box(cx, cy, true, a, b, c, d);
  SetCoords(a, b, c, d, redraw);
  return true;
}
