// Starting a host that imports Plotra.dll: the library's worker starts with
// the process while the host goes on loading libraries that register window
// classes. Run as fresh processes, two at a time beside each other and beside
// the other GUI tests, and with start-up work of 0 to 7 ms before the host
// loads them (so the loads meet the worker at different points of its
// start), the host never hangs. A run that does not finish in a generous time
// is ended and counted, so a hang fails the test instead of holding it up.
// And a host that unloads the library right after loading it, with no
// command given, sees the worker end at once by itself.
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 24;
constexpr int kAtOnce = 2;
constexpr int kStartWorkSteps = 8;
constexpr DWORD kRunBoundMs = 10000;  // a run takes well under a second

struct HostRun {
  PROCESS_INFORMATION process = {};
  ULONGLONG started = 0;
};

bool startHost(HostRun& run, const char* program, int ms) {
  std::string line =
      "\"" + testing_paths::binaryPath(std::string("bin/") + program) + "\" " + std::to_string(ms);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  run.started = GetTickCount64();
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &run.process);
}

// Waits for the run's end, at most until its bound; its exit code, or 99 when
// it had to be ended.
DWORD finish(HostRun& run) {
  DWORD code = 99;
  DWORD left =
      DWORD(kRunBoundMs - std::min<ULONGLONG>(kRunBoundMs, GetTickCount64() - run.started));
  if (WaitForSingleObject(run.process.hProcess, left) != WAIT_OBJECT_0) {
    TerminateProcess(run.process.hProcess, code);
    WaitForSingleObject(run.process.hProcess, 5000);
  } else {
    GetExitCodeProcess(run.process.hProcess, &code);
  }
  CloseHandle(run.process.hThread);
  CloseHandle(run.process.hProcess);
  return code;
}

}  // namespace

TEST(PlotraStart, HostThatLoadsLibrariesAtStartNeverHangs) {
  std::vector<std::string> failures;
  ULONGLONG begin = GetTickCount64();
  for (int first = 0; first < kRuns; first += kAtOnce) {
    HostRun runs[kAtOnce];
    for (int i = 0; i < kAtOnce; ++i)
      ASSERT_TRUE(startHost(runs[i], "viscore_start_host.exe", (first + i) % kStartWorkSteps))
          << GetLastError();
    for (int i = 0; i < kAtOnce; ++i) {
      DWORD code = finish(runs[i]);
      if (code == 99)
        failures.push_back("run " + std::to_string(first + i) + ": hung");
      else if (code != 0)
        failures.push_back("run " + std::to_string(first + i) + ": exit code " +
                           std::to_string(code));
    }
  }
  printf("%d runs in %llu ms\n", kRuns, GetTickCount64() - begin);
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kRuns << " runs failed, first "
                                << failures.front();
}

// The host loads the library first thing, in a fresh process, and unloads it
// after letting the worker run 0 to 7 ms; its exit code is the worker's.
TEST(PlotraStart, UnloadRightAfterLoadEndsTheWorkerAtOnce) {
  constexpr DWORD kEndedItself = 0, kEndedBeforeStart = 0xB5;
  for (int ms = 0; ms < kStartWorkSteps; ++ms) {
    HostRun run;
    ASSERT_TRUE(startHost(run, "viscore_quick_unload_host.exe", ms)) << GetLastError();
    DWORD code = finish(run);
    EXPECT_TRUE(code == kEndedItself || code == kEndedBeforeStart)
        << "worker ran " << ms << " ms: exit code 0x" << std::hex << code;
  }
}
