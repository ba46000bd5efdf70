/*
 * Copies each user table of one ODBC connection into another that runs SQLite. The table names are
 * listed first; then each table is created from its column descriptions and filled row by row
 * through one prepared INSERT, with every value carried as text. The whole copy is one
 * transaction, so a failure leaves no half-filled database. Failures are added to the shared error
 * list, which is also how a failed table listing is told from an empty one.
 */
#include "AccessImport.h"

#include <vector>

namespace ado::detail {

namespace {

enum class ColumnClass { Integer, Real, Text };

struct Column {
  std::wstring name;
  ColumnClass cls;
};

// The class only picks the declared type of the new column. SQL_BIT counts as an integer, while
// NUMERIC and DECIMAL become REAL because they may have a fraction.
ColumnClass classify(SQLSMALLINT type) {
  switch (type) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIT:
    case SQL_BIGINT:
      return ColumnClass::Integer;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return ColumnClass::Real;
    default:
      return ColumnClass::Text;  // text, dates (as "YYYY-MM-DD HH:MM:SS"), memo
  }
}

// On failure the reason is in errors and the returned handle is empty, so callers test it before
// use.
Handle newStatement(SQLHDBC dbc, Errors& errors) {
  SQLHANDLE h = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) {
    collectDiagnostics(SQL_HANDLE_DBC, dbc, kFail, ErrorKind::Other, errors);
    return {};
  }
  return Handle(SQL_HANDLE_STMT, h);
}

// An empty result means either no tables or a failure; only errors tells the two apart.
std::vector<std::wstring> userTables(SQLHDBC access, Errors& errors) {
  std::vector<std::wstring> names;
  Handle stmt = newStatement(access, errors);
  if (!stmt) return names;
  // A writable array, because the ODBC call takes a non-const pointer.
  wchar_t type[] = L"TABLE";
  if (!SQL_SUCCEEDED(SQLTablesW(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0,
                                reinterpret_cast<SQLWCHAR*>(type), SQL_NTS))) {
    collectDiagnostics(SQL_HANDLE_STMT, stmt.get(), kFail, ErrorKind::Other, errors);
    return names;
  }
  while (SQL_SUCCEEDED(SQLFetch(stmt.get()))) {
    wchar_t name[256] = {};
    wchar_t kind[64] = {};
    SQLLEN ind = 0;
    // Columns 3 and 4 of an SQLTables result are the table's name and type. The buffer sizes are
    // given in bytes, not characters.
    SQLGetData(stmt.get(), 3, SQL_C_WCHAR, name, sizeof name, &ind);
    SQLGetData(stmt.get(), 4, SQL_C_WCHAR, kind, sizeof kind, &ind);
    // The driver may list system tables although only "TABLE" was asked for.
    // A name with ']' cannot be written in the driver's SQL; such a table is not read.
    if (wcscmp(kind, L"TABLE") == 0 && wcsncmp(name, L"MSys", 4) != 0 && !wcschr(name, L']'))
      names.emplace_back(name);
  }
  return names;
}

// Reads one column of the current row as text; false for NULL.
bool readText(SQLHSTMT stmt, SQLUSMALLINT column, std::wstring& out) {
  out.clear();
  // Longer texts arrive in pieces, each ending in a terminator that takes up one place. A text of
  // 2500 characters comes as 1023, 1023 and 454, the first two reported with
  // SQL_SUCCESS_WITH_INFO.
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    SQLLEN ind = 0;
    SQLRETURN r =
        SQLGetData(stmt, column, SQL_C_WCHAR, buffer.data(), buffer.size() * sizeof(wchar_t), &ind);
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) return false;
    if (ind == SQL_NULL_DATA) return false;
    if (r == SQL_SUCCESS_WITH_INFO) {
      // Stops at the piece's terminator, so that it does not end up inside the joined text.
      out.append(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
      continue;  // more to come
    }
    out.append(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
    break;
  }
  return true;
}

