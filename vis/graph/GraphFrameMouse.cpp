// Mouse interaction of the graph frame: the state machine behind "WM_Grafik_Win" (zoom band,
// drags of texts, legend, marker labels and range markers, double clicks, context menus and the
// axis-limit pop-up), the button filter, marker hit test and drag outline.
#include "../core/LibrarySettings.h"
#include "../core/VisBaseObject.h"
#include "../core/VisExports.h"
#include "ChartingHost.h"
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphWin2D.h"

#include <PumpMessages.h>
#include <descriptors/GraphDescriptor.h>
#include <owl/gadgets.h>
#include <owl/sysimages.h>

#include <algorithm>
#include <cmath>

namespace {
// A band counts when both its width and its height are more than this.
constexpr int kDragThreshold = 5;
// The outer tenth of an axis is its end zone.
constexpr double kAxisEndZone = 0.1;
// Goes to the marker as both of its size arguments, so a range marker is as wide as it is high.
constexpr double kRangeMarkerSize = 0.02;

void sizeAllCursor() { SetCursor(SystemCursor(IDC_SIZEALL)); }
void arrowCursor() { SetCursor(SystemCursor(IDC_ARROW)); }
}  // namespace

// Keeps the two button flags and decides whether a press counts. A press that must be ignored
// comes back as 0, which matches no case in EvGrafikWin. LeftButtonDown is also read by
// TrackZoomRect and polled by ClearGraphObjects, so a release has to pass through here to end that
// wait.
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
      // A right press during a left-button drag is dropped, so no context menu opens in the middle
      // of the drag. RightButtonDown then keeps its old value.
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

// Returns the first label hit in list order, or null when the point lies on none.
k_MarkerLabel* k_GraphWin2D::FindMarkerAt(const POINT& point) const {
  for (ListNode* n = MarkerList; n; n = n->next)
    if (n->object && static_cast<k_MarkerLabel*>(n->object)->HitTest(point))
      return static_cast<k_MarkerLabel*>(n->object);
  return nullptr;
}

// Moves the outline of a dragged object. (x, y) is the cursor, (left, top) the corner of the
// outline. Setting the focus on each move doubles as a test of whether the drag still belongs to
// this window.
void k_GraphWin2D::TrackDragOutline(int x, int y, int left, int top, int width, int height) {
  HWND w = m_pGraph ? m_pGraph->GetGraphWindow() : nullptr;
  HWND before = w ? ::SetFocus(w) : nullptr;
  // SetFocus returns null when no window of this thread had the focus. If the graph window still
  // holds the mouse capture then, the focus was lost during the drag and the outline is ended. The
  // drag flags stay set until mouseLeftUp handles them.
  if (!before && w && GetCapture() == w) {
    m_pGraph->EndMoveRect();
    return;
  }
  if (m_pGraph) {
    double px = x, py = y;
    m_pGraph->TrackMoveRect(px, py, left, top, width, height);
  }
}

// Same focus test as in TrackDragOutline, here for the zoom band. The band's rectangle is thrown
// away in that case, so no zoom follows from it.
void k_GraphWin2D::TrackZoomRect(int x, int y) {
  HWND w = m_pGraph ? m_pGraph->GetGraphWindow() : nullptr;
  HWND before = w ? ::SetFocus(w) : nullptr;
  if (!before && w && GetCapture() == w) {
    RECT dropped;
    m_pGraph->EndZoom(dropped);
    return;
  }
  if (m_pGraph) {
    double px = x, py = y;
    m_pGraph->TrackZoom(px, py, LeftButtonDown != 0);
  }
}

