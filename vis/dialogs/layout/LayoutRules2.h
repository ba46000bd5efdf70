// What the grid, legend, marker, template and table layout pages show and
// store, as functions without a window, so the pages stay thin over them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class k_ZoTabBeschFlop;

namespace PageRules {

// Graph rights bits of the Grid + Graph, Legend + Text and Marker pages.
constexpr uint32_t RightGridGraph = 0x100;
constexpr uint32_t RightLegendText = 0x200;

// A typed number: the text as a decimal integer, 0 when it is not one.
int ParseInteger(const char* text);
int Clamp(int value, int low, int high);

// ---- Grid + Graph ----
// The Y grid selector shows the axis of a stored value (none for 0).
int YGridAxis(int32_t stored);
// "Y enable" ticked: the chosen axis, Y1 when none is chosen yet, so that
// ticking the box always switches a grid on.
int32_t YGridEnabled(int selectorAxis);
// Cleared: off, keeping the axis.
int32_t YGridDisabled(int selectorAxis);
// The margins' range, for typed percents (their validators) and the arrows alike.
constexpr int MarginMin = 0, MarginMax = 100;
// A plot-area fraction as the whole percent its field shows.
int MarginPercent(float fraction);
// The fraction stored for a typed percent, as typed.
float MarginFraction(int percent);
// The fraction an arrow step stores: the up-down's new position, kept within 0..100.
float MarginStepFraction(int position);

// ---- Legend + Text ----
// Typed sizes and widths are stored as typed, and their validators take 0..99; the arrows
// never go below 1.
constexpr int LegendTypedMin = 0, LegendTypedMax = 99;
constexpr int LegendArrowMin = 1, LegendArrowMax = 99;
// The value an arrow step stores: the up-down's new position, kept within the arrows' range.
int LegendStep(int position);

}  // namespace PageRules

namespace PageRules {
// ---- Templates ----
// Rights bits of the Templates page (graph or table mask, by the descriptor's kind).
constexpr uint32_t RightTemplates = 0x10, RightTemplateSave = 0x1000, RightTemplateDelete = 0x2000,
                   RightTemplateOpen = 0x4000;
// ".gds" for graph layouts (type 1), ".tds" for any other.
const char* TemplateExtension(int layoutType);
// The template names of a folder (file names without extension), sorted.
std::vector<std::string> TemplateNames(const std::string& folder, int layoutType);
}  // namespace PageRules

namespace PageRules {
// ---- Table pages: rights bits of the table mask ----
constexpr uint32_t RightTableColumns = 0x20, RightTableSegFilter = 0x40, RightTableGeneral = 0x80,
                   RightTableSegments = 0x10000, RightTableFilter = 0x20000;
}  // namespace PageRules

class k_FileDef;

namespace PageRules {
// ---- Table Segments+Filter ----
// Segments shown for a file: its count, the default 20 for a file without
// segments (or none at all), never more than the exclusion set's 1024 bits.
constexpr int DefaultSegmentCount = 20;
constexpr int MaxTableSegments = 1024;
int TableSegmentsShown(long segmentCount);
// Lengthens the file's segment-filter list to `count` elements (never shortens it).
void GrowSegFilters(k_FileDef& file, int count);
// The filter a file node (segment -1) or a segment node shows.
struct TableFilterView {
  bool modeMixed = true;  // no combo item selected
  uint32_t mode = 0;
  int step = 0;  // 0 when the steps differ or there is none
};
TableFilterView ShowTableFilter(const k_FileDef& file, int segment);
// The up-down's range; the field's validator takes typed steps from 0.
constexpr int TableStepMin = 1, TableStepMax = 1000, TableTypedStepMin = 0;
// Stores the step as given (typed, or an arrow's sum, which may lie just outside the up-down's
// range) into every element (segment -1) or the segment's, keeping the rest of each filter.
void StoreTableFilterStep(k_FileDef& file, int segment, int step);
void StoreTableFilterMode(k_FileDef& file, int segment, uint32_t mode);
}  // namespace PageRules

class ZoMarker;

namespace PageRules {
// ---- Marker page ----
constexpr uint32_t RightMarkers = 0x400, RightMarkerStyle = 0x100000, RightMarkerValues = 0x200000,
                   RightMarkerShow = 0x400000, RightMarkerRemove = 0x800000;
// The controls a marker type uses; `known` is false for any other type.
struct MarkerControls {
  bool known = false;
  bool text = false, line = false, lineStyle = false, symbol = false, textPosition = false,
       xValue = false, yValue = false;
};
MarkerControls MarkerControlsOf(uint16_t type);
// The text-position codes a type offers, in list order.
std::vector<int> TextPositionsOf(uint16_t type);
// The language key of a text-position code (empty for an unknown one).
const char* TextPositionKey(int code);
// True when the page's copy differs from the stored marker in anything the page writes.
bool MarkerChanged(const ZoMarker& copy, const ZoMarker& stored);
// Writes what the page edits from the copy into the stored marker.
void WriteMarker(const ZoMarker& copy, ZoMarker& stored);
// The text a marker's value field shows: the fewest significant digits, six at least, that
// read back as the same float, so a value shown and taken back unedited stays what it was.
std::string MarkerValueText(float value);
}  // namespace PageRules
