/*
 * Shows a modal message box and lets a thread timer press its OK button when the time is up.
 */
#include "TimedMessage.h"

namespace {

BOOL CALLBACK CloseBox(HWND window, LPARAM) {
  char cls[16] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (lstrcmpA(cls, "#32770") == 0 && IsWindowEnabled(window)) {
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return FALSE;
  }
  return TRUE;
}

void CALLBACK OnTimeUp(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  EnumThreadWindows(GetCurrentThreadId(), CloseBox, 0);
}

}  // namespace

void ShowTimedMessage(HWND owner, const char* text, const char* caption, UINT milliseconds) {
  // The timer has no window; the message box's own loop dispatches it. If SetTimer fails, the box
  // simply waits for the user.
  const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, OnTimeUp);
  MessageBoxA(owner, text, caption ? caption : "", MB_OK);
  if (timer) KillTimer(nullptr, timer);
}