// Receives the mouse message in `message` and a TGraphMouseInfo pointer in `info`. The position is
// relative to the graph window. The result is 0 whatever was done with the message.
LRESULT k_GraphWin2D::EvGrafikWin(WPARAM message, LPARAM info) {
  auto* mouse = reinterpret_cast<TGraphMouseInfo*>(info);
  if (!mouse || !mouse->point) return 0;
  // The graph is fetched from the page at the first mouse message that finds none yet. The
  // handlers below return early or skip their work while it is still null.
  if (!m_pGraph && Page) m_pGraph = Page->GetGraph();
  POINT p{LONG(mouse->point->x), LONG(mouse->point->y)};
  POINT screen = p;
  if (HWND w = m_pGraph ? m_pGraph->GetGraphWindow() : nullptr) ::ClientToScreen(w, &screen);
  // Kept in screen coordinates because the context menus and the axis pop-up are placed with it,
  // while the handlers work with the window position `p`.
  LastMousePos[0] = screen.x, LastMousePos[1] = screen.y;
  switch (TrackButtons(UINT(message))) {
    case WM_MOUSEMOVE: {
      if (ZoomDragActive) TrackZoomRect(p.x, p.y);
      if (ShowImageOn) TrackShowImage(p.x, p.y, FindCurve(CrossHairCurve), CrossHairAxis);
      if (ReadoutOn) {
        // While a range marker is dragged, the readout follows the curve that marker sits on and
        // that curve's Y axis, not the cross hair's choice. An open calculation dialog is brought
        // up to date on each move.
        if (RangeDragActive && RangeDragMarker) {
          k_Kurve* c = RangeMarkerCurve[RangeDragMarker == RangeStartMarker ? 0 : 1];
          if (CalculationDlg) CmRangeCalculate();
          ShowReadout(p.x, p.y, c, c && c->GetYAxis() ? c->GetYAxis()->kind : CrossHairAxis);
        } else {
          ShowReadout(p.x, p.y, FindCurve(CrossHairCurve), CrossHairAxis);
        }
      }
      // DragRect holds width, height and the offset of the press from the top left corner.
      // Subtracting the offset keeps the outline under the same spot of the cursor: pressed at x
      // 130 on a text starting at 100, the offset is 30, so a cursor at 200 puts the left edge at
      // 170.
      if (TextDragActive || ObjectDragActive)
        TrackDragOutline(p.x, p.y, p.x - DragRect[2], p.y - DragRect[3], DragRect[0], DragRect[1]);
      if (MarkerDragActive && CurrentMarker) {
        int ox = 0, oy = 0, w = 0, h = 0;
        CurrentMarker->GetDragRect(ox, oy, w, h);
        TrackDragOutline(p.x, p.y, p.x - ox, p.y - oy, w, h);
      }
      break;
    }
    case WM_LBUTTONDOWN:
      mouseLeftDown(p);
      break;
    case WM_LBUTTONUP:
      mouseLeftUp(p);
      break;
    case WM_LBUTTONDBLCLK:
      mouseDoubleClick();
      break;
    case WM_RBUTTONDOWN:
      mouseRightDown(p);
      break;
    default:
      break;
  }
  return 0;
}

