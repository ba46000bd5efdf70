// The graph frame's object lists: adding axes, curves, polylines, legend, texts and markers,
// finding them again by id or charting handle, their drawing attributes, and clearing them.
#include "../core/TraceLog.h"
#include "CurveSymbols.h"
#include "GrafikDaten.h"
#include "GrafikShapes.h"
#include "GraphWin2D.h"

#include <PumpMessages.h>
#include <ZoSSFont.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// How long ClearGraphObjects waits for a held left button before it goes on.
constexpr DWORD kButtonWaitMs = 3000;

// Every axis (X before Y, pairs in list order) with the id.
template <class F>
void forEachAxis(k_GraphWin2D::ListNode* pairs, int32_t id, F f) {
  // Goes on after a match, because the X axis copies made by AddYAxisPair share one id. A setting
  // for axis 0 therefore reaches the X axis of each pair.
  for (auto* n = pairs; n; n = n->next) {
    auto* pair = static_cast<k_AchsenPaar*>(n->object);
    if (!pair) continue;
    if (pair->GetXAxis() && pair->GetXAxis()->kind == id) f(pair->GetXAxis());
    if (pair->GetYAxis() && pair->GetYAxis()->kind == id) f(pair->GetYAxis());
  }
}

// Applies f to each curve with this tag, while FindCurve stops at the first one.
template <class F>
void forEachCurve(k_GraphWin2D::ListNode* curves, int32_t id, F f) {
  for (auto* n = curves; n; n = n->next) {
    auto* c = static_cast<k_Kurve*>(n->object);
    if (c && c->GetTag() == id) f(c);
  }
}
}  // namespace

// Appends at the end, so list order is the order of adding. It fails just for a null object, and
// the caller then still owns what it tried to add.
bool k_GraphWin2D::AppendToList(void* object, ListNode*& head) {
  if (!object) return false;
  auto* node = new ListNode;
  node->object = object;
  // Walking the links instead of the nodes lets an empty list need no special case: the new node
  // is written to whichever link is null, the head included.
  ListNode** tail = &head;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return true;
}

// The list holds void pointers, through which no destructor could run, so the caller supplies a
// deleter that casts back to the stored type. The next node is read before its predecessor is
// freed.
void k_GraphWin2D::clearList(ListNode*& head, void (*deleter)(void*)) {
  while (head) {
    ListNode* next = head->next;
    if (head->object) deleter(head->object);
    delete head;
    head = next;
  }
}

// ---- axes ----

bool k_GraphWin2D::AddAxisPair(int32_t xDirection, int32_t xId, double xMin, double xMax,
                               int32_t xSide, int32_t yDirection, int32_t yId, double yMin,
                               double yMax, int32_t ySide) {
  // Two axes per pair. ClearGraphObjects resets the counter to -1, which is how AddYAxisPair
  // recognises that no pair was added since.
  LastAxisId += 2;
  auto* y = new k_Achse(yDirection, yId, yMin, yMax, ySide);
  auto* x = new k_Achse(xDirection, xId, xMin, xMax, xSide);
  x->frameLow = xMin, x->frameHigh = xMax;
  y->frameLow = yMin, y->frameHigh = yMax;
  auto* pair = new k_AchsenPaar(x, y);
  if (AppendToList(pair, AxisPairList)) return true;
  delete pair;
  return false;
}

