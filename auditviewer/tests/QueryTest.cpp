/*
 * Checks the viewer's SQL texts, cell texts and command-line options without a window or a
 * database. Filters made by ValueFilter and DateFilter go into the columns, BuildSelectQuery joins
 * them, and CountQueryFor derives the count query from that result. Expected texts are compared
 * whole, so a changed bracket, space or semicolon fails a test. ReadDateBound takes its dates back
 * out of the text DateFilter writes, so the two must change together.
 */
#include <gtest/gtest.h>

#include "core/AuditQuery.h"
#include "core/CommandLineParams.h"

namespace {
// Each index is a position in DefaultColumns (0 Time, 2 User, 4 Activity) and must be in range,
// because operator[] does not check it.
std::vector<AuditColumn> withFilters(std::initializer_list<std::pair<int, const char*>> filters) {
  auto columns = DefaultColumns();
  for (auto [index, f] : filters) columns[static_cast<size_t>(index)].filter = f;
  return columns;
}
}  // namespace

TEST(AuditQuery, SelectAndCountTextsFollowTheFilters) {
  auto none = DefaultColumns();
  EXPECT_EQ(BuildSelectQuery(none), "SELECT * FROM AuditTrail;");
  EXPECT_EQ(CountQueryFor(BuildSelectQuery(none)), "SELECT COUNT(*) FROM AuditTrail;");

  // The hour is dropped from the bound: '20070315' sorts as text before '20070315 00:00:00.000',
  // so the whole day is included, even a stamp without a time.
  COleDateTime after(2007, 3, 15, 10, 0, 0);
  auto two = withFilters(
      {{2, ValueFilter("_Username", "lab2")}, {0, DateFilter(true, after, false, after)}});
  // filters join in column order: Time first, User second
  EXPECT_EQ(BuildSelectQuery(two),
            "SELECT * FROM AuditTrail WHERE ((AuditTrail.[_TimeOfDay]>='20070315')) AND "
            "(AuditTrail.[_Username]='lab2');");
  EXPECT_EQ(two[0].Heading(), "Time*");
  EXPECT_EQ(two[2].Heading(), "User*");
  EXPECT_EQ(two[1].Heading(), "Application");

  // A '*' inside a filter value leaves the count query's condition alone.
  auto star = withFilters({{4, ValueFilter("_Activity", "SELECT *")}});
  // Only the leading "SELECT *" may become "SELECT COUNT(*)"; replacing the one inside the quotes
  // would count different rows from those listed.
  EXPECT_EQ(CountQueryFor(BuildSelectQuery(star)),
            "SELECT COUNT(*) FROM AuditTrail WHERE (AuditTrail.[_Activity]='SELECT *');");
}

TEST(AuditQuery, FilterTexts) {
  // A quote is doubled so that it stays inside the SQL literal, while "]" needs no change there.
  // An empty value compares with '' and is not turned into IS NULL.
  struct {
    const char* value;
    const char* filter;
  } values[] = {
      {"lab2", "AuditTrail.[_Username]='lab2'"},
      {"run'7", "AuditTrail.[_Username]='run''7'"},
      {"'; DROP TABLE AuditTrail; --", "AuditTrail.[_Username]='''; DROP TABLE AuditTrail; --'"},
      {"x]y", "AuditTrail.[_Username]='x]y'"},
      {"", "AuditTrail.[_Username]=''"},
  };
  for (const auto& v : values) EXPECT_EQ(ValueFilter("_Username", v.value), v.filter);

  COleDateTime a(2007, 3, 15, 12, 0, 0), b(2007, 4, 2, 8, 30, 0);
  EXPECT_EQ(DateFilter(true, a, false, b), "(AuditTrail.[_TimeOfDay]>='20070315')");
  // The upper bound ignores 8:30 and runs to the day's last millisecond; a bare '20070402' would
  // sort before that day's timed stamps and drop them.
  EXPECT_EQ(DateFilter(false, a, true, b), "(AuditTrail.[_TimeOfDay]<='20070402 23:59:59.999')");
  EXPECT_EQ(DateFilter(true, a, true, b),
            "((AuditTrail.[_TimeOfDay]>='20070315') AND (AuditTrail.[_TimeOfDay]<='20070402 "
            "23:59:59.999'))");
  // With neither bound chosen the filter is empty, so the column adds no condition to the query.
  EXPECT_EQ(DateFilter(false, a, false, b), "");
  EXPECT_EQ(DistinctValuesQuery("_Theme"),
            "SELECT AuditTrail.[_Theme] FROM AuditTrail GROUP BY AuditTrail.[_Theme];");
}

