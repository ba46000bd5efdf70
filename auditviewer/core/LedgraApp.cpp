/*
 * Starts the viewer: InitInstance collects the data source and password, then has the framework
 * create document, frame and view, and the view connects while it is initialised. The password
 * waits in the application object until TakePassword hands it out, and InitInstance empties it
 * after the shell command whether that succeeded or not. The main frame owns the tool bar and the
 * status bar, whose record pane the view fills after each refresh.
 */
#include "LedgraApp.h"

#include "CommandLineParams.h"
#include "FilterDialogs.h"
#include "LedgraView.h"
#include "TextConversion.h"
#include "resource.h"

const char kMainCaption[] = "Zolan Audit Trail Viewer";

CLedgraApp* LedgraApp() { return static_cast<CLedgraApp*>(AfxGetApp()); }

namespace {
// The part of the command line the framework reads: the document becomes the data source.
class LedgraCommandLineInfo : public CCommandLineInfo {};
}  // namespace

CLedgraApp::CLedgraApp() = default;

CString CLedgraApp::TakePassword() {
  // Copied before the member is wiped, so a second call returns an empty string; wiping the copy
  // is up to the caller.
  CString p = m_strPassword;
  m_strPassword.SecureEmpty();
  return p;
}

BOOL CLedgraApp::InitInstance() {
  AfxEnableControlContainer();
  if (!AfxOleInit()) {
    AfxMessageBox("Failed to init OLE");
    return FALSE;
  }
  INITCOMMONCONTROLSEX icc{
      sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_DATE_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  SetRegistryKey("Kandor");

  {
    // The password is ANSI, as typed into the login dialog.
    CommandLineParams params(AnsiFromWide(m_strCommandLine));
    std::string pw = params.Option("password");
    m_strPassword = pw.c_str();
    // The scope ends after this, and the destructor of params zeroes its option values before
    // startup goes on.
    SecureZeroMemory(pw.data(), pw.size());
  }
  LoadStdProfileSettings(0);
  // The last database used is the default; a file named on the command line replaces it below.
  m_strDataSource = GetProfileStringW("Database", "strSource");

  AddDocTemplate(new CSingleDocTemplate(
      IDR_MAINFRAME, [] { return std::make_unique<CLedgraDoc>(); },
      [] { return std::make_unique<CMainFrame>(); },
      [] { return std::make_unique<CLedgraView>(); }));

  LedgraCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);
  if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen) {
    m_strDataSource = cmdInfo.m_strFileName;
    // The database is no document for the framework to load: the view opens it from
    // m_strDataSource, so an empty new document is enough.
    cmdInfo.m_nShellCommand = CCommandLineInfo::FileNew;
  }
  // Data source and password must be set by now, since the view takes both during this call. It
  // also creates the main window used below.
  if (!ProcessShellCommand(cmdInfo)) {
    m_strPassword.SecureEmpty();
    return FALSE;
  }
  // Covers the case that no view has taken the password.
  m_strPassword.SecureEmpty();
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  m_pMainWnd->SetWindowText(kMainCaption);
  return TRUE;
}

bool CLedgraApp::OnCommand(UINT id) {
  if (id != ID_APP_ABOUT_CMD) return false;
  AboutDialog about;
  about.DoModal();
  return true;
}

int CMainFrame::OnCreate() {
  static const UINT buttons[] = {ID_UPDATE, ID_FILTER, ID_RESET_FILTER, ID_SEPARATOR,
                                 ID_APP_ABOUT_CMD};
  // Runs parallel to buttons, with 0 filling the separator's place; a new button needs an entry in
  // both arrays and a higher count.
  static const int images[] = {STD_REDOW, STD_FIND, STD_DELETE, 0, STD_HELP};
  if (!m_wndToolBar.Create(this, buttons, 5, images)) return -1;
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_RECORDS, ID_INDICATOR_CAPS,
                                    ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  // Returning -1 makes the creation of the frame window fail.
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 5)) return -1;
  toolBar_ = &m_wndToolBar;
  statusBar_ = &m_wndStatusBar;
  return 0;
}

void CMainFrame::SetRecordCountText(const std::wstring& text) {
  // The pane is found by its command ID, so the indicators can be reordered without a change here.
  m_wndStatusBar.SetPaneText(m_wndStatusBar.CommandToIndex(ID_INDICATOR_RECORDS),
                             AnsiFromWide(text).c_str());
}

CString CMainFrame::RecordCountText() const {
  return m_wndStatusBar.GetPaneText(m_wndStatusBar.CommandToIndex(ID_INDICATOR_RECORDS));
}
