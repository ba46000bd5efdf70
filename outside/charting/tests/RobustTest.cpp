// The engine under any input: axes and data at the limits of doubles, curves that jump across
// the plot, values beyond their axes, and a fuzz of data sets and ranges. Every paint must end
// (a hang is caught by the test's time-out), and nothing may land outside its graph on any
// device.
#include "Pictures.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace testpic;
using testhost::Window;

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
const COLORREF kPageColour = RGB(0, 200, 200);  // no graph draws in it
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A page of width x height whose one graph lies at the given page fractions.
struct OneGraph {
  Window w;
  WGGraphDesc* g = nullptr;
  bool open(int width, int height, double l, double t, double r, double b) {
    if (!w.open(width, height, "Robustness", nullptr)) return false;
    g = w.addGraph(l, t, r, b);
    WGDeleteGraph(w.graph);
    w.page->background = kPageColour;
    return g != nullptr;
  }
  // Objects are made on a device context of the graph window, as inside a paint.
  template <typename F>
  void make(F f) {
    HWND gw = WGGetGraphWindow(g);
    HDC dc = GetDC(gw);
    f(g, dc);
    ReleaseDC(gw, dc);
  }
};

// Pixels that are not the page's colour outside [l, r) x [t, b) widened by `slack`.
int strayPixels(const Picture& p, int l, int t, int r, int b, int slack) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      bool inside = x >= l - slack && x < r + slack && y >= t - slack && y < b + slack;
      if (!inside && p.at(x, y) != kPageColour) ++n;
    }
  return n;
}

int countColour(const Picture& p, COLORREF c, int l, int t, int r, int b) {
  int n = 0;
  for (int y = std::max(t, 0); y < std::min(b, p.height); ++y)
    for (int x = std::max(l, 0); x < std::min(r, p.width); ++x) n += p.at(x, y) == c;
  return n;
}

}  // namespace

// Axes from 1e15 to 1e15 + 1 and one ulp wide, with steps below the spacing of their values and
// a million minor ticks asked for: the tick loops end and the axes are drawn.
TEST(Robustness, TickLoopsEndOnDegenerateAxes) {
  OneGraph s;
  ASSERT_TRUE(s.open(300, 200, 0, 0, 1, 1));
  s.make([](WGGraphDesc* g, HDC dc) {
    WGScalePlotArea(g, 1e15, 1, 1e15 + 1, std::nextafter(1.0, 2.0));
    WGSetLineStyle(g, dc, 0, 1, 0);
    int xa = WGDrawXAxis(g, dc, 1e-300, 5, 0);
    int ya = WGDrawYAxis(g, dc, 0, 1000000, 0);
    WGLabelAxis(g, dc, xa, 0, 0, 0, 0, 0);
    WGLabelAxis(g, dc, ya, 0, 1, 0, 0, 0);
    WGToggleGrid(g, xa, 3, 1);
    WGToggleGrid(g, ya, 3, 1);
  });
  for (Device d : kDevices) {
    Picture p = Render(s.w.page, d, 300, 200);
    ASSERT_EQ(p.width, 300) << NameOf(d);
    // The X axis line along the plot's bottom (0.85 of the height).
    EXPECT_GT(countColour(p, RGB(0, 0, 0), 60, 168, 240, 173), 100) << NameOf(d);
  }
}

