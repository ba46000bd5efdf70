/*
 * Builds a page with one graph in a real top-level window and records what the chart reports back,
 * so tests can check pixels, mouse reports and paint notices. The constructor makes the frame and
 * page, then pumps messages until a paint has led to InitGraphObjects, which creates each axis
 * pair before the objects plotted against it. Window messages reach the scene through one global
 * pointer, so only one scene may live at a time.
 */
#include "GraphTestScene.h"

#include "GraphTestWindows.h"

#include <testing/UiDriver.h>

#include <cstring>

namespace {

GraphTestScene* g_scene = nullptr;

LRESULT CALLBACK frameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_scene && msg == GraphMouseMessage()) {
    auto* info = reinterpret_cast<TGraphMouseInfo*>(lp);
    g_scene->mouse.push_back(
        {UINT(wp), info->keyFlags, info->point->x, info->point->y, info->point->keyFlags});
    return 0;
  }
  if (g_scene && msg == PageEndPaintMessage()) {
    ++g_scene->endPaints;
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// The handle comes back unlocked and is not freed here. The 21 curve values, for example, take 168
// bytes.
HGLOBAL doubles(const std::vector<double>& v) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v.size() * sizeof(double));
  memcpy(GlobalLock(h), v.data(), v.size() * sizeof(double));
  GlobalUnlock(h);
  return h;
}

}  // namespace

