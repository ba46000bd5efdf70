// The main of every test program: runs the tests, prints GoogleTest's summary, and ends the
// process at once with the result. Ending this way skips the process-exit phase, where Wine
// can stall for minutes on leftovers of printing or closed windows under parallel load; the
// tests that care about unloading do it themselves with FreeLibrary.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
