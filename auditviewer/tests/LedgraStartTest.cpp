// Ledgra.exe as the host starts it: a process with the database path on its command line.
#include <gtest/gtest.h>
#include <windows.h>

#include "ViewerSession.h"
#include "testing/Paths.h"

// The path may lie outside the ANSI code page (a folder named in Greek).
TEST(LedgraStart, ProgramShowsTheAuditTrailAndEndsCleanly) {
  std::string dir = testing_paths::scratchFolder("ledgra_start");
  std::string greek = dir + "\\\xCE\x91\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xB1";
  CreateDirectoryW(WideFromUtf8(greek).c_str(), nullptr);
  for (const std::string& folder : {dir, greek}) {
    SCOPED_TRACE(folder);
    resetProfile();
    std::string db = makeAuditTrail(folder + "\\audit.db",
                                    {{"20070315 14:05:09.250", "Plotra", "lab1", "Start"}});
    ASSERT_FALSE(db.empty());
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"Ledgra.exe \"" + WideFromUtf8(db) + L"\" /password unused";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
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
    // stored only once the file opened
    EXPECT_EQ(profileSource(), WideFromUtf8(db));
    EXPECT_EQ(profileInt("Column", "nCount"), 9u);
  }
}
