/*
 * Wraps the ADO connection and recordset so that callers get a simple result while most failures
 * are shown to the user in a message box. An AuditRecordset keeps a reference to its
 * AuditConnection, which must outlive it and be open before the recordset's own Open. Reading then
 * goes through Move or MoveNext to a row and GetFieldValue for its cells.
 */
#include "AuditConnection.h"

#include "Messages.h"
#include "TextConversion.h"
#include "ado/ConnectionString.h"
#include "mfc/App.h"
#include "resource.h"

// Any earlier connection is closed first. After a failure conn_ still holds an object, so openness
// is judged by State(), as AuditRecordset::Open does, and not by the pointer.
int AuditConnection::Open(const CString& connectionString) {
  Close();
  conn_ = std::make_unique<ado::Connection>();
  if (conn_->Open(connectionString.str(), "", "", -1) == ado::kOk) return kConnectOk;
  // Classify by what went wrong, not by bits of the error number: a generic failure must not
  // read as "not found", and no failure may read as success.
  // The other errors of one failed open are shown together, in one box.
  ado::Errors& errors = conn_->GetErrors();
  std::string text;
  for (long i = 0; i < errors.Count(); ++i) {
    const ado::Error& e = errors.Item(i);
    // These two kinds return at once and without a box, dropping any text gathered so far; the
    // caller tells them apart by the code.
    if (e.Kind == ado::ErrorKind::DataSourceNotFound) return kConnectSourceNotFound;
    if (e.Kind == ado::ErrorKind::AuthenticationFailed) return kConnectAuthenticationFailed;
    // Skips a description already contained in the text: "locked" after "database locked" adds
    // nothing, while the other order keeps both.
    if (e.Description.empty() || text.find(e.Description) != std::string::npos) continue;
    if (!text.empty()) text += "\n";
    text += e.Description;
  }
  // Every failure names the file it is about.
  if (!text.empty()) {
    std::string source;
    if (auto pairs = ado::parseConnectionString(connectionString.str()))
      source = ado::findConnectionValue(*pairs, "Data Source").value_or("");
    ShowError(ResourceText(IDS_OPEN_FAILED, {WideFromUtf8(source), WideFromUtf8(text)}));
  }
  return kConnectFailed;
}

void ShowErrorText(const std::string& utf8) {
  AfxMessageBox(WideFromUtf8(utf8).c_str(), MB_ICONERROR);
}

void AuditConnection::Close() {
  if (conn_ && conn_->State() == ado::adStateOpen) conn_->Close();
  conn_.reset();
}

CString ErrorText(long code, const std::string& providerText) {
  if (!providerText.empty()) return CString(providerText);
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  CString text;
  if (n && buffer) {
    std::wstring s(buffer, n);
    LocalFree(buffer);
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r')) s.pop_back();
    return CString(Utf8FromWide(s));
  }
  // An error number of 0x80040205 gives "IDispatch error #5", whereas 0x80040200 itself is
  // excluded and shown as an unknown error.
  unsigned long u = static_cast<unsigned long>(code);
  if (u >= 0x80040200UL && u <= 0x8004FFFFUL && (u & 0xFFFF) != 0x0200)
    text.Format("IDispatch error #%d", static_cast<int>(u - 0x80040200UL));
  else
    text.Format("Unknown error 0x%0lX", u);
  return text;
}

bool AuditRecordset::Open(const CString& sql) {
  fieldCount_ = -1;
  if (!connection_.connection() || connection_.connection()->State() != ado::adStateOpen) {
    AfxMessageBox("Unknown Error...", MB_ICONERROR);
    return false;
  }
  // A keyset cursor can scroll, which Move needs to go back to the first record.
  ado::HRESULT_T hr = rs_.Open(sql.str(), *connection_.connection(), ado::adOpenKeyset,
                               ado::adLockReadOnly, ado::adCmdText);
  if (hr != ado::kOk) {
    ShowErrorText(ErrorText(hr, rs_.LastErrorText()).str());
    return false;
  }
  return true;
}

void AuditRecordset::Close() {
  fieldCount_ = -1;
  if (rs_.State() != ado::adStateOpen) return;
  if (rs_.Close() != ado::kOk) AfxMessageBox("Close Error", MB_ICONERROR);
}

// The count is asked for once and kept until the next Open or Close; on a closed recordset it
// stays -1, so a later call asks again.
int AuditRecordset::GetFieldCount() {
  if (fieldCount_ < 0) {
    if (!IsOpen()) {
      AfxMessageBox("Unknown Error in GetFieldCount()", MB_ICONERROR);
      return 0;
    }
    fieldCount_ = static_cast<int>(rs_.GetFields().Count());
  }
  return fieldCount_;
}

CString AuditRecordset::GetFieldName(int index) {
  if (index < 0 || index >= GetFieldCount()) return {};
  const ado::Field* f = rs_.GetFields().Item(static_cast<long>(index));
  return f ? CString(f->Name()) : CString();
}

ColumnKind AuditRecordset::FieldKind(int index) {
  if (index < 0 || index >= GetFieldCount()) return ColumnKind::Text;
  const ado::Field* f = rs_.GetFields().Item(static_cast<long>(index));
  if (!f) return ColumnKind::Text;
  return f->IsUntyped()   ? ColumnKind::Untyped
         : f->IsNumeric() ? ColumnKind::Numeric
                          : ColumnKind::Text;
}

ado::Variant AuditRecordset::GetFieldValue(const CString& name) {
  ado::Variant v;
  if (rs_.GetValue(Utf8FromAnsi(name.str()), v) != ado::kOk) {
    CString text;
    text.Format("Unknown Error in GetFieldValue(%s)", (const char*)name);
    AfxMessageBox(text, MB_ICONERROR);
    return {};
  }
  return v;
}

// Gives false on a closed recordset, so a loop until EOF must also end when MoveNext fails.
bool AuditRecordset::IsEOF() {
  if (!IsOpen()) {
    AfxMessageBox("unknown error in IsEOF()", MB_ICONERROR);
    return false;
  }
  return rs_.IsEOF();
}

bool AuditRecordset::MoveFirst() {
  ado::HRESULT_T hr = rs_.MoveFirst();
  if (hr == ado::kOk) return true;
  // ADO's code for no current record, 0x800A0BCD, has 3021 (0x0BCD) in its low word; an empty
  // result is thus no error to show.
  if ((hr & 0xFFFF) != 3021) AfxMessageBox("unknown error in MoveFirst()", MB_ICONERROR);
  return false;
}

bool AuditRecordset::Move(long n) {
  ado::HRESULT_T hr = rs_.Move(n, ado::adBookmarkFirst);
  if (hr == ado::kOk) return true;
  if ((hr & 0xFFFF) != 3021) AfxMessageBox("unknown error in Move()", MB_ICONERROR);
  return false;
}

// Unlike Move, this shows a box for every failure, so test IsEOF before stepping on.
bool AuditRecordset::MoveNext() {
  if (rs_.MoveNext() == ado::kOk) return true;
  AfxMessageBox("unknown error in MoveNext()", MB_ICONERROR);
  return false;
}
