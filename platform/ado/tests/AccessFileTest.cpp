/*
 * Opens Access database files through a Jet connection string and reads them back with recordsets.
 * The tests cover the fixture where it lies, a path with no file behind it, and a copy of the
 * fixture in a folder with a Greek name. Paths are held as UTF-8 throughout and turned into UTF-16
 * just for the Windows calls that make the folder and the copy.
 */
#include <gtest/gtest.h>

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"
#include "SqliteFile.h"
#include "testing/Paths.h"

using namespace ado;

namespace {
std::string fixture() { return testing_paths::sourcePath("testing/fixtures/DateTestDatabase.mdb"); }
// Quoting keeps a semicolon in the path from ending the Data Source value early.
std::string jet(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + quoteConnectionValue(path) + ";";
}
}  // namespace

// The statements the audit viewer issues (count, qualified names, GROUP BY, filter) run on an
// Access file too.
TEST(AccessFile, OpensCountsGroupsAndFilters) {
  Connection conn;
  // The message reads Item(0) only when there is an error to read, as the list may be empty.
  ASSERT_EQ(conn.Open(jet(fixture())), kOk)
      << (conn.GetErrors().Count() ? conn.GetErrors().Item(0).Description : "");

  Recordset count;
  ASSERT_EQ(count.Open("SELECT COUNT(*) FROM DateTest;", conn), kOk) << count.LastErrorText();
  Variant v;
  ASSERT_EQ(count.GetValue(0L, v), kOk);
  ASSERT_TRUE(v.isInt32());
  EXPECT_EQ(v.asInt(), 6);

  Recordset groups;
  ASSERT_EQ(
      groups.Open("SELECT DateTest.[ShortTextCol] FROM DateTest GROUP BY DateTest.[ShortTextCol];",
                  conn),
      kOk)
      << groups.LastErrorText();
  std::vector<std::string> values;
  for (; !groups.IsEOF(); groups.MoveNext()) {
    ASSERT_EQ(groups.GetValue("ShortTextCol", v), kOk);
    values.push_back(v.asText());
  }
  // The vectors are compared by position, so the order of the groups counts as well as their
  // texts. The first text holds backslashes and letters, not a real line break.
  EXPECT_EQ(values,
            (std::vector<std::string>{"Escaped new line \\r\\n in field", "Hello", "No new line",
                                      "Pre-1000 years", "Pre-1900 years", "Year 1999"}));

  Recordset filtered;
  ASSERT_EQ(filtered.Open("SELECT * FROM DateTest WHERE (DateTest.[ShortTextCol]='Hello') AND "
                          "(DateTest.[DateTimeCol]>'2021');",
                          conn),
            kOk)
      << filtered.LastErrorText();
  ASSERT_FALSE(filtered.IsEOF());
  ASSERT_EQ(filtered.GetValue("IDCol", v), kOk);
  EXPECT_TRUE(v.isInteger());
  EXPECT_EQ(v.asInt(), 1);
  ASSERT_EQ(filtered.GetValue("LongTextCol", v), kOk);
  EXPECT_EQ(v.asText(), "Hello");
  // One step reaching the end proves that the filter let a single row through.
  filtered.MoveNext();
  EXPECT_TRUE(filtered.IsEOF());
}

TEST(AccessFile, MissingFileIsNotFound) {
  Connection conn;
  EXPECT_NE(conn.Open(jet(testing_paths::scratchFolder("ado_access") + "/none.mdb")), kOk);
  // This has to stop the test when the list is empty, because the next line reads its first entry.
  ASSERT_GE(conn.GetErrors().Count(), 1);
  EXPECT_EQ(conn.GetErrors().Item(0).Kind, ErrorKind::DataSourceNotFound);
}

// An Access file in a folder named outside the ANSI code page opens as well.
TEST(AccessFile, OpensFromAFolderNamedInGreek) {
  std::string folder = testing_paths::scratchFolder("ado_access_names") +
                       "\\\xCE\x91\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xB1";
  // The folder may still be there from an earlier run, which is as good as creating it.
  ASSERT_TRUE(CreateDirectoryW(detailWide(folder).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  std::string copy = folder + "\\audit.mdb";
  // FALSE lets the copy replace one that is already there.
  ASSERT_TRUE(CopyFileW(detailWide(fixture()).c_str(), detailWide(copy).c_str(), FALSE));
  Connection conn;
  ASSERT_EQ(conn.Open(jet(copy)), kOk)
      << (conn.GetErrors().Count() ? conn.GetErrors().Item(0).Description : "");
  Recordset count;
  ASSERT_EQ(count.Open("SELECT COUNT(*) FROM DateTest;", conn), kOk) << count.LastErrorText();
  Variant v;
  ASSERT_EQ(count.GetValue(0L, v), kOk);
  EXPECT_EQ(v.asInt(), 6);
}