// Axes over the whole range of doubles (max - min is infinite): a filled two-point curve across
// the middle fills the plot's lower half and nothing else.
TEST(Robustness, WidestRangeFilledCurve) {
  OneGraph s;
  ASSERT_TRUE(s.open(400, 300, 0, 0, 1, 1));
  const double x[] = {-1e308, 1e308}, y[] = {0, 0};
  int set = WGDefineDataSetPtr("widest", x, y, 2);
  s.make([&](WGGraphDesc* g, HDC dc) {
    WGScalePlotArea(g, -DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX);
    WGSetLineStyle(g, dc, 0, 1, 0);
    WGDrawXAxis(g, dc, 0, 0, 0);
    WGDrawYAxis(g, dc, 0, 0, 0);
    WGSetLineStyle(g, dc, 0, 1, 12);
    int curve = WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
    WGChangeObjFill(g, curve, 1);
  });
  // Plot: 0.2..0.8 x 0.1..0.85 of 400 x 300, the curve at its middle row 142.5.
  for (Device d : kDevices) {
    Picture p = Render(s.w.page, d, 400, 300);
    ASSERT_EQ(p.width, 400) << NameOf(d);
    // The ends -1e308 and 1e308 lie at 0.22 and 0.78 of the plot: columns 133 and 267.
    EXPECT_EQ(p.at(140, 200), kRed) << NameOf(d);  // below the curve
    EXPECT_EQ(p.at(260, 200), kRed) << NameOf(d);
    EXPECT_NE(p.at(200, 100), kRed) << NameOf(d);  // above it
    EXPECT_NE(p.at(120, 200), kRed) << NameOf(d);  // beside it
    EXPECT_NE(p.at(280, 200), kRed) << NameOf(d);
    int outside = countColour(p, kRed, 0, 0, 400, 300) - countColour(p, kRed, 79, 29, 322, 257);
    EXPECT_EQ(outside, 0) << NameOf(d);
  }
  WGFreeDataSet(set, 0);
}

// A filled curve of 10^5 points alternating between two pixel columns: drawn as the columns show
// it, from the curve's top down to the plot's bottom in those columns and nowhere else.
TEST(Robustness, FilledCurveAlternatingBetweenColumns) {
  OneGraph s;
  ASSERT_TRUE(s.open(400, 300, 0, 0, 1, 1));
  const int n = 100000;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    x[size_t(i)] = 50 + (i % 2) * 0.4;  // a plot of 240 pixels over 0..100: 1 pixel apart
    y[size_t(i)] = std::sin(i * 0.37);
  }
  int set = WGDefineDataSetPtr("alternating", x.data(), y.data(), n);
  s.make([&](WGGraphDesc* g, HDC dc) {
    WGScalePlotArea(g, 0, -2, 100, 2);
    WGSetLineStyle(g, dc, 0, 1, 0);
    WGDrawXAxis(g, dc, 0, 0, 0);
    WGDrawYAxis(g, dc, 0, 0, 0);
    WGSetLineStyle(g, dc, 0, 1, 12);
    int curve = WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
    WGChangeObjFill(g, curve, 1);
  });
  // x = 50 lies at column 200; y = 1 at row 86, y = -1 at row 199, the plot's bottom at 255.
  for (Device d : kDevices) {
    Picture p = Render(s.w.page, d, 400, 300);
    ASSERT_EQ(p.width, 400) << NameOf(d);
    EXPECT_EQ(p.at(200, 90), kRed) << NameOf(d);
    EXPECT_EQ(p.at(200, 240), kRed) << NameOf(d);
    EXPECT_NE(p.at(200, 80), kRed) << NameOf(d);
    int stray = countColour(p, kRed, 0, 0, 196, 300) + countColour(p, kRed, 206, 0, 400, 300);
    EXPECT_EQ(stray, 0) << NameOf(d);
  }
  WGFreeDataSet(set, 0);
}

