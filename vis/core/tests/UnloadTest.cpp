// Unloading Plotra.dll as a host does when it closes while it shows graphs:
// a graph, a table and a statistics view open, the graph refreshing from data
// the host keeps appending, and in turn a print dialog or a layout sheet open
// on top. Ten load/unload cycles each: the worker ends itself rather than
// being ended by force (its thread's exit code says which), the process's
// windows and threads go with it, and the handle and working-set figures stay
// flat from cycle to cycle. The unload times are printed, not judged.
// And twenty cycles of Plotra.dll alone, with no command or with an info
// view in each: no thread is made without a command, and nothing is kept.
#include <norax/Norax.h>
#include <norax/ZoNoraxMan.h>
#include <testing/GdiObjects.h>
#include <testing/ProcessThreads.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <memory>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr uint16_t kTime = 7, kTemperature = 4;
constexpr DWORD kWorkerEndedItself = 0;  // the worker thread's exit code after a clean end
constexpr int kCycles = 10;

ZoChannelId channel(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

std::set<HWND> processWindows() {
  std::set<HWND> windows;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) reinterpret_cast<std::set<HWND>*>(p)->insert(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

int processThreads() { return int(testing_ui::ProcessThreadIds().size()); }

// The process's kernel handles: the values of its own handle table that
// answer. GetProcessHandleCount answers 0 under Wine, and Wine's server
// crashes when the system-wide handle list is asked for while another
// process is starting (its handle table is still empty then).
DWORD handleCount() {
  constexpr int kFreeRunEnd = 4096;  // this many free values in a row end the table
  DWORD count = 0, flags = 0;
  for (uintptr_t value = 4, free = 0; free < kFreeRunEnd; value += 4) {
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      free = 0;
    } else {
      ++free;
    }
  }
  return count;
}

PROCESS_MEMORY_COUNTERS memoryCounters() {
  PROCESS_MEMORY_COUNTERS m = {};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return m;
}

size_t workingSet() { return memoryCounters().WorkingSetSize; }

template <typename F>
bool waitUntil(F done, DWORD ms = 10000) {
  for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < ms; Sleep(10))
    if (done()) return true;
  return done();
}

// A measurement file of time and temperature that grows while it is shown,
// as it does during a measurement.
class GrowingFile {
 public:
  GrowingFile() {
    ZoNoraxMan& norax = *Norax(0);
    app = norax.CreateMeasApp("unload");
    time = norax.AddChannel(app, channel(kTime));
    temperature = norax.AddChannel(app, channel(kTemperature));
    segment = norax.AddSegment(app, 0);
    append(50);
    writer = std::thread([this] {
      while (!stop) {
        append(1);
        Sleep(20);
      }
    });
  }
  ~GrowingFile() {
    stop = true;
    writer.join();
  }
  uint16_t app;

 private:
  void append(int points) {
    for (int i = 0; i < points; ++i, ++n) {
      float t = float(n), k = 300.0f + float(n % 40);
      Norax(0)->AppendValues(app, time, segment, &t, 1);
      Norax(0)->AppendValues(app, temperature, segment, &k, 1);
    }
  }
  uint16_t time, temperature;
  long segment;
  long n = 0;
  std::atomic<bool> stop{false};
  std::thread writer;
};

