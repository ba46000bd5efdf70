/*
 * Drives the windows of the current process from a test: finds them, reads and sets their
 * controls, presses buttons and waits for changes. A test usually gets a window from findWindow
 * and passes it on to the functions that take a control id, which look the control up through
 * control(). Texts are sent with a time limit and notifications are posted, so a busy window
 * thread cannot block the test for good.
 */
#include "testing/UiDriver.h"

#include <vector>

namespace testing_ui {
namespace {

// The caption as the window manager keeps it; unlike WM_GETTEXT this never waits on the
// window's thread, which may be busy or not pumping messages.
std::string captionOf(HWND hwnd) {
  wchar_t wide[1024] = {};
  int n = InternalGetWindowText(hwnd, wide, 1024);
  char narrow[2048] = {};
  int m = WideCharToMultiByte(CP_ACP, 0, wide, n, narrow, sizeof narrow, nullptr, nullptr);
  return std::string(narrow, m > 0 ? m : 0);
}

struct FindRequest {
  const std::string* caption;
  const std::string* className;
  HWND found = nullptr;
};

BOOL CALLBACK matchTopLevel(HWND hwnd, LPARAM lp) {
  auto* req = reinterpret_cast<FindRequest*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  // An empty caption or class name in the request matches any window.
  if (!req->caption->empty() && captionOf(hwnd) != *req->caption) return TRUE;
  if (!req->className->empty() && className(hwnd) != *req->className) return TRUE;
  req->found = hwnd;
  // FALSE ends the enumeration, so the first match in the order of EnumWindows wins.
  return FALSE;
}

struct ChildRequest {
  int id;
  HWND found = nullptr;
};

BOOL CALLBACK matchChild(HWND hwnd, LPARAM lp) {
  auto* req = reinterpret_cast<ChildRequest*>(lp);
  if (GetDlgCtrlID(hwnd) == req->id) {
    req->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND findWindow(const std::string& caption, const std::string& cls, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    FindRequest req{&caption, &cls};
    EnumWindows(matchTopLevel, reinterpret_cast<LPARAM>(&req));
    if (req.found) {
      // A window is found as soon as it exists, possibly while its thread still initialises
      // it. A sent message is handled only once that thread pumps again, so this waits for
      // the initialisation to finish.
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(req.found, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &ignored);
      return req.found;
    }
    // Checked after a search, so even a timeout of 0 looks once. The unsigned difference stays
    // right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(20);
  }
}

bool waitForClose(HWND hwnd, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(hwnd)) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

HWND control(HWND parent, int id) {
  if (!parent) return nullptr;
  // GetDlgItem sees direct children only; the enumeration below also reaches controls inside
  // nested windows, such as the pages of a dialog.
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  ChildRequest req{id};
  EnumChildWindows(parent, matchChild, reinterpret_cast<LPARAM>(&req));
  return req.found;
}

std::string windowText(HWND hwnd) {
  // WM_GETTEXT through SendMessageTimeout: a hung owner thread must not hang the test.
  char buf[4096] = {};
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf),
                           SMTO_ABORTIFHUNG, 2000, &len))
    return {};
  return std::string(buf, strnlen(buf, sizeof buf));
}

std::string controlText(HWND parent, int id) {
  HWND c = control(parent, id);
  return c ? windowText(c) : std::string();
}

bool setControlText(HWND parent, int id, const std::string& text) {
  HWND c = control(parent, id);
  if (!c) return false;
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                           2000, &r))
    return false;
  // Goes to the control's direct parent, which for a nested control is not the parent passed in.
  // It is posted, so its handler may not have run yet when this returns.
  PostMessageA(GetParent(c), WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(c));
  return true;
}

bool pressButton(HWND parent, int id) {
  HWND c = control(parent, id);
  if (!c) return false;
  // Posted rather than sent, because a handler that opens a modal dialog would hold the caller
  // until it closes. True means that the message was queued, not that it was handled.
  return PostMessageA(GetParent(c), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(c)) != 0;
}

std::string className(HWND hwnd) {
  char buf[256] = {};
  int n = GetClassNameA(hwnd, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

COLORREF windowPixel(HWND window, int x, int y) {
  HDC wdc = GetDC(window);
  HDC mem = CreateCompatibleDC(wdc);
  HBITMAP bmp = CreateCompatibleBitmap(wdc, 1, 1);
  HGDIOBJ old = SelectObject(mem, bmp);
  // x and y count from the corner of the client area, where the DC from GetDC begins.
  BitBlt(mem, 0, 0, 1, 1, wdc, x, y, SRCCOPY);
  COLORREF c = GetPixel(mem, 0, 0);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(window, wdc);
  return c;
}

bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // The condition is tested before the time, so it runs at least once. It runs on the calling
  // thread, and its own duration counts towards the timeout.
  while (!condition()) {
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
  return true;
}

}  // namespace testing_ui
