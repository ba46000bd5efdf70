/*
 * Works out where a marker label's box lies, in device pixels and in axis units, and tests points
 * and ranges against it. setAnchorPoint supplies the marker point and the axes whose handles go
 * into the conversions here. A hit leads from GetLabelRect through hitLabel to beginLabelDrag,
 * which stores the box size and grab offset. fitFrameAroundCentre reads that size and the pixel
 * centre when it sizes and places the frame anew.
 */
#include "MarkerLabelGeometry.h"

#include "ChartPage.h"
#include "GrafikLinie.h"
#include "GrafikShapes.h"
#include "GrafikText.h"

#include <cmath>
#include <cstdlib>

k_MarkerLabelGeometry::k_MarkerLabelGeometry()
    : tip(new k_Point3D(0, 0)), anchor(new k_Point3D(0, 0)) {}

k_MarkerLabelGeometry::~k_MarkerLabelGeometry() {
  delete tip;
  delete anchor;
  delete frame;
  delete arrow;
  delete text;
}

void k_MarkerLabelGeometry::setAnchorPoint(double x, double y, k_Achse* xa, k_Achse* ya) {
  // The points hold floats for the vector arithmetic; anchorX and anchorY keep double precision
  // for the range test.
  tip->Set(float(x), float(y));
  anchor->Set(float(x), float(y));
  anchorX = x, anchorY = y;
  xAxis = xa, yAxis = ya;
}

int k_MarkerLabelGeometry::xHandle() const { return xAxis ? xAxis->GetHandle() : 0; }
int k_MarkerLabelGeometry::yHandle() const { return yAxis ? yAxis->GetHandle() : 0; }

void k_MarkerLabelGeometry::GetLabelRect(RECT& r) const {
  r = RECT{0, 0, 0, 0};
  // Without a graph or frame the rectangle stays empty, and the half-open test in hitLabel then
  // matches no point.
  if (!graph || !frame || !frameSize) return;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  WGPhysicalUnitsToDevicePixels(graph, xHandle(), yHandle(), frame->x, frame->y, &x1, &y1);
  WGPhysicalUnitsToDevicePixels(graph, xHandle(), yHandle(), frame->x + frameSize->x,
                                frame->y + frameSize->y, &x2, &y2);
  // Device y grows downwards, so the frame's upper edge, y plus height, becomes the top.
  r = RECT{x1, y2, x2, y1};
}

bool k_MarkerLabelGeometry::hitLabel(const POINT& p) {
  RECT r;
  GetLabelRect(r);
  if (!(r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom)) return false;
  beginLabelDrag(&p);
  return true;
}

void k_MarkerLabelGeometry::beginLabelDrag(const POINT* p) {
  if (!anchorVisible || !frame) return;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  frame->GetDeviceRect(x1, y1, x2, y2);
  // Measured with or without a point: fitFrameAroundCentre takes a nonzero width and height as the
  // sign of a drag outline to end.
  boxWidth = std::abs(x2 - x1);
  boxHeight = std::abs(y2 - y1);
  if (p) {
    centreX = p->x, centreY = p->y;
    grabX = p->x - x1, grabY = p->y - y1;
  } else {
    centreX = centreY = grabX = grabY = 0;
  }
}

void k_MarkerLabelGeometry::getLabelDragRect(int& ox, int& oy, int& w, int& h) const {
  ox = grabX, oy = grabY, w = boxWidth, h = boxHeight;
}

bool k_MarkerLabelGeometry::axisRanges(double& xMin, double& xMax, double& yMin,
                                       double& yMax) const {
  double ic = 0;
  xMin = xMax = yMin = yMax = 0;
  if (!graph) return false;
  bool ok = WGGetAxisRange(graph, xHandle(), &xMin, &xMax, &ic) != 0;
  // The call stands left of && so that the Y range is fetched even when the X query failed.
  return WGGetAxisRange(graph, yHandle(), &yMin, &yMax, &ic) != 0 && ok;
}

k_Point3D k_MarkerLabelGeometry::ArrowStartPoint(const k_Point3D& c) const {
  float w = frameSize ? frameSize->x : 0, h = frameSize ? frameSize->y : 0;
  const k_Point3D corners[4] = {k_Point3D(c.x, c.y), k_Point3D(c.x + w, c.y),
                                k_Point3D(c.x, c.y + h), k_Point3D(c.x + w, c.y + h)};
  k_Point3D best = corners[0];
  float bestLength = (corners[0] - *anchor).Length();
  for (int i = 1; i < 4; ++i) {
    float length = (corners[i] - *anchor).Length();
    if (length < bestLength) best = corners[i], bestLength = length;
  }
  return best;
}

bool k_MarkerLabelGeometry::IsAnchorInRange() const {
  double xMin, xMax, yMin, yMax;
  if (!axisRanges(xMin, xMax, yMin, yMax)) return false;
  return xMin <= anchorX && anchorX <= xMax && yMin <= anchorY && anchorY <= yMax;
}

bool k_MarkerLabelGeometry::IsLabelOnGraph(const k_Point3D& c) const {
  if (!graph) return false;
  double left = 0, top = 0, right = 0, lower = 0;
  WGNormalizedUnitsToPhysicalUnits(graph, xHandle(), yHandle(), 0.0, 0.0, &left, &top);
  WGNormalizedUnitsToPhysicalUnits(graph, xHandle(), yHandle(), 1.0, 1.0, &right, &lower);
  float w = frameSize ? frameSize->x : 0, h = frameSize ? frameSize->y : 0;
  // Overlap is enough: with the graph's left edge at 0, a box 3 wide at x = -2 reaches 1 and
  // passes the left-hand test.
  return left <= c.x + w && c.x <= right && lower <= c.y + h && c.y <= top;
}

k_Point3D k_MarkerLabelGeometry::fitFrameAroundCentre() {
  const int xa = xHandle(), ya = yHandle();
  if (boxWidth != 0 && boxHeight != 0 && graphObject) graphObject->EndMoveRect();
  double cx = 0, cy = 0;
  WGDevicePixelsToPhysicalUnits(graph, xa, ya, centreX, centreY, &cx, &cy);
  k_Point3D extent;
  text->GetExtent(extent);
  // The text extent is in normalized units; converting both the origin and the extent and taking
  // the difference gives a size in axis units, with fabs because normalized y runs downwards.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  WGNormalizedUnitsToPhysicalUnits(graph, xa, ya, 0.0, 0.0, &x0, &y0);
  WGNormalizedUnitsToPhysicalUnits(graph, xa, ya, extent.x, extent.y, &x1, &y1);
  frameSize->Set(float(std::fabs(x1 - x0)), float(std::fabs(y1 - y0)));
  return k_Point3D(float(cx - std::fabs(frameSize->x * 0.5)),
                   float(cy - std::fabs(frameSize->y * 0.5)));
}
