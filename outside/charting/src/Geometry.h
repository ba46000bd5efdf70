// Where a graph lies on a device: its rectangle, its plot rectangle, and the value maps of its
// axes. Shared by the paint routines and the coordinate conversions, so that what is drawn and
// what is converted agree.
#pragma once

#include "Scene.h"
#include "charting/ScaleMap.h"

namespace wct {

struct Geometry {
  double gl = 0, gt = 0, gr = 1, gb = 1;  // graph rectangle
  double pl = 0, pt = 0, pr = 1, pb = 1;  // plot rectangle
  double normX(double nx) const { return gl + nx * (gr - gl); }
  double normY(double ny) const { return gt + ny * (gb - gt); }
  double toNormX(double x) const { return gr == gl ? 0 : (x - gl) / (gr - gl); }
  double toNormY(double y) const { return gb == gt ? 0 : (y - gt) / (gb - gt); }
};

// A device coordinate as an integer: rounded, held within +-1e9, NaN as 0 (never converted).
LONG DeviceInt(double v);
// The graph's and the plot's rectangles on the device (the plot's edges rounded outward).
RECT GraphRect(const Geometry& geo);
RECT PlotRect(const Geometry& geo);

// Logical units per page-window pixel in which metafiles record a page: 4 (384 dpi on a 96 dpi
// screen), fewer for pages above 4000 pixels, so that every coordinate fits the 16 bits of a
// standard metafile. Curves are reduced per column of these units.
int MetafileScale(SIZE page);

// The graph drawn into `rect`: plot = rect scaled by the plot fractions (held within -1..2, a
// plot far beyond its graph would show nothing and only strain the device's coordinates).
Geometry GeometryFor(const WGGraphState& s, const RECT& rect);
// The graph window's client rectangle (0, 0, width, height); empty without window.
Geometry WindowGeometry(WGGraphDesc* g);

// Map of one axis object on the geometry; false when `axis` is not an axis.
bool AxisMap(const Geometry& geo, const ChartObject& axis, ScaleMap& map);
// Map of a range given directly.
ScaleMap RangeMap(const Geometry& geo, const AxisData& a);
// X and Y maps of an object: its axes when set (both must exist), else its own scaling.
bool ObjectMaps(WGGraphDesc* g, const Geometry& geo, const ChartObject& o, ScaleMap& xm,
                ScaleMap& ym);
// Maps of two axis ids; false when either is not an axis of the graph.
bool AxisIdMaps(WGGraphDesc* g, const Geometry& geo, int xAxis, int yAxis, ScaleMap& xm,
                ScaleMap& ym);

}  // namespace wct
