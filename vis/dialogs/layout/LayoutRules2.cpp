/*
 * Turns what the layout pages' controls hold into stored values and back, working only on the
 * arguments passed in. The number helpers parse, clamp and convert single values. The table filter
 * functions read or change a file's segment filters, where a negative segment stands for the whole
 * list and an index past its end changes nothing, so GrowSegFilters has to run before a store to a
 * new segment. For markers, MarkerControlsOf is the central table: through UsesX and UsesY it also
 * decides which values MarkerChanged compares and WriteMarker copies.
 */
#include "LayoutRules2.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace PageRules {

// Leading blanks are skipped and reading stops at the first character that is not a digit, so "
// 12pt" gives 12, while "", "pt" and null give 0.
int ParseInteger(const char* text) {
  int value = 0;
  if (!text || std::sscanf(text, "%d", &value) != 1) return 0;
  return value;
}

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The size of the stored number is the axis and its sign says whether the grid is on: 3 and -3
// both give 3, while 0 and 5 give 0.
int YGridAxis(int32_t stored) {
  int axis = stored < 0 ? -stored : stored;
  return axis >= 1 && axis <= 4 ? axis : 0;
}

int32_t YGridEnabled(int selectorAxis) {
  return selectorAxis >= 1 && selectorAxis <= 4 ? selectorAxis : 1;
}

// Negating keeps the choice: axis 3 is stored as -3, YGridAxis reads 3 from it, and YGridEnabled
// can switch the same grid on again.
int32_t YGridDisabled(int selectorAxis) {
  return selectorAxis >= 1 && selectorAxis <= 4 ? -selectorAxis : 0;
}

int MarginPercent(float fraction) { return int(std::lround(double(fraction) * 100.0)); }

float MarginFraction(int percent) { return 0.01f * float(percent); }

// Unlike MarginFraction alone, this clamps first: position 101 is stored as the fraction for 100.
float MarginStepFraction(int position) {
  return MarginFraction(Clamp(position, MarginMin, MarginMax));
}

int LegendStep(int position) { return Clamp(position, LegendArrowMin, LegendArrowMax); }

}  // namespace PageRules

#include <windows.h>

#include <algorithm>

