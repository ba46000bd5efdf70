#include "charting/Decimate.h"
#include "charting/ScaleMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using wct::ScaleMap;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

ScaleMap xMap(double min, double max, bool log) { return ScaleMap{min, max, 100, 500, log}; }
ScaleMap yMap(double min, double max, bool log) { return ScaleMap{min, max, 400, 40, log}; }

}  // namespace

// Value -> device and back, against the plot-rectangle formulas (left 100, right 500; bottom
// 400, top 40): x' = (v - min)(right - left)/(max - min) + left, y' = bottom - (v - min)(bottom -
// top)/(max - min), and the log10 forms.
TEST(ScaleMap, LinearAndLogarithmicBothWays) {
  struct Case {
    ScaleMap map;
    double value, device;
  } cases[] = {
      {xMap(0, 10, false), 2.5, 200},
      {xMap(-5, 5, false), 5, 500},
      {xMap(10, 0, false), 10, 100},  // reversed range
      {yMap(0, 10, false), 2.5, 310},
      {yMap(0, 10, false), 0, 400},
      {xMap(1, 1000, true), 10, 100 + 400.0 / 3},
      {xMap(1, 1000, true), 1000, 500},
      {yMap(0.1, 10, true), 1, 220},
      {yMap(0.1, 10, true), 100, -140},  // beyond the range: extrapolated, not clamped
  };
  for (const Case& c : cases) {
    double v = c.value;
    ASSERT_TRUE(c.map.toDevice(v)) << c.value;
    EXPECT_NEAR(v, c.device, 1e-9) << c.value;
    ASSERT_TRUE(c.map.toValue(v));
    EXPECT_NEAR(v, c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
  }
}

// A logarithmic map with an end <= 0, a value <= 0 on a log map and values that are not real
// numbers are refused and left as they were.
TEST(ScaleMap, RefusesWhatItCannotMap) {
  struct Case {
    ScaleMap map;
    double value;
    bool deviceWay;
  } cases[] = {
      {xMap(0, 100, true), 10, true},    {xMap(-1, 100, true), 10, true},
      {xMap(1, 0, true), 10, true},      {xMap(0, 100, true), 200, false},
      {xMap(1, 100, true), 0, true},     {xMap(1, 100, true), -3, true},
      {xMap(0, 10, false), kNaN, true},  {xMap(0, 10, false), kInf, true},
      {xMap(0, 10, false), -kInf, true}, {xMap(5, 5, false), 5, true},
      {xMap(0, kNaN, false), 1, true},   {xMap(0, kInf, false), 150, false},
  };
  for (const Case& c : cases) {
    double v = c.value;
    bool ok = c.deviceWay ? c.map.toDevice(v) : c.map.toValue(v);
    EXPECT_FALSE(ok) << c.map.v0 << ".." << c.map.v1 << " " << c.value;
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(v));
    else
      EXPECT_EQ(v, c.value);
  }
}

