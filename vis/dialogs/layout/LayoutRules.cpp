/*
 * Holds the decisions behind the layout pages, apart from their windows: what a page shows for a
 * file and curve, and how an edit changes the graph description. Show functions read one curve, or
 * merge several and mark differing values as mixed; store functions write to one curve or to all.
 * The axis functions may leave curves with only one axis, which KeepCompleteCurves then deletes,
 * so it belongs at the end of such an edit. Nothing is remembered between calls; all changes go
 * into the graph passed in.
 */
#include "LayoutRules.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <units/Units.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace LayoutRules {

bool CurvesEnabled(uint32_t rights) { return (rights & RightData) && (rights & RightCurves); }
bool FilterEnabled(uint32_t rights) { return (rights & RightData) && (rights & RightFilter); }
bool LayoutEnabled(uint32_t rights) { return (rights & RightData) && (rights & RightLayout); }
bool ScalingEnabled(uint32_t rights) { return (rights & RightScaling) != 0; }

// Quantity 0 means no channel is assigned, which is the state Unassign leaves behind.
bool IsComplete(const k_Curve& curve) {
  return curve.m_XChannel.m_nQuantity != 0 && curve.m_YChannel.m_nQuantity != 0;
}

namespace {
bool ValidFile(int file) { return file >= 0 && file < kFileDefCount; }

int CurveCount(const k_ZoGraphBeschFlop& graph) { return int(graph.m_Curves.entries()); }

// The curves a store reaches: the selected one, or every curve for curve -1.
template <typename F>
void ForTargets(k_ZoGraphBeschFlop& graph, int curve, F f) {
  // Any negative curve means all of them, incomplete ones included. An index past the end reaches
  // none, so a stale selection changes nothing.
  int n = CurveCount(graph);
  if (curve >= 0) {
    if (curve < n) f(graph.m_Curves[size_t(curve)]);
    return;
  }
  for (int c = 0; c < n; ++c) f(graph.m_Curves[size_t(c)]);
}
}  // namespace

bool ShownInFile(const k_Curve& curve, int file) {
  // The file is checked first because a shift by a negative or too large count is undefined.
  return ValidFile(file) && (curve.m_dwFileMask >> file) & 1u;
}

void SetShownInFile(k_Curve& curve, int file, bool shown) {
  if (!ValidFile(file)) return;
  if (shown)
    curve.m_dwFileMask |= 1u << file;
  else
    curve.m_dwFileMask &= ~(1u << file);
}

void SetFileShownForAll(k_ZoGraphBeschFlop& graph, int file, bool shown) {
  ForTargets(graph, -1, [&](k_Curve& c) { SetShownInFile(c, file, shown); });
}

// A single curve is shown even when incomplete; for all curves only the complete ones count. The
// first of them sets the values the others are compared with: steps 5, 5 and 9 in one mode give
// that mode, stepMixed and a step of 0.
FilterView ShowFilter(const k_ZoGraphBeschFlop& graph, int file, int curve) {
  FilterView view;
  if (!ValidFile(file)) return view;
  int n = CurveCount(graph);
  if (curve >= 0) {
    if (curve >= n) return view;
    const ZoFilter& f = graph.m_Curves[size_t(curve)].m_FileDefs[file].m_Filter;
    view.mode = uint32_t(f.GetMode());
    view.step = f.GetStep();
    return view;
  }
  bool first = true;
  for (int c = 0; c < n; ++c) {
    const k_Curve& k = graph.m_Curves[size_t(c)];
    if (!IsComplete(k)) continue;
    const ZoFilter& f = k.m_FileDefs[file].m_Filter;
    if (first) {
      view.mode = uint32_t(f.GetMode());
      view.step = f.GetStep();
      first = false;
      continue;
    }
    if (uint32_t(f.GetMode()) != view.mode) view.modeMixed = true;
    if (f.GetStep() != view.step) view.stepMixed = true;
  }
  if (first) view.modeMixed = view.stepMixed = true;  // nothing to show
  if (view.stepMixed) view.step = 0;
  return view;
}

void StoreFilterMode(k_ZoGraphBeschFlop& graph, int file, int curve, uint32_t mode) {
  if (!ValidFile(file)) return;
  ForTargets(graph, curve, [&](k_Curve& c) {
    ZoFilter& f = c.m_FileDefs[file].m_Filter;
    // SetMode takes mode, step and flag together, so the current step and flag are handed back to
    // keep them.
    f.SetMode(ZoFilterMode(mode), f.GetStep(), f.GetFlag());
  });
}

