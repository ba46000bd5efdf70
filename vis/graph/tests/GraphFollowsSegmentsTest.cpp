// A graph view of a file with pictures that the host grows channel by channel: a new segment's X
// comes before its Y, a segment without third values follows one with them, third values of a
// segment come after the next segment began, the file ends with X ahead. In both read modes, with
// and without a filter, at every step the window painted afresh, the view's metafile and a graph
// made afresh show alike the points the file holds for X and Y together and no other square (no
// zero, no X of one segment with the Y of another); the last-segment mode shows the last
// segment's, none while it has none yet. Each point of the window's curve carries the third value
// the file holds for it, or none, and the view's arrays hold what a graph made afresh reads.
#include "GraphSquaresView.h"

#include "ChannelLoading.h"
#include "GrafikDaten.h"
#include "TemporaryViews.h"

#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace graph_shown;
using namespace graph_squares;

constexpr int kMostPoints = 46;  // the last whose square lies inside the X axis

class GrowingGraph {
 public:
  static constexpr DWORD kTwoPeriods = 2 * kPeriod + 1000;  // and room for a busy machine

  // A file of one segment of `points` points, the first `thirds` of them (all when -1) with third
  // values, and a view of it.
  bool open(const std::string& name, const k_ZoGraphBeschFlop& d, int points, int thirds = -1) {
    if (thirds < 0) thirds = points;
    layout = d;
    lastOnly = layout.m_Curves(0).m_nSegment == 2;
    thinned = layout.m_Curves(0).m_FileDefs[0].m_Filter.IsActive();
    Channel times{kTime, {}}, stresses{kStress, {}}, third{kTime, {}, 4, 0};
    for (int i = 0; i < points; ++i) {
      times.values.push_back(timeOf(i));
      stresses.values.push_back(stressOf(i));
      if (i < thirds) third.values.push_back(thirdOf(i));
    }
    segments = {{0, points, points, thirds}};
    // The picture channel beside them makes the graph read the third channel.
    if (!graph.openSegments(name, {{times, stresses, {65, {}}, third}}, layout) ||
        !VisSetResolution(graph.view, kPeriod))
      return false;
    x = norax().OpenChannel(graph.app, channelId(kTime));
    y = norax().OpenChannel(graph.app, channelId(kStress));
    z = norax().OpenChannel(graph.app, ZoChannelId(kTime, 4));
    return x && y && z;
  }

  void newSegment() {
    const Segment& last = segments.back();
    segments.push_back({last.base + std::max({last.xs, last.ys, last.thirds})});
    ASSERT_GE(norax().AddSegment(graph.app, 0), 0);
  }
  // More values of the last segment's channels, as a host's acquisition writes them.
  void grow(int xs, int ys, int thirds) { growSegment(segments.size() - 1, xs, ys, thirds); }
  // The same for any segment: third values of one before the last come after the next began.
  void growSegment(size_t segment, int xs, int ys, int thirds) {
    Segment& g = segments[segment];
    const long s = long(segment);
    auto put = [&](uint16_t channel, float (*value)(int), int& count, int more) {
      for (int i = 0; i < more; ++i, ++count) {
        const float v = value(g.base + count);
        norax().AppendValues(graph.app, channel, s, &v, 1);
      }
    };
    put(x, timeOf, g.xs, xs);
    put(y, stressOf, g.ys, ys);
    put(z, thirdOf, g.thirds, thirds);
  }
  int end() const {
    const Segment& g = segments.back();
    return g.base + std::max({g.xs, g.ys, g.thirds});
  }

