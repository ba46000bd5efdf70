#pragma once
// The viewer's database connection and recordset: ADO calls with the viewer's error messages.
#include <memory>
#include <string>

#include "AuditQuery.h"
#include "ado/Connection.h"
#include "ado/Recordset.h"
#include "mfc/CString.h"

// Outcomes of AuditConnection::Open.
enum ConnectResult : int {
  kConnectOk = 0,
  kConnectAuthenticationFailed = 4,
  kConnectSourceNotFound = 5,
  kConnectFailed = -1,  // any other failure; its messages were shown
};

class AuditConnection {
 public:
  virtual ~AuditConnection() = default;
  // Opens the connection string; see ConnectResult. Other errors are shown in message boxes.
  virtual int Open(const CString& connectionString);
  void Close();
  ado::Connection* connection() { return conn_.get(); }

 protected:
  std::unique_ptr<ado::Connection> conn_;
};

// Text of a failed call (UTF-8): the provider's own description when it gave one, else the
// system's message for the code.
CString ErrorText(long code, const std::string& providerText);
// Shows a database's text (UTF-8) in an error box.
void ShowErrorText(const std::string& utf8);

class AuditRecordset {
 public:
  explicit AuditRecordset(AuditConnection& connection) : connection_(connection) {}
  bool Open(const CString& sql);
  void Close();
  bool IsOpen() const { return rs_.State() == ado::adStateOpen; }
  int GetFieldCount();
  CString GetFieldName(int index);  // UTF-8
  // How the field's column is declared (text for an index out of range).
  ColumnKind FieldKind(int index);
  // The value of a field (name in ANSI) of the current row; an empty value after a failure
  // (shown).
  ado::Variant GetFieldValue(const CString& name);
  bool IsEOF();
  bool MoveFirst();
  // Positions on row n counted from the first record; false when there is none (silent).
  bool Move(long n);
  bool MoveNext();

 private:
  AuditConnection& connection_;
  ado::Recordset rs_;
  int fieldCount_ = -1;
};