// A value-list entry finds every row that shows its text: text in a text column as itself, an
// integer of a numeric column as a number, anything else by the text the database writes for
// the stored value.
TEST(AuditQuery, StoredValueFilters) {
  using ado::Variant;
  const ColumnKind text = ColumnKind::Text, numeric = ColumnKind::Numeric,
                   untyped = ColumnKind::Untyped;
  // The column kind decides the form: plain equality for text, an unquoted number for integers,
  // and a comparison of the cast text where equality could miss rows that look the same. A double
  // brings its display text along, and the filter uses that text. NULL needs IS NULL for every
  // kind, since "=" never matches it.
  struct {
    Variant value;
    ColumnKind kind;
    const char* filter;
  } cases[] = {
      {Variant::fromText("12345"), text, "AuditTrail.[_P1]='12345'"},
      {Variant::fromText("run'7"), text, "AuditTrail.[_P1]='run''7'"},
      {Variant::fromInt32(42), numeric, "AuditTrail.[_P1]=42"},
      {Variant::fromInt64(3000000000LL), numeric, "AuditTrail.[_P1]=3000000000"},
      // 0.1 + 0.2 shows as 0.3 but is not 0.3
      {Variant::fromDouble(0.1 + 0.2, "0.3"), numeric, "CAST(AuditTrail.[_P1] AS TEXT)='0.3'"},
      {Variant::fromDouble(1e999, "Inf"), numeric, "CAST(AuditTrail.[_P1] AS TEXT)='Inf'"},
      // a text that is not a number in a numeric column
      {Variant::fromText("n/a"), numeric, "CAST(AuditTrail.[_P1] AS TEXT)='n/a'"},
      // untyped: '007' is not 7, '42' and 42 both show 42, a quote stays a quote
      {Variant::fromText("007"), untyped, "CAST(AuditTrail.[_P1] AS TEXT)='007'"},
      {Variant::fromText("42"), untyped, "CAST(AuditTrail.[_P1] AS TEXT)='42'"},
      {Variant::fromText("1' OR '1'='1"), untyped,
       "CAST(AuditTrail.[_P1] AS TEXT)='1'' OR ''1''=''1'"},
      {Variant::null(), untyped, "AuditTrail.[_P1] IS NULL"},
      {Variant::null(), text, "AuditTrail.[_P1] IS NULL"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValueFilter("_P1", c.value, c.kind), c.filter) << c.value.displayText();
}

// A count beyond 32 bits lists what the list can hold, not a wrapped or empty number of rows.
TEST(AuditQuery, ListedRowsOfLargeCounts) {
  EXPECT_EQ(ListedRows(0), 0);
  EXPECT_EQ(ListedRows(1000000), 1000000);
  // The LL suffix makes the addition 64-bit, so the argument is one past the limit whatever the
  // limit is.
  EXPECT_EQ(ListedRows(kMaxListedRows + 1LL), kMaxListedRows);
  EXPECT_EQ(ListedRows(0x80000001LL), kMaxListedRows);   // 2^31 + 1
  EXPECT_EQ(ListedRows(0x100000005LL), kMaxListedRows);  // 2^32 + 5: no wrap to 5
}

TEST(AuditQuery, CellsShowStoredValuesAsText) {
  using ado::Variant;
  EXPECT_EQ(CellValueText(Variant::fromInt32(12345), false), "12345");
  EXPECT_EQ(CellValueText(Variant::fromDouble(0.1, "0.1"), false), "0.1");
  EXPECT_EQ(CellValueText(Variant::null(), false), "");
  EXPECT_EQ(CellValueText(Variant::fromText("\xE5\x90\x8D"), false), "\xE5\x90\x8D");
  // a date-only stamp stored as a number is still a date
  EXPECT_EQ(CellValueText(Variant::fromInt32(20070316), true),
            COleDateTime(2007, 3, 16, 0, 0, 0).Format().str());
}

TEST(AuditQuery, DateBoundsReadBackFromFilters) {
  CString both =
      DateFilter(true, COleDateTime(2007, 3, 15, 0, 0, 0), true, COleDateTime(2008, 1, 2, 0, 0, 0));
  COleDateTime d;
  // The character picks the bound by its comparison sign, '>' for the lower and '<' for the upper.
  // The date is then folded into one number, 2007*10000 + 3*100 + 15 = 20070315.
  ASSERT_TRUE(ReadDateBound(both, '>', d));
  EXPECT_EQ(d.GetYear() * 10000 + d.GetMonth() * 100 + d.GetDay(), 20070315);
  ASSERT_TRUE(ReadDateBound(both, '<', d));
  EXPECT_EQ(d.GetYear() * 10000 + d.GetMonth() * 100 + d.GetDay(), 20080102);
  // A bound that is not a full eight-digit date is refused, as is an empty filter.
  EXPECT_FALSE(ReadDateBound("(AuditTrail.[_TimeOfDay]>='2007')", '>', d));
  EXPECT_FALSE(ReadDateBound("", '<', d));
}

TEST(AuditQuery, OnlyTableColumnsThatBracketsCanHoldAreUsable) {
  // The set holds lower-cased names, so "_Username" is found only if the lookup ignores case.
  std::set<std::string> table = {"_username", "_timeofday"};
  EXPECT_TRUE(IsUsableField("_Username", table));
  EXPECT_FALSE(IsUsableField("_P1", table));
  EXPECT_FALSE(IsUsableField("_Username]; DROP TABLE AuditTrail; --", table));
  EXPECT_FALSE(IsUsableField("", table));
}

TEST(AuditQuery, TimeStampsShowInTheLocaleFormat) {
  // The milliseconds are not shown, and a stamp without a time equals midnight, which formats as a
  // date alone.
  EXPECT_EQ(TimeStampText("20070315 14:05:09.250"), COleDateTime(2007, 3, 15, 14, 5, 9).Format());
  EXPECT_EQ(TimeStampText("20070315"), COleDateTime(2007, 3, 15, 0, 0, 0).Format());
  EXPECT_EQ(COleDateTime(2007, 3, 15, 0, 0, 0).Format().Find(':'), -1);  // date only
  EXPECT_EQ(TimeStampText("not a stamp"), "not a stamp");
  EXPECT_EQ(TimeStampText("20071345 10:00:00"), "20071345 10:00:00");  // month 13: shown as stored
}

TEST(CommandLine, PasswordOptionIsFoundInAnyCase) {
  // The word after the option is its value, taken whole even with ";" or "=" in it. A missing
  // value and a missing option both give an empty text, so callers cannot tell them apart.
  struct {
    const char* line;
    const char* password;
  } cases[] = {
      {"\"C:\\Program Files\\Ledgra.exe\" C:\\a.mdb /password geheim", "geheim"},
      {"Ledgra.exe C:\\a.mdb /PASSWORD geheim", "geheim"},
      {"Ledgra.exe C:\\a.mdb -password geheim", "geheim"},
      {"Ledgra.exe C:\\a.mdb", ""},
      {"Ledgra.exe C:\\a.mdb /password", ""},
      {"Ledgra.exe /other x /password p;w=1", "p;w=1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommandLineParams(c.line).Option("password"), c.password) << c.line;
}
