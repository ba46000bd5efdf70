/*
 * Creates a charting page with one graph on it, converts between window pixels and axis values,
 * and draws the mouse feedback. k_Page::Create hands the page object to the library as owner; the
 * page's first paint calls OnPageInit, which builds the k_Graph, and that graph's first paint
 * calls OnGraphInit, which sets the plot area and lets the handler add the content. The zoom
 * rectangle, cross hair and movable rectangle are drawn by inverting pixels, so the graph
 * remembers what it last drew and erases it by drawing the same again. Their tracking methods also
 * share the mouse capture of the graph window.
 */
#include "ChartPage.h"

#include "../core/TraceLog.h"
#include "ChartingHost.h"
#include "GrafikDaten.h"

#include <charting/ScaleMap.h>
#include <language/Language.h>
#include <owl/module.h>
#include <owl/window.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr unsigned kNoView = 0xFFFFFFFFu;

// The right and bottom edges are outside: for columns 0 to 100, x = 99.9 truncates to 99 and is
// inside, 100.0 is not. Truncation goes towards zero, so -0.5 counts as column 0.
bool inside(const RECT& r, double x, double y) {
  long ix = long(x), iy = long(y);  // truncated, as the mouse gives whole pixels
  return r.left <= ix && ix < r.right && r.top <= iy && iy < r.bottom;
}

// Orders the corners, since a drag may run in any direction: {50, 60, 20, 90} becomes {20, 60, 50,
// 90}.
RECT normalised(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

bool captured(HWND w) { return GetCapture() == w; }

// Map of an axis over the plot rectangle, by its orientation and scale type.
wct::ScaleMap axisMap(k_Achse* axis, double left, double top, double right, double bottom) {
  wct::ScaleMap m;
  double mn = 0, mx = 0, ic = 0;
  axis->GetRange(mn, mx, ic);
  m.v0 = axis->min;
  m.v1 = axis->max;
  // Every scale type other than 0 maps logarithmically.
  m.log = axis->scaleType != 0;
  if (axis->IsXAxis()) {
    m.p0 = left;
    m.p1 = right;
  } else {
    // Device y grows downwards, so the axis minimum belongs to the bottom pixel. A y axis from 0
    // to 10 over pixels 20 to 170 pairs 0 with 170 and 10 with 20.
    m.p0 = bottom;
    m.p1 = top;
  }
  return m;
}

}  // namespace

void ZeroThreeWords(void* record) { std::memset(record, 0, 3 * sizeof(int32_t)); }

// ---- k_Page ----

k_Page::k_Page(TWindow* parent, const char* name, const char* title, TModule* module, int32_t style)
    : m_parent(parent), m_module(module), m_style(style) {
  // The size given to lstrcpynA counts the terminating null, so longer text is cut and still
  // terminated.
  lstrcpynA(m_name, name ? name : "", sizeof m_name);
  lstrcpynA(m_title, title ? title : "", sizeof m_title);
}

k_Page::~k_Page() {
  if (m_pageHandle) WGClosePage(m_pageHandle);
}

// Stores graphOwner before the page is made, because OnPageInit needs it to build the graph. True
// says only that the page exists; the graph follows at the first paint.
bool k_Page::Create(TInitGraph* graphOwner) {
  m_graphOwner = graphOwner;
  HWND parent = m_parent ? m_parent->GetHandle() : nullptr;
  m_pageHandle = HostInitPage(m_name, parent, m_module ? m_module->GetHandle() : nullptr, m_title,
                              this, 0, 7, m_style, 0x50000000, 0, 0, 0, 0, 0);
  return m_pageHandle != nullptr;
}

// The page paint calls this once per page. Without a graph owner the page stays without a graph.
void k_Page::OnPageInit(WGPageDesc* page) {
  if (!page) return;
  m_pageHandle = page;
  if (!m_graphOwner) return;
  m_graph = new k_Graph(this);
  // Set before Create, so the handler is in place whenever the graph's first paint calls
  // OnGraphInit.
  m_graph->SetInitHandler(m_graphOwner);
  m_graph->Create();  // kept whatever it returned
}

