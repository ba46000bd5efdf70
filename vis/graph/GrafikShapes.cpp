/*
 * Draws rectangles and arrows at axis values and keeps axis pairs together. Both shapes store an
 * origin plus an owned offset, the size or the vector, and compute the opposite corner or the tip
 * from the two whenever they create or change the chart object. Their line calls all go through
 * the shared LineAttributes, which needs the object id from Create to reach the chart. The axes
 * must have their own ids before a shape is created on them.
 */
#include "GrafikShapes.h"

#include "GrafikLinie.h"

k_AchsenPaar::~k_AchsenPaar() {
  // Either axis may be null, since deleting null does nothing.
  delete xAxis;
  delete yAxis;
}

// ---- Rectangle ----

k_Rectangle::k_Rectangle(int32_t enabled_, double x_, double y_, uint8_t option_, k_Achse* xa,
                         k_Achse* ya, int32_t lineStyle, int32_t lineWidth, int32_t lineColour)
    : enabled(enabled_),
      option(option_),
      x(x_),
      y(y_),
      xAxis(xa),
      yAxis(ya),
      size(new k_Point3D(0, 0)) {
  line.lineStyle = lineStyle, line.lineWidth = lineWidth, line.lineColour = lineColour;
}

k_Rectangle::~k_Rectangle() { delete size; }

bool k_Rectangle::Create(WGGraphDesc* g, HDC d) {
  graph = g;
  dc = d;
  // Graph and device context are already stored at this point, even when creation is refused.
  if (!enabled || !xAxis || !yAxis) return false;
  // The size starts at 0/0 and has to be set through GetSize first to give an area. Origin x 2
  // with size x 3 spans 2 to 5.
  objectId = WGRectangle(g, d, xAxis->GetHandle(), yAxis->GetHandle(), x, y, x + size->x,
                         y + size->y, line.lineColour, 2, fillFlag, fillColour);
  return true;
}

bool k_Rectangle::SetLineColor(int32_t colour) {
  return line.setLineColor(*this, objectId, colour);
}
bool k_Rectangle::SetLine(int32_t s, int32_t w, int32_t c) {
  return line.setLine(*this, objectId, s, w, c);
}
void k_Rectangle::SetNextLineStyle(int32_t s, int32_t w, int32_t c) {
  line.setNextLineStyle(graph, dc, s, w, c);
}
void k_Rectangle::GetLine(int32_t& s, int32_t& w, int32_t& c) const {
  s = line.lineStyle, w = line.lineWidth, c = line.lineColour;
}
void k_Rectangle::ApplyLine() {
  if (!dc) return;
  SetLine(line.lineStyle, line.lineWidth, line.lineColour);
  if (objectId) Redraw(false, false);
}
void k_Rectangle::ReadLine() { line.readLine(graph, objectId); }

bool k_Rectangle::SetCoords(double nx, double ny, bool redraw) {
  if (!graph || !enabled) return false;
  // Only the origin changes, so the rectangle moves and keeps its size.
  x = nx, y = ny;
  return WGChangeObjectCoord(graph, objectId, x, y, x + size->x, y + size->y, redraw) != 0;
}

// ---- Arrow ----

k_Arrow::k_Arrow(int32_t enabled_, const k_Point3D& start, uint8_t option_, k_Achse* xa,
                 k_Achse* ya, int32_t lineStyle, int32_t lineWidth, int32_t lineColour)
    : enabled(enabled_),
      option(option_),
      x(start.x),
      y(start.y),
      xAxis(xa),
      yAxis(ya),
      vector(new k_Point3D(100.0f, 5000.0f)) {
  line.lineStyle = lineStyle, line.lineWidth = lineWidth, line.lineColour = lineColour;
}

k_Arrow::~k_Arrow() { delete vector; }

bool k_Arrow::Create(WGGraphDesc* g, HDC d) {
  graph = g;
  dc = d;
  if (!enabled || !xAxis || !yAxis) return false;
  // WGArrow takes no line width or colour, so both must be set on the graph before it is called.
  WGSetLineStyle(g, d, 0, line.lineWidth, line.lineColour);
  // The tip is start plus vector: with the initial vector, a start of 10/0 gives a tip at
  // 110/5000.
  objectId = WGArrow(g, d, xAxis->GetHandle(), yAxis->GetHandle(), x, y, x + vector->x,
                     y + vector->y, 3, 6, headStart, headEnd, 1);
  return true;
}

bool k_Arrow::SetLineColor(int32_t colour) { return line.setLineColor(*this, objectId, colour); }
// The flags are only read by Create; an arrow already drawn keeps its heads.
void k_Arrow::SetHeads(bool start, bool end) { headStart = start, headEnd = end; }
bool k_Arrow::SetLine(int32_t s, int32_t w, int32_t c) {
  return line.setLine(*this, objectId, s, w, c);
}
void k_Arrow::SetNextLineStyle(int32_t s, int32_t w, int32_t c) {
  line.setNextLineStyle(graph, dc, s, w, c);
}
void k_Arrow::GetLine(int32_t& s, int32_t& w, int32_t& c) const {
  s = line.lineStyle, w = line.lineWidth, c = line.lineColour;
}
void k_Arrow::ApplyLine() {
  if (!dc) return;
  SetLine(line.lineStyle, line.lineWidth, line.lineColour);
  if (objectId) Redraw(false, false);
}
void k_Arrow::ReadLine() { line.readLine(graph, objectId); }

bool k_Arrow::SetEnd(double endX, double endY, bool redraw) {
  if (!graph || !enabled) return false;
  // The tip is kept relative to the start, so x 10 and endX 12.5 store 2.5. The difference is
  // narrowed to float, and the tip sent to the chart is rebuilt from it.
  vector->Set(float(endX - x), float(endY - y));
  return WGChangeObjectCoord(graph, objectId, x, y, x + vector->x, y + vector->y, redraw) != 0;
}