void StoreFilterStep(k_ZoGraphBeschFlop& graph, int file, int curve, int step) {
  if (!ValidFile(file)) return;
  // No range check here: the 0 or 1000 the up-down reports at its ends is stored as given.
  uint16_t value = uint16_t(step);
  ForTargets(graph, curve, [&](k_Curve& c) {
    ZoFilter& f = c.m_FileDefs[file].m_Filter;
    f.SetMode(f.GetMode(), value, f.GetFlag());
  });
}

// Gives 0 for anything that is not a whole number: "12" and "12 " give 12, while "12a" and an
// empty text give 0.
int ParseStep(const char* text) {
  if (!text) return 0;
  // Only the first eight characters are read, which keeps the value well inside a long.
  char buffer[9] = {};
  std::snprintf(buffer, sizeof buffer, "%s", text);
  char* end = nullptr;
  long value = std::strtol(buffer, &end, 10);
  if (end == buffer) return 0;
  while (*end == ' ') ++end;
  if (*end) return 0;
  return int(value);
}

bool SegmentsEnabled(uint32_t rights) { return (rights & RightData) && (rights & RightSegments); }

int ListedSegments(long segmentCount) {
  return segmentCount < 0 ? 0 : segmentCount > MaxSegments ? MaxSegments : int(segmentCount);
}

// A curve that draws the segment counts even when incomplete; one that leaves it out counts only
// when complete. If no curve counts, the segment shows as drawn.
SegmentState ShowSegment(const k_ZoGraphBeschFlop& graph, int file, int curve, int segment) {
  if (!ValidFile(file)) return SegmentDrawn;
  bool excluding = false, including = false;
  int n = CurveCount(graph);
  // For a selected curve the loop runs once, or not at all when the index is past the end;
  // otherwise it visits every curve.
  for (int c = curve >= 0 ? curve : 0; c < n && (curve < 0 || c == curve); ++c) {
    const k_Curve& k = graph.m_Curves[size_t(c)];
    if (!k.m_FileDefs[file].m_Range.IsLeftOut(segment))
      including = true;
    else if (IsComplete(k))
      excluding = true;
  }
  if (excluding && including) return SegmentMixed;
  return excluding ? SegmentLeftOut : SegmentDrawn;
}

void StoreSegment(k_ZoGraphBeschFlop& graph, int file, int curve, int segment, SegmentState state) {
  // Mixed only describes differing curves; it is no state a single curve could take.
  if (!ValidFile(file) || state == SegmentMixed) return;
  ForTargets(graph, curve, [&](k_Curve& c) {
    c.m_FileDefs[file].m_Range.LeaveOut(segment, state == SegmentLeftOut);
  });
}

void SetAllSegments(k_ZoGraphBeschFlop& graph, int file, int curve, bool drawn) {
  if (!ValidFile(file)) return;
  ForTargets(graph, curve, [&](k_Curve& c) {
    if (drawn)
      c.m_FileDefs[file].m_Range.SelectAll();
    else
      c.m_FileDefs[file].m_Range.LeaveOutAll();
  });
}

std::string SegmentLabel(int segment, const char* typeText) {
  char buffer[128];
  // Segments count from 0 but are labelled from 1: segment 8 starts with "  9: " and segment 9
  // with "10: ". A long type text is cut to fit the buffer.
  std::snprintf(buffer, sizeof buffer, segment + 1 < 10 ? "%3d: %s" : "%2d: %s", segment + 1,
                typeText ? typeText : "");
  return buffer;
}