HWND k_Page::GetPageWindow() const {
  return m_pageHandle ? WGGetPageWindow(m_pageHandle) : nullptr;
}

// Gives a DC for the whole window, frame included. The caller has to give it back with ReleaseDC.
HDC k_Page::GetPageWindowDC() const {
  HWND w = GetPageWindow();
  return w ? ::GetWindowDC(w) : nullptr;
}

bool k_Page::SetPageSize(int width, int height) {
  HWND w = GetPageWindow();
  if (!w) return false;
  MoveWindow(w, 0, 0, width, height, TRUE);
  return true;
}

bool k_Page::DeleteGraph(k_Graph* graph) {
  if (!graph) return false;
  delete graph;
  if (graph == m_graph) m_graph = nullptr;
  return true;
}

// ---- k_Graph ----

k_Graph::k_Graph(k_Page* page) : m_page(page) {}

// graphStyle is handed over at creation, so a later change to it needs Recreate to reach the
// library.
bool k_Graph::Create() {
  WriteLog(LOG_BEGIN, "k_Graph::Create", "", kNoView);
  m_graphHandle = WGCreateGraph(m_page ? m_page->GetPageHandle() : nullptr, this, 0.0, 0.0, 1.0,
                                1.0, graphStyle, 0, 1);
  WriteLog(LOG_END, "k_Graph::Create", m_graphHandle ? "" : "false", kNoView);
  return m_graphHandle != nullptr;
}

bool k_Graph::Destroy() {
  WriteLog(LOG_BEGIN, "k_Graph::Destroy", "", kNoView);
  if (!m_graphHandle) {
    WriteLog(LOG_END, "k_Graph::Destroy", "false", kNoView);
    return false;
  }
  WGDeleteGraph(m_graphHandle);
  m_graphHandle = nullptr;
  WriteLog(LOG_END, "k_Graph::Destroy", "", kNoView);
  return true;
}

// Does nothing and returns false when there is no graph yet. The wrapper keeps its handler, plot
// fractions and styles, so the new graph gets the same ones.
bool k_Graph::Recreate() { return Destroy() ? Create() : false; }

// The plot area comes first, so the handler adds its objects to a graph that already has one.
void k_Graph::OnGraphInit(WGGraphDesc* graph, HDC dc) {
  WGSetPlotArea(graph, dc, m_plotLeft, m_plotTop, m_plotRight, m_plotBottom, frameStyle);
  if (m_initHandler) m_initHandler->InitGraphObjects(graph, dc);
}

bool k_Graph::SetInitHandler(TInitGraph* handler) {
  if (!handler) return false;
  m_initHandler = handler;
  return true;
}

// Takes fractions of the window. One value out of range refuses the whole call before anything is
// stored: 0.2, 0.1, 0.8, 1.2 leaves the old area in force. Before the graph exists the values are
// only kept, and OnGraphInit applies them.
bool k_Graph::SetPlotArea(double left, double top, double right, double bottom) {
  for (double v : {left, top, right, bottom})
    if (!(v >= 0.0 && v <= 1.0)) return false;  // also refuses NaN
  m_plotLeft = left, m_plotTop = top, m_plotRight = right, m_plotBottom = bottom;
  if (m_graphHandle) {
    HWND w = GetGraphWindow();
    HDC dc = w ? ::GetDC(w) : nullptr;
    WGSetPlotArea(m_graphHandle, dc, left, top, right, bottom, frameStyle);
    if (dc) ReleaseDC(w, dc);
  }
  return true;
}

bool k_Graph::SetPlotPos(double left, double top, double right, double bottom) {
  m_plotLeft = left, m_plotTop = top, m_plotRight = right, m_plotBottom = bottom;
  if (m_graphHandle) WGChangePlotPos(m_graphHandle, left, top, right, bottom);
  return true;
}

// Applies the stored fractions to the given descriptor on the caller's DC, and leaves the stored
// values alone.
bool k_Graph::ApplyPlotArea(WGGraphDesc* graph, HDC dc) {
  return WGSetPlotArea(graph, dc, m_plotLeft, m_plotTop, m_plotRight, m_plotBottom, frameStyle) !=
         0;
}

