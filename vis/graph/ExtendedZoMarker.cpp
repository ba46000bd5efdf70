/*
 * Draws the label of a stored marker: text, filled frame, two arrows and, for some special types,
 * a polyline of values. The special type, read from the owner, decides which parts show, what the
 * text says and where the label goes by default. SetAnchor comes first and collects the values,
 * CreateObjects builds the parts from them, Attach creates the parts on a graph, and Arrange then
 * computes positions and visibility. The value vectors are shared with the polylines by pointer,
 * so changing them calls for a new CreateObjects. On destruction the text look goes back to the
 * owner.
 */
#include "ExtendedZoMarker.h"

#include "ChartPage.h"
#include "ExtendedMarker.h"
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GrafikText.h"
#include "VisObject.h"

#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// Special types of stored markers as the graph draws them.
constexpr int32_t kSymbolOnly = 1;
constexpr int32_t kXValueText = 3;
constexpr int32_t kPointSymbol = 50;
constexpr int32_t kPointWithValues = 52;
constexpr int32_t kChannelValues = 250;

// fmt must take exactly one double. The result is cut at 63 characters: 1e70 with "%#.2f" would
// need 74.
std::string format(const char* fmt, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, fmt, v);
  return buffer;
}
}  // namespace

// Without an owner, or with an empty face name, the default marker face is used. Types 1 to 3
// start at position 4, which is also what SetLabelPosition falls back to for them.
k_ExtendedZoMarker::k_ExtendedZoMarker(k_VisObjectMarkerExtended* o) : owner(o) {
  showFrame = true;
  movable = false;
  const char* face = owner ? owner->GetFontName() : nullptr;
  fontName = face && *face ? face : DefaultMarkerFace();
  if (owner) {
    dataHandle = owner->m_nDataHandle;
    markerId = owner->m_nMarkerId;
    int32_t type = owner->GetSpecialType();
    if (type >= 1 && type <= 3) labelPosition = 4;
  }
}

// The owner must still be alive here. Its line definition is read first and only three fields are
// replaced, so the other fields keep their values.
k_ExtendedZoMarker::~k_ExtendedZoMarker() {
  if (owner) {
    t_linedef def = owner->GetLineDef();
    def.m_Color2 = lineColour;
    def.m_nStyle2 = int16_t(fontSize);
    def.m_nStyle3 = int16_t(styleFlags);
    owner->SetLineDef(def);
    owner->SetFontName(fontName.c_str());
  }
  delete arrow2;
  delete dataPolyline;
  delete valuesPolyline;
}

int32_t k_ExtendedZoMarker::GetSpecialType() const { return owner ? owner->GetSpecialType() : 0; }

bool k_ExtendedZoMarker::IsLogarithmicY() const { return yAxis && yAxis->scaleType == 1; }

// Types 50 to 52 store the anchor three times as their values. Type 250 empties the vectors before
// reading, so a failed read leaves them empty and CreateObjects builds no values polyline.
void k_ExtendedZoMarker::SetAnchor(double x, double y, k_Achse* xa, k_Achse* ya, const char*,
                                   int32_t channel) {
  setAnchorPoint(x, y, xa, ya);
  int32_t type = GetSpecialType();
  if (type >= kPointSymbol && type <= kPointWithValues) {
    xValues.assign(3, x);
    yValues.assign(3, y);
  } else if (type == kChannelValues) {
    xValues.clear();
    yValues.clear();
    if (channel >= 0 && dataHandle != 0) fillValues(channel);
  }
}

