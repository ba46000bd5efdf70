// Library state, the top and device descriptors, pages and graphs with their windows.
#include "Paint.h"
#include "Scene.h"

#include <algorithm>
#include <cmath>

namespace wct {

// Never deleted, so no destructor can pull the state away from windows or threads still running at
// exit.
Library& lib() {
  static Library* l = new Library;  // lives for the process, like the top descriptor
  return *l;
}

// Compares the pointer with the registered graphs and reads through it only after a match, so a
// pointer to a deleted graph is refused without being touched. The mutex is recursive because
// callers such as WGDeleteGraph already hold it.
bool validGraph(WGGraphDesc* graph) {
  if (!graph) return false;
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  for (auto& [n, g] : lib().graphs)
    if (g == graph) return graph->state != nullptr;
  return false;
}

bool validPage(WGPageDesc* page) {
  if (!page) return false;
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  for (auto& [n, p] : lib().pages)
    if (p == page) return true;
  return false;
}

// Id 0 means no object, which is why unset axis ids can be passed in directly.
ChartObject* findObject(WGGraphDesc* graph, int id) {
  if (id == 0 || !validGraph(graph)) return nullptr;
  auto it = graph->state->objects.find(id);
  return it == graph->state->objects.end() ? nullptr : &it->second;
}

ChartObject* newObject(WGGraphDesc* graph, int type) {
  if (!validGraph(graph)) return nullptr;
  WGGraphState& s = *graph->state;
  // Ids count up and are never reused while the graph lives; after 2^31 objects, wrap to the
  // first free id.
  int id = s.nextId;
  while (id <= 0 || s.objects.count(id)) id = id <= 0 ? 1 : id + 1;
  s.nextId = id + 1;
  ChartObject& o = s.objects[id];
  o.id = id;
  o.type = type;
  // The pending line and text styles are not cleared here, so they go on to later objects too.
  if (lib().nextLineSet) o.line = lib().nextLine;
  if (lib().nextTextSet) o.font = lib().nextText;
  return &o;
}

// Values 0 to 15 pick from the palette; the rest are colours whose top byte is dropped. 255 gives
// pure red and -1 gives white. A direct colour below 16, such as RGB(5, 0, 0), is read as a
// palette index.
COLORREF ToColorRef(int32_t colour) {
  static const COLORREF kPalette[16] = {
      RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
      RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(255, 255, 255),
      RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
      RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(192, 192, 192)};
  if (colour >= 0 && colour < 16) return kPalette[colour];
  return COLORREF(colour) & 0x00FFFFFF;
}

// Locks both blocks for as long as the view lives. An unknown id leaves the view without data.
DataView::DataView(int id) {
  auto it = lib().dataSets.find(id);
  if (id == 0 || it == lib().dataSets.end()) return;
  xh = it->second.xHandle;
  yh = it->second.yHandle;
  x = xh ? static_cast<const double*>(GlobalLock(xh)) : nullptr;
  y = yh ? static_cast<const double*>(GlobalLock(yh)) : nullptr;
  count = it->second.count;
  // Never read beyond what the blocks hold.
  if (x && y) {
    // The smaller block decides, since a caller's block may have shrunk after it was defined. With
    // a count of 100 and a y block of 640 bytes, 80 points remain.
    size_t cap = std::min(GlobalSize(xh), GlobalSize(yh)) / sizeof(double);
    if (size_t(count) > cap) count = int(cap);
  } else {
    count = 0;
  }
}

DataView::~DataView() {
  // Only a lock that succeeded is released, which keeps the lock counts of the blocks balanced.
  if (x) GlobalUnlock(xh);
  if (y) GlobalUnlock(yh);
}

namespace {

WGPageDesc* pageOfWindow(HWND w) {
  for (auto& [n, p] : lib().pages)
    if (p->window == w) return p;
  return nullptr;
}

// Does nothing until both windows exist. The position comes from the page window's present client
// area, so that window must have its new size first.
void placeGraph(WGGraphDesc* g) {
  if (!g->window || !g->page || !g->page->window) return;
  RECT rc;
  GetClientRect(g->page->window, &rc);
  WGGraphState& s = *g->state;
  // Only the selected graph fills a blown-up page; the others keep their own places.
  bool blown = g->page->blownUp && g->page->selectedGraph == g;
  double l = blown ? 0 : s.left, t = blown ? 0 : s.top, r = blown ? 1 : s.right,
         b = blown ? 1 : s.bottom;
  // The edges are rounded and the size is their difference, so neighbours meet without a gap. On a
  // page 101 wide, graphs at 0 to 0.5 and 0.5 to 1 meet at 51 and are 51 and 50 wide.
  int x = int(std::lround(rc.right * l)), y = int(std::lround(rc.bottom * t));
  int w = int(std::lround(rc.right * r)) - x, h = int(std::lround(rc.bottom * b)) - y;
  SetWindowPos(g->window, nullptr, x, y, std::max(w, 0), std::max(h, 0),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lists the data set ids of the curves, stored as pointer values and ended by a null. A curve
// without a data set is left out, and a set used by two curves appears twice.
void refreshDataSetTable(WGGraphDesc* g) {
  std::vector<void*> ids;
  for (auto& [id, o] : g->state->objects)
    if (o.type == WG_CURVE && o.dataSet)
      ids.push_back(reinterpret_cast<void*>(intptr_t(o.dataSet)));
  // Room for the closing null is counted in. With a capacity of 16, the sixteenth id needs 17
  // places and the table grows to 32. Growing replaces the array, so a pointer to it must be read
  // afresh after each call.
  if (int(ids.size()) + 1 > g->dataSetCapacity) {
    delete[] g->dataSets;
    g->dataSetCapacity = int(ids.size()) + 16;
    g->dataSets = new void*[size_t(g->dataSetCapacity)];
  }
  // Clears the whole table, so that ids from a longer list don't remain behind the new end.
  std::fill(g->dataSets, g->dataSets + g->dataSetCapacity, nullptr);
  std::copy(ids.begin(), ids.end(), g->dataSets);
}

}  // namespace

void RefreshDataSetTable(WGGraphDesc* g) { refreshDataSetTable(g); }

}  // namespace wct

using namespace wct;

extern "C" {

// Only remembers the descriptor. InitPage keeps refusing until InitTop has marked it as
// initialised.
int WINAPI InitDll(WGTopDesc* top) {
  if (!top) return 0;
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  lib().top = top;
  return 1;
}

int WINAPI InitTop(WGTopDesc* top, WNDPROC pageProc, WNDPROC graphProc, int flags) {
  if (!top || !pageProc || !graphProc) return 0;
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  lib().top = top;
  HINSTANCE inst = top->instance ? top->instance : GetModuleHandleA(nullptr);
  auto reg = [&](const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    // A class left from an earlier call would make RegisterClassA fail and keep its old procedure.
    // Unregistering fails while windows of the class exist, and InitTop then returns 0.
    if (GetClassInfoA(inst, name, &wc)) UnregisterClassA(name, inst);
    // GetClassInfoA has filled wc with the old class, so it is cleared before the new values go
    // in.
    wc = WNDCLASSA{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    // Reserves the window bytes in which InitPage and InitGraph store the descriptor pointers.
    wc.cbWndExtra = kWindowExtraBytes;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
  };
  if (!reg(kPageWindowClass, pageProc) || !reg(kGraphWindowClass, graphProc)) return 0;
  // The descriptor is marked as initialised only after both classes are registered, so pages can't
  // be made with half of them.
  top->pageProc = pageProc;
  top->graphProc = graphProc;
  top->topFlags = uint32_t(flags);
  top->initialised = 1;
  lib().dev.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  lib().dev.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  return 1;
}

WGDevDesc* WINAPI GetDevDesc(void) { return &lib().dev; }

void WINAPI ExitApplication(void) {
  // The library stops drawing (the error flag stays as it is); pages stay until closed.
  OutputDebugStringA("wct32d: drawing stopped\n");
}

void WINAPI ErrHdlr(int code, int a, int b) {
  char text[96];
  snprintf(text, sizeof text, "wct32d: error %d (%d, %d)\n", code, a, b);
  OutputDebugStringA(text);
}

WGPageDesc* WINAPI InitPage(const char* name, HWND parent, const char* title, int v1, int v2,
                            int style, DWORD windowStyle, int x, int y, int width, int height,
                            int v4, QCBasePage* owner) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  WGTopDesc* top = lib().top;
  if (!top || !top->initialised) return nullptr;
  if ((windowStyle & WS_CHILD) && !IsWindow(parent)) return nullptr;
  auto* page = new WGPageDesc{};
  page->pageNumber = lib().nextPage++;
  page->owner = owner;
  page->background = RGB(255, 255, 255);
  page->parent = parent;
  page->style = style;
  // Cuts a long name to fit and still ends it with a null.
  lstrcpynA(page->name, name ? name : "", sizeof page->name);
  lstrcpynA(page->title, title ? title : "", sizeof page->title);
  // Registered before the window is created, because CreateWindowExA sends messages to the page
  // procedure before it returns, and validPage must already hold then. The failure path takes the
  // entry out again.
  lib().pages[page->pageNumber] = page;
  // Only a child page with neither size given fills its parent. If one size is given, the other
  // becomes CW_USEDEFAULT below.
  if ((windowStyle & WS_CHILD) && width <= 0 && height <= 0) {
    RECT rc;
    GetClientRect(parent, &rc);
    width = rc.right;
    height = rc.bottom;
  }
  if (width <= 0) width = CW_USEDEFAULT;
  if (height <= 0) height = CW_USEDEFAULT;
  HINSTANCE inst = top->instance ? top->instance : GetModuleHandleA(nullptr);
  // The descriptor travels as the creation parameter, since its window slot is filled only after
  // this call returns.
  HWND w = CreateWindowExA(0, kPageWindowClass, page->title, windowStyle | WS_CLIPCHILDREN, x, y,
                           width, height, parent, nullptr, inst, page);
  if (!w) {
    lib().pages.erase(page->pageNumber);
    delete page;
    return nullptr;
  }
  page->window = w;
  SetWindowLongPtrA(w, kWindowDescSlot, LONG_PTR(page));
  return page;
}

WGGraphDesc* WINAPI InitGraph(WGTopDesc* top, WGPageDesc* page, double left, double top_,
                              double right, double bottom, int style, int v1, int v2,
                              QCBaseGraph* owner) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  if (!top || !top->initialised || !validPage(page) || !page->window) return nullptr;
  for (double v : {left, top_, right, bottom})
    if (!IsRealNumber(v)) return nullptr;
  // A page has 16 places. The first empty one is taken, so the place of a deleted graph is used
  // again.
  int slot = 0;
  while (slot < 16 && page->graphs[slot]) ++slot;
  if (slot == 16) return nullptr;
  auto* g = new WGGraphDesc{};
  g->state = new WGGraphState;
  // Sixteen numbers for each page: page 1 has 76 to 91 and page 2 starts at 92, so pages don't
  // overlap. This is the number that GetGrDescPtr looks up.
  g->identity = uint32_t(page->pageNumber * 16 + 60 + slot);
  g->owner = owner;
  g->page = page;
  g->state->left = left;
  g->state->top = top_;
  g->state->right = right;
  g->state->bottom = bottom;
  g->state->style = style;
  // The style value also serves as the plot's background colour until WGChangePlotBackgnd sets
  // another.
  g->state->plotBackground = style;
  g->state->currentX.isX = true;
  g->state->currentY.isX = false;
  refreshDataSetTable(g);
  // Entered in the page and the library before the window exists, so that validGraph holds during
  // its creation and WGDeleteGraph can undo everything if that fails.
  page->graphs[slot] = g;
  lib().graphs[int(g->identity)] = g;
  HINSTANCE inst = top->instance ? top->instance : GetModuleHandleA(nullptr);
  HWND w = CreateWindowExA(0, kGraphWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                           0, 0, page->window, nullptr, inst, g);
  if (!w) {
    WGDeleteGraph(g);
    return nullptr;
  }
  g->window = w;
  SetWindowLongPtrA(w, kWindowDescSlot, LONG_PTR(g));
  SetWindowLongPtrA(w, kWindowPageSlot, LONG_PTR(page));
  // The window was created with no size. It gets its place only now, because placeGraph needs
  // graph->window.
  placeGraph(g);
  return g;
}

// Frees the page and its graphs but destroys no window. It clears the descriptor slots, so the
// windows left behind no longer point to freed memory.
int WINAPI KillGraphPage(int pageNumber) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  auto it = lib().pages.find(pageNumber);
  if (it == lib().pages.end()) return 0;
  WGPageDesc* page = it->second;
  for (WGGraphDesc*& g : page->graphs)
    if (g) {
      // A copy is needed because WGDeleteGraph sets the page's slot, which g refers to, to null.
      WGGraphDesc* doomed = g;
      HWND w = doomed->window;
      // With no window in the descriptor, WGDeleteGraph doesn't destroy it. As a child, it goes
      // with the page window.
      doomed->window = nullptr;
      if (w) SetWindowLongPtrA(w, kWindowDescSlot, 0);
      WGDeleteGraph(doomed);
    }
  lib().pages.erase(it);
  if (page->window) SetWindowLongPtrA(page->window, kWindowDescSlot, 0);
  delete page;
  return 1;
}

// The width and height are not used: placeGraph reads the client area itself, so the call must
// come after the window has changed size.
int WINAPI ResizePage(HWND pageWindow, int width, int height) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  WGPageDesc* page = pageOfWindow(pageWindow);
  if (!page) return 0;
  for (WGGraphDesc* g : page->graphs)
    if (g) placeGraph(g);
  return 1;
}

