// RoundSigStellen notations and the seconds-to-text conversion.
#include "RoundSigStellen.h"
#include "TimeConvert.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <limits>
#include <string>

namespace {

// Sets the user's decimal separator for one test and restores it afterwards.
class DecimalSeparator {
 public:
  explicit DecimalSeparator(const char* separator) {
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, m_saved, sizeof m_saved);
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator);
  }
  ~DecimalSeparator() { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, m_saved); }

 private:
  char m_saved[16] = {};
};

}  // namespace

TEST(RoundSigStellen, Notations) {
  struct Case {
    double value;
    uint16_t digits;
    const char* fixed;
    const char* integer;
    double rounded;
  } cases[] = {
      {1234.5, 3, "1230", "1230", 1230},
      {0.05, 3, "0.0500", "0", 0.05},
      {0.5, 3, "0.50", "0", 0.5},       // exponent 0 leaves two decimals
      {99.96, 3, "100.0", "100", 100},  // decimals follow the value's exponent
      {0, 3, "0", "0", 0},
      {2.5, 1, "2", "2", 2},      // halfway rounds down for positive values
      {-2.5, 1, "-3", "-3", -3},  // and away from zero for negative ones
      {123.0, 0, "0", "0", 0},    // no digits: 0 in every notation
  };
  for (const Case& c : cases) {
    RoundSigStellen f(0, 1);
    f.SetValue(c.value, c.digits);
    EXPECT_STREQ(f.GetFloatString(false), c.fixed) << c.value;
    EXPECT_STREQ(f.GetIntString(), c.integer) << c.value;
    EXPECT_DOUBLE_EQ(f.GetRounded(), c.rounded) << c.value;
  }
}

TEST(RoundSigStellen, ExponentialAndInfinityPatterns) {
  RoundSigStellen f(1234.5, 3);
  std::string e = f.GetExpString(false);
  EXPECT_EQ(e.substr(0, 6), "1.23e+") << e;

  double inf = std::numeric_limits<double>::infinity();
  f.SetValue(inf, 3);
  EXPECT_STREQ(f.GetFloatString(true), "+INF");
  EXPECT_STREQ(f.GetExpString(false), "+INF");
  EXPECT_STREQ(f.GetIntString(), "+INF");
  EXPECT_STREQ(f.GetTimeString(0), "+INF");
  EXPECT_EQ(f.GetRounded(), 0);
  f.SetValue(-inf, 3);
  EXPECT_STREQ(f.GetFloatString(false), "-INF");
  f.SetValue(1.5, 2);  // the fixed text goes with the next value
  EXPECT_STREQ(f.GetFloatString(false), "1.5");
}

TEST(RoundSigStellen, LocaleSeparatorOnRequest) {
  DecimalSeparator comma(",");
  RoundSigStellen f(0.05, 3);
  EXPECT_STREQ(f.GetFloatString(true), "0,0500");
  EXPECT_STREQ(f.GetFloatString(false), "0.0500");
  char text[] = "1.5 and 2.25";
  EXPECT_STREQ(f.ConvDecToLocale(text), "1,5 and 2,25");
  EXPECT_EQ(f.ConvDecToLocale(nullptr), nullptr);
}

TEST(TimeFormats, SecondsToText) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {3725, "01:02:05"},
      {59.9, "00:00:59"},
      {360000, "100:00:00"},  // hours are not limited to 24
      {-30, "-1:-1:-30"},     // negative input: the parts are not corrected
  };
  for (const Case& c : cases) {
    RoundSigStellen f(0, 1);
    f.SetValue(c.seconds, 9);
    EXPECT_STREQ(f.GetTimeString(0), c.text) << c.seconds;
  }
  RoundSigStellen f(3725, 9);
  EXPECT_STREQ(f.GetTimeString(1), "");

  k_TimeConvert t;
  t.SetSeconds(3725);
  char small[8] = "keep";
  EXPECT_FALSE(t.SecondsToString(small, sizeof small));  // 8 characters need 9 bytes
  EXPECT_STREQ(small, "keep");
  char fits[9];
  EXPECT_TRUE(t.SecondsToString(fits, sizeof fits));
  EXPECT_STREQ(fits, "01:02:05");
  int32_t h, m, s;
  t.GetParts(h, m, s);
  EXPECT_EQ(h * 10000 + m * 100 + s, 10205);
  char now[16];
  EXPECT_TRUE(t.CurrentTimeString(now, sizeof now));
  EXPECT_EQ(std::string(now).size(), 8u);
}