// Reads one y channel of the stored marker together with its x channel, converted to the current
// units. Each early return and a channel out of range leave the vectors untouched, which is why
// SetAnchor clears them first.
void k_ExtendedZoMarker::fillValues(int32_t channel) {
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return;
  unsigned char handle = norax->OpenMarker(dataHandle, static_cast<unsigned int>(markerId));
  if (!handle) return;
  norax->LockMarker(dataHandle, handle);
  const ZoMarker* m = norax->GetMarker(dataHandle, handle);
  // The channel must name one of the stored marker's y channels.
  if (m && m->GetRowCount() > 0 && m->GetYChannelCount() > 0 && channel < m->GetYChannelCount()) {
    const int n = m->GetRowCount();
    uint16_t xq = m->GetXChannel().m_nQuantity;
    uint16_t yq = m->GetYChannel(channel).m_nQuantity;
    // One extra point repeats the last row: 4 rows give 5 points, and point 4 equals point 3.
    xValues.resize(n + 1);
    yValues.resize(n + 1);
    for (int i = 0; i < n; ++i) {
      float xv = m->GetXEntry(i), yv = m->GetYEntry(channel, i);
      // The conversion writes into its own input variable, so on failure the raw value is fetched
      // again.
      if (!UnitGetCurrent(xq, xv, &xv)) xv = m->GetXEntry(i);
      if (!UnitGetCurrent(yq, yv, &yv)) yv = m->GetYEntry(channel, i);
      xValues[i] = xv;
      yValues[i] = yv;
    }
    xValues[n] = xValues[n - 1];
    yValues[n] = yValues[n - 1];
  }
  // Outside the range check on purpose of balance: an opened marker is unlocked and closed even
  // when nothing could be read from it.
  norax->UnlockMarker(dataHandle, handle);
  norax->CloseMarker(dataHandle, handle);
}

bool k_ExtendedZoMarker::LoadSettings() {
  if (!owner) return false;
  fontSize = owner->m_nFontSize;
  textColour = owner->m_nTextColor;
  SetLabelPosition(owner->m_nLabelPosition);
  lineColour = owner->m_nLineColor;
  lineWidth = owner->m_nLineWidth;
  lineStyle = owner->m_nLineStyle;
  symbolColour = owner->m_nSymbolColor;
  symbolSize = owner->m_nSymbolSize;
  symbolType = owner->m_nSymbolType;
  return true;
}

// Replaces positions the special type does not support. Types 1 to 3 accept 4 to 6, so 1 becomes
// 4; types 100, 101 and 110 accept only 0; type 111 turns 2, 4, 5 and 6 into 0 but keeps 1 and 3.
void k_ExtendedZoMarker::SetLabelPosition(int32_t p) {
  labelPosition = p;
  int32_t type = GetSpecialType();
  if (type >= 1 && type <= 3) {
    if (p < 4 || p > 6) labelPosition = 4;
  } else if (type == 100 || type == 101 || type == 110) {
    labelPosition = 0;
  } else if (type == 111) {
    if (p == 2 || p == 4 || p == 5 || p == 6) labelPosition = 0;
  }
  UpdateJustification();
}

// Without a frame at position 4 the result is 6 + 8 = 14, with a frame it is 8. A logarithmic Y
// axis gives 8 whatever the frame and position are.
void k_ExtendedZoMarker::UpdateJustification() {
  if (IsLogarithmicY()) {
    justification = 8;
    return;
  }
  justification = (showFrame ? 0 : 6) + (labelPosition == 4 ? 8 : 0);
}

bool k_ExtendedZoMarker::IsTextAtPoint() const {
  return IsLogarithmicY() || (labelPosition >= 3 && labelPosition <= 6);
}

// Only stores the values. Text, frame and arrows receive them when CreateObjects next builds them.
void k_ExtendedZoMarker::SetLabelStyle(int32_t size, int32_t tc, int32_t lc, int32_t flags) {
  fontSize = size, textColour = tc, lineColour = lc, styleFlags = flags;
}

