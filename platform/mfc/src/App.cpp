/*
 * Runs an application from start-up to exit around one CWinApp object, which registers itself in
 * g_app so that free functions such as the message boxes can find its main window and title. The
 * constructor takes the process command line; ParseCommandLine cuts it up and feeds a
 * CCommandLineInfo, and ProcessShellCommand acts on the result by having the first registered
 * template build document and frame. Run then pumps messages until the quit message. The profile
 * methods open and close a registry key on every call, under a path built from the registry key
 * and application names, so both must be set before the first profile access.
 */
#include "mfc/App.h"

#include <ole2.h>

#include <vector>

#include "mfc/DocView.h"

namespace {
CWinApp* g_app = nullptr;

// Splits a command line the way programs see their arguments: blanks separate, double quotes
// group (and are removed).
std::vector<std::wstring> splitArguments(const std::wstring& line) {
  std::vector<std::wstring> args;
  std::wstring current;
  bool inQuotes = false, any = false;
  for (wchar_t c : line) {
    // A quote toggles grouping wherever it stands, and a backslash does not escape it: ab"c d"e
    // becomes the one argument abc de.
    if (c == L'"') {
      inQuotes = !inQuotes;
      // Marks an argument as begun even without characters, so "" yields an empty argument, while
      // a run of blanks yields none.
      any = true;
      continue;
    }
    if ((c == L' ' || c == L'\t') && !inQuotes) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
      continue;
    }
    current += c;
    any = true;
  }
  if (any) args.push_back(current);
  return args;
}

std::wstring wideFromAnsi(const char* s) {
  // With length -1 the count includes the terminator, which the final resize drops: "abc" gives n
  // = 4 and a string of 3. A failed conversion gives an empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}
}  // namespace

CWinApp* AfxGetApp() { return g_app; }
HINSTANCE AfxGetResourceHandle() { return GetModuleHandleA(nullptr); }

BOOL AfxOleInit() {
  // S_FALSE, returned when COM is already initialized on this thread, also counts as success.
  HRESULT hr = OleInitialize(nullptr);
  return SUCCEEDED(hr) ? TRUE : FALSE;
}
void AfxEnableControlContainer() {}

namespace {
// Keeps an icon the caller chose; otherwise OK and OK/Cancel boxes get the exclamation mark and
// other button sets, such as Yes/No, the question mark.
UINT withDefaultIcon(UINT type) {
  if ((type & MB_ICONMASK) != 0) return type;
  UINT buttons = type & MB_TYPEMASK;
  return type |
         ((buttons == MB_OK || buttons == MB_OKCANCEL) ? MB_ICONEXCLAMATION : MB_ICONQUESTION);
}
HWND messageOwner() {
  CWinApp* app = AfxGetApp();
  // Before a main window exists the box simply has no owner.
  return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}
}  // namespace

int AfxMessageBox(const char* text, UINT type, UINT) {
  CWinApp* app = AfxGetApp();
  return MessageBoxA(messageOwner(), text, app ? static_cast<const char*>(app->m_pszAppName) : "",
                     withDefaultIcon(type));
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT) {
  CWinApp* app = AfxGetApp();
  std::string title = app ? static_cast<const char*>(app->m_pszAppName) : "";
  // One UTF-16 unit per ANSI byte plus the terminator is enough room, since no character needs
  // more units than it has bytes.
  std::wstring caption(title.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, title.c_str(), -1, caption.data(),
                              static_cast<int>(caption.size()));
  caption.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return MessageBoxW(messageOwner(), text, caption.c_str(), withDefaultIcon(type));
}

int AfxMessageBox(UINT stringId, UINT type, UINT) {
  CString text;
  text.LoadString(stringId);
  return AfxMessageBox(text, type);
}

void CCommandLineInfo::ParseParam(const wchar_t* param, BOOL flag, BOOL) {
  // The first argument that is no flag becomes the file name; later ones and all flags are ignored
  // here.
  if (!flag && m_strFileName.empty()) {
    m_strFileName = param;
    m_nShellCommand = FileOpen;
  }
}

CWinApp::CWinApp(const char* appName) {
  g_app = this;
  m_hInstance = GetModuleHandleA(nullptr);
  m_strCommandLine = GetCommandLineW();
  if (appName)
    m_pszAppName = appName;
  else if (!m_pszAppName.LoadString(AFX_IDS_APP_TITLE))
    m_pszAppName = "Application";
}

CWinApp::~CWinApp() {
  // Destroys documents and frames while g_app is still set, so their destructors can still reach
  // the application; as a plain member the vector would go only after this body.
  templates_.clear();
  if (g_app == this) g_app = nullptr;
}