GraphTestScene::GraphTestScene() {
  // Set before any window exists, so that reports arriving while the page is being built are
  // recorded too.
  g_scene = this;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WGInit(inst, 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = frameProc;
  wc.hInstance = inst;
  wc.lpszClassName = "GraphTestFrame";
  wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  // The class stays registered after a scene ends. A later scene's registration then fails, and
  // its window simply uses the existing class.
  RegisterClassA(&wc);
  RECT r{0, 0, kWidth, kHeight};
  // Grows the rectangle so that the client area, not the outer window, is 800 x 600. Left and top
  // turn negative, hence the subtractions below.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  frame = CreateWindowExA(WS_EX_TOPMOST, "GraphTestFrame", "Graph test",
                          WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                          r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
  frameObject = std::make_unique<TWindow>(frame);
  page = std::make_unique<k_Page>(frameObject.get(), "00000001", "Graph test page", nullptr, 10);
  page->Create(this);
  // The graph's objects come with its first paint, which a loaded machine may
  // bring late: wait for it rather than for a fixed time.
  const ULONGLONG start = GetTickCount64();
  // Each pump rests about 80 ms (four times 20). After 20 s the loop gives up and initCalls is
  // still 0.
  do pump();
  while (initCalls == 0 && GetTickCount64() - start < 20000);
  graph = page->GetGraph();
}

GraphTestScene::~GraphTestScene() {
  // The graph goes first, then the objects drawn in it, the page and the frame. Pointers are still
  // null if InitGraphObjects never ran, which delete accepts.
  if (graph) {
    graph->Destroy();
    delete graph;
  }
  delete pair1;
  delete pair2;
  delete curve;
  delete polyline;
  delete legend;
  delete text;
  delete title;
  delete rectangle;
  delete arrow;
  page.reset();
  DestroyWindow(frame);
  g_scene = nullptr;
}

void GraphTestScene::pump() { graph_test::pumpMessages(5, 20); }

bool GraphTestScene::InitGraphObjects(WGGraphDesc* g, HDC dc) {
  ++initCalls;
  WGToggleGridsOrder(1);
  auto* x = new k_Achse(1, 0, 0, 10, 0);
  auto* y1 = new k_Achse(0, 1, 0, 100, 0);
  pair1 = new k_AchsenPaar(x, y1);
  WGScalePlotArea(g, 0, 0, 10, 100);
  WGSetXYIntercepts(g, 0, 0);
  for (k_Achse* a : {x, y1}) {
    a->Create(g, dc);
    a->SetNextLineStyle(0, 1, 0);
    a->DrawAxis(0, 0);
    a->CreateLabels(0, 0, 0, 0, 0);
    a->CreateTitle(0, a == x ? "Time" : "Torque", a == x ? " [s]" : " [mNm]");
    a->SetGrid(0);
  }
  // The second pair shares the X range: its X axis is hidden; its Y axis is logarithmic on
  // the right.
  auto* x2 = new k_Achse(1, 0, 0, 10, 0);
  auto* y2 = new k_Achse(0, 2, 1, 1000, 1);
  pair2 = new k_AchsenPaar(x2, y2);
  WGScalePlotArea(g, 0, 1, 10, 1000);
  // Crosses the axes at X = 10, the right end, and at Y = 1, because a logarithmic axis has no
  // zero.
  WGSetXYIntercepts(g, 10, 1);
  for (k_Achse* a : {x2, y2}) {
    a->Create(g, dc);
    a->SetNextLineStyle(0, 1, a == y2 ? 4 : 0);
    a->DrawAxis(0, 0);
  }
  x2->Show(false);
  y2->SetScale(1, false);
  y2->ReadBack();
  y2->CreateLabels(0, 0, 0, 0, 0);
  y2->CreateTitle(0, "Viscosity", " [Pas]");

  // Emptied first, so a repeated call does not append to the old points.
  xs.clear();
  ys.clear();
  for (int i = 0; i <= 20; ++i) {
    // The last point, i = 20, is (10, 100), the upper corner of both ranges.
    xs.push_back(i * 0.5);
    ys.push_back(xs.back() * xs.back());
  }
  auto* data = new k_Daten("Data", doubles(xs), doubles(ys), int32_t(xs.size()), nullptr, 0);
  curve = new k_Kurve(data, x, y1, "Kurve", 1, 1);
  curve->Create(g, dc);
  curve->ScalePlotArea(0, 10, 0, 100);
  curve->SetNextLineStyle(0, 1, kCurveColour);
  curve->SetMarker(1, 6, 1, kMarkerColour);
  curve->Plot(false, false);

  // Equal X steps with one decade each in Y give a straight line on the logarithmic axis.
  static const double px[] = {1, 5, 9}, py[] = {10, 100, 1000};
  polyline = new k_Polyline(new k_Daten("Data", px, py, 3), x2, y2, "Polyline", 2, 2);
  polyline->line = LineAttributes{10, 2, 0};
  polyline->Create(g, dc);

  // Room for 60 names of 42 bytes; zeroed memory makes the unused ones empty strings.
  HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 60 * 42);
  strcpy(static_cast<char*>(GlobalLock(names)), "x squared");
  GlobalUnlock(names);
  static char files[32][256] = {"File A"};
  static int32_t first[32] = {0};
  legend = new k_Legend(names, files, first, 0.25, 0.15, 0, 0, 0, 1, 0, 15, 0, 10);
  legend->Create(g, dc);

  text =
      new k_Text(1, 0, "Sample text", 0.05, 0.93, false, 0, 0, nullptr, nullptr, 1, 10, "Arial", 0);
  text->Create(g, dc);
  title = new k_GraphTitel(1, "Graph title", "Arial", 0, 0, 14);
  title->Create(g, dc);

  rectangle = new k_Rectangle(1, 1.0, 80.0, 0, x, y1, 0, 1, 0);
  rectangle->GetSize()->Set(2, 10);
  rectangle->Create(g, dc);
  arrow = new k_Arrow(1, k_Point3D(6, 20), 0, x, y1, 0, 1, 4);
  arrow->GetVector()->Set(2, 20);
  arrow->Create(g, dc);
  return true;
}

COLORREF GraphTestScene::pixel(int x, int y) const {
  return testing_ui::windowPixel(graph->GetGraphWindow(), x, y);
}

bool GraphTestScene::pixelNear(int x, int y, COLORREF colour, int radius) const {
  // The tolerance is in position only: the colour must match exactly. Radius 1 checks up to nine
  // pixels.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (pixel(x + dx, y + dy) == colour) return true;
  return false;
}
