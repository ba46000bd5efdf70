#pragma once
// The audit-trail viewer program: application object, main frame and the empty document.
#include <string>

#include "mfc/DocView.h"

class CLedgraApp : public CWinApp {
 public:
  CLedgraApp();
  BOOL InitInstance() override;
  bool OnCommand(UINT id) override;

  // Takes the password for one connect; it is wiped from the application object at once.
  CString TakePassword();
  std::wstring m_strDataSource;  // path of the database

 private:
  CString m_strPassword;  // from the command line only, never stored
};

CLedgraApp* LedgraApp();

class CMainFrame : public CFrameWnd {
 public:
  int OnCreate() override;
  void SetRecordCountText(const std::wstring& text);
  CString RecordCountText() const;
  CToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
};

class CLedgraDoc : public CDocument {};

// Caption of the main window.
extern const char kMainCaption[];
