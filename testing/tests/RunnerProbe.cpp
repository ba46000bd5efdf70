// The program that the test of scripts/run-test-under-wine runs in place of a test program:
//   runner_probe hang      prints two lines, then waits forever on two threads
//   runner_probe exit <n>  prints two lines, then ends with code n
//   runner_probe quiet <n> ends with code n without printing anything
//   runner_probe list      prints Wine's process list, one "pid name" a line, without itself
// A last argument (a tag) goes into the first line: the test finds its own processes and the
// wrapper's temporary file by it.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static DWORD WINAPI waitForever(void*) {
  Sleep(INFINITE);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "list") == 0) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 3;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
      if (entry.th32ProcessID != GetCurrentProcessId())
        std::printf("%lu %s\n", entry.th32ProcessID, entry.szExeFile);
    CloseHandle(snapshot);
    return 0;
  }
  const bool quiet = std::strcmp(argv[1], "quiet") == 0;
  if (!quiet) {
    std::printf("runner probe: line 1, %s\n", argv[argc - 1]);
    std::printf("runner probe: line 2, pid %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
  }
  if (std::strcmp(argv[1], "hang") == 0) {
    // A hung test program usually has threads of its own besides the one that hangs.
    HANDLE worker = CreateThread(nullptr, 0, waitForever, nullptr, 0, nullptr);
    if (!worker) return 3;
    WaitForSingleObject(worker, INFINITE);
    return 4;
  }
  return argc > 2 ? std::atoi(argv[2]) : 0;
}
