#include "GraphProductSupport.h"

#include "GraphWin2D.h"
#include "MeasAppList.h"
#include "PumpMessages.h"
#include "VisGraph2D.h"

#include <charting/wct32d.h>
#include <descriptors/GraphDescriptor.h>

#include <cmath>

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

HWND windowOf(const k_VisGraph2D& view) {
  k_GraphWin2D* frame = view.GraphWin();
  return frame ? frame->GetHandle() : nullptr;
}

// The size of the view's window; that of the marker placement without one.
SIZE windowSize(const k_VisGraph2D& view) {
  RECT r;
  HWND window = windowOf(view);
  if (!window || !GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
    return SIZE{640, 480};
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void move(HWND window, int x, int y, int width, int height) {
  if (window)
    SetWindowPos(window, nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

}  // namespace

GraphFontSizes::GraphFontSizes(k_ZoGraphBeschFlop* layout) : m_layout(layout) {
  if (m_layout) {
    m_text = m_layout->m_nTextFontSize;
    m_legend = m_layout->m_nLegendFontSize;
  }
}

GraphFontSizes::~GraphFontSizes() {
  if (m_layout) {
    m_layout->m_nTextFontSize = m_text;
    m_layout->m_nLegendFontSize = m_legend;
  }
}

void GraphFontSizes::Reduce() {
  if (!m_layout) return;
  m_layout->m_nTextFontSize = uint16_t(m_text - m_text / 3);
  m_layout->m_nLegendFontSize = m_legend - m_legend / 3;
}

GraphDataLock::GraphDataLock(k_VisGraph2D& view) : m_lock(&view.m_csData) {
  EnterCriticalSection(m_lock);
}

GraphDataLock::~GraphDataLock() { LeaveCriticalSection(m_lock); }

TemporaryGraph::TemporaryGraph(const k_VisGraph2D& view, const char* caption) {
  uint16_t* handles = DuplicateMeasAppList(view.MeasApps(), view.MeasAppCount());
  m_view = new k_VisGraph2D(handles, nullptr, nullptr, view.m_nVisHandle, caption);
  // Its users hold the view's data lock for the copy's life: it may draw the view's arrays.
  m_view->m_pValuesOf = &view;
  if (k_GraphWin2D* frame = Frame()) {
    frame->Attr.Style &= ~WS_VISIBLE;
    // A product is drawn, never shown: the window stays hidden while it builds.
    frame->KeepHidden = 1;
  }
}

TemporaryGraph::~TemporaryGraph() {
  m_view->Clear();
  delete m_view;
}

k_GraphWin2D* TemporaryGraph::Frame() const {
  return m_view->m_pVisObjekt ? m_view->GraphWin() : nullptr;
}

bool TemporaryGraph::HasWindow() const {
  k_GraphWin2D* frame = Frame();
  return frame && frame->GetHandle();
}

void TemporaryGraph::Place(int x, int y, int width, int height) {
  if (k_GraphWin2D* frame = Frame()) move(frame->GetHandle(), x, y, width, height);
}

void TemporaryGraph::PlaceLike(const k_VisGraph2D& other) {
  HWND source = windowOf(other);
  RECT r;
  if (!source || !GetWindowRect(source, &r)) return;
  if (HWND parent = GetParent(source))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  Place(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TemporaryGraph::Paint() {
  k_GraphWin2D* frame = Frame();
  if (!frame || !frame->Page) return;
  if (HWND page = frame->Page->GetPageWindow()) SendMessageA(page, WM_PAINT, 0, 0);
  k_Graph* graph = frame->Page->GetGraph();
  if (graph && graph->GetGraphHandle())
    if (HWND window = WGGetGraphWindow(graph->GetGraphHandle()))
      SendMessageA(window, WM_PAINT, 0, 0);
  // The objects exist now: an autoscale asked for before this first paint is applied (the
  // product is drawn from the objects, not from the window).
  if (frame->AutoScalePending) frame->AutoScaleAxes();
  // The window lays its marker labels out when its paint has ended, through a posted message
  // that no one dispatches before the product is taken: lay them out now, on the final axes, as
  // the window on the screen has them.
  frame->EvEndPaint(0, 0);
}

void ApplyExportFrameSettings(const k_ZoGraphBeschFlop& d, k_GraphWin2D& frame) {
  frame.SetPlotPosition(d.m_MarginLeft, d.m_MarginTop, std::fabs(1.0 - d.m_MarginRight),
                        std::fabs(1.0 - d.m_MarginBelow));
  frame.SetPageStyle(d.m_nTextScaleMode);
  frame.ApplyBackgroundColours(kWhite, kWhite);
}

void BuildForExport(k_VisGraph2D& view, TemporaryGraph& temp, GraphFontSizes& sizes) {
  k_ZoGraphBeschFlop* d = view.GraphData();
  if (!d) return;
  int32_t windowColour = d->m_GrafWinColor, plotColour = d->m_GrafColor;
  d->m_GrafWinColor = d->m_GrafColor = kWhite;
  sizes.Reduce();
  temp->SetUseZoomRange(d, true);
  temp->SetNewData(d);
  d->m_GrafWinColor = windowColour;
  d->m_GrafColor = plotColour;
  temp->Init();

  bool markers = view.HasMarkers();
  if (markers) temp.Place(0, 0, 640, 480);
  temp.PlaceLike(view);
  if (k_GraphWin2D* frame = temp.Frame()) ApplyExportFrameSettings(*d, *frame);
  if (markers) {
    // Marker labels settle after paints; the window is kept out of sight meanwhile, at the
    // size of the view's window, so that the product keeps the window's proportions.
    const SIZE size = windowSize(view);
    temp.Place(-630, 0, size.cx, size.cy);
    temp->UpdateVisObj();
    temp.Place(-630, 0, size.cx, size.cy);
    PumpMessages();
    temp.Place(200, -460, size.cx, size.cy);
    PumpMessages();
    temp.Place(200, -460, size.cx, size.cy);
    PumpMessages();
  }
  temp.Paint();
  // The charting graph is made at the first paint, with its own background colours: the export
  // colours go to it now that it exists.
  if (k_GraphWin2D* frame = temp.Frame()) ApplyExportFrameSettings(*d, *frame);
}

void FreeMetaFileRecord(WGMetaFileRecord* record) {
  if (!record || !record->block) return;
  HGLOBAL block = record->block;
  GlobalUnlock(block);
  GlobalFree(block);
}
