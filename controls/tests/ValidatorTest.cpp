// The validators as pure objects: what they accept and what they say.
#include "FloatValidator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <string>

TEST(FloatValidator, AcceptsNumbersWithinTheShownBoundsOnly) {
  struct Case {
    float a, b;
    const char* format;
    const char* text;
    bool valid;
    bool illegal;
  } cases[] = {
      {5, 1, "%#.4g", "1", true, false},  // bounds in either order
      {5, 1, "%#.4g", "5", true, false},
      {5, 1, "%#.4g", "7", false, false},
      {5, 1, "%#.4g", "0.5", false, false},
      {0, 1.23456f, "%#.4g", "1.235", true, false},  // the maximum as the user sees it
      {0, 1.23456f, "%#.4g", "1.236", false, false},
      {0, 10, "%#.4g", "1e", false, true},
      {0, 10, "%#.4g", "1.2.3", false, true},
      {0, 10, "%#.4g", "1x", false, true},
      {0, 10, "%#.4g", "2E0", true, false},
      {-FLT_MAX, FLT_MAX, "%.3f", "-3e38", true, false},  // unlimited bounds kept exactly
      {0, 10, "%#.4g", "", false, true},                  // empty is no number
  };
  for (const Case& c : cases) {
    TFloatValidator v(c.a, c.b, c.format);
    // WasIllegalInput reports on the latest IsValid call, so this order must stay.
    EXPECT_EQ(v.IsValid(c.text), c.valid) << c.text;
    EXPECT_EQ(v.WasIllegalInput(), c.illegal) << c.text;
  }
}

// With AllowEmpty the empty text goes through the range check as 0: it passes for 0 ... 10 and
// fails for 1 ... 10, where it is a range failure and not a syntax one.
TEST(FloatValidator, EmptyTextCountsAsZeroWhereTheFieldAllowsIt) {
  TFloatValidator v(0, 10);
  v.AllowEmpty(true);
  EXPECT_TRUE(v.IsValid(""));
  TFloatValidator positive(1, 10);
  positive.AllowEmpty(true);
  EXPECT_FALSE(positive.IsValid(""));  // 0 is out of range
  EXPECT_FALSE(positive.WasIllegalInput());
}

TEST(FloatValidator, MessagesShowSyntaxOrTheStoredRange) {
  // The larger bound is given first and must still print second; "%.2f" cuts 1.23456 to 1.23.
  TFloatValidator v(1.23456f, -2, "%.2f");
  char text[256];
  // ErrorText chooses its message by the outcome of the preceding IsValid, so each check needs its
  // own call first.
  v.IsValid("abc");
  v.ErrorText(text, sizeof text);
  EXPECT_STREQ(text, "Illegal input");
  v.IsValid("9");
  v.ErrorText(text, sizeof text);
  EXPECT_STREQ(text, "Acceptable values are\n-2.00 ... 1.23");
}

TEST(FloatValidator, CaptionMustBeNonEmptyAndShort) {
  TFloatValidator v(0, 1);
  EXPECT_TRUE(v.SetCaption("Axis"));
  EXPECT_FALSE(v.SetCaption(""));
  // The limit lies between 199 characters, accepted below, and 200, refused here. A refused
  // caption leaves the previous one in place.
  EXPECT_FALSE(v.SetCaption(std::string(200, 'x').c_str()));
  EXPECT_STREQ(v.GetCaption(), "Axis");
  EXPECT_TRUE(v.SetCaption(std::string(199, 'y').c_str()));
}

TEST(FloatValidator, TransferAndStepping) {
  TFloatValidator v(0, 10, "%.1f");
  float value = 0;
  char text[64] = "2.5";
  EXPECT_EQ(v.Transfer(text, &value, tdGetData), 0u);  // only with the transfer option
  v.SetOption(voTransfer);
  EXPECT_EQ(v.Transfer(text, &value, tdGetData), 4u);
  EXPECT_EQ(value, 2.5f);
  // 7.25 is exact in binary and lies halfway between two one-digit results; the expected text
  // takes the even digit, 7.2.
  value = 7.25f;
  v.Transfer(text, &value, tdSetData);
  EXPECT_STREQ(text, "7.2");
  // Adjust starts from the text, not from value: 7.2 + 5 would be 12.2, the maximum stops it at
  // 10, and the step really made, 2.8, is returned. Starting from 7.25 would give 2.75.
  EXPECT_FLOAT_EQ(v.Adjust(text, sizeof text, 5), 2.8f);  // limited to the maximum
  EXPECT_STREQ(text, "10.0");
}

