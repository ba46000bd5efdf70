// Benchmark (not a test): curves of 10^6 points drawn into a 1600 x 1200 window and exported to
// an enhanced metafile, a standard metafile and a DIB file (which bench/run-bench converts to
// PNG); the enhanced metafile is then played back at 1600 x 1200, as the graph products are.
// Writes the first case's data as raw little-endian doubles (x, y pairs) for the gnuplot
// comparison.
//
//   charting_curve_bench.exe <output folder> [points [case]]
//
// Prints one "name milliseconds" line per measurement (the median of several rounds): the first
// case as window_draw_ms, emf_export_ms, dib_export_ms, then every case as
// "case <name> <device>_ms <value>" and the metafile sizes.
#include "../tests/TestHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

double millis(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double threadCpuMillis() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ms = [](FILETIME t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
  };
  return ms(kernel) + ms(user);
}

// Medians of the wall time and of this thread's processor time (which the load of other
// processes on the machine does not inflate); the processor time of the last measurement is
// left in g_cpu.
double g_cpu = 0;

template <typename F>
double median(int rounds, F f) {
  std::vector<double> t, cpu;
  for (int i = 0; i < rounds; ++i) {
    double c0 = threadCpuMillis();
    auto a = std::chrono::steady_clock::now();
    f();
    t.push_back(millis(a, std::chrono::steady_clock::now()));
    cpu.push_back(threadCpuMillis() - c0);
  }
  std::sort(t.begin(), t.end());
  std::sort(cpu.begin(), cpu.end());
  g_cpu = cpu[cpu.size() / 2];
  return t[t.size() / 2];
}

