// Opening a graph view of 10^6 points (VisCreate, VisSetDefinition, VisRun,
// up to the end of the first paint) against the charting engine drawing the
// same points on a page of its own through the thinnest wrappers: the
// view's overhead (reading the measurement data, building through the frame,
// autoscaling) as a ratio.
// Run by hand: scripts/wine-session wine bin/graphview_bench.exe [points]
#include "ChartPage.h"
#include "ChartingHost.h"
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphWin2D.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisGraph2D.h"

#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>
#include <owl/window.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// main and viewOpen build their channel ids from the same two quantity numbers, so the curve names
// exactly the channels that main filled.
constexpr uint16_t kTime = 7, kTemperature = 4;

// Counter ticks divided by ticks per second: a difference of 25,000,000 at a frequency of
// 10,000,000 gives 2.5 s.
double seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

LARGE_INTEGER now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// The handle passes to the caller and nothing here frees it. The block is movable and unlocked on
// return, so whoever reads it has to lock it first.
HGLOBAL doubles(const std::vector<double>& v) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v.size() * sizeof(double));
  std::memcpy(GlobalLock(h), v.data(), v.size() * sizeof(double));
  GlobalUnlock(h);
  return h;
}

// Handles what is queued now and returns as soon as the queue is empty, without waiting for more.
void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

// The engine's own draw: one axis pair and one curve on a page of this thread.
class DirectScene : public TInitGraph {
 public:
  // Only references are kept, so both vectors must outlive the scene. They must not be empty
  // either, as front() and back() are read while drawing.
  DirectScene(const std::vector<double>& x, const std::vector<double>& y) : xs(x), ys(y) {}
  bool InitGraphObjects(WGGraphDesc* g, HDC dc) override {
    xAxis = new k_Achse(1, 0, xs.front(), xs.back(), 0);
    yAxis = new k_Achse(0, 1, 0, ys.back(), 0);
    pair = std::make_unique<k_AchsenPaar>(xAxis, yAxis);
    // The first and last elements serve as the limits, which holds only for ascending values:
    // 1000000 points give 0 to 999999 on both axes.
    WGScalePlotArea(g, xs.front(), 0, xs.back(), ys.back());
    WGSetXYIntercepts(g, xs.front(), 0);
    for (k_Achse* a : {xAxis, yAxis}) {
      a->Create(g, dc);
      a->DrawAxis(0, 0);
      a->CreateLabels(0, 0, 0, 0, 0);
    }
    auto* data = new k_Daten("Data", doubles(xs), doubles(ys), int32_t(xs.size()), nullptr, 0);
    curve = std::make_unique<k_Kurve>(data, xAxis, yAxis, "Kurve", 1, 1);
    curve->Create(g, dc);
    curve->ScalePlotArea(xs.front(), xs.back(), 0, ys.back());
    curve->Plot(false, false);
    // Set last, because the wait loop in directDraw takes it as the sign that the whole scene has
    // been drawn.
    built = true;
    return true;
  }
  const std::vector<double>& xs;
  const std::vector<double>& ys;
  k_Achse* xAxis = nullptr;
  k_Achse* yAxis = nullptr;
  // Members are destroyed in reverse order, so the curve goes before the axis pair whose axes it
  // was built with.
  std::unique_ptr<k_AchsenPaar> pair;
  std::unique_ptr<k_Kurve> curve;
  bool built = false;
};

