#pragma once
// Pictures as pixels, so that tests check what a user sees: a window's client area, an enhanced
// or standard metafile played into a bitmap, a PDF page converted by pdftoppm; and what tests
// look for in them: pixels of a kind, the longest straight runs, boxes of ink.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_raster {

struct Raster {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // row by row from the top
  bool empty() const { return width <= 0 || height <= 0; }
  COLORREF at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

using PixelTest = std::function<bool(COLORREF)>;

// Dark in every channel: black ink and its anti-aliased edges, not pure colours or light grey.
bool IsDark(COLORREF c);
// Close to `colour` (each channel within `tolerance`).
PixelTest Near(COLORREF colour, int tolerance = 60);

// The client area of a window as it is on the screen.
Raster FromWindow(HWND window);
// An enhanced metafile played into a white bitmap of this size.
Raster FromEnhMetaFile(HENHMETAFILE emf, int width, int height);
// A standard metafile played into a white bitmap of this size, as a host plays one: its own
// state saved first and the metafile stretched over the bitmap (MM_ANISOTROPIC).
Raster FromMetaFile(HMETAFILE wmf, int width, int height);
// Whatever `draw` paints into a white bitmap of this size.
Raster FromDrawing(int width, int height, const std::function<void(HDC)>& draw);
// The first page of a PDF (Windows path) at `dpi`, through pdftoppm; empty when it failed.
Raster FromPdf(const std::string& path, int dpi);

// Writes a raster as a portable pixmap (PPM), to look at a failure.
bool WritePpm(const Raster& r, const std::string& path);

struct Run {
  int fixed = 0;         // the row of a horizontal run, the column of a vertical one
  int from = 0, to = 0;  // first and last pixel
  int length() const { return to - from + 1; }
};
// The longest unbroken horizontal / vertical run of pixels passing `test` inside `area`.
Run LongestRow(const Raster& r, const PixelTest& test, const RECT& area);
Run LongestColumn(const Raster& r, const PixelTest& test, const RECT& area);
// Every horizontal run of at least `minLength` pixels passing `test` inside `area`.
std::vector<Run> RowRuns(const Raster& r, const PixelTest& test, const RECT& area, int minLength);

// Boxes of connected ink inside `area`, merged while they lie within `gap` pixels of each other
// horizontally and overlap vertically (the glyphs of one word), sorted by left edge.
std::vector<RECT> InkBoxes(const Raster& r, const PixelTest& test, const RECT& area, int gap);

// Pixels passing `test` inside `area`.
std::vector<POINT> Pixels(const Raster& r, const PixelTest& test, const RECT& area);

}  // namespace testing_raster
