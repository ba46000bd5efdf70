// Opens one window, lets it paint and closes it: its whole run under Wine is what starting and
// ending a program with windows costs there (user32 and the X11 driver; Wine's desktop process
// runs for the whole session).
#include <windows.h>

int main() {
  HWND w = CreateWindowExA(0, "STATIC", "start", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!w) return 1;
  UpdateWindow(w);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  DestroyWindow(w);
  return 0;
}