void k_Graph::GetPlotArea(double& left, double& top, double& right, double& bottom) const {
  left = m_plotLeft, top = m_plotTop, right = m_plotRight, bottom = m_plotBottom;
}

HWND k_Graph::GetGraphWindow() const {
  return m_graphHandle ? WGGetGraphWindow(m_graphHandle) : nullptr;
}

// Does nothing when deferred, without a graph, or while the graph's first paint is building, since
// that paint draws the result itself. The answer is true in all these cases.
bool k_Graph::Redraw(bool deferred) {
  if (!deferred && m_graphHandle && !GraphInInitialPaint(m_graphHandle))
    WGRedrawGraph(m_graphHandle, 0);
  return true;
}

int k_Graph::GetSelectedObject(int& type) const {
  int id = WGGetSelObject(m_graphHandle, 0, 0);
  type = WGGetObjectType(m_graphHandle, id);
  return id;
}

// Gives axis values only when both axes are present; with either one missing, x and y are the
// library's normalised position instead.
bool k_Graph::GetMousePos(double& x, double& y, k_Achse* xAxis, k_Achse* yAxis) const {
  if (xAxis && yAxis)
    WGGetMousePos(m_graphHandle, xAxis->GetHandle(), yAxis->GetHandle(), &x, &y);
  else
    WGGetMousePosNorm(m_graphHandle, &x, &y);
  return true;
}

bool k_Graph::GetMousePos(double& x, double& y, k_Kurve* curve) const {
  if (curve) return GetMousePos(x, y, curve->GetXAxis(), curve->GetYAxis());
  WGGetMousePosNorm(m_graphHandle, &x, &y);
  return true;
}

// With a client area of 400 by 200 and the default fractions the result is left 80, top 20, right
// 320, bottom 170. Without a window all four are 0.
void k_Graph::plotRect(double& left, double& top, double& right, double& bottom) const {
  RECT rc{0, 0, 0, 0};
  if (HWND w = GetGraphWindow()) GetClientRect(w, &rc);
  left = (rc.right - rc.left) * m_plotLeft + rc.left;
  top = (rc.bottom - rc.top) * m_plotTop + rc.top;
  right = (rc.right - rc.left) * m_plotRight + rc.left;
  bottom = (rc.bottom - rc.top) * m_plotBottom + rc.top;
}

bool k_Graph::AxisValueToDevice(double& v, k_Achse* axis) const {
  if (!axis) return false;
  double l, t, r, b;
  plotRect(l, t, r, b);
  return axisMap(axis, l, t, r, b).toDevice(v);
}

bool k_Graph::DeviceToAxisValue(double& v, k_Achse* axis) const {
  if (!axis) return false;
  double l, t, r, b;
  plotRect(l, t, r, b);
  return axisMap(axis, l, t, r, b).toValue(v);
}

// The x value is converted in place before y is tried, so after a false result x may already be in
// the new units. TrackCrossHair therefore passes copies and takes them over only on true.
bool k_Graph::ValueToDevice(double& x, double& y, k_Kurve* curve) const {
  if (!curve) return false;
  return AxisValueToDevice(x, curve->GetXAxis()) && AxisValueToDevice(y, curve->GetYAxis());
}

bool k_Graph::DeviceToValue(double& x, double& y, k_Kurve* curve) const {
  if (!curve) return false;
  return DeviceToAxisValue(x, curve->GetXAxis()) && DeviceToAxisValue(y, curve->GetYAxis());
}

// Tells whether the window waits for a repaint, without erasing its background. The trackers then
// draw nothing: the repaint would wipe the inverted marks, and the next erasing stroke would draw
// them instead.
bool k_Graph::pendingPaint(HWND w) const {
  RECT r;
  return GetUpdateRect(w, &r, FALSE) != 0;
}

