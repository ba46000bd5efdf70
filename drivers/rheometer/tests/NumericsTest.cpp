// Numerical routines, the regression buffer, the wave analysis and the sensor
// record's persistent form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <rw/rwfile.h>
#include <rw/vstream.h>

#include "DevMeas.h"
#include "Numerics.h"
#include "SensorRecord.h"
#include "testing/Paths.h"

using namespace rheo;

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(RegressionBuffer, SlidingWindowSlopeAndSpacing) {
  DevMeas::k_buffer b(3);
  // Four points enter a window of three, so (0, 0) falls out and (1, 2), (2, 4), (3, 6) remain.
  for (int i = 0; i < 4; ++i) b.Add(i, 2.0 * i);
  EXPECT_EQ(b.Count(), 3);
  // The start values differ from the expected slope, so a Fit that returned true without writing
  // its result would show.
  double slope = -1, second = -1;
  ASSERT_TRUE(b.Fit(&slope, &second, 1));
  EXPECT_DOUBLE_EQ(slope, 2.0);

  // The window drops the oldest point: a line after a jump is fitted exactly.
  b.Add(4, 100.0);
  // With this point and the next, three additions have replaced the whole window. Nothing from
  // before the jump from 6 to 100 is left to tilt the line.
  b.Add(5, 102.0);
  b.Add(6, 104.0);
  ASSERT_TRUE(b.Fit(&slope, &second, 1));
  EXPECT_NEAR(slope, 2.0, 1e-9);

  // Resize throws the points away, so a caller has to gather at least three again before Fit gives
  // a slope.
  b.Resize(5);
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.Spacing(), 0.0f);
  EXPECT_FALSE(b.Fit(&slope, &second, 1)) << "fewer than 3 points";

  DevMeas::k_buffer s(10);
  s.SetSpacing(0.5f);
  s.Add(1.0, 0.0);  // the first point is always taken
  // Spacing counts from the last point taken, not the last one offered. 1.3 is only 0.3 past 1.0
  // and is dropped; 1.6 is 0.6 past 1.0 and is taken, although it is 0.3 past the dropped one.
  s.Add(1.3, 0.0);
  EXPECT_EQ(s.Count(), 1);
  s.Add(1.6, 0.0);
  EXPECT_EQ(s.Count(), 2);
}

// The poll's window by speed: the first choice after the buffer was emptied
// keeps the readings of the fit just begun when they fit in it; any later
// change empties it.
TEST(RegressionBuffer, FirstWindowOfAFitKeepsItsReadings) {
  // The cases cover a larger and a smaller window. Twenty readings do not fit in a window of 15,
  // so none is kept, not even the newest 15. Choosing the size the buffer already has keeps the
  // readings too.
  const struct {
    int capacity, points, window, kept;
  } cases[] = {{100, 3, 15, 3}, {15, 15, 25, 15}, {25, 20, 15, 0}, {15, 15, 15, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.points << " points of " << c.capacity << " to " << c.window);
    DevMeas::k_buffer b(c.capacity);
    for (int i = 0; i < c.points; ++i) b.Add(i, 3.0 * i);
    b.SetWindow(c.window);
    EXPECT_EQ(b.Capacity(), c.window);
    EXPECT_EQ(b.Count(), c.kept);
    double slope = 0.0, second = 0.0;
    // The new points carry on the same line at the next x. Thirty are more than the largest window
    // tried, so the buffer is full at its new size whatever was kept before.
    for (int i = 0; i < 30; ++i) b.Add(c.points + i, 3.0 * (c.points + i));
    EXPECT_EQ(b.Count(), c.window) << "the window slides at its new size";
    ASSERT_TRUE(b.Fit(&slope, &second, 1));
    EXPECT_NEAR(slope, 3.0, 1e-9);
    if (c.kept == 0) continue;  // emptied: the next choice is again a first one
    // The second choice must differ from the current size to count as a change: 15 goes to 25, and
    // 25 goes to 15.
    b.SetWindow(c.window == 15 ? 25 : 15);
    EXPECT_EQ(b.Count(), 0) << "a later change empties it";
  }
  DevMeas::k_buffer b(15);
  for (int i = 0; i < 5; ++i) b.Add(i, i);
  // Asking for the size already set still uses up the first choice. Clear gives it back, which is
  // why the change to 100 further down keeps its three points.
  b.SetWindow(15);
  b.Clear();
  for (int i = 0; i < 3; ++i) b.Add(i, i);
  b.SetWindow(100);
  EXPECT_EQ(b.Count(), 3) << "emptied, the next fit is one just begun";
}