// What other programs on the same display do to the library's windows while
// the host unloads it: a window of another thread taking the activation and
// giving it back to each of the process's other windows in turn (the views,
// a print dialog, a layout sheet), and the pointer crossing their captions,
// borders, scroll bars and contents.
class ActivationChanger {
 public:
  ActivationChanger() {
    m_thread = std::thread([this] { run(); });
    waitUntil([&] { return m_started.load(); });
  }
  ~ActivationChanger() {
    m_stop = true;
    m_thread.join();
    // The pointer goes back to the screen's corner, where the other tests expect it.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  }

 private:
  void run() {
    HWND own = CreateWindowExA(0, "STATIC", "other program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600,
                               500, 300, 200, nullptr, nullptr, nullptr, nullptr);
    m_started = true;
    while (!m_stop) {
      std::vector<HWND> others;
      for (HWND w : processWindows())
        if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId() && IsWindowVisible(w))
          others.push_back(w);
      for (HWND window : others) {
        RECT r = {};
        GetWindowRect(window, &r);
        SetForegroundWindow(window);
        for (int i = 0; i <= 4 && !m_stop; ++i) {
          // Down the diagonal: the top-left corner, the caption, the
          // contents, the scroll bars, the bottom-right corner.
          SetCursorPos(r.left + (r.right - 1 - r.left) * i / 4,
                       r.top + (r.bottom - 1 - r.top) * i / 4);
          pump();
          SetCursorPos(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) * i / 4 + 2);
          pump();
        }
        SetForegroundWindow(own);
        pump();
      }
      if (others.empty()) pump();
    }
    DestroyWindow(own);
  }
  static void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(1);
  }
  std::atomic<bool> m_started{false}, m_stop{false};
  std::thread m_thread;
};

struct Figures {
  DWORD handles;
  size_t gdiObjects;
  size_t workingSet;
};

// One cycle: load, open the views (and the extra), unload. Returns false
// after a failed check.
bool cycle(uint16_t app, int extra, bool disturbed, const std::set<HWND>& windowsBefore,
           int threadsBefore, ULONGLONG& unloadMs) {
  HMODULE host = LoadLibraryA("viscore_view_host.dll");
  EXPECT_NE(host, nullptr);
  if (!host) return false;
  auto open = reinterpret_cast<DWORD (*)(uint16_t, int)>(
      reinterpret_cast<void*>(GetProcAddress(host, "ViewHostOpen")));
  DWORD workerId = open ? open(app, extra) : 0;
  EXPECT_NE(workerId, 0u) << "views did not open";
  HANDLE worker = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, workerId);
  EXPECT_NE(worker, nullptr);
  EXPECT_GT(processWindows().size(), windowsBefore.size());

  ULONGLONG start = 0;
  {
    std::unique_ptr<ActivationChanger> other;
    if (disturbed) other = std::make_unique<ActivationChanger>();
    start = GetTickCount64();
    EXPECT_TRUE(FreeLibrary(host));
    unloadMs = GetTickCount64() - start;
  }
  EXPECT_EQ(GetModuleHandleA("viscore_view_host.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA("Plotra.dll"), nullptr);
  if (!worker) return false;

  // The thread's end needs the loader lock and completes after the unload.
  EXPECT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  GetExitCodeThread(worker, &code);
  CloseHandle(worker);
  EXPECT_EQ(code, kWorkerEndedItself) << "the worker was ended by force";

  // Every window of the library is gone, and every thread it started.
  EXPECT_EQ(processWindows(), windowsBefore);
  EXPECT_TRUE(waitUntil([&] { return processThreads() == threadsBefore; }))
      << processThreads() << " threads, " << threadsBefore << " before";
  return !::testing::Test::HasFailure();
}

void runCycles(int extra, const char* name, bool disturbed = false) {
  GrowingFile file;
  const std::set<HWND> windowsBefore = processWindows();
  const int threadsBefore = processThreads();
  std::vector<Figures> figures;
  std::vector<ULONGLONG> times;
  for (int i = 0; i < kCycles; ++i) {
    ULONGLONG ms = 0;
    if (!cycle(file.app, extra, disturbed, windowsBefore, threadsBefore, ms)) break;
    times.push_back(ms);
    figures.push_back({handleCount(), testing_ui::LiveGdiObjects(), workingSet()});
  }
  ASSERT_EQ(figures.size(), size_t(kCycles));

  std::printf("%s: unload ms", name);
  for (ULONGLONG ms : times) std::printf(" %llu", ms);
  std::printf("\n%s: handles", name);
  for (const Figures& f : figures) std::printf(" %lu", f.handles);
  std::printf("\n%s: GDI objects", name);
  for (const Figures& f : figures) std::printf(" %zu", f.gdiObjects);
  std::printf("\n%s: working set KiB", name);
  for (const Figures& f : figures) std::printf(" %zu", f.workingSet / 1024);
  std::printf("\n");

  // From the second cycle on (the first loads what stays for the process:
  // the add-on library, fonts, printer drivers) the figures stay flat: a
  // handle or an object kept per cycle would add eight over eight cycles,
  // while the system's own lazily made handles add a few at most.
  const Figures& second = figures[1];
  const Figures& last = figures.back();
  EXPECT_LE(last.handles, second.handles + 5);
  EXPECT_LE(last.gdiObjects, second.gdiObjects + 5);
  EXPECT_LE(last.workingSet, second.workingSet + 8 * 1024 * 1024);
}

}  // namespace

