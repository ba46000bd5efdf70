/*
 * Connects the charting library to the program: it sets up the library's top descriptor and
 * supplies the window procedures for page and graph windows. The first WM_PAINT of a page or graph
 * calls its owner object once to build the content, and graph paints then draw what the descriptor
 * holds. Mouse input to a graph first updates the library's selection and then goes to the frame
 * window as a registered message. WGInit has to run before a graph can be created, and static
 * initialisation registers it with the view factory for that purpose.
 */
#include "ChartingHost.h"

#include "../core/TraceLog.h"

#include <cstring>

namespace {

constexpr unsigned kNoView = 0xFFFFFFFFu;  // trace records without a view

// Stays locked after WGInit, because g_top is a raw pointer into this moveable block.
HGLOBAL g_topBlock = nullptr;
WGTopDesc* g_top = nullptr;
WGDevDesc* g_dev = nullptr;
TGraphMouseInfo g_mouseInfo{};
// The graph whose first paint is building its objects on this thread.
thread_local const WGGraphDesc* t_graphInInitialPaint = nullptr;

// Fetches the device descriptor on first use if WGInit has not stored it yet, and keeps it from
// then on.
WGDevDesc* device() {
  if (!g_dev) g_dev = GetDevDesc();
  return g_dev;
}

void trace(int kind, const char* name, const char* text = "") {
  WriteLog(kind, name, text, kNoView);
}

}  // namespace

// Windows returns the same id for the same string in every process of the session, so a frame
// recognises the message by registering the same text. The static asks for it only once.
UINT GraphMouseMessage() {
  static const UINT id = RegisterWindowMessageA("WM_Grafik_Win");
  return id;
}

UINT PageEndPaintMessage() {
  static const UINT id = RegisterWindowMessageA("WM_EndPaint");
  return id;
}

WGTopDesc* ChartingTop() { return g_top; }

// Allocates the top descriptor on the first call only; a further call runs InitDll again and skips
// the setup once the library reports itself initialised. A failed allocation leaves g_top null,
// and WGCreateGraph then returns null.
void WGInit(HINSTANCE instance, int ownerWindow) {
  trace(LOG_BEGIN, "WGInit");
  if (!g_top) {
    // The block starts zeroed, so the setup below runs unless InitDll marks the descriptor as
    // initialised.
    g_topBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTopDescBytes);
    g_top = g_topBlock ? static_cast<WGTopDesc*>(GlobalLock(g_topBlock)) : nullptr;
    if (!g_top) {
      trace(LOG_END, "WGInit", "!InitTop");
      return;
    }
  }
  InitDll(g_top);
  if (g_top->initialised == 0) {
    g_dev = GetDevDesc();
    // Window handles have 32 significant bits, so a handle passed as int is widened with its sign
    // to pointer size.
    g_top->ownerWindow = reinterpret_cast<HWND>(intptr_t(ownerWindow));
    g_top->instance = instance;
    g_top->hostValue = 8;
    // The fields above are filled first because InitTop receives the descriptor. It also gets the
    // two window procedures through which the library's windows reach this code.
    if (!InitTop(g_top, PageProc, GraphProc, 139)) {
      ExitApplication();
      trace(LOG_END, "WGInit", "!InitTop");
      return;
    }
  }
  trace(LOG_END, "WGInit");
}

WGPageDesc* WGCreatePage(const char* name, HWND parent, HINSTANCE module, const char* title,
                         QCBasePage* owner, int v1, int v2, int style, DWORD windowStyle, int x,
                         int y, int width, int height, int v4) {
  // The module is accepted and not passed on.
  return InitPage(name, parent, title, v1, v2, style, windowStyle, x, y, width, height, v4, owner);
}

WGPageDesc* HostInitPage(const char* name, HWND parent, HINSTANCE module, const char* title,
                         QCBasePage* owner, int v1, int v2, int style, DWORD windowStyle, int x,
                         int y, int width, int height, int v4) {
  return WGCreatePage(name, parent, module, title, owner, v1, v2, style, windowStyle, x, y, width,
                      height, v4);
}