// Can be called repeatedly: each part is deleted before its successor is built. Attach must
// follow, because it takes arrowVector, frameSize and textOffset from the parts replaced here.
void k_ExtendedZoMarker::CreateObjects(const char* info) {
  const int32_t type = GetSpecialType();
  const bool logY = IsLogarithmicY();
  delete frame;
  frame = new k_Rectangle(1, anchorX, anchorY, 0, xAxis, yAxis, 0, 0, lineColour);
  frame->fillFlag = true;
  frame->fillColour = RGB(192, 192, 192);
  frame->GetSize()->Set(0, 0);

  delete arrow;
  delete arrow2;
  arrow = new k_Arrow(1, *tip, 0, xAxis, yAxis, 0, lineWidth, lineColour);
  arrow->SetHeads(owner && owner->m_nLabelKind == 1, false);
  arrow2 = new k_Arrow(1, *tip, 0, xAxis, yAxis, 0, lineWidth, lineColour);
  arrow2->SetHeads(false, false);

  // On a logarithmic Y axis each value line starts with a space. For type 52 at (12, 0.5) on a
  // linear axis the text before wrapping is "12.00", a line break, "0.5000".
  label = logY ? " " : "";
  if (type == kXValueText) {
    label += format(xFormat, anchorX);
  } else if (type == kPointWithValues) {
    label += format(valueFormat, anchorX) + "\n" + (logY ? " " : "") + format(valueFormat, anchorY);
  } else {
    label += info ? info : "";
  }
  label = WrapMarkerLabel(label, true);
  // Must run before the text is built, since the constructor receives the justification.
  UpdateJustification();
  delete text;
  text = new k_Text(-1, 1, label.c_str(), 0.0, 0.0, false, int16_t(justification), 0, xAxis, yAxis,
                    styleFlags, fontSize, fontName.c_str(), textColour);

  delete dataPolyline;
  dataPolyline = nullptr;
  if (type >= kPointSymbol && type <= kPointWithValues)
    dataPolyline = valuesLine(symbolColour, 0, 1);
  delete valuesPolyline;
  valuesPolyline = nullptr;
  if (type == kChannelValues && !xValues.empty() && !yValues.empty())
    valuesPolyline = valuesLine(lineColour, lineStyle, lineWidth);

  // Types 100 and 110 show just the second arrow, 50 and 250 just their polyline. Other types keep
  // the flags as they were, and Arrange later reads these flags.
  switch (type) {
    case 100:
    case 110:
      showText = showFrame = showArrow = false;
      showArrow2 = true;
      break;
    case 101:
    case 111:
      showText = showArrow = showArrow2 = true;
      break;
    case kPointSymbol:
    case kChannelValues:
      showText = showFrame = showArrow = showArrow2 = false;
      break;
    default:
      break;
  }
  if (logY) showFrame = false;
}

// The data set keeps raw pointers into xValues and yValues, and PlotPolyline reads through them.
// The vectors must therefore not be resized between this call and the polyline's Create. The
// returned line owns the data set; the caller owns the line.
k_Polyline* k_ExtendedZoMarker::valuesLine(int32_t colour, int32_t style, int32_t width) const {
  int32_t n = int32_t(std::min(xValues.size(), yValues.size()));
  auto* data = new k_Daten("Data", xValues.data(), yValues.data(), n);
  auto* line = new k_Polyline(data, xAxis, yAxis, "Polyline", 0, -1);
  line->markerType = symbolType;
  line->markerParam = 0;
  line->markerSize = symbolSize;
  line->markerColour = symbolColour;
  line->line.lineColour = colour;
  line->line.lineStyle = style;
  line->line.lineWidth = width;
  return line;
}

// Needs the parts from CreateObjects and otherwise stores just the graph and device context.
// Positions build on each other: frame at anchor plus arrow vector, text a further text offset
// away.
void k_ExtendedZoMarker::Attach(k_Graph* go, WGGraphDesc* g, HDC d) {
  graphObject = go, graph = g, dc = d;
  if (!arrow || !arrow2 || !frame || !text) return;
  arrowVector = arrow->GetVector();
  frameSize = frame->GetSize();
  textOffset = text->GetOffset();
  arrow->SetOrigin(*anchor);
  arrow2->SetOrigin(*anchor);
  frame->SetOrigin(*anchor + *arrowVector);
  text->SetPosition(*anchor + *arrowVector + *textOffset);
  frame->Create(g, d);
  arrow->Create(g, d);
  arrow2->Create(g, d);
  text->Create(g, d);
  if (dataPolyline) dataPolyline->Create(g, d);
  if (valuesPolyline) valuesPolyline->Create(g, d);
}

bool k_ExtendedZoMarker::xHasTickLabels() const {
  return xAxis && xAxis->GetLabels() && xAxis->GetLabels()->GetHandle() != 0;
}

