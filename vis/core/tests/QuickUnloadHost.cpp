// A host program that loads Plotra.dll as the first thing it does, gives no
// command, lets the library's worker run for the milliseconds given on the
// command line and unloads the library again. It prints how long the unload
// took and ends with the worker thread's exit code (0 when the worker ended
// by itself, 0xB5 when it was unloaded before it reached the library, 0xF0
// when it had to be ended by force); 1 when the library did not load or the
// worker did not end.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

std::set<DWORD> processThreads() {
  std::set<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t = {};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ids.insert(t.th32ThreadID);
  CloseHandle(snap);
  return ids;
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD runMs = argc > 1 ? DWORD(atoi(argv[1])) : 0;
  std::set<DWORD> before = processThreads();
  HMODULE plotra = LoadLibraryA("Plotra.dll");
  if (!plotra) return 1;
  HANDLE worker = nullptr;
  for (DWORD id : processThreads())
    if (!before.count(id) && !worker)
      worker = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id);
  if (!worker) return 1;
  WaitForSingleObject(worker, runMs);  // it does not end by itself
  ULONGLONG start = GetTickCount64();
  FreeLibrary(plotra);
  ULONGLONG unload = GetTickCount64() - start;
  DWORD code = 1;
  if (WaitForSingleObject(worker, 10000) != WAIT_OBJECT_0 || !GetExitCodeThread(worker, &code))
    code = 1;
  printf("worker ran %lu ms, unload %llu ms, exit code 0x%lX\n", runMs, unload, code);
  return int(code);
}
