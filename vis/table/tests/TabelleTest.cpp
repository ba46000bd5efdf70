// The table window on its own, as a window of the test thread: index forms,
// number formats, the bulk fillers and the key/value merge, read back from
// the grid's cells.
#include "LibrarySettings.h"
#include "RoundSigStellen.h"
#include "Tabelle.h"

#include <gridex/Gridex.h>
#include <owl/gadgets.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

class TabelleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    table = new Tabelle(nullptr, closed, nullptr, 0, "table window test");
    table->Attr.Style &= ~WS_VISIBLE;
    ASSERT_TRUE(table->Create());
    ASSERT_NE(table->GridHandle(), 0);
    table->TabSetCols(6);
    table->TabSetRows(5);
  }
  void TearDown() override { delete table; }
  std::string cell(int col, int row) {
    const char* t = GetCellText(table->GridHandle(), col, row);
    return t ? t : "<none>";
  }
  bool closed = false;
  Tabelle* table = nullptr;
};

// Cells in fixed-point and exponent notation read exactly as the number
// formatter writes them, for values of every size and sign, halfway values,
// carries into a new place and every count of digits.
TEST_F(TabelleWindow, NumberCellsReadAsTheFormatterWritesThem) {
  table->TabSetFixedCols(1);
  ASSERT_TRUE(table->TabSetColFormat(1, kTabFixedPoint, 1));
  ASSERT_TRUE(table->TabSetColFormat(2, kTabExponent, 1));
  std::vector<double> values = {0.0,    -0.0,   1.0,        -1.0,      0.5,     2.5,       -2.5,
                                9.9999, 99.995, 0.05,       0.0999999, 1234.5,  123456.25, 1e-7,
                                -3e-12, 7.5e14, 1.2345e200, 4.2e-250,  299.999, 1000.0,    0.001,
                                0.1,    10.0,   0.00999,    1e15};
  // Next to powers of ten, where rounding in log10 decides the decade; the
  // smallest and the largest numbers.
  for (double v : {999.9999999999999, 1000.0000000000001, 0.09999999999999999, -9.999999999999998,
                   1e-320, 1e300})
    values.push_back(v);
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    double mantissa = double(seed % 1000000) / 1000.0 - 500.0;
    values.push_back(mantissa * std::pow(10.0, int(seed >> 20) % 31 - 15));
  }
  RoundSigStellen reference(0.0, 1);
  for (double v : values)
    for (int digits = 1; digits <= 15; ++digits) {
      table->TabSetColFormat(1, kTabFixedPoint, digits);
      table->TabSetColFormat(2, kTabExponent, digits);
      ASSERT_TRUE(table->TabText(1, 1, v));
      ASSERT_TRUE(table->TabText(2, 1, v));
      reference.SetValue(v, uint16_t(digits));
      ASSERT_EQ(cell(1, 1), reference.GetFloatString(true)) << v << " at " << digits;
      reference.SetValue(v, uint16_t(digits));
      ASSERT_EQ(cell(2, 1), reference.GetExpString(true)) << v << " at " << digits;
    }
}