long fileSize(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

struct Case {
  const char* name;
  double xMin, xMax, yMin, yMax;
  bool fill = false;
  int marker = 0;
  std::function<void(int, int, double&, double&)> point;  // i, n -> x, y
};

// A noisy damped oscillation over 0..100: every pixel column holds hundreds of points with a
// real spread.
void noisy(int i, int n, double& x, double& y) {
  double t = double(i) / n * 100.0;
  x = t;
  y = std::exp(-t / 60) * std::sin(t * 2.0) + 0.05 * std::sin(i * 12.9898);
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

  std::vector<Case> cases = {
      {"noisy", 0, 100, -1.2, 1.2, false, 0, noisy},
      {"noisy_filled", 0, 100, -1.2, 1.2, true, 0, noisy},
      // Points alternating between two pixel columns with a wide spread: nothing collapses.
      {"alternating_filled", 0, 1600, -1, 1, true, 0,
       [](int i, int, double& x, double& y) {
         x = 800 + (i % 2);
         y = std::sin(i * 0.37);
       }},
      // Points in no order across the whole plot.
      {"scattered", 0, 1, 0, 1, false, 0,
       [](int i, int, double& x, double& y) {
         x = std::fmod(i * 0.6180339887, 1.0);
         y = std::fmod(i * 0.7548776662, 1.0);
       }},
      {"scattered_markers", 0, 1, 0, 1, false, 2,
       [](int i, int, double& x, double& y) {
         x = std::fmod(i * 0.6180339887, 1.0);
         y = std::fmod(i * 0.7548776662, 1.0);
       }},
      // An axis over the whole range of doubles.
      {"widest_range_filled", -1e308, 1e308, -1e308, 1e308, true, 0,
       [](int i, int, double& x, double& y) {
         x = i % 2 ? 1e308 : -1e308;
         y = i % 3 ? 1e307 : -1e307;
       }},
  };

  bool first = true;
  for (const Case& k : cases) {
    if (argc > 3 && std::string(argv[3]) != k.name) continue;
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) k.point(i, n, x[size_t(i)], y[size_t(i)]);
    if (first) {
      FILE* f = fopen((out + "curve.bin").c_str(), "wb");
      if (!f) return 1;
      for (int i = 0; i < n; ++i) {
        fwrite(&x[size_t(i)], sizeof(double), 1, f);
        fwrite(&y[size_t(i)], sizeof(double), 1, f);
      }
      fclose(f);
    }
    int set = WGDefineDataSetPtr(k.name, x.data(), y.data(), n);
    testhost::Window w;
    bool ok = w.open(
        1600, 1200, "Curve benchmark",
        [&](WGGraphDesc* g, HDC dc) {
          WGSetPlotArea(g, dc, 0.08, 0.05, 0.97, 0.92, 7);
          WGScalePlotArea(g, k.xMin, k.yMin, k.xMax, k.yMax);
          WGSetLineStyle(g, dc, 0, 1, 0);
          int xa = WGDrawXAxis(g, dc, 10, 0, 0);
          int ya = WGDrawYAxis(g, dc, 0.5, 0, 0);
          WGLabelAxis(g, dc, xa, 0, 0, 0, 0, 0);
          WGLabelAxis(g, dc, ya, 0, 0, 0, 0, 0);
          WGSetLineStyle(g, dc, 0, 1, 12);
          int curve = WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
          if (k.fill) WGChangeObjFill(g, curve, 1);
          if (k.marker) WGChangeMarkerType(g, curve, k.marker, 6, 1);
        },
        true);
    if (!ok) {
      fprintf(stderr, "could not open the window\n");
      return 1;
    }
    HWND gw = WGGetGraphWindow(w.graph);
    RECT rc;
    GetClientRect(gw, &rc);
    if (first) printf("window %ldx%ld points %d\n", rc.right, rc.bottom, n);

    fprintf(stderr, "%s: window\n", k.name);
    double draw = median(first ? 7 : 3, [&] {
      HDC dc = GetDC(gw);
      ObjectInterpreter(w.graph, dc);
      GdiFlush();
      ReleaseDC(gw, dc);
    });
    double drawCpu = g_cpu;
    std::string emf = out + k.name + ".emf", wmf = out + k.name + ".wmf",
                dib = out + (first ? std::string("curve") : std::string(k.name)) + ".dib";
    fprintf(stderr, "%s: exports\n", k.name);
    double emfTime = median(3, [&] { WGSavePageMeta(w.page, 2, emf.c_str()); });
    double emfCpu = g_cpu;
    double wmfTime = median(3, [&] { WGSavePageMeta(w.page, 0, wmf.c_str()); });
    double wmfCpu = g_cpu;
    double dibTime = median(3, [&] { WGSavePageDIB(w.page, 2, dib.c_str()); });
    double dibCpu = g_cpu;
    // The graph products' path: the enhanced metafile drawn into a 1600 x 1200 bitmap.
    HENHMETAFILE h = GetEnhMetaFileA(emf.c_str());
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 1600, 1200);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 1600, 1200};
    fprintf(stderr, "%s: playback\n", k.name);
    double playTime = median(3, [&] {
      FillRect(mem, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
      PlayEnhMetaFile(mem, h, &all);
      GdiFlush();
    });
    double playCpu = g_cpu;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteEnhMetaFile(h);
    if (first) {
      printf("window_draw_ms %.1f\n", draw);
      printf("emf_export_ms %.1f\n", emfTime);
      printf("dib_export_ms %.1f\n", dibTime);
      printf("emf_play_1600x1200_ms %.1f\n", playTime);
    }
    printf(
        "case %s window_ms %.1f emf_ms %.1f wmf_ms %.1f dib_ms %.1f emf_play_ms %.1f "
        "emf_bytes %ld wmf_bytes %ld\n",
        k.name, draw, emfTime, wmfTime, dibTime, playTime, fileSize(emf), fileSize(wmf));
    printf("case %s cpu: window_ms %.1f emf_ms %.1f wmf_ms %.1f dib_ms %.1f emf_play_ms %.1f\n",
           k.name, drawCpu, emfCpu, wmfCpu, dibCpu, playCpu);
    fflush(stdout);
    w.close();
    WGFreeDataSet(set, 0);
    first = false;
  }
  return 0;
}