namespace PageRules {

const char* TemplateExtension(int layoutType) { return layoutType == 1 ? ".gds" : ".tds"; }

// The folder is joined to the pattern as it stands, so it must end with its separator. A failed
// search, which includes one without a match, gives an empty list.
std::vector<std::string> TemplateNames(const std::string& folder, int layoutType) {
  std::vector<std::string> names;
  const std::string extension = TemplateExtension(layoutType);
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((folder + "*" + extension).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name = found.cFileName;
    // The pattern also finds longer extensions by their short names.
    if (name.size() <= extension.size() ||
        lstrcmpiA(name.c_str() + name.size() - extension.size(), extension.c_str()) != 0)
      continue;
    // "plot.gds" becomes "plot". A file named only ".gds" was dropped by the size test, so no name
    // is empty.
    names.push_back(name.substr(0, name.size() - extension.size()));
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  // Compares without regard to case, as the extension test does, so "alpha" comes before "Beta".
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

}  // namespace PageRules

#include <descriptors/FileDef.h>

namespace PageRules {

int TableSegmentsShown(long segmentCount) {
  if (segmentCount <= 0) return DefaultSegmentCount;
  return segmentCount > MaxTableSegments ? MaxTableSegments : int(segmentCount);
}

// A count at or below the current length adds nothing, so repeated calls do no harm.
void GrowSegFilters(k_FileDef& file, int count) {
  while (int(file.m_SegFilters.entries()) < count) file.m_SegFilters.insert(k_SegFilter());
}

// A segment past the end of the list keeps the view's defaults: mixed mode and step 0.
TableFilterView ShowTableFilter(const k_FileDef& file, int segment) {
  TableFilterView view;
  int n = int(file.m_SegFilters.entries());
  if (segment >= 0) {
    if (segment < n) {
      const ZoFilter& f = file.m_SegFilters[size_t(segment)].m_Filter;
      view.modeMixed = false;
      view.mode = uint32_t(f.GetMode());
      view.step = f.GetStep();
    }
    return view;
  }
  // The first filter seeds the view and the later ones are compared with it; an empty list leaves
  // the defaults.
  for (int s = 0; s < n; ++s) {
    const ZoFilter& f = file.m_SegFilters[size_t(s)].m_Filter;
    if (s == 0) {
      view.modeMixed = false;
      view.mode = uint32_t(f.GetMode());
      view.step = f.GetStep();
      continue;
    }
    if (uint32_t(f.GetMode()) != view.mode) view.modeMixed = true;
    // Once 0, the step stays 0: with steps 5, 7, 7 the second sets 0, and the third differs from 0
    // and sets it again.
    if (f.GetStep() != view.step) view.step = 0;
  }
  return view;
}

namespace {
// Shared by both stores so that they pick their filters alike: one element for a segment inside
// the list, none for one past its end, all for a negative segment.
template <typename F>
void ForSegments(k_FileDef& file, int segment, F f) {
  int n = int(file.m_SegFilters.entries());
  if (segment >= 0) {
    if (segment < n) f(file.m_SegFilters[size_t(segment)].m_Filter);
    return;
  }
  for (int s = 0; s < n; ++s) f(file.m_SegFilters[size_t(s)].m_Filter);
}
}  // namespace

void StoreTableFilterStep(k_FileDef& file, int segment, int step) {
  const uint16_t value = uint16_t(step);
  // SetMode takes mode, step and flag together, so the two that should stay are read from the same
  // filter and passed back.
  ForSegments(file, segment, [&](ZoFilter& f) { f.SetMode(f.GetMode(), value, f.GetFlag()); });
}

void StoreTableFilterMode(k_FileDef& file, int segment, uint32_t mode) {
  ForSegments(file, segment,
              [&](ZoFilter& f) { f.SetMode(ZoFilterMode(mode), f.GetStep(), f.GetFlag()); });
}

}  // namespace PageRules

#include <norax/ZoMarker.h>

namespace PageRules {

// An unlisted type comes back with `known` false and no control set. Type 150 has neither an X nor
// a Y value, so for it only visibility and label values are compared and written.
MarkerControls MarkerControlsOf(uint16_t type) {
  MarkerControls c;
  c.known = true;
  switch (type) {
    case 1:
      c.line = c.textPosition = c.xValue = true;
      break;
    case 2:
    case 3:
      c.text = c.line = c.textPosition = c.xValue = true;
      break;
    case 50:
      c.symbol = c.xValue = c.yValue = true;
      break;
    case 51:
    case 52:
      c.text = c.line = c.symbol = c.textPosition = c.xValue = c.yValue = true;
      break;
    case 100:
      c.line = c.yValue = true;
      break;
    case 101:
      c.text = c.line = c.textPosition = c.yValue = true;
      break;
    case 110:
      c.line = c.xValue = true;
      break;
    case 111:
      c.text = c.line = c.textPosition = c.xValue = true;
      break;
    case 150:
      c.line = c.lineStyle = c.symbol = true;
      break;
    default:
      c.known = false;
      break;
  }
  return c;
}

// The codes index the table in TextPositionKey. The types with a list here are exactly those whose
// textPosition flag MarkerControlsOf sets; keep the two in step.
std::vector<int> TextPositionsOf(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
      return {4, 5, 6};
    case 51:
    case 52:
      return {0, 1, 2, 3, 6};
    case 101:
      return {0};
    case 111:
      return {0, 1};
    default:
      return {};
  }
}

const char* TextPositionKey(int code) {
  static const char* const keys[] = {
      "TEXTPOS_DEFAULT",   "TEXTPOS_TOPGRAPHIC",   "TEXTPOS_TOPXAXIS",      "TEXTPOS_BOTTOMLABELX",
      "X_TEXTPOS_TOPAXIS", "X_TEXTPOS_BOTTOMAXIS", "X_TEXTPOS_BOTTOMLABELX"};
  return code >= 0 && code <= 6 ? keys[code] : "";
}

namespace {
// Entry 0 is touched only when the marker holds such values and its type uses them.
bool UsesX(const ZoMarker& m) { return m.HasXValues() && MarkerControlsOf(m.GetType()).xValue; }
bool UsesY(const ZoMarker& m) { return m.HasYValues() && MarkerControlsOf(m.GetType()).yValue; }
}  // namespace

// Has to test the same values that WriteMarker copies, or an edit would go unnoticed. Which
// coordinates count is judged from the copy alone, so both arguments must stand for the same
// marker.
bool MarkerChanged(const ZoMarker& copy, const ZoMarker& stored) {
  if (copy.IsVisible() != stored.IsVisible()) return true;
  for (int v = 0; v < ZoMarker::LabelValueCount; ++v)
    if (copy.GetLabelValue(v) != stored.GetLabelValue(v)) return true;
  if (UsesX(copy) && copy.GetXEntry(0) != stored.GetXEntry(0)) return true;
  if (UsesY(copy) && copy.GetYEntry(0, 0) != stored.GetYEntry(0, 0)) return true;
  return false;
}

// Nine significant digits are enough for any finite float, so the loop ends with an exact text.
// 0.1f passes at six digits as "0.1"; 16777216 fails at six and seven and passes at eight.
std::string MarkerValueText(float value) {
  char text[32] = {};
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, double(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

void WriteMarker(const ZoMarker& copy, ZoMarker& stored) {
  stored.SetVisible(copy.IsVisible());
  for (int v = 0; v < ZoMarker::LabelValueCount; ++v)
    stored.SetLabelValue(v, copy.GetLabelValue(v));
  if (UsesX(copy)) stored.SetXEntry(0, copy.GetXEntry(0));
  if (UsesY(copy)) stored.SetYEntry(0, 0, copy.GetYEntry(0, 0));
}

}  // namespace PageRules
