// Coordinate conversions between graph-window units, device pixels of the graph window and
// axis values. They use the same geometry as the paint routines.
#include "Geometry.h"

#include <cmath>

using namespace wct;

namespace {
int toPixel(double v) { return int(DeviceInt(v)); }
}  // namespace

extern "C" {

int WINAPI WGCalcNormToDevice(WGGraphDesc* graph, double nx, double ny, int* px, int* py) {
  // Non-finite input is refused before the geometry is built, and on any failure the outputs keep
  // their old values. Either output pointer may be null when the caller wants one coordinate.
  if (!validGraph(graph) || !IsRealNumber(nx) || !IsRealNumber(ny)) return 0;
  Geometry geo = WindowGeometry(graph);
  if (px) *px = toPixel(geo.normX(nx));
  if (py) *py = toPixel(geo.normY(ny));
  return 1;
}

int WINAPI WGCalcDeviceToNorm(WGGraphDesc* graph, int px, int py, double* nx, double* ny) {
  if (!validGraph(graph)) return 0;
  Geometry geo = WindowGeometry(graph);
  // A window without width or height has no 0..1 scale to invert, so the call fails here, although
  // the opposite direction still answers.
  if (geo.gr == geo.gl || geo.gb == geo.gt) return 0;
  if (nx) *nx = geo.toNormX(px);
  if (ny) *ny = geo.toNormY(py);
  return 1;
}

int WINAPI WGDevicePixelsToNormalizedUnits(WGGraphDesc* graph, int px, int py, double* nx,
                                           double* ny) {
  return WGCalcDeviceToNorm(graph, px, py, nx, ny);
}

int WINAPI WGPhysicalUnitsToDevicePixels(WGGraphDesc* graph, int xAxis, int yAxis, double x,
                                         double y, int* px, int* py) {
  if (!validGraph(graph)) return 0;
  Geometry geo = WindowGeometry(graph);
  ScaleMap xm, ym;
  if (!AxisIdMaps(graph, geo, xAxis, yAxis, xm, ym)) return 0;
  // toDevice converts in place, here on the by-value parameters, so a failure on y after x was
  // converted never reaches the caller. Values <= 0 on a logarithmic axis end here.
  if (!xm.toDevice(x) || !ym.toDevice(y)) return 0;
  // Values far off the axis would not make a usable pixel, so they fail. With an axis 0..1 on
  // pixels 100..500, 0.5 gives 300, while 1e7 gives about 4e9 and is refused.
  if (std::fabs(x) > 1e9 || std::fabs(y) > 1e9) return 0;
  if (px) *px = toPixel(x);
  if (py) *py = toPixel(y);
  return 1;
}

int WINAPI WGDevicePixelsToPhysicalUnits(WGGraphDesc* graph, int xAxis, int yAxis, int px, int py,
                                         double* x, double* y) {
  if (!validGraph(graph)) return 0;
  Geometry geo = WindowGeometry(graph);
  ScaleMap xm, ym;
  if (!AxisIdMaps(graph, geo, xAxis, yAxis, xm, ym)) return 0;
  double vx = px, vy = py;
  // Both conversions must succeed before either output is written, so the caller never gets half a
  // point.
  if (!xm.toValue(vx) || !ym.toValue(vy)) return 0;
  if (x) *x = vx;
  if (y) *y = vy;
  return 1;
}

int WINAPI WGNormalizedUnitsToPhysicalUnits(WGGraphDesc* graph, int xAxis, int yAxis, double nx,
                                            double ny, double* x, double* y) {
  if (!validGraph(graph)) return 0;
  Geometry geo = WindowGeometry(graph);
  ScaleMap xm, ym;
  if (!AxisIdMaps(graph, geo, xAxis, yAxis, xm, ym)) return 0;
  // The device position stays a double between the two steps; going through whole pixels would
  // limit the precision of the axis value.
  double vx = geo.normX(nx), vy = geo.normY(ny);
  if (!xm.toValue(vx) || !ym.toValue(vy)) return 0;
  if (x) *x = vx;
  if (y) *y = vy;
  return 1;
}

int WINAPI WGPhysicalUnitsToNormalizedUnits(WGGraphDesc* graph, int xAxis, int yAxis, double x,
                                            double y, double* nx, double* ny) {
  if (!validGraph(graph)) return 0;
  Geometry geo = WindowGeometry(graph);
  ScaleMap xm, ym;
  if (!AxisIdMaps(graph, geo, xAxis, yAxis, xm, ym)) return 0;
  // No 1e9 limit is needed here, as nothing is converted to int; points outside the window give
  // results outside 0..1.
  if (!xm.toDevice(x) || !ym.toDevice(y)) return 0;
  if (geo.gr == geo.gl || geo.gb == geo.gt) return 0;
  if (nx) *nx = geo.toNormX(x);
  if (ny) *ny = geo.toNormY(y);
  return 1;
}

int WINAPI WGGetMousePos(WGGraphDesc* graph, int xAxis, int yAxis, double* x, double* y) {
  WGDevDesc* dev = GetDevDesc();
  // The stored position is process-wide and in client coordinates of the window that got the last
  // mouse message, so the result only has meaning for that window's graph.
  return WGDevicePixelsToPhysicalUnits(graph, xAxis, yAxis, int(dev->mouseX), int(dev->mouseY), x,
                                       y);
}

int WINAPI WGGetMousePosNorm(WGGraphDesc* graph, double* x, double* y) {
  WGDevDesc* dev = GetDevDesc();
  return WGCalcDeviceToNorm(graph, int(dev->mouseX), int(dev->mouseY), x, y);
}

}  // extern "C"