bool k_GraphWin2D::AddYAxisPair(int32_t yDirection, int32_t yId, double yMin, double yMax,
                                int32_t ySide) {
  // Adds a further Y axis to a graph that already has its X axis 0; AddAxisPair must have run
  // first.
  k_Achse* x0 = FindAxis(0);
  if (!x0 || LastAxisId == -1) return false;
  LastAxisId += 2;
  auto* y = new k_Achse(yDirection, yId, yMin, yMax, ySide);
  y->frameLow = yMin, y->frameHigh = yMax;
  // The new pair gets its own copy of the X axis under the same id. Limits, line, scale type and
  // ticks are copied here; labels, title and grid are not, so these reach the copy through setters
  // called after this one.
  auto* x = new k_Achse(x0->orientation, x0->kind, x0->min, x0->max, x0->side);
  x->line = x0->line;
  x->frameLow = x0->frameLow, x->frameHigh = x0->frameHigh;
  x->scaleType = x0->scaleType;
  x->axisNumber = x0->axisNumber;
  x->tickStep = x0->tickStep, x->tickA = x0->tickA, x->tickB = x0->tickB;
  auto* pair = new k_AchsenPaar(x, y);
  if (AppendToList(pair, AxisPairList)) return true;
  delete pair;
  return false;
}

bool k_GraphWin2D::SetAxisStyle(int32_t axisId, int32_t position, int32_t tickStep,
                                int32_t minorTick, int32_t colour, int32_t lineStyle,
                                int32_t lineWidth, int32_t scaleType, int16_t scaleMode, double min,
                                double max, uint8_t labelsShown) {
  forEachAxis(AxisPairList, axisId, [&](k_Achse* a) {
    // X axes accept the positions 0, 3 and 4, Y axes 1, 2 and 3. Anything else falls back to 3, so
    // position 4 given for a Y axis is stored as 3.
    bool ok = a->IsXAxis() ? (position == 0 || position == 3 || position == 4)
                           : (position == 1 || position == 2 || position == 3);
    a->tickA = ok ? position : 3;
    a->tickStep = double(tickStep);
    a->tickB = minorTick;
    a->line.lineColour = colour, a->line.lineStyle = lineStyle, a->line.lineWidth = lineWidth;
    a->scaleType = scaleType;
    a->axisNumber = scaleMode;
    // Both pairs of limits are set alike. The zoom in mouseLeftUp overwrites the frame limits
    // alone and leaves min and max as they are.
    a->frameLow = min, a->frameHigh = max;
    a->min = min, a->max = max;
    a->texts[2] = labelsShown ? "1" : "";
  });
  // True is returned even if no axis has the id; the same holds for the other axis setters.
  return true;
}

bool k_GraphWin2D::SetAxisLabelStyle(int32_t axisId, int32_t position, int32_t colour,
                                     int32_t styleFlags, int32_t size, const char* face,
                                     int16_t format, int32_t value1, int32_t value2,
                                     const char* formatText) {
  forEachAxis(AxisPairList, axisId, [&](k_Achse* a) {
    k_Label* l = a->GetLabels();
    l->labelPos = position;
    l->textColour = colour;
    l->styleFlags = styleFlags;
    l->fontSize = size;
    // A null face or format text keeps the current one. lstrcpynA cuts a long face name to the
    // field and still ends it with a zero.
    if (face) lstrcpynA(l->faceName, face, sizeof l->faceName);
    l->labelFormat = format;
    l->labelP1 = value1, l->labelP2 = value2;
    if (formatText) l->text = formatText;
    // The axis title takes over size and style flags from the labels, but not their colour or
    // face.
    k_Titel* t = a->GetTitle();
    t->fontSize = size;
    t->styleFlags = styleFlags;
  });
  return true;
}

bool k_GraphWin2D::SetAxisGrid(int32_t axisId, int32_t kind, int32_t colour, int32_t lineStyle,
                               int32_t lineWidth) {
  forEachAxis(AxisPairList, axisId, [&](k_Achse* a) {
    k_Gitter* g = a->GetGrid();
    g->gridKind = kind;
    g->line.lineColour = colour, g->line.lineStyle = lineStyle, g->line.lineWidth = lineWidth;
  });
  return true;
}

bool k_GraphWin2D::SetAxisTitle(int32_t axisId, int32_t selector, const char* title,
                                const char* shortTitle) {
  forEachAxis(AxisPairList, axisId, [&](k_Achse* a) {
    k_Titel* t = a->GetTitle();
    t->titlePos = selector;
    // Unlike in SetAxisLabelStyle, a null pointer here empties the text.
    t->text = title ? title : "";
    t->unit = shortTitle ? shortTitle : "";
  });
  return true;
}

