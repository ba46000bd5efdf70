/*
 * Runs connections and recordsets against real SQLite files in scratch folders. The fixture tests
 * share one table layout, filled anew for each test, and check value types, movement between rows
 * and the report of a failed statement. The remaining tests manage their own files and cover
 * opening: which kind of error a bad connection string gives, what happens with a file that is no
 * database, and paths outside the ANSI code page.
 */
#include <gtest/gtest.h>

#include <string>

#include "SqliteFile.h"
#include "testing/Paths.h"

using namespace ado;

namespace {

class SqliteRecordset : public ::testing::Test {
 protected:
  // Fills T with ids 0 to 249, where score is half the id, and then a row with id 1000 whose other
  // columns are NULL. That makes 251 rows, and the counts and positions in the tests depend on it.
  // The file is emptied first, so CREATE TABLE does not meet a table from an earlier test.
  void SetUp() override {
    dir_ = testing_paths::scratchFolder("ado_sqlite");
    path_ = createEmptyFile(dir_ + "/audit.db");
    ASSERT_EQ(conn_.Open(sqliteConnectionString(path_)), kOk);
    ASSERT_EQ(run(conn_, {"CREATE TABLE T(id INTEGER, name TEXT, score REAL);",
                          "INSERT INTO T WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 "
                          "FROM c WHERE i<249) "
                          "SELECT i, 'row ' || i, i / 2.0 FROM c;",
                          "INSERT INTO T VALUES (1000, NULL, NULL);"}),
              "");
  }
  std::string dir_, path_;
  Connection conn_;
};

}  // namespace

TEST_F(SqliteRecordset, CountsAreIntegersAndValuesKeepTheirTypes) {
  Recordset rs;
  ASSERT_EQ(rs.Open("SELECT COUNT(*) FROM T;", conn_), kOk);
  ASSERT_EQ(rs.GetFields().Count(), 1);
  Variant v;
  ASSERT_EQ(rs.GetValue(rs.GetFields().Item(0L)->Name(), v), kOk);
  ASSERT_TRUE(v.isInt32());
  EXPECT_EQ(v.asInt(), 251);
  // a count beyond 32 bits (a view can hold that many rows) comes as a 64-bit integer
  Recordset big;
  // 251 times 10000000 is 2510000000, which is above the 32-bit limit of 2147483647.
  ASSERT_EQ(big.Open("SELECT COUNT(*) * 10000000 FROM T;", conn_), kOk);
  ASSERT_EQ(big.GetValue(0L, v), kOk);
  ASSERT_EQ(v.type(), Variant::Type::Int64);
  EXPECT_EQ(v.asInt(), 2510000000LL);

  Recordset rows;
  // Two rows match: id 249 with score 249 / 2.0 = 124.5, then id 1000 with its NULLs.
  ASSERT_EQ(rows.Open("SELECT * FROM T WHERE id >= 249 ORDER BY id;", conn_), kOk);
  ASSERT_EQ(rows.GetValue("NAME", v), kOk);  // field names are found case-insensitively
  EXPECT_EQ(v.asText(), "row 249");
  ASSERT_EQ(rows.GetValue("score", v), kOk);
  EXPECT_EQ(v.type(), Variant::Type::Double);
  EXPECT_DOUBLE_EQ(v.asDouble(), 124.5);
  ASSERT_EQ(rows.MoveNext(), kOk);
  ASSERT_EQ(rows.GetValue("name", v), kOk);
  EXPECT_EQ(v.type(), Variant::Type::Null);
  // Stepping off the last row still succeeds and sets the end state; only a further step from
  // there is an error.
  ASSERT_EQ(rows.MoveNext(), kOk);
  EXPECT_TRUE(rows.IsEOF());
  EXPECT_EQ(rows.GetValue("name", v), kNoCurrentRecord);
  EXPECT_EQ(rows.MoveNext(), kNoCurrentRecord);
  // The recordset is at its end here, yet an unknown field is reported as such and not as a
  // missing row.
  EXPECT_EQ(rows.GetValue("nosuchfield", v), kItemNotFound);
}

// The list asks for rows in any order; every position must show its own row.
TEST_F(SqliteRecordset, MoveFromFirstReachesRowsInAnyOrder) {
  Recordset rs;
  ASSERT_EQ(rs.Open("SELECT id FROM T ORDER BY id;", conn_), kOk);
  Variant v;
  // Jumps forward, backward and to both ends. Positions count from 0, so 250 is the last row, and
  // ordering by id puts id 1000 there.
  for (long row : {0L, 30L, 200L, 5L, 250L, 199L, 0L}) {
    ASSERT_EQ(rs.Move(row, adBookmarkFirst), kOk) << row;
    ASSERT_FALSE(rs.IsEOF());
    ASSERT_EQ(rs.GetValue("id", v), kOk);
    EXPECT_EQ(v.asInt(), row == 250 ? 1000 : row);
  }
  // With 251 rows, position 251 is the first one past the end. The jump fails and leaves the
  // recordset at its end, from which MoveFirst must bring it back.
  EXPECT_EQ(rs.Move(251, adBookmarkFirst), kNoCurrentRecord);
  EXPECT_TRUE(rs.IsEOF());
  ASSERT_EQ(rs.MoveFirst(), kOk);
  ASSERT_EQ(rs.GetValue("id", v), kOk);
  EXPECT_EQ(v.asInt(), 0);
}

