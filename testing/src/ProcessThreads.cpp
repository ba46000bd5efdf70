/*
 * Collects the ids of the threads that belong to the current process.
 */
#include <testing/ProcessThreads.h>

#include <windows.h>
#include <tlhelp32.h>

namespace testing_ui {

std::set<unsigned long> ProcessThreadIds() {
  std::set<unsigned long> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t = {};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(t.th32ThreadID);
  CloseHandle(snap);
  return ids;
}

}  // namespace testing_ui