// Chooses the drag that this press starts. Marker labels are tested by position, everything else
// by the object type the graph reports: 12 is looked up among the texts, 3 in the object list, 10
// and 11 among the axes, 1 among the curves, 22 is a range marker. Other types control the zoom
// band. The drag flags set here are used by the move messages and cleared in mouseLeftUp.
void k_GraphWin2D::mouseLeftDown(const POINT& p) {
  if (HWindow) ::SetFocus(HWindow);
  if (!m_pGraph) return;
  // The loop runs to the end of the list, so where labels overlap the last one hit becomes
  // CurrentMarker.
  for (ListNode* n = MarkerList; n; n = n->next) {
    auto* m = static_cast<k_MarkerLabel*>(n->object);
    if (m && m->HitTest(p)) {
      sizeAllCursor();
      CurrentMarker = m;
      MarkerDragActive = 1;
    }
  }
  int type = -1;
  int handle = m_pGraph->GetSelectedObject(type);
  // No object under the cursor is turned into type -1, which leads to the default case and so to
  // the zoom band.
  if (handle == 0) type = -1;
  k_Kurve* clicked = nullptr;
  switch (type) {
    case 12: {
      int32_t id = TextIdOfObject(handle);
      // Unknown handles give -1, and after a clear the first two texts have the ids 0 and 1; none
      // of these can be dragged. A press that finds a text drag still active ends it instead of
      // starting another.
      if (id <= 1 || TextDragActive) {
        TextDragActive = 0;
        break;
      }
      DraggedText = FindText(id);
      if (!DraggedText) break;
      sizeAllCursor();
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      DraggedText->GetDeviceRect(x1, y1, x2, y2);
      // The absolute values keep the size positive in whichever order the two corners are
      // reported.
      DragRect[0] = std::abs(x2 - x1), DragRect[1] = std::abs(y2 - y1);
      DragRect[2] = p.x - x1, DragRect[3] = p.y - y1;
      TextDragActive = 1;
      break;
    }
    case 3: {
      sizeAllCursor();
      if (ObjectDragActive) {
        ObjectDragActive = 0;
        break;
      }
      DraggedObject = FindObjectOfType(handle);
      if (!DraggedObject) break;
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      DraggedObject->GetDeviceRect(x1, y1, x2, y2);
      DragRect[0] = std::abs(x2 - x1), DragRect[1] = std::abs(y2 - y1);
      DragRect[2] = p.x - x1, DragRect[3] = p.y - y1;
      ObjectDragActive = 1;
      break;
    }
    case 10:
    case 11: {
      int32_t n = AxisIdOfObject(handle);
      // AxisIdOfObject gives 0 for the X axis and for an unknown handle alike, so just a Y axis is
      // taken over by the cross hair. Resetting the curve to -1 releases the curve it followed
      // before.
      if (n != 0) {
        CrossHairAxis = n;
        CrossHairCurve = -1;
      }
      break;
    }
    case 1: {
      // A handle of no curve selects nothing.
      int32_t id = CurveIdOfObject(handle);
      clicked = id >= 0 ? FindCurve(id) : nullptr;
      // Remembered beyond this press: a range band drawn later in mouseLeftUp is applied to this
      // curve.
      RangeCurveObject = clicked;
      if (!clicked) break;
      // RangeOperation is -1 with no marker, 0 with the start marker and 1 with both. The first
      // click on a curve puts both markers on the same point and then drags the end marker away
      // from it.
      if (RangeOperation == -1 && RangeSelectAllowed && RangeSelectActive) {
        double x = p.x, y = p.y;
        if (!m_pGraph->DeviceToValue(x, y, clicked)) break;
        HWND w = m_pGraph->GetGraphWindow();
        HDC dc = w ? ::GetDC(w) : nullptr;
        clicked->SnapToX(x, y);
        RangeStartIndex = clicked->GetSelectedIndex();
        RangeEndIndex = -1;
        PumpMessages();
        PumpMessages();
        // The start marker has to be made first, because CreateRangeMarker assigns start and end
        // by counting its calls, not by the index given here.
        placeRangeMarker(0, clicked, x, y, dc, true);
        placeRangeMarker(1, clicked, x, y, dc, true);
        RangeDragMarker = RangeEndMarker;
        RangeDragActive = 1;
        sizeAllCursor();
        if (dc) ::ReleaseDC(w, dc);
      } else if (RangeOperation == 1) {
        for (int i = 0; i < 2; ++i) {
          k_RangeSelectMarker* m = i == 0 ? RangeStartMarker : RangeEndMarker;
          if (!m) continue;
          double x = RangeMarkerPos[i][0], y = RangeMarkerPos[i][1];
          clicked->SnapToX(x, y);
          (i == 0 ? RangeStartIndex : RangeEndIndex) = clicked->GetSelectedIndex();
          if (i == 0) {
            PumpMessages();
            PumpMessages();
          }
          placeRangeMarker(i, clicked, x, y, nullptr, false);
        }
      }
      break;
    }
    case 22:
      sizeAllCursor();
      RangeDragMarker = FindRangeMarker(handle);
      RangeDragActive = 1;
      break;
    default:
      // Toggled rather than set: a press that finds the band still active, for instance after a
      // lost release, switches it off.
      ZoomDragActive = !ZoomDragActive;
      break;
  }
  if (CrossHairOn && clicked) {
    // A second click on the curve the cross hair follows releases it again: with tag 3 selected,
    // clicking curve 3 gives -1.
    CrossHairCurve = CrossHairCurve == clicked->GetTag() ? -1 : clicked->GetTag();
  }
  if (CalculationDlg) CmRangeCalculate();
}