namespace {
int32_t FieldOf(const t_linedef& s, LayoutField field) {
  switch (field) {
    case LineColor:
      return s.m_Color1;
    case SymbolColor:
      return s.m_Color2;
    case Shape:
      return s.m_nStyle1;
    case SymbolSize:
      return s.m_nStyle2;
    case Fill:
      return s.m_nStyle3;
    case LineStyle:
      return s.m_nStyle4;
    case LineWidth:
      return s.m_nStyle5;
    case SameColor:
      return s.m_bSameColor;
  }
  return 0;
}

// Counterpart of FieldOf; both must map a field to the same member, or a page would show something
// other than what it stored. Colours keep 32 bits, while the styles are narrowed to 16 and the
// flag to 8.
void SetField(t_linedef& s, LayoutField field, int32_t v) {
  switch (field) {
    case LineColor:
      s.m_Color1 = v;
      break;
    case SymbolColor:
      s.m_Color2 = v;
      break;
    case Shape:
      s.m_nStyle1 = int16_t(v);
      break;
    case SymbolSize:
      s.m_nStyle2 = int16_t(v);
      break;
    case Fill:
      s.m_nStyle3 = int16_t(v);
      break;
    case LineStyle:
      s.m_nStyle4 = int16_t(v);
      break;
    case LineWidth:
      s.m_nStyle5 = int16_t(v);
      break;
    case SameColor:
      s.m_bSameColor = uint8_t(v);
      break;
  }
}

// Keeps the first value and only notes that a later one differs: 3, 3, 7 leaves value 3 with mixed
// set. Mixed is not cleared again by a later match.
void Merge(Common& c, int32_t v) {
  if (!c.has) {
    c.has = true;
    c.value = v;
  } else if (c.value != v) {
    c.mixed = true;
  }
}
}  // namespace

LayoutView ShowLayout(const k_ZoGraphBeschFlop& graph, int file, int curve) {
  LayoutView view;
  if (!ValidFile(file)) return view;
  int n = CurveCount(graph);
  // The order must follow the numbering of LayoutField, because the same index picks the view's
  // entry here and the field to read below.
  Common* fields[] = {&view.lineColor, &view.symbolColor, &view.shape, &view.size,
                      &view.fill,      &view.lineStyle,   &view.width, &view.sameColor};
  for (int c = curve >= 0 ? curve : 0; c < n && (curve < 0 || c == curve); ++c) {
    const k_Curve& k = graph.m_Curves[size_t(c)];
    // Incomplete curves are left out of the merge, but one selected by itself still shows its
    // style.
    if (curve < 0 && !IsComplete(k)) continue;
    for (int f = 0; f < 8; ++f)
      Merge(*fields[f], FieldOf(k.m_FileDefs[file].m_Style, LayoutField(f)));
  }
  return view;
}

void StoreLayout(k_ZoGraphBeschFlop& graph, int file, int curve, LayoutField field, int32_t value) {
  if (!ValidFile(file)) return;
  ForTargets(graph, curve, [&](k_Curve& c) { SetField(c.m_FileDefs[file].m_Style, field, value); });
}

// For all curves the first one stands in. The result points into the graph and is null when there
// is no such curve, so callers must check it.
const k_Curve* ColorSource(const k_ZoGraphBeschFlop& graph, int curve) {
  int n = CurveCount(graph);
  if (n == 0) return nullptr;
  if (curve < 0) return &graph.m_Curves[0];
  return curve < n ? &graph.m_Curves[size_t(curve)] : nullptr;
}

std::string UnitSymbol(const ZoChannelId& c) {
  const char* s = UnitGetSymbol(c.m_nQuantity, c.m_nSubQuantity, c.m_nClass, uint16_t(c.m_nIndex),
                                c.m_nQualifier, 0);
  return s ? s : "";
}

std::string CurveLabel(const k_Curve& curve) {
  if (!IsComplete(curve)) return {};
  return UnitSymbol(curve.m_YChannel) + " = f(" + UnitSymbol(curve.m_XChannel) + ")";
}

// Works in two passes, since an axis text needs all its curves before it is listed. Y symbols are
// collected per axis, while for X the last curve's symbol stands. Curves on Y2, Y1, Y2 with
// symbols A, B, C list Y2 with "A C " before Y1 with "B ", as items follow the first curve on each
// axis.
std::vector<AxisItem> AxisItems(const k_ZoGraphBeschFlop& graph, SymbolOf symbol) {
  std::string xText;
  std::string yText[5];
  int n = CurveCount(graph);
  for (int c = 0; c < n; ++c) {
    const k_Curve& k = graph.m_Curves[size_t(c)];
    xText = symbol(k.m_XChannel);
    if (k.m_nYAxis >= 1 && k.m_nYAxis <= 4) yText[k.m_nYAxis] += symbol(k.m_YChannel) + " ";
  }
  static const char* const names[5] = {"X-Axis", "Y1-Axis", "Y2-Axis", "Y3-Axis", "Y4-Axis"};
  std::vector<AxisItem> items;
  bool have[5] = {};
  for (int c = 0; c < n; ++c) {
    const k_Curve& k = graph.m_Curves[size_t(c)];
    if (k.m_XChannel.m_nQuantity && k.m_nXAxis == 1 && !have[0]) {
      have[0] = true;
      items.push_back({0, std::string(LangGetText(names[0], 1)) + " : " + xText});
    }
    int y = k.m_nYAxis;
    if (k.m_YChannel.m_nQuantity && y >= 1 && y <= 4 && !have[y]) {
      have[y] = true;
      items.push_back({y, std::string(LangGetText(names[y], 1)) + " : " + yText[y]});
    }
  }
  return items;
}

