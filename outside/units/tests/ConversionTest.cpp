/*
 * Tests the units library through its exported functions: conversions of values, differences and
 * arrays, the texts, and array conversion while another thread switches the unit. Current units
 * are state of the whole process, so a test that changes one creates a KeepUnit first, which puts
 * the old unit back when the test ends. Conversions are checked by going to the current unit and
 * back, and against fixed numbers for temperature, whose units are the ones with offsets.
 */
#include <units/Units.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Restores the current unit of a quantity at the end of a test.
class KeepUnit {
 public:
  // Remembers the unit at construction, so it has to be created before the test sets another one.
  explicit KeepUnit(unsigned short q) : m_q(q), m_unit(UnitGetCurrentUnit(q)) {}
  // Also runs when a failed ASSERT leaves the test early, so later tests do not inherit the unit.
  ~KeepUnit() { UnitSetCurrentUnit(m_q, m_unit); }

 private:
  unsigned short m_q;
  int m_unit;
};

std::vector<unsigned short> AllQuantities() {
  t_unitquantity* records = nullptr;
  int count = 0;
  std::vector<unsigned short> numbers;
  if (UnitGetAllQuantities(&records, &count))
    for (int i = 0; i < count; ++i) numbers.push_back(records[i].quantity);
  // Reached after a failed call too; records is then null, which may be deleted.
  UnitDeleteArray(records);
  return numbers;
}

TEST(UnitConversion, EveryUnitOfEveryQuantityRoundTrips) {
  const auto quantities = AllQuantities();
  // Guards against an empty list, with which the loop below would pass without testing anything.
  ASSERT_GE(quantities.size(), 20u);
  for (unsigned short q : quantities) {
    // Inside the loop, so each quantity gets its unit back before the next one starts.
    KeepUnit keep(q);
    for (int u = 0; u < UnitGetUnitCount(q); ++u) {
      ASSERT_TRUE(UnitSetCurrentUnit(q, u));
      for (double base : {-12.5, 0.0, 1.0, 373.15, 1.0e6}) {
        double current = 0, back = 0;
        ASSERT_TRUE(UnitGetCurrent(q, base, current));
        // Reference and pointer overloads are mixed on purpose here and below, so both forms are
        // exercised.
        ASSERT_TRUE(UnitGetBase(q, current, &back));
        // The tolerance grows with the value, 1e-3 for 1e6, but does not fall below 1e-9, which
        // keeps it usable for 0.
        EXPECT_NEAR(back, base, 1e-9 * std::max(1.0, std::fabs(base)))
            << "quantity " << q << " unit " << UnitGetUnitName(q, u);
        double rel = 0, relBack = 0;
        ASSERT_TRUE(UnitGetCurrentRel(q, base, rel));
        ASSERT_TRUE(UnitGetBaseRel(q, rel, relBack));
        EXPECT_NEAR(relBack, base, 1e-9 * std::max(1.0, std::fabs(base)));
      }
      float f = 0, fb = 0;
      ASSERT_TRUE(UnitGetCurrent(q, 2.5f, &f));
      ASSERT_TRUE(UnitGetBase(q, f, fb));
      // Floats need a wider margin: 2.5 K passes through -270.65 in degrees C, where neighbouring
      // floats lie about 3e-5 apart.
      EXPECT_NEAR(fb, 2.5f, 1e-5f);
    }
  }
}

TEST(UnitConversion, TemperatureUsesKelvinWithOffsetsAndDifferencesWithout) {
  KeepUnit keep(4);
  struct Case {
    const char* unit;
    double kelvin, current, kelvinDifference, currentDifference;
  };
  // By hand: 300 - 273.15 = 26.85 degrees C, and 26.85 * 1.8 + 32 = 80.33 degrees F. Differences
  // skip the 32, so 10 K is 18 degrees F.
  const Case cases[] = {
      {"K", 300.0, 300.0, 10.0, 10.0},
      {"\xB0"
       "C",
       300.0, 26.85, 10.0, 10.0},
      {"\xB0"
       "F",
       300.0, 80.33, 10.0, 18.0},
      {"\xB0"
       "F",
       273.15, 32.0, 5.0, 9.0},
  };
  for (const Case& c : cases) {
    int unit = -1;
    // Looks the unit up by its text, so the test does not depend on the order of units in the
    // table.
    for (int u = 0; u < UnitGetUnitCount(4); ++u)
      if (std::strcmp(UnitGetUnitName(4, u), c.unit) == 0) unit = u;
    ASSERT_GE(unit, 0) << c.unit;
    ASSERT_TRUE(UnitSetCurrentUnit(4, unit));
    EXPECT_STREQ(UnitGetUnitText(4), c.unit);
    double value = 0;
    UnitGetCurrent(4, c.kelvin, value);
    EXPECT_NEAR(value, c.current, 1e-9) << c.unit;
    UnitGetBase(4, c.current, value);
    EXPECT_NEAR(value, c.kelvin, 1e-9) << c.unit;
    UnitGetCurrentRel(4, c.kelvinDifference, value);
    EXPECT_NEAR(value, c.currentDifference, 1e-9) << c.unit;
    UnitGetBaseRel(4, c.currentDifference, value);
    EXPECT_NEAR(value, c.kelvinDifference, 1e-9) << c.unit;
  }
}

