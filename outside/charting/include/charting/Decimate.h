// Reduction of a polyline to what a raster device can show: consecutive points that fall into
// one pixel column collapse to that column's first, lowest, highest and last point, in the order
// they occurred. Drawn as a polyline, the result lights the same pixels as the full line, so a
// curve of a million points costs a few thousand line segments on the screen.
#pragma once

#include <windows.h>

#include <vector>

namespace wct {

class PolylineBuilder {
 public:
  // perColumn: collapse runs per pixel column (raster devices); otherwise keep every point
  // except exact repeats of the previous one (metafiles and printers).
  PolylineBuilder(std::vector<POINT>& out, bool perColumn) : out_(out), perColumn_(perColumn) {}
  void add(double x, double y);
  // Ends the current column run; call before using the output.
  void flush();

 private:
  void emit(LONG x, LONG y);
  std::vector<POINT>& out_;
  bool perColumn_;
  bool open_ = false;
  LONG col_ = 0, first_ = 0, last_ = 0, lo_ = 0, hi_ = 0;
  bool loFirst_ = true;  // the lowest value came before the highest
};

}  // namespace wct
