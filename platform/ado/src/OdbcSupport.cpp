/*
 * Wraps the ODBC calls that open a connection, list drivers, run a statement and turn driver
 * diagnostics into Error records. Text is UTF-8 on the caller's side and is converted on the way
 * into and out of the wide ODBC functions. A link owns an environment and a connection handle,
 * which must be created in that order and released in reverse. Under Wine, connection strings and
 * file paths take a separate route because the drivers there are Unix libraries.
 */
#include "OdbcSupport.h"

#include <vector>

namespace ado::detail {

std::wstring toWide(const std::string& s) {
  if (s.empty()) return {};
  // The first call only measures and the second fills. With an explicit length no terminator is
  // counted, so n is exactly the size of the result. Zero is not a valid input length for this
  // function, hence the early return for empty text.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string fromWide(const wchar_t* s, int length) {
  if (!s) return {};
  // A negative length means zero-terminated input, which is measured here.
  if (length < 0) length = static_cast<int>(wcslen(s));
  if (length == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s, length, nullptr, 0, nullptr, nullptr);
  std::string a(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, length, a.data(), n, nullptr, nullptr);
  return a;
}

std::string collectDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, HRESULT_T number,
                               ErrorKind kind, Errors& errors) {
  std::string first;
  bool any = false;
  // Diagnostic records are numbered from 1, and the first call that brings no record ends the
  // loop. A null handle yields none, and the bound stops after 49 whatever the driver reports.
  for (SQLSMALLINT i = 1; handle != SQL_NULL_HANDLE && i < 50; ++i) {
    SQLWCHAR state[6] = {};
    SQLWCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN r = SQLGetDiagRecW(handleType, handle, i, state, &native, message, 1024, &length);
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
    Error e;
    e.Number = number;
    e.Kind = kind;
    e.SQLState = fromWide(reinterpret_cast<wchar_t*>(state));
    e.Description = fromWide(reinterpret_cast<wchar_t*>(message));
    e.Source = "ODBC";
    if (!any) first = e.SQLState;
    any = true;
    errors.Add(std::move(e));
  }
  return first;
}

void Handle::reset() {
  if (h_ != SQL_NULL_HANDLE) {
    SQLFreeHandle(type_, h_);
    h_ = SQL_NULL_HANDLE;
  }
}

OdbcLink::~OdbcLink() { disconnect(); }

// ODBC wants the connection closed before its handle is freed, and that handle freed before its
// environment. Repeating the call does nothing, since the flag and both handles are cleared.
void OdbcLink::disconnect() {
  if (connected) SQLDisconnect(dbc.get());
  connected = false;
  dbc.reset();
  env.reset();
}

bool OdbcLink::connect(const std::string& connectionString, Errors& errors, HRESULT_T failNumber,
                       ErrorKind failKind) {
  SQLHANDLE h = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) {
    errors.Add({kFail, ErrorKind::ProviderNotFound, "The ODBC driver manager is not available.", "",
                "ODBC"});
    return false;
  }
  env = Handle(SQL_HANDLE_ENV, h);
  // The version has to be declared before a connection handle can be allocated from this
  // environment.
  SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env.get(), &h))) {
    collectDiagnostics(SQL_HANDLE_ENV, env.get(), kFail, ErrorKind::Other, errors);
    return false;
  }
  dbc = Handle(SQL_HANDLE_DBC, h);
  SQLRETURN r;
  if (driversAreUnixLibraries()) {
    // unixODBC hands a wide connection string to a driver without wide entries through a
    // single-byte character set, so a path with characters outside it no longer names the
    // file. The narrow entry passes the bytes through: UTF-8, as Unix file names are.
    std::string text = connectionString;
    r = SQLDriverConnect(dbc.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                         nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    // The copy may carry a password, so it is overwritten before its memory is released.
    SecureZeroMemory(text.data(), text.size());
  } else {
    std::wstring text = toWide(connectionString);
    r = SQLDriverConnectW(dbc.get(), nullptr, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS,
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  }
  if (!SQL_SUCCEEDED(r)) {
    // Marks where this attempt's records begin: with 2 errors already listed, the relabelling
    // below starts at index 2 and leaves the older ones alone.
    long before = errors.Count();
    std::string state = collectDiagnostics(SQL_HANDLE_DBC, dbc.get(), failNumber, failKind, errors);
    // Invalid authorisation is the one connect failure we can name from the state.
    if (state == "28000") {
      for (long i = before; i < errors.Count(); ++i) {
        auto& e = const_cast<Error&>(errors.Item(i));
        e.Number = kAuthenticationFailed;
        e.Kind = ErrorKind::AuthenticationFailed;
      }
    } else if (state == "IM002") {
      // IM002 is the driver manager's state for a data source or driver it cannot find.
      for (long i = before; i < errors.Count(); ++i) {
        auto& e = const_cast<Error&>(errors.Item(i));
        e.Number = kProviderNotFound;
        e.Kind = ErrorKind::ProviderNotFound;
      }
    }
    // A failure must leave at least one error behind, even when the driver supplied no record.
    if (errors.Count() == before)
      errors.Add(
          {failNumber, failKind, "The ODBC driver could not open the data source.", "", "ODBC"});
    dbc.reset();
    env.reset();
    return false;
  }
  connected = true;
  return true;
}

std::vector<std::string> installedDrivers() {
  std::vector<std::string> names;
  SQLHANDLE env = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return names;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLWCHAR desc[512];
  SQLWCHAR attrs[2048];
  SQLSMALLINT descLen = 0, attrLen = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (SQL_SUCCEEDED(SQLDriversW(env, direction, desc, 512, &descLen, attrs, 2048, &attrLen))) {
    names.push_back(fromWide(reinterpret_cast<wchar_t*>(desc)));
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return names;
}

namespace {
using UnixName = char*(CDECL*)(LPCWSTR);
UnixName unixFileNameFunction() {
  // Wine's kernel32 exports this function and Windows' does not, so a null result tells the two
  // apart. The static keeps the lookup to one per process.
  static const auto toUnix = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  return toUnix;
}
}  // namespace

bool driversAreUnixLibraries() { return unixFileNameFunction() != nullptr; }

std::string pathForDriver(const std::string& windowsPath) {
  const UnixName toUnix = unixFileNameFunction();
  if (!toUnix) return windowsPath;
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(toWide(windowsPath).c_str(), MAX_PATH * 2, full, nullptr);
  // Zero means failure, and a value at or above the buffer size is the room that would have been
  // needed. Either way the path goes back unchanged.
  if (n == 0 || n >= MAX_PATH * 2) return windowsPath;
  char* unixName = toUnix(full);
  if (!unixName) return windowsPath;
  std::string result = unixName;
  // Wine allocates the returned name on the process heap, so it has to be freed there, after the
  // copy.
  HeapFree(GetProcessHeap(), 0, unixName);
  return result;
}

bool execute(SQLHDBC dbc, const std::wstring& sql, Errors& errors) {
  SQLHANDLE h = SQL_NULL_HANDLE;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) {
    collectDiagnostics(SQL_HANDLE_DBC, dbc, kFail, ErrorKind::Other, errors);
    return false;
  }
  Handle stmt(SQL_HANDLE_STMT, h);
  std::wstring text = sql;
  SQLRETURN r = SQLExecDirectW(stmt.get(), reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS);
  // SQL_NO_DATA is what a searched UPDATE or DELETE returns when it touches no rows; that counts
  // as success.
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    collectDiagnostics(SQL_HANDLE_STMT, stmt.get(), kCommandError, ErrorKind::Other, errors);
    return false;
  }
  return true;
}

}  // namespace ado::detail
