/*
 * Runs a window with its own message loop on a second thread and reaches it from the test thread
 * with a registered message. The window procedure adds each message's wParam to a shared counter,
 * which the test thread polls. Closing the window ends the loop, and only then can the thread be
 * joined.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "testing/UiDriver.h"

namespace {

// Set before the window's thread starts, so the window procedure can read it without a lock.
UINT g_smokeMessage = 0;
std::atomic<int> g_received{0};

LRESULT CALLBACK smokeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == g_smokeMessage) {
    g_received += static_cast<int>(wp);
    return 0;
  }
  if (msg == WM_DESTROY) {
    // Makes GetMessageA return 0 and so ends the thread's loop; without it the join would never
    // return.
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

TEST(WindowThread, RegisteredMessageReachesWindowOfSecondThread) {
  g_smokeMessage = RegisterWindowMessageA("KANDOR_SMOKE_MESSAGE");
  ASSERT_NE(g_smokeMessage, 0u);
  // The same string gives the same number again, which is how separate modules agree on a message.
  ASSERT_EQ(g_smokeMessage, RegisterWindowMessageA("KANDOR_SMOKE_MESSAGE"));

  std::thread ui([] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = smokeProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KandorSmokeWindow";
    RegisterClassA(&wc);
    CreateWindowA("KandorSmokeWindow", "Smoke window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                  100, nullptr, nullptr, wc.hInstance, nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  });

  HWND hwnd = testing_ui::findWindow("Smoke window", "KandorSmokeWindow");
  ASSERT_NE(hwnd, nullptr);
  EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
  PostMessageA(hwnd, g_smokeMessage, 3, 0);
  SendMessageA(hwnd, g_smokeMessage, 4, 0);  // returns once the other thread handled it
  // A sent message may overtake a posted one, so the counter is 4 or already 3 + 4 = 7 here.
  EXPECT_GE(g_received.load(), 4);
  // Polls for up to 250 * 20 ms = 5 seconds.
  for (int i = 0; i < 250 && g_received.load() != 7; ++i) Sleep(20);  // the posted one follows
  EXPECT_EQ(g_received.load(), 7);
  // DefWindowProcA answers WM_CLOSE by destroying the window, which brings the WM_DESTROY handled
  // above.
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(testing_ui::waitForClose(hwnd));
  ui.join();
}