// The figures this test reads must move when something is kept.
TEST(PlotraUnload, FiguresSeeWhatIsKept) {
  DWORD handles = handleCount();
  size_t gdi = testing_ui::LiveGdiObjects();
  size_t set = workingSet();
  ASSERT_GT(handles, 0u);
  ASSERT_GT(set, 0u);
  std::vector<HANDLE> events;
  std::vector<HGDIOBJ> brushes;
  for (int i = 0; i < 8; ++i) {
    events.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    brushes.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  }
  EXPECT_EQ(handleCount(), handles + 8);
  EXPECT_EQ(testing_ui::LiveGdiObjects(), gdi + 8);
  std::vector<char> block(16 * 1024 * 1024, 1);
  EXPECT_GE(workingSet(), set + 8 * 1024 * 1024);
  for (HANDLE e : events) CloseHandle(e);
  for (HGDIOBJ b : brushes) DeleteObject(b);
}

TEST(PlotraUnload, WithGraphTableAndStatisticsOpen) { runCycles(0, "views"); }

// The worker sits in the print dialog's modal loop when the host unloads.
TEST(PlotraUnload, WithPrintDialogOpenOnTheWorker) { runCycles(1, "print dialog"); }

// The graph's layout sheet runs on its own thread when the host unloads.
TEST(PlotraUnload, WithLayoutSheetOpen) { runCycles(2, "layout sheet"); }

// Other programs change the activation and move the pointer over the frames
// while the host unloads.
TEST(PlotraUnload, WhileOtherProgramsChangeTheActivation) {
  runCycles(0, "views, activation changing", true);
  runCycles(1, "print dialog, activation changing", true);
  runCycles(2, "layout sheet, activation changing", true);
}