TEST_F(TabelleWindow, FixedCodesAndDataIndicesAddressTheRightGridColumns) {
  long fixed = 0;
  ASSERT_TRUE(table->TabSetFixedCols(0));
  table->TabGetFixedCols(fixed);
  EXPECT_EQ(fixed, 1);  // at least one fixed column
  ASSERT_TRUE(table->TabSetFixedCols(2));
  struct Case {
    const char* what;
    bool result;
    bool expected;
  } cases[] = {
      {"format of data column 1 (grid 2)", table->TabSetColFormat(1, kTabFixedPoint, 4), true},
      {"format of fixed code -3 (grid 1)", table->TabSetColFormat(-3, kTabWholeNumber, 3), true},
      {"format of fixed code -2 (grid 0)", table->TabSetColFormat(-2, kTabText, 5), true},
      {"format of column 0", table->TabSetColFormat(0, kTabFixedPoint, 4), false},
      {"format of column -1", table->TabSetColFormat(-1, kTabFixedPoint, 4), false},
      {"format beyond the data columns", table->TabSetColFormat(5, kTabFixedPoint, 4), false},
      {"header of column 0 (last fixed)", table->TabSetHHeaderText(0, "H", nullptr), true},
      {"column size of column 0", table->TabSetColSize(0, 50), false},
      {"column size of column -1", table->TabSetColSize(-1, 50), false},
      {"double into grid 2", table->TabText(2, 1, 1.5), true},
      {"double into fixed -3", table->TabText(-3, 1, 2.6), true},
      {"text into fixed -2", table->TabText(-2, 1, "ab"), true},
      {"double into a text column", table->TabText(3, 1, 7.0), false},
      {"float is never written", table->TabText(2, 2, 1.0f), false},
      {"integer into a fixed-point column", table->TabText(2, 2, 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_EQ(cell(2, 1), "1.500");
  EXPECT_EQ(cell(1, 1), "3");
  EXPECT_EQ(cell(0, 1), "   ab");
  EXPECT_EQ(cell(1, 0), "H");
  EXPECT_EQ(cell(3, 1), "");  // the refused double left the cell as it was
  // A "no value" double empties a cell whatever its format.
  table->TabSetText(3, 1, "old");
  EXPECT_TRUE(table->TabText(3, 1, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(cell(3, 1), "");
  ASSERT_TRUE(table->TabSetFixedCols(1));
  EXPECT_FALSE(table->TabSetHHeaderText(-1, "x", nullptr));
}

TEST_F(TabelleWindow, BulkFillersRespectRowsAndMasks) {
  ASSERT_TRUE(table->TabSetFixedCols(1));
  for (int c = 1; c <= 5; ++c) table->TabSetColFormat(c, kTabFixedPoint, 3);
  const double row[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(table->SetRowData(1, row, 7));  // more values than data columns
  EXPECT_EQ(cell(1, 1), "1.00");
  EXPECT_EQ(cell(5, 1), "5.00");

  // Five entries, the second masked out: four shown, three rows below the header remain.
  const double values[] = {10, 20, 30, 40, 50};
  const int mask[] = {1, 0, 1, 1, 1};
  table->TabSetRows(4);
  EXPECT_TRUE(table->SetColData(2, values, 5, 0, mask, 0, 0));
  EXPECT_EQ(cell(2, 1), "10.0");
  EXPECT_EQ(cell(2, 2), "30.0");
  EXPECT_EQ(cell(2, 3), "40.0");
  // From start 3 on: entry 3 is the third shown one, so it lands in row 3.
  EXPECT_TRUE(table->SetColData(3, values, 5, 3, mask, 0, 0));
  EXPECT_EQ(cell(3, 3), "40.0");
  EXPECT_EQ(cell(3, 2), "");

  const int first[] = {3, 4}, second[] = {12, 1};
  EXPECT_TRUE(table->TabSetNrCol(0, first, second, 2, nullptr, 0));
  EXPECT_EQ(cell(0, 1), "3 | 12");
  EXPECT_EQ(cell(0, 2), "4 | 1");
}

TEST_F(TabelleWindow, TextsAreCutToTheCallersBufferAndValuesRoundedFirst) {
  table->TabSetText(0, 1, "a fairly long text");
  char small[6];
  memset(small, 'x', sizeof small);
  EXPECT_TRUE(table->TabGetText(-2, 1, small, sizeof small));  // -2 reads grid column 0
  EXPECT_STREQ(small, "a fai");

  table->IntValue(1, 1, 2.6);
  table->IntValue(1, 2, -2.4);
  table->DoubleValue(1, 3, 1.005);
  EXPECT_EQ(cell(1, 1), "3");
  EXPECT_EQ(cell(1, 2), "-2");
  EXPECT_EQ(cell(1, 3), "1.00");

  std::string text(200, 'k');
  text[7] = 'Z';
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(260, 0);
  ASSERT_TRUE(Tabelle::CharCToPascal(buffer.data()));
  EXPECT_EQ(uint8_t(buffer[0]), 200);
  ASSERT_TRUE(Tabelle::CharPascalToC(buffer.data()));
  EXPECT_EQ(std::string(buffer.data()), text);
  EXPECT_FALSE(Tabelle::CharCToPascal(nullptr));

  int bits = 0;
  table->TabSetOptions(1);
  table->TabSetOptions(2);
  table->TabGetOptions(bits);
  EXPECT_EQ(bits, 3);
  table->TabResetOptions(1);
  table->TabGetOptions(bits);
  EXPECT_EQ(bits, 2);

  EXPECT_EQ(table->DestroyControlBar(), 1);
  EXPECT_EQ(table->CreateControlBar(), 1);
  EXPECT_EQ(table->CreateControlBar(), 0);  // one bar at a time
}

TEST_F(TabelleWindow, MergedPairsKeepEveryPair) {
  ASSERT_TRUE(table->TabSetFixedCols(1));
  table->TabSetColFormat(1, kTabFixedPoint, 3);  // keys
  table->TabSetColFormat(2, kTabFixedPoint, 3);  // values
  table->TabSetRows(4);
  table->TabText(1, 1, 1.0);
  table->TabText(1, 2, 2.0);
  table->TabText(1, 3, 5.0);
  // Pair 2 (key 3) is greater than the key of its row (2): it moves on to the
  // next row and is inserted before key 5 instead of being passed over.
  const double keys[] = {1, 3, 7}, values[] = {10, 30, 70};
  ASSERT_TRUE(table->TabQuirlCols(2, 1, keys, values, 3, 0));
  std::vector<std::string> column1, column2;
  long rows = 0;
  table->TabGetRows(rows);
  for (int r = 1; r < rows; ++r) {
    column1.push_back(cell(1, r));
    column2.push_back(cell(2, r));
  }
  EXPECT_EQ(column1, (std::vector<std::string>{"1.00", "2.00", "3.00", "5.00", "7.00"}));
  EXPECT_EQ(column2, (std::vector<std::string>{"10.0", "", "30.0", "", "70.0"}));

  struct Refused {
    const char* what;
    long valueCol, count, start;
  } refused[] = {
      {"start above count", 2, 3, 4}, {"count 0", 2, 0, 0}, {"negative column", -1, 3, 0}};
  for (const Refused& r : refused) {
    table->TabGetRows(rows);
    EXPECT_FALSE(table->TabQuirlCols(r.valueCol, 1, keys, values, r.count, r.start)) << r.what;
    long after = 0;
    table->TabGetRows(after);
    EXPECT_EQ(after, rows) << r.what;
  }
}

}  // namespace