void k_GraphWin2D::placeRangeMarker(int which, k_Kurve* c, double x, double y, HDC dc,
                                    bool create) {
  // Takes the position in the units of the curve's axes and converts it to normalized units for
  // the marker. Without a graph handle or one of the axes the normalized position stays at (0, 0).
  WGGraphDesc* g = m_pGraph ? m_pGraph->GetGraphHandle() : nullptr;
  double nx = 0, ny = 0;
  if (g && c->GetXAxis() && c->GetYAxis())
    WGPhysicalUnitsToNormalizedUnits(g, c->GetXAxis()->GetHandle(), c->GetYAxis()->GetHandle(), x,
                                     y, &nx, &ny);
  if (create) {
    // Both axis ids are 0, which makes the marker independent of the axes; this is why it needs
    // the converted position.
    CreateRangeMarker(1, nx, ny, kRangeMarkerSize, 0, 0, 12, 1, 0);
  }
  k_RangeSelectMarker* m = which == 0 ? RangeStartMarker : RangeEndMarker;
  if (!m) return;
  if (create) {
    m->Create(g, dc);
  } else {
    m->MoveMarker(nx, ny, true);
  }
  // The stored position is in axis units, not normalized. It is what a later change of curve snaps
  // from and what mouseLeftUp compares to detect an empty range.
  RangeMarkerCurve[which] = c;
  RangeMarkerPos[which][0] = x, RangeMarkerPos[which][1] = y;
}

