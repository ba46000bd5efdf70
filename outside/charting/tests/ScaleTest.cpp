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