namespace {

constexpr int kBareCycles = 20;
constexpr uint16_t kInfoView = 8;

struct BareFigures {
  int threads;
  DWORD handles;
  size_t workingSet;
  size_t pagefileBytes;  // the process's private memory
};

// One load and unload of Plotra.dll itself, `gapMs` apart; with `view`, an
// info view is opened, shown and closed in between. Without a command the
// library makes no thread; with one, its worker ends by itself at the unload.
// Returns false when the library did not load or unload.
bool bareCycle(bool view, DWORD gapMs, const std::set<DWORD>& threadsBefore) {
  HMODULE plotra = LoadLibraryA("Plotra.dll");
  EXPECT_NE(plotra, nullptr);
  if (!plotra) return false;
  HANDLE worker = nullptr;
  if (view) {
    auto create = reinterpret_cast<uint16_t(WINAPI*)(uint16_t, const uint16_t*, int32_t, uint16_t,
                                                     const char*, bool)>(
        reinterpret_cast<void*>(GetProcAddress(plotra, "VisCreate")));
    auto run = reinterpret_cast<bool(WINAPI*)(uint16_t, bool, bool)>(
        reinterpret_cast<void*>(GetProcAddress(plotra, "VisRun")));
    auto close = reinterpret_cast<bool(WINAPI*)(uint16_t)>(
        reinterpret_cast<void*>(GetProcAddress(plotra, "VisClose")));
    uint16_t h = create && run && close ? create(kInfoView, nullptr, 0, 0, "cycle", false) : 0;
    EXPECT_NE(h, 0) << "no view";
    EXPECT_TRUE(h && run(h, true, false));
    EXPECT_TRUE(h && close(h));
    std::set<DWORD> made;
    for (DWORD id : testing_ui::ProcessThreadIds())
      if (!threadsBefore.count(id)) made.insert(id);
    EXPECT_EQ(made.size(), 1u) << "threads made by the first command";
    if (!made.empty())
      worker = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, *made.begin());
  }
  Sleep(gapMs);  // the host's own time between its calls
  if (!view) {
    EXPECT_EQ(testing_ui::ProcessThreadIds(), threadsBefore)
        << "a thread was made without a command";
  }
  EXPECT_TRUE(FreeLibrary(plotra));
  if (GetModuleHandleA("Plotra.dll")) {
    ADD_FAILURE() << "Plotra.dll still loaded";
    return false;
  }
  if (worker) {
    EXPECT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    GetExitCodeThread(worker, &code);
    CloseHandle(worker);
    EXPECT_EQ(code, kWorkerEndedItself) << "the worker was not ended by itself";
  }
  if (view) {
    EXPECT_TRUE(waitUntil([&] { return testing_ui::ProcessThreadIds() == threadsBefore; }))
        << processThreads() << " threads, " << threadsBefore.size() << " before";
  }
  return true;
}

void runBareCycles(bool view, const char* name) {
  const std::set<DWORD> threadsBefore = testing_ui::ProcessThreadIds();
  const DWORD gaps[] = {0, 1, 10, 100};
  std::vector<BareFigures> figures;
  for (int i = 0; i < kBareCycles; ++i) {
    if (!bareCycle(view, gaps[i % 4], threadsBefore)) break;
    PROCESS_MEMORY_COUNTERS m = memoryCounters();
    figures.push_back({processThreads(), handleCount(), m.WorkingSetSize, m.PagefileUsage});
  }
  ASSERT_EQ(figures.size(), size_t(kBareCycles));

  std::printf("%s: threads", name);
  for (const BareFigures& f : figures) std::printf(" %d", f.threads);
  std::printf("\n%s: handles", name);
  for (const BareFigures& f : figures) std::printf(" %lu", f.handles);
  std::printf("\n%s: working set KiB", name);
  for (const BareFigures& f : figures) std::printf(" %zu", f.workingSet / 1024);
  std::printf("\n%s: private KiB", name);
  for (const BareFigures& f : figures) std::printf(" %zu", f.pagefileBytes / 1024);
  std::printf("\n");

  // From the second cycle on (the first loads what stays for the process) the
  // figures stay flat: a thread stack kept per cycle (about 1 MB) would add
  // 18 MB over the 18 cycles after it.
  const BareFigures& second = figures[1];
  const BareFigures& last = figures.back();
  EXPECT_EQ(last.threads, int(threadsBefore.size()));
  EXPECT_LE(last.handles, second.handles + 5);
  EXPECT_LE(last.workingSet, second.workingSet + 4 * 1024 * 1024);
  EXPECT_LE(last.pagefileBytes, second.pagefileBytes + 4 * 1024 * 1024);
}

}  // namespace

// A host that loads the library only to look at it (a plug-in scan, a
// version query) and unloads it again, twenty times.
TEST(PlotraUnload, CyclesWithoutACommandKeepNothing) { runBareCycles(false, "no command"); }

// The same with an info view opened and closed in each cycle.
TEST(PlotraUnload, CyclesWithAViewKeepNothing) { runBareCycles(true, "info view"); }