// Starts, stretches or cancels the zoom rectangle for a mouse position in client pixels. Only a
// missing window gives false. With keep set, leaving the window retains the rectangle and the
// capture.
bool k_Graph::TrackZoom(double& x, double& y, bool keep) {
  HWND w = GetGraphWindow();
  if (!w) return false;
  if (pendingPaint(w)) return true;
  RECT area;
  GetClientRect(w, &area);
  // Moves the tested area one pixel left, so the last column already counts as outside: in a
  // window 400 wide, x = 399 is out.
  OffsetRect(&area, -1, 0);
  HDC dc = ::GetDC(w);
  bool in = inside(area, x, y);
  if (in && !m_zoomTracking && !captured(w)) {
    SetCapture(w);
    m_zoomTracking = true;
    // Left and top stay at the start of the drag while right and bottom follow the mouse. The
    // ordered copy in m_zoomDrawn is what is on the screen.
    m_zoomRaw = RECT{LONG(x), LONG(y), LONG(x), LONG(y)};
    m_zoomDrawn = normalised(m_zoomRaw);
    DrawFocusRect(dc, &m_zoomDrawn);
  } else if (in && (m_zoomTracking || captured(w))) {
    // DrawFocusRect inverts, so drawing the old rectangle again removes it. This has to happen
    // before m_zoomDrawn changes.
    DrawFocusRect(dc, &m_zoomDrawn);
    m_zoomRaw.right = LONG(x);
    m_zoomRaw.bottom = LONG(y);
    m_zoomDrawn = normalised(m_zoomRaw);
    DrawFocusRect(dc, &m_zoomDrawn);
  } else if (!in && m_zoomTracking && !keep) {
    ReleaseCapture();
    m_zoomTracking = false;
    DrawFocusRect(dc, &m_zoomDrawn);
    m_zoomRaw = m_zoomDrawn = RECT{0, 0, 0, 0};
  }
  // Drops any update region that has arisen, so no paint wipes the rectangle while m_zoomDrawn
  // still describes it.
  ValidateRect(w, nullptr);
  ReleaseDC(w, dc);
  return true;
}

bool k_Graph::EndZoom(RECT& rect) {
  rect = RECT{0, 0, 0, 0};
  if (m_zoomTracking) {
    HWND w = GetGraphWindow();
    ReleaseCapture();
    if (w) {
      HDC dc = ::GetDC(w);
      DrawFocusRect(dc, &m_zoomDrawn);
      ReleaseDC(w, dc);
    }
    // Returned in drag order, start corner first, so right may be less than left: a drag from (50,
    // 60) to (20, 90) gives left 50 and right 20. Without a running zoom the result is all zeros.
    rect = m_zoomRaw;
    m_zoomTracking = false;
  }
  m_zoomRaw = m_zoomDrawn = RECT{0, 0, 0, 0};
  return true;
}

// Inverts one row and one column across the plot area, so a second call with the same position
// restores the pixels. The crossing pixel is inverted twice and keeps its colour.
void k_Graph::drawCross(HDC dc) const {
  double l, t, r, b;
  WGGetPlotPos(m_graphHandle, &l, &t, &r, &b);
  int x1, y1, x2, y2;
  WGCalcNormToDevice(m_graphHandle, l, t, &x1, &y1);
  WGCalcNormToDevice(m_graphHandle, r, b, &x2, &y2);
  PatBlt(dc, x1, m_crossY, x2 - x1, 1, DSTINVERT);
  PatBlt(dc, m_crossX, y1, 1, y2 - y1, DSTINVERT);
}