TEST_F(SqliteRecordset, FailedStatementReportsTheProvidersText) {
  Recordset rs;
  EXPECT_EQ(rs.Open("SELECT * FROM NoSuchTable;", conn_), kCommandError);
  // The failure shows in two places: as text on the recordset, which stays closed, and as a
  // numbered entry in the connection's error list.
  EXPECT_NE(rs.LastErrorText().find("NoSuchTable"), std::string::npos) << rs.LastErrorText();
  EXPECT_EQ(rs.State(), adStateClosed);
  ASSERT_GE(conn_.GetErrors().Count(), 1);
  EXPECT_EQ(conn_.GetErrors().Item(0).Number, kCommandError);
}

TEST(SqliteConnection, OpenFailuresAreClassified) {
  std::string dir = testing_paths::scratchFolder("ado_open");
  struct Case {
    std::string connectionString;
    ErrorKind kind;
    std::string inText;
  } cases[] = {
      {sqliteConnectionString(dir + "/missing.db"), ErrorKind::DataSourceNotFound, "missing.db"},
      // a path that tries to add a property stays one (missing) path
      {"Provider=SQLite3;Data Source=" + quoteConnectionValue(dir + "/x.db;NoCreat=0") + ";",
       ErrorKind::DataSourceNotFound, "x.db;NoCreat=0"},
      {"Provider=Evil.Provider;Data Source=" + dir + "/x.db;", ErrorKind::ProviderNotFound,
       "Evil.Provider"},
      {"Data Source=" + dir + "/x.db;", ErrorKind::ProviderNotFound, ""},
      {"Provider=SQLite3;Data Source=\"broken;", ErrorKind::Other, ""},
  };
  for (const auto& c : cases) {
    // A new connection for each case keeps errors of an earlier case out of the list, so Item(0)
    // belongs to this string.
    Connection conn;
    EXPECT_NE(conn.Open(c.connectionString), kOk) << c.connectionString;
    EXPECT_EQ(conn.State(), adStateClosed);
    ASSERT_GE(conn.GetErrors().Count(), 1) << c.connectionString;
    EXPECT_EQ(conn.GetErrors().Item(0).Kind, c.kind) << c.connectionString;
    EXPECT_NE(conn.GetErrors().Item(0).Description.find(c.inText), std::string::npos)
        << conn.GetErrors().Item(0).Description;
  }
  // A missing SQLite file is reported, never created.
  EXPECT_EQ(GetFileAttributesA((dir + "/missing.db").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SqliteConnection, AFileThatIsNoDatabaseFailsOnFirstStatement) {
  std::string dir = testing_paths::scratchFolder("ado_garbage");
  std::string path = dir + "/garbage.db";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(h,
            "this is not a database, just text that is long "
            "enough....................................................",
            100, &written, nullptr);
  CloseHandle(h);
  Connection conn;
  // SQLite looks at a file's content only when something first needs to read it, so Open may
  // succeed on plain text. Either outcome is accepted, as long as the failure comes with an error
  // by the first statement.
  if (conn.Open(sqliteConnectionString(path)) == kOk) {
    Recordset rs;
    EXPECT_NE(rs.Open("SELECT COUNT(*) FROM AuditTrail;", conn), kOk);
    EXPECT_FALSE(rs.LastErrorText().empty());
  } else {
    EXPECT_GE(conn.GetErrors().Count(), 1);
  }
}

// Folder and file names outside the ANSI code page reach the driver as the same file.
TEST(SqliteConnection, PathsOutsideTheAnsiCodePageOpen) {
  std::string dir = testing_paths::scratchFolder("ado_names");
  const char* names[] = {
      "\xC3\xA4rger",                                                      // "ärger"
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",  // Greek
      "Stra\xE1\xBA\x9E"
      "e",                         // capital sharp s
      "\xE5\x90\x8D\xE5\x89\x8D",  // CJK
  };
  for (const char* name : names) {
    std::string folder = dir + "\\" + name;
    std::wstring wideFolder = detailWide(folder);
    // The result is not checked because the folder may exist already; if it is really missing,
    // creating the file below fails and stops the test.
    CreateDirectoryW(wideFolder.c_str(), nullptr);
    std::string path = folder + "\\" + name + ".db";
    // The empty file has to exist before the connection opens, since a missing one is reported as
    // not found.
    HANDLE h =
        CreateFileW(detailWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
    {
      // The inner block ends this connection before the file is measured and opened again.
      Connection conn;
      ASSERT_EQ(conn.Open(sqliteConnectionString(path)), kOk)
          << path << ": " << (conn.GetErrors().Count() ? conn.GetErrors().Item(0).Description : "");
      ASSERT_EQ(run(conn, {"CREATE TABLE T(x TEXT);", "INSERT INTO T VALUES ('here');"}), "");
    }
    // The rows went into the file of that name, not into one the driver made elsewhere.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(detailWide(path).c_str(), GetFileExInfoStandard, &data));
    // The file was created with no bytes, so any size above 0 came from the statements just run.
    EXPECT_GT(data.nFileSizeLow, 0u) << path;
    Connection again;
    ASSERT_EQ(again.Open(sqliteConnectionString(path)), kOk) << path;
    Recordset rs;
    ASSERT_EQ(rs.Open("SELECT x FROM T;", again), kOk);
    Variant v;
    ASSERT_EQ(rs.GetValue("x", v), kOk);
    EXPECT_EQ(v.asText(), "here");
  }
}