WGGraphDesc* WGCreateGraph(WGPageDesc* page, QCBaseGraph* owner, double left, double top,
                           double right, double bottom, int style, int v1, int v2) {
  trace(LOG_BEGIN, "WGCreateGraph");
  // Without a top descriptor the result is null, which k_Graph::Create reports as false.
  WGGraphDesc* g =
      g_top ? InitGraph(g_top, page, left, top, right, bottom, style, v1, v2, owner) : nullptr;
  trace(LOG_END, "WGCreateGraph");
  return g;
}

// Returns 0 before the top descriptor exists. If the library is not yet initialised, the active
// window and the program's own module stand in for the values WGInit would have been given.
int WGRestorePage(const char* fileName, int pageValue, const char* menuName) {
  if (!g_top) return 0;
  InitDll(g_top);
  if (g_top->initialised == 0) {
    g_dev = GetDevDesc();
    g_top->ownerWindow = GetActiveWindow();
    g_top->instance = GetModuleHandleA(nullptr);
    g_top->hostValue = 8;
  }
  return RestorePage(fileName, pageValue, menuName);
}

// Must be paired with WGEndObjectDraw. Until then drawingSuspended keeps graphPaint from drawing a
// half-built graph, and ownerCalled keeps a paint from starting the owner's first build.
int WGBeginObjectDraw(WGGraphDesc* graph, HDC dc) {
  if (g_top) InitDll(g_top);
  if (!graph) return 1;
  graph->objectDrawInProgress = 1;
  graph->ownerCalled = 1;
  graph->drawingSuspended = 1;
  // Counts the used slots up to the first null or the capacity: slots 0 to 2 filled out of 8 give
  // 3. The count has to be rebuilt here because graphPaint sets it to 0.
  int n = 0;
  while (graph->dataSets && n < graph->dataSetCapacity && graph->dataSets[n]) ++n;
  graph->dataSetCount = n;
  MapGraph(graph, dc);
  return 1;
}

// Takes over the caller's DC and releases it, so the caller must not use it afterwards.
int WGEndObjectDraw(WGGraphDesc* graph, HDC dc) {
  if (!graph) return 1;
  ConnectAxes(graph);
  if (dc) ReleaseDC(graph->window, dc);
  // Cleared before the redraw, since graphPaint draws nothing while it is set.
  graph->drawingSuspended = 0;
  WGRedrawGraph(graph, 0);
  graph->objectDrawInProgress = 0;
  return 1;
}

bool MapGraphBegin(WGGraphDesc* graph, HDC dc) { return WGBeginObjectDraw(graph, dc) != 0; }
bool MapGraphEnd(WGGraphDesc* graph, HDC dc) { return WGEndObjectDraw(graph, dc) != 0; }

int WGGetSelObjectType(WGGraphDesc* graph) {
  return WGGetObjectType(graph, WGGetSelObject(graph, 0, 0));
}

// Both windows are disabled during the query, so they take no mouse or keyboard input meanwhile.
// Afterwards both are enabled, whatever state they had before.
void WGHighlightSelObject(HWND graphWindow) {
  auto* graph = reinterpret_cast<WGGraphDesc*>(GetWindowLongPtrA(graphWindow, kWindowDescSlot));
  if (!graph) return;
  HighlightObj(graph);
  HWND page = GetParent(graphWindow);
  EnableWindow(graphWindow, FALSE);
  if (page) EnableWindow(page, FALSE);
  if (g_top) InitDll(g_top);
  WGGetSelObjectType(graph);
  EnableWindow(graphWindow, TRUE);
  if (page) EnableWindow(page, TRUE);
}

