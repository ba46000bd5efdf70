#pragma once
// Window objects over Win32 handles. A CWnd is found again from its handle (window property),
// so messages reach the object that owns the window.
#include <windows.h>
#include <commctrl.h>

#include "mfc/CString.h"

// Command ids the framework handles itself.
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;
constexpr UINT AFX_IDS_APP_TITLE = 57344;

// State of one command for menus and tool bars.
class CCmdUI {
 public:
  explicit CCmdUI(UINT id) : m_nID(id) {}
  void Enable(BOOL on = TRUE) {
    enabled = on != FALSE;
    handled = true;
  }
  void SetCheck(int check = 1) {
    checked = check != 0;
    handled = true;
  }
  UINT m_nID;
  bool enabled = true;
  bool checked = false;
  bool handled = false;
};

class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return this ? m_hWnd : nullptr; }
  static CWnd* FromHandle(HWND hwnd);

  void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
  CString GetWindowText() const;
  BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  CWnd* GetDlgItemWnd(int id) const;
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  BOOL DestroyWindow();

  // Commands (menu, accelerator, tool bar): true when handled.
  virtual bool OnCommand(UINT id) { return false; }
  virtual void OnUpdateCommand(CCmdUI& ui) {}
  // A notification of this window reflected back from its parent: true when handled.
  virtual bool OnChildNotify(NMHDR* header, LRESULT* result) { return false; }

 protected:
  // Attaches the object to a window created by someone else and routes its messages here.
  void SubclassWindow(HWND hwnd);
  void AttachHandle(HWND hwnd);
  // Forgets the window's object (its window is being destroyed); m_hWnd stays.
  void DetachHandle();
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
  virtual void OnDestroy() {}
  virtual void PostNcDestroy() {}

  static LRESULT CALLBACK StandardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  WNDPROC m_oldProc = nullptr;
  friend class CFrameWnd;
};
