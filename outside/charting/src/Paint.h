// Drawing of a graph: one routine per object kind, each drawing into any device context through
// the same geometry, so the window, the metafiles, the DIB and the printout show one picture.
#pragma once

#include "Geometry.h"

#include <memory>
#include <string>

namespace wct {

struct PaintContext {
  WGGraphDesc* g = nullptr;
  HDC dc = nullptr;
  Geometry geo;
  bool perColumn = true;    // raster device: reduce curves per pixel column
  double dpi = 96;          // vertical resolution for font heights
  double px = 1;            // device pixels per screen pixel, for line widths and sizes
  double textScale = 1;     // share of the screen a page of proportional text fills
  bool recordBoxes = true;  // store the painted boxes of texts (window paints only)
  // A standard metafile cannot measure text: its texts are measured on this screen DC instead,
  // so the metafile gets explicit positions. Null for every other device.
  std::shared_ptr<HDC__> measureDC;
};

// A context for drawing graph g into rect of dc. exact: a product (metafile, file, printer), whose
// painted boxes are not kept.
PaintContext MakePaintContext(WGGraphDesc* g, HDC dc, const RECT& rect, bool exact);

void PaintGraph(PaintContext& c);

// Draws a whole page into rect of dc (graphs at their page positions), with fonts and line
// widths scaled from the page window's size to rect, so every device shows the same picture.
void PaintPage(WGPageDesc* page, HDC dc, const RECT& rect, bool exact);
// The page window's client size; 640 x 480 without window.
SIZE PageSize(WGPageDesc* page);

void PaintAxis(PaintContext& c, const ChartObject& o);
void PaintGrid(PaintContext& c, const ChartObject& axis);
void PaintLabels(PaintContext& c, ChartObject& o);
void PaintTitle(PaintContext& c, ChartObject& o);
void PaintCurve(PaintContext& c, const ChartObject& o);
void PaintPolyline(PaintContext& c, const ChartObject& o);
void PaintText(PaintContext& c, ChartObject& o);
void PaintLegend(PaintContext& c, ChartObject& o);
void PaintEllipse(PaintContext& c, const ChartObject& o);
void PaintRectangle(PaintContext& c, const ChartObject& o);
void PaintArrow(PaintContext& c, const ChartObject& o);
void PaintLine(PaintContext& c, const ChartObject& o);

// The symbols of one curve, all with one pen and brush: type 1 square, 2 circle, 3 triangle,
// 4 diamond, 5 plus, 6 cross, 7 inverted triangle, 8 asterisk, 9 point (others a square);
// fill 0 hollow, 2 hollow with a dot in the middle, any other value filled.
class MarkerSymbols {
 public:
  MarkerSymbols(PaintContext& c, int type, int size, int fill, int32_t colour);
  ~MarkerSymbols();
  MarkerSymbols(const MarkerSymbols&) = delete;
  MarkerSymbols& operator=(const MarkerSymbols&) = delete;
  int radius() const { return r_; }
  void draw(int x, int y) const;

 private:
  void disc(int x, int y, int r) const;
  HDC dc_;
  int type_, fill_, r_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ oldPen_, oldBrush_;
};

// Shared drawing helpers.
HPEN MakePen(const LineStyle& line, double px);
// A font of t's size in points on c's device, scaled by c's text scale.
HFONT MakeFont(const PaintContext& c, const TextStyle& t);

// Page styles: texts of a proportional page grow and shrink with the page window, those of a
// fixed page keep their size in points.
constexpr int kProportionalText = 8, kFixedText = 10;
// The factor for the texts of page: for proportional text the page window's share of the screen
// (the smaller of width and height, so texts fit both ways), 1 for every other style.
double PageTextScale(WGPageDesc* page);
// Extent of s in `font`, the font selected into the context's device.
SIZE TextExtent(PaintContext& c, HFONT font, const std::string& s);
// The device position of an axis line: y of an X axis, x of a Y axis.
double AxisPosition(PaintContext& c, const ChartObject& axis);

}  // namespace wct
