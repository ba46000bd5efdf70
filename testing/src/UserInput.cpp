#include "testing/UserInput.h"

#include "testing/UiDriver.h"

namespace testing_ui {
namespace {

POINT centreOf(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  return POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
}

INPUT mouseInput(DWORD flags, LONG x = 0, LONG y = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = x;
  in.mi.dy = y;
  in.mi.dwFlags = flags;
  return in;
}

void postKey(HWND target, UINT vk) {
  LPARAM scan = LPARAM(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
  ::PostMessageA(target, WM_KEYDOWN, vk, scan | 1);
  ::PostMessageA(target, WM_KEYUP, vk, scan | 1 | (LPARAM(3) << 30));
}

}  // namespace

HWND windowAtCentre(HWND control) {
  if (!control || !::IsWindowVisible(control)) return nullptr;
  return ::WindowFromPoint(centreOf(control));
}

bool click(HWND control) {
  if (!control || !::IsWindowVisible(control)) return false;
  // Test programs share one display: a window of another program may lie over the control. Its
  // top-level window comes to the front for the click, as a user would bring it forward (without
  // waiting on its thread, which may be busy), and stays there.
  ::SetWindowPos(::GetAncestor(control, GA_ROOT), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  if (!waitUntil([&] { return windowAtCentre(control) == control; }, 2000)) return false;
  POINT at = centreOf(control);
  // Absolute positions run from 0 to 65535 over the primary screen.
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  LONG x = LONG((at.x * 65535LL + width / 2) / (width - 1));
  LONG y = LONG((at.y * 65535LL + height / 2) / (height - 1));
  INPUT inputs[] = {mouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y),
                    mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)};
  return ::SendInput(3, inputs, sizeof(INPUT)) == 3;
}

void focus(HWND control) {
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutA(::GetParent(control), WM_NEXTDLGCTL, WPARAM(control), TRUE, SMTO_NORMAL,
                        2000, &ignored);
}

void typeKeys(HWND window, const std::string& keys) {
  for (char c : keys) {
    switch (c) {
      case '\r':
        postKey(window, VK_RETURN);
        break;
      case '\x1b':
        postKey(window, VK_ESCAPE);
        break;
      default:
        ::PostMessageA(window, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
        break;
    }
  }
}

}  // namespace testing_ui