void CWinApp::SetRegistryKey(const char* company) { m_pszRegistryKey = company; }

// The caller must close the returned key; null means it could not be opened. Reading passes create
// = false, so asking for a missing section leaves no empty key behind.
HKEY CWinApp::openSection(const char* section, bool create) {
  std::string path =
      "Software\\" + m_pszRegistryKey.str() + "\\" + m_pszAppName.str() + "\\" + section;
  HKEY key = nullptr;
  LONG r = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                    KEY_READ | KEY_WRITE, nullptr, &key, nullptr)
                  : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}

CString CWinApp::GetProfileString(const char* section, const char* entry,
                                  const char* defaultValue) {
  CString result = defaultValue ? defaultValue : "";
  HKEY key = openSection(section, false);
  if (!key) return result;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    // The extra zero byte ends the text even if the value was stored without a terminator.
    std::vector<char> buffer(size + 1, '\0');
    if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) == ERROR_SUCCESS)
      result = buffer.data();
  }
  RegCloseKey(key);
  return result;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  HKEY key = openSection(section, false);
  if (!key) return static_cast<UINT>(defaultValue);
  DWORD type = 0, value = 0, size = sizeof value;
  UINT result = static_cast<UINT>(defaultValue);
  // A value of another type or too long for a DWORD leaves the default in place.
  if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD)
    result = value;
  RegCloseKey(key);
  return result;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  HKEY key = openSection(section, true);
  if (!key) return FALSE;
  LONG r = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

std::wstring CWinApp::GetProfileStringW(const char* section, const char* entry,
                                        const std::wstring& defaultValue) {
  std::wstring result = defaultValue;
  HKEY key = openSection(section, false);
  if (!key) return result;
  std::wstring name = wideFromAnsi(entry);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    // The registry counts bytes, the vector wide characters: 6 bytes give 3 elements plus a spare
    // zero.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) == ERROR_SUCCESS)
      result = buffer.data();
  }
  RegCloseKey(key);
  return result;
}

BOOL CWinApp::WriteProfileStringW(const char* section, const char* entry,
                                  const std::wstring& value) {
  HKEY key = openSection(section, true);
  if (!key) return FALSE;
  LONG r = RegSetValueExW(key, wideFromAnsi(entry).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  HKEY key = openSection(section, true);
  if (!key) return FALSE;
  // Negative numbers keep their bit pattern: -1 is stored as 0xFFFFFFFF and turns back into -1
  // when GetProfileInt's result is cast to int.
  DWORD v = static_cast<DWORD>(value);
  LONG r = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  std::vector<std::wstring> args = splitArguments(m_strCommandLine);
  // Argument 0 is the program path. The pointer given to ParseParam points into args, so an
  // override must copy what it keeps.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    bool flag = !a.empty() && (a[0] == L'/' || a[0] == L'-');
    info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
  }
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* docTemplate) {
  templates_.emplace_back(docTemplate);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  if (info.m_nShellCommand == CCommandLineInfo::FileNothing) return TRUE;
  if (templates_.empty()) return FALSE;
  // After the base ParseParam has seen a file name the command is FileOpen, so this returns FALSE
  // unless the caller resets m_nShellCommand first.
  if (info.m_nShellCommand != CCommandLineInfo::FileNew)
    return FALSE;  // documents hold no files here
  return templates_.front()->OpenNewDocument(*this);
}

int CWinApp::Run() {
  MSG msg;
  bool idle = true;
  for (;;) {
    // Peeking leaves the message queued. The update runs once when the queue is empty; idle is
    // then cleared, so the loop blocks in GetMessageA instead of spinning.
    if (idle && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->OnIdleUpdate();
      idle = false;
    }
    BOOL r = GetMessageA(&msg, nullptr, 0, 0);
    // 0 is WM_QUIT and -1 an error; both end the loop.
    if (r <= 0) break;
    HWND frame = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    // A translated accelerator has already been sent as a command, so the key message must not be
    // dispatched as well.
    if (!(frame && m_pMainWnd->m_hAccelTable &&
          TranslateAcceleratorA(frame, m_pMainWnd->m_hAccelTable, &msg))) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Timer, paint and caret messages change no command state; letting them set idle would refresh
    // the tool bar at every tick.
    if (msg.message != WM_TIMER && msg.message != WM_PAINT &&
        msg.message != 0x0118 /* caret blink */)
      idle = true;
  }
  return ExitInstance();
}