// Finishes whatever the press began. The blocks are independent and their order matters in one
// place: a band that selects a range sets RangeDragActive, and the range block further down
// completes it in the same release.
void k_GraphWin2D::mouseLeftUp(const POINT& p) {
  if (!m_pGraph) return;
  arrowCursor();
  if (ZoomDragActive) {
    ZoomDragActive = 0;
    RECT band{0, 0, 0, 0};
    m_pGraph->EndZoom(band);
    int x1 = band.left, y1 = band.top, x2 = band.right, y2 = band.bottom;
    // Both directions must exceed the threshold, so a band of 40 by 5 pixels is treated as a plain
    // click.
    bool big = std::abs(x1 - x2) > kDragThreshold && std::abs(y1 - y2) > kDragThreshold;
    if (!RangeSelectActive) {
      if (big) {
        k_ZoGraphBeschFlop* d = graphDescriptor();
        bool zoomed = false;
        // The band is converted once per curve, since the same pixels mean different values on
        // different axes. It also has to reach every X axis: AddYAxisPair gives each further Y
        // axis its own copy of the X axis.
        for (ListNode* n = CurveList; n; n = n->next) {
          auto* c = static_cast<k_Kurve*>(n->object);
          if (!c || !c->GetXAxis() || !c->GetYAxis()) continue;
          double ax = x2, ay = y2, bx = x1, by = y1;
          if (!m_pGraph->DeviceToValue(ax, ay, c) || !m_pGraph->DeviceToValue(bx, by, c)) continue;
          // Sorting the corners makes the result independent of the direction in which the band
          // was drawn and of device Y running downwards.
          double xMin = std::min(ax, bx), xMax = std::max(ax, bx);
          double yMin = std::min(ay, by), yMax = std::max(ay, by);
          k_Achse* xa = c->GetXAxis();
          k_Achse* ya = c->GetYAxis();
          // axisNumber holds the scale mode that SetAxisStyle stores and the axis menu reads as
          // autoScale. It is zeroed together with taking over the band's limits. The axis's own
          // min and max are not touched.
          xa->frameLow = xMin, xa->frameHigh = xMax, xa->axisNumber = 0;
          ya->frameLow = yMin, ya->frameHigh = yMax, ya->axisNumber = 0;
          if (d) {
            d->SetZoomAxesRange(1, xa->kind, float(xMin), float(xMax));
            // The descriptor keeps the Y ranges of axes 1 to 4 at indices 0 to 3.
            d->SetZoomAxesRange(2, ya->kind - 1, float(yMin), float(yMax));
          }
          zoomed = true;
        }
        if (d) d->SetOldZoomPosible(true);
        if (zoomed) {
          AutoScaleAll();
          RedrawGraph(0);
        }
      }
      EvEndPaint(0, 0);
    } else if (big) {
      // After the swaps x1 is the left edge, so the start marker gets the smaller pixel position.
      if (x1 > x2) std::swap(x1, x2);
      if (y1 > y2) std::swap(y1, y2);
      ClearRangeSelect(false);
      if (RangeSelectAllowed) {
        HWND w = m_pGraph->GetGraphWindow();
        HDC dc = w ? ::GetDC(w) : nullptr;
        // ClearRangeSelect leaves RangeCurveObject alone, so the curve clicked last is still known
        // here. Without one, the object now under the cursor is tried.
        k_Kurve* c = RangeCurveObject;
        if (!c) {
          int type = 0;
          int handle = m_pGraph->GetSelectedObject(type);
          int32_t id = CurveIdOfObject(handle);
          c = id >= 0 ? FindCurve(id) : nullptr;
        }
        ClearRangeSelect(true);
        double rx = x2, ry = y2, lx = x1, ly = y1;
        if (c && m_pGraph->DeviceToValue(rx, ry, c) && m_pGraph->DeviceToValue(lx, ly, c)) {
          double mn = 0, mx = 0, ic = 0;
          // Limits the band to the X axis when that has a valid range: on an axis from 0 to 10, a
          // band from -1 to 12 becomes 0 to 10.
          if (c->GetXAxis()->GetRange(mn, mx, ic) && mx > mn) {
            if (rx > mx) rx = mx;
            if (lx < mn) lx = mn;
          }
          // Each index is read right after its own snap, before the curve is snapped to the other
          // end.
          c->SnapToX(lx, ly);
          RangeStartIndex = c->GetSelectedIndex();
          PumpMessages();
          PumpMessages();
          placeRangeMarker(0, c, lx, ly, dc, true);
          c->SnapToX(rx, ry);
          RangeEndIndex = c->GetSelectedIndex();
          placeRangeMarker(1, c, rx, ry, dc, true);
          RangeDragMarker = RangeEndMarker;
          RangeDragActive = 1;
        }
        if (dc) ::ReleaseDC(w, dc);
      }
    }
  }
  // Ends a marker drag as well as a range just taken from a band. The range buttons are enabled
  // first; if both markers have the same x the range is empty, and ClearRangeSelect removes them
  // and disables the buttons again.
  if (RangeDragActive) {
    for (TButtonGadget* g : RangeGadgets)
      if (g) g->SetEnabled(true);
    if (RangeStartMarker && RangeEndMarker && RangeMarkerPos[0][0] == RangeMarkerPos[1][0])
      ClearRangeSelect(true);
    else
      RangeDragActive = 0;
  }
  if (CalculationDlg) CmRangeCalculate();
  if (TextDragActive) {
    TextDragActive = 0;
    m_pGraph->EndMoveRect();
    // The position passed on lies half the box to the left of and above the release point: a text
    // 60 wide released at x 200 gives 170.
    int qx = p.x - DragRect[0] / 2, qy = p.y - DragRect[1] / 2;
    WGGraphDesc* g = m_pGraph->GetGraphHandle();
    if (DraggedText && g) {
      double x = 0, y = 0;
      // A text tied to a pair of axes is stored in their units, any other in normalized units, so
      // the drop point is converted to match.
      if (DraggedText->coordMode > 0 && DraggedText->xAxis && DraggedText->yAxis)
        WGDevicePixelsToPhysicalUnits(g, DraggedText->xAxis->GetHandle(),
                                      DraggedText->yAxis->GetHandle(), qx, qy, &x, &y);
      else
        WGDevicePixelsToNormalizedUnits(g, qx, qy, &x, &y);
      DraggedText->Move(x, y, true);
    }
    queueValue(1201, nullptr, 0, uint16_t(ViewHandle));
  }
  if (MarkerDragActive) {
    if (CurrentMarker) CurrentMarker->Arrange(&p);
    MarkerDragActive = 0;
  }
  if (ObjectDragActive) {
    ObjectDragActive = 0;
    m_pGraph->EndMoveRect();
    int qx = p.x - DragRect[0] / 2, qy = p.y - DragRect[1] / 2;
    double nx = 0, ny = 0;
    if (WGGraphDesc* g = m_pGraph->GetGraphHandle()) WGCalcDeviceToNorm(g, qx, qy, &nx, &ny);
    // Just a legend is moved here. The message below carries the normalized position as two
    // floats, whatever object was dragged.
    if (auto* legend = dynamic_cast<k_Legend*>(DraggedObject)) legend->Move(0.0, nx, ny, nx, ny);
    float pos[2] = {float(nx), float(ny)};
    queueValue(1202, pos, sizeof pos, uint16_t(ViewHandle));
  }
}