std::string RangeText(double value) {
  char buffer[64];
  // The # flag keeps trailing zeros, so 1 reads "1.0000" and 0.5 reads "0.50000".
  std::snprintf(buffer, sizeof buffer, "%#.5g", value);
  return buffer;
}

double RangeToStore(double stored, const std::string& text) {
  // An untouched text returns the stored number, not its rounded form: 1.234567 shows as "1.2346"
  // but stays 1.234567. Otherwise up to 18 characters are parsed, and text that is no number gives
  // 0.
  if (text == RangeText(stored)) return stored;
  char buffer[19] = {};
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  return std::atof(buffer);
}

bool RangeEditable(int scaleMode) { return scaleMode != 1; }

bool AxesEnabled(uint32_t rights) { return (rights & RightAxes) != 0; }

bool SameChannel(const ZoChannelId& a, const ZoChannelId& b) {
  return a.m_nIndex == b.m_nIndex && a.m_nQuantity == b.m_nQuantity &&
         a.m_nSubQuantity == b.m_nSubQuantity && a.m_nQualifier == b.m_nQualifier &&
         a.m_nClass == b.m_nClass;
}

ZoChannelId QuantityChannel(const t_unitquantity& record) {
  ZoChannelId id;
  id.m_nIndex = int16_t(record.qualifierWord);
  id.m_nQuantity = record.quantity;
  id.m_nSubQuantity = uint8_t(record.subQuantity);  // the record's byte 6
  id.m_nQualifier = record.qualifierByte;
  id.m_nClass = record.qualifierLong;
  return id;
}

std::string QuantityText(const t_unitquantity& record) {
  // The name may fill its 20 characters without a closing zero, so the length is bounded.
  return std::string(record.name, strnlen(record.name, 20));
}

// Counts from 1. Curves 8 and 9 repeat the colours of 1 and 2, and any number outside 1 to 9 gets
// black.
int32_t NewCurveColor(int n) {
  static const int32_t colors[] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00, 0xFF00FF,
                                   0x00FFFF, 0x000000, 0xFF0000, 0x0000FF};
  return n >= 1 && n <= 9 ? colors[n - 1] : 0x000000;
}

// Looks at the axis numbers, whereas IsComplete looks at the quantities.
bool OnBothAxes(const k_Curve& curve) { return curve.m_nXAxis != 0 && curve.m_nYAxis != 0; }

// The entries point at channels inside the graph's curves, so they must not be used once a curve
// has been deleted, and the list has to be built again.
std::vector<AxisEntry> YEntries(const k_ZoGraphBeschFlop& graph, SymbolOf symbol) {
  std::vector<AxisEntry> entries;
  for (int c = 0; c < CurveCount(graph); ++c) {
    const k_Curve& k = graph.m_Curves[size_t(c)];
    if (!IsYList(k.m_nYAxis)) continue;
    entries.push_back(
        {k.m_nYAxis, symbol(k.m_YChannel) + " (" + symbol(k.m_XChannel) + ")", &k.m_YChannel});
  }
  return entries;
}

std::vector<AxisEntry> XEntries(const k_ZoGraphBeschFlop& graph, SymbolOf symbol) {
  std::vector<AxisEntry> entries;
  for (int c = 0; c < CurveCount(graph); ++c) {
    const ZoChannelId& x = graph.m_Curves[size_t(c)].m_XChannel;
    bool listed = false;
    // Curves sharing an X channel give one entry: channels t, t, U list two. The comparison covers
    // all five parts of the channel id.
    for (const AxisEntry& e : entries) listed = listed || SameChannel(*e.channel, x);
    if (!listed) entries.push_back({ListX, symbol(x), &x});
  }
  return entries;
}

