// Keeps Wine's desktop process running for a whole session: Wine starts it with the first
// program that has windows and ends it shortly after the last one, so without a program that
// stays, every program with windows pays for starting it again (0.3-0.5 s), as it never does on
// Windows. Holds a message-only window, says "ready" on standard output and waits until the
// session's wineserver ends it.
#include <windows.h>

#include <cstdio>

int main() {
  GetDesktopWindow();
  HWND w = CreateWindowExA(0, "STATIC", "session desktop", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!w) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  return 0;
}
