// Placement of the graph frame in per mille of its parent's client area, re-placement when the
// parent is resized, re-parenting, and the update and redraw of its graph.
#include "../core/TraceLog.h"
#include "GraphWin2D.h"

#include <owl/gadgets.h>

namespace {
// SWP_NOREDRAW keeps SetWindowPos from repainting anything, so a caller that moves the frame has
// to invalidate whatever must be drawn anew, as EvParentSized does.
constexpr UINT kPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER;
}

// Scales the four edges, not the origin and size, so two frames that meet at the same per-mille
// edge also meet at the same pixel. With a client width of 800, an edge at 333 gives 266.4 and
// lands on 266, for the right side of one frame and the left side of its neighbour alike.
TRect k_GraphWin2D::PlaceInParent(const TRect& r, int w, int h) {
  // Extended precision with the double factor 0.001 (a hair above a thousandth, so that whole
  // per-mille products stay whole), truncated toward zero.
  const double perMille = 0.001;
  long double W = w, H = h;
  int left = int(W * perMille * r.left);
  int top = int(H * perMille * r.top);
  int right = int(W * perMille * r.right);
  int bottom = int(H * perMille * r.bottom);
  return TRect(left, top, right, bottom);
}

// The rect has two readings: per mille of the parent's client area when bit 0 of FrameFlags is set
// and a parent window exists, plain pixels otherwise. It is stored unconverted in either case,
// also before the window exists, and the result is 1 on every path.
int k_GraphWin2D::SetWindowDimension(TRect rect) {
  WindowRect[0] = rect.left, WindowRect[1] = rect.top;
  WindowRect[2] = rect.right, WindowRect[3] = rect.bottom;
  if ((FrameFlags & 1) && HWindow && GetParentH()) {
    RECT pc;
    ::GetClientRect(GetParentH(), &pc);
    TRect p = PlaceInParent(rect, pc.right - pc.left, pc.bottom - pc.top);
    ::SetWindowPos(HWindow, nullptr, p.left, p.top, p.right - p.left, p.bottom - p.top,
                   kPlaceFlags);
    return 1;
  }
  if (HWindow) {
    ::SetWindowPos(HWindow, nullptr, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, kPlaceFlags);
    if (StatusBar && StatusBar->IsWindow()) StatusBar->Invalidate();
    if (ControlBar && ControlBar->IsWindow()) ControlBar->Invalidate();
  }
  return 1;
}

// Replays the stored per-mille rect, not the current pixel position, so truncation does not add up
// over repeated resizes of the parent.
LRESULT k_GraphWin2D::EvParentSized(WPARAM, LPARAM) {
  SetWindowDimension(TRect(WindowRect[0], WindowRect[1], WindowRect[2], WindowRect[3]));
  // The move above was made without redraw, so the frame and its two bars are invalidated here.
  if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
  if (StatusBar && StatusBar->IsWindow()) StatusBar->Invalidate();
  if (ControlBar && ControlBar->IsWindow()) ControlBar->Invalidate();
  return 1;
}

// Setting bit 0 of FrameFlags switches the meaning of WindowRect from pixels to per mille. The
// window is not moved here; the new reading takes effect at the next SetWindowDimension or
// EvParentSized.
void k_GraphWin2D::SetParent(TWindow* newParent) {
  TWindow::SetParent(newParent);
  ParentWindow = newParent;
  FrameFlags |= 1;
  // Attr serves a window that is created later; one that already exists gets the same change
  // through SetWindowLongPtrA below.
  Attr.Style = WS_CHILD | WS_BORDER;
  Attr.ExStyle &= ~(WS_EX_NOPARENTNOTIFY | 0x00400000);
  if (HWindow) {
    // Of the old style only WS_VISIBLE survives, so a shown window stays shown. The extended style
    // keeps everything but the two cleared bits.
    SetWindowLongPtrA(HWindow, GWL_STYLE, (GetStyle() & WS_VISIBLE) | WS_CHILD | WS_BORDER);
    SetWindowLongPtrA(HWindow, GWL_EXSTYLE, GetExStyle() & ~(WS_EX_NOPARENTNOTIFY | 0x00400000));
  }
}

// ---- update and redraw ----

void k_GraphWin2D::SetPlotPosition(double left, double top, double right, double bottom) {
  // Kept even when there is no graph yet; ApplyKeptGraphSettings hands the values over once a
  // chart handle exists.
  KeptPlotPosition[0] = left, KeptPlotPosition[1] = top;
  KeptPlotPosition[2] = right, KeptPlotPosition[3] = bottom;
  PlotPositionKept = true;
  if (!m_pGraph && Page) m_pGraph = Page->GetGraph();
  if (m_pGraph) m_pGraph->SetPlotPos(left, top, right, bottom);
}

