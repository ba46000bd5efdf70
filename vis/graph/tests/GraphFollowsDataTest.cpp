// A graph view of a measurement that the host keeps appending to, as the screen shows it: with
// each data filter of the file the curve's last drawn point follows the newest stored point, and
// the automatically scaled Y axis takes it in.
#include "GraphShownView.h"

#include <deredi/ZoFilter.h>
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace graph_shown;
using testing_raster::Raster;

constexpr uint16_t kTime = 7, kStress = 2;  // units without offset or factor
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kStored = 1100;                         // points before the appends
constexpr double kPeriod = 0.04;                      // seconds between two points
constexpr double kXFrom = 42.0, kXTo = 46.0;          // a few points wide: one point is pixels
constexpr float kAppended[] = {40.0f, 60.0f, 80.0f};  // each above the Y axis's last range

// Where the plot is and where the curve ends, in the window's pixels.
struct Seen {
  int left = 0, top = 0, right = 0, bottom = 0;  // the axis lines
  int endX = -1, endY = -1;                      // the rightmost red pixel (lowest of its column)
  std::string describe() const {
    char text[160];
    std::snprintf(text, sizeof text, "plot %d..%d x %d..%d, curve ends at (%d, %d)", left, right,
                  top, bottom, endX, endY);
    return text;
  }
};

Seen examine(const Raster& r) {
  using namespace testing_raster;
  Seen s;
  if (r.empty()) return s;
  const RECT all{0, 0, r.width, r.height};
  const PixelTest dark = Near(RGB(0, 0, 0), 184);
  const Run xAxis = LongestRow(r, dark, all);
  // The curve may cross the Y axis line and hide a pixel of it.
  const PixelTest darkOrRed = [&](COLORREF c) { return dark(c) || Near(kRed)(c); };
  const Run yAxis =
      LongestColumn(r, darkOrRed, RECT{0, 0, (xAxis.from + xAxis.to) / 2, LONG(r.height)});
  s.left = yAxis.fixed, s.top = yAxis.from, s.right = xAxis.to, s.bottom = xAxis.fixed;
  for (const POINT& p : Pixels(r, Near(kRed), all))
    if (p.x > s.endX || (p.x == s.endX && p.y > s.endY)) s.endX = p.x, s.endY = p.y;
  return s;
}

struct FilterCase {
  const char* name;
  ZoFilterMode mode;
  uint16_t step;
};

// Lin 5 keeps as many values of 1,101 points as of 1,100, Log 5 as many from 1,098 to 1,340, and
// a gradient filter over evenly spaced times always about as many: each keeps the newest point as
// its last, so the values change while the count stays.
const FilterCase kFilters[] = {
    {"none", ZoFilterNone, 1},
    {"Lin 5", ZoFilterLin, 5},
    {"Log 5", ZoFilterLog, 5},
    {"Grad 5", ZoFilterGrad, 5},
};

class GraphFollowsData : public ::testing::TestWithParam<FilterCase> {};

TEST_P(GraphFollowsData, TheLastDrawnPointIsTheNewestStoredOneInsideTheAxes) {
  const FilterCase& filter = GetParam();
  std::vector<float> times, stresses;
  for (int i = 0; i < kStored; ++i) {
    times.push_back(float(kPeriod * i));
    stresses.push_back(float(10.0 + 12.0 * i / (kStored - 1)));
  }
  k_ZoGraphBeschFlop d = whiteLayout("Running measurement", kTime, {kXFrom, kXTo, false}, kStress,
                                     {0, 100, false}, kRed);
  d.m_YAxis[0].m_nScaleMode = 1;  // automatic
  d.m_bShowLegend = false;        // it would hide the Y axis line's top
  d.m_nTextFontSize = 10;
  d.m_Curves(0).m_FileDefs[0].m_Filter.SetMode(filter.mode, filter.step, 1);
  ShownGraph graph;
  ASSERT_TRUE(
      graph.open(std::string("follows ") + filter.name, {{kTime, times}, {kStress, stresses}}, d));
  const uint8_t redrawOn = 1;
  ASSERT_TRUE(VisSetValue(graph.view, 1412, const_cast<uint8_t*>(&redrawOn), 1, true));
  ASSERT_TRUE(VisSetResolution(graph.view, 200));
  const uint16_t timeChannel = norax().OpenChannel(graph.app, channelId(kTime));
  const uint16_t stressChannel = norax().OpenChannel(graph.app, channelId(kStress));
  const long segment = norax().GetSegmentCount(graph.app) - 1;
  ASSERT_TRUE(timeChannel && stressChannel && segment >= 0);

  for (int k = 0; k < int(std::size(kAppended)); ++k) {
    SCOPED_TRACE("append " + std::to_string(k + 1));
    // Time first, then the value, as a host's acquisition stores one point.
    const float t = float(kPeriod * (kStored + k));
    ASSERT_TRUE(norax().AppendValues(graph.app, timeChannel, segment, &t, 1));
    ASSERT_TRUE(norax().AppendValues(graph.app, stressChannel, segment, &kAppended[k], 1));
    Seen seen;
    int expectedX = 0;
    // Read from the screen as it is, with no repaint asked for: the refresh must draw it.
    const bool follows = testing_ui::waitUntil(
        [&] {
          seen = examine(testing_raster::FromWindow(graph.pageWindow()));
          expectedX = int(seen.left + (t - kXFrom) / (kXTo - kXFrom) * (seen.right - seen.left));
          // The newest value is the largest: scaled in, it lies on the plot's top edge or below.
          return seen.endX >= 0 && std::abs(seen.endX - expectedX) <= 2 &&
                 seen.endY >= seen.top - 1 && seen.endY <= seen.bottom + 1;
        },
        kWait);
    if (!follows) {
      // What the screen showed, to look at.
      const std::string picture =
          testing_paths::scratchFolder(std::string("graph_follows_") + filter.name) + "/window.ppm";
      testing_raster::WritePpm(testing_raster::FromWindow(graph.pageWindow()), picture);
      ADD_FAILURE() << seen.describe() << "; the newest point belongs at x " << expectedX
                    << "; the window is in " << picture;
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, GraphFollowsData, ::testing::ValuesIn(kFilters),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
