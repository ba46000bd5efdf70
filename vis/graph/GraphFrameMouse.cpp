// Mouse interaction of the graph frame: the button filter, marker hit test, drag outline and
// the handler of the graph window's mouse messages.
#include "ChartingHost.h"
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphWin2D.h"

UINT k_GraphWin2D::TrackButtons(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
      if (LeftButtonDown) return 0;
      LeftButtonDown = 1;
      return message;
    case WM_LBUTTONUP:
      LeftButtonDown = 0;
      return message;
    case WM_RBUTTONDOWN:
      if (LeftButtonDown) return 0;
      RightButtonDown = 1;
      return message;
    case WM_RBUTTONUP:
      RightButtonDown = 0;
      return message;
    default:
      return message;
  }
}

k_MarkerLabel* k_GraphWin2D::FindMarkerAt(const POINT& point) const {
  for (ListNode* n = MarkerList; n; n = n->next)
    if (n->object && static_cast<k_MarkerLabel*>(n->object)->HitTest(point))
      return static_cast<k_MarkerLabel*>(n->object);
  return nullptr;
}

void k_GraphWin2D::TrackDragOutline(int x, int y, int left, int top, int width, int height) {
  HWND w = m_pGraph ? m_pGraph->GetGraphWindow() : nullptr;
  HWND before = w ? ::SetFocus(w) : nullptr;
  if (!before && w && GetCapture() == w) {
    m_pGraph->EndMoveRect();
    return;
  }
  if (m_pGraph) {
    double px = x, py = y;
    m_pGraph->TrackMoveRect(px, py, left, top, width, height);
  }
}

LRESULT k_GraphWin2D::EvCalculationDlgClose(WPARAM, LPARAM) {
  CalculationDlg = nullptr;
  return 0;
}

LRESULT k_GraphWin2D::EvGrafikWin(WPARAM, LPARAM) { return 0; }