  // Within two refresh periods the window, painted afresh, shows the points the file holds for X
  // and Y together and its curve their third values; then so do the view's metafile and a graph
  // made afresh.
  void expectShown(const std::string& when, const std::string& pictureName) {
    const std::vector<int> shown = held();
    std::string inWindow;
    HWND page = graph.pageWindow();
    if (!testing_ui::waitUntil(
            [&] {
              RedrawWindow(page, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
              inWindow = wrong(testing_raster::FromWindow(page), shown) + wrongThirds();
              return inWindow.empty();
            },
            kTwoPeriods)) {
      const std::string picture =
          testing_paths::scratchFolder("graph_follows_segments") + "/" + pictureName + ".ppm";
      testing_raster::WritePpm(testing_raster::FromWindow(page), picture);
      ADD_FAILURE() << when << ": the window" << inWindow << "; it is in " << picture;
    }
    EXPECT_EQ(wrongArrays(), "") << when << ", the view's arrays";
    EXPECT_EQ(wrong(graph.enhancedPicture(800, 600), shown), "") << when << ", the metafile";
    k_ZoGraphBeschFlop again = layout;
    HENHMETAFILE made = VisGetEnhMetaFileFromNewGraphic(&graph.app, 1, &again);
    EXPECT_NE(made, nullptr) << when << ", the new graph's metafile";
    if (!made) return;
    EXPECT_EQ(wrong(testing_raster::FromEnhMetaFile(made, 800, 600), shown), "")
        << when << ", the new graph's metafile";
    DeleteEnhMetaFile(made);
  }

  ShownGraph graph;

 private:
  struct Segment {
    int base = 0, xs = 0, ys = 0, thirds = 0;
  };
  static float thirdOf(int i) { return float(1000 + i); }

  // The points X and Y both hold: of every segment, or of the last one only.
  std::vector<int> held() const {
    std::vector<int> points;
    for (size_t s = lastOnly ? segments.size() - 1 : 0; s < segments.size(); ++s)
      for (int k = 0; k < std::min(segments[s].xs, segments[s].ys); ++k)
        points.push_back(segments[s].base + k);
    return points;
  }
  double fileThird(int p) const {
    for (const Segment& g : segments)
      if (p >= g.base && p - g.base < g.thirds) return thirdOf(p);
    return NAN;
  }

  // What is wrong with a picture that should show `points`: every one unthinned, the newest
  // (which the filter keeps as its last) thinned, and no red where none of them lies. Starts with
  // a blank; empty when nothing.
  std::string wrong(const testing_raster::Raster& r, const std::vector<int>& points) const {
    if (r.empty()) return " no picture";
    const Plot plot(r);
    std::vector<POINT> at;
    for (int p : points) at.push_back(plot.at(timeOf(p), stressOf(p)));
    std::string s;
    for (size_t k = thinned && !at.empty() ? at.size() - 1 : 0; k < at.size(); ++k)
      if (!redNear(r, at[k], 3)) s += " lacks point " + std::to_string(points[k]) + ";";
    int strays = 0;
    POINT first{};
    for (const POINT& px : testing_raster::Pixels(r, testing_raster::Near(kRed),
                                                  RECT{0, 0, LONG(r.width), LONG(r.height)})) {
      const bool onAPoint = std::any_of(at.begin(), at.end(), [&](const POINT& a) {
        return std::abs(px.x - a.x) <= 6 && std::abs(px.y - a.y) <= 6;
      });
      if (!onAPoint && strays++ == 0) first = px;
    }
    if (strays)
      s += " " + std::to_string(strays) + " red pixels where no point lies, the first at (" +
           std::to_string(first.x) + ", " + std::to_string(first.y) + ");";
    return s;
  }

  // Each point of the window's curve with a third value the file does not hold for it.
  std::string wrongThirds() {
    std::string s;
    graph.with([&](k_VisGraph2D&, k_GraphWin2D& f) {
      const k_Kurve* curve = f.FindCurve(0);
      const k_Daten* data = curve ? curve->GetData() : nullptr;
      if (!data || !data->xData) return;
      for (int i = 0; i < data->GetCount(); ++i) {
        const int p = int(std::lround((data->xData[i] - 10) / 4));
        const double value = i < data->GetZCount() ? data->GetZData()[i] : NAN;
        const double file = fileThird(p);
        if (!(value == file || (std::isnan(value) && std::isnan(file))))
          s +=
              " point " + std::to_string(p) + " has the third value " + std::to_string(value) + ";";
      }
    });
    return s;
  }

  // What is wrong with the view's value arrays of the curve against those a graph made afresh
  // reads from the file now; empty when nothing.
  std::string wrongArrays() {
    k_Curve& curve = layout.m_Curves(0);
    auto channel = [](const ZoChannelId& id) {
      return t_CurveChannel{id.m_nQuantity, id.m_nSubQuantity, id.m_nQualifier,
                            int32_t(id.m_nClass), uint16_t(id.m_nIndex)};
    };
    ZoFilter filter = curve.m_FileDefs[0].m_Filter;
    t_SegInfo fresh;
    Mem<double> freshX, freshY, freshZ;
    if (!LoadChannelData(graph.app, channel(curve.m_XChannel), freshX, true,
                         channel(curve.m_YChannel), freshY, true, curve.m_nSegment, fresh, &filter,
                         &curve.m_FileDefs[0].m_Range, freshZ))
      return " no fresh read";
    auto values = [](const Mem<double>& m) {
      std::vector<double> v(m.Data(), m.Data() + m.GetCount());
      for (double& d : v)
        if (std::isnan(d)) d = -1;
      return v;
    };
    std::string s;
    graph.with([&](k_VisGraph2D& v, k_GraphWin2D&) {
      if (!v.m_pXData || !v.m_pYData || !v.m_pZData) {
        s = " no arrays";
        return;
      }
      if (values(v.m_pXData[0]) != values(freshX))
        s += " X " + ::testing::PrintToString(values(v.m_pXData[0])) + ";";
      if (values(v.m_pYData[0]) != values(freshY))
        s += " Y " + ::testing::PrintToString(values(v.m_pYData[0])) + ";";
      if (values(v.m_pZData[0]) != values(freshZ))
        s += " third values " + ::testing::PrintToString(values(v.m_pZData[0])) + ", made afresh " +
             ::testing::PrintToString(values(freshZ)) + ";";
    });
    return s;
  }

  k_ZoGraphBeschFlop layout;
  bool lastOnly = false, thinned = false;
  std::vector<Segment> segments;
  uint16_t x = 0, y = 0, z = 0;
};

struct ReadModeKind {
  const char* name;
  uint16_t segments;  // the curve's segment selection: 2 the last segment only
};
const ReadModeKind kReadModes[] = {{"all_segments", 1}, {"last_segment", 2}};
void PrintTo(const ReadModeKind& k, std::ostream* out) { *out << k.name; }

using SegmentCase = std::tuple<FilterKind, ReadModeKind>;

std::string caseName(const ::testing::TestParamInfo<SegmentCase>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

k_ZoGraphBeschFlop layoutOf(const SegmentCase& c) {
  k_ZoGraphBeschFlop d = squaresLayout("Growing segments", std::get<0>(c));
  d.m_Curves(0).m_nSegment = std::get<1>(c).segments;
  return d;
}

class GraphFollowsSegments : public ::testing::TestWithParam<SegmentCase> {};

// New segments whose X comes one or more refreshes before their Y, one without third values after
// one with them, and a file that ends with X ahead of Y.
TEST_P(GraphFollowsSegments, XAheadOfYShowsOnlyThePointsBothHold) {
  const std::string name = "segments " + caseName({GetParam(), 0});
  GrowingGraph file;
  ASSERT_TRUE(file.open(name, layoutOf(GetParam()), 8));
  file.expectShown("opened", name);
  struct Step {
    const char* what;
    bool newSegment;
    int xs, ys, thirds;
  } steps[] = {
      {"a new segment's X and third values", true, 3, 0, 3},
      {"its X goes on", false, 2, 0, 0},
      {"its first Y", false, 0, 1, 0},
      {"X ahead again", false, 3, 1, 2},
      {"Y catches up", false, 0, 3, 0},
      {"a new segment without third values", true, 4, 4, 0},
      {"a new segment's X; the file ends", true, 2, 0, 0},
  };
  for (const Step& step : steps) {
    if (step.newSegment) file.newSegment();
    file.grow(step.xs, step.ys, step.thirds);
    file.expectShown(step.what, name);
  }
  Sleep(2 * kPeriod);  // nothing more comes
  file.expectShown("two refresh periods on", name);
}

// Third values that come for segment 0 after segment 1 began: none at first, then some, then all,
// and then for a short segment 1 after segment 2 began.
TEST_P(GraphFollowsSegments, LateThirdValuesOfAnEarlierSegmentAreShown) {
  const std::string name = "late thirds " + caseName({GetParam(), 0});
  GrowingGraph file;
  ASSERT_TRUE(file.open(name, layoutOf(GetParam()), 12, 0));
  file.newSegment();
  file.grow(4, 4, 4);
  file.expectShown("12 points without third values, a segment with all three", name);
  struct Step {
    const char* what;
    bool newSegment;
    size_t segment;
    int xs, ys, thirds;
  } steps[] = {
      {"5 of segment 0's third values", false, 0, 0, 0, 5},
      {"the other 7", false, 0, 0, 0, 7},
      {"segment 1 goes on without third values", false, 1, 3, 3, 0},
      {"a new segment", true, 2, 2, 2, 2},
      {"1 of segment 1's", false, 1, 0, 0, 1},
      {"the others", false, 1, 0, 0, 2},
  };
  for (const Step& step : steps) {
    if (step.newSegment) file.newSegment();
    file.growSegment(step.segment, step.xs, step.ys, step.thirds);
    file.expectShown(step.what, name);
  }
}

// Random growth of the last segment and new segments: X ahead of Y and Y of X, the third channel
// ahead, behind, stopping and going on.
TEST_P(GraphFollowsSegments, RandomGrowthShowsThePointsBothHold) {
  const std::string name = "random " + caseName({GetParam(), 0});
  GrowingGraph file;
  ASSERT_TRUE(file.open(name, layoutOf(GetParam()), 3));
  std::mt19937 random(std::get<1>(GetParam()).segments * 7 + std::get<0>(GetParam()).step);
  auto upTo = [&](int n) { return int(random() % unsigned(n + 1)); };
  bool thirdStopped = false;
  std::string steps;
  for (int step = 0; step < 10 && file.end() + 8 < kMostPoints; ++step) {
    if (upTo(3) == 0) {
      file.newSegment();
      steps += "| ";
    }
    if (upTo(3) == 0) thirdStopped = !thirdStopped;
    const int xs = upTo(3), ys = upTo(3), thirds = thirdStopped ? 0 : upTo(4);
    file.grow(xs, ys, thirds);
    steps += std::to_string(xs) + std::to_string(ys) + std::to_string(thirds) + " ";
    file.expectShown("after " + steps, name);
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphFollowsSegments,
                         ::testing::Combine(::testing::ValuesIn(kFilters),
                                            ::testing::ValuesIn(kReadModes)),
                         [](const ::testing::TestParamInfo<SegmentCase>& info) {
                           return caseName(info);
                         });

}  // namespace