TEST(Ticks, MajorTickPlacement) {
  struct Case {
    double min, max;
    bool log;
    double step;
    std::vector<double> expected;
  } cases[] = {
      {0, 10, false, 2, {0, 2, 4, 6, 8, 10}},
      {0, 1, false, 10, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},  // a step the range cannot use: nice
      {-1, 1, false, 0, {-1, -0.5, 0, 0.5, 1}},
      {0.5, 3.7, false, 1, {1, 2, 3}},
      {10, 0, false, 5, {0, 5, 10}},
      {1, 1000, true, 0, {1, 10, 100, 1000}},
      {0.05, 20, true, 0, {0.1, 1, 10}},
      {1, 1e12, true, 0, {1, 1e2, 1e4, 1e6, 1e8, 1e10, 1e12}},
      {0, 10, true, 0, {}},
      {3, 3, false, 1, {}},
      {0, kNaN, false, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> t = wct::MajorTicks(c.min, c.max, c.log, c.step);
    ASSERT_EQ(t.size(), c.expected.size()) << c.min << ".." << c.max;
    for (size_t i = 0; i < t.size(); ++i)
      EXPECT_NEAR(t[i], c.expected[i], 1e-9 * std::fabs(c.expected[i]) + 1e-12);
  }
}

TEST(Ticks, MinorTicksAndTexts) {
  std::vector<double> major = wct::MajorTicks(0, 10, false, 5);
  EXPECT_EQ(wct::MinorTicks(0, 10, false, major, 0), (std::vector<double>{1, 2, 3, 4, 6, 7, 8, 9}));
  std::vector<double> logMinor = wct::MinorTicks(1, 100, true, {1, 10, 100}, 0);
  ASSERT_EQ(logMinor.size(), 16u);
  EXPECT_DOUBLE_EQ(logMinor.front(), 2);
  EXPECT_DOUBLE_EQ(logMinor.back(), 90);

  struct Case {
    double v, step;
    int format;
    const char* text;
  } texts[] = {
      {0, 0.2, 0, "0"},       {0.4, 0.2, 0, "0.4"},       {2.5, 0.25, 0, "2.50"},
      {1500, 500, 0, "1500"}, {1500, 500, 1, "1.50e+03"}, {2e7, 1e7, 0, "2e+07"},
      {-3, 1, 0, "-3"},
  };
  for (const Case& c : texts) EXPECT_EQ(wct::TickText(c.v, c.step, c.format), c.text) << c.v;
  // Time format: seconds as hours, minutes and whole seconds, as the library's time texts read.
  const Case times[] = {{0, 600, 3, "00:00:00"},
                        {3725.9, 600, 3, "01:02:05"},
                        {360000, 1e5, 3, "100:00:00"},
                        {-30, 10, 3, "-1:-1:-30"}};
  for (const Case& c : times) EXPECT_EQ(wct::TickText(c.v, c.step, c.format), c.text) << c.v;
}

// Per-column reduction: each run of points in one pixel column keeps its first, lowest,
// highest and last point in the order they came; other devices keep every point.
TEST(PolylineBuilder, KeepsWhatThePixelsShow) {
  std::vector<POINT> out;
  wct::PolylineBuilder b(out, true);
  const double pts[][2] = {{10.2, 50}, {10.3, 20}, {10.4, 80}, {9.6, 60},  // column 10
                           {11.0, 40}, {11.1, 40},                         // column 11
                           {12.0, 30}};
  for (auto& p : pts) b.add(p[0], p[1]);
  b.flush();
  std::vector<std::pair<LONG, LONG>> got;
  for (POINT p : out) got.push_back({p.x, p.y});
  EXPECT_EQ(got, (std::vector<std::pair<LONG, LONG>>{
                     {10, 50}, {10, 20}, {10, 80}, {10, 60}, {11, 40}, {12, 30}}));

  out.clear();
  wct::PolylineBuilder exact(out, false);
  for (auto& p : pts) exact.add(p[0], p[1]);
  exact.flush();
  EXPECT_EQ(out.size(), 6u);  // only the exact repeat (11, 40) goes
}

TEST(PolylineBuilder, MillionPointsCollapseToColumns) {
  std::vector<POINT> out;
  wct::PolylineBuilder b(out, true);
  const int n = 1000000;
  for (int i = 0; i < n; ++i) b.add(i * 1600.0 / n, 600 + 500 * std::sin(i * 0.001));
  b.flush();
  EXPECT_LE(out.size(), 4u * 1601);
  EXPECT_GE(out.size(), 1600u);
}

// Tick loops end whatever the range: a step below the spacing of doubles near the axis values,
// a range one ulp wide, ranges beyond what a difference of doubles can hold, and a first minor
// tick that would lie at -infinity. Each list is short and strictly increasing.
TEST(Ticks, BoundedForAnyRange) {
  const double one = 1, big = 1e15, top = std::numeric_limits<double>::max();
  struct Case {
    double min, max, step;
    int perMajor;
  } cases[] = {
      {big, big + 1, 0, 0},
      {big, big + 1, 1e-300, 5},
      {one, std::nextafter(one, 2.0), 0, 0},
      {one, std::nextafter(one, 2.0), 1e-17, 1000000},
      {-1e308, 1e308, 0, 0},
      {-top, top, 0, 0},
      {-top, top, 1e308, 0},
      {-top, -top / 2, 0, 7},
      {0, 5e-324, 0, 0},
      {-1e-300, 1e-300, 1e-310, 3},
  };
  for (const Case& c : cases) {
    std::vector<double> major = wct::MajorTicks(c.min, c.max, false, c.step);
    std::vector<double> minor = wct::MinorTicks(c.min, c.max, false, major, c.perMajor);
    EXPECT_LE(major.size(), 1001u) << c.min << ".." << c.max;
    EXPECT_LE(minor.size(), 60u * 100u) << c.min << ".." << c.max;
    for (const std::vector<double>* list : {&major, &minor})
      for (size_t i = 0; i < list->size(); ++i) {
        EXPECT_TRUE(std::isfinite((*list)[i]));
        if (i) {
          EXPECT_GT((*list)[i], (*list)[i - 1]) << c.min << ".." << c.max;
        }
      }
  }
  // The widest range still has a few readable ticks, and so has a log axis over every decade.
  EXPECT_GE(wct::MajorTicks(-top, top, false, 0).size(), 3u);
  std::vector<double> logMajor = wct::MajorTicks(5e-324, top, true, 0);
  EXPECT_GE(logMajor.size(), 3u);
  EXPECT_LE(wct::MinorTicks(5e-324, top, true, logMajor, 0).size(), 8u * 60u);
}

// A map over the whole range of doubles: finite values land on finite device positions (the
// width max - min overflows; the map does not), and device positions map back.
TEST(ScaleMap, RangesBeyondDoubleWidth) {
  const double top = std::numeric_limits<double>::max();
  struct Case {
    ScaleMap map;
    double value, device;
  } cases[] = {
      {xMap(-1e308, 1e308, false), 0, 300},      {xMap(-1e308, 1e308, false), 1e308, 500},
      {xMap(-1e308, 1e308, false), -5e307, 200}, {yMap(-top, top, false), top, 40},
      {yMap(-top, top, false), -top, 400},       {xMap(1e-300, 1e300, true), 1, 300},
  };
  for (const Case& c : cases) {
    double v = c.value;
    ASSERT_TRUE(c.map.toDevice(v)) << c.value;
    EXPECT_NEAR(v, c.device, 1e-6) << c.value;
    ASSERT_TRUE(c.map.toValue(v));
    EXPECT_NEAR(v, c.value, 1e-9 * std::fabs(c.value) + 1e-300);
  }
  // A value far beyond a tiny range: a device position far away, but a number.
  for (double v : {top, -top, 1e-320}) {
    double d = v;
    ASSERT_TRUE(xMap(0, 1e-300, false).toDevice(d));
    EXPECT_TRUE(std::isfinite(d)) << v;
    EXPECT_LE(std::fabs(d), 1e16);
  }
  // A one-ulp range maps its ends onto the plot's edges.
  double d = std::nextafter(1.0, 2.0);
  ASSERT_TRUE(xMap(1, std::nextafter(1.0, 2.0), false).toDevice(d));
  EXPECT_EQ(d, 500);
}

namespace {

// Runs a path through the box [0, 100] x [0, 100] and returns what comes out, exactly.
std::vector<POINT> project(std::initializer_list<std::pair<double, double>> path) {
  std::vector<POINT> out;
  wct::PolylineBuilder builder(out, false);
  wct::BoxProjector box(0, 0, 100, 100, builder);
  bool first = true;
  for (auto [x, y] : path) {
    if (first)
      box.moveTo(x, y);
    else
      box.lineTo(x, y);
    first = false;
  }
  builder.flush();
  return out;
}

double area(const std::vector<POINT>& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const POINT &u = p[i], &v = p[(i + 1) % p.size()];
    a += double(u.x) * v.y - double(v.x) * u.y;
  }
  return std::fabs(a) / 2;
}

bool onBorderOrInside(POINT p) { return p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 100; }

}  // namespace