// Records the colours and sets the plot colour for the next chart, but does not touch a chart that
// already exists; ApplyBackgroundColours does that as well.
bool k_GraphWin2D::SetBackgroundColours(COLORREF plot, COLORREF graph) {
  BackgroundColors[0] = plot, BackgroundColors[1] = graph;
  BackgroundsKept = true;
  if (!m_pGraph && Page) m_pGraph = Page->GetGraph();
  // The plot colour is the one a new charting graph is made with; the graph colour is given to
  // it at its first paint.
  if (m_pGraph) m_pGraph->graphStyle = int32_t(plot);
  return true;
}

// The plot position goes through m_pGraph, the colours straight to the given handle. The two kept
// flags make sure that a chart is left as it is when nothing was ever set on the frame.
void k_GraphWin2D::ApplyKeptGraphSettings(WGGraphDesc* graph) {
  if (!graph) return;
  if (PlotPositionKept && m_pGraph) {
    const double* p = KeptPlotPosition;
    // Within the graph the area is set without a repaint; other values still reach the chart.
    if (!m_pGraph->SetPlotArea(p[0], p[1], p[2], p[3]))
      m_pGraph->SetPlotPos(p[0], p[1], p[2], p[3]);
  }
  if (BackgroundsKept) {
    WGChangePlotBackgnd(graph, int32_t(BackgroundColors[0]));
    WGChangeGraphBackgnd(graph, int32_t(BackgroundColors[1]));
  }
}

bool k_GraphWin2D::ApplyBackgroundColours(COLORREF plot, COLORREF graph) {
  SetBackgroundColours(plot, graph);
  // Tested after SetBackgroundColours, which may just have fetched m_pGraph from the page.
  if (m_pGraph && m_pGraph->GetGraphHandle()) {
    WGChangePlotBackgnd(m_pGraph->GetGraphHandle(), int32_t(plot));
    WGChangeGraphBackgnd(m_pGraph->GetGraphHandle(), int32_t(graph));
  }
  return true;
}

// Rebuilds the graph while the frame is hidden, has the page lay itself out, then shows the frame
// again. The result is that of Recreate, and false when there is no graph.
bool k_GraphWin2D::UpdateGraph() {
  WriteLog(LOG_BEGIN, "k_GraphWin2D::UpdateGraph", nullptr, ViewHandle);
  if (!m_pGraph && Page) m_pGraph = Page->GetGraph();
  if (HWindow) ShowWindow(SW_HIDE);
  bool result = false;
  if (m_pGraph) {
    result = m_pGraph->Recreate();
    WriteLog(LOG_PLAIN, "nach m_pGraph->UpdateGraph()", nullptr, ViewHandle);
  }
  if (Page) {
    // The page's size has not changed, so Windows would send no WM_SIZE by itself; it is sent by
    // hand with the current client size, 640 by 480 as MAKELPARAM(640, 480).
    HWND w = Page->GetPageWindow();
    RECT rc{0, 0, 0, 0};
    if (w && ::GetClientRect(w, &rc))
      ::SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
  }
  if (HWindow && !HiddenMode && !KeepHidden) ShowWindow(SW_SHOW);
  WriteLog(LOG_END, "k_GraphWin2D::UpdateGraph", nullptr, ViewHandle);
  return result;
}

bool k_GraphWin2D::RefreshGraph() {
  if (!Page) return false;
  if (!m_pGraph) m_pGraph = Page->GetGraph();
  // No redraw while the left button is down; the result is true all the same, as false only means
  // that there is no page.
  if (m_pGraph && !LeftButtonDown) RedrawGraph(0);
  return true;
}

// The cross hair is hidden before the chart is redrawn. A flag other than 0 hides the cross hair
// and leaves the chart alone.
bool k_GraphWin2D::RedrawGraph(int32_t flag) {
  if (!m_pGraph && Page) m_pGraph = Page->GetGraph();
  if (!m_pGraph) return false;
  m_pGraph->HideCrossHair();
  if (flag == 0 && m_pGraph->GetGraphHandle()) WGRedrawGraph(m_pGraph->GetGraphHandle(), 0);
  return true;
}

LRESULT k_GraphWin2D::EvEndPaint(WPARAM, LPARAM) {
  if (!m_pGraph && Page) m_pGraph = Page->GetGraph();
  for (ListNode* list : {MarkerList, FileMarkerList})
    for (ListNode* n = list; n; n = n->next) {
      if (!n->object) continue;
      auto* label = static_cast<k_MarkerLabel*>(n->object);
      // The order matters: BeginDrag(nullptr) drops the pixel position of a past drag, then
      // Arrange(nullptr) puts the label back at its data position in the newly painted graph.
      label->BeginDrag(nullptr);
      label->Arrange(nullptr);
    }
  return 0;
}