void k_GraphWin2D::AddAxisQuantity(int32_t axisIndex, uint16_t quantity) {
  // Each of the axes 0 to 4 has a row of slots in which 0 marks a free one, which is why quantity
  // 0 is refused. The row fills from the front, so meeting a free slot proves the quantity is not
  // in it yet. When the row is full, a new quantity is dropped without notice.
  if (axisIndex < 0 || axisIndex > 4 || quantity == 0) return;
  for (uint16_t& slot : AxisQuantities[axisIndex]) {
    if (slot == quantity) return;
    if (slot == 0) {
      slot = quantity;
      return;
    }
  }
}

uint16_t k_GraphWin2D::GetAxisQuantity(int32_t axisIndex, int32_t slot) const {
  // An index out of range gives 0, the same as an empty slot, so a caller can read on until the
  // first 0.
  if (axisIndex < 0 || axisIndex > 4 || slot < 0 || slot > 9) return 0;
  return AxisQuantities[axisIndex][slot];
}

// An unknown axis counts as not logarithmic.
bool k_GraphWin2D::IsAxisLogarithmic(int32_t axisId) {
  k_Achse* a = FindAxis(axisId);
  return a && a->scaleType == 1;
}

// ---- curves and polylines ----

bool k_GraphWin2D::AddCurve(HGLOBAL x, HGLOBAL y, int32_t count, HGLOBAL z, int32_t zCount, int32_t,
                            int32_t yAxisId, int32_t curveId, int16_t kind) {
  k_Achse* xAxis = nullptr;
  // The curve is bound to the X axis paired with its Y axis, not to the first X axis found. The X
  // axis id in the parameter list is unnamed and has no effect.
  k_Achse* yAxis = FindAxis(yAxisId, &xAxis);
  if (!yAxis || !xAxis) return false;
  auto* data = new k_Daten("Data", x, y, count, z, zCount);
  auto* curve = new k_Kurve(data, xAxis, yAxis, "Kurve", kind, curveId);
  if (!AppendToList(curve, CurveList)) {
    delete curve;
    return false;
  }
  // Counts the curves added. It is independent of curveId, which the caller chooses and by which
  // the curve is found again.
  ++LastCurveId;
  return true;
}

bool k_GraphWin2D::AddPolyline(HGLOBAL x, HGLOBAL y, int32_t count, int32_t, int32_t yAxisId,
                               int32_t id, int16_t kind) {
  k_Achse* xAxis = nullptr;
  k_Achse* yAxis = FindAxis(yAxisId, &xAxis);
  if (!yAxis || !xAxis) return false;
  auto* data = new k_Daten("Data", x, y, count, nullptr, 0);
  auto* line = new k_Polyline(data, xAxis, yAxis, "Polyline", kind, id);
  // Polylines share ObjectList with the legend, so code that walks this list has to check what
  // kind of object it meets.
  if (AppendToList(line, ObjectList)) return true;
  delete line;
  return false;
}

bool k_GraphWin2D::SetCurveStyle(int32_t curveId, int32_t markerType, int32_t value1,
                                 int32_t value2, int32_t value3, int32_t lineColour,
                                 int32_t lineStyle, int32_t lineWidth) {
  // The marker type and value1 are translated together into the chart's type and fill, once for
  // all curves with the id.
  const ChartMarker marker = ChartMarkerOf(markerType, value1);
  forEachCurve(CurveList, curveId, [&](k_Kurve* c) {
    c->markerType = marker.type;
    c->markerParam = marker.fill;
    c->markerSize = value2;
    c->markerColour = value3;
    c->line.lineColour = lineColour, c->line.lineStyle = lineStyle, c->line.lineWidth = lineWidth;
  });
  return true;
}

