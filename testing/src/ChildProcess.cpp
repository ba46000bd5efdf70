/*
 * Starts the running test program again as a child that runs one chosen test, ends such a child,
 * and finds the largest file matching a pattern.
 */
#include "testing/ChildProcess.h"

namespace testing_paths {

PROCESS_INFORMATION startThisProgram(const std::string& test, const char* name,
                                     const std::string& value, DWORD flags) {
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string line =
      std::string("\"") + program + "\" --gtest_also_run_disabled_tests --gtest_filter=" + test;
  // The child copies the environment at CreateProcessA, so the variable is set just before and
  // deleted right after. A value it had earlier in this process is lost.
  SetEnvironmentVariableA(name, value.c_str());
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                      &pi))
    pi = {};
  SetEnvironmentVariableA(name, nullptr);
  return pi;
}

void endProcess(PROCESS_INFORMATION& process) {
  // A failed start leaves the handles zero, so there is nothing to end; clearing them below makes
  // a second call return here too.
  if (!process.hProcess) return;
  TerminateProcess(process.hProcess, 1);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  process = {};
}

unsigned long long largestFile(const std::string& dir, const std::string& pattern) {
  unsigned long long largest = 0;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\" + pattern).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    // The size comes in two 32-bit halves: high 1 and low 0 give 4294967296.
    const unsigned long long size =
        (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    if (size > largest) largest = size;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return largest;
}

}  // namespace testing_paths