TEST(UnitConversion, ArraysAndUnknownQuantities) {
  KeepUnit keep(7);
  ASSERT_TRUE(UnitSetCurrentUnit(7, 1));  // minutes
  double values[3] = {60, 120, 30};
  double results[3] = {};
  ASSERT_TRUE(UnitGetCurrent(7, values, results, 3));
  // Exact comparison is fine, since 60 / 60 and 30 / 60 have exact results in binary.
  EXPECT_EQ(results[0], 1.0);
  EXPECT_EQ(results[2], 0.5);
  ASSERT_TRUE(UnitGetBase(7, results, results, 3));  // in place
  EXPECT_EQ(results[1], 120.0);

  // Includes 60 to 63, which the table leaves out on purpose. The 7s preset below must survive, as
  // a failed conversion does not write its result.
  for (unsigned short unknown : {0, 1, 60, 61, 62, 63, 999}) {
    float f = 7.f;
    double d = 7.0;
    EXPECT_FALSE(UnitGetCurrent(unknown, 1.f, f)) << unknown;
    EXPECT_FALSE(UnitGetBase(unknown, 1.0, &d)) << unknown;
    EXPECT_FALSE(UnitGetCurrentRel(unknown, 1.0, d)) << unknown;
    EXPECT_EQ(f, 7.f);
    EXPECT_EQ(d, 7.0);
    EXPECT_STREQ(UnitGetUnitText(unknown), "(?)");
    EXPECT_STREQ(UnitGetSymbol(unknown, -1, 0, 0, 0, 0), "(?)");
  }
  // A negative count is refused even though quantity and arrays are valid.
  EXPECT_FALSE(UnitGetCurrent(7, values, results, -1));
  EXPECT_FALSE(UnitSetCurrentUnit(7, 99));
}

TEST(UnitTexts, UnitTextExLeavesOutDimensionlessUnits) {
  EXPECT_STREQ(UnitGetUnitText(22), "-");
  EXPECT_STREQ(UnitGetUnitTextEx(22), "");
  // Shear stress has a real unit, so both functions return the same text.
  EXPECT_STREQ(UnitGetUnitTextEx(2), UnitGetUnitText(2));
  EXPECT_STREQ(UnitGetSymbol(2, -1, 0, 0, 0, 0), "Tau");
  const char* first = UnitGetSymbol(4, 0, 4, 2, 0, 0);
  const char* second = UnitGetSymbol(7, 4, 4, 0, 0, 0);
  EXPECT_STREQ(first, "T_2");  // both texts stay valid side by side
  EXPECT_STREQ(second, "t");
  EXPECT_EQ(UnitGetMode(1), 1);
}

}  // namespace

namespace {

// Returns -1 for a name the quantity does not have. UnitSetCurrentUnit refuses that value, so a
// misspelt name fails the test instead of silently testing another unit.
int unitNamed(unsigned short q, const char* name) {
  for (int u = 0; u < UnitGetUnitCount(q); ++u)
    if (std::strcmp(UnitGetUnitName(q, u), name) == 0) return u;
  return -1;
}

}  // namespace

// An array converts as its values one by one would, offsets included.
TEST(UnitConversion, ArraysConvertAsSingleValues) {
  KeepUnit keep(4);
  const double kelvin[] = {0.0, 273.15, 300.0, -12.5, 1.0e6};
  for (const char* unit : {"K",
                           "\xB0"
                           "C",
                           "\xB0"
                           "F"}) {
    ASSERT_TRUE(UnitSetCurrentUnit(4, unitNamed(4, unit))) << unit;
    double current[5];
    ASSERT_TRUE(UnitGetCurrent(4, kelvin, current, 5));
    for (int i = 0; i < 5; ++i) {
      double one = 0;
      ASSERT_TRUE(UnitGetCurrent(4, kelvin[i], one));
      // Compared for equality, not nearness: the array and the single conversion apply the same
      // formula, and for kelvin, where the array is merely copied, that formula leaves the value
      // as it is.
      EXPECT_EQ(current[i], one) << unit << " " << kelvin[i];
    }
    double back[5];
    ASSERT_TRUE(UnitGetBase(4, current, back, 5));
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(back[i], kelvin[i], 1e-9 * std::max(1.0, kelvin[i]));
  }
}

// Conversions on other threads while the unit changes: each array comes out
// wholly in one unit, never mixed, and nothing is lost.
TEST(UnitConversion, ArraysStayInOneUnitWhileAnotherThreadChangesIt) {
  KeepUnit keep(4);
  const int kelvinUnit = unitNamed(4, "K"), celsius = unitNamed(4,
                                                                "\xB0"
                                                                "C");
  ASSERT_GE(kelvinUnit, 0);
  ASSERT_GE(celsius, 0);
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    // Switches between the two units without pause until stop is set, so changes can fall at any
    // point of a conversion.
    for (int i = 0; !stop; ++i) UnitSetCurrentUnit(4, i % 2 ? kelvinUnit : celsius);
  });
  // All inputs are equal, so any difference within the results can only come from a second unit.
  // The 4096 values make a call long enough for a switch to happen during it.
  std::vector<double> values(4096, 300.0), results(values.size());
  int mixed = 0, inKelvin = 0, inCelsius = 0;
  for (int round = 0; round < 2000; ++round) {
    ASSERT_TRUE(UnitGetCurrent(4, values.data(), results.data(), int(values.size())));
    const double first = results[0];
    // Adds 1 for each value that differs from the first of its array.
    for (double r : results) mixed += r != first;
    (std::fabs(first - 300.0) < 1e-9 ? inKelvin : inCelsius) += 1;
    // Whichever unit the call caught, the value must be 300 K or 26.85 degrees C, never something
    // in between.
    EXPECT_TRUE(std::fabs(first - 300.0) < 1e-9 || std::fabs(first - 26.85) < 1e-9) << first;
  }
  stop = true;
  // Joined before the test ends, so the thread cannot change the unit again after KeepUnit has
  // restored it.
  changer.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_GT(inKelvin + inCelsius, 0);
}