int WINAPI MapGraph(WGGraphDesc* graph, HDC dc) {
  if (!validGraph(graph)) return 0;
  graph->mapped = 1;
  return 1;
}

int WINAPI ConnectAxes(WGGraphDesc* graph) {
  if (!validGraph(graph)) return 0;
  // Curves made without both axes take the axes whose ranges match their scaling.
  WGGraphState& s = *graph->state;
  for (auto& [id, o] : s.objects) {
    if (o.type != WG_CURVE || (findObject(graph, o.xAxis) && findObject(graph, o.yAxis))) continue;
    // A curve with only one valid axis loses it and is matched again on both sides.
    o.xAxis = o.yAxis = 0;
    // Goes from the highest id down, so the newest match wins: if X axes 3 and 7 both run from 0
    // to 10, a curve scaled 0 to 10 gets 7. The limits must be exactly equal.
    for (auto it = s.objects.rbegin(); it != s.objects.rend(); ++it) {
      const ChartObject& a = it->second;
      if (!o.xAxis && a.type == WG_XAXIS && a.axis.min == o.scaleX.min &&
          a.axis.max == o.scaleX.max)
        o.xAxis = a.id;
      if (!o.yAxis && a.type == WG_YAXIS && a.axis.min == o.scaleY.min &&
          a.axis.max == o.scaleY.max)
        o.yAxis = a.id;
    }
    // Both axes or neither. With the ids at 0, ObjectMaps uses the curve's own scaling.
    if (!o.xAxis || !o.yAxis) o.xAxis = o.yAxis = 0;
  }
  graph->mapped = 0;
  refreshDataSetTable(graph);
  return 1;
}

