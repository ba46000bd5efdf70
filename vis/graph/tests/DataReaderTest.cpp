// Channel reading from measurement data built through the data library:
// "no value" rows, limits, excluded segments, units and the filter; then the
// unit texts and conversions of the derived quantities.
#include "DataReader.h"
#include "QuantityUnits.h"

#include <norax/ZoNoraxMan.h>
#include <rw/cstring.h>
#include <rw/rwfile.h>
#include <units/Units.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 99 serves in two roles: a channel that the fixture's file does not hold, and a quantity for
// which the units library has no conversion.
constexpr uint16_t kTime = 7, kViscosity = 17, kUnknown = 99;

// Copies the array into a vector so that length and contents are compared in one expectation.
std::vector<float> Values(const Mem<float>& m) {
  return std::vector<float>(m.Data(), m.Data() + m.GetCount());
}

// Three segments of x (time) and y (viscosity); row 1 of segment 0 has no y.
class MeasurementFile : public ::testing::Test {
 protected:
  // Both channels get equally long rows in each segment, and y is ten times x wherever it has a
  // value. The tests rely on that factor to detect rows that slipped against each other.
  void SetUp() override {
    ZoNoraxMan* n = Norax(0);
    app = n->CreateMeasApp("reader");
    x = n->AddChannel(app, ZoChannelId(kTime, 0));
    y = n->AddChannel(app, ZoChannelId(kViscosity, 0));
    std::vector<std::vector<float>> xs = {{1, 2, 3}, {4, 5}, {6}};
    std::vector<std::vector<float>> ys = {{10, ZoNoValueFloat(), 30}, {40, 50}, {60}};
    for (size_t s = 0; s < xs.size(); ++s) {
      n->AddSegment(app, 0);
      n->AppendValues(app, x, long(s), xs[s].data(), long(xs[s].size()));
      n->AppendValues(app, y, long(s), ys[s].data(), long(ys[s].size()));
    }
  }
  void TearDown() override { Norax(0)->CloseMeasApp(app); }

  // Fills in only the file and the first two channels and leaves limits, range, filter and arrays
  // alone. A test can therefore call it again to repair a descriptor it broke on purpose, and must
  // set a third channel itself.
  void Describe(k_ZoDataDesc& d) const {
    d.measApp = app;
    d.channels[0] = ZoChannelId(kTime, 0);
    d.channels[1] = ZoChannelId(kViscosity, 0);
  }

  // x and y are what AddChannel returned, which AppendValues takes; the descriptor is given
  // channel ids instead.
  uint16_t app = 0, x = 0, y = 0;
};

// Only the expected x values are listed, since the expected y follows as x * 10.
struct SelectionCase {
  const char* name;
  bool pair;
  int excludedSegment;  // -1: none
  bool allX, allY;
  float minX, maxX, minY, maxY;
  std::vector<float> x;
};