bool k_GraphWin2D::SetPolylineStyle(int32_t id, int32_t markerType, int32_t value1, int32_t value2,
                                    int32_t lineColour, int32_t lineStyle, int32_t lineWidth) {
  const ChartMarker marker = ChartMarkerOf(markerType, value1);
  for (auto* n = ObjectList; n; n = n->next) {
    // The cast filters the legend and other objects out of the shared list; it also yields null
    // for an empty node.
    auto* p = dynamic_cast<k_Polyline*>(static_cast<k_GrafikObjekt*>(n->object));
    if (!p || p->GetTag() != id) continue;
    p->markerType = marker.type;
    p->markerParam = marker.fill;
    p->markerSize = value2;
    p->line.lineColour = lineColour, p->line.lineStyle = lineStyle, p->line.lineWidth = lineWidth;
  }
  return true;
}

bool k_GraphWin2D::SetCurveInfo(int32_t curveId, int32_t measApp, const char* name,
                                uint16_t xQuantity, uint8_t xSelector1, int32_t xNumber,
                                uint8_t xSelector2, const char* xLabel, uint16_t yQuantity,
                                uint8_t ySelector1, int32_t yNumber, uint8_t ySelector2,
                                const char* yLabel) {
  // Indexing CurveInfos creates a missing entry, so the check keeps an unknown id from leaving one
  // behind. In the arrays, index 0 is for X and 1 for Y.
  if (FindCurve(curveId)) {
    CurveInfo& info = CurveInfos[curveId];
    info.measApp = measApp;
    info.quantity[0] = xQuantity, info.quantity[1] = yQuantity;
    info.selector1[0] = xSelector1, info.selector1[1] = ySelector1;
    info.number[0] = xNumber, info.number[1] = yNumber;
    info.selector2[0] = xSelector2, info.selector2[1] = ySelector2;
  }
  forEachCurve(CurveList, curveId, [&](k_Kurve* c) {
    // A null name keeps the old one, whereas null labels become empty. The name is cut at 255
    // bytes; the Y label at 39 characters, since the count of 40 includes the closing zero.
    if (name) c->name.assign(name, strnlen(name, 255));
    lstrcpynA(c->argumentText, xLabel ? xLabel : "", sizeof c->argumentText);
    lstrcpynA(c->functionText, yLabel ? yLabel : "", 40);
  });
  return true;
}

// Replaces the data set of a curve while the curve with its style and axes stays. With an unknown
// id it returns before any data set is made from the blocks.
bool k_GraphWin2D::SetCurveData(int32_t curveId, HGLOBAL x, HGLOBAL y, int32_t count, HGLOBAL z,
                                int32_t zCount) {
  k_Kurve* c = FindCurve(curveId);
  if (!c) return false;
  auto* data = new k_Daten("Daten", x, y, count, z, zCount);
  // Without points (no blocks, or blocks that do not hold them) the curve gets an empty data set
  // of the charting library's own, not none: it would still name the one freed below.
  if (!data->GetHandle()) {
    delete data;
    data = new k_Daten("Daten", nullptr, nullptr, 0);
  }
  c->ReconnectDataSet(data);
  return true;
}

// Detaches the curve from its memory blocks. The old data set forgets them first, so that
// replacing it does not unlock blocks whose locks may be gone already.
bool k_GraphWin2D::EmptyCurveData(int32_t curveId) {
  k_Kurve* c = FindCurve(curveId);
  if (!c) return false;
  if (k_Daten* old = c->GetData()) old->ForgetBlocks();
  return SetCurveData(curveId, nullptr, nullptr, 0);
}

