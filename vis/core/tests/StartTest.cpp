// Starting a host that imports Plotra.dll: the library's worker starts with
// the process while the host goes on loading libraries that register window
// classes. Run as fresh processes, two at a time beside each other and beside
// the other GUI tests, and with start-up work of 0 to 7 ms before the host
// loads them (so the loads meet the worker at different points of its
// start), the host never hangs. A run that does not finish in a generous time
// is ended and counted, so a hang fails the test instead of holding it up.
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
constexpr DWORD kRunBoundMs = 20000;  // a run takes well under a second

struct HostRun {
  PROCESS_INFORMATION process = {};
  ULONGLONG started = 0;
};

bool startHost(HostRun& run, int startWorkMs) {
  std::string line = "\"" + testing_paths::binaryPath("bin/viscore_start_host.exe") + "\" " +
                     std::to_string(startWorkMs);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  run.started = GetTickCount64();
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &run.process);
}

// The run's exit code, or a description of what went wrong.
std::string finish(HostRun& run) {
  std::string outcome;
  DWORD left =
      DWORD(kRunBoundMs - std::min<ULONGLONG>(kRunBoundMs, GetTickCount64() - run.started));
  if (WaitForSingleObject(run.process.hProcess, left) != WAIT_OBJECT_0) {
    TerminateProcess(run.process.hProcess, 99);
    WaitForSingleObject(run.process.hProcess, 5000);
    outcome = "hung";
  } else {
    DWORD code = 0;
    GetExitCodeProcess(run.process.hProcess, &code);
    if (code != 0) outcome = "exit code " + std::to_string(code);
  }
  CloseHandle(run.process.hThread);
  CloseHandle(run.process.hProcess);
  return outcome;
}

}  // namespace

TEST(PlotraStart, HostThatLoadsLibrariesAtStartNeverHangs) {
  std::vector<std::string> failures;
  ULONGLONG begin = GetTickCount64();
  for (int first = 0; first < kRuns; first += kAtOnce) {
    HostRun runs[kAtOnce];
    for (int i = 0; i < kAtOnce; ++i)
      ASSERT_TRUE(startHost(runs[i], (first + i) % kStartWorkSteps)) << GetLastError();
    for (int i = 0; i < kAtOnce; ++i) {
      std::string outcome = finish(runs[i]);
      if (!outcome.empty()) failures.push_back("run " + std::to_string(first + i) + ": " + outcome);
    }
  }
  printf("%d runs in %llu ms\n", kRuns, GetTickCount64() - begin);
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << kRuns << " runs failed, first "
                                << failures.front();
}