TEST_F(MeasurementFile, RowsAreSelectedByMarksLimitsAndSegments) {
  const float lo = k_ZoDataDesc::NoLowerLimit, hi = k_ZoDataDesc::NoUpperLimit;
  // The y limits 30 to 50 appear with both calls. ReadData ignores them, so x = 1 (y = 10) and x =
  // 6 (y = 60) stay; ReadDataPair applies them and leaves 3, 4, 5, with both end values included.
  // x = 2 is missing everywhere because its row has no y.
  const SelectionCase cases[] = {
      {"every row but the one without y", false, -1, true, true, lo, hi, lo, hi, {1, 3, 4, 5, 6}},
      {"excluded segment never read", false, 1, true, true, lo, hi, lo, hi, {1, 3, 6}},
      {"x limits include both ends", false, -1, false, true, 3, 5, lo, hi, {3, 4, 5}},
      {"y limits ignored for n channels", false, -1, true, false, lo, hi, 30, 50, {1, 3, 4, 5, 6}},
      {"pair: y limits at index 1", true, -1, true, false, lo, hi, 30, 50, {3, 4, 5}},
      {"pair: both limits", true, -1, false, false, 4, 6, 30, 50, {4, 5}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new descriptor for each case, so that a segment left out in one case is not still left out
    // in the next.
    k_ZoDataDescPair d;
    Describe(d);
    if (c.excludedSegment >= 0) d.range->LeaveOut(c.excludedSegment);
    d.allValues[0] = c.allX;
    d.allValues[1] = c.allY;
    d.minima[0] = c.minX;
    d.maxima[0] = c.maxX;
    d.minima[1] = c.minY;
    d.maxima[1] = c.maxY;
    k_DataReader reader;
    // With true the values arrive as they were stored; the units test below passes false to get
    // them in current units.
    ASSERT_TRUE(c.pair ? reader.ReadDataPair(d, true) : reader.ReadData(d, true));
    EXPECT_EQ(reader.GetReadStatus(), 0);
    EXPECT_EQ(Values(d.values[0]), c.x);
    // Stops here on unequal lengths, because the loop indexes both arrays with the count of the
    // first.
    ASSERT_EQ(d.values[1].GetCount(), d.values[0].GetCount());
    for (int i = 0; i < d.values[0].GetCount(); ++i)
      EXPECT_EQ(d.values[1][i], d.values[0][i] * 10);  // x and y stay row-aligned
  }
}

// The array is preset to {7, 0}, contents that no read of this file would give, so any write by a
// failing read would show.
TEST_F(MeasurementFile, FailuresLeaveTheArraysUntouched) {
  k_ZoDataDescPair d;
  Describe(d);
  d.values[0].Resize(2);
  d.values[0][0] = 7;
  k_DataReader reader;

  d.measApp = 0;
  EXPECT_FALSE(reader.ReadData(d, true));
  EXPECT_EQ(reader.GetReadStatus(), k_DataReader::NoMeasApp);

  // Puts the valid file back, so that the unknown channel is the only reason left for the next
  // failure.
  Describe(d);
  d.channels[1] = ZoChannelId(kUnknown, 0);
  EXPECT_FALSE(reader.ReadDataPair(d, true));
  EXPECT_EQ(reader.GetReadStatus(), k_DataReader::ChannelNotOpened);
  EXPECT_FALSE(Norax(0)->IsErrorSet());  // the library's error was taken away
  EXPECT_EQ(Values(d.values[0]), std::vector<float>({7, 0}));

  // A file without segments reads nothing and keeps the former contents.
  uint16_t empty = Norax(0)->CreateMeasApp("empty");
  // Both channels exist in the empty file, so opening them works and the read counts as a success
  // although it finds no rows.
  Norax(0)->AddChannel(empty, ZoChannelId(kTime, 0));
  Norax(0)->AddChannel(empty, ZoChannelId(kViscosity, 0));
  Describe(d);
  d.measApp = empty;
  EXPECT_TRUE(reader.ReadData(d, true));
  EXPECT_EQ(Values(d.values[0]), std::vector<float>({7, 0}));
  Norax(0)->CloseMeasApp(empty);
}

// The same reader and descriptor are used twice. The second read must give 6 values, not 5 + 6 =
// 11: it replaces the first result and starts again at the first segment.
TEST_F(MeasurementFile, ReadsAgainFromTheStartAfterValuesArrive) {
  k_ZoDataDescPair d;
  Describe(d);
  k_DataReader reader;
  ASSERT_TRUE(reader.ReadData(d, true));
  float more[] = {7};
  float moreY[] = {70};
  Norax(0)->AppendValues(app, x, 2, more, 1);
  Norax(0)->AppendValues(app, y, 2, moreY, 1);
  ASSERT_TRUE(reader.ReadData(d, true));
  EXPECT_EQ(Values(d.values[0]), std::vector<float>({1, 3, 4, 5, 6, 7}));
}

TEST_F(MeasurementFile, CurrentUnitsAndFailedConversionsKeepTheBaseValue) {
  uint16_t unknown = Norax(0)->AddChannel(app, ZoChannelId(kUnknown, 0));
  // Each segment gets three values here, although x and y have only 3, 2 and 1 rows. The surplus
  // must not appear in the result: of the 6 common rows one has no y, which leaves the 5 values
  // expected below.
  for (long s = 0; s < 3; ++s) {
    float v[] = {1.5f, 1.5f, 1.5f};
    Norax(0)->AppendValues(app, unknown, s, v, 3);
  }
  k_ZoDataDesc d(3);
  Describe(d);
  d.channels[2] = ZoChannelId(kUnknown, 0);
  k_DataReader reader;
  ASSERT_TRUE(reader.ReadData(d, false));
  float expected = 0;
  // Index 2 is the row with y = 40, since the rows kept start with y = 10, 30, 40.
  ASSERT_TRUE(UnitGetCurrent(kViscosity, 40.0f, &expected));
  EXPECT_FLOAT_EQ(d.values[1][2], expected);
  // The third channel's quantity is unknown to the units library.
  EXPECT_EQ(Values(d.values[2]), std::vector<float>(5, 1.5f));
  // One count for each of the 5 values of the third channel; time and viscosity add none.
  EXPECT_EQ(reader.GetUnconvertedCount(), 5);
}

// The step counts the rows that survive the selection, not the stored ones: step 2 over 1, 3, 4,
// 5, 6 gives 1, 4, 6, whereas counting the stored rows 1 to 6 would give 1, 3, 5. Without a filter
// mode the step of 3 has no effect.
TEST_F(MeasurementFile, FilterThinsEveryChannelAlike) {
  struct {
    ZoFilterMode mode;
    uint16_t step;
    std::vector<float> x;
  } cases[] = {
      {ZoFilterLin, 2, {1, 4, 6}},
      {ZoFilterLin, 1, {1, 3, 4, 5, 6}},
      {ZoFilterNone, 3, {1, 3, 4, 5, 6}},
  };
  for (auto& c : cases) {
    for (bool pair : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.mode << " step " << c.step << " pair " << pair);
      k_ZoDataDescPair d;
      Describe(d);
      d.filter->SetMode(c.mode, c.step, 0);
      k_DataReader reader;
      ASSERT_TRUE(pair ? reader.ReadDataPair(d, true) : reader.ReadData(d, true));
      EXPECT_EQ(Values(d.values[0]), c.x);
      ASSERT_EQ(d.values[1].GetCount(), int(c.x.size()));
      for (size_t i = 0; i < c.x.size(); ++i) EXPECT_EQ(d.values[1][int(i)], c.x[i] * 10);
    }
  }
}