WGGraphDesc* WINAPI GetGrDescPtr(int graphNumber) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  auto it = lib().graphs.find(graphNumber);
  return it == lib().graphs.end() ? nullptr : it->second;
}

int WINAPI ObjectInterpreter(WGGraphDesc* graph, HDC dc) {
  if (!validGraph(graph) || !dc || !graph->window) return 0;
  RECT rc;
  GetClientRect(graph->window, &rc);
  PaintContext c = MakePaintContext(graph, dc, rc, false);
  PaintGraph(c);
  return 1;
}

void WINAPI CleanGDI(HDC dc) {
  if (!dc) return;
  // Leaves the stock objects selected, so nothing of ours stays selected into the DC.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

int WINAPI HighlightGraph(WGPageDesc* page, WGGraphDesc* graph) {
  if (!validPage(page) || !validGraph(graph) || !page->window || !graph->window) return 0;
  RECT rc;
  GetWindowRect(graph->window, &rc);
  // Treats the RECT as two points and moves them from screen to page window coordinates.
  MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT*>(&rc), 2);
  InflateRect(&rc, 2, 2);
  HDC dc = GetDC(page->window);
  // DrawFocusRect inverts pixels, so a second call with the same rectangle removes the frame.
  DrawFocusRect(dc, &rc);
  ReleaseDC(page->window, dc);
  return 1;
}

