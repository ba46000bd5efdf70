#include <gtest/gtest.h>
#include <windows.h>

TEST(LedgraStart, ProgramStartsAndEnds) {
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  char cmd[] = "Ledgra.exe";
  ASSERT_TRUE(CreateProcessA(nullptr, cmd, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}
