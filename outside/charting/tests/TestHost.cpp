/*
 * Hosts the charting library in real windows for the tests: a frame holds a page, and the page
 * holds graphs. The library's top block is set up once per process and shared by all windows.
 * Opening a window creates the frame, page and first graph, then pumps messages, so the first
 * paints run the owners' callbacks, which count the calls and build the graph's objects. Both
 * owners are single globals that point at the window opened last.
 */
#include "TestHost.h"

#include <cstring>

namespace testhost {

namespace {

WGTopDesc* g_top = nullptr;

struct PageOwner : QCBasePage {
  Window* w = nullptr;
  void OnPageInit(WGPageDesc*) override { ++w->pageInits; }
};

struct GraphOwner : QCBaseGraph {
  Window* w = nullptr;
  void OnGraphInit(WGGraphDesc* g, HDC dc) override {
    ++w->graphInits;
    if (w->build) w->build(g, dc);
  }
};

LRESULT CALLBACK pageProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      // The descriptor arrives as the creation parameter, so it knows its window while creation is
      // still running.
      static_cast<WGPageDesc*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams)->window = h;
      return 0;
    case WM_DESTROY:
      if (auto* p = reinterpret_cast<WGPageDesc*>(GetWindowLongPtrA(h, kWindowDescSlot)))
        KillGraphPage(p->pageNumber);
      return 0;
    case WM_SIZE:
      ResizePage(h, LOWORD(lp), HIWORD(lp));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      auto* p = reinterpret_cast<WGPageDesc*>(GetWindowLongPtrA(h, kWindowDescSlot));
      if (p && p->owner && !p->ownerCalled) {
        // Set before the call, so a paint nested inside the callback cannot run it again.
        p->ownerCalled = 1;
        p->owner->OnPageInit(p);
      }
      HBRUSH b = CreateSolidBrush(p ? p->background : RGB(255, 255, 255));
      FillRect(dc, &ps.rcPaint, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

LRESULT CALLBACK graphProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      auto* g = reinterpret_cast<WGGraphDesc*>(GetWindowLongPtrA(h, kWindowDescSlot));
      if (g && g->owner && !g->ownerCalled) {
        // The builder draws with this paint's device context, and its axes are connected before
        // the interpreter below runs, so the first paint already includes its objects.
        g->ownerCalled = 1;
        g->owner->OnGraphInit(g, dc);
        ConnectAxes(g);
      }
      if (g && !g->drawingSuspended) ObjectInterpreter(g, dc);
      CleanGDI(dc);
      EndPaint(h, &ps);
      return 0;
    }
  }
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
    GetDevDesc()->mouseX = LOWORD(lp);
    GetDevDesc()->mouseY = HIWORD(lp);
    if (msg == WM_LBUTTONDOWN) ObjFind(h);
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// Frames may be larger than the screen (the benchmark's 1600 x 1200 on a smaller display).
LRESULT CALLBACK frameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_GETMINMAXINFO) {
    auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
    mm->ptMaxTrackSize = POINT{8000, 8000};
    mm->ptMaxSize = POINT{8000, 8000};
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

PageOwner g_pageOwner;
GraphOwner g_graphOwner;

}  // namespace

bool Init() {
  // Later calls only report the first attempt's outcome; they never set up again.
  if (g_top) return g_top->initialised != 0;
  static HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTopDescBytes);
  // The block stays locked because g_top is used as a plain pointer from here on.
  g_top = static_cast<WGTopDesc*>(GlobalLock(block));
  InitDll(g_top);
  g_top->instance = GetModuleHandleA(nullptr);
  g_top->hostValue = 8;
  return InitTop(g_top, pageProc, graphProc, 139) != 0;
}

WGTopDesc* Top() { return g_top; }

void Pump() {
  MSG m;
  // The first round drains the queue at once; the others sleep 10 ms after draining, so messages
  // that arrive during a sleep are handled by the next round.
  for (int round = 0; round < 4; ++round) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (round) Sleep(10);
  }
}

bool Window::open(int width, int height, const char* title, Builder builder, bool popup) {
  if (!Init()) return false;
  build = std::move(builder);
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = frameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ChartTestFrame";
    RegisterClassA(&wc);
    registered = true;
  }
  RECT r{0, 0, width, height};
  // Width and height mean the client area, so the frame is enlarged by its borders and caption.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  frame = CreateWindowExA(
      WS_EX_TOPMOST, "ChartTestFrame", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0,
      0, r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!frame) return false;
  // Must come before the page and graph exist, since their first paint goes through this pointer.
  g_pageOwner.w = this;
  g_graphOwner.w = this;
  page = InitPage("00000001", frame, title, 0, 7, 10, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0,
                  &g_pageOwner);
  if (!page) return false;
  graph = InitGraph(g_top, page, 0, 0, 1, 1, 7, 0, 1, &g_graphOwner);
  Pump();
  return graph != nullptr;
}

WGGraphDesc* Window::addGraph(double left, double top, double right, double bottom) {
  if (!page) return nullptr;
  WGGraphDesc* g = InitGraph(g_top, page, left, top, right, bottom, 7, 0, 1, &g_graphOwner);
  Pump();
  return g;
}

void Window::close() {
  // Destroying the frame destroys its child windows too, and the page's WM_DESTROY then kills the
  // page, so the pointers below are cleared.
  if (frame) DestroyWindow(frame);
  frame = nullptr;
  page = nullptr;
  graph = nullptr;
}

}  // namespace testhost
