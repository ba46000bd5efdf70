// The rounding of axis ranges, the readout texts, unit-bracket stripping, per-mille placement
// and the quantity lists of the graph frame, as plain values.
#include "graph/AxisAutoScale.h"
#include "graph/GraphReadout.h"
#include "graph/GraphWin2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct RoundCase {
  const char* name;
  double min, max;
  bool log;
  double wantMin, wantMax, wantStep;
};

// Linear ends move outward to multiples of the step: 3..37 with step 5 becomes 0..40. Logarithmic
// ends move to powers of ten, and the step is a tenth of the resulting span: (10000 - 0.1) / 10 =
// 999.99, and for the reversed range (1 - 10) / 10 = -0.9.
const RoundCase kRoundCases[] = {
    {"linear 3..37", 3, 37, false, 0, 40, 5},
    {"linear 0..100", 0, 100, false, 0, 100, 20},
    {"linear 0.12..0.98", 0.12, 0.98, false, 0.1, 1, 0.1},
    {"both ends 0", 0, 0, false, 0, 1, 0.2},
    {"log 0.5..2000", 0.5, 2000, true, 0.1, 10000, 999.99},
    {"log within one decade tolerance", 1000, 1000.0000001, true, 1000, 10000, 900},
    {"log reversed 5..2", 5, 2, true, 10, 1, -0.9},
    {"log minimum not positive", 0, 50, true, 1, 100, 9.9},
};

TEST(RoundAxisRange, TableOfRanges) {
  for (const RoundCase& c : kRoundCases) {
    double mn = c.min, mx = c.max, step = 0;
    ASSERT_TRUE(RoundAxisRange(mn, mx, step, false, false, 4, c.log)) << c.name;
    // The tolerance scales with the expected maximum, 4e-8 for 40, since steps such as 0.1 have no
    // exact double. A new row needs a maximum other than 0, or the comparison becomes exact.
    EXPECT_NEAR(mn, c.wantMin, 1e-9 * std::fabs(c.wantMax)) << c.name;
    EXPECT_NEAR(mx, c.wantMax, 1e-9 * std::fabs(c.wantMax)) << c.name;
    EXPECT_NEAR(step, c.wantStep, 1e-9 * std::fabs(c.wantMax)) << c.name;
  }
}

// Each end moves by one percent of the value, 5 - 0.05 and 5 + 0.05. With both flags true the
// widened ends are not rounded further, unlike in the table above, which passes false.
TEST(RoundAxisRange, EmptyRangeIsWidenedBeforeTheStep) {
  double mn = 5, mx = 5, step = 0;
  ASSERT_TRUE(RoundAxisRange(mn, mx, step, true, true, 4, false));
  EXPECT_DOUBLE_EQ(mn, 4.95);
  EXPECT_DOUBLE_EQ(mx, 5.05);
}

TEST(RoundAxisRange, LogarithmicWithoutPositiveMaximumChangesNothing) {
  // The step starts at 7 so that a write to it would show even though the call returns false.
  double mn = -3, mx = 0, step = 7;
  EXPECT_FALSE(RoundAxisRange(mn, mx, step, false, false, 4, true));
  EXPECT_EQ(mn, -3);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(step, 7);
}

struct ModeCase {
  int16_t mode;
  double min, max, cfgMin, cfgMax;
  double wantMin, wantMax, wantStep;
};

TEST(RoundByScaleMode, TableOfModes) {
  // The step is 5 in every row, whether the ends are kept or rounded. The configured range decides
  // the result in the two rows of mode 2, which differ in nothing else.
  const ModeCase cases[] = {
      {0, 3, 37, 0, 0, 3, 37, 5},   // fixed (zoomed): ends kept, step computed
      {1, 3, 37, 0, 0, 0, 40, 5},   // automatic: rounded outward
      {2, 3, 37, 3, 37, 3, 37, 5},  // equal to the configured range: kept
      {2, 3, 37, 0, 10, 0, 40, 5},  // differs: rounded outward
      {3, 3, 37, 3, 37, 3, 37, 5},  // as mode 2
      {4, 3, 37, 0, 0, 3, 37, 5},   // ends kept
  };
  for (const ModeCase& c : cases) {
    double mn = c.min, mx = c.max, step = 0;
    ASSERT_TRUE(RoundByScaleMode(c.mode, mn, mx, step, c.cfgMin, c.cfgMax, false)) << c.mode;
    EXPECT_DOUBLE_EQ(mn, c.wantMin) << "mode " << c.mode;
    EXPECT_DOUBLE_EQ(mx, c.wantMax) << "mode " << c.mode;
    EXPECT_DOUBLE_EQ(step, c.wantStep) << "mode " << c.mode;
  }
}

TEST(GraphReadout, Texts) {
  // Values carry four significant digits, so 1.23456 reads 1.235.
  EXPECT_EQ(GraphReadout::Value("t", 1.23456, true), "t = 1.235");
  EXPECT_EQ(GraphReadout::Value("t", 0.0, true), "t = 0");  // a real zero is shown
  EXPECT_EQ(GraphReadout::Value("t", 0.0, false), " ");     // outside the plot
  // The name matches the last argument regardless of case, so it stands alone without a value.
  EXPECT_EQ(GraphReadout::YValue("NONE", 4.0, true, "none"), "NONE");
  EXPECT_EQ(GraphReadout::YValue("eta", 4.0, true, "none"), "eta = 4");
  // The limits are passed larger first and still come out in ascending order.
  EXPECT_EQ(GraphReadout::Range(7.5, 2.0, "t"), "2 < t < 7.5");
}

TEST(StripUnitBrackets, Cases) {
  // Blanks before a closed bracket go with it, while the one after it stays. An unclosed bracket
  // cuts the text from there on and leaves the blank before it.
  const char* cases[][2] = {
      {"Viscosity [Pa s]", "Viscosity"},
      {"A  [x] B", "A B"},
      {"Shear rate [1/s", "Shear rate "},
      {"plain", "plain"},
      {"[a][b]", ""},
  };
  for (auto& c : cases) {
    char buffer[64];
    // The text is edited in a writable copy, as a string literal must not be changed; the copy
    // holds at most 63 characters and the terminator.
    lstrcpynA(buffer, c[0], sizeof buffer);
    EXPECT_STREQ(k_GraphWin2D::StripUnitBrackets(buffer), c[1]) << c[0];
  }
}

// Odd parent sizes tell truncation from rounding: 750 * 1001 / 1000 = 750.75 gives 750, and 500 *
// 801 / 1000 = 400.5 gives 400. A parent of size 0 yields an empty rectangle.
TEST(PlaceInParent, PerMilleTruncatesTowardZero) {
  struct {
    TRect perMille;
    int w, h;
    TRect want;
  } cases[] = {
      {TRect(0, 0, 1000, 1000), 640, 480, TRect(0, 0, 640, 480)},
      {TRect(250, 0, 750, 1000), 1001, 100, TRect(250, 0, 750, 100)},
      {TRect(0, 0, 500, 1000), 801, 600, TRect(0, 0, 400, 600)},
      {TRect(250, 250, 750, 750), 1000, 1000, TRect(250, 250, 750, 750)},
      {TRect(100, 100, 900, 900), 0, 0, TRect(0, 0, 0, 0)},
  };
  for (auto& c : cases) {
    TRect r = k_GraphWin2D::PlaceInParent(c.perMille, c.w, c.h);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
}

}  // namespace
