// The graph frame's readout: values under the pointer in the status bar, the cross hair, the
// range-marker drag along its curve, the range status, and the picture request of "Show
// corresponding image".
#include "../core/VisBaseObject.h"
#include "../core/VisExports.h"
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphReadout.h"
#include "GraphWin2D.h"

#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <owl/gadgets.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace GraphReadout {

// Four significant digits: 0.0123456 under the name T gives "T = 0.01235", and 123456 gives "T =
// 1.235e+05". Without a value the text is a single space.
std::string Value(const char* name, double value, bool hasValue) {
  if (!hasValue) return " ";
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s = %.4g", name ? name : "", value);
  return buffer;
}

// A name equal to the "none" text, in upper or lower case, is returned alone, since a number
// behind it would belong to no quantity.
std::string YValue(const char* name, double value, bool hasValue, const char* noneText) {
  if (!hasValue) return " ";
  if (name && noneText && lstrcmpiA(name, noneText) == 0) return name;
  return Value(name, value, true);
}

// The ends are sorted, so the markers may be passed in either order: 5 and 2 with the name t give
// "2 < t < 5".
std::string Range(double a, double b, const char* xName) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.4g < %s < %.4g", std::min(a, b), xName ? xName : "",
                std::max(a, b));
  return buffer;
}

}  // namespace GraphReadout

namespace {
void setText(TTextGadget* g, const std::string& text) {
  if (g) g->SetText(text.c_str());
}

std::string strippedTitle(k_Achse* a) {
  char buffer[256] = {};
  // Titles are cut to 255 characters plus the terminator; a null axis leaves the buffer empty.
  if (a) lstrcpynA(buffer, a->GetTitleText().c_str(), sizeof buffer);
  return k_GraphWin2D::StripUnitBrackets(buffer);
}

// True when the device point lies in the plot area, where the readout shows values.
bool inPlot(WGGraphDesc* g, int x, int y) {
  double l, t, r, b;
  // A missing graph or a failed query counts as outside the plot.
  if (!g || !WGGetPlotPos(g, &l, &t, &r, &b)) return false;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  WGCalcNormToDevice(g, l, t, &x1, &y1);
  WGCalcNormToDevice(g, r, b, &x2, &y2);
  // Left and top edge belong to the plot, right and bottom do not: with x1 = 50 and x2 = 450, 50
  // is inside and 450 is outside.
  return x1 <= x && x < x2 && y1 <= y && y < y2;
}
}  // namespace