namespace {

// Whether n doubles at `data`, locked through `held`, lie in what `block` holds now.
bool HeldBy(const double* data, int32_t n, HGLOBAL held, HGLOBAL block) {
  // An array that is absent or has no points needs no block, so it counts as held.
  if (!data || n <= 0) return true;
  if (!block || held != block) return false;
  // Locking gives the block's present address and unlocking at once restores the lock count. A
  // block that has moved shows another address, and one that cannot be locked gives null, which
  // differs from `data`.
  const void* p = GlobalLock(block);
  if (p) GlobalUnlock(block);
  // The size check catches a block that shrank in place: 800 bytes hold 100 doubles, so a data set
  // of 120 points no longer fits.
  return p == data && GlobalSize(block) / sizeof(double) >= size_t(n);
}

}  // namespace

bool k_GraphWin2D::FollowCurveData(int32_t curveId, HGLOBAL x, HGLOBAL y, int32_t count, HGLOBAL z,
                                   int32_t zCount) {
  // Called with the blocks as they are now, it renews the curve's data set just if the memory
  // behind the old one has changed.
  k_Kurve* c = FindCurve(curveId);
  if (!c) return false;
  k_Daten* old = c->GetData();
  // A data set that did not lock its blocks here has no address that could go stale, so nothing is
  // to be done.
  if (!old || !old->lockedHere) return true;
  // All three arrays are checked with the counts of the old data set, that is, for the points the
  // curve refers to at present.
  if (HeldBy(old->xData, old->count, old->xHandle, x) &&
      HeldBy(old->yData, old->count, old->yHandle, y) &&
      HeldBy(old->zData, old->zCount, old->zHandle, z))
    return true;
  // The arrays unlock a block wholly before they move or free it: the old data set has no lock
  // left to give back, and its handles may name other blocks by now.
  old->ForgetBlocks();
  return SetCurveData(curveId, x, y, count, z, zCount);
}

bool k_GraphWin2D::HasCurve(int32_t curveId) { return FindCurve(curveId) != nullptr; }

// A curve that does not exist is passed over and still gives true.
bool k_GraphWin2D::RedrawCurve(int32_t curveId, uint8_t erase) {
  if (k_Kurve* c = FindCurve(curveId)) c->Redraw(true, erase != 0);
  return true;
}

// ---- legend, texts, title ----

bool k_GraphWin2D::AddLegend(HGLOBAL names, const char labels[32][256], const int32_t values[32],
                             double x, double y, double unused1, double unused2, int32_t unused3,
                             int32_t, int32_t borderColour, int32_t borderWidth, int32_t option,
                             int32_t backgroundColour, int32_t fontSize) {
  if (!names) return false;
  // A graph has at most one legend. It is searched for by object type 3 and then by class, so that
  // a k_Legend reporting another type is found as well.
  for (auto* n = ObjectList; n; n = n->next)
    if (n->object && static_cast<k_GrafikObjekt*>(n->object)->GetObjectType() == 3) return false;
  for (auto* n = ObjectList; n; n = n->next)
    if (dynamic_cast<k_Legend*>(static_cast<k_GrafikObjekt*>(n->object))) return false;
  auto* legend = new k_Legend(names, labels, values, x, y, unused1, unused2, borderColour,
                              borderWidth, option, backgroundColour, unused3, fontSize);
  // Cast before it is stored, because the void pointer loses the type and readers of ObjectList
  // cast back to k_GrafikObjekt. The legend takes over `names` when this succeeds; on failure the
  // handle is taken out of it before the delete and stays with the caller.
  if (AppendToList(static_cast<k_GrafikObjekt*>(legend), ObjectList)) return true;
  legend->legendData = nullptr;  // not taken over
  delete legend;
  return false;
}