// Reports the double-clicked object to MenuCallback, with the object code in the high word and
// CM_DOUBLE_CLICK below it: an X axis code of 0x100 adds 0x1000000. An object without a code adds
// nothing. Texts are not reported but opened for editing, except those with an id below 1.
void k_GraphWin2D::mouseDoubleClick() {
  if (!MenuCallback || !m_pGraph) return;
  int type = 0;
  int handle = m_pGraph->GetSelectedObject(type);
  if (handle == 0) type = -1;
  uint32_t code = 0;
  switch (type) {
    case 1:
      code = 0x300;
      break;
    case 3:
      code = 0x500;
      break;
    case 10:
      code = 0x100;
      break;
    case 11:
      code = 0x200;
      break;
    default:
      break;
  }
  if (type == 12) {
    int32_t id = TextIdOfObject(handle);
    if (id >= 1) {
      SelectedTextId = id;
      CmEditText();
    }
    return;
  }
  MenuCallback(uint16_t(ViewHandle), CM_DOUBLE_CLICK + code * 65536);
}

// Chooses the popup by what lies under the cursor: 4 for a marker label, 0 for empty ground, 2 for
// a text, 3 for a range marker; axes are handled in axisUnderRightButton. Popup 4 needs no
// MenuCallback, the others do.
void k_GraphWin2D::mouseRightDown(const POINT& p) {
  if (k_MarkerLabel* m = FindMarkerAt(p)) {
    CurrentMarker = m;
    TrackContextMenu(this, LastMousePos[0], LastMousePos[1], 4);
  }
  if (!MenuCallback || !m_pGraph) return;
  int type = 0;
  int handle = m_pGraph->GetSelectedObject(type);
  if (handle == 0) {
    TrackContextMenu(this, LastMousePos[0], LastMousePos[1], 0);
    return;
  }
  switch (type) {
    case 12: {
      int32_t id = TextIdOfObject(handle);
      if (id >= 1) {
        SelectedTextId = id;
        TrackContextMenu(this, LastMousePos[0], LastMousePos[1], 2);
      }
      break;
    }
    case 22:
      TrackContextMenu(this, LastMousePos[0], LastMousePos[1], 3);
      break;
    case 10:
    case 11:
      axisUnderRightButton();
      break;
    default:
      break;
  }
}

// Splits the axis into a lower end (part 0), a middle (1) and an upper end (2). The middle opens
// the axis menu, an end opens the pop-up for that limit.
void k_GraphWin2D::axisUnderRightButton() {
  WGGraphDesc* g = m_pGraph->GetGraphHandle();
  int type = 0;
  int handle = m_pGraph->GetSelectedObject(type);
  int part = 1;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mx = 0, my = 0;
  int32_t id = AxisIdOfObject(handle);
  k_Achse* axis = FindAxis(id);
  if (!axis || !g) return;
  WGGetObjectCoordNorm(g, axis->GetHandle(), &x1, &y1, &x2, &y2);
  WGGetMousePosNorm(g, &mx, &my);
  double mn = 0, mxv = 0, ic = 0;
  axis->GetRange(mn, mxv, ic);
  int32_t scaleType = WGGetAxisScale(g, axis->GetHandle());
  // Tested in normalized units: an X axis from 0.1 to 0.9 has end zones of 0.08, so a cursor at
  // 0.15 is in the lower one. Normalized Y grows downwards, so on a Y axis the end at y1 belongs
  // to the maximum.
  if (id == 0) {
    if (std::fabs(x1 - mx) < kAxisEndZone * std::fabs(x2 - x1)) part = 0;
    if (std::fabs(x2 - mx) < kAxisEndZone * std::fabs(x2 - x1)) part = 2;
  } else {
    if (std::fabs(y1 - my) < kAxisEndZone * std::fabs(y2 - y1)) part = 2;
    if (std::fabs(y2 - my) < kAxisEndZone * std::fabs(y2 - y1)) part = 0;
  }
  // Filled before the branch because both the axis menu and the change record below work from it.
  AxisMenuContext.axisIndex = id;
  AxisMenuContext.logarithmic = scaleType;
  AxisMenuContext.autoScale = axis->axisNumber;
  AxisMenuContext.exponentFormat = axis->GetLabels()->labelFormat;
  AxisMenuContext.rangeMin = mn;
  AxisMenuContext.rangeMax = mxv;
  if (part == 1) {
    TrackContextMenu(this, LastMousePos[0], LastMousePos[1], 1);
    return;
  }
  double value = part == 0 ? mn : mxv;
  if (layoutDialogOpen() || AxisPopUpOpen) return;
  auto run = GetGraphFrameHooks().RunAxisPopUp;
  if (!run) return;
  // Set around the call so that another right click arriving while the pop-up is open is turned
  // away by the test above.
  AxisPopUpOpen = 1;
  bool ok = run(ParentWindow, GetModule(), value, AxisMenuContext.exponentFormat,
                POINT{LastMousePos[0], LastMousePos[1]});
  AxisPopUpOpen = 0;
  if (!ok) return;
  (part == 0 ? AxisMenuContext.rangeMin : AxisMenuContext.rangeMax) = value;
  // The axis itself is not changed here. The edited limit travels with the unchanged other values
  // in this record, and the 1204 message that carries it is queued ahead of 1203.
  AxisChangeRecord r{double(id),
                     double(AxisMenuContext.logarithmic),
                     0.0,
                     AxisMenuContext.rangeMin,
                     AxisMenuContext.rangeMax,
                     double(AxisMenuContext.exponentFormat)};
  queueValue(1204, &r, sizeof r, uint16_t(ViewHandle));
  queueValue(1203, nullptr, 0, uint16_t(ViewHandle));
}