// x and y start as device pixels and come back from TrackCrossHair as values on the two axes, so
// everything after that call works in physical units.
bool k_GraphWin2D::ShowReadout(int px, int py, k_Kurve* curve, int32_t axisId) {
  double x = px, y = py;
  if (!m_pGraph) return true;
  k_Achse* xAxis = curve ? curve->GetXAxis() : FindAxis(0);
  k_Achse* yAxis = curve ? curve->GetYAxis() : FindAxis(axisId);
  // Without a curve and without a match for axisId, the first Y axis serves for the reading.
  if (!yAxis && !curve) yAxis = FindAxis(FirstYAxisId());
  // Uses px and py, as the plot test needs pixels.
  bool hasValue = inPlot(m_pGraph->GetGraphHandle(), px, py);
  m_pGraph->TrackCrossHair(x, y, curve, xAxis, yAxis, CrossHairOn != 0, RangeDragActive != 0);
  if (RangeDragActive && curve) {
    int32_t i = curve->GetSelectedIndex();
    bool refused = false;
    // Keeps RangeStartIndex at or below RangeEndIndex. With a range of 10 to 40, the start marker
    // may go to 40, but 45 is refused, and then marker, index and stored position stay as they
    // were.
    if (RangeDragMarker && RangeDragMarker == RangeStartMarker) {
      if (i > RangeEndIndex)
        refused = true;
      else
        RangeStartIndex = i;
    } else if (RangeDragMarker && RangeDragMarker == RangeEndMarker) {
      if (i < RangeStartIndex)
        refused = true;
      else
        RangeEndIndex = i;
    }
    if (!refused && RangeDragMarker && hasValue && xAxis && yAxis) {
      double nx = 0, ny = 0;
      // MoveMarker is given normalized units, so the physical values are converted with the axes
      // of the dragged curve.
      WGPhysicalUnitsToNormalizedUnits(m_pGraph->GetGraphHandle(), xAxis->GetHandle(),
                                       yAxis->GetHandle(), x, y, &nx, &ny);
      RangeDragMarker->MoveMarker(nx, ny, true);
      // Slot 0 is the start marker, slot 1 the end marker; the range status below reads both.
      int which = RangeDragMarker == RangeStartMarker ? 0 : 1;
      RangeMarkerCurve[which] = curve;
      RangeMarkerPos[which][0] = x, RangeMarkerPos[which][1] = y;
    }
  }
  // Stands after the drag code so that dragging also works in a frame without a status bar.
  if (!StatusBar) return true;
  std::string xName, yName;
  if (curve) {
    xName = curve->GetArgumentText();
    yName = curve->GetFunctionText();
  } else {
    xName = strippedTitle(xAxis);
    yName = strippedTitle(yAxis);
  }
  // A value of exactly 0 is a value; only a pointer outside the plot shows none.
  setText(ReadoutGadgets[0], GraphReadout::Value(xName.c_str(), x, hasValue));
  setText(ReadoutGadgets[1],
          GraphReadout::YValue(yName.c_str(), y, hasValue, LangGetText("none", 1)));
  if (RangeStartMarker && RangeEndMarker) {
    // The names in the range status come from the start marker's curve, for both ends of the
    // range.
    k_Kurve* c = RangeMarkerCurve[0];
    std::string cx = c ? c->GetArgumentText() : "", cy = c ? c->GetFunctionText() : "";
    setText(SelectionGadgets[0], std::string("selected : ") + (c ? c->GetName() : ""));
    setText(SelectionGadgets[1], cy + " = f(" + cx + ")");
    setText(SelectionGadgets[2],
            GraphReadout::Range(RangeMarkerPos[0][0], RangeMarkerPos[1][0], cx.c_str()));
  } else {
    setText(SelectionGadgets[0], "selected : none");
  }
  return true;
}

bool k_GraphWin2D::TrackShowImage(int px, int py, k_Kurve* curve, int32_t axisId) {
  if (!View || !View->m_bChannelFound) return true;
  double x = px, y = py;
  if (!m_pGraph) return true;
  // With no curve passed, the curve of the object selected in the graph is taken; a negative id
  // means that the selection is no curve.
  if (!curve) {
    int type = 0;
    int32_t id = CurveIdOfObject(m_pGraph->GetSelectedObject(type));
    curve = id >= 0 ? FindCurve(id) : nullptr;
  }
  k_Achse* xAxis = curve ? curve->GetXAxis() : FindAxis(0);
  k_Achse* yAxis = curve ? curve->GetYAxis() : FindAxis(axisId);
  if (!yAxis && !curve) yAxis = FindAxis(FirstYAxisId());
  if (curve && (!curve->GetData() || curve->GetData()->GetCount() < 1)) return true;
  m_pGraph->TrackCrossHair(x, y, curve, xAxis, yAxis, CrossHairOn != 0, RangeDragActive != 0);
  // The cross hair follows the pointer even without a curve, but a picture request needs a point
  // of one.
  if (!curve) return true;
  auto info = CurveInfos.find(curve->GetTag());
  // A curve without an entry in CurveInfos is looked up with measurement number 0.
  uint16_t app = info == CurveInfos.end() ? 0 : uint16_t(info->second.measApp);
  ZoChannelId id;
  id.m_nQuantity = 65;
  id.m_nSubQuantity = 0;
  id.m_nClass = 4;
  ZoNoraxMan* norax = Norax(0);
  double value = 0;
  if (norax && norax->ExistChannel(app, id) && curve->GetPointValue(value)) {
#pragma pack(push, 1)
    // Packed to 4 + 2 = 6 bytes; with default alignment the struct would be padded to 8 and the
    // size sent would change.
    struct {
      float value;
      uint16_t app;
    } request{float(value), app};
#pragma pack(pop)
    static_assert(sizeof request == 6, "picture request is 6 bytes");
    queueValue(1407, &request, sizeof request, uint16_t(ViewHandle));
  }
  return true;
}
