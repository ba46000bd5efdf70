#include "mfc/Wnd.h"

#include <vector>

namespace {
const char kObjectProp[] = "KandorCWnd";
}

CWnd::~CWnd() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    RemovePropA(m_hWnd, kObjectProp);
    if (m_oldProc) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
  }
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<CWnd*>(GetPropA(hwnd, kObjectProp)) : nullptr;
}

CString CWnd::GetWindowText() const {
  int n = GetWindowTextLengthA(m_hWnd);
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  ::GetWindowTextA(m_hWnd, buffer.data(), n + 1);
  return CString(buffer.data());
}

CWnd* CWnd::GetDlgItemWnd(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

void CWnd::AttachHandle(HWND hwnd) {
  m_hWnd = hwnd;
  SetPropA(hwnd, kObjectProp, this);
}

void CWnd::SubclassWindow(HWND hwnd) {
  AttachHandle(hwnd);
  m_oldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StandardProc)));
}

LRESULT CWnd::Default(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_oldProc ? CallWindowProcA(m_oldProc, m_hWnd, message, wParam, lParam)
                   : DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) OnDestroy();
  return Default(message, wParam, lParam);
}

LRESULT CALLBACK CWnd::StandardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    if (cs->lpCreateParams) static_cast<CWnd*>(cs->lpCreateParams)->AttachHandle(hwnd);
  }
  CWnd* wnd = FromHandle(hwnd);
  if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    RemovePropA(hwnd, kObjectProp);
    if (wnd->m_oldProc)
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_oldProc));
    wnd->m_oldProc = nullptr;
    wnd->m_hWnd = nullptr;
    wnd->PostNcDestroy();
  }
  return result;
}
