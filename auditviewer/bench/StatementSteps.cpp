/*
 * Times the statements behind one value filter by two routes, the viewer's recordset classes and
 * bare ODBC handles, reading the clock at the same three points: before the count, between count
 * and list, and after the first rows. TimeViewerStatements must run first: it looks up the value,
 * builds the filter and leaves the three SQL texts in g_statements, from where the caller hands
 * them to TimeOdbcCalls. Connecting and reading the value list happen before the clock starts.
 */
#include "StatementSteps.h"

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <vector>

#include "core/AuditConnection.h"
#include "core/AuditQuery.h"
#include "core/TextConversion.h"

double now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

namespace {

// Refilled by each replay: valueList before the value is searched for, count and list only once it
// is found, so the three belong together only after a replay that got that far.
ViewerStatements g_statements;

// Under Wine the driver is a Unix library and wants the Unix path, as the database layer gives it.
std::string pathForDriver(const std::string& windowsPath) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  // Wine's kernel32 exports this function and Windows' does not, so on Windows the pointer is null
  // and the path goes to the driver unchanged.
  const auto toUnix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return windowsPath;
  wchar_t full[MAX_PATH * 2];
  if (!GetFullPathNameW(WideFromUtf8(windowsPath).c_str(), MAX_PATH * 2, full, nullptr))
    return windowsPath;
  char* unixName = toUnix(full);
  if (!unixName) return windowsPath;
  std::string result = unixName;
  HeapFree(GetProcessHeap(), 0, unixName);
  return result;
}

std::wstring wide(const std::string& s) { return WideFromUtf8(s); }

// Owns both handles. ODBC wants them released from the inside out: disconnect, free the
// connection, then the environment it was allocated from.
struct Odbc {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  ~Odbc() {
    if (dbc) {
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  bool connect(const std::string& path) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    for (const char* driver : {"SQLite3 ODBC Driver", "SQLite3"}) {
      if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) return false;
      // StepAPI makes the driver step through rows as they are fetched, so reading 40 rows does
      // not pay for the whole result.
      std::string text = std::string("DRIVER={") + driver + "};Database=" + path +
                         ";StepAPI=1;NoCreat=1;Timeout=1;";
      if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                         SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
        return run(L"PRAGMA busy_timeout=5000;", 0);
      // Freed and reset so that the next driver name starts with a new handle and the destructor
      // does not free this one again.
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      dbc = SQL_NULL_HDBC;
    }
    return false;
  }
  // Executes sql and reads up to maxRows rows (-1: all), every column as text.
  bool run(const std::wstring& sql, long maxRows) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) return false;
    std::wstring text = sql;
    SQLRETURN r = SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
    bool ok = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    SQLSMALLINT columns = 0;
    if (ok) SQLNumResultCols(stmt, &columns);
    for (long row = 0; ok && columns > 0 && (maxRows < 0 || row < maxRows); ++row) {
      if (!SQL_SUCCEEDED(SQLFetch(stmt))) break;
      for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
        wchar_t buffer[512];
        SQLLEN length = 0;
        // The size is in bytes: 1024 here, room for 511 characters and the terminator. The text is
        // dropped, since only the cost of fetching it counts.
        SQLGetData(stmt, c, SQL_C_WCHAR, buffer, sizeof buffer, &length);
      }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
  }
};

}  // namespace

const ViewerStatements& LastViewerStatements() { return g_statements; }

StatementTimes TimeViewerStatements(const std::string& windowsPath, const char* field,
                                    const std::string& value) {
  StatementTimes t;
  AuditConnection connection;
  if (connection.Open(CString("Provider=SQLite3;Data Source=" + windowsPath + ";")) != kConnectOk) {
    t.failure = "the viewer's connection did not open";
    return t;
  }
  // The filter dialog: the value list, and the filter of the picked entry.
  std::vector<AuditColumn> columns = DefaultColumns();
  ado::Variant picked;
  ColumnKind kind = ColumnKind::Text;
  bool found = false;
  {
    AuditRecordset values(connection);
    g_statements.valueList = DistinctValuesQuery(field).str();
    if (values.Open(DistinctValuesQuery(field))) {
      kind = values.FieldKind(0);
      while (!values.IsEOF()) {
        ado::Variant v = values.GetFieldValue(field);
        // The first match is kept, but the loop runs on so that the whole list is read, as
        // TimeOdbcCalls does with -1.
        if (!found && v.displayText() == value) {
          picked = v;
          found = true;
        }
        if (!values.MoveNext()) break;
      }
      values.Close();
    }
  }
  if (!found) {
    t.failure = "the value is not in the value list";
    return t;
  }
  for (auto& c : columns)
    if (c.field == CString(field)) c.filter = ValueFilter(c.field, picked, kind);
  // For a text column and the value smith, list is SELECT * FROM AuditTrail WHERE
  // (AuditTrail.[_Username]='smith'); and count is the same with COUNT(*) in place of the star.
  CString list = BuildSelectQuery(columns), count = CountQueryFor(list);
  g_statements.count = count.str();
  g_statements.list = list.str();

  // What the refresh and the first paint do with the database.
  AuditRecordset recordset(connection);
  double t0 = now();
  AuditRecordset counter(connection);
  if (!counter.Open(count) || counter.GetFieldCount() < 1) {
    t.failure = "the count statement failed";
    return t;
  }
  ado::Variant n = counter.GetFieldValue(counter.GetFieldName(0));
  double t1 = now();
  if (!recordset.Open(list)) {
    t.failure = "the list statement failed";
    return t;
  }
  // Move counts from the first record, so a list of 12 rows ends the loop at row 12.
  for (int row = 0; row < kFirstScreenRows; ++row) {
    if (!recordset.Move(row)) break;
    for (const auto& c : columns)
      CellValueText(recordset.GetFieldValue(c.field), c.field == CString(kTimeField));
  }
  double t2 = now();
  // Closed after the last clock reading, so that closing is not timed.
  counter.Close();
  recordset.Close();
  t.count = t1 - t0;
  t.rows = t2 - t1;
  t.ok = n.isInteger();
  if (!t.ok) t.failure = "no count";
  return t;
}

StatementTimes TimeOdbcCalls(const std::string& windowsPath, const std::string& countSql,
                             const std::string& listSql, const std::string& valueListSql) {
  StatementTimes t;
  Odbc odbc;
  if (!odbc.connect(pathForDriver(windowsPath))) {
    t.failure = "no ODBC connection";
    return t;
  }
  odbc.run(wide(valueListSql), -1);
  double t0 = now();
  bool ok = odbc.run(wide(countSql), 1);
  double t1 = now();
  // run stands left of && so that the list statement is executed and timed even when the count
  // failed.
  ok = odbc.run(wide(listSql), kFirstScreenRows) && ok;
  double t2 = now();
  t.count = t1 - t0;
  t.rows = t2 - t1;
  t.ok = ok;
  if (!ok) t.failure = "a statement failed";
  return t;
}
