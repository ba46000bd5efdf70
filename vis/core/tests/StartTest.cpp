// Starting a host that imports Plotra.dll and goes on loading libraries that
// register window classes before its first command makes the library's
// worker. Run as fresh processes, two at a time beside each other and beside
// the other GUI tests, and with start-up work of 0 to 7 ms before the host
// loads them, the host never hangs. A run that does not finish in a generous time
// is ended and counted, so a hang fails the test instead of holding it up.
// And a host that unloads the library right after loading it, or right after
// its first command, sees no thread made or the worker end by itself.
#include "PlotraManager.h"

#include <testing/Paths.h>
#include <testing/ProcessThreads.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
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

bool startHost(HostRun& run, const char* program, const std::string& arguments) {
  std::string line =
      "\"" + testing_paths::binaryPath(std::string("bin/") + program) + "\" " + arguments;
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
      ASSERT_TRUE(startHost(runs[i], "viscore_start_host.exe",
                            std::to_string((first + i) % kStartWorkSteps)))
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
// 0 to 7 ms later without a command: the library made no thread, so the
// unload ends none. With one thread or with eight giving the first command at
// once (each opening a view) exactly one worker is made, and an unload 0 to
// 7 ms after those commands returned sees it end by itself. The host's exit
// code says what it saw.
TEST(PlotraStart, UnloadSoonAfterLoadOrFirstCommand) {
  struct Case {
    int commandThreads;
    const char* what;
  } cases[] = {
      {0, "no command"}, {1, "one thread's first command"}, {8, "eight threads' first command"}};
  for (const Case& c : cases) {
    for (int ms = 0; ms < kStartWorkSteps; ++ms) {
      HostRun run;
      ASSERT_TRUE(startHost(run, "viscore_quick_unload_host.exe",
                            std::to_string(ms) + " " + std::to_string(c.commandThreads)))
          << GetLastError();
      DWORD code = finish(run);
      EXPECT_EQ(code, 0u) << c.what << ", unload " << ms << " ms later: exit code 0x" << std::hex
                          << code;
    }
  }
}

// A first command and a stop of the worker that come at once, at different
// points of the worker's making: the command is either taken (the worker then
// ends by itself) or refused; nothing hangs, nothing is ended by force, and
// no thread is left.
TEST(PlotraStart, FirstCommandRacingTheStop) {
  constexpr int kRounds = 30;
  typedef LONG(WINAPI * LockFn)(ULONG, ULONG*, ULONG_PTR*);
  typedef LONG(WINAPI * UnlockFn)(ULONG, ULONG_PTR);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto lockLoader =
      reinterpret_cast<LockFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock")));
  auto unlockLoader = reinterpret_cast<UnlockFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnlockLoaderLock")));
  ASSERT_TRUE(lockLoader && unlockLoader);
  const size_t threadsBefore = testing_ui::ProcessThreadIds().size();
  int taken = 0, endedItself = 0, neverMade = 0, endedBeforeStart = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto* worker = new k_PlotraManager;
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> opened{-1};
    std::thread command([&] {
      WaitForSingleObject(go, INFINITE);
      opened = worker->OpenForCommands() ? 1 : 0;
    });
    SetEvent(go);
    // From before the thread is made to after the worker has come up.
    for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < DWORD(round);)
      YieldProcessor();
    // As at unload: under the loader lock.
    ULONG_PTR cookie = 0;
    lockLoader(0, nullptr, &cookie);
    k_PlotraManager::TUnloadEnd end = worker->StopForUnload();
    unlockLoader(0, cookie);
    // Unless the stop came first, the thread it found stays the worker's.
    HANDLE thread = nullptr;
    if (end != k_PlotraManager::NeverMade)
      DuplicateHandle(GetCurrentProcess(), worker->ThreadHandle(), GetCurrentProcess(), &thread, 0,
                      FALSE, DUPLICATE_SAME_ACCESS);
    command.join();
    CloseHandle(go);
    EXPECT_NE(end, k_PlotraManager::EndedByForce) << "round " << round;
    endedItself += end == k_PlotraManager::EndedItself;
    neverMade += end == k_PlotraManager::NeverMade;
    endedBeforeStart += end == k_PlotraManager::EndedBeforeStart;
    if (opened == 1) {
      ++taken;
      EXPECT_EQ(end, k_PlotraManager::EndedItself) << "round " << round;
    }
    if (thread) {
      EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0) << "round " << round;
      CloseHandle(thread);
    }
    delete worker;
  }
  printf(
      "%d rounds: %d commands taken; the stop found no thread %d times, one not yet in the "
      "library %d times, a worker that ended itself %d times\n",
      kRounds, taken, neverMade, endedBeforeStart, endedItself);
  EXPECT_EQ(testing_ui::ProcessThreadIds().size(), threadsBefore);
}