bool k_GraphWin2D::AddText(const char* text, double x, double y, uint8_t, int32_t xAxisId,
                           int32_t yAxisId, int32_t angle, int32_t styleFlags, int32_t size,
                           const char* face, COLORREF colour, int32_t) {
  k_Achse* xAxis = nullptr;
  k_Achse* yAxis = nullptr;
  // Both ids at 0 mean a text in normalized units. As 0 is also the id of the X axis, a text tied
  // to X axis 0 is recognised by its Y axis: the ids 0 and 2 give a related text.
  bool related = xAxisId != 0 || yAxisId != 0;
  if (related) {
    xAxis = FindAxis(xAxisId);
    yAxis = FindAxis(yAxisId);
    if (!xAxis || !yAxis) return false;
  }
  // Counted after the axis check, so a refused text uses up no id.
  ++LastTextId;
  // Made at the graph's first paint; a text added later is created inside the draw bracket.
  auto* t = new k_Text(LastTextId, related ? 1 : 0, text ? text : "", x, y, false, 0, angle, xAxis,
                       yAxis, styleFlags, size, face ? face : "", int32_t(colour));
  if (AppendToList(static_cast<k_GrafikObjekt*>(t), TextList)) return true;
  delete t;
  return false;
}

void k_GraphWin2D::AddGraphTitle(const char* title, const char* face, COLORREF colour,
                                 int32_t styleFlags, int32_t size) {
  // Titles and texts share one counter and one list. A title added first after a clear gets id 0,
  // which the mouse code neither drags nor opens for editing.
  ++LastTextId;
  auto* t =
      new k_GraphTitel(LastTextId, title ? title : "", face, int32_t(colour), styleFlags, size);
  if (!AppendToList(static_cast<k_GrafikObjekt*>(t), TextList)) delete t;
}

// ---- markers ----

bool k_GraphWin2D::AddMarker(k_VisObjectMarker* overlay, double x, double y, int32_t,
                             int32_t yAxisId, const char* text, int32_t symbolSize,
                             int32_t symbolColour, int32_t symbolFill) {
  // Markers are tied to X axis 0 whatever X id is passed; just the Y axis can be chosen.
  k_Achse* xAxis = FindAxis(0);
  k_Achse* yAxis = FindAxis(yAxisId);
  if (!xAxis || !yAxis) return false;
  // The label object comes from a hook. If the hook is not set or returns null, the marker is
  // refused and nothing is left to free.
  auto create = GetGraphFrameHooks().CreateGraphMarkerLabel;
  k_GraphMarkerLabel* label = create ? create(overlay) : nullptr;
  if (!label) return false;
  label->SetAnchor(x, y, xAxis, yAxis, text);
  label->SetLabelStyle(symbolSize, symbolColour, symbolFill);
  label->CreateArrow();
  label->CreateFrame();
  label->CreateText(text);
  // MarkerList holds k_MarkerLabel pointers; the hit test in the mouse code and the deleter in
  // ClearGraphObjects cast back to exactly this type.
  if (AppendToList(static_cast<k_MarkerLabel*>(label), MarkerList)) return true;
  delete label;
  return false;
}

bool k_GraphWin2D::AddDataMarker(k_VisObjectMarkerExtended* overlay, double x, double y, int32_t,
                                 int32_t yAxisId, const char* text, int32_t, int32_t, int32_t,
                                 int32_t channel) {
  // In hidden mode no label is made, yet the call counts as successful.
  if (HiddenMode) return true;
  k_Achse* xAxis = FindAxis(0);
  k_Achse* yAxis = FindAxis(yAxisId);
  if (!xAxis || !yAxis) return false;
  auto create = GetGraphFrameHooks().CreateDataMarkerLabel;
  k_DataMarkerLabel* label = create ? create(overlay) : nullptr;
  if (!label) return false;
  label->showFrame = false;
  label->movable = false;
  label->SetAnchor(x, y, xAxis, yAxis, text, channel);
  // Loaded after the defaults above, so the settings can replace them. The special type below then
  // has the last word: type 1 shows neither frame nor text, types 2 and 3 show the text without a
  // frame, and other types keep what was loaded.
  label->LoadLabelSettings();
  int32_t type = label->GetSpecialType();
  if (type == 1) {
    label->showFrame = false;
    label->showText = false;
  } else if (type == 2 || type == 3) {
    label->showFrame = false;
    label->showText = true;
  }
  label->CreateObjects(text);
  // Kept apart from MarkerList, which is the list the mouse code searches, so these labels cannot
  // be picked up or given a context menu there.
  if (AppendToList(static_cast<k_MarkerLabel*>(label), FileMarkerList)) return true;
  delete label;
  return false;
}

