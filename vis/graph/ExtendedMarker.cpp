/*
 * Builds a marker's label from three chart objects (arrow, frame and text) and places them around
 * the anchor point. SetAnchor and the style setters come first, because the Create methods pass
 * their values to the new objects; Attach then ties the objects to the graph, and Arrange lays
 * them out. Positions are in axis units, but the centre of the box is kept in device pixels. The
 * owner supplies the dragged place and takes the style and font back when the label is destroyed.
 */
#include "ExtendedMarker.h"

#include "ChartPage.h"
#include "GrafikLinie.h"
#include "GrafikShapes.h"
#include "GrafikText.h"
#include "VisObject.h"

#include <ZoSSFont.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr size_t kWrapWidth = 20;
// Share of each axis range between the point and a box without a place of its own.
constexpr double kDefaultDistance = 0.15;
}  // namespace

// The number of breaks comes from the original length, the positions from the label as it grows.
// With 25 characters and a blank at 22, the search from 20 finds it and "\n " goes in at 23. With
// 40 characters and no earlier break, the second position is the end itself and the loop stops.
std::string WrapMarkerLabel(std::string label, bool breakWithoutBlank) {
  const size_t n = label.size() / kWrapWidth;
  for (size_t i = 1; i <= n; ++i) {
    size_t from = kWrapWidth * i;
    if (from >= label.size()) break;
    size_t blank = label.find(' ', from);
    if (blank == std::string::npos) {
      if (breakWithoutBlank) label.insert(from, "\n ");
      continue;
    }
    // A blank that ends the label has nothing behind it to break before.
    if (blank + 1 >= label.size()) continue;
    label.insert(blank + 1, label[blank + 1] == ' ' ? "\n" : "\n ");
  }
  return label;
}

std::string DefaultMarkerFace() {
  K_ZoSSFont font(14);
  const char* face = font.GetFaceName(true);
  return face ? face : "";
}

k_ExtendedMarker::k_ExtendedMarker(k_VisObjectMarker* o) : owner(o) {
  const char* face = owner ? owner->GetFontName() : nullptr;
  fontName = face && *face ? face : DefaultMarkerFace();
}

// The owner must outlive this object. Its whole line definition is fetched first so that the
// fields not replaced here survive. Size and style are narrowed to 16 bits.
k_ExtendedMarker::~k_ExtendedMarker() {
  if (owner) {
    t_linedef def = owner->GetLineDef();
    def.m_Color2 = colour;
    def.m_nStyle2 = int16_t(fontSize);
    def.m_nStyle3 = int16_t(styleFlags);
    owner->SetLineDef(def);
    owner->SetFontName(fontName.c_str());
  }
}

void k_ExtendedMarker::SetAnchor(double x, double y, k_Achse* xa, k_Achse* ya, const char*) {
  setAnchorPoint(x, y, xa, ya);
}

void k_ExtendedMarker::SetLabelStyle(int32_t size, int32_t c, int32_t flags) {
  fontSize = size, colour = c, styleFlags = flags;
}

void k_ExtendedMarker::SetFontName(const char* face) { fontName = face ? face : ""; }

void k_ExtendedMarker::GetLabelStyle(int32_t& size, int32_t& c, int32_t& flags) const {
  size = fontSize, c = colour, flags = styleFlags;
}

// May be called again, as the old arrow is deleted first. Attach must then follow, because
// arrowVector was taken from the old object; the same holds for the frame and the text.
void k_ExtendedMarker::CreateArrow() {
  delete arrow;
  arrow = new k_Arrow(1, *tip, 0, xAxis, yAxis, 0, 0, colour);
}

void k_ExtendedMarker::CreateFrame() {
  delete frame;
  frame = new k_Rectangle(1, anchorX, anchorY, 0, xAxis, yAxis, 0, 0, colour);
  frame->fillFlag = false;
  frame->fillColour = RGB(192, 192, 192);
  frame->GetSize()->Set(0, 0);
}

void k_ExtendedMarker::CreateText(const char* info) {
  // The blanks keep the text off the frame at both ends. The one at the end causes no break, as
  // WrapMarkerLabel skips a blank with nothing behind it.
  label = WrapMarkerLabel(std::string(" ") + (info ? info : "") + " ", false);
  delete text;
  text = new k_Text(-1, 1, label.c_str(), 0.0, 0.0, false, int16_t(justification), 0, xAxis, yAxis,
                    styleFlags, fontSize, fontName.c_str(), colour);
  text->GetOffset()->Set(0, 0);
}

