// A host program that loads Plotra.dll as the first thing it does and
// unloads it again soon after. Arguments: the milliseconds between the load
// (or the first command) and the unload, and how many threads give the first
// command at once in between (0, the default: none; each thread opens and
// shows an info view, and the views stay open). It prints what it saw and
// ends with
//   0     without a command: no thread was made and the unload returned;
//         with one: the worker ended by itself (its exit code),
//   0xB5  the worker was unloaded before it reached the library,
//   0xF0  the worker had to be ended by force,
//   1     the library did not load, a command failed or the worker did not end,
//   2     a thread was made without a command,
//   3     the first commands made other than one thread.
#include <testing/ProcessThreads.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr uint16_t kInfoView = 8;

typedef uint16_t(WINAPI* CreateFn)(uint16_t, const uint16_t*, int32_t, uint16_t, const char*, bool);
typedef bool(WINAPI* RunFn)(uint16_t, bool, bool);

CreateFn visCreate;
RunFn visRun;
HANDLE go;

// Waits for the others, then opens and shows a view: 0 when that worked.
DWORD WINAPI giveFirstCommand(void*) {
  WaitForSingleObject(go, INFINITE);
  uint16_t view = visCreate(kInfoView, nullptr, 0, 0, "quick unload", false);
  return view && visRun(view, true, false) ? 0 : 1;
}

// Runs `count` threads that give the first command at once; true when each
// of them opened its view.
bool giveFirstCommands(int count) {
  go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> threads;
  for (int i = 0; i < count; ++i)
    if (HANDLE t = CreateThread(nullptr, 0, giveFirstCommand, nullptr, 0, nullptr))
      threads.push_back(t);
  SetEvent(go);
  bool ok = int(threads.size()) == count;
  for (HANDLE t : threads) {
    DWORD code = 1;
    ok = WaitForSingleObject(t, 20000) == WAIT_OBJECT_0 && GetExitCodeThread(t, &code) &&
         code == 0 && ok;
    CloseHandle(t);
  }
  CloseHandle(go);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD runMs = argc > 1 ? DWORD(atoi(argv[1])) : 0;
  const int commandThreads = argc > 2 ? atoi(argv[2]) : 0;
  const std::set<DWORD> before = testing_ui::ProcessThreadIds();
  HMODULE plotra = LoadLibraryA("Plotra.dll");
  if (!plotra) return 1;
  visCreate =
      reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(plotra, "VisCreate")));
  visRun = reinterpret_cast<RunFn>(reinterpret_cast<void*>(GetProcAddress(plotra, "VisRun")));
  if (!visCreate || !visRun) return 1;
  if (commandThreads > 0 && !giveFirstCommands(commandThreads)) return 1;

  std::vector<DWORD> made;
  for (DWORD id : testing_ui::ProcessThreadIds())
    if (!before.count(id)) made.push_back(id);
  if (commandThreads == 0 && !made.empty()) {
    printf("%zu threads made without a command\n", made.size());
    return 2;
  }
  if (commandThreads > 0 && made.size() != 1) {
    printf("%d threads giving the first command made %zu threads\n", commandThreads, made.size());
    return 3;
  }
  HANDLE worker =
      made.empty() ? nullptr : OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, made[0]);

  Sleep(runMs);  // the host's own time before it unloads
  ULONGLONG start = GetTickCount64();
  FreeLibrary(plotra);
  ULONGLONG unload = GetTickCount64() - start;
  DWORD code = 0;
  if (worker &&
      (WaitForSingleObject(worker, 10000) != WAIT_OBJECT_0 || !GetExitCodeThread(worker, &code)))
    code = 1;
  if (worker)
    printf("%d command threads, unload %lu ms later took %llu ms, worker exit code 0x%lX\n",
           commandThreads, runMs, unload, code);
  else
    printf("no command, no thread, unload %lu ms later took %llu ms\n", runMs, unload);
  return int(code);
}
