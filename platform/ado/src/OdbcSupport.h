#pragma once
// ODBC plumbing shared by connection and recordset. Wine's odbc32 lacks most ANSI entry points,
// so every call goes through the W functions with conversions here. Our side is UTF-8.
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "ado/Errors.h"

namespace ado::detail {

std::wstring toWide(const std::string& s);
std::string fromWide(const wchar_t* s, int length = -1);

// Appends the diagnostic records of a handle to errors; number is the result code to record.
// Returns the SQLSTATE of the first record ("" when there is none).
std::string collectDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, HRESULT_T number,
                               ErrorKind kind, Errors& errors);

// Owns one ODBC handle.
class Handle {
 public:
  Handle() = default;
  Handle(SQLSMALLINT type, SQLHANDLE h) : type_(type), h_(h) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : type_(o.type_), h_(o.h_) { o.h_ = SQL_NULL_HANDLE; }
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      type_ = o.type_;
      h_ = o.h_;
      o.h_ = SQL_NULL_HANDLE;
    }
    return *this;
  }
  SQLHANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != SQL_NULL_HANDLE; }
  void reset();

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE h_ = SQL_NULL_HANDLE;
};

// A connected ODBC connection (environment + connection handle).
struct OdbcLink {
  Handle env;
  Handle dbc;
  ~OdbcLink();
  // Connects with a driver connection string (UTF-8); on failure fills errors and returns
  // false.
  bool connect(const std::string& connectionString, Errors& errors, HRESULT_T failNumber,
               ErrorKind failKind);
  void disconnect();
  bool connected = false;
};

// Names of the ODBC drivers installed (as the driver manager lists them).
std::vector<std::string> installedDrivers();

// True under Wine, where the drivers are native Unix libraries behind unixODBC.
bool driversAreUnixLibraries();
// Under Wine the drivers want Unix paths (UTF-8); on Windows the path stays.
std::string pathForDriver(const std::string& windowsPath);

// Runs one statement that returns no rows; false (errors filled) on failure.
bool execute(SQLHDBC dbc, const std::wstring& sql, Errors& errors);

}  // namespace ado::detail
