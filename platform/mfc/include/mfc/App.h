#pragma once
// Application object: start-up, the registry profile, the command line, the message loop.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "mfc/CString.h"

class CFrameWnd;
class CSingleDocTemplate;
class CCmdUI;

// Arguments are UTF-16, so file names outside the ANSI code page arrive intact.
class CCommandLineInfo {
 public:
  enum { FileNew = 0, FileOpen = 1, FileNothing = 5 };
  virtual ~CCommandLineInfo() = default;
  // One argument: flag = it began with '/' or '-' (which is removed); last = it is the last one.
  virtual void ParseParam(const wchar_t* param, BOOL flag, BOOL last);
  int m_nShellCommand = FileNew;
  std::wstring m_strFileName;
};

class CWinApp {
 public:
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  // Pumps messages until the main window is gone; returns ExitInstance's value.
  virtual int Run();
  virtual bool OnCommand(UINT id) { return false; }
  virtual void OnUpdateCommand(CCmdUI& ui) {}

  void SetRegistryKey(const char* company);
  void LoadStdProfileSettings(UINT maxRecentFiles = 4) { /* no recent-file list is kept */
  }
  CString GetProfileString(const char* section, const char* entry,
                           const char* defaultValue = nullptr);
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  // The same for text outside the ANSI code page (paths).
  std::wstring GetProfileStringW(const char* section, const char* entry,
                                 const std::wstring& defaultValue = {});
  BOOL WriteProfileStringW(const char* section, const char* entry, const std::wstring& value);

  // Splits the command line (quotes group words) and feeds every argument after the program.
  void ParseCommandLine(CCommandLineInfo& info);
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  void AddDocTemplate(CSingleDocTemplate* docTemplate);  // takes ownership

  // The whole command line, program path first (GetCommandLineW unless a caller sets it).
  std::wstring m_strCommandLine;
  CFrameWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  CString m_pszAppName;
  CString m_pszRegistryKey;

 private:
  HKEY openSection(const char* section, bool create);
  std::vector<std::unique_ptr<CSingleDocTemplate>> templates_;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
// A message box owned by the main window, captioned with the application title.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The same for text outside the ANSI code page (a database's own text).
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = UINT(-1));
BOOL AfxOleInit();
void AfxEnableControlContainer();

// Shows the wait cursor while it lives.
class CWaitCursor {
 public:
  CWaitCursor() : old_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
  ~CWaitCursor() { SetCursor(old_); }
  void Restore() { SetCursor(old_); }

 private:
  HCURSOR old_;
};
