// Values as the database holds them (columns with and without a declared type, numbers, text
// outside the ANSI code page) and rows reached in any order through a result far larger than
// the window of rows the recordset keeps.
#include <gtest/gtest.h>

#include <string>

#include "SqliteFile.h"
#include "testing/Paths.h"

using namespace ado;

namespace {

class RecordsetValues : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_paths::scratchFolder("ado_values");
    path_ = createEmptyFile(dir_ + "/values.db");
    ASSERT_EQ(conn_.Open(sqliteConnectionString(path_)), kOk);
  }
  std::string dir_, path_;
  Connection conn_;
};

std::string text(Recordset& rs, const char* field) {
  Variant v;
  if (rs.GetValue(field, v) != kOk) return "<no value>";
  return v.displayText();
}

}  // namespace

TEST_F(RecordsetValues, EveryStoredValueReadsAsItsText) {
  ASSERT_EQ(run(conn_, {"CREATE TABLE T(k INTEGER, v VARCHAR(20), u, n INTEGER, r REAL);",
                        "INSERT INTO T VALUES (1, '20070316', 12345, 42, 2.5);",
                        "INSERT INTO T VALUES (2, '12345', '42', '7', 1e300);",
                        "INSERT INTO T VALUES (3, 'lab2', 'text', NULL, 0.1);"}),
            "");
  Recordset rs;
  ASSERT_EQ(rs.Open("SELECT * FROM T ORDER BY k;", conn_), kOk);
  EXPECT_FALSE(rs.GetFields().Item("v")->IsUntyped());
  EXPECT_TRUE(rs.GetFields().Item("u")->IsUntyped());
  struct Row {
    const char *v, *u, *n, *r;
  } expected[] = {{"20070316", "12345", "42", "2.5"},
                  {"12345", "42", "7", "1.0e+300"},
                  {"lab2", "text", "", "0.1"}};
  for (const auto& e : expected) {
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(text(rs, "v"), e.v);
    EXPECT_EQ(text(rs, "u"), e.u);
    EXPECT_EQ(text(rs, "n"), e.n);
    EXPECT_EQ(text(rs, "r"), e.r);
    ASSERT_EQ(rs.MoveNext(), kOk);
  }
  EXPECT_TRUE(rs.IsEOF());
  Variant v;
  ASSERT_EQ(rs.MoveFirst(), kOk);
  ASSERT_EQ(rs.GetValue("v", v), kOk);
  EXPECT_TRUE(v.isText());  // a declared text column stays text, however its value looks
  ASSERT_EQ(rs.GetValue("n", v), kOk);
  EXPECT_TRUE(v.isInt32());
}

TEST_F(RecordsetValues, TextOutsideTheAnsiCodePageRoundTrips) {
  const std::string names[] = {"\xE5\x90\x8D\xE5\x89\x8D",                  // Chinese
                               "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",  // Greek
                               "it's \xF0\x9F\x98\x80"};                    // emoji
  ASSERT_EQ(run(conn_, {"CREATE TABLE T(name TEXT);"}), "");
  for (const auto& n : names) {
    Recordset rs;
    std::string hex;
    for (unsigned char c : n) hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15];
    ASSERT_EQ(rs.Open("INSERT INTO T VALUES (CAST(X'" + hex + "' AS TEXT));", conn_), kOk);
  }
  for (const auto& n : names) {
    Recordset rs;
    std::string quoted = n == names[2] ? "it''s \xF0\x9F\x98\x80" : n;
    ASSERT_EQ(rs.Open("SELECT name FROM T WHERE [name]='" + quoted + "' -- '\n;", conn_), kOk) << n;
    ASSERT_FALSE(rs.IsEOF()) << n;
    EXPECT_EQ(text(rs, "name"), n);
  }
}

// Far jumps, steps back out of the window and reading on past it all land on their own row.
TEST_F(RecordsetValues, RowsInAnyOrderThroughALargeResult) {
  ASSERT_EQ(run(conn_, {"CREATE TABLE T(id INTEGER, label TEXT);",
                        "INSERT INTO T WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 "
                        "FROM c WHERE i<19999) SELECT i, 'row ' || i FROM c;"}),
            "");
  for (const char* sql :
       {"SELECT * FROM T WHERE (id >= 0);", "SELECT * FROM T WHERE label <> 'a;b'"}) {
    Recordset rs;
    ASSERT_EQ(rs.Open(sql, conn_), kOk);
    for (long row : {0L, 19999L, 19960L, 5L, 10000L, 9999L, 10300L, 1200L, 19000L, 0L}) {
      ASSERT_EQ(rs.Move(row, adBookmarkFirst), kOk) << sql << " row " << row;
      EXPECT_EQ(text(rs, "label"), "row " + std::to_string(row)) << sql;
    }
    EXPECT_EQ(rs.Move(20000, adBookmarkFirst), kNoCurrentRecord);
    EXPECT_TRUE(rs.IsEOF());
    ASSERT_EQ(rs.Move(19998, adBookmarkFirst), kOk);
    ASSERT_EQ(rs.MoveNext(), kOk);
    EXPECT_EQ(text(rs, "label"), "row 19999");
    ASSERT_EQ(rs.MoveNext(), kOk);
    EXPECT_TRUE(rs.IsEOF());
  }
}

// Statements of one connection take turns: reading one on after another ran goes on where it was.
TEST_F(RecordsetValues, RecordsetsOfOneConnectionInterleave) {
  ASSERT_EQ(run(conn_, {"CREATE TABLE T(id INTEGER, label TEXT);",
                        "INSERT INTO T WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 "
                        "FROM c WHERE i<4999) SELECT i, 'row ' || i FROM c;"}),
            "");
  for (const char* sql : {"SELECT * FROM T;", "SELECT * FROM T WHERE label <> 'a;b';"}) {
    Recordset list;
    ASSERT_EQ(list.Open(sql, conn_), kOk);
    ASSERT_EQ(list.Move(300, adBookmarkFirst), kOk);
    Recordset count;
    ASSERT_EQ(count.Open("SELECT COUNT(*) FROM T;", conn_), kOk);
    for (long row : {301L, 299L, 1000L, 0L, 4999L}) {
      ASSERT_EQ(list.Move(row, adBookmarkFirst), kOk) << sql << " row " << row;
      EXPECT_EQ(text(list, "label"), "row " + std::to_string(row)) << sql;
      Recordset other;  // a statement between every two reads
      ASSERT_EQ(other.Open("SELECT label FROM T WHERE id = 7;", conn_), kOk);
      EXPECT_EQ(text(other, "label"), "row 7");
    }
    EXPECT_EQ(text(count, "COUNT(*)"), "5000");
  }
}