TEST(RegressionBuffer, QuadraticFitGivesSlopeAtNewestPoint) {
  DevMeas::k_buffer b(15);
  for (int x = -3; x <= 3; ++x) b.Add(x, x * x);
  double first = 0, second = 0;
  ASSERT_TRUE(b.Fit(&first, &second, 2));
  // For y = x^2 the newest point is x = 3, where the slope is 2 * 3 = 6. The second output is the
  // second derivative, 2, and not the coefficient of x^2, which is 1.
  EXPECT_NEAR(first, 6.0, 1e-9);
  EXPECT_NEAR(second, 2.0, 1e-9);

  // All points at one x: the normal equations are singular: slope 0.
  DevMeas::k_buffer flat(15);
  // Five different y values share x = 1, so no slope exists. Fit still returns true and overwrites
  // the 7 in the output with 0, so callers cannot tell this case by the return value.
  for (int i = 0; i < 5; ++i) flat.Add(1.0, i);
  float f1 = 7, f2 = 7;
  ASSERT_TRUE(flat.Fit(&f1, &f2, 2));
  EXPECT_EQ(f1, 0.0f);
}

// Points far from zero (ten hours of time, thousands of radians), slid
// through the window for a day's worth of readings: the slope, and for
// order 2 the second derivative, stay those of the curve.
TEST(RegressionBuffer, FitsStayPreciseFarFromZeroOverLongRuns) {
  const struct {
    int order;
    double x0, y0, slope, curvature;  // y = y0 + slope (x - x0) + curvature (x - x0)^2 / 2
  } cases[] = {{1, 36000.0, 18000.0, 0.005, 0.0},
               {1, 36000.0, -2.5e5, -40.0, 0.0},
               {2, 36000.0, 18000.0, 0.5, 2e-4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << ", slope " << c.slope);
    DevMeas::k_buffer b(15);
    double worst = 0.0;
    // A million points 0.093 apart span 93,000 units of x. Rounding errors carried from one step
    // to the next would have time to build up and show.
    for (int i = 0; i < 1000000; ++i) {
      const double dx = i * 0.093;
      b.Add(c.x0 + dx, c.y0 + c.slope * dx + c.curvature * dx * dx / 2);
      double first = 0, second = 0;
      // Fitting at every point would be slow. 997 shares no factor with the window of 15, so the
      // checks meet the window at changing stages of its refilling. At i = 0 there is a single
      // point, Fit refuses and the loop moves on.
      if (i % 997 != 0 || !b.Fit(&first, &second, c.order)) continue;
      // The derivative at the newest point, the one Fit reports. In the third case it grows from
      // 0.5 to about 0.5 + 2e-4 * 93,000 = 19.1, so the error is taken relative to the current
      // slope.
      const double expected = c.slope + c.curvature * dx;
      worst = std::max(worst, std::fabs(first - expected) / std::fabs(expected));
      if (c.order == 2) {
        ASSERT_NEAR(second, c.curvature, c.curvature * 1e-3) << "point " << i;
      }
    }
    EXPECT_LT(worst, 1e-6) << "worst relative error of the slope";
  }
}

