// Ledgra.exe as the host starts it: a process with the database path on its command line.
#include <gtest/gtest.h>
#include <windows.h>

#include "ViewerSession.h"
#include "testing/Paths.h"

TEST(LedgraStart, ProgramShowsTheAuditTrailAndEndsCleanly) {
  resetProfile();
  std::string db = makeAuditTrail(testing_paths::scratchFolder("ledgra_start") + "\\audit.db",
                                  {{"20070315 14:05:09.250", "Plotra", "lab1", "Start"}});
  ASSERT_FALSE(db.empty());
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  std::string cmd = "Ledgra.exe \"" + db + "\" /password unused";
  ASSERT_TRUE(
      CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND frame = nullptr;
  for (int i = 0; i < 200 && !frame; ++i) {
    frame = FindWindowA("KandorSdiFrame", "Zolan Audit Trail Viewer");
    if (!frame) Sleep(50);
  }
  EXPECT_TRUE(frame);
  if (frame) PostMessageA(frame, WM_CLOSE, 0, 0);
  bool ended = WaitForSingleObject(pi.hProcess, 10000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  EXPECT_TRUE(ended);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(profileString("Database", "strSource"), db);
  EXPECT_EQ(profileInt("Column", "nCount"), 9u);
}