void k_ExtendedMarker::Attach(k_Graph* go, WGGraphDesc* g, HDC d) {
  // Stored even when an object is still missing, which is why Arrange tests the objects as well as
  // the graph.
  graphObject = go, graph = g, dc = d;
  if (!arrow || !frame || !text) return;
  arrowVector = arrow->GetVector();
  frameSize = frame->GetSize();
  textOffset = text->GetOffset();
  arrow->SetOrigin(*anchor);
  frame->SetOrigin(*anchor + *arrowVector);
  text->SetPosition(*anchor + *arrowVector + *textOffset);
  frame->Create(g, d);
  arrow->Create(g, d);
  text->Create(g, d);
}

k_Point3D k_ExtendedMarker::DefaultLabelPosition() const {
  double xMin, xMax, yMin, yMax;
  axisRanges(xMin, xMax, yMin, yMax);
  // On an x axis from 0 to 200, a point at 50 gets its box at 50 + 0.15 * 200 = 80.
  double x = anchorX + kDefaultDistance * (xMax - xMin);
  double y = anchorY + kDefaultDistance * (yMax - yMin);
  switch (placement) {
    case 1:
      x = anchorX, y = yMax;
      break;
    case 2:
      x = anchorX, y = yMin;
      break;
    case 3: {
      x = anchorX;
      k_Label* labels = xAxis ? xAxis->GetLabels() : nullptr;
      if (labels && labels->GetHandle()) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        labels->GetDeviceRect(x1, y1, x2, y2);
        // Half a label height below the axis labels, as device rows count downwards: rows 400 to
        // 420 give 430. Without labels on the axis, the frame keeps its present y.
        int row = std::max(y1, y2) + std::abs(y2 - y1) / 2;
        double dummy = 0;
        WGDevicePixelsToPhysicalUnits(graph, xHandle(), yHandle(), 0, row, &dummy, &y);
      } else {
        y = frame ? frame->y : y;
      }
      break;
    }
    default:
      break;
  }
  return k_Point3D(float(x), float(y));
}

// Needs frameSize from Attach. The text hangs from the opposite horizontal edge of the frame,
// hence the offset by its height.
void k_ExtendedMarker::place(const k_Point3D& corner) {
  frame->SetCoords(corner.x, corner.y, true);
  k_Point3D start = ArrowStartPoint(corner);
  arrow->SetEnd(start.x, start.y, true);
  textOffset->Set(0, frameSize->y);
  k_Point3D at = corner + *textOffset;
  text->Move(at.x, at.y, true);
}

void k_ExtendedMarker::Arrange(const POINT* p) {
  // Nothing to lay out before the first paint has made the objects.
  if (!anchorVisible || !graph || !frame || !arrow || !text || !frameSize) return;
  const int xa = xHandle(), ya = yHandle();
  // Without a point, the centre comes from the owner's stored place or, failing that, from the
  // anchor plus the frame size. With a point, a movable label follows it; a fixed one keeps its
  // last centre.
  if (!p) {
    int gx = 0, gy = 0;
    positionSet = owner && owner->GetGrafikPos(gx, gy);
    double cx = positionSet ? double(gx) : anchorX + frameSize->x;
    double cy = positionSet ? double(gy) : anchorY + frameSize->y;
    WGPhysicalUnitsToDevicePixels(graph, xa, ya, cx, cy, &centreX, &centreY);
  } else if (movable) {
    centreX = p->x, centreY = p->y;
    double vx = 0, vy = 0;
    WGDevicePixelsToPhysicalUnits(graph, xa, ya, p->x, p->y, &vx, &vy);
    // The overlay keeps whole axis units (its stored form).
    if (owner) owner->SetGrafikPos(int(vx), int(vy));
    positionSet = true;
  }
  k_Point3D corner = fitFrameAroundCentre();
  if (!positionSet) corner = DefaultLabelPosition();
  place(corner);
  // onGraph keeps the answer for the requested place, not for the fallback. The owner's stored
  // place is left alone too, so the label can return to it once a zoom brings that place back into
  // view.
  onGraph = IsLabelOnGraph(corner);
  if (!onGraph) place(DefaultLabelPosition());
  anchorVisible = IsAnchorInRange();
  frame->Show(anchorVisible && showFrame);
  arrow->Show(anchorVisible && showArrow);
  text->Show(anchorVisible && showText);
}

// Clears just the stored place; the box itself moves at the next Arrange without a point.
void k_ExtendedMarker::ResetLabelPosition() {
  if (owner) owner->ResetGrafik();
}