int WINAPI ShowGraphSelectors(WGPageDesc* page, HDC dc, int mode) {
  if (!validPage(page) || !dc) return 0;
  // A small numbered box at the top-left corner of each graph.
  for (int slot = 0; slot < 16; ++slot) {
    WGGraphDesc* g = page->graphs[slot];
    if (!g || !g->window) continue;
    RECT rc;
    GetWindowRect(g->window, &rc);
    MapWindowPoints(nullptr, page->window, reinterpret_cast<POINT*>(&rc), 2);
    char n[8];
    // The number belongs to the slot, 1 to 16, so it doesn't shift when another graph is deleted.
    snprintf(n, sizeof n, "%d", slot + 1);
    Rectangle(dc, rc.left, rc.top, rc.left + 14, rc.top + 14);
    TextOutA(dc, rc.left + 3, rc.top + 1, n, lstrlenA(n));
  }
  return 1;
}

HWND WINAPI WGGetPageWindow(WGPageDesc* page) { return validPage(page) ? page->window : nullptr; }

WGPageDesc* WINAPI WGGetPageDesc(HWND pageWindow) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  // A page still being created has a null window, so a null argument must not reach the search.
  return pageWindow ? pageOfWindow(pageWindow) : nullptr;
}

int WINAPI WGClosePage(WGPageDesc* page) {
  if (!validPage(page)) return 0;
  HWND w = page->window;
  // Kept because DestroyWindow may free the page. The check afterwards also compares the number,
  // in case a new page has taken the same address.
  int number = page->pageNumber;
  if (w && IsWindow(w)) DestroyWindow(w);  // the page procedure's WM_DESTROY kills the page
  if (validPage(page) && page->pageNumber == number) KillGraphPage(number);
  return 1;
}