TEST(EditGroupRangeValidator, PrintsNegativeBoundsSigned) {
  TEditGroupRangeValidator v(-5, 5);
  char text[256];
  v.ErrorText(text, sizeof text);
  EXPECT_STREQ(text, "Acceptable values are\n-5 ... 5");
  EXPECT_TRUE(v.IsValid("-5"));
  EXPECT_FALSE(v.IsValid("6"));
  EXPECT_TRUE(v.IsValid(""));  // no number: 0, as the range validator takes it
  EXPECT_FALSE(v.SetCaption(""));
}

// The stream record: the filter validator's record (options, character set), minimum and
// maximum, format; read back it checks as the original did.
TEST(FloatValidator, StreamRecordIsPinnedAndReadsBack) {
  // The bounds are passed in reverse, yet the record below expects 1 before 5, so they are put in
  // order before they are written.
  TFloatValidator original(5, 1, "%.2f");
  original.SetOption(voTransfer);
  std::ostringstream bytes;
  opstream out(bytes);
  out.WriteObject(original);
  // Two bytes of options, then a set of 256 bits, one for each character code. Code c sits in byte
  // c / 8 at bit c % 8: '-' is 45, so byte 5, bit 5, or 0x20; with '+' (0x08) and '.' (0x40) that
  // byte becomes 0x68.
  std::string record(2 + 32, '\0');
  record[0] = 2;                                     // options: transfer
  record[2 + 5] = char(0x68);                        // '+', '-', '.'
  record[2 + 6] = char(0xFF);                        // '0'..'7'
  record[2 + 7] = 0x03;                              // '8', '9'
  record[2 + 8] = 0x20;                              // 'E'
  record[2 + 12] = 0x20;                             // 'e'
  // Numbers are stored low byte first. The explicit lengths keep the zero bytes, at which a plain
  // literal would end.
  record += std::string("\x00\x00\x80\x3f", 4);      // minimum 1
  record += std::string("\x00\x00\xa0\x40", 4);      // maximum 5
  record += std::string("\x04\x00\x00\x00%.2f", 8);  // format
  // The class name follows its length, 15, without a terminator. The record size is 2 + 32 + 4 + 4
  // + 8 = 50, or 0x32.
  std::string expected = std::string("\x0f\x00\x00\x00TFloatValidator", 19) +
                         std::string("\x01\x00\x00\x00", 4) +          // class version 1
                         std::string("\x32\x00\x00\x00", 4) + record;  // record size 50
  EXPECT_EQ(bytes.str(), expected);

  std::istringstream in(bytes.str());
  ipstream stream(in);
  std::unique_ptr<TStreamableBase> object = stream.ReadObject();
  auto* copy = dynamic_cast<TFloatValidator*>(object.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMin(), 1.0f);
  EXPECT_EQ(copy->GetMax(), 5.0f);
  EXPECT_STREQ(copy->GetFormat(), "%.2f");
  EXPECT_TRUE(copy->HasOption(voTransfer));
  EXPECT_TRUE(copy->IsValid("3.5"));
  EXPECT_FALSE(copy->IsValid("6"));
  EXPECT_FALSE(copy->IsValid("3x"));
  EXPECT_TRUE(copy->WasIllegalInput());
}

TEST(FloatValidator, UnreadableRecordsGiveNoObject) {
  std::ostringstream bytes;
  opstream out(bytes);
  out.WriteObject(TFloatValidator(0, 1));
  std::string good = bytes.str();
  std::string newer = good;
  // Byte 19 is the low byte of the class version: 4 bytes of name length and 15 of name come
  // before it.
  newer[19] = 2;  // a version this library does not know
  std::string unknown = good;
  unknown[4] = 'X';  // "XFloatValidator"
  // The first variant lacks its last three bytes, so the stream ends before the announced record
  // size is reached.
  for (const std::string& data : {good.substr(0, good.size() - 3), newer, unknown}) {
    std::istringstream in(data);
    ipstream stream(in);
    EXPECT_EQ(stream.ReadObject(), nullptr);
  }
}