namespace {
// Clears just what marks a channel as assigned; index, qualifier and class keep their old values.
void Unassign(ZoChannelId& channel) {
  channel.m_nQuantity = 0;
  channel.m_nSubQuantity = 0;
}

// Finds the first match only, so with the same channel twice on an axis, removing or moving it
// affects one curve per call.
k_Curve* FirstOnAxis(k_ZoGraphBeschFlop& graph, int axis, const ZoChannelId& y) {
  for (int c = 0; c < CurveCount(graph); ++c) {
    k_Curve& k = graph.m_Curves[size_t(c)];
    if (k.m_nYAxis == axis && SameChannel(k.m_YChannel, y)) return &k;
  }
  return nullptr;
}
}  // namespace

void AddToYAxis(k_ZoGraphBeschFlop& graph, int axis, const ZoChannelId& y, const ZoChannelId* x) {
  k_Curve curve;
  // Numbered as the curve about to be added, so the first curve of an empty graph gets colour 1.
  int32_t color = NewCurveColor(CurveCount(graph) + 1);
  curve.SetStyle(color, 0, 1);
  curve.m_Style.m_Color2 = color;
  curve.SetDefaultDependToFile(color, color, 1, 0);
  curve.SetSegment(1);
  if (x) {
    curve.m_nXAxis = 1;
    curve.m_XChannel = *x;
  } else {
    // Without an X channel the curve stays off the X axis until BindX supplies one;
    // KeepCompleteCurves would delete it before that.
    curve.m_nXAxis = 0;
    Unassign(curve.m_XChannel);
  }
  curve.m_nYAxis = axis;
  curve.m_YChannel = y;
  graph.m_Curves.insert(curve);
}

void RemoveFromYAxis(k_ZoGraphBeschFlop& graph, int axis, const ZoChannelId& y) {
  if (k_Curve* k = FirstOnAxis(graph, axis, y)) {
    // The curve stays in the graph without a Y axis, so the other curves keep their indexes until
    // KeepCompleteCurves runs.
    k->m_nYAxis = 0;
    Unassign(k->m_YChannel);
  }
}

void MoveYAxis(k_ZoGraphBeschFlop& graph, int from, int to, const ZoChannelId& y) {
  if (k_Curve* k = FirstOnAxis(graph, from, y)) k->m_nYAxis = to;
}

void RemoveX(k_ZoGraphBeschFlop& graph, const ZoChannelId& x, int xEntries) {
  if (xEntries <= 0) return;
  ForTargets(graph, -1, [&](k_Curve& k) {
    // With a single X entry every curve loses its X but keeps its Y, ready for BindX to give it
    // another. With several, only curves matching in quantity and sub-quantity are cleared, and on
    // both axes, so KeepCompleteCurves drops them.
    if (xEntries == 1) {
      k.m_nXAxis = 0;
      Unassign(k.m_XChannel);
    } else if (k.m_XChannel.m_nQuantity == x.m_nQuantity &&
               k.m_XChannel.m_nSubQuantity == x.m_nSubQuantity) {
      k.m_nXAxis = k.m_nYAxis = 0;
      Unassign(k.m_XChannel);
      Unassign(k.m_YChannel);
    }
  });
}

void BindX(k_ZoGraphBeschFlop& graph, const ZoChannelId& x, int xEntries) {
  ForTargets(graph, -1, [&](k_Curve& k) {
    k.m_nXAxis = 1;
    // With several X entries each curve keeps its own X channel and is only put on the axis. A
    // curve RemoveX cleared on both axes still has no Y axis, so it remains incomplete.
    if (xEntries == 1) k.m_XChannel = x;
  });
}

bool KeepCompleteCurves(k_ZoGraphBeschFlop& graph) {
  bool any = false;
  for (int c = 0; c < CurveCount(graph); ++c) any = any || OnBothAxes(graph.m_Curves[size_t(c)]);
  // Checked before anything is deleted, so on false the graph is unchanged and never ends up
  // empty.
  if (!any) return false;
  // Runs from the end so that a removal does not shift the curves still to be visited. removeAt
  // only takes the curve out of the list; the delete frees it.
  for (size_t c = graph.m_Curves.entries(); c-- > 0;)
    if (!OnBothAxes(graph.m_Curves[c])) delete graph.m_Curves.removeAt(c);
  return true;
}

}  // namespace LayoutRules
