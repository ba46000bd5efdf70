#include "testing/UserInput.h"

#include "testing/UiDriver.h"

#include <cstring>

namespace testing_ui {
namespace {

POINT centreOf(HWND control) {
  RECT r{};
  ::GetWindowRect(control, &r);
  return POINT{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
}

void postKey(HWND target, UINT vk) {
  LPARAM scan = LPARAM(::MapVirtualKeyA(vk, MAPVK_VK_TO_VSC)) << 16;
  ::PostMessageA(target, WM_KEYDOWN, vk, scan | 1);
  ::PostMessageA(target, WM_KEYUP, vk, scan | 1 | (LPARAM(3) << 30));
}

}  // namespace

HWND windowAtCentre(HWND control) {
  if (!control || !::IsWindowVisible(control)) return nullptr;
  // Down from the control's top-level window, as its own hit testing goes: other programs'
  // windows on the shared display do not count, the control's parents and siblings do.
  const POINT at = centreOf(control);
  HWND window = ::GetAncestor(control, GA_ROOT);
  for (;;) {
    POINT p = at;
    ::ScreenToClient(window, &p);
    RECT client{};
    ::GetClientRect(window, &client);
    if (!::PtInRect(&client, p)) return nullptr;
    HWND child = ::RealChildWindowFromPoint(window, p);
    if (!child || child == window) return window;
    window = child;
  }
}

bool click(HWND control) {
  if (!control || windowAtCentre(control) != control) return false;
  // The press and release go to the control at its centre, as the mouse sends them: it takes the
  // focus and the capture on the press and reports the click on the release. Posted rather than
  // sent through the shared pointer, which the other test programs move too.
  RECT r{};
  ::GetClientRect(control, &r);
  const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
  return ::PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
         ::PostMessageA(control, WM_LBUTTONUP, 0, at);
}

void focus(HWND control) {
  // A window shown just now is activated by the window manager when it gets to it; focus given
  // before that moves away and back with the activation, and a field that rewrites its text when
  // left would then take the next keys in front of what was typed.
  HWND top = ::GetAncestor(control, GA_ROOT);
  if (top && ::GetForegroundWindow() != top) {
    ::SetForegroundWindow(top);
    waitUntil([&] { return ::GetForegroundWindow() == top; }, 2000);
  }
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

bool typeInto(HWND field, const std::string& keys, const std::string& shown) {
  char kind[16] = {};
  ::GetClassNameA(field, kind, sizeof kind);
  const bool edit = _stricmp(kind, "Edit") == 0;
  // The keys are posted, and the field may show `shown` before they arrive (the same text typed
  // again). An edit's modify flag, cleared now and set by a message posted behind the keys, says
  // when they have all been taken.
  auto modified = [&] {
    DWORD_PTR flag = 0;
    return ::SendMessageTimeoutA(field, EM_GETMODIFY, 0, 0, SMTO_NORMAL, 500, &flag) && flag;
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    focus(field);  // selects the whole text, which the first key replaces
    DWORD_PTR ignored = 0;
    if (edit) ::SendMessageTimeoutA(field, EM_SETMODIFY, FALSE, 0, SMTO_NORMAL, 2000, &ignored);
    typeKeys(field, keys);
    if (edit) ::PostMessageA(field, EM_SETMODIFY, TRUE, 0);
    if (waitUntil([&] { return (!edit || modified()) && windowText(field) == shown; }, 2000))
      return true;
  }
  return false;
}

bool clickUntil(HWND control, const std::function<bool()>& done, DWORD timeoutMs) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (done()) return true;
    click(control);  // nothing when the control has gone meanwhile
    if (waitUntil(done, timeoutMs / 3)) return true;
  }
  return false;
}

}  // namespace testing_ui
