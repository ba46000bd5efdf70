/*
 * Checks which values ZoFilter keeps in each mode and that its decision about rows lasts as
 * promised. A table of short series covers the modes, steps and the flag; the other tests cover
 * values that are not finite, several channels with one filter, rejected arguments and copies.
 * Calls that share a filter depend on their order, because the first one fixes the rows for later
 * series of equal length.
 */
#include <deredi/ZoFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One row of the table; name is printed when a check fails.
struct FilterCase {
  const char* name;
  ZoFilterMode mode;
  uint16_t step;
  char flag;
  std::vector<float> input;
  std::vector<float> expected;
};

const std::vector<float> kRamp = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};

TEST(ZoFilter, EachModeGivesItsDocumentedSelection) {
  // In "grad step 4" the range 0 to 20 gives a threshold of 5: 10 is kept, then 3 (7 away), the
  // zeros are only 3 away and are dropped, and 20 is kept.
  const std::vector<FilterCase> cases = {
      {"none keeps all", ZoFilterNone, 5, 1, kRamp, kRamp},
      {"lin step 3", ZoFilterLin, 3, 0, kRamp, {0, 30, 60, 90}},
      {"lin step 4 without last", ZoFilterLin, 4, 0, kRamp, {0, 40, 80}},
      {"lin step 4 keeps last", ZoFilterLin, 4, 1, kRamp, {0, 40, 80, 90}},
      {"lin step 1 keeps all", ZoFilterLin, 1, 0, kRamp, kRamp},
      {"lin step 0 keeps all", ZoFilterLin, 0, 0, kRamp, kRamp},
      {"log step 2", ZoFilterLog, 2, 0, kRamp, {0, 10, 20, 40, 70}},
      {"log step 2 keeps last", ZoFilterLog, 2, 1, kRamp, {0, 10, 20, 40, 70, 90}},
      {"grad step 4", ZoFilterGrad, 4, 0, {0, 1, 2, 10, 10, 10, 3, 0, 0, 20}, {0, 10, 3, 20}},
      {"grad constant keeps first", ZoFilterGrad, 4, 0, {5, 5, 5, 5}, {5}},
      {"grad constant keeps last", ZoFilterGrad, 4, 1, {5, 5, 5, 5}, {5, 5}},
      {"single value", ZoFilterLin, 3, 1, {7}, {7}},
  };
  for (const FilterCase& c : cases) {
    ZoFilter filter;
    filter.SetMode(c.mode, c.step, c.flag);
    std::vector<float> data = c.input;
    int count = int(data.size());
    ASSERT_TRUE(filter.Filter(data.data(), count)) << c.name;
    // Filter leaves old values behind the new count, so they are cut off before the comparison.
    data.resize(count);
    EXPECT_EQ(data, c.expected) << c.name;
  }
}

TEST(ZoFilter, GradSkipsValuesThatAreNotNumbers) {
  ZoFilter filter(ZoFilterGrad, 2, 0);
  // The finite range 0 to 10 with step 2 gives a threshold of 5. Index 2 is kept, and index 4 is
  // dropped because it equals the last kept value.
  std::vector<double> data = {0, NAN, 10, NAN, 10};
  long count = long(data.size());
  ASSERT_TRUE(filter.Filter(data.data(), count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], 10);
}

// Channels of one measurement are thinned one after the other with one filter:
// the first call decides the rows and the later ones must keep the same rows.
TEST(ZoFilter, KeepsTheSameRowsForEveryChannelUntilReset) {
  ZoFilter filter(ZoFilterGrad, 2, 0);
  std::vector<float> x = {0, 1, 2, 3, 4, 5};
  std::vector<float> y = {0, 100, 0, 0, 0, 100};
  int n = 6;
  // The threshold is 50, so each jump between 0 and 100 is kept and the repeated zeros are
  // dropped.
  ASSERT_TRUE(filter.Filter(y.data(), n));
  EXPECT_EQ(n, 4);  // rows 0, 1, 2, 5
  int m = 6;
  ASSERT_TRUE(filter.Filter(x.data(), m));
  ASSERT_EQ(m, 4);
  // The ramp takes over the rows of y; a decision of its own would have kept only two.
  EXPECT_EQ(std::vector<float>(x.begin(), x.begin() + 4), (std::vector<float>{0, 1, 2, 5}));

  filter.Reset();
  std::vector<float> z = {0, 100, 0, 0, 0, 100};
  std::vector<float> w = {0, 1, 2, 3, 4, 5};
  int k = 6;
  // The threshold is 2.5: 3 is the first value that far from 0, and 5 is only 2 away from 3.
  ASSERT_TRUE(filter.Filter(w.data(), k));  // a fresh decision on a ramp
  EXPECT_EQ(k, 2);                          // rows 0 and 3
}

TEST(ZoFilter, RejectsBadArgumentsAndLeavesDataAlone) {
  ZoFilter filter(ZoFilterLin, 2, 0);
  int count = 3;
  EXPECT_FALSE(filter.Filter(static_cast<float*>(nullptr), count));
  EXPECT_EQ(count, 3);
  float data[3] = {1, 2, 3};
  int negative = -1;
  EXPECT_FALSE(filter.Filter(data, negative));
  // A mode outside the four known ones is accepted by the constructor and refused only by Filter.
  ZoFilter unknown(0x1234, 2, 0);
  count = 3;
  EXPECT_FALSE(unknown.Filter(data, count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(data[1], 2);
  // A null pointer is allowed when there is nothing to read.
  int zero = 0;
  EXPECT_TRUE(filter.Filter(static_cast<float*>(nullptr), zero));
}

TEST(ZoFilter, CopyCarriesSettingsAndDecision) {
  ZoFilter a;
  EXPECT_EQ(a.GetMode(), ZoFilterNone);
  EXPECT_EQ(a.GetStep(), 1);
  EXPECT_EQ(a.GetFlag(), 1);
  a.SetMode(ZoFilterGrad, 2, 0);
  std::vector<float> y = {0, 100, 0, 0, 0, 100};
  int n = 6;
  a.Filter(y.data(), n);
  ZoFilter b = a;
  EXPECT_EQ(b.GetMode(), ZoFilterGrad);
  EXPECT_EQ(b.GetStep(), 2);
  EXPECT_EQ(b.GetFlag(), 0);
  std::vector<float> x = {0, 1, 2, 3, 4, 5};
  int m = 6;
  b.Filter(x.data(), m);
  // Four rows show that b took over the decision made on y; deciding afresh on the ramp would give
  // two.
  EXPECT_EQ(m, 4);
}

}  // namespace