double directDraw(const std::vector<double>& x, const std::vector<double>& y) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WGInit(inst, 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = inst;
  wc.lpszClassName = "GraphBenchFrame";
  RegisterClassA(&wc);
  // Engine start and class registration stay outside the measured time; creating the frame window
  // counts.
  LARGE_INTEGER t0 = now();
  HWND frame =
      CreateWindowExA(0, "GraphBenchFrame", "Graph bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      800, 600, nullptr, nullptr, inst, nullptr);
  TWindow frameObject(frame);
  DirectScene scene(x, y);
  auto page = std::make_unique<k_Page>(&frameObject, "00000901", "Bench page", nullptr, 10);
  page->Create(&scene);
  k_Graph* graph = page->GetGraph();
  HWND graphWindow = graph ? graph->GetGraphWindow() : nullptr;
  // UpdateWindow sends a pending paint straight to the window instead of leaving it in the queue,
  // and the loop goes on until InitGraphObjects has finished.
  while (!scene.built) {
    pump();
    if (graphWindow) UpdateWindow(graphWindow);
  }
  pump();
  LARGE_INTEGER t1 = now();
  // Teardown comes after the second time stamp and is not counted. The graph goes first, then its
  // page, then the frame window.
  if (graph) {
    graph->Destroy();
    delete graph;
  }
  page.reset();
  DestroyWindow(frame);
  return seconds(t0, t1);
}

// Returns -1 when VisCreate gives no handle, which main turns into exit code 1.
double viewOpen(uint16_t app) {
  k_ZoGraphBeschFlop d;
  d.SetNumberOfAxis(1, 1);
  d.SetNumberOfAxis(2, 1);
  k_Curve c;
  c.m_XChannel = ZoChannelId(kTime, 0, 4);
  c.m_YChannel = ZoChannelId(kTemperature, 0, 4);
  c.m_nXAxis = c.m_nYAxis = 1;
  d.InsertCurve(c);

  LARGE_INTEGER t0 = now();
  uint16_t h = VisCreate(1, &app, 1, 0, "graph bench", false);
  if (!h) return -1;
  VisSetDefinition(h, &d, true, false);
  VisRun(h, true, false);
  HWND graphWindow = nullptr;
  // The graph window appears some time after VisRun, so each pointer on the way to it is tested on
  // every pass. The access object ends with the inner block, so it is not held during the sleep,
  // whose length is also the error this polling can add.
  while (!graphWindow) {
    {
      ViewAccess access(h);
      auto* view = dynamic_cast<k_VisGraph2D*>(access.View());
      if (view && view->GraphWin() && view->GraphWin()->m_pGraph)
        graphWindow = view->GraphWin()->m_pGraph->GetGraphWindow();
    }
    if (!graphWindow) Sleep(1);
  }
  UpdateWindow(graphWindow);  // handled by the worker: returns after the first paint
  LARGE_INTEGER t1 = now();
  VisClose(h);
  return seconds(t0, t1);
}

}  // namespace

int main(int argc, char** argv) {
  const long points = argc > 1 ? std::atol(argv[1]) : 1000000;
  ZoNoraxMan* n = Norax(0);
  uint16_t app = n->CreateMeasApp("bench");
  uint16_t xh = n->AddChannel(app, ZoChannelId(kTime, 0, 4));
  uint16_t yh = n->AddChannel(app, ZoChannelId(kTemperature, 0, 4));
  n->AddSegment(app, 0);
  const size_t count = static_cast<size_t>(points);
  // The channels take float and the direct drawing double. Whole numbers are exact in float up to
  // 16777216; with more points neighbouring values start to coincide in the view's data but not in
  // the direct drawing's.
  std::vector<float> v(count);
  std::vector<double> x(count), y(count);
  for (long i = 0; i < points; ++i) {
    v[size_t(i)] = float(i);
    x[size_t(i)] = y[size_t(i)] = double(i);
  }
  n->AppendValues(app, xh, 0, v.data(), points);
  n->AppendValues(app, yh, 0, v.data(), points);

  const double direct = directDraw(x, y);
  const double view = viewOpen(app);
  std::printf("charting engine, %ld points drawn directly: %.3f s\n", points, direct);
  std::printf("graph view opened with %ld points:         %.3f s (ratio view/direct %.2f)\n",
              points, view, view / direct);
  n->CloseMeasApp(app);
  // A failed view returned -1, so the ratio printed above is negative in that case and the exit
  // code is 1.
  return view > 0 ? 0 : 1;
}