// Takes x and y in client pixels and replaces them by axis values, or by 0 outside the plot. While
// a repaint is pending it returns true with x and y untouched.
bool k_Graph::TrackCrossHair(double& x, double& y, k_Kurve* curve, k_Achse* xAxis, k_Achse* yAxis,
                             bool draw, bool setCursor) {
  HWND w = GetGraphWindow();
  if (!w) return false;
  if (setCursor) SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  if (pendingPaint(w)) return true;
  double l, t, r, b;
  WGGetPlotPos(m_graphHandle, &l, &t, &r, &b);
  int x1, y1, x2, y2;
  WGCalcNormToDevice(m_graphHandle, l, t, &x1, &y1);
  WGCalcNormToDevice(m_graphHandle, r, b, &x2, &y2);
  RECT plot{x1, y1, x2, y2};
  HDC dc = ::GetDC(w);
  if (inside(plot, x, y)) {
    // px and py are where the cross is drawn, while x and y turn into axis values.
    double px = x, py = y;
    if (curve) {
      double vx = x, vy = y;
      if (DeviceToValue(vx, vy, curve)) {
        curve->SnapToPoint(vx, vy);
        // The point after snapping is converted back to pixels, so the cross sits on it and not
        // under the mouse.
        double dx = vx, dy = vy;
        if (ValueToDevice(dx, dy, curve)) px = dx, py = dy;
        x = vx, y = vy;
      }
    } else {
      if (xAxis) DeviceToAxisValue(x, xAxis);
      // A y axis whose title is the translated "none" text is not converted, and y stays in
      // pixels.
      if (yAxis && lstrcmpiA(yAxis->GetTitleText().c_str(), LangGetText("none", 1)) != 0)
        DeviceToAxisValue(y, yAxis);
    }
    if (draw) {
      // The capture is taken only for the first cross; after that the old cross is erased before
      // m_crossX and m_crossY move on.
      if (!m_crossShown && !captured(w))
        SetCapture(w);
      else if (m_crossShown)
        drawCross(dc);
      m_crossX = int32_t(px);
      m_crossY = int32_t(py);
      m_crossShown = true;
      drawCross(dc);
    }
  } else {
    if (draw && m_crossShown) {
      ReleaseCapture();
      // Erased before the position is zeroed, since drawCross reads it.
      drawCross(dc);
      m_crossShown = false;
      m_crossX = m_crossY = 0;
    }
    x = 0.0, y = 0.0;
  }
  ValidateRect(w, nullptr);
  ReleaseDC(w, dc);
  return true;
}

// Releases the capture only if the cross was shown, so a capture held for a zoom or a move is left
// alone.
void k_Graph::HideCrossHair() {
  if (m_crossShown) {
    ReleaseCapture();
    if (HWND w = GetGraphWindow()) {
      HDC dc = ::GetDC(w);
      drawCross(dc);
      ReleaseDC(w, dc);
    }
    m_crossShown = false;
  }
  m_crossX = m_crossY = 0;
}

// The given rectangle matters only when tracking starts. Later calls keep its size and centre it
// on the mouse.
bool k_Graph::TrackMoveRect(double& x, double& y, int left, int top, int width, int height) {
  HWND w = GetGraphWindow();
  SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  if (!w) return false;
  if (pendingPaint(w)) return true;
  RECT area;
  GetClientRect(w, &area);
  OffsetRect(&area, -1, 0);
  HDC dc = ::GetDC(w);
  bool in = inside(area, x, y);
  if (in && !m_moveTracking && !captured(w)) {
    SetCapture(w);
    m_moveTracking = true;
    m_moveRect = RECT{left, top, left + width, top + height};
    DrawFocusRect(dc, &m_moveRect);
  } else if (in) {
    DrawFocusRect(dc, &m_moveRect);
    int w2 = (m_moveRect.right - m_moveRect.left), h2 = (m_moveRect.bottom - m_moveRect.top);
    // Integer halves: for a 101 by 40 rectangle and the mouse at (200, 100), left is 200 - 50 =
    // 150 and top is 100 - 20 = 80, which gives right 251 and bottom 120.
    LONG nl = LONG(x) - w2 / 2, nt = LONG(y) - h2 / 2;
    m_moveRect = RECT{nl, nt, nl + w2, nt + h2};
    m_moveTracking = true;
    DrawFocusRect(dc, &m_moveRect);
  } else if (m_moveTracking) {
    ReleaseCapture();
    DrawFocusRect(dc, &m_moveRect);
    m_moveTracking = false;
    m_moveRect = RECT{0, 0, 0, 0};
  }
  ValidateRect(w, nullptr);
  ReleaseDC(w, dc);
  return true;
}

// Clears m_moveRect, so a caller who wants the final position has to read GetMoveRect first.
void k_Graph::EndMoveRect() {
  if (!m_moveTracking) return;
  ReleaseCapture();
  if (HWND w = GetGraphWindow()) {
    HDC dc = ::GetDC(w);
    DrawFocusRect(dc, &m_moveRect);
    ReleaseDC(w, dc);
  }
  m_moveTracking = false;
  m_moveRect = RECT{0, 0, 0, 0};
}
