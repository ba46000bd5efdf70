// Creating, changing and reading the numbered objects of a graph. Every call answers an object
// id that the graph does not hold (0 among them) with 0 and changes nothing.
#include "Geometry.h"
#include "Scene.h"

#include <algorithm>
#include <cstring>

namespace wct {
// Builds the charts' axes, labels, texts, curves, legends and shapes, and lets callers alter or
// query them afterwards by id. A creating call checks its arguments, obtains a ChartObject through
// create(), fills in the fields and hands back its id; later calls look that id up again, check
// that the type fits and work on the stored fields. Nothing is painted here: changes reach the
// screen by invalidating the graph's window, where there is one. Text and line styles for coming
// objects are held in library-wide state, while scalings, crossings, the selection and the last
// axes made belong to each graph. Axes therefore come before the labels, curves and shapes that
// refer to them.
void RefreshDataSetTable(WGGraphDesc* g);

namespace {

// Only marks the window for a later paint and leaves the background unerased. A graph without a
// window is skipped, so callers need not test for one.
void invalidate(WGGraphDesc* g, int redraw) {
  if (redraw && g->window) InvalidateRect(g->window, nullptr, FALSE);
}

// This and the other predicates on objects accept null, so the result of findObject can be passed
// in directly and an unknown id fails the same test as a wrong type.
bool isAxis(const ChartObject* o) { return o && (o->type == WG_XAXIS || o->type == WG_YAXIS); }
bool hasText(const ChartObject* o) {
  return o && (o->type == WG_TEXT || o->type == WG_LABELS || o->type == WG_TITLE ||
               o->type == WG_LEGEND);
}
bool isCurve(const ChartObject* o) { return o && (o->type == WG_CURVE || o->type == WG_POLYLINE); }
bool gridShown(int kind) { return kind != WG_GRID_NONE; }
// Texts and shapes: placed on the page or on any pair of axes.
bool placedFreely(const ChartObject* o) {
  return o && (o->type == WG_TEXT || o->type == WG_RECTANGLE || o->type == WG_ARROW ||
               o->type == WG_ELLIPSE || o->type == WG_LINE);
}

// Creation needs a known graph and a device context, as every creating call is made while the
// graph is painted or mapped on a DC.
ChartObject* create(WGGraphDesc* g, HDC dc, int type) {
  // The DC is only tested for presence; it is not passed on to newObject.
  if (!dc) return nullptr;
  return newObject(g, type);
}

// Takes a braced list so that a call can check all its coordinates at once, and stops at the first
// one IsRealNumber rejects. Callers run it before they touch an object, so a bad value leaves no
// half-made change.
bool finite(std::initializer_list<double> vs) {
  for (double v : vs)
    if (!IsRealNumber(v)) return false;
  return true;
}

// Shared by both axis calls. The axis starts as a copy of the graph's current scaling for its
// direction, and the direction, step and tick settings are then written over that copy, so the
// order matters.
int makeAxis(WGGraphDesc* g, HDC dc, bool isX, double step, int a, int b) {
  if (!IsRealNumber(step)) return 0;
  ChartObject* o = create(g, dc, isX ? WG_XAXIS : WG_YAXIS);
  // Must come before the state is read, since a failed creation is also how an unusable graph
  // shows itself here.
  if (!o) return 0;
  WGGraphState& s = *g->state;
  o->axis = isX ? s.currentX : s.currentY;
  o->axis.isX = isX;
  o->axis.step = step;
  o->axis.tickA = a;
  o->axis.tickB = b;
  if (s.crossSet) {
    // An axis crosses the other one at a value of that other axis, hence the swap: with crossX 2
    // and crossY 5 the X axis gets intercept 5 and the Y axis gets 2.
    o->axis.intercept = isX ? s.crossY : s.crossX;
    o->axis.interceptSet = true;
  }
  (isX ? s.lastX : s.lastY) = o->id;
  return o->id;
}

}  // namespace
}  // namespace wct

using namespace wct;