// The projection keeps a path inside its box without changing what lies inside: a line that
// passes a corner outside turns round the corner instead of cutting across the box, a line to a
// point far away keeps its direction up to the border, and a polygon keeps its area in the box.
TEST(BoxProjector, SameInsideBorderOutside) {
  using V = std::vector<std::pair<LONG, LONG>>;
  auto pairs = [](const std::vector<POINT>& pts) {
    V v;
    for (POINT p : pts) v.push_back({p.x, p.y});
    return v;
  };
  EXPECT_EQ(pairs(project({{10, 10}, {50, 60}, {90, 20}})), (V{{10, 10}, {50, 60}, {90, 20}}));
  // Past the top right corner: along the top edge to the corner, then down the right edge.
  EXPECT_EQ(pairs(project({{50, -1000}, {1000, 50}})), (V{{50, 0}, {100, 0}, {100, 50}}));
  // From the middle towards a point 1e12 away: leaves the box where the real line does.
  std::vector<POINT> away = project({{50, 50}, {1e12, 1e12 * 0.2}});
  ASSERT_GE(away.size(), 2u);
  EXPECT_EQ(away[1].x, 100);
  EXPECT_EQ(away[1].y, 60);  // y = 50 + 0.2 * (100 - 50)
  for (POINT p : away) EXPECT_TRUE(onBorderOrInside(p));
  // A triangle round the whole box fills the box; a spike out of the top keeps its part inside.
  EXPECT_NEAR(area(project({{-1000, -1000}, {3000, -1000}, {-1000, 3000}, {-1000, -1000}})), 1e4,
              1);
  EXPECT_NEAR(area(project({{50, 50}, {50, -1e12}, {60, 50}, {50, 50}})), 500, 1);
  // Values at the limits of a device coordinate stay numbers on the border.
  for (POINT p : project({{-1e15, 1e15}, {1e15, -1e15}, {50, 50}}))
    EXPECT_TRUE(onBorderOrInside(p));
}