// The selection is updated before the frame hears of the click, so the frame can ask for the
// selected object while handling the message. A double click needs no ObjFind, as the button press
// before it has already done that.
void ForwardGraphMouse(HWND graphWindow, UINT message, uint32_t x, uint32_t y, WPARAM keyFlags) {
  if (message == WM_LBUTTONDOWN) {
    ObjFind(graphWindow);
  } else if (message == WM_RBUTTONDOWN) {
    ObjFind(graphWindow);
    WGHighlightSelObject(graphWindow);
  } else if (message == WM_LBUTTONDBLCLK) {
    WGHighlightSelObject(graphWindow);
  }
  // Lives on the stack, which is enough because SendMessageA returns only after the frame has
  // handled the message. The pointer is cleared afterwards so that the shared record does not keep
  // it.
  TGraphMousePoint point{x, y, uint32_t(keyFlags)};
  g_mouseInfo.keyFlags = uint32_t(keyFlags);
  g_mouseInfo.point = &point;
  // The frame is two levels up: graph window, page window, frame. Without a frame the message is
  // dropped.
  HWND page = GetParent(graphWindow);
  HWND frame = page ? GetParent(page) : nullptr;
  if (frame)
    SendMessageA(frame, GraphMouseMessage(), WPARAM(message),
                 reinterpret_cast<LPARAM>(&g_mouseInfo));
  g_mouseInfo.point = nullptr;
}

