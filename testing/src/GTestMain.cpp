// The main of every test program: runs the tests and returns GoogleTest's result, so the
// process ends the normal way and library detach and static destructors run in the tests too.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Tests post their mouse input. The display's one pointer waits in the screen's last corner,
  // where no test window lies: windows that open or close under it would otherwise be sent moves
  // to wherever it happens to be.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  return result;
}
