#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "mfc/Wnd.h"

namespace {

// A static control taken over by an object, as the framework does with its list and frame.
class Subclassed : public CWnd {
 public:
  explicit Subclassed(HWND parent) {
    HWND h = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    SubclassWindow(h);
  }
  int textMessages = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETTEXT) ++textMessages;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// An object that only names a window (the tool and status bars).
class Attached : public CWnd {
 public:
  explicit Attached(HWND h) { AttachHandle(h); }
};

HWND makeTopLevel() {
  return CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

// The object of a window is found by its handle, from any thread, for as long as the window
// lives; its messages reach it. A destroyed window, or a window whose object is gone, has none.
TEST(WindowObjects, FoundByHandleOnlyWhileWindowAndObjectLive) {
  HWND parent = makeTopLevel();
  ASSERT_NE(parent, nullptr);

  Subclassed sub(parent);
  const HWND subWindow = sub.m_hWnd;
  ASSERT_NE(subWindow, nullptr);
  EXPECT_EQ(CWnd::FromHandle(subWindow), &sub);
  CWnd* seenElsewhere = nullptr;
  std::thread([&] { seenElsewhere = CWnd::FromHandle(subWindow); }).join();
  EXPECT_EQ(seenElsewhere, &sub);
  SetWindowTextA(subWindow, "x");
  EXPECT_EQ(sub.textMessages, 1);

  DestroyWindow(subWindow);
  EXPECT_EQ(sub.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandle(subWindow), nullptr);

  HWND plain = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  {
    Attached attached(plain);
    EXPECT_EQ(CWnd::FromHandle(plain), &attached);
  }
  EXPECT_TRUE(IsWindow(plain));
  EXPECT_EQ(CWnd::FromHandle(plain), nullptr);

  // A second object on the same window takes its place; the first one's end leaves it there.
  auto first = std::make_unique<Attached>(plain);
  Attached second(plain);
  EXPECT_EQ(CWnd::FromHandle(plain), &second);
  first.reset();
  EXPECT_EQ(CWnd::FromHandle(plain), &second);

  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  DestroyWindow(parent);
}