// ---- lookups ----

k_Achse* k_GraphWin2D::FindAxis(int32_t axisId, k_Achse** partner) const {
  // Returns the first axis with the id; for 0 that is the X axis of the first pair, not one of its
  // copies. `partner` receives the other axis of the same pair and is left untouched when nothing
  // is found.
  for (auto* n = AxisPairList; n; n = n->next) {
    auto* pair = static_cast<k_AchsenPaar*>(n->object);
    if (!pair) continue;
    if (pair->GetXAxis() && pair->GetXAxis()->kind == axisId) {
      if (partner) *partner = pair->GetYAxis();
      return pair->GetXAxis();
    }
    if (pair->GetYAxis() && pair->GetYAxis()->kind == axisId) {
      if (partner) *partner = pair->GetXAxis();
      return pair->GetYAxis();
    }
  }
  return nullptr;
}

k_Kurve* k_GraphWin2D::FindCurve(int32_t curveId) const {
  for (auto* n = CurveList; n; n = n->next) {
    auto* c = static_cast<k_Kurve*>(n->object);
    if (c && c->GetTag() == curveId) return c;
  }
  return nullptr;
}

k_Text* k_GraphWin2D::FindText(int32_t textId) const {
  for (auto* n = TextList; n; n = n->next) {
    auto* t = static_cast<k_Text*>(static_cast<k_GrafikObjekt*>(n->object));
    if (t && t->tag == textId) return t;
  }
  return nullptr;
}

// A hit on the labels counts as a hit on their axis. An unknown handle gives 0, which is also the
// id of the X axis, so callers cannot tell the two apart by the result.
int32_t k_GraphWin2D::AxisIdOfObject(int32_t handle) const {
  if (handle == 0) return 0;
  for (auto* n = AxisPairList; n; n = n->next) {
    auto* pair = static_cast<k_AchsenPaar*>(n->object);
    if (!pair) continue;
    for (k_Achse* a : {pair->GetXAxis(), pair->GetYAxis()})
      if (a && (a->GetHandle() == handle || a->GetLabels()->GetHandle() == handle)) return a->kind;
  }
  return 0;
}

// Unlike for axes, "not found" is -1 here, because 0 can be the id of a curve; callers test for an
// id of at least 0.
int32_t k_GraphWin2D::CurveIdOfObject(int32_t handle) const {
  if (handle == 0) return -1;
  for (auto* n = CurveList; n; n = n->next) {
    auto* c = static_cast<k_Kurve*>(n->object);
    if (c && c->GetHandle() == handle) return c->GetTag();
  }
  return -1;
}

int32_t k_GraphWin2D::TextIdOfObject(int32_t handle) const {
  if (handle == 0) return -1;
  for (auto* n = TextList; n; n = n->next) {
    auto* t = static_cast<k_Text*>(static_cast<k_GrafikObjekt*>(n->object));
    if (t && t->GetHandle() == handle) return t->tag;
  }
  return -1;
}

// Accepts objects of type 3 alone, so a polyline in the same list is not returned for dragging.
k_GrafikObjekt* k_GraphWin2D::FindObjectOfType(int32_t handle) const {
  if (handle == 0) return nullptr;
  for (auto* n = ObjectList; n; n = n->next) {
    auto* o = static_cast<k_GrafikObjekt*>(n->object);
    if (o && o->GetHandle() == handle && o->GetObjectType() == 3) return o;
  }
  return nullptr;
}

// Gives the lowest Y axis id in use. 5 is also the answer when there is no Y axis at all, so a
// caller that needs the axis still has to look it up.
int32_t k_GraphWin2D::FirstYAxisId() const {
  for (int32_t id = 1; id <= 5; ++id)
    if (FindAxis(id)) return id;
  return 5;
}

