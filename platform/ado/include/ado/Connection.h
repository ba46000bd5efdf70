#pragma once
// Connection over ODBC. The connection string names an OLE DB provider and a data source; the
// provider picks the ODBC driver:
//   "Microsoft.Jet.OLEDB.4.0"  Access file (.mdb) - the Access driver where it exists, else the
//                              MDBTools driver, whose tables are read into an in-memory SQLite
//                              database because its SQL lacks GROUP BY and qualified names.
//   "SQLite3"                  SQLite file, through the SQLite3 ODBC driver.
// Any other provider is refused (the profile must not choose arbitrary code to load).
// Every text in and out (connection string, SQL, values, error descriptions) is UTF-8.
#include <memory>
#include <string>

#include "ado/Errors.h"

namespace ado {

enum ObjectState : long { adStateClosed = 0, adStateOpen = 1 };

class Recordset;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the data source. On failure returns the first error's number and fills Errors().
  // The password is used for this call only and is not kept.
  HRESULT_T Open(const std::string& connectionString, const std::string& userId = {},
                 const std::string& password = {}, long options = -1);
  void Close();
  long State() const;
  Errors& GetErrors() { return errors_; }
  // Name of the ODBC driver in use, e.g. for diagnostics ("SQLite3", "MDBTools" ...).
  const std::string& DriverName() const { return driverName_; }

  // True when statements run on SQLite (also the in-memory copy of an Access file), which
  // can start a result at a row (LIMIT/OFFSET).
  bool SupportsOffset() const { return supportsOffset_; }

  // Provider names this layer accepts.
  static bool IsKnownProvider(const std::string& provider);

 private:
  friend class Recordset;
  void* nativeHandle() const;  // the ODBC connection handle statements run on
  struct Odbc;
  std::unique_ptr<Odbc> odbc_;
  Errors errors_;
  std::string driverName_;
  bool supportsOffset_ = false;
  // The recordset whose statement is being read. The SQLite driver reads rows as they are
  // asked for from one statement of a connection only; a statement run while another is
  // being read gets its whole result read into memory. So a recordset that runs a statement
  // first parks the one before (see Recordset).
  Recordset* reading_ = nullptr;
};

}  // namespace ado