// Two graphs side by side: the right one has no room for its Y labels and draws a polyline and a
// curve whose values lie far beyond its axes, all in blue. On every device the left graph
// stays free of blue.
TEST(Robustness, EachGraphStaysInItsRectangle) {
  Window w;
  ASSERT_TRUE(w.open(400, 300, "Two graphs", nullptr));
  WGGraphDesc* left = w.addGraph(0, 0, 0.5, 1);
  WGGraphDesc* right = w.addGraph(0.5, 0, 1, 1);
  ASSERT_TRUE(left && right);
  WGDeleteGraph(w.graph);
  const double px[] = {-1e6, 0.5, 1e6}, py[] = {0.5, 5e6, 0.5};
  const double cx[] = {-50, 0.5, 60}, cy[] = {-3e6, 1e7, 2e7};
  int set = WGDefineDataSetPtr("beyond", cx, cy, 3);
  HWND gw = WGGetGraphWindow(right);
  HDC dc = GetDC(gw);
  WGSetPlotArea(right, dc, 0.02, 0.1, 0.98, 0.85, 7);
  WGScalePlotArea(right, 0, 0, 1, 1e7);
  int xa = WGDrawXAxis(right, dc, 0, 0, 0);
  int ya = WGDrawYAxis(right, dc, 0, 0, 0);
  WGSetTextByName(kBlue, "Arial", 14, 0);
  WGLabelAxis(right, dc, ya, 0, 0, 0, 0, 0);
  WGSetLineStyle(right, dc, 0, 3, kBlue);
  ASSERT_GT(WGPolylineX(right, dc, xa, ya, px, py, 3, 0, kBlue, 3, 6, kBlue, 1, 1, 0, 0), 0);
  ASSERT_GT(WGLineMarkerPlot(right, dc, set, 1, kBlue, 6, 1), 0);
  ReleaseDC(gw, dc);
  for (Device d : kDevices) {
    Picture p = Render(w.page, d, 400, 300);
    ASSERT_EQ(p.width, 400) << NameOf(d);
    EXPECT_EQ(countColour(p, kBlue, 0, 0, 199, 300), 0) << NameOf(d);
    EXPECT_GT(countColour(p, kBlue, 200, 0, 400, 300), 100) << NameOf(d);  // it was drawn
  }
  WGFreeDataSet(set, 0);
}

namespace {

// Values that break naive arithmetic: the ends of doubles, the smallest ones, ranges one ulp
// wide, and the ordinary.
const double kPool[] = {0,       1,         -1,     1e-300, -1e-300,  1e300,           -1e300,
                        DBL_MAX, -DBL_MAX,  5e-324, 1e15,   1e15 + 1, 1 + DBL_EPSILON, 100,
                        1e-5,    -12345.678};

struct Fuzz {
  std::mt19937 rng{20261215u};
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  int below(int n) { return int(rng() % unsigned(n)); }
  double pick() { return kPool[below(int(sizeof kPool / sizeof kPool[0]))]; }
  // A value for an axis from lo to hi: mostly inside, else beyond it, extreme or no value.
  double value(double lo, double hi) {
    int kind = below(20);
    if (kind < 12) return 2 * (lo / 2 + uniform(0, 1) * (hi / 2 - lo / 2));
    if (kind < 15) return 2 * (lo / 2 + uniform(-1e6, 1e6) * (hi / 2 - lo / 2));
    if (kind < 17) return pick();
    if (kind < 18) return kNaN;
    return below(2) ? kInf : -kInf;
  }
};

}  // namespace