// The process id keeps test programs running at the same time from sharing a file. GetTempPathA
// ends its result with a backslash, so the name can follow directly.
std::string TempPath(const char* name) {
  char dir[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name + std::to_string(GetCurrentProcessId());
}

TEST(DataDescStore, RoundTripAndRefusals) {
  const std::string path = TempPath("desc");
  k_ZoDataDescPair saved;
  saved.measApp = 3;
  saved.ownerValue = 9;
  saved.channels[1] = ZoChannelId(kViscosity, 2, 4, 1, 5);
  saved.channels[1].m_Name = "eta";
  saved.allValues[1] = false;
  saved.minima[1] = 1.5f;
  saved.range->LeaveOut(4);
  saved.filter->SetMode(ZoFilterLog, 7, 0);
  {
    // The inner block closes the file before it is opened again for reading.
    RWFile file(path.c_str(), "wb");
    ASSERT_TRUE(saved.saveOn(file));
    // The announced size must match the bytes really written.
    EXPECT_EQ(RWspace(file.CurOffset()), saved.binaryStoreSize());
  }
  k_ZoDataDescPair restored;
  {
    RWFile file(path.c_str(), "rb");
    ASSERT_TRUE(restored.restoreFrom(file));
  }
  EXPECT_EQ(restored.measApp, 3);
  EXPECT_EQ(restored.ownerValue, 9u);
  EXPECT_EQ(restored.channels[1], saved.channels[1]);
  EXPECT_FALSE(restored.allValues[1]);
  EXPECT_EQ(restored.minima[1], 1.5f);
  EXPECT_TRUE(restored.range->IsLeftOut(4));
  EXPECT_EQ(restored.filter->GetMode(), ZoFilterLog);
  EXPECT_EQ(restored.filter->GetStep(), 7);

  // A record of another channel count is refused and changes nothing.
  k_ZoDataDesc three(3);
  {
    RWFile file(path.c_str(), "rb");
    EXPECT_FALSE(three.restoreFrom(file));
  }
  // The stored record has measApp 3, so 0 shows that nothing was taken over before the refusal.
  EXPECT_EQ(three.measApp, 0);

  // Before version 101 the ids were stored field by field, without a second selector.
  {
    RWFile file(path.c_str(), "wb");
    // The argument's type selects the Write overload and with it the number of bytes, so the casts
    // are part of the record layout.
    file.Write(int(100));
    file.Write((unsigned short)1);
    file.Write((unsigned short)2);
    file.Write(0u);
    file.Write(short(1));
    file.Write((unsigned short)kTime);
    file.Write((unsigned short)0x0503);  // low byte: first selector
    file.Write(4u);
    file.Write(6u);
    file.Write((unsigned short)0x2E);
    RWCString("t").saveOn(file);
    file.Write((unsigned short)1);
    file.Write(0.0f);
    file.Write(1.0f);
    ZoRange().saveOn(file);
    file.Write(short(0));
    file.Write(short(1));
    file.Write((unsigned short)1);
  }
  k_ZoDataDesc one(1);
  {
    RWFile file(path.c_str(), "rb");
    ASSERT_TRUE(one.restoreFrom(file));
  }
  EXPECT_EQ(one.channels[0].m_nSubQuantity, 3);
  // The high byte 5 of the stored 0x0503 must not end up in the qualifier.
  EXPECT_EQ(one.channels[0].m_nQualifier, 0);
  EXPECT_EQ(one.channels[0].m_nSecond, 6u);
  // The maximum lies behind the variable-length name, so it reads back correctly only if the
  // fields before it were consumed at their right widths.
  EXPECT_EQ(one.maxima[0], 1.0f);
  DeleteFileA(path.c_str());
}

// Expected texts are built from the library's own, so the test does not depend on which units are
// selected. For 61 with a pair, a leading "1" of the second text is dropped: "1/s" would be
// appended as "/s". Without a pair the texts of 2 and 3 are joined unshortened.
TEST(QuantityUnits, DerivedQuantitiesFallBackToTheirRules) {
  auto text = [](uint16_t q) { return std::string(UnitGetUnitText(q)); };
  const t_QuantityPair rate{3, 2};  // shear rate, shear stress
  const std::string rateText = text(3);
  struct {
    uint16_t quantity;
    const t_QuantityPair* pair;
    std::string expected;
  } cases[] = {
      {17, nullptr, text(17)},
      {60, nullptr, text(7)},
      {61, &rate, text(2) + (rateText[0] == '1' ? rateText.substr(1) : rateText)},
      {61, nullptr, text(2) + text(3)},
      {62, nullptr, text(25) + text(7)},
      {63, nullptr, "-"},
      {kUnknown, nullptr, "(?)"},
  };
  for (auto& c : cases)
    EXPECT_EQ(GetQuantityUnitText(c.quantity, c.pair), c.expected) << c.quantity;
}

// Quantity 62 divides the value, converted as the pair's second quantity (25), by 1.0 converted as
// its first (7). Two different values show that the conversion goes beyond the first element.
TEST(QuantityUnits, ArrayConversionCoversEveryElement) {
  const t_QuantityPair pair{7, 25};
  double one = 0, a = 0, b = 0;
  ASSERT_TRUE(UnitGetCurrent(7, 1.0, &one));
  ASSERT_TRUE(UnitGetCurrent(25, 2.0, &a));
  ASSERT_TRUE(UnitGetCurrent(25, 4.0, &b));
  double values[] = {2, 4}, results[2] = {};
  ASSERT_TRUE(ConvertToCurrent(62, values, results, 2, &pair));
  EXPECT_DOUBLE_EQ(results[0], a / one);
  EXPECT_DOUBLE_EQ(results[1], b / one);
  // Quantity 63 passes values through unchanged, so 4 stays 4 and replaces the quotient from the
  // call before.
  ASSERT_TRUE(ConvertToCurrent(63, values, results, 2, nullptr));
  EXPECT_EQ(results[1], 4);
  EXPECT_FALSE(ConvertToCurrent(kUnknown, values, results, 2, nullptr));
  EXPECT_FALSE(ConvertToCurrent(62, values, results, 2, nullptr));  // no pair
}

}  // namespace
