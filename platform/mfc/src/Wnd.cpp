/*
 * Ties window handles to CWnd objects and passes window messages to them. SubclassWindow registers
 * the object and installs StandardProc, which looks the object up for each message and calls its
 * WindowProc; Default then hands over to the procedure that was there before. A mutex guards the
 * shared map, so lookups work from any thread.
 */
#include "mfc/Wnd.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {
// The objects of the windows, by handle. Every message a window of ours gets and every
// notification a frame passes on looks its object up; a window property would serve as well but
// is read from the window server on each call, several times for each cell a list paints.
std::mutex& handleMapMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unordered_map<HWND, CWnd*>& handleMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}
}  // namespace

// The window may outlive its object, so it gets its former procedure back.
CWnd::~CWnd() {
  if (m_hWnd && IsWindow(m_hWnd) && m_oldProc)
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
  DetachHandle();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  // The lock covers the lookup only, not the lifetime of the returned object.
  std::lock_guard<std::mutex> lock(handleMapMutex());
  auto it = handleMap().find(hwnd);
  return it == handleMap().end() ? nullptr : it->second;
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
  // Must run before the lock below: it takes the same non-recursive mutex.
  DetachHandle();
  m_hWnd = hwnd;
  std::lock_guard<std::mutex> lock(handleMapMutex());
  handleMap()[hwnd] = this;
}

void CWnd::DetachHandle() {
  if (!m_hWnd) return;
  std::lock_guard<std::mutex> lock(handleMapMutex());
  auto it = handleMap().find(m_hWnd);
  // A later object may have taken over this handle; its entry must stay.
  if (it != handleMap().end() && it->second == this) handleMap().erase(it);
}

// Call once per window: a second call would save StandardProc as the former procedure, and Default
// would call itself endlessly.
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
    // Any creation parameter is taken to be a CWnd pointer.
    if (cs->lpCreateParams) static_cast<CWnd*>(cs->lpCreateParams)->AttachHandle(hwnd);
  }
  CWnd* wnd = FromHandle(hwnd);
  if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
  LRESULT result = wnd->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    wnd->DetachHandle();
    if (wnd->m_oldProc)
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_oldProc));
    wnd->m_oldProc = nullptr;
    wnd->m_hWnd = nullptr;
    // Last use of wnd, so an override may delete the object.
    wnd->PostNcDestroy();
  }
  return result;
}