// A fuzz of graphs: ranges from the pool (linear or logarithmic, reversed, empty), plot areas
// beyond the graph, data sets of up to 10^5 values of every kind in any order, every line style,
// width, fill, spline and marker, and polylines in axis values and graph units. On every device
// each paint ends and leaves the page outside the graph untouched.
TEST(Robustness, FuzzedDataAndRangesStayInTheGraph) {
  OneGraph s;
  ASSERT_TRUE(s.open(320, 240, 0.25, 0.25, 0.75, 0.75));
  // The graph's rectangle on the page: 80..240 x 60..180.
  Fuzz f;
  std::vector<int> made;
  std::vector<int> sets;
  for (int round = 0; round < 40; ++round) {
    for (int id : made) WGDeleteObject(s.g, id);
    for (int id : sets) WGFreeDataSet(id, 0);
    made.clear();
    sets.clear();
    double x0 = f.pick(), x1 = f.below(3) ? f.pick() : x0 * f.uniform(0.5, 2);
    double y0 = f.pick(), y1 = f.pick();
    bool logX = f.below(4) == 0, logY = f.below(4) == 0;
    if (logX) x0 = std::fabs(x0), x1 = std::fabs(x1);
    if (logY) y0 = std::fabs(y0), y1 = std::fabs(y1);
    const int sizes[] = {0, 1, 2, 3, 10, 1000, 20000, 100000};
    int n = sizes[f.below(round % 10 == 9 ? 8 : 7)];
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      x[size_t(i)] = f.value(std::min(x0, x1), std::max(x0, x1));
      y[size_t(i)] = f.value(std::min(y0, y1), std::max(y0, y1));
    }
    if (f.below(2)) std::sort(x.begin(), x.end());
    int set = WGDefineDataSetPtr("fuzz", x.data(), y.data(), n);
    sets.push_back(set);
    std::ostringstream what;
    what << "round " << round << ": x " << x0 << ".." << x1 << (logX ? " log" : "") << ", y " << y0
         << ".." << y1 << (logY ? " log" : "") << ", " << n << " points";
    s.make([&](WGGraphDesc* g, HDC dc) {
      double l = f.uniform(-0.5, 1.5), t = f.uniform(-0.5, 1.5);
      if (f.below(2)) l = 0.15, t = 0.1;
      WGSetPlotArea(g, dc, l, t, l + f.uniform(-0.3, 1), t + f.uniform(-0.3, 1), 7);
      WGScalePlotArea(g, x0, y0, x1, y1);
      WGSetLineStyle(g, dc, 0, 1, 0);
      int xa = WGDrawXAxis(g, dc, f.below(2) ? f.pick() : 0, f.below(3) ? 0 : 1000000, 0);
      int ya = WGDrawYAxis(g, dc, f.below(2) ? f.pick() : 0, f.below(3) ? 0 : 7, 0);
      if (logX) WGChangeAxisScale(g, xa, 1, 0);
      if (logY) WGChangeAxisScale(g, ya, 1, 0);
      WGToggleGrid(g, xa, 3, f.below(2));
      WGToggleGrid(g, ya, 3, f.below(2));
      WGSetTextByName(kBlue, "Arial", 4 + f.below(30), 0);
      made.push_back(WGLabelAxis(g, dc, xa, 0, int16_t(f.below(2)), 0, 0, 0));
      made.push_back(WGLabelAxis(g, dc, ya, 0, int16_t(f.below(2)), 0, 0, 0));
      made.push_back(WGTitleAxis(g, dc, ya, 0, "A title longer than the graph is high"));
      WGSetLineStyle(g, dc, f.below(6), 1 + f.below(5), 12);
      int curve = WGLineMarkerPlot(g, dc, set, 1, 9, 1 + f.below(20), f.below(2));
      WGConnectCurveAxes(g, curve, xa, ya);
      if (f.below(2)) WGChangeObjFill(g, curve, 1);
      if (f.below(4) == 0) WGToggleSpline(g, curve, 1);
      if (f.below(3) == 0) WGChangeMarkerType(g, curve, f.below(8), 1 + f.below(20), f.below(2));
      int m = std::min(n, 1000);
      made.push_back(WGPolylineX(g, dc, xa, ya, x.data(), y.data(), m, f.below(6), 13,
                                 1 + f.below(5), 6, 13, f.below(8), 1, 0, 0));
      std::vector<double> nx(static_cast<size_t>(m)), ny(static_cast<size_t>(m));
      for (int i = 0; i < m; ++i)
        nx[size_t(i)] = f.uniform(-2, 3), ny[size_t(i)] = f.uniform(-2, 3);
      made.push_back(WGPolylineNormX(g, dc, nx.data(), ny.data(), m, 0, 2, 1 + f.below(5), 6, 2,
                                     f.below(8), 1, 0, 0));
      made.push_back(curve);
      made.push_back(xa);
      made.push_back(ya);
    });
    for (Device d : kDevices) {
      Picture p = Render(s.w.page, d, 320, 240);
      ASSERT_EQ(p.width, 320) << NameOf(d) << " " << what.str();
      int slack = d == Device::Emf || d == Device::Wmf ? 2 : 1;
      EXPECT_EQ(strayPixels(p, 80, 60, 240, 180, slack), 0) << NameOf(d) << " " << what.str();
    }
  }
  for (int id : sets) WGFreeDataSet(id, 0);
}