TEST(Numerics, LinearAlgebraReportsSingularMatrices) {
  // Rows and columns are numbered from 1. The second row is twice the first, so the determinant is
  // 1 * 4 - 2 * 2 = 0.
  Matrix a(2, 2);
  a[1][1] = 1;
  a[1][2] = 2;
  a[2][1] = 2;
  a[2][2] = 4;
  int index[4];
  double sign;
  EXPECT_FALSE(LUDecompose(a, 2, index, &sign));

  // The same singular values in a matrix of their own, because the solvers work in place.
  // GaussJordan reports the failure as -1, where LUDecompose returns false.
  Matrix g(2, 2), b(2, 1);
  g[1][1] = 1;
  g[1][2] = 2;
  g[2][1] = 2;
  g[2][2] = 4;
  EXPECT_EQ(GaussJordan(g, 2, b, 1), -1);

  Matrix m(3, 3);
  double values[3][3] = {{2, 1, 1}, {1, 3, 2}, {1, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i + 1][j + 1] = values[i][j];
  // Element 0 is a filler, since the routines count from 1. LUBackSubstitute needs the factors and
  // the row order that LUDecompose left in m and index, and it overwrites the right-hand side with
  // the solution.
  double rhs[4] = {0, 4, 5, 6};
  ASSERT_TRUE(LUDecompose(m, 3, index, &sign));
  LUBackSubstitute(m, 3, index, rhs);
  // 2x + y + z = 4, x + 3y + 2z = 5, x = 6
  EXPECT_NEAR(rhs[1], 6.0, 1e-9);
  // With x = 6 the other equations become y + z = -8 and 3y + 2z = -1, which gives y = 15 and z =
  // -23.
  EXPECT_NEAR(rhs[2], 15.0, 1e-9);
  EXPECT_NEAR(rhs[3], -23.0, 1e-9);
}

TEST(Numerics, LevenbergMarquardtFitsAndRefusesSingularProblems) {
  // y = a1 + a2 x, exact data.
  double x[7], y[7], sig[7];
  // The arrays have seven elements because the fit reads 1 to 6; element 0 stays unset.
  for (int i = 1; i <= 6; ++i) {
    x[i] = i;
    y[i] = 3.0 + 0.5 * i;
    sig[i] = 1.0;
  }
  // A model returns its value and its derivative with respect to each parameter, both at xv.
  // Parameters and derivatives are also numbered from 1.
  FitModel line = [](double xv, const double* a, double* yv, double* dyda, int) {
    *yv = a[1] + a[2] * xv;
    dyda[1] = 1.0;
    dyda[2] = xv;
  };
  double a[3] = {0, 1.0, 1.0};
  int list[3] = {0, 1, 2};
  Matrix covar(2, 2), alpha(2, 2);
  // A negative lambda begins a fit. The calls after it pass lambda back as FitStep left it, on the
  // same object, and a lambda of 0 makes the closing call.
  double chisq = 0, lambda = -1;
  LevenbergMarquardt fit;
  ASSERT_TRUE(fit.FitStep(x, y, sig, 6, a, 2, list, 2, covar, alpha, &chisq, line, &lambda));
  // The line is found early in these steps. The remaining ones check that FitStep keeps returning
  // true when there is nothing left to improve.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(fit.FitStep(x, y, sig, 6, a, 2, list, 2, covar, alpha, &chisq, line, &lambda));
  EXPECT_NEAR(a[1], 3.0, 1e-6);
  EXPECT_NEAR(a[2], 0.5, 1e-6);
  lambda = 0;
  EXPECT_TRUE(fit.FitStep(x, y, sig, 6, a, 2, list, 2, covar, alpha, &chisq, line, &lambda));

  // A parameter the model does not depend on: the curvature matrix is
  // singular. The step is refused and the parameters keep their values.
  FitModel blind = [](double xv, const double* a, double* yv, double* dyda, int) {
    *yv = a[1] * xv;
    dyda[1] = xv;
    // A derivative of zero everywhere leaves the second row and column of the curvature matrix
    // zero, and scaling the diagonal by 1 + lambda cannot change that.
    dyda[2] = 0.0;
  };
  double b[3] = {0, 1.0, 7.0};
  lambda = -1;
  LevenbergMarquardt singular;
  EXPECT_FALSE(singular.FitStep(x, y, sig, 6, b, 2, list, 2, covar, alpha, &chisq, blind, &lambda));
  EXPECT_TRUE(singular.Singular());
  EXPECT_EQ(b[1], 1.0);
  EXPECT_EQ(b[2], 7.0);

  // A parameter listed twice ends the fit before anything is computed.
  int twice[3] = {0, 1, 1};
  // lambda goes back to -1 and a new object is used, so the refusal comes from the doubled index
  // and not from the singular fit before it.
  lambda = -1;
  LevenbergMarquardt invalid;
  EXPECT_FALSE(invalid.FitStep(x, y, sig, 6, b, 2, twice, 2, covar, alpha, &chisq, line, &lambda));
}

// The equation solved has no linear term: a y^3 + b y^2 + c = 0. Where several real roots exist
// the largest is expected, as with y^2 (y - 6), whose roots are 0 and 6.
TEST(Numerics, SolveCubicFindsTheRealRoot) {
  struct Case {
    double a, b, c, root;
  } cases[] = {
      {1, 1, -2, 1.0},  // one real root
      {1, 3, -4, 1.0},  // (y - 1)(y + 2)^2: a double root; the largest root is 1
      {1, 0, -8, 2.0},  // y^3 = 8
      {1, -6, 0, 6.0},  // y^2 (y - 6)
      {0, 2, -8, 2.0},  // no cubic term
  };
  for (const Case& c : cases) {
    CubicRoot r = SolveCubic(c.a, c.b, c.c);
    EXPECT_TRUE(r.found) << c.a << " " << c.b << " " << c.c;
    EXPECT_NEAR(r.y, c.root, 1e-9) << c.a << " " << c.b << " " << c.c;
    // Putting the root back into the equation checks the solver independently of the table.
    EXPECT_NEAR(c.a * r.y * r.y * r.y + c.b * r.y * r.y + c.c, 0.0, 1e-9);
  }
}

TEST(Numerics, StdDevAndSpline) {
  const float one[] = {3.0f};
  // A single value gives 0 instead of a division by n - 1 = 0.
  EXPECT_EQ(StdDev(one, 3.0f, 1), 0.0f);
  const float v[] = {2, 4, 4, 4, 5, 5, 7, 9};
  // The mean is passed in. The squared deviations from 5 add up to 32, and sqrt(32 / 7) = 2.138;
  // dividing by 8 would give 2.
  EXPECT_NEAR(StdDev(v, 5.0f, 8), 2.138f, 1e-3f);

  // Two points: a straight segment, also outside the interval.
  float x[3] = {0, 1, 3}, y[3] = {0, 2, 6}, y2[3] = {};
  // The end slopes of 2 equal the slope of the segment from (1, 2) to (3, 6), so the spline has no
  // curvature and continues as y = 2x on both sides.
  SplineSecondDerivatives(x, y, 2, 2.0f, 2.0f, y2);
  float out = 0;
  ASSERT_TRUE(SplineInterpolate(x, y, y2, 2, 2.0f, &out));
  EXPECT_NEAR(out, 4.0f, 1e-5f);
  ASSERT_TRUE(SplineInterpolate(x, y, y2, 2, -1.0f, &out));
  EXPECT_NEAR(out, -2.0f, 1e-5f);
  // Both knots lie at x = 1, so the interval has no width to divide by and the call is refused.
  float same[3] = {0, 1, 1};
  EXPECT_FALSE(SplineInterpolate(same, y, y2, 2, 1.0f, &out));
}

// A DevMeas without instrument: the numerics of the measuring layer.
class WaveDevice : public DevMeas {
 public:
  using DevMeas::DevMeas;
  bool Open() override { return false; }
  uint32_t CheckDeviceError(const char*, char*, uint8_t) override { return 0; }
  bool GetLimit(int32_t type, float* lower, float* upper) override {
    switch (type) {
      case 17:
        *lower = 999, *upper = 10;
        return true;
      case 22:
        *lower = 73.1f, *upper = 73.1f;
        return true;
      case 24:
        // Without this limit SetMultiWave refuses, so the flag lets one device play a model with
        // and without multiwave.
        if (!multiwave) return false;
        *lower = 0.1f, *upper = 1000;
        return true;
      default:
        return false;
    }
  }
  bool multiwave = false;
  int sent = 0;
  // Takes the place of a transfer to an instrument: it counts the call and reports success, as
  // ++sent is above 0 from the first call on.
  bool MultiWaveSendTable() override { return ++sent > 0; }
  bool MultiWaveStart() override { return true; }
};

// The descriptor belongs to the fixture, so it outlives the devices that the test bodies create
// with a pointer to it.
class MeasuringLayer : public ::testing::Test {
 protected:
  struct Descriptor : DeviceDescriptor {
    uint16_t isA() const override { return 1; }
    int GetLinkText(char*, int) const override { return 0; }
  } descriptor;
};

TEST_F(MeasuringLayer, AnalyseWaveAgainstItselfAndShiftedCopies) {
  WaveDevice d(&descriptor);
  const int n = 64;
  float x[n], y[n];
  ASSERT_TRUE(d.MakeSineTable(x, n, 2.0f));
  // The peak sits at index 15, a quarter period at 16 of 64 steps, so the table starts one step
  // after the zero crossing.
  EXPECT_NEAR(x[n / 4 - 1], 2.0f, 1e-6f);
  float ax, mx, ay, my, phase;
  ASSERT_TRUE(d.AnalyseWave(x, x, n, &ax, &mx, &ay, &my, &phase));
  EXPECT_NEAR(ax, 2.0f, 1e-5f);
  EXPECT_NEAR(ay, 2.0f, 1e-5f);
  EXPECT_NEAR(mx, 0.0f, 1e-6f);
  // The expected phase carries a constant shift of half a sample step: pi / 64 = 0.049 rad, even
  // for a wave against itself. The shifted wave below therefore reads 0.4 - 0.049 = 0.351.
  EXPECT_NEAR(phase, -kPi / n, 1e-6);

  // y leads x by 0.4 rad; both carry an offset.
  for (int i = 0; i < n; ++i) {
    double t = 2 * kPi * i / n;
    x[i] = static_cast<float>(1.5 * std::sin(t) + 3.0);
    y[i] = static_cast<float>(0.5 * std::sin(t + 0.4) - 1.0);
  }
  ASSERT_TRUE(d.AnalyseWave(x, y, n, &ax, &mx, &ay, &my, &phase));
  EXPECT_NEAR(ax, 1.5f, 1e-5f);
  EXPECT_NEAR(mx, 3.0f, 1e-5f);
  EXPECT_NEAR(ay, 0.5f, 1e-5f);
  EXPECT_NEAR(my, -1.0f, 1e-5f);
  EXPECT_NEAR(phase, 0.4 - kPi / n, 1e-5);

  float zeros[n] = {};
  // y is still a proper wave here, so the refusal comes from the flat x alone.
  EXPECT_FALSE(d.AnalyseWave(zeros, y, n, &ax, &mx, &ay, &my, &phase));
}

TEST_F(MeasuringLayer, FrequencyAvoidance) {
  WaveDevice d(&descriptor);
  float f = 48.0f;
  // The return value is true when the frequency was left alone. 146.2 is twice the 73.1 that
  // GetLimit gives for type 22; a third of it is 48.73, close to 48, and the result lies 5 % below
  // that, at 46.30.
  EXPECT_FALSE(d.AdjustFrequency(&f)) << "moved";
  EXPECT_NEAR(f, 146.2 / 3 * 0.95, 1e-3);
  f = 60.0f;
  EXPECT_TRUE(d.AdjustFrequency(&f));
  EXPECT_EQ(f, 60.0f);
  f = 5.0f;  // not above the lower threshold
  EXPECT_TRUE(d.AdjustFrequency(&f));
  EXPECT_EQ(f, 5.0f);
}

TEST_F(MeasuringLayer, MultiWaveFrequencyList) {
  WaveDevice d(&descriptor);
  MultiWaveRecord r{};
  r.start = 1.0f;
  r.end = 100.0f;
  r.count = 3;
  r.spacing = 1;
  EXPECT_FALSE(d.SetMultiWave(&r)) << "no limit 24 in the model";
  MultiWaveRecord back{};
  // The refused set-up is stored all the same, so these values do not prove that a multiwave run
  // was accepted.
  ASSERT_TRUE(d.GetMultiWaveParms(&back));
  EXPECT_EQ(back.count, 3);
  EXPECT_EQ(back.end, 100.0f);

  d.multiwave = true;
  ASSERT_TRUE(d.SetMultiWave(&r));
  // SetMultiWave writes to the caller's record: step was 0 when it was passed in.
  EXPECT_FLOAT_EQ(r.step, 0.1f);
  const float* list = d.MultiWave().list;
  ASSERT_NE(list, nullptr);
  // Spacing 1 gives equal ratios: from 1 to 100 in two steps the factor is sqrt(100) = 10.
  EXPECT_NEAR(list[0], 1.0f, 1e-4f);
  EXPECT_NEAR(list[1], 10.0f, 1e-4f);
  EXPECT_NEAR(list[2], 100.0f, 1e-3f);
  EXPECT_TRUE(d.StopMultiWave(0) == false) << "the stop hook is not implemented";

  // One frequency: the list is the start itself (no division by count - 1).
  MultiWaveRecord single{};
  single.start = 2.0f;
  single.end = 2.0f;
  single.count = 1;
  single.spacing = 1;
  ASSERT_TRUE(d.SetMultiWave(&single));
  EXPECT_NEAR(d.MultiWave().list[0], 2.0f, 1e-4f);
  EXPECT_TRUE(std::isfinite(d.MultiWave().list[0]));

  MultiWaveRecord none{};
  none.start = 2.0f;
  none.count = 0;
  EXPECT_FALSE(d.SetMultiWave(&none));

  DevGetDataRecord record{};
  EXPECT_FALSE(d.GetMultiWaveResult(&record));
}

TEST(SensorRecord, PersistentFormsByVersion) {
  const std::string folder = testing_paths::scratchFolder("rheometer_sensor");
  const std::string path = folder + "\\sensor.bin";
  SensorRecord r;
  SetSensorDefaults(r);
  r.flags = 0x05100010;
  r.measuringGap = 0.5f;
  r.currentGap = 0.6f;
  r.dimension32 = 20.0f;
  r.expansion = 2e-6f;
  r.value73 = 9.0f;
  r.text[0] = 'S';
  {
    RWFile f(path.c_str(), "wb");
    ASSERT_TRUE(SaveSensor(r, f));
  }
  SensorRecord back;
  SetSensorDefaults(back);
  {
    RWFile f(path.c_str(), "rb");
    ASSERT_TRUE(RestoreSensor(back, f));
  }
  // The comparison covers each byte of the record, also the fields this test never sets, so both
  // records start from SetSensorDefaults.
  EXPECT_EQ(0, memcmp(&r, &back, sizeof r));
  EXPECT_EQ(RWFile::Exists(path.c_str()), true);
  {
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    // The sum of the items as writeOld lays them out for its newest versions: 2 for the version, 4
    // for the flags, twelve floats before the single byte and the four bytes make 48, then 5,
    // seven more floats make 28, and the text has 380.
    EXPECT_EQ(ftell(f), 467) << "stored size";
    fclose(f);
  }

  // The stream form carries the same items.
  rw::MemoryOutStream out;
  ASSERT_TRUE(SaveSensor(r, out));
  EXPECT_EQ(out.bytes().size(), 467u);
  rw::MemoryInStream in(out.bytes());
  SensorRecord fromStream;
  SetSensorDefaults(fromStream);
  ASSERT_TRUE(RestoreSensor(fromStream, in));
  EXPECT_EQ(0, memcmp(&r, &fromStream, sizeof r));
  SensorRadii radii{1.5f, 2.5f, {}};
  rw::MemoryOutStream radiiOut;
  ASSERT_TRUE(SaveRadii(radii, radiiOut));
  EXPECT_EQ(radiiOut.bytes().size(), 30u);
  // The numbers take the first 87 bytes, so this cut falls inside the text: a record with all its
  // numbers present is still refused.
  rw::MemoryInStream shortStream(out.bytes().substr(0, 100));
  EXPECT_FALSE(RestoreSensor(fromStream, shortStream)) << "a cut stream is refused";

  // Older versions: write the fields such a version had.
  auto writeOld = [&](uint16_t version) {
    RWFile f(path.c_str(), "wb");
    f.Write(version);
    f.Write(static_cast<uint32_t>(0x05100010));
    for (float v : {2.0f, 3.0f, 0.7f, 5e-7f, 1.5f, 30.0f}) f.Write(v);
    if (version > 1) f.Write(0.8f);
    if (version > 2) {
      f.Write(11.0f);
      f.Write(12.0f);
    }
    // Versions 5 and 7 get identical bytes apart from the version number, so their different
    // results below come from how RestoreSensor treats the version.
    if (version > 3) {
      f.Write(40.0f);
      f.Write(44.0f);
      f.Write(2e-6f);
      f.Write(static_cast<uint8_t>(1));
      uint8_t four[4] = {1, 2, 3, 4};
      f.Write(four, 4);
      for (float v : {57.f, 61.f, 65.f, 69.f, 73.f, 77.f, 81.f}) f.Write(v);
      uint8_t text[380] = {'T'};
      f.Write(text, 380);
    }
  };
  writeOld(3);
  SensorRecord v3;
  SetSensorDefaults(v3);
  {
    RWFile f(path.c_str(), "rb");
    ASSERT_TRUE(RestoreSensor(v3, f));
  }
  EXPECT_EQ(v3.measuringGap, 0.7f);
  EXPECT_EQ(v3.dimension36, 12.0f);
  // writeOld puts the 2e-6 only in files above version 3, so this value does not come from the
  // file.
  EXPECT_EQ(v3.expansion, 1.1e-6f);
  EXPECT_EQ(v3.value40, kMissing) << "fields of later versions keep their values";
  EXPECT_EQ(v3.value57, 10.0f);
  EXPECT_EQ(v3.flags, kSensorGapDependent) << "before version 5 only the gap flag is kept";

  writeOld(5);
  SensorRecord v5;
  SetSensorDefaults(v5);
  {
    RWFile f(path.c_str(), "rb");
    ASSERT_TRUE(RestoreSensor(v5, f));
  }
  EXPECT_EQ(v5.expansion, 1.1e-6f) << "a version-5 coefficient is not trusted";
  // The file holds 69 here, but a version-5 file does not get it through.
  EXPECT_EQ(v5.value69, 0.0f);
  EXPECT_EQ(v5.flags, 0x05100010u);

  writeOld(7);
  SensorRecord v7;
  SetSensorDefaults(v7);
  {
    RWFile f(path.c_str(), "rb");
    ASSERT_TRUE(RestoreSensor(v7, f));
  }
  EXPECT_EQ(v7.expansion, 2e-6f);
  EXPECT_EQ(v7.value69, 69.0f);
  // The file holds 73, 77 and 81 for these three fields; in version 7 they are replaced by 0, 1
  // and 0.
  EXPECT_EQ(v7.value73, 0.0f);
  EXPECT_EQ(v7.value77, 1.0f);
  EXPECT_EQ(v7.value81, 0.0f);

  // A cut file is refused.
  {
    RWFile f(path.c_str(), "wb");
    // Only the version is written, so reading fails at the very next item.
    f.Write(static_cast<uint16_t>(8));
  }
  SensorRecord cut;
  RWFile f(path.c_str(), "rb");
  EXPECT_FALSE(RestoreSensor(cut, f));
}

namespace {

std::string Fixture(const char* name) {
  // Binary mode keeps the record's bytes as they are. A file that cannot be opened gives an empty
  // string, which RestoreBothForms turns into a test failure.
  std::ifstream in(
      testing_paths::sourcePath(std::string("drivers/rheometer/tests/fixtures/") + name),
      std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Restores `name` through the file form and through the stream form.
template <class Record>
void RestoreBothForms(const char* name, Record* fromFile, Record* fromStream,
                      bool (*restoreFile)(Record&, RWFile&),
                      bool (*restoreStream)(Record&, RWvistream&), bool* fileOk, bool* streamOk) {
  const std::string bytes = Fixture(name);
  // A fatal assertion needs a function returning void, so the two results go out through fileOk
  // and streamOk. After a failure here both keep what the caller put in them.
  ASSERT_FALSE(bytes.empty()) << name;
  const std::string path = testing_paths::scratchFolder("rheometer_fixture") + "\\record.bin";
  { std::ofstream(path, std::ios::binary) << bytes; }
  RWFile f(path.c_str(), "rb");
  *fileOk = restoreFile(*fromFile, f);
  rw::MemoryInStream in(bytes);
  *streamOk = restoreStream(*fromStream, in);
}

}  // namespace

TEST(SensorRecord, RadiiWordsReadBackOrAreRefused) {
  const struct {
    const char* fixture;
    bool accepted;
    uint32_t word0, word4;
  } cases[] = {
      {"radii_negative_word.bin", false, 0, 0},
      {"radii_word_beyond_32_bits.bin", false, 0, 0},
      {"radii_nan_word.bin", false, 0, 0},
      {"radii_fraction_word.bin", false, 0, 0},
      {"radii_largest_word.bin", true, 0xFFFFFFFFu, 7},  // 2^32 is what the writer stores
  };
  for (const auto& c : cases) {
    // No field is zero, so a refused record that was cleared or partly overwritten would differ
    // from it.
    const SensorRadii before{9.0f, 9.0f, {1, 2, 3, 4, 5}};
    SensorRadii fromFile = before, fromStream = before;
    bool fileOk = false, streamOk = false;
    RestoreBothForms<SensorRadii>(c.fixture, &fromFile, &fromStream, RestoreRadii, RestoreRadii,
                                  &fileOk, &streamOk);
    EXPECT_EQ(fileOk, c.accepted) << c.fixture;
    EXPECT_EQ(streamOk, c.accepted) << c.fixture;
    const SensorRadii expected =
        c.accepted ? SensorRadii{1.5f, 2.5f, {c.word0, 0, 0, 0, c.word4}} : before;
    EXPECT_EQ(0, memcmp(&fromFile, &expected, sizeof expected)) << c.fixture;
    EXPECT_EQ(0, memcmp(&fromStream, &expected, sizeof expected)) << c.fixture;
  }

  // Whatever the writer stores reads back unchanged; a word a float cannot
  // carry is refused and nothing is written.
  const struct {
    // A float has 24 significant bits: 2^24 fits, 2^24 + 1 does not. Just below 2^32 its steps are
    // 256, so 0xFFFFFF00 fits and 0xFFFFFF80 does not. 0xFFFFFFFF is the exception, stored as 2^32
    // and read back as itself.
    uint32_t word;
    bool stored;
  } words[] = {{0, true},           {1, true},           {16777216u, true},    {16777217u, false},
               {0x80000000u, true}, {0xFFFFFF00u, true}, {0xFFFFFF80u, false}, {0xFFFFFFFFu, true}};
  for (const auto& w : words) {
    const SensorRadii r{1.0f, 2.0f, {w.word, 0, 0, 0, 0}};
    rw::MemoryOutStream out;
    EXPECT_EQ(SaveRadii(r, out), w.stored) << std::hex << w.word;
    if (!w.stored) {
      EXPECT_TRUE(out.bytes().empty()) << std::hex << w.word;
      continue;
    }
    rw::MemoryInStream in(out.bytes());
    SensorRadii back{};
    ASSERT_TRUE(RestoreRadii(back, in)) << std::hex << w.word;
    EXPECT_EQ(back.words[0], w.word);
  }
}

TEST(SensorRecord, ARefusedRecordLeavesTheCallersRecordUnchanged) {
  SensorRecord before;
  SetSensorDefaults(before);
  before.flags = 0x02000010;
  before.expansion = 5e-6f;
  before.value69 = 69.0f;
  SensorRecord fromFile = before, fromStream = before;
  // Both start as true, so only a restore that really reports failure satisfies the checks below.
  bool fileOk = true, streamOk = true;
  RestoreBothForms<SensorRecord>("sensor_cut_after_first_float.bin", &fromFile, &fromStream,
                                 RestoreSensor, RestoreSensor, &fileOk, &streamOk);
  EXPECT_FALSE(fileOk);
  EXPECT_FALSE(streamOk);
  EXPECT_EQ(0, memcmp(&fromFile, &before, sizeof before));
  EXPECT_EQ(0, memcmp(&fromStream, &before, sizeof before));
}