bool copyTable(SQLHDBC access, SQLHDBC sqlite, const std::wstring& table, Errors& errors) {
  Handle select = newStatement(access, errors);
  if (!select) return false;
  std::wstring query = L"SELECT * FROM [" + table + L"]";
  if (!SQL_SUCCEEDED(
          SQLExecDirectW(select.get(), reinterpret_cast<SQLWCHAR*>(query.data()), SQL_NTS))) {
    collectDiagnostics(SQL_HANDLE_STMT, select.get(), kFail, ErrorKind::Other, errors);
    return false;
  }
  SQLSMALLINT count = 0;
  SQLNumResultCols(select.get(), &count);
  std::vector<Column> columns;
  for (SQLSMALLINT c = 1; c <= count; ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeColW(select.get(), c, name, 256, &nameLength, &type, &size, &digits, &nullable);
    columns.push_back({reinterpret_cast<wchar_t*>(name), classify(type)});
  }
  // SQLite has no table without columns, so there is nothing to create, and this counts as
  // success.
  if (columns.empty()) return true;

  std::wstring create = L"CREATE TABLE " + quoteSqliteIdentifier(table) + L" (";
  std::wstring insert = L"INSERT INTO " + quoteSqliteIdentifier(table) + L" VALUES (";
  // Columns Id (integer) and Name (text) of table T give CREATE TABLE "T" ("Id" INTEGER, "Name"
  // TEXT) and INSERT INTO "T" VALUES (?, ?).
  for (size_t i = 0; i < columns.size(); ++i) {
    const wchar_t* decl = columns[i].cls == ColumnClass::Integer ? L" INTEGER"
                          : columns[i].cls == ColumnClass::Real  ? L" REAL"
                                                                 : L" TEXT";
    create += (i ? L", " : L"") + quoteSqliteIdentifier(columns[i].name) + decl;
    insert += i ? L", ?" : L"?";
  }
  create += L")";
  insert += L")";
  // The table has to exist before the INSERT is prepared, because SQLite looks it up at that
  // point.
  if (!execute(sqlite, create, errors)) return false;

  Handle ins = newStatement(sqlite, errors);
  if (!ins ||
      !SQL_SUCCEEDED(SQLPrepareW(ins.get(), reinterpret_cast<SQLWCHAR*>(insert.data()), SQL_NTS))) {
    if (ins) collectDiagnostics(SQL_HANDLE_STMT, ins.get(), kFail, ErrorKind::Other, errors);
    return false;
  }
  // Binding stores only addresses, which are read at SQLExecute, so both vectors live outside the
  // row loop and are never resized. The strings may still move their text when refilled, which is
  // why each row binds again.
  std::vector<std::wstring> values(columns.size());
  std::vector<SQLLEN> lengths(columns.size());
  while (true) {
    SQLRETURN r = SQLFetch(select.get());
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) {
      collectDiagnostics(SQL_HANDLE_STMT, select.get(), kFail, ErrorKind::Other, errors);
      return false;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
      bool present = readText(select.get(), static_cast<SQLUSMALLINT>(i + 1), values[i]);
      // The length is in bytes. SQL_NULL_DATA stores a NULL, whereas a length of 0 stores an empty
      // text.
      lengths[i] =
          present ? static_cast<SQLLEN>(values[i].size() * sizeof(wchar_t)) : SQL_NULL_DATA;
      // Numbers go in as text; the column's declared affinity stores them as numbers.
      SQLBindParameter(ins.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                       SQL_WVARCHAR, values[i].size() + 1, 0, values[i].data(), 0, &lengths[i]);
    }
    if (!SQL_SUCCEEDED(SQLExecute(ins.get()))) {
      collectDiagnostics(SQL_HANDLE_STMT, ins.get(), kFail, ErrorKind::Other, errors);
      return false;
    }
  }
  return true;
}

}  // namespace

// For example, a"b becomes "a""b".
std::wstring quoteSqliteIdentifier(const std::wstring& name) {
  std::wstring out = L"\"";
  for (wchar_t c : name) {
    if (c == L'"') out += L'"';
    out += c;
  }
  return out + L"\"";
}

bool importAllTables(SQLHDBC access, SQLHDBC sqlite, Errors& errors) {
  std::vector<std::wstring> tables = userTables(access, errors);
  // Requires errors to be empty on entry, since an older entry would look like a failed listing.
  if (errors.Count() > 0) return false;
  // Without a transaction SQLite would commit after every single INSERT, which is far slower.
  if (!execute(sqlite, L"BEGIN", errors)) return false;
  for (const auto& table : tables) {
    if (!copyTable(access, sqlite, table, errors)) {
      // An error from the rollback is added after the one that caused it, so the first entry still
      // names the cause.
      execute(sqlite, L"ROLLBACK", errors);
      return false;
    }
  }
  return execute(sqlite, L"COMMIT", errors);
}

}  // namespace ado::detail