extern "C" {

int WINAPI WGGetSelObject(WGGraphDesc* graph, int, int) {
  return validGraph(graph) ? graph->state->selected : 0;
}

int WINAPI WGGetObjectType(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return o ? o->type : 0;
}

// Removes the object and whatever names it as owner, then rebuilds the data set table once the
// object map is in its final state.
int WINAPI WGDeleteObject(WGGraphDesc* graph, int id) {
  if (!findObject(graph, id)) return 0;
  WGGraphState& s = *graph->state;
  s.objects.erase(id);
  // Clears the selection so that WGGetSelObject does not go on reporting an id that is gone.
  if (s.selected == id) s.selected = 0;
  // Labels and titles belong to their axis and go with it.
  for (auto it = s.objects.begin(); it != s.objects.end();)
    it = (it->second.ownerAxis == id) ? s.objects.erase(it) : std::next(it);
  RefreshDataSetTable(graph);
  invalidate(graph, 1);
  return 1;
}

// Invalidates the whole window rather than the object's own area. With now set, UpdateWindow has
// the pending paint carried out before the call returns. A graph without a window still answers 1.
int WINAPI WGRedrawObject(WGGraphDesc* graph, int id, int now, int erase) {
  if (!findObject(graph, id)) return 0;
  if (graph->window) {
    InvalidateRect(graph->window, nullptr, erase ? TRUE : FALSE);
    if (now) UpdateWindow(graph->window);
  }
  return 1;
}

int WINAPI WGShowObject(WGGraphDesc* graph, int id, int visible) {
  ChartObject* o = findObject(graph, id);
  if (!o) return 0;
  // The object stays in the graph with its settings and id, so it can be shown again later.
  o->visible = visible != 0;
  invalidate(graph, 1);
  return 1;
}

// Takes the numbers as axis values and switches the object to that mode. Axes are refused because
// their place follows from the plot area and the crossing, not from x1 to y2.
int WINAPI WGChangeObjectCoord(WGGraphDesc* graph, int id, double x1, double y1, double x2,
                               double y2, int redraw) {
  ChartObject* o = findObject(graph, id);
  if (!o || !finite({x1, y1, x2, y2}) || isAxis(o)) return 0;
  if (o->norm && !(o->xAxis && o->yAxis)) return 0;  // needs axes for axis values
  o->norm = false;
  o->x1 = x1, o->y1 = y1;
  // A text has a single anchor point, so the second pair is ignored for it, though it must still
  // pass the number check above.
  if (o->type != WG_TEXT) o->x2 = x2, o->y2 = y2;
  invalidate(graph, redraw);
  return 1;
}

// Counterpart of WGChangeObjectCoord for page coordinates. The axis ids are left alone, so an
// object that has both can be switched back to axis values later.
int WINAPI WGChangeObjectCoordNorm(WGGraphDesc* graph, int id, double x1, double y1, double x2,
                                   double y2, int redraw) {
  ChartObject* o = findObject(graph, id);
  if (!o || !finite({x1, y1, x2, y2}) || isAxis(o)) return 0;
  o->norm = true;
  o->x1 = x1, o->y1 = y1;
  if (o->type != WG_TEXT && o->type != WG_LEGEND) o->x2 = x2, o->y2 = y2;
  // WGGetObjectCoordNorm prefers the stored box to the coordinates, so without this it would go on
  // answering with the old place.
  o->boxKnown = false;
  invalidate(graph, redraw);
  return 1;
}

// Picks the best source for the object's rectangle: its known box, the plot area for an axis, its
// own page coordinates, or axis values mapped through the window geometry. The outputs are written
// only at the end, so a failed call leaves them untouched, and any of them may be null.
int WINAPI WGGetObjectCoordNorm(WGGraphDesc* graph, int id, double* x1, double* y1, double* x2,
                                double* y2) {
  ChartObject* o = findObject(graph, id);
  if (!o) return 0;
  Geometry geo = WindowGeometry(graph);
  double a = 0, b = 0, c = 0, d = 0;
  if (o->boxKnown) {
    a = o->bx1, b = o->by1, c = o->bx2, d = o->by2;
  } else if (isAxis(o)) {
    // Both kinds of axis answer with the whole plot area, not with the strip the axis line covers.
    bool isX = o->type == WG_XAXIS;
    a = geo.toNormX(geo.pl), c = geo.toNormX(geo.pr), b = geo.toNormY(geo.pt),
    d = geo.toNormY(geo.pb);
    (void)isX;
  } else if (o->norm) {
    a = o->x1, b = o->y1, c = o->x2, d = o->y2;
  } else {
    ScaleMap xm, ym;
    // Axis values mean nothing without a map for both axes, so an object whose axes cannot be
    // resolved gives 0.
    if (!AxisIdMaps(graph, geo, o->xAxis, o->yAxis, xm, ym)) return 0;
    a = o->x1, b = o->y1, c = o->x2, d = o->y2;
    // toDevice replaces each value in place and fails for one it cannot map. The results are
    // device units, which the next line turns into page coordinates.
    if (!xm.toDevice(a) || !ym.toDevice(b) || !xm.toDevice(c) || !ym.toDevice(d)) return 0;
    a = geo.toNormX(a), c = geo.toNormX(c), b = geo.toNormY(b), d = geo.toNormY(d);
  }
  // Corners may be stored in any order, so they are sorted here: x values 0.8 and 0.2 come back as
  // x1 0.2 and x2 0.8.
  if (x1) *x1 = std::min(a, c);
  if (y1) *y1 = std::min(b, d);
  if (x2) *x2 = std::max(a, c);
  if (y2) *y2 = std::max(b, d);
  return 1;
}

int WINAPI WGGetObjectCoordNormX(WGGraphDesc* graph, int id, double* x1, double* y1, double* x2,
                                 double* y2) {
  return WGGetObjectCoordNorm(graph, id, x1, y1, x2, y2);
}

// ---- Texts ----

int WINAPI WGSetTextByName(int32_t colour, const char* face, int size, int styleFlags) {
  if (!face) return 0;
  TextStyle& t = lib().nextText;
  t.colour = colour;
  t.face = *face ? face : "Arial";
  // Keeps names within the 32 characters that WGGetFontName can return.
  if (t.face.size() > 32) t.face.resize(32);
  t.size = size > 0 ? size : 10;
  // The style flags are bits that combine: 5 is 1 + 4, which gives weight 700 and underline
  // without italic.
  t.weight = (styleFlags & 1) ? 700 : 400;
  t.italic = (styleFlags & 2) != 0;
  t.underline = (styleFlags & 4) != 0;
  t.orientation = 0;
  lib().nextTextSet = true;
  return 1;
}

int WINAPI WGSetTextParams(int32_t colour, int fontId, int size, int styleFlags) {
  int count = 0;
  const char* faces = WGGetFontList(&count);
  // The font list is one block of 32-byte slots, so id 2 starts at byte 64. An id outside the list
  // falls back to the first face.
  const char* face = (fontId >= 0 && fontId < count) ? faces + 32 * fontId : faces;
  return WGSetTextByName(colour, face, size, styleFlags);
}

// Places a text at axis values. Both axes must already exist, and all checks run before create so
// that a refused call adds nothing to the graph.
int WINAPI WGMultiText(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, const char* text, double x,
                       double y, int justification, int orientation) {
  if (!text || !finite({x, y}) || !isAxis(findObject(graph, xAxis)) ||
      !isAxis(findObject(graph, yAxis)))
    return 0;
  ChartObject* o = create(graph, dc, WG_TEXT);
  if (!o) return 0;
  o->norm = false;
  o->xAxis = xAxis, o->yAxis = yAxis;
  o->text = text;
  o->x1 = x, o->y1 = y;
  o->justification = justification;
  // The orientation comes from this call and replaces the one in the object's font, as
  // WGSetTextByName has no parameter for it.
  o->font.orientation = orientation;
  return o->id;
}

int WINAPI WGMultiTextNorm(WGGraphDesc* graph, HDC dc, const char* text, double x, double y,
                           int justification, int orientation) {
  if (!text || !finite({x, y})) return 0;
  ChartObject* o = create(graph, dc, WG_TEXT);
  if (!o) return 0;
  // Page coordinates need no axes, so the axis ids are not set here; WGConnectObjectAxes can
  // supply them later.
  o->norm = true;
  o->text = text;
  o->x1 = x, o->y1 = y;
  o->justification = justification;
  o->font.orientation = orientation;
  return o->id;
}

// Replaces every font setting except the colour, which WGChangeTextColor handles. A null or empty
// face keeps the present one, but a size of 0 or less refuses the whole call. It does not ask for
// a repaint.
int WINAPI WGChangeFont(WGGraphDesc* graph, int id, const char* face, int size, int orientation,
                        int weight, int italic, int underline) {
  ChartObject* o = findObject(graph, id);
  if (!hasText(o) || size <= 0) return 0;
  if (face && *face) o->font.face = std::string(face).substr(0, 32);
  o->font.size = size;
  o->font.orientation = orientation;
  o->font.weight = weight;
  o->font.italic = italic != 0;
  o->font.underline = underline != 0;
  // Text of another size or face covers another area, so the stored box no longer holds.
  o->boxKnown = false;
  return 1;
}

int WINAPI WGChangeString(WGGraphDesc* graph, int id, const char* text, int redraw) {
  ChartObject* o = findObject(graph, id);
  if (!hasText(o) || !text) return 0;
  o->text = text;
  o->boxKnown = false;
  invalidate(graph, redraw);
  return 1;
}

int WINAPI WGChangeTextColor(WGGraphDesc* graph, int id, int32_t colour) {
  ChartObject* o = findObject(graph, id);
  if (!hasText(o)) return 0;
  o->font.colour = colour;
  return 1;
}

int WINAPI WGGetFontOrient(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return hasText(o) ? o->font.orientation : 0;
}
int WINAPI WGGetFontWeight(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return hasText(o) ? o->font.weight : 0;
}
int WINAPI WGGetFontItal(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return hasText(o) ? o->font.italic : 0;
}
int WINAPI WGGetFontUnder(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return hasText(o) ? o->font.underline : 0;
}
int WINAPI WGGetFontSize(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return hasText(o) ? o->font.size : 0;
}
int WINAPI WGGetFontName(WGGraphDesc* graph, int id, char* face) {
  ChartObject* o = findObject(graph, id);
  if (!hasText(o) || !face) return 0;
  // The caller's buffer must hold 33 bytes: up to 32 characters and the closing zero, which
  // lstrcpynA counts in its limit.
  lstrcpynA(face, o->font.face.c_str(), 33);
  return 1;
}

// ---- Lines ----

int WINAPI WGSetLineStyle(WGGraphDesc* graph, HDC dc, int style, int width, int32_t colour) {
  if (!validGraph(graph)) return 0;
  lib().nextLine = LineStyle{style, width, colour};
  lib().nextLineSet = true;
  return 1;
}

int WINAPI WGChangeLineColor(WGGraphDesc* graph, int id, int32_t colour, int redraw) {
  ChartObject* o = findObject(graph, id);
  // Objects with text take their colour from the font, so the line setters refuse them. The
  // getters below have no such test and answer for any object.
  if (!o || hasText(o)) return 0;
  o->line.colour = colour;
  invalidate(graph, redraw);
  return 1;
}

int WINAPI WGChangeLineStyle(WGGraphDesc* graph, int id, int style, int redraw) {
  ChartObject* o = findObject(graph, id);
  if (!o || hasText(o)) return 0;
  o->line.style = style;
  invalidate(graph, redraw);
  return 1;
}

int WINAPI WGChangeLineWidth(WGGraphDesc* graph, int id, int width, int redraw) {
  ChartObject* o = findObject(graph, id);
  if (!o || hasText(o) || width < 0) return 0;
  o->line.width = width;
  invalidate(graph, redraw);
  return 1;
}

int32_t WINAPI WGGetLineColor(WGGraphDesc* graph, int id, int) {
  ChartObject* o = findObject(graph, id);
  return o ? o->line.colour : 0;
}
int WINAPI WGGetLineStyle(WGGraphDesc* graph, int id, int) {
  ChartObject* o = findObject(graph, id);
  return o ? o->line.style : 0;
}
int WINAPI WGGetLineWidth(WGGraphDesc* graph, int id, int) {
  ChartObject* o = findObject(graph, id);
  return o ? o->line.width : 0;
}

// ---- Axes ----

int WINAPI WGDrawXAxis(WGGraphDesc* graph, HDC dc, double tickStep, int a, int b) {
  return makeAxis(graph, dc, true, tickStep, a, b);
}

int WINAPI WGDrawYAxis(WGGraphDesc* graph, HDC dc, double tickStep, int a, int b) {
  return makeAxis(graph, dc, false, tickStep, a, b);
}

int WINAPI WGChangeAxisScale(WGGraphDesc* graph, int id, int scale, int redraw) {
  ChartObject* o = findObject(graph, id);
  if (!isAxis(o)) return 0;
  o->axis.scale = scale;
  invalidate(graph, redraw);
  return 1;
}

int WINAPI WGGetAxisScale(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return isAxis(o) ? o->axis.scale : 0;
}

int WINAPI WGChangeAxisRange(WGGraphDesc* graph, int id, double min, double max, int redraw) {
  ChartObject* o = findObject(graph, id);
  // An empty range is refused, but min may lie above max: 10 to 0 is stored as given.
  if (!isAxis(o) || !finite({min, max}) || min == max) return 0;
  o->axis.min = min;
  o->axis.max = max;
  invalidate(graph, redraw);
  return 1;
}

// Reads the range and crossing of an axis; each output may be null if the caller does not need it.
int WINAPI WGGetAxisRange(WGGraphDesc* graph, int id, double* min, double* max, double* intercept) {
  ChartObject* o = findObject(graph, id);
  if (!isAxis(o)) return 0;
  if (min) *min = o->axis.min;
  if (max) *max = o->axis.max;
  if (intercept) {
    // Without a crossing of its own an axis sits at the start of the other axis.
    double ic = o->axis.intercept;
    if (!o->axis.interceptSet) {
      int want = o->type == WG_XAXIS ? WG_YAXIS : WG_XAXIS;
      ic = 0;
      // Takes the first axis of the other direction in the object map's order. If the graph has
      // none, the intercept stays 0.
      for (auto& [oid, other] : graph->state->objects)
        if (other.type == want) {
          ic = other.axis.min;
          break;
        }
    }
    *intercept = ic;
  }
  return 1;
}

int WINAPI WGChangeAxisTicks(WGGraphDesc* graph, int id, double step, int a, int b) {
  ChartObject* o = findObject(graph, id);
  if (!isAxis(o) || !IsRealNumber(step)) return 0;
  o->axis.step = step;
  o->axis.tickA = a;
  o->axis.tickB = b;
  return 1;
}

int WINAPI WGGetAxisTicks(WGGraphDesc* graph, int id, double* step, int* a, int* b) {
  ChartObject* o = findObject(graph, id);
  if (!isAxis(o)) return 0;
  if (step) *step = o->axis.step;
  if (a) *a = o->axis.tickA;
  if (b) *b = o->axis.tickB;
  return 1;
}

int WINAPI WGChangeAxisIntercept(WGGraphDesc* graph, int id, double value, int redraw) {
  ChartObject* o = findObject(graph, id);
  if (!isAxis(o) || !IsRealNumber(value)) return 0;
  o->axis.intercept = value;
  // Without this flag WGGetAxisRange would ignore the stored value and report the start of the
  // other axis instead.
  o->axis.interceptSet = true;
  invalidate(graph, redraw);
  return 1;
}

int WINAPI WGLabelAxis(WGGraphDesc* graph, HDC dc, int axisId, int pos, int16_t format, int p1,
                       int p2, int p3) {
  if (!isAxis(findObject(graph, axisId))) return 0;
  ChartObject* o = create(graph, dc, WG_LABELS);
  if (!o) return 0;
  // This link is what makes WGDeleteObject remove the labels together with their axis. Titles are
  // tied to their axis in the same way.
  o->ownerAxis = axisId;
  o->pos = pos;
  o->labelFormat = format;
  o->labelP1 = p1;
  o->labelP2 = p2;
  o->labelP3 = p3;
  return o->id;
}

int WINAPI WGChangeLabelsPos(WGGraphDesc* graph, int id, int pos) {
  ChartObject* o = findObject(graph, id);
  if (!o || o->type != WG_LABELS) return 0;
  o->pos = pos;
  return 1;
}

int WINAPI WGChangeLabelsFormat(WGGraphDesc* graph, int id, int16_t format) {
  ChartObject* o = findObject(graph, id);
  if (!o || o->type != WG_LABELS) return 0;
  o->labelFormat = format;
  // Another format can change how much room the labels take, so the stored box is dropped.
  o->boxKnown = false;
  return 1;
}

int WINAPI WGTitleAxis(WGGraphDesc* graph, HDC dc, int axisId, int pos, const char* text) {
  if (!text || !isAxis(findObject(graph, axisId))) return 0;
  ChartObject* o = create(graph, dc, WG_TITLE);
  if (!o) return 0;
  o->ownerAxis = axisId;
  o->pos = pos;
  o->text = text;
  return o->id;
}

// Grids are settings of the axis and not objects of their own, so the result is 1 rather than a
// new id. No repaint is requested here, unlike in WGToggleGrid.
int WINAPI WGDrawGrid(WGGraphDesc* graph, int axisId, int kind) {
  ChartObject* o = findObject(graph, axisId);
  if (!isAxis(o)) return 0;
  o->axis.gridKind = kind;
  o->axis.gridOn = gridShown(kind);
  // Drawn with the line set for the next object, as every other line; without one, dotted in
  // the axis's colour.
  o->axis.gridLine = lib().nextLineSet ? lib().nextLine : LineStyle{2, 1, o->line.colour};
  return 1;
}

int WINAPI WGToggleGrid(WGGraphDesc* graph, int axisId, int kind, int on) {
  ChartObject* o = findObject(graph, axisId);
  if (!isAxis(o)) return 0;
  o->axis.gridKind = kind;
  // Both conditions must hold: switching on with WG_GRID_NONE still leaves the grid off. The
  // grid's line is kept from before.
  o->axis.gridOn = on != 0 && gridShown(kind);
  invalidate(graph, 1);
  return 1;
}

// ---- Curves ----

int WINAPI WGLineMarkerPlot(WGGraphDesc* graph, HDC dc, int dataSet, int mode, int32_t markerColour,
                            int markerSize, int markerParam) {
  if (!lib().dataSets.count(dataSet) || !validGraph(graph)) return 0;
  ChartObject* o = create(graph, dc, WG_CURVE);
  if (!o) return 0;
  WGGraphState& s = *graph->state;
  o->dataSet = dataSet;
  o->plotType = 3;
  o->markerColour = markerColour;
  o->markerSize = markerSize;
  o->markerParam = markerParam;
  if (s.scaleSet) {
    o->scaleX = s.currentX;
    o->scaleY = s.currentY;
  } else {
    // Without a scaling of its own the curve takes the axes made last.
    if (ChartObject* x = findObject(graph, s.lastX)) o->scaleX = x->axis;
    if (ChartObject* y = findObject(graph, s.lastY)) o->scaleY = y->axis;
  }
  // Set in both cases, because default scalings that were not copied from an axis need the right
  // direction as well.
  o->scaleX.isX = true;
  o->scaleY.isX = false;
  ConnectAxes(graph);
  return o->id;
}

int WINAPI WGConnectCurveAxes(WGGraphDesc* graph, int id, int xAxis, int yAxis) {
  ChartObject* o = findObject(graph, id);
  ChartObject* x = findObject(graph, xAxis);
  ChartObject* y = findObject(graph, yAxis);
  // The directions are checked one by one, so passing the two axis ids in swapped order is
  // refused.
  if (!o || o->type != WG_CURVE || !x || x->type != WG_XAXIS || !y || y->type != WG_YAXIS) return 0;
  o->xAxis = xAxis;
  o->yAxis = yAxis;
  return 1;
}

// Gives texts and shapes a pair of axes without changing their coordinates or mode. A text made in
// page coordinates can be connected here and then moved to axis values with WGChangeObjectCoord.
int WINAPI WGConnectObjectAxes(WGGraphDesc* graph, int id, int xAxis, int yAxis) {
  ChartObject* o = findObject(graph, id);
  ChartObject* x = findObject(graph, xAxis);
  ChartObject* y = findObject(graph, yAxis);
  if (!o || !placedFreely(o) || !x || x->type != WG_XAXIS || !y || y->type != WG_YAXIS) return 0;
  o->xAxis = xAxis;
  o->yAxis = yAxis;
  return 1;
}

int WINAPI WGChangePlotType(WGGraphDesc* graph, int id, int type) {
  ChartObject* o = findObject(graph, id);
  // Only plot types 3 and 4 are accepted; WGLineMarkerPlot starts its curves with 3.
  if (!isCurve(o) || (type != 3 && type != 4)) return 0;
  o->plotType = type;
  return 1;
}

int WINAPI WGChangeMarkerType(WGGraphDesc* graph, int id, int type, int size, int param) {
  ChartObject* o = findObject(graph, id);
  if (!isCurve(o) || type < 0 || size < 0) return 0;
  o->markerType = type;
  o->markerSize = size;
  o->markerParam = param;
  return 1;
}

int WINAPI WGChangeMarkerColor(WGGraphDesc* graph, int id, int32_t colour) {
  ChartObject* o = findObject(graph, id);
  if (!isCurve(o)) return 0;
  o->markerColour = colour;
  return 1;
}

int32_t WINAPI WGGetMarkerColor(WGGraphDesc* graph, int id) {
  ChartObject* o = findObject(graph, id);
  return isCurve(o) ? o->markerColour : 0;
}

int WINAPI WGGetMarkerType(WGGraphDesc* graph, int id, int* type, int* param, int* size) {
  ChartObject* o = findObject(graph, id);
  if (!isCurve(o)) return 0;
  if (type) *type = o->markerType;
  if (param) *param = o->markerParam;
  if (size) *size = o->markerSize;
  return 1;
}

int WINAPI WGChangeObjFill(WGGraphDesc* graph, int id, int fill) {
  ChartObject* o = findObject(graph, id);
  if (!isCurve(o)) return 0;
  o->fill = fill != 0;
  return 1;
}

int WINAPI WGToggleSpline(WGGraphDesc* graph, int id, int on) {
  ChartObject* o = findObject(graph, id);
  if (!isCurve(o)) return 0;
  o->spline = on != 0;
  return 1;
}

int WINAPI WGReconnectDataSet(WGGraphDesc* graph, int id, int dataSet) {
  ChartObject* o = findObject(graph, id);
  // Polylines are left out, since they hold their own points and have no data set to exchange.
  if (!o || o->type != WG_CURVE || !lib().dataSets.count(dataSet)) return 0;
  o->dataSet = dataSet;
  // The table has to follow the curve's new data set before the window is painted again.
  RefreshDataSetTable(graph);
  invalidate(graph, 1);
  return 1;
}

namespace {
// Common part of both polyline calls. The style arguments are written straight into the object and
// so take the place of any line it was created with.
int makePolyline(WGGraphDesc* graph, HDC dc, bool norm, int xAxis, int yAxis, const double* x,
                 const double* y, int count, int lineStyle, int32_t lineColour, int lineWidth,
                 int markerSize, int32_t markerColour, int markerType, int markerParam) {
  if (!x || !y || count < 1) return 0;
  ChartObject* o = create(graph, dc, WG_POLYLINE);
  if (!o) return 0;
  o->norm = norm;
  o->xAxis = xAxis, o->yAxis = yAxis;
  // The points are copied, so the caller may free or reuse its arrays after the call. Both must
  // hold at least count values.
  o->xs.assign(x, x + count);
  o->ys.assign(y, y + count);
  o->line = LineStyle{lineStyle, lineWidth, lineColour};
  o->markerSize = markerSize;
  o->markerColour = markerColour;
  o->markerType = markerType;
  o->markerParam = markerParam;
  return o->id;
}
}  // namespace

int WINAPI WGPolylineX(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, const double* x,
                       const double* y, int count, int lineStyle, int32_t lineColour, int lineWidth,
                       int markerSize, int32_t markerColour, int markerType, int markerParam, int,
                       int) {
  if (!isAxis(findObject(graph, xAxis)) || !isAxis(findObject(graph, yAxis))) return 0;
  return makePolyline(graph, dc, false, xAxis, yAxis, x, y, count, lineStyle, lineColour, lineWidth,
                      markerSize, markerColour, markerType, markerParam);
}

int WINAPI WGPolylineNormX(WGGraphDesc* graph, HDC dc, const double* x, const double* y, int count,
                           int lineStyle, int32_t lineColour, int lineWidth, int markerSize,
                           int32_t markerColour, int markerType, int markerParam, int, int) {
  // Zero serves as the id for no axis, since the points are page coordinates.
  return makePolyline(graph, dc, true, 0, 0, x, y, count, lineStyle, lineColour, lineWidth,
                      markerSize, markerColour, markerType, markerParam);
}

// Creates a legend at one page position and copies all the caller's tables into it. The curve
// entries, the names and the values are each optional.
int WINAPI WGAutoLegendX(WGGraphDesc* graph, HDC dc, double x, double y, int32_t borderColour,
                         int borderWidth, int option, int32_t backgroundColour, int lastParam,
                         HGLOBAL legendData, const char* names, const int32_t* values) {
  if (!finite({x, y})) return 0;
  ChartObject* o = create(graph, dc, WG_LEGEND);
  if (!o) return 0;
  o->norm = true;
  o->x1 = x, o->y1 = y;
  LegendData& lg = o->legend;
  lg.border = borderColour;
  lg.borderWidth = borderWidth;
  lg.option = option;
  lg.background = backgroundColour;
  lg.lastParam = lastParam;
  if (legendData) {
    // 42-byte entries; each read only up to its own end.
    size_t size = GlobalSize(legendData);
    if (const char* p = static_cast<const char*>(GlobalLock(legendData))) {
      // An entry is taken only if it fits whole: a block of 85 bytes gives entries at 0 and 42 and
      // stops at 84. At most 60 are read, each cut at its zero byte or after 41 characters.
      for (size_t at = 0; at + 42 <= size && lg.curveNames.size() < 60; at += 42)
        lg.curveNames.emplace_back(p + at, strnlen(p + at, 41));
      GlobalUnlock(legendData);
    }
  }
  // Adds 32 pairs whatever is passed, which keeps the two lists equally long. When given, names
  // must consist of 32 slots of 256 bytes and values of 32 numbers; a missing table yields empty
  // strings or -1.
  for (int i = 0; i < 32; ++i) {
    lg.fileNames.push_back(names ? std::string(names + 256 * i, strnlen(names + 256 * i, 255))
                                 : std::string());
    lg.firstEntries.push_back(values ? values[i] : -1);
  }
  return o->id;
}

// ---- Shapes ----

namespace {
// Common start of the shape calls: validates, creates and places the object, then leaves colours,
// fills and arrow heads to the caller. Null means that nothing was added to the graph.
ChartObject* makeShape(WGGraphDesc* graph, HDC dc, int type, bool norm, int xAxis, int yAxis,
                       double x1, double y1, double x2, double y2) {
  if (!finite({x1, y1, x2, y2})) return nullptr;
  if (!norm && (!isAxis(findObject(graph, xAxis)) || !isAxis(findObject(graph, yAxis))))
    return nullptr;
  ChartObject* o = create(graph, dc, type);
  if (!o) return nullptr;
  o->norm = norm;
  // Axis ids are kept only for shapes in axis values, so a page shape never points to an axis.
  o->xAxis = norm ? 0 : xAxis;
  o->yAxis = norm ? 0 : yAxis;
  o->x1 = x1, o->y1 = y1, o->x2 = x2, o->y2 = y2;
  return o;
}
}  // namespace

int WINAPI WGEllipse(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1,
                     double x2, double y2, int32_t colour, int lineParam, int fill, int) {
  ChartObject* o = makeShape(graph, dc, WG_ELLIPSE, false, xAxis, yAxis, x1, y1, x2, y2);
  if (!o) return 0;
  // Replaces just the colour; the line's style and width stay as newObject left them.
  o->line.colour = colour;
  o->lineParam = lineParam;
  o->fillFlag = fill;
  return o->id;
}

int WINAPI WGEllipseNorm(WGGraphDesc* graph, HDC dc, double x1, double y1, double x2, double y2,
                         int32_t colour, int lineParam, int fill, int) {
  ChartObject* o = makeShape(graph, dc, WG_ELLIPSE, true, 0, 0, x1, y1, x2, y2);
  if (!o) return 0;
  o->line.colour = colour;
  o->lineParam = lineParam;
  o->fillFlag = fill;
  return o->id;
}

int WINAPI WGRectangle(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1,
                       double x2, double y2, int32_t lineColour, int mode, int fill,
                       int32_t fillColour) {
  ChartObject* o = makeShape(graph, dc, WG_RECTANGLE, false, xAxis, yAxis, x1, y1, x2, y2);
  if (!o) return 0;
  o->line.colour = lineColour;
  o->lineParam = mode;
  o->fillFlag = fill;
  o->fillColour = fillColour;
  return o->id;
}

int WINAPI WGArrow(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1,
                   double x2, double y2, int headLength, int headWidth, int headStart, int headEnd,
                   int v) {
  ChartObject* o = makeShape(graph, dc, WG_ARROW, false, xAxis, yAxis, x1, y1, x2, y2);
  if (!o) return 0;
  o->headLength = headLength;
  o->headWidth = headWidth;
  o->headStart = headStart;
  o->headEnd = headEnd;
  o->headFilled = v;
  return o->id;
}

int WINAPI WGLine(WGGraphDesc* graph, HDC dc, int xAxis, int yAxis, double x1, double y1, double x2,
                  double y2) {
  ChartObject* o = makeShape(graph, dc, WG_LINE, false, xAxis, yAxis, x1, y1, x2, y2);
  // A plain line has no colour or style arguments, so it keeps the line it was created with.
  return o ? o->id : 0;
}

}  // extern "C"
