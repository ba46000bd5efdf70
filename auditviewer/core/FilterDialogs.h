#pragma once
// Dialogs of the viewer: value filter, date filter, login and About.
#include <vector>

#include "AuditConnection.h"
#include "AuditQuery.h"
#include "mfc/Dialog.h"

class ValueFilterDialog : public CDialog {
 public:
  ValueFilterDialog(AuditColumn& column, AuditConnection* connection, CWnd* parent)
      : CDialog(130, parent), column_(column), connection_(connection) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  AuditColumn& column_;
  AuditConnection* connection_;
  // The value behind each entry after "<Show all>", as read: the filter is built from it, not
  // from the entry's text.
  std::vector<ado::Variant> values_;
  ColumnKind kind_ = ColumnKind::Text;
};

class DateFilterDialog : public CDialog {
 public:
  DateFilterDialog(AuditColumn& column, CWnd* parent) : CDialog(131, parent), column_(column) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  bool OnDialogCommand(UINT id, UINT code) override;

 private:
  void UpdatePickers();
  AuditColumn& column_;
  CDateTimeCtrl after_, before_;
};

class LoginDialog : public CDialog {
 public:
  explicit LoginDialog(CWnd* parent) : CDialog(132, parent) {}
  ~LoginDialog() override { m_strPassword.SecureEmpty(); }
  CString m_strPassword;

 protected:
  void OnOK() override;
};

class AboutDialog : public CDialog {
 public:
  AboutDialog() : CDialog(100, nullptr) {}
  // "major.minor  (Build: n)" from the product version of Ledgra.exe; empty when unreadable.
  static CString VersionText();

 protected:
  BOOL OnInitDialog() override;
};
