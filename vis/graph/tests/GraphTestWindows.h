// Message pumping, host windows and mouse input shared by the graph frame tests.
#pragma once

#include <windows.h>

namespace graph_test {

// Dispatches the test thread's messages in `rounds` rounds, resting `restMs` between them so
// posted paints and timers get their turn.
inline void pumpMessages(int rounds, int restMs) {
  MSG m;
  for (int round = 0; round < rounds; ++round) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(round ? restMs : 0);
  }
}

// A visible top-level window of its own class to hold frames, as a multi-view window does.
inline HWND createHostWindow(const char* className) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = inst;
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowExA(0, className, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN,
                         0, 0, 820, 640, nullptr, nullptr, inst, nullptr);
}

// Posts a mouse message at `p` (left button held, except for moves).
inline void postMouse(HWND window, UINT message, POINT p) {
  PostMessageA(window, message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

}  // namespace graph_test
