// A host library for the unload test with real views: it links Plotra.dll
// and opens a graph, a table and a statistics view on the caller's
// measurement file as the host application does, and can leave a print
// dialog or a layout sheet open on top. Unloading it unloads Plotra.dll with
// all of that still open.
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "VisExports.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/StatDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <owl/window.h>

#include <windows.h>

#include <string>

namespace {

constexpr uint16_t kGraph = 1, kTable = 2, kStatistic = 64;
constexpr uint16_t kTime = 7, kTemperature = 4;
constexpr DWORD kWaitMs = 20000;

ZoChannelId channel(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

// Waits until `done` holds, serving this thread's messages.
template <typename F>
bool waitUntil(F done) {
  for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < kWaitMs;) {
    if (done()) return true;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
  return done();
}

HWND viewWindow(uint16_t h) {
  TWindow* window = VisGetWindowPtr(h);
  return window ? window->GetHandle() : nullptr;
}

uint16_t open(uint16_t type, uint16_t app, const char* title, const k_ZoVisDataFlop& d) {
  uint16_t h = VisCreate(type, &app, 1, 0, title, false);
  if (!h || !VisSetDefinition(h, const_cast<k_ZoVisDataFlop*>(&d), true, false) ||
      !VisRun(h, true, false))
    return 0;
  return waitUntil([&] { return IsWindowVisible(viewWindow(h)); }) ? h : 0;
}

// A visible dialog (class #32770) of another thread of the process, the
// print dialog on the worker or the layout sheet on its own thread, once it
// and its controls are drawn, as the user sees it.
bool dialogShown() {
  struct Search {
    DWORD self;
    HWND found;
  } search{GetCurrentThreadId(), nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0, tid = GetWindowThreadProcessId(w, &pid);
        char cls[16] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (pid == GetCurrentProcessId() && tid != s->self && IsWindowVisible(w) &&
            std::string(cls) == "#32770")
          s->found = w;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  if (!search.found || GetUpdateRect(search.found, nullptr, FALSE)) return false;
  bool drawn = true;
  EnumChildWindows(
      search.found,
      [](HWND child, LPARAM p) -> BOOL {
        if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE))
          *reinterpret_cast<bool*>(p) = false;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&drawn));
  return drawn;
}

}  // namespace

// Opens the three views on `app` (the graph refreshing every 50 ms while the
// caller appends to it) and, for `extra` 1, a print dialog on the worker, for
// 2, the graph's layout sheet. Returns the worker thread's id once all is
// shown; 0 on failure.
extern "C" __declspec(dllexport) DWORD ViewHostOpen(uint16_t app, int extra) {
  k_ZoGraphBeschFlop graph;
  graph.SetNumberOfAxis(1, 1);
  graph.SetNumberOfAxis(2, 1);
  k_Curve curve;
  curve.m_XChannel = channel(kTime);
  curve.m_YChannel = channel(kTemperature);
  curve.m_nXAxis = curve.m_nYAxis = 1;
  graph.InsertCurve(curve);
  k_ZoTabBeschFlop table;
  for (uint16_t q : {kTime, kTemperature}) {
    k_Column column;
    column.m_Channel = channel(q);
    table.InsertColumn(column);
  }
  k_ZoStatViewBeschFlop statistic;
  statistic.m_StatColumns[0].m_Channel = channel(kTemperature);

  uint16_t g = open(kGraph, app, "unload graph", graph);
  if (!g || !VisSetResolution(g, 50)) return 0;
  if (!open(kTable, app, "unload table", table) ||
      !open(kStatistic, app, "unload statistics", statistic))
    return 0;
  if (extra == 1 && !Manager->Print(g, nullptr, false)) return 0;
  if (extra == 2 && !VisOptionsDialog(g, 0)) return 0;
  if (extra != 0 && !waitUntil(dialogShown)) return 0;
  return Manager && Manager->Worker() ? Manager->Worker()->ThreadId() : 0;
}