// Removes each bracketed part in place, with the spaces before it: "Force [N] max" becomes "Force
// max". The text can just get shorter, so the buffer is large enough. With no closing bracket,
// everything from the opening one on is cut off.
char* k_GraphWin2D::StripUnitBrackets(char* text) {
  if (!text) return text;
  while (char* open = std::strchr(text, '[')) {
    *open = '\0';
    char* close = std::strchr(open + 1, ']');
    if (!close) break;
    // The rest is copied out first, because the shortened text is written over the same buffer.
    std::string rest(close + 1);
    size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == ' ') text[--len] = '\0';
    std::memmove(text + len, rest.c_str(), rest.size() + 1);
  }
  return text;
}

void k_GraphWin2D::GetAxisCurveNames(char names[4][256], int32_t ids[4]) const {
  char xName[256] = {};
  if (k_Achse* x = FindAxis(0)) lstrcpynA(xName, x->GetTitleText().c_str(), sizeof xName);
  StripUnitBrackets(xName);
  int next = 0;
  // Names and ids are packed from the front: with the Y axes 1 and 3 present, the names go to
  // entries 0 and 1 and the ids become 1, 3, -1, -1. Setting entry i - 1 to -1 cannot hit a filled
  // one, as `next` is at most i - 1 at that point. Unused names are not written.
  for (int i = 1; i <= 4; ++i) {
    ids[i - 1] = -1;
    k_Achse* y = FindAxis(i);
    if (!y) continue;
    char yName[256];
    lstrcpynA(yName, y->GetTitleText().c_str(), sizeof yName);
    StripUnitBrackets(yName);
    std::snprintf(names[next], 256, "Y%i %s = f(%s)", i, yName, xName);
    ids[next] = i;
    ++next;
  }
  // The ids follow their names, packed from the front.
  for (int i = next; i < 4; ++i) ids[i] = -1;
}

// ---- clearing ----

bool k_GraphWin2D::ClearGraphObjects() {
  RangeCurveObject = nullptr;
  std::memset(AxisQuantities, 0, sizeof AxisQuantities);
  // A drag in progress ends first; a button that is never released does not hold us forever.
  DWORD start = GetTickCount();
  // Pumping messages lets the release reach TrackButtons, which clears the flag. The unsigned
  // difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
  while (LeftButtonDown && DWORD(GetTickCount() - start) < kButtonWaitMs) {
    PumpMessages();
    // Sleeps until input arrives, at most 20 ms, so the wait does not keep the processor busy.
    if (LeftButtonDown) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  // The cross hair and every drag refer to objects about to go.
  CurrentMarker = nullptr;
  DraggedText = nullptr;
  DraggedObject = nullptr;
  // Curves go before the axis pairs, since each curve was built with pointers to its two axes.
  clearList(CurveList, [](void* p) { delete static_cast<k_GrafikObjekt*>(p); });
  clearList(AxisPairList, [](void* p) { delete static_cast<k_GrafikObjekt*>(p); });
  clearList(TextList, [](void* p) { delete static_cast<k_GrafikObjekt*>(p); });
  clearList(ObjectList, [](void* p) { delete static_cast<k_GrafikObjekt*>(p); });
  // The two marker lists store k_MarkerLabel pointers, so their deleters cast to that type and not
  // to k_GrafikObjekt.
  clearList(MarkerList, [](void* p) { delete static_cast<k_MarkerLabel*>(p); });
  clearList(FileMarkerList, [](void* p) { delete static_cast<k_MarkerLabel*>(p); });
  CurveInfos.clear();
  RangeMarkerCurve[0] = RangeMarkerCurve[1] = nullptr;
  // At -1 the next text gets id 0 again, and AddYAxisPair refuses to work until a new first pair
  // exists.
  LastAxisId = LastCurveId = LastTextId = -1;
  CrossHairCurve = -1;
  return true;
}
