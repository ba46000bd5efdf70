// What the graph layout pages show and store, as functions of the working
// copy, so the pages stay thin windows over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class k_ZoGraphBeschFlop;
class k_Curve;
class ZoChannelId;
struct t_unitquantity;

namespace LayoutRules {

// Graph rights bits that enable the pages.
constexpr uint32_t RightScaling = 0x40;
constexpr uint32_t RightData = 0x80;
constexpr uint32_t RightCurves = 0x20000;
constexpr uint32_t RightFilter = 0x80000;
constexpr uint32_t RightLayout = 0x10000;
bool LayoutEnabled(uint32_t rights);
bool CurvesEnabled(uint32_t rights);
bool FilterEnabled(uint32_t rights);
bool ScalingEnabled(uint32_t rights);

// A curve is complete, and listed, when both its quantities are set.
bool IsComplete(const k_Curve& curve);

// ---- Curves sub-page: the shown-in-file masks ----
bool ShownInFile(const k_Curve& curve, int file);
// Sets or clears the file's bit in one curve's mask (out-of-range files change nothing).
void SetShownInFile(k_Curve& curve, int file, bool shown);
// Show all / Hide file: every curve of the graph, also curves without quantities.
void SetFileShownForAll(k_ZoGraphBeschFlop& graph, int file, bool shown);

// ---- Filter sub-page ----
// The up-down's range; a typed step is taken from 0 to 999 by the field's validator.
constexpr int FilterStepMin = 1;
constexpr int FilterStepMax = 999;
constexpr int FilterTypedMin = 0;
struct FilterView {
  bool modeMixed = false;  // no list item is selected
  uint32_t mode = 0;
  bool stepMixed = false;  // the field shows 0
  int step = 0;
};
// What the sub-page shows for a file and a curve (curve -1: every complete curve).
FilterView ShowFilter(const k_ZoGraphBeschFlop& graph, int file, int curve);
// Sets the mode (keeping step and flag) on the curve or, for curve -1, every curve.
void StoreFilterMode(k_ZoGraphBeschFlop& graph, int file, int curve, uint32_t mode);
// Sets the step as given (typed, or an arrow's sum, which may lie just outside the up-down's
// range), keeping mode and flag.
void StoreFilterStep(k_ZoGraphBeschFlop& graph, int file, int curve, int step);
// The typed step: a decimal integer, 0 when the text is not one.
int ParseStep(const char* text);

// ---- Segments sub-page ----
constexpr uint32_t RightSegments = 0x40000;
bool SegmentsEnabled(uint32_t rights);
// Segments beyond the mask's 1024 bits cannot be chosen and are not listed.
constexpr int MaxSegments = 1024;
int ListedSegments(long segmentCount);
// Check states of a segment item: checked (drawn), unchecked, indeterminate.
enum SegmentState { SegmentDrawn = 1, SegmentLeftOut = 0, SegmentMixed = 2 };
SegmentState ShowSegment(const k_ZoGraphBeschFlop& graph, int file, int curve, int segment);
// Stores one item's state (mixed leaves the curves alone) into the curve or every curve.
void StoreSegment(k_ZoGraphBeschFlop& graph, int file, int curve, int segment, SegmentState state);
void SetAllSegments(k_ZoGraphBeschFlop& graph, int file, int curve, bool drawn);
// "%3d: %s" below 10, "%2d: %s" from 10 on (segment counted from 0).
std::string SegmentLabel(int segment, const char* typeText);

// ---- Curve layout sub-page ----
// The colour a colour field shows where the curves differ.
constexpr int32_t NeutralColor = 15;
// The ranges of the size and width fields' validators and up-downs.
constexpr int SymbolSizeMin = 2, SymbolSizeMax = 99, LineWidthMin = 1, LineWidthMax = 99;
// A common value of the curves, or none (no defined curve) or mixed.
struct Common {
  bool has = false;
  bool mixed = false;
  int32_t value = 0;
};
struct LayoutView {
  Common lineColor, symbolColor, shape, size, fill, lineStyle, width, sameColor;
};
LayoutView ShowLayout(const k_ZoGraphBeschFlop& graph, int file, int curve);
// Fields of the style record the sub-page writes.
enum LayoutField {
  LineColor,
  SymbolColor,
  Shape,
  SymbolSize,
  Fill,
  LineStyle,
  LineWidth,
  SameColor
};
// Writes a field into the file's record of the curve or every curve, as given.
void StoreLayout(k_ZoGraphBeschFlop& graph, int file, int curve, LayoutField field, int32_t value);
// The curve whose colour a colour dialog starts from: none when there is no curve.
const k_Curve* ColorSource(const k_ZoGraphBeschFlop& graph, int curve);

// ---- Scaling page ----
// Axis items (axis index 0 = X, 1..4 = Y1..Y4) with their list texts, in the
// order the curves introduce them.
struct AxisItem {
  int axis;
  std::string text;
};
using SymbolOf = std::string (*)(const ZoChannelId& channel);
// The units library's symbol of a channel's quantity.
std::string UnitSymbol(const ZoChannelId& channel);
// "Y = f(X)" with the symbols of a complete curve; empty for an incomplete one.
std::string CurveLabel(const k_Curve& curve);
std::vector<AxisItem> AxisItems(const k_ZoGraphBeschFlop& graph, SymbolOf symbol);
// The text a range field shows ("%#.5g").
std::string RangeText(double value);
// The value to store for a range field's text: the stored value when the text
// is still what showing it wrote (so only a real edit changes it), the parsed
// text (0 when it is not a number) otherwise.
double RangeToStore(double stored, const std::string& text);
// Min and Max are editable unless the scale mode is automatic (1).
bool RangeEditable(int scaleMode);

// ---- Axes page ----
constexpr uint32_t RightAxes = 0x20;
bool AxesEnabled(uint32_t rights);
// Indexes of the page's lists in its change messages: 0 the quantities, 1..4 Y1..Y4, 5 X.
constexpr int ListQuantities = 0, ListX = 5;
inline bool IsYList(int index) { return index >= 1 && index <= 4; }
// Two channel ids name the same quantity: index, quantity, sub-quantity, qualifier and class.
bool SameChannel(const ZoChannelId& a, const ZoChannelId& b);
// The channel id a quantity record of the units library stands for.
ZoChannelId QuantityChannel(const t_unitquantity& record);
// The record's display text (at most 20 characters, not always terminated).
std::string QuantityText(const t_unitquantity& record);
// Colour of the n-th curve (n from 1) added on the page.
int32_t NewCurveColor(int n);
// The page keeps a curve when it lies on an X axis and on a Y axis.
bool OnBothAxes(const k_Curve& curve);
// An entry of an axis list: list index 1..5, text, the channel id it carries.
struct AxisEntry {
  int list;
  std::string text;
  const ZoChannelId* channel;  // into the graph's curves
};
// Y entries "Y (X)" of every curve on Y1..Y4, in curve order.
std::vector<AxisEntry> YEntries(const k_ZoGraphBeschFlop& graph, SymbolOf symbol);
// One X entry per distinct X channel id of the curves, whatever their X axis number.
std::vector<AxisEntry> XEntries(const k_ZoGraphBeschFlop& graph, SymbolOf symbol);
// A new curve on Y axis `axis` (1..4) for the quantity y, plotted against x
// (none: no X axis yet); appended to the graph.
void AddToYAxis(k_ZoGraphBeschFlop& graph, int axis, const ZoChannelId& y, const ZoChannelId* x);
// The first curve on the axis with that Y quantity loses its Y assignment.
void RemoveFromYAxis(k_ZoGraphBeschFlop& graph, int axis, const ZoChannelId& y);
// The first curve on axis `from` with that Y quantity moves to axis `to`.
void MoveYAxis(k_ZoGraphBeschFlop& graph, int from, int to, const ZoChannelId& y);
// Removal of an X quantity while the X list holds xEntries entries (it among them):
// the only one unbinds every curve's X; one of several unassigns the curves bound to it.
void RemoveX(k_ZoGraphBeschFlop& graph, const ZoChannelId& x, int xEntries);
// An X quantity was added and the X list now holds xEntries entries: every
// curve lies on the X axis, and on that quantity when it is the only one.
void BindX(k_ZoGraphBeschFlop& graph, const ZoChannelId& x, int xEntries);
// Keeps only the curves on both axes, in order; false (and nothing removed)
// when there is none.
bool KeepCompleteCurves(k_ZoGraphBeschFlop& graph);

}  // namespace LayoutRules
