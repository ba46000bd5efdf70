/*
 * Runs modal dialogs from resources, wraps the system's open and save dialogs, and exchanges times
 * with date-time controls. A CDialog passes itself through the creation parameter; DialogProc ties
 * it to the window at WM_INITDIALOG and from then on finds it by handle to call its handlers. Both
 * kinds of dialog choose their owner window through ownerOf.
 */
#include "mfc/Dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "mfc/App.h"
#include "mfc/DocView.h"

namespace {
// Falls back from the parent's window to the application's main window, then to no owner.
HWND ownerOf(CWnd* parent) {
  if (parent && parent->m_hWnd) return parent->m_hWnd;
  CWinApp* app = AfxGetApp();
  return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}
}  // namespace

INT_PTR CDialog::DoModal() {
  // A Unicode dialog, so its controls can show text outside the ANSI code page.
  return DialogBoxParamW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nIDD), ownerOf(parent_),
                         &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

CString CDialog::GetDlgItemText(int id) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  int n = GetWindowTextLengthA(item);
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  ::GetWindowTextA(item, buffer.data(), n + 1);
  return CString(buffer.data());
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dlg = reinterpret_cast<CDialog*>(lParam);
    dlg->AttachHandle(hwnd);
    return dlg->OnInitDialog();
  }
  // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the default
  // handling.
  auto* dlg = static_cast<CDialog*>(FromHandle(hwnd));
  if (!dlg) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      UINT id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED) {
        dlg->OnOK();
        return TRUE;
      }
      // Any notification code is accepted here, whereas OK must be a click; Escape and the close
      // box arrive as IDCANCEL too.
      if (id == IDCANCEL) {
        dlg->OnCancel();
        return TRUE;
      }
      return dlg->OnDialogCommand(id, code) ? TRUE : FALSE;
    }
    case WM_SIZE:
      dlg->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_NCDESTROY:
      // DetachHandle looks the entry up by m_hWnd, so the handle is cleared only afterwards.
      dlg->DetachHandle();
      dlg->m_hWnd = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

CFileDialog::CFileDialog(BOOL open, const char* defaultExt, const std::wstring& fileName,
                         DWORD flags, const char* filter, CWnd* parent)
    : open_(open),
      defaultExt_(defaultExt),
      filter_(filter),
      fileName_(fileName),
      flags_(flags),
      parent_(parent) {}

namespace {
// The explicit length keeps a terminator out of the count, so w holds exactly the converted
// characters.
std::wstring wideFromAnsi(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}
}  // namespace

INT_PTR CFileDialog::DoModal() {
  std::wstring filter = wideFromAnsi(filter_.str());
  for (auto& c : filter)
    if (c == L'|') c = L'\0';
  // The filter list must end in two nulls: this one and the string's own terminator. "Text|*.txt"
  // becomes Text, null, *.txt, null, null.
  filter += L'\0';
  std::vector<wchar_t> file(32768, L'\0');
  // Copying at most size - 1 characters keeps the last zero as terminator.
  fileName_.copy(file.data(), std::min(fileName_.size(), file.size() - 1));
  std::wstring ext = wideFromAnsi(defaultExt_.str());
  // The system expects the default extension without its dot, so ".txt" is passed as "txt".
  if (!ext.empty() && ext[0] == L'.') ext.erase(0, 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = ownerOf(parent_);
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.Flags = flags_ | OFN_EXPLORER;
  BOOL ok = open_ ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
  // Cancelling and a dialog error both end here, with path_ unchanged.
  if (!ok) return IDCANCEL;
  path_ = file.data();
  return IDOK;
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& time) {
  SYSTEMTIME st = time.systemTime();
  return static_cast<BOOL>(
      SendMessageA(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
}

BOOL CDateTimeCtrl::GetTime(COleDateTime& time) const {
  SYSTEMTIME st{};
  // A control whose check box is cleared reports no date; the caller's value then stays as it was.
  if (SendMessageA(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
    return FALSE;
  time.SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
  return TRUE;
}