// Per column, the lowest and highest pixel the lines light; columns outside are not counted.
TEST(ColumnEnvelope, LowestAndHighestPerColumn) {
  wct::ColumnEnvelope env(0, 9);
  env.addLine(POINT{0, 0}, POINT{4, 8});  // 2 pixels down per column
  env.addLine(POINT{6, 5}, POINT{6, 1});
  env.addLine(POINT{6, 3}, POINT{6, 9});
  env.addLine(POINT{-50, 7}, POINT{-40, 7});
  EXPECT_EQ(env.lo(0), 0);
  EXPECT_EQ(env.hi(0), 1);
  EXPECT_EQ(env.lo(2), 3);
  EXPECT_EQ(env.hi(2), 5);
  EXPECT_EQ(env.lo(4), 7);
  EXPECT_EQ(env.hi(4), 8);
  EXPECT_FALSE(env.has(5));
  EXPECT_EQ(env.lo(6), 1);
  EXPECT_EQ(env.hi(6), 9);
  EXPECT_FALSE(env.has(-45));
  EXPECT_FALSE(env.has(10));

  // Long lines in no order, against the columns worked out one by one.
  const LONG width = 300;
  wct::ColumnEnvelope fast(0, width - 1), slow(0, width - 1);
  unsigned seed = 12345;
  auto next = [&](LONG span) {
    seed = seed * 1103515245u + 12345u;
    return LONG((seed >> 8) % unsigned(span)) - 20;
  };
  for (int i = 0; i < 2000; ++i) {
    POINT a{next(width + 40), next(1000)}, b{next(width + 40), next(1000)};
    fast.addLine(a, b);
    // The same line cut into pieces of at most one column each.
    POINT l = a.x <= b.x ? a : b, r = a.x <= b.x ? b : a;
    if (l.x == r.x) {
      slow.addLine(l, r);
      continue;
    }
    double slope = double(r.y - l.y) / double(r.x - l.x);
    slow.addPoint(l);
    slow.addPoint(r);
    for (LONG e = l.x + 1; e <= r.x; ++e) {
      double y = l.y + slope * (e - 0.5 - l.x);
      LONG py = LONG(std::floor(y + 0.5));
      slow.addPoint(POINT{e - 1, py});
      slow.addPoint(POINT{e, py});
    }
  }
  for (LONG x = 0; x < width; ++x) {
    ASSERT_EQ(fast.has(x), slow.has(x)) << x;
    if (!fast.has(x)) continue;
    EXPECT_NEAR(fast.lo(x), slow.lo(x), 1) << x;
    EXPECT_NEAR(fast.hi(x), slow.hi(x), 1) << x;
  }
}

// A gap ends a polyline: the runs are counted apart, and a point equal to the last of the
// previous run still starts the next.
TEST(PolylineBuilder, RunsBetweenGaps) {
  std::vector<POINT> out;
  std::vector<DWORD> runs;
  wct::PolylineBuilder b(out, true, &runs);
  b.add(1, 1);
  b.add(2, 2);
  b.breakRun();
  b.breakRun();  // an empty run is not counted
  b.add(2, 2);
  b.add(3, 5);
  b.add(4, 1);
  b.breakRun();
  EXPECT_EQ(runs, (std::vector<DWORD>{2, 3}));
  EXPECT_EQ(out.size(), 5u);
  // NaN and values beyond LONG are never converted as they are.
  out.clear();
  wct::PolylineBuilder exact(out, false);
  exact.add(std::nan(""), 1e300);
  exact.add(-1e300, 5);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[0].y, 1000000000);
  EXPECT_EQ(out[1].x, -1000000000);
}
