// Benchmark (not a test): a curve of 10^6 points drawn into a 1600 x 1200 window and exported to
// an enhanced metafile and to a DIB file (which bench/run-bench converts to PNG). Writes the same
// data as raw little-endian doubles (x, y pairs) for the gnuplot comparison.
//
//   charting_curve_bench.exe <output folder> [points]
//
// Prints one "name milliseconds" line per measurement (the median of several rounds).
#include "../tests/TestHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double millis(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

template <typename F>
double median(int rounds, F f) {
  std::vector<double> t;
  for (int i = 0; i < rounds; ++i) {
    auto a = std::chrono::steady_clock::now();
    f();
    t.push_back(millis(a, std::chrono::steady_clock::now()));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: charting_curve_bench <output folder> [points]\n");
    return 2;
  }
  std::string out = argv[1];
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '\\';
  int n = argc > 2 ? atoi(argv[2]) : 1000000;
  if (n < 2) n = 2;

  // A noisy damped oscillation: every pixel column holds hundreds of points with a real spread.
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double t = double(i) / n * 100.0;
    x[size_t(i)] = t;
    y[size_t(i)] = std::exp(-t / 60) * std::sin(t * 2.0) + 0.05 * std::sin(i * 12.9898);
  }
  FILE* f = fopen((out + "curve.bin").c_str(), "wb");
  if (!f) return 1;
  for (int i = 0; i < n; ++i) {
    fwrite(&x[size_t(i)], sizeof(double), 1, f);
    fwrite(&y[size_t(i)], sizeof(double), 1, f);
  }
  fclose(f);

  int set = WGDefineDataSetPtr("bench", x.data(), y.data(), n);
  testhost::Window w;
  bool ok = w.open(
      1600, 1200, "Curve benchmark",
      [&](WGGraphDesc* g, HDC dc) {
        WGSetPlotArea(g, dc, 0.08, 0.05, 0.97, 0.92, 7);
        WGScalePlotArea(g, 0, -1.2, 100, 1.2);
        WGSetLineStyle(g, dc, 0, 1, 0);
        int xa = WGDrawXAxis(g, dc, 10, 0, 0);
        int ya = WGDrawYAxis(g, dc, 0.5, 0, 0);
        WGLabelAxis(g, dc, xa, 0, 0, 0, 0, 0);
        WGLabelAxis(g, dc, ya, 0, 0, 0, 0, 0);
        WGSetLineStyle(g, dc, 0, 1, 12);
        WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
      },
      true);
  if (!ok) {
    fprintf(stderr, "could not open the window\n");
    return 1;
  }
  HWND gw = WGGetGraphWindow(w.graph);
  RECT rc;
  GetClientRect(gw, &rc);
  printf("window %ldx%ld points %d\n", rc.right, rc.bottom, n);

  double draw = median(7, [&] {
    HDC dc = GetDC(gw);
    ObjectInterpreter(w.graph, dc);
    GdiFlush();
    ReleaseDC(gw, dc);
  });
  std::string emf = out + "curve.emf", dib = out + "curve.dib";
  double emfTime = median(3, [&] { WGSavePageMeta(w.page, 2, emf.c_str()); });
  double dibTime = median(5, [&] { WGSavePageDIB(w.page, 2, dib.c_str()); });
  printf("window_draw_ms %.1f\n", draw);
  printf("emf_export_ms %.1f\n", emfTime);
  printf("dib_export_ms %.1f\n", dibTime);
  fflush(stdout);
  w.close();
  WGFreeDataSet(set, 0);
  return 0;
}