// Handles what PageProc passes on: the selector state at creation and the numbered menu commands.
// Unknown commands are swallowed with 0; other messages go to DefWindowProcA.
LRESULT CALLBACK DefaultPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      HMENU menu = GetMenu(window);
      // For a child window the result of GetMenu is undefined, so the menu is used only when
      // WS_CHILD is absent.
      if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && menu) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* page = create ? static_cast<WGPageDesc*>(create->lpCreateParams) : nullptr;
        if (page) WGToggleSelectors(page, 1);
        // Sets the check mark of command 60 to match the selectors switched on just above.
        if (HMENU sub = GetSubMenu(menu, 3)) CheckMenuItem(sub, 60, MF_BYCOMMAND | MF_CHECKED);
      }
      return 0;
    }
    case WM_SIZE:
      return 0;
    case WM_COMMAND: {
      WGPageDesc* page = WGGetPageDesc(window);
      if (!page) return 0;
      // Null when no graph is selected, hence the test before each command that works on a single
      // graph.
      WGGraphDesc* selected = page->selectedGraph;
      switch (LOWORD(wParam)) {
        case 15:
          WGSavePageMeta(page, 1, nullptr);
          break;
        case 24:
          // The selectors are taken down while the graph is deleted and put up again for the
          // graphs that remain.
          WGToggleSelectors(page, 0);
          if (selected) WGDeleteGraph(selected);
          WGToggleSelectors(page, 1);
          break;
        case 50:
          if (selected) WGCopyGraph(selected);
          break;
        case 51:
          WGCopyPage(page);
          break;
        case 60:
          // WGMenuCheck's result is passed straight on as the new state, so the menu item and the
          // selectors change together.
          WGToggleSelectors(page, WGMenuCheck(page, 60, 3));
          break;
        case 61:
          WGToggleHigh(page, WGMenuCheck(page, 61, 3));
          break;
        case 70:
          WGEditGraphDlg(page);
          break;
        case 71:
          if (selected) WGBlowupGraph(selected, WGMenuCheck(page, 71, 2));
          break;
        case 400:
          WGPrintPage(page);
          break;
        case 401:
          if (selected) WGPrintGraph(selected);
          break;
        case 402:
          WGPrinterSetup(window);
          break;
        case 403:
          WGPrintOptionsDlg();
          break;
        case 404:
          // Reads back the file that command 405 writes.
          WGRestorePage("SAVEPAGE.ASC", int(page->pageValue), "PAGEMENU");
          break;
        case 405:
          WGSavePage(page, "SAVEPAGE.ASC");
          break;
        default:
          break;
      }
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

namespace {

LRESULT pagePaint(HWND window) {
  trace(LOG_BEGIN, "PageProc WM_PAINT");
  auto* page = reinterpret_cast<WGPageDesc*>(GetWindowLongPtrA(window, kWindowDescSlot));
  if (!page) {
    // The area must be validated even without a descriptor, or Windows would keep sending
    // WM_PAINT.
    ValidateRect(window, nullptr);
    trace(LOG_END, "PageProc WM_PAINT");
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (page->highlighted && page->selectedGraph) HighlightGraph(page, page->selectedGraph);
  if (page->owner) {
    if (!page->ownerCalled) {
      // Set before the call, so a paint that arrives while the owner builds the page does not
      // start a second build.
      page->ownerCalled = 1;
      page->owner->OnPageInit(page);
      if (page->selectorsShown) {
        ShowGraphSelectors(page, dc, 1);
        page->selectorsDrawn = 1;
      }
    } else if (page->selectorsShown) {
      ShowGraphSelectors(page, dc, 2);
    }
  }
  // Writing zero characters with ETO_OPAQUE just fills the clip area with the page colour. The
  // fill is needed here because PageProc answers WM_ERASEBKGND without erasing.
  RECT clip;
  GetClipBox(dc, &clip);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, page->background);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &clip, "", 0, nullptr);
  // Repeated because the opaque fill has covered the clip area.
  if (page->highlighted && page->selectedGraph) HighlightGraph(page, page->selectedGraph);
  EndPaint(window, &ps);
  // Sent after EndPaint, so the parent learns of it when the page's paint is complete.
  if (HWND parent = GetParent(window)) SendMessageA(parent, PageEndPaintMessage(), 0, 0);
  trace(LOG_END, "PageProc WM_PAINT");
  return 0;
}

// Builds the graph through its owner on the first paint and draws it in the same paint. Each way
// out after BeginPaint calls EndPaint, which also validates the area.
LRESULT graphPaint(HWND window) {
  trace(LOG_BEGIN, "GraphProc WM_PAINT");
  auto* graph = reinterpret_cast<WGGraphDesc*>(GetWindowLongPtrA(window, kWindowDescSlot));
  if (!graph) {
    ValidateRect(window, nullptr);
    trace(LOG_END, "GraphProc WM_PAINT");
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  WGPageDesc* page = graph->page;
  // While one graph is blown up, the other graphs of the page validate their area and draw
  // nothing.
  if (page && page->blownUp && page->selectedGraph != graph) {
    CleanGDI(dc);
    EndPaint(window, &ps);
    trace(LOG_END, "GraphProc WM_PAINT");
    return 0;
  }
  graph->paintMark = 0;
  graph->dataSetCount = 0;
  if (graph->owner && !graph->ownerCalled) {
    // Set before the callback for the same reason as on the page: a nested paint must not build
    // twice.
    graph->ownerCalled = 1;
    // Lets k_Graph::Redraw, through GraphInInitialPaint, skip redraws requested by the build. It
    // has to be reset right after the callback, or later redraws of this graph would be skipped
    // too.
    t_graphInInitialPaint = graph;
    graph->owner->OnGraphInit(graph, dc);
    t_graphInInitialPaint = nullptr;
    // What the build invalidated within this paint's area is drawn below, by this paint.
    ValidateRect(window, &ps.rcPaint);
    if (GetWindowLongPtrA(window, kWindowPageSlot) == 0) {
      ErrHdlr(65, 0, 0);
      EndPaint(window, &ps);
      trace(LOG_END, "GraphProc WM_PAINT");
      return 0;
    }
    // The build may have changed the count and suspended drawing, so both are reset before the
    // drawing below.
    graph->dataSetCount = 0;
    graph->drawingSuspended = 0;
    ConnectAxes(graph);
  }
  if (!graph->drawingSuspended) {
    if (g_top && g_top->errorFlag == 0) {
      ObjectInterpreter(graph, dc);
      graph->drawn = 1;
      // Tested again because the drawing itself may have raised the error.
      if (g_top->errorFlag) {
        CleanGDI(dc);
        ExitApplication();
      }
    } else {
      ExitApplication();
    }
  }
  CleanGDI(dc);
  EndPaint(window, &ps);
  trace(LOG_END, "GraphProc WM_PAINT");
  return 0;
}

}  // namespace

// Does the library's part of each message first and then passes most of them to DefaultPageProc.
// Painting, background erasing and the selector commands are finished here.
extern "C" LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      trace(LOG_BEGIN, "PageProc WM_CREATE");
      if (g_top) InitDll(g_top);
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // The descriptor travels as the creation parameter. Storing the window now makes it known
      // before the window creation call returns.
      if (auto* page = static_cast<WGPageDesc*>(create->lpCreateParams)) page->window = window;
      LRESULT r = DefaultPageProc(window, message, wParam, lParam);
      trace(LOG_END, "PageProc WM_CREATE");
      return r;
    }
    case WM_DESTROY: {
      trace(LOG_BEGIN, "PageProc WM_DESTROY");
      if (auto* page = reinterpret_cast<WGPageDesc*>(GetWindowLongPtrA(window, kWindowDescSlot)))
        KillGraphPage(page->pageNumber);
      LRESULT r = DefaultPageProc(window, message, wParam, lParam);
      trace(LOG_END, "PageProc WM_DESTROY");
      return r;
    }
    case WM_SIZE: {
      trace(LOG_BEGIN, "PageProc WM_SIZE");
      ResizePage(window, LOWORD(lParam), HIWORD(lParam));
      LRESULT r = DefaultPageProc(window, message, wParam, lParam);
      trace(LOG_END, "PageProc WM_SIZE");
      return r;
    }
    case WM_PAINT:
      return pagePaint(window);
    case WM_ERASEBKGND:
      // Claims the background as erased; pagePaint fills it, which avoids flicker.
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) >= 900 && LOWORD(wParam) <= 916) {
        // Only notification code 0 acts, as sent by a menu item or a button click. Other
        // notifications of these ids are swallowed.
        if (HIWORD(wParam) == 0) {
          WGPageDesc* page = WGGetPageDesc(window);
          if (page) {
            // Page number and command id together give the graph's number: page 2 with command 901
            // gives 32 + 901 - 840 = 93.
            WGGraphDesc* g = GetGrDescPtr(page->pageNumber * 16 + LOWORD(wParam) - 840);
            WGGraphDesc* before = page->selectedGraph;
            if (g) WGSelectGraph(g);
            // If the selection did not change, the graph was selected already, and a second click
            // opens the edit dialog.
            if (g && page->selectedGraph == before) WGEditGraphDlg(page);
          }
        }
        return 0;
      }
      return DefaultPageProc(window, message, wParam, lParam);
    default:
      return DefaultPageProc(window, message, wParam, lParam);
  }
}

