// Whole-process benchmark of the charting engine alone: the values read from
// the benchmark's binary file, a page with one graph (axes with labels, the
// curve) shown in a 1600 x 1200 window, the page drawn into a DIB of that size
// and written as a PNG. The graph view's way is curve_picture_view.
//
//   curve_picture_engine.exe <values.bin> <picture.png>
//
// Prints the time of each step on stderr; exits 0 when the picture was written.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../outside/charting/tests/TestHost.h"
#include "CurveValues.h"
#include "PngFile.h"

namespace {

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

bool WritePicture(WGPageDesc* page, const std::string& path) {
  return demo::WriteDrawnPng(path, curvebench::kWidth, curvebench::kHeight, [&](void* dc) {
    RECT r = {0, 0, curvebench::kWidth, curvebench::kHeight};
    return WGDrawPage(page, static_cast<HDC>(dc), &r) != 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: curve_picture_engine <values.bin> <picture.png>\n");
    return 2;
  }
  const double start = Now();
  curvebench::Values v;
  if (!curvebench::ReadValues(argv[1], v)) {
    std::fprintf(stderr, "cannot read the values of %s\n", argv[1]);
    return 1;
  }
  const int set = WGDefineDataSetPtr("curve", v.x.data(), v.y.data(), int(v.x.size()));
  const double read = Now();
  testhost::Window w;
  bool ok = set && w.open(
                       curvebench::kWidth, curvebench::kHeight, "Curve picture",
                       [&](WGGraphDesc* g, HDC dc) {
                         WGSetPlotArea(g, dc, 0.08, 0.05, 0.97, 0.92, 7);
                         WGScalePlotArea(g, curvebench::kXMin, curvebench::kYMin, curvebench::kXMax,
                                         curvebench::kYMax);
                         WGSetLineStyle(g, dc, 0, 1, 0);
                         int xa = WGDrawXAxis(g, dc, 10, 0, 0);
                         int ya = WGDrawYAxis(g, dc, 0.2, 0, 0);
                         WGLabelAxis(g, dc, xa, 0, 0, 0, 0, 0);
                         WGLabelAxis(g, dc, ya, 0, 0, 0, 0, 0);
                         WGSetLineStyle(g, dc, 0, 1, 0x0000FF);
                         WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
                       },
                       true);
  const double shown = Now();
  ok = ok && WritePicture(w.page, argv[2]);
  const double written = Now();
  w.close();
  if (set) WGFreeDataSet(set, 0);
  std::fprintf(stderr,
               "%zu points: read %.3f s, window shown %.3f s, drawn and written %.3f s, "
               "closed %.3f s\n",
               v.x.size(), read - start, shown - read, written - shown, Now() - written);
  if (!ok) std::fprintf(stderr, "no picture written\n");
  return ok ? 0 : 1;
}