int WINAPI WGSelectGraph(WGGraphDesc* graph) {
  if (!validGraph(graph) || !graph->page) return 0;
  graph->page->selectedGraph = graph;
  return 1;
}

int WINAPI WGEditGraphDlg(WGPageDesc* page) {
  // The library has no graph editor of its own; the graph frame edits graphs.
  return 0;
}

int WINAPI WGToggleSelectors(WGPageDesc* page, int on) {
  if (!validPage(page)) return 0;
  page->selectorsShown = on ? 1 : 0;
  page->selectorsDrawn = 0;
  if (page->window) InvalidateRect(page->window, nullptr, TRUE);
  return 1;
}

int WINAPI WGToggleHigh(WGPageDesc* page, int on) {
  if (!validPage(page)) return 0;
  page->highlighted = on ? 1 : 0;
  if (page->window) InvalidateRect(page->window, nullptr, TRUE);
  return 1;
}

// Flips the check mark and returns the new state. A result of 0 means either unchecked now or no
// such page, menu or command.
int WINAPI WGMenuCheck(WGPageDesc* page, int command, int subMenu) {
  if (!validPage(page) || !page->window) return 0;
  HMENU menu = GetMenu(page->window);
  if (!menu) return 0;
  UINT state = GetMenuState(menu, UINT(command), MF_BYCOMMAND);
  if (state == UINT(-1)) return 0;
  bool on = !(state & MF_CHECKED);
  CheckMenuItem(menu, UINT(command), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  return on ? 1 : 0;
}

HWND WINAPI WGGetGraphWindow(WGGraphDesc* graph) {
  return validGraph(graph) ? graph->window : nullptr;
}

// Returns 0 for a graph already deleted, so a second call does no harm.
int WINAPI WGDeleteGraph(WGGraphDesc* graph) {
  std::lock_guard<std::recursive_mutex> guard(lib().lock);
  if (!validGraph(graph)) return 0;
  // Leaves the registry first, so that calls made by the window procedure while the window is
  // destroyed are refused by validGraph.
  lib().graphs.erase(int(graph->identity));
  if (graph->page) {
    for (WGGraphDesc*& g : graph->page->graphs)
      if (g == graph) g = nullptr;
    if (graph->page->selectedGraph == graph) graph->page->selectedGraph = nullptr;
  }
  if (graph->window && IsWindow(graph->window)) {
    // The slots are cleared before DestroyWindow, because its messages still reach the graph's
    // window procedure.
    SetWindowLongPtrA(graph->window, kWindowDescSlot, 0);
    SetWindowLongPtrA(graph->window, kWindowPageSlot, 0);
    DestroyWindow(graph->window);
  }
  delete graph->state;
  delete[] graph->dataSets;
  delete graph;
  return 1;
}

int WINAPI WGBlowupGraph(WGGraphDesc* graph, int on) {
  if (!validGraph(graph) || !graph->page) return 0;
  graph->page->blownUp = on ? 1 : 0;
  graph->page->selectedGraph = graph;
  // Places every graph on the page, since one that was blown up before must shrink back to its own
  // place.
  for (WGGraphDesc* g : graph->page->graphs)
    if (g) placeGraph(g);
  // The other graphs keep their places and would otherwise cover parts of the enlarged one.
  if (graph->window) BringWindowToTop(graph->window);
  if (graph->page->window) InvalidateRect(graph->page->window, nullptr, TRUE);
  return 1;
}

int WINAPI WGSetPlotArea(WGGraphDesc* graph, HDC dc, double left, double top, double right,
                         double bottom, int frameStyle) {
  if (!validGraph(graph)) return 0;
  // All four values are tested before the first is stored, so a bad one leaves the old plot area
  // whole.
  for (double v : {left, top, right, bottom})
    if (!IsRealNumber(v)) return 0;
  WGGraphState& s = *graph->state;
  // The fractions are kept as given; GeometryFor holds them within -1 to 2 when it uses them.
  // Unlike WGChangePlotPos, this call doesn't ask for a repaint.
  s.plotL = left, s.plotT = top, s.plotR = right, s.plotB = bottom;
  s.frameStyle = frameStyle;
  return 1;
}

int WINAPI WGChangePlotPos(WGGraphDesc* graph, double left, double top, double right,
                           double bottom) {
  if (!validGraph(graph)) return 0;
  for (double v : {left, top, right, bottom})
    if (!IsRealNumber(v)) return 0;
  WGGraphState& s = *graph->state;
  s.plotL = left, s.plotT = top, s.plotR = right, s.plotB = bottom;
  if (graph->window) InvalidateRect(graph->window, nullptr, FALSE);
  return 1;
}

int WINAPI WGGetPlotPos(WGGraphDesc* graph, double* left, double* top, double* right,
                        double* bottom) {
  if (!validGraph(graph)) return 0;
  WGGraphState& s = *graph->state;
  if (left) *left = s.plotL;
  if (top) *top = s.plotT;
  if (right) *right = s.plotR;
  if (bottom) *bottom = s.plotB;
  return 1;
}

// Both minimums come before both maximums. Their order isn't checked, so a minimum above its
// maximum is stored as it is.
int WINAPI WGScalePlotArea(WGGraphDesc* graph, double xMin, double yMin, double xMax, double yMax) {
  if (!validGraph(graph)) return 0;
  for (double v : {xMin, yMin, xMax, yMax})
    if (!IsRealNumber(v)) return 0;
  WGGraphState& s = *graph->state;
  s.currentX.min = xMin, s.currentX.max = xMax;
  s.currentY.min = yMin, s.currentY.max = yMax;
  s.scaleSet = true;
  return 1;
}

int WINAPI WGRedrawGraph(WGGraphDesc* graph, int erase) {
  if (!validGraph(graph) || !graph->window) return 0;
  RedrawWindow(graph->window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | (erase ? RDW_ERASE : 0));
  return 1;
}

int WINAPI WGChangePlotBackgnd(WGGraphDesc* graph, int32_t colour) {
  if (!validGraph(graph)) return 0;
  graph->state->plotBackground = colour;
  if (graph->window) InvalidateRect(graph->window, nullptr, FALSE);
  return 1;
}

int WINAPI WGChangeGraphBackgnd(WGGraphDesc* graph, int32_t colour) {
  if (!validGraph(graph)) return 0;
  graph->state->graphBackground = colour;
  if (graph->window) InvalidateRect(graph->window, nullptr, FALSE);
  return 1;
}

int WINAPI WGSetXYIntercepts(WGGraphDesc* graph, double x, double y) {
  if (!validGraph(graph) || !IsRealNumber(x) || !IsRealNumber(y)) return 0;
  graph->state->crossX = x;
  graph->state->crossY = y;
  graph->state->crossSet = true;
  return 1;
}

int WINAPI WGToggleGridsOrder(int gridsFirst) {
  // One setting for the whole library, not for a graph. Nothing is invalidated, so windows already
  // drawn stay as they are until their next paint.
  lib().gridsFirst = gridsFirst != 0;
  return 1;
}

int WINAPI WGStartZoom(WGGraphDesc* graph) { return 0; }
int WINAPI WGStartObjMove(WGGraphDesc* graph) { return 0; }

}  // extern "C"