extern "C" LRESULT CALLBACK GraphProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) return graphPaint(window);
  if (message == WM_ERASEBKGND) return 1;
  // Keys are swallowed here and do not reach the frame.
  if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) return 0;
  // WM_MOUSEWHEEL, 0x20A, lies just above this range and goes to DefWindowProcA.
  if (message == WM_CONTEXTMENU || (message >= WM_MOUSEMOVE && message <= 0x209)) {
    // The words are taken as unsigned: with the mouse captured, a position 5 pixels left of the
    // window arrives as 65531, not -5.
    uint32_t x = LOWORD(lParam), y = HIWORD(lParam);
    WGDevDesc* dev = device();
    dev->mouseX = x;
    dev->mouseY = y;
    dev->mouseWindow = window;
    ForwardGraphMouse(window, message, x, y, wParam);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The view factory calls WGInit once, before the first graph view of the process.
#include "../core/ViewFactory.h"

namespace {
// The comma expression runs the registration during static initialisation; the constant exists
// only to hold its result.
const bool g_initializerInstalled = (SetChartingInitializer(&WGInit), true);
}

bool GraphInInitialPaint(const WGGraphDesc* graph) {
  // The null test matters because the marker is null outside a first paint, and a null graph would
  // otherwise match it.
  return graph && graph == t_graphInInitialPaint;
}