// ---- range selection ----

bool k_GraphWin2D::CreateRangeMarker(uint8_t visible, double x, double y, double size,
                                     int32_t xAxisId, int32_t yAxisId, int32_t value1,
                                     int32_t value2, uint8_t flag) {
  k_Achse* xAxis = nullptr;
  k_Achse* yAxis = nullptr;
  // Both ids at 0 mean a marker placed in normalized units; one id other than 0 is enough to tie
  // it to axes, and then both must exist. This is checked before the counter moves, so a refused
  // call leaves RangeOperation as it was.
  bool hasAxes = xAxisId != 0 || yAxisId != 0;
  if (hasAxes) {
    xAxis = FindAxis(xAxisId);
    yAxis = FindAxis(yAxisId);
    if (!xAxis || !yAxis) return false;
  }
  ++RangeOperation;
  // The count goes from -1 to 0 for the start marker and to 1 for the end marker. A third call is
  // put back to 1 and refused, so neither marker is overwritten.
  if (RangeOperation > 1) {
    RangeOperation = 1;
    return false;
  }
  auto* m = new k_RangeSelectMarker(RangeOperation, hasAxes ? 1 : 0, visible != 0, x, y, size, size,
                                    xAxis, yAxis, value1, value2, flag != 0);
  (RangeOperation == 0 ? RangeStartMarker : RangeEndMarker) = m;
  return true;
}

// Tests just the start marker; any other handle gives the end marker, which may be null.
k_RangeSelectMarker* k_GraphWin2D::FindRangeMarker(int32_t handle) const {
  if (RangeStartMarker && RangeStartMarker->GetHandle() == handle &&
      RangeStartMarker->GetObjectType() == 22)
    return RangeStartMarker;
  return RangeEndMarker;
}

// Returns the selection to its empty state, with RangeOperation at -1 so that the next marker made
// is a start marker again. `redraw` is false where the caller goes on changing the selection and
// redraws later.
void k_GraphWin2D::ClearRangeSelect(bool redraw) {
  delete RangeStartMarker;
  delete RangeEndMarker;
  RangeStartMarker = RangeEndMarker = RangeDragMarker = nullptr;
  RangeMarkerCurve[0] = RangeMarkerCurve[1] = nullptr;
  RangeOperation = -1;
  RangeDragActive = 0;
  RangeStartIndex = RangeEndIndex = -1;
  for (TButtonGadget* g : RangeGadgets)
    if (g) g->SetEnabled(false);
  if (redraw) RedrawGraph(0);
}