void k_ExtendedZoMarker::DefaultLabelPosition(k_Point3D& corner, double& x2, double& y2) {
  double xMin, xMax, yMin, yMax;
  axisRanges(xMin, xMax, yMin, yMax);
  const int32_t type = GetSpecialType();
  double fx = 0.15, fy = 0.15;
  double cx = corner.x, cy = corner.y;
  bool fixedY = false;
  // The second arrow runs from the anchor to an axis minimum: level to xMin for 100 and 101,
  // upright to yMin for 110 and 111.
  if (type == 100 || type == 101) {
    tip->x = float(xMin);
    x2 = xMin, y2 = anchorY;
    fy = 0.05;
    if (IsLogarithmicY()) fy = 0, cy = anchorY, fixedY = true;
  } else if (type == 110 || type == 111) {
    tip->y = float(yMin);
    x2 = anchorX, y2 = yMin;
    fx = fy = 0.05;
  }
  double span = 0;
  if (xHasTickLabels()) span = (yMax < 0 && !(yMin < 0)) ? 0 : yMax - yMin;
  // With tick labels and a Y range of 0 to 200, position 3 gives y = -15, 4 gives 5, 5 gives -10
  // and 6 gives -15. Without tick labels span is 0, so 3 lands on yMin, while 4 to 6 keep the
  // incoming corner's y.
  switch (labelPosition) {
    case 1:
      cx = anchorX, cy = yMax;
      break;
    case 2:
      cx = anchorX, cy = yMin;
      break;
    case 3:
      cx = anchorX, cy = yMin - 0.075 * span;
      break;
    case 4:
    case 5:
    case 6:
      cx = anchorX;
      if (xHasTickLabels()) {
        cy = labelPosition == 4   ? yMin + 0.025 * span
             : labelPosition == 5 ? yMin - 0.05 * span
                                  : yMin - 0.075 * span;
        tip->y = float(yMin);
        anchor->y = float(yMin);
      }
      break;
    default:
      // An anchor at 10 on an X range of 0 to 100 puts the corner at 25 with the usual 0.15, or at
      // 15 with 0.05.
      cx = anchorX + fx * (xMax - xMin);
      cy = fixedY ? anchorY : anchorY + fy * (yMax - yMin);
      break;
  }
  corner = k_Point3D(float(cx), float(cy));
}

// When the text sits at the point, arrow and text both use the corner itself. Otherwise the arrow
// ends where ArrowStartPoint says and the text is shifted by the frame height.
void k_ExtendedZoMarker::place(const k_Point3D& corner, double x2, double y2) {
  const bool atPoint = IsTextAtPoint();
  frame->SetCoords(corner.x, corner.y, true);
  k_Point3D start = atPoint ? corner : ArrowStartPoint(corner);
  arrow->SetEnd(start.x, start.y, true);
  arrow2->SetEnd(x2, y2, true);
  textOffset->Set(0, frameSize->y);
  k_Point3D at = atPoint ? corner : corner + *textOffset;
  text->Move(at.x, at.y, true);
}

void k_ExtendedZoMarker::Arrange(const POINT*) {
  // A drag point changes nothing: stored-marker labels are not movable.
  if (!anchorVisible || !graph || !frame || !arrow || !arrow2 || !text || !frameSize) return;
  const int xa = xHandle(), ya = yHandle();
  int gx = 0, gy = 0;
  positionSet = owner && owner->GetGrafikPos(gx, gy);
  double cx0 = positionSet ? double(gx) : anchorX + frameSize->x;
  double cy0 = positionSet ? double(gy) : anchorY + frameSize->y;
  WGPhysicalUnitsToDevicePixels(graph, xa, ya, cx0, cy0, &centreX, &centreY);
  k_Point3D corner = fitFrameAroundCentre();
  double x2 = corner.x, y2 = corner.y;
  if (!positionSet) DefaultLabelPosition(corner, x2, y2);
  place(corner, x2, y2);
  onGraph = IsLabelOnGraph(corner);
  if (!onGraph) {
    DefaultLabelPosition(corner, x2, y2);
    place(corner, x2, y2);
  }
  // Once this turns false, the check at the top ends later calls early, so the parts stay hidden
  // until anchorVisible is set again elsewhere.
  anchorVisible = IsAnchorInRange();
  frame->Show(anchorVisible && showFrame);
  arrow->Show(anchorVisible && showArrow);
  arrow2->Show(anchorVisible && showArrow2);
  text->Show(anchorVisible && showText);
}

void k_ExtendedZoMarker::ResetLabelPosition() {
  if (owner) owner->ResetGrafik();
}
