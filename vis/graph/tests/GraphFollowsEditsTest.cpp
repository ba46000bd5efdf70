// Values changed in place in the file of an open graph view: typed over or deleted in a table
// view of the same file, or set by the host on a finished or a growing file. Within a refresh
// period and a second the window and the enhanced metafile show the values as the file holds
// them, with and without a data filter, with every segment shown or the first or the last left
// out. A file with pictures, whose third channel the graph reads beside X and Y, gets a point's
// third value before or after its X and Y, or its third channel ends before them: within two
// refresh periods, and after the run, the window, both metafiles and a graph made afresh from
// the file show every point X and Y hold, in both read modes, with and without a filter.
#include "GraphSquaresView.h"
#include "Tabelle.h"
#include "TemporaryViews.h"
#include "VisTab.h"

#include <deredi/ZoFilter.h>
#include <descriptors/TableDescriptor.h>
#include <gridex/Gridex.h>
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace graph_shown;
using namespace graph_squares;
using testing_raster::Raster;

constexpr uint16_t kTable = 2;
constexpr int kSegmentPoints = 12;  // point i of the file is counted over both segments
constexpr DWORD kShownWithin = kPeriod + 1000;
constexpr float kTyped = 70.0f;  // well above every point

enum class Change { TableEdit, TableRowDelete, HostSetValue, HostSetValueGrowing };
enum class Segments { All, FirstLeftOut, LastLeftOut };

struct ChangeKind {
  const char* name;
  Change change;
};
const ChangeKind kChanges[] = {
    {"table_edit", Change::TableEdit},
    {"table_row_delete", Change::TableRowDelete},
    {"host_SetValue", Change::HostSetValue},
    {"host_SetValue_growing", Change::HostSetValueGrowing},
};

struct SegmentKind {
  const char* name;
  Segments segments;
};
const SegmentKind kSegments[] = {
    {"all_segments", Segments::All},
    {"first_left_out", Segments::FirstLeftOut},
    {"last_left_out", Segments::LastLeftOut},
};

using EditCase = std::tuple<ChangeKind, FilterKind, SegmentKind>;

// What a picture shows at the changed point and at an unchanged one beside it.
struct PointCheck {
  float time, before;  // the changed point as the file held it first
  float neighbourTime, neighbourStress;
  // What differs from `stress` at the point (NaN: no point there); empty when nothing does.
  std::string differences(const Raster& r, float stress) const {
    if (r.empty()) return "no picture";
    const Plot plot(r);
    std::string s;
    if (!redNear(r, plot.at(neighbourTime, neighbourStress), 3))
      s += "the unchanged point is gone; ";
    if (!(stress == before) && redNear(r, plot.at(time, before), 2))
      s += "the old value is drawn; ";
    if (!std::isnan(stress) && !redNear(r, plot.at(time, stress), 3))
      s += "the value is not drawn; ";
    return s;
  }
};

void PrintTo(const ChangeKind& k, std::ostream* out) { *out << k.name; }

void PrintTo(const SegmentKind& k, std::ostream* out) { *out << k.name; }

// Runs f on the table view of h while the worker cannot touch it.
template <typename F>
void withTable(uint16_t h, F f) {
  ViewAccess access(h);
  if (auto* view = dynamic_cast<k_VisTab*>(access.View())) f(*view);
}

float storedStress(uint16_t app, long segment, long point) {
  const uint16_t seg = norax().OpenSegment(app, segment);
  const float v =
      float(norax().GetValue(app, norax().OpenChannel(app, channelId(kStress)), seg, point));
  norax().CloseSegment(app, seg);
  return v;
}

class GraphFollowsEdits : public ::testing::TestWithParam<EditCase> {
 protected:
  void SetUp() override {
    uint32_t all = 0xFFFFFFFF;  // every table right, a user who may edit
    VisSetValue(0, 1251, &all, 4, true);
    VisChangeUserInfo(nullptr, nullptr, 1000);
  }
  void TearDown() override {
    if (table) VisClose(table);
  }

  // A table view of the graph's file with its stress column, hidden; its grid window.
  HWND openTable(uint16_t app) {
    k_ZoTabBeschFlop descriptor;
    k_Column column;
    column.m_Channel = channelId(kStress);
    column.SetStyle(0, 4, 0, false);
    descriptor.InsertColumn(column);
    table = VisCreate(kTable, &app, 1, 0, "edited beside the graph", false);
    EXPECT_NE(table, 0);
    if (!table) return nullptr;
    EXPECT_TRUE(VisSetDefinition(table, &descriptor, true, false));
    EXPECT_TRUE(VisRun(table, false, false));
    // Once the sheet holds every row of the file.
    HWND grid = nullptr;
    testing_ui::waitUntil(
        [&] {
          withTable(table, [&](k_VisTab& v) {
            GridexHandle g = v.Window() ? v.Window()->GridHandle() : 0;
            if (g && GetRows(g) > 2 * kSegmentPoints) grid = GetWindowHandle(g);
          });
          return grid != nullptr;
        },
        kWait);
    return grid;
  }

  uint16_t table = 0;
};

TEST_P(GraphFollowsEdits, WindowAndMetafileShowTheStoredValues) {
  const auto& [change, filter, shown] = GetParam();
  std::vector<std::vector<Channel>> segments(2);
  for (int s = 0; s < 2; ++s) {
    Channel times{kTime, {}}, stresses{kStress, {}};
    for (int p = 0; p < kSegmentPoints; ++p) {
      times.values.push_back(timeOf(s * kSegmentPoints + p));
      stresses.values.push_back(stressOf(s * kSegmentPoints + p));
    }
    segments[size_t(s)] = {times, stresses};
  }
  k_ZoGraphBeschFlop d = squaresLayout("Edited measurement", filter);
  k_FileDef& def = d.m_Curves(0).m_FileDefs[0];
  if (shown.segments == Segments::FirstLeftOut) def.m_Range.LeaveOut(0);
  if (shown.segments == Segments::LastLeftOut) def.m_Range.LeaveOut(1);

  // The third point the curve shows (every filter keeps it) and the one after it.
  const int segment = shown.segments == Segments::FirstLeftOut ? 1 : 0, point = 2;
  const int changed = segment * kSegmentPoints + point, neighbour = changed + 1;
  float now = change.change == Change::TableRowDelete ? NAN : kTyped;
  const PointCheck check{timeOf(changed), stressOf(changed), timeOf(neighbour),
                         stressOf(neighbour)};

  const std::string name =
      std::string("edited ") + change.name + " " + filter.name + " " + shown.name;
  ShownGraph graph;
  ASSERT_TRUE(graph.openSegments(name, segments, d));
  ASSERT_TRUE(VisSetResolution(graph.view, kPeriod));
  const uint16_t app = graph.app;
  ASSERT_EQ(check.differences(graph.windowPicture(), check.before), "") << "before the change";

  // The host's acquisition: three points each half second into the last segment.
  const uint16_t timeChannel = norax().OpenChannel(app, channelId(kTime));
  const uint16_t stressChannel = norax().OpenChannel(app, channelId(kStress));
  DWORD lastGrowth = 0;
  int grown = 0;
  auto grow = [&] {
    if (change.change != Change::HostSetValueGrowing || GetTickCount() - lastGrowth < 500) return;
    for (int k = 0; k < 3; ++k, ++grown) {
      const float t = float(110 + grown), s = 25.0f;
      norax().AppendValues(app, timeChannel, 1, &t, 1);
      norax().AppendValues(app, stressChannel, 1, &s, 1);
    }
    lastGrowth = GetTickCount();
  };
  grow();

  switch (change.change) {
    case Change::TableEdit:
    case Change::TableRowDelete: {
      HWND grid = openTable(app);
      ASSERT_NE(grid, nullptr);
      // The edit is made again when the file still holds the old value after a while: on a
      // busy machine the sheet may still be setting up its rows when the first keys come.
      for (int attempt = 0; attempt < 3 && storedStress(app, segment, point) == check.before;
           ++attempt) {
        if (attempt) {
          std::printf("table %s made again\n", change.name);
          // Back to the first row's stress cell, wherever the keys before left the cursor.
          SendMessageA(grid, WM_KEYDOWN, VK_HOME, 0);
          for (int row = 0; row < 2 * kSegmentPoints; ++row)
            SendMessageA(grid, WM_KEYDOWN, VK_UP, 0);
          SendMessageA(grid, WM_KEYDOWN, VK_RIGHT, 0);
        }
        // From the first row's stress cell down to the row of the changed point, as a user goes.
        for (int row = 0; row < changed; ++row) SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);
        if (change.change == Change::TableRowDelete) {
          SendMessageA(grid, WM_KEYDOWN, VK_HOME, 0);  // the number cell of the row
          SendMessageA(grid, WM_KEYDOWN, VK_DELETE, 0);
        } else {
          SendMessageA(grid, WM_CHAR, '7', 0);
          HWND edit = FindWindowExA(grid, nullptr, "EDIT", nullptr);
          ASSERT_NE(edit, nullptr);
          SendMessageA(edit, WM_SETTEXT, 0, LPARAM("70"));
          SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
        }
        testing_ui::waitUntil([&] { return storedStress(app, segment, point) != check.before; },
                              3000);
      }
      // The sheet stores its cell when the cell loses the focus: another program taking the
      // activation between the first key and Enter stores that key alone. The graph must show
      // what the file holds then.
      if (change.change == Change::TableEdit && storedStress(app, segment, point) == 7.0f) {
        std::printf("the sheet stored the first key alone\n");
        now = 7.0f;
      }
      break;
    }
    case Change::HostSetValue:
    case Change::HostSetValueGrowing: {
      const uint16_t seg = norax().OpenSegment(app, segment);
      ASSERT_TRUE(norax().SetValue(app, stressChannel, seg, point, &kTyped));
      norax().CloseSegment(app, seg);
      break;
    }
  }
  ASSERT_TRUE(testing_ui::waitUntil(
      [&] {
        const float v = storedStress(app, segment, point);
        return std::isnan(now) ? std::isnan(v) : v == now;
      },
      kWait))
      << "the file did not take the change";
  const DWORD stored = GetTickCount();

  // Pictures asked for at once show what the file holds, whether the window has caught up yet
  // or not.
  EXPECT_EQ(check.differences(graph.enhancedPicture(800, 600), now), "") << "in the metafile";
  EXPECT_EQ(check.differences(graph.standardPicture(800, 600), now), "")
      << "in the standard metafile";

  std::string inWindow;
  const bool followed = testing_ui::waitUntil(
      [&] {
        grow();
        inWindow = check.differences(testing_raster::FromWindow(graph.pageWindow()), now);
        return inWindow.empty();
      },
      kShownWithin);
  const DWORD after = GetTickCount() - stored;
  if (!followed) {
    const std::string picture = testing_paths::scratchFolder("graph_follows_edits") + "/" +
                                change.name + "_" + filter.name + "_" + shown.name + ".ppm";
    testing_raster::WritePpm(testing_raster::FromWindow(graph.pageWindow()), picture);
    ADD_FAILURE() << "in the window " << after << " ms after the change: " << inWindow
                  << "the window is in " << picture;
  }
  EXPECT_EQ(check.differences(graph.enhancedPicture(800, 600), now), "")
      << "in the metafile, later";
}

// A case's name from the names of its three parts.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
         std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Changes, GraphFollowsEdits,
                         ::testing::Combine(::testing::ValuesIn(kChanges),
                                            ::testing::ValuesIn(kFilters),
                                            ::testing::ValuesIn(kSegments)),
                         caseName<EditCase>);

// A view of a file with pictures, whose third channel the graph reads beside X and Y: squares of
// the layout given, refreshed every 200 ms. The host appends to the file's last segment; point i of
// the file (counted over its segments) has the third value 1000 + i.
class PicturedGraph {
 public:
  static constexpr DWORD kTwoPeriods = 2 * kPeriod + 1000;  // and room for a busy machine

  // A file of segments of (points of X and Y, third values) and a view of it; `shownFrom` is the
  // first point the curve shows (the last-segment mode shows only the last segment's).
  bool open(const std::string& name, const k_ZoGraphBeschFlop& d,
            const std::vector<std::pair<int, int>>& segments, int shownFrom = 0) {
    layout = d;
    thinned = layout.m_Curves(0).m_FileDefs[0].m_Filter.IsActive();
    first = shownFrom;
    std::vector<std::vector<Channel>> file;
    for (const auto& [points, thirds] : segments) {
      Channel times{kTime, {}}, stresses{kStress, {}}, third{kTime, {}, 4, 0};
      for (int i = 0; i < points; ++i) {
        times.values.push_back(timeOf(xyHeld + i));
        stresses.values.push_back(stressOf(xyHeld + i));
      }
      for (int i = 0; i < thirds; ++i) third.values.push_back(thirdOf(xyHeld + i));
      // The picture channel beside them makes the graph read the third channel.
      file.push_back({times, stresses, {65, {}}, third});
      thirdHeld = xyHeld + thirds;
      xyHeld += points;
    }
    segment = long(segments.size()) - 1;
    if (!graph.openSegments(name, file, layout) || !VisSetResolution(graph.view, kPeriod))
      return false;
    timeChannel = norax().OpenChannel(graph.app, channelId(kTime));
    stressChannel = norax().OpenChannel(graph.app, channelId(kStress));
    thirdChannel = norax().OpenChannel(graph.app, ZoChannelId(kTime, 4));
    return timeChannel && stressChannel && thirdChannel;
  }

  void appendXY(int count) {
    for (int k = 0; k < count; ++k, ++xyHeld) {
      const float t = timeOf(xyHeld), s = stressOf(xyHeld);
      norax().AppendValues(graph.app, timeChannel, segment, &t, 1);
      norax().AppendValues(graph.app, stressChannel, segment, &s, 1);
    }
  }
  void appendThird(int count) {
    for (int k = 0; k < count; ++k, ++thirdHeld) {
      const float v = thirdOf(thirdHeld);
      norax().AppendValues(graph.app, thirdChannel, segment, &v, 1);
    }
  }

  // What a picture lacks of the points the curve shows: every point X and Y hold unthinned, the
  // newest (which the filter keeps as its last) thinned. Empty when nothing.
  std::string lacks(const Raster& r) const {
    if (r.empty()) return "no picture";
    const Plot plot(r);
    std::string missing;
    for (int i = thinned ? xyHeld - 1 : first; i < xyHeld; ++i)
      if (!redNear(r, plot.at(timeOf(i), stressOf(i)), 3)) missing += " " + std::to_string(i + 1);
    return missing.empty() ? ""
                           : "of points " + std::to_string(first + 1) + " to " +
                                 std::to_string(xyHeld) + " lacks" + missing;
  }

  // Within two refresh periods the window shows every point; the view's metafiles and a metafile
  // of a graph made afresh from the file show them at once.
  void expectShown(const std::string& when, const std::string& pictureName) {
    const DWORD from = GetTickCount();
    std::string inWindow;
    if (!testing_ui::waitUntil(
            [&] {
              inWindow = lacks(testing_raster::FromWindow(graph.pageWindow()));
              return inWindow.empty();
            },
            kTwoPeriods)) {
      const std::string picture =
          testing_paths::scratchFolder("graph_follows_third") + "/" + pictureName + ".ppm";
      testing_raster::WritePpm(testing_raster::FromWindow(graph.pageWindow()), picture);
      ADD_FAILURE() << when << ": the window, " << GetTickCount() - from << " ms on, " << inWindow
                    << "; it is in " << picture;
    }
    EXPECT_EQ(lacks(graph.enhancedPicture(800, 600)), "") << when << ", the metafile";
    EXPECT_EQ(lacks(graph.standardPicture(800, 600)), "") << when << ", the standard metafile";
    k_ZoGraphBeschFlop fresh = layout;
    HENHMETAFILE made = VisGetEnhMetaFileFromNewGraphic(&graph.app, 1, &fresh);
    EXPECT_NE(made, nullptr) << when << ", the new graph's metafile";
    if (!made) return;
    EXPECT_EQ(lacks(testing_raster::FromEnhMetaFile(made, 800, 600)), "")
        << when << ", the new graph's metafile";
    DeleteEnhMetaFile(made);
  }

  // Until the view has read the file as it is now (its channels grew, so it reads).
  void readSince() {
    const uint32_t changes = uint32_t(norax().GetChangeCount(graph.app));
    testing_ui::waitUntil(
        [&] {
          bool read = false;
          graph.with([&](k_VisGraph2D& v, k_GraphWin2D&) {
            read = v.m_pSegInfo && v.m_pSegInfo[0].m_nChanges == changes;
          });
          return read;
        },
        kTwoPeriods);
  }

  ShownGraph graph;
  int xyHeld = 0, thirdHeld = 0;

 private:
  static float thirdOf(int i) { return float(1000 + i); }

  k_ZoGraphBeschFlop layout;
  bool thinned = false;
  int first = 0;
  long segment = 0;
  uint16_t timeChannel = 0, stressChannel = 0, thirdChannel = 0;
};

enum class Lead { XAndY, Third };
struct LeadKind {
  const char* name;
  Lead lead;
};
const LeadKind kLeads[] = {{"x_and_y_first", Lead::XAndY}, {"third_first", Lead::Third}};
struct OpenedKind {
  const char* name;
  bool apart;  // the channel that lags lacks its last burst when the view opens
};
const OpenedKind kOpened[] = {{"opened_level", false}, {"opened_apart", true}};
void PrintTo(const LeadKind& k, std::ostream* out) { *out << k.name; }
void PrintTo(const OpenedKind& k, std::ostream* out) { *out << k.name; }

using ThirdCase = std::tuple<LeadKind, FilterKind, OpenedKind>;

class GraphFollowsThirdChannel : public ::testing::TestWithParam<ThirdCase> {};

// The third channel's values before or after X and Y's: every point is shown as soon as X and Y
// hold it.
TEST_P(GraphFollowsThirdChannel, WindowAndMetafilesShowEveryPoint) {
  const auto& [lead, filter, opened] = GetParam();
  constexpr int kFirst = 12, kBurst = 3, kBursts = 3;
  const int lagging = opened.apart ? kFirst - kBurst : kFirst;
  const int xy = lead.lead == Lead::XAndY ? kFirst : lagging;
  PicturedGraph file;
  const std::string name =
      std::string("third ") + lead.name + " " + filter.name + " " + opened.name;
  ASSERT_TRUE(file.open(name, squaresLayout("Pictured measurement", filter),
                        {{xy, lead.lead == Lead::Third ? kFirst : lagging}}));
  const std::string picture = std::string(lead.name) + "_" + filter.name + "_" + opened.name;

  file.expectShown("opened", picture);
  if (opened.apart) {
    if (lead.lead == Lead::XAndY)
      file.appendThird(kBurst);
    else
      file.appendXY(kBurst);
    file.expectShown("the lagging channel caught up", picture);
  }
  // The host's acquisition: a burst of points, one channel's values some time after the other's.
  for (int b = 0; b < kBursts; ++b) {
    const std::string burst = "burst " + std::to_string(b + 1);
    if (lead.lead == Lead::XAndY) {
      file.appendXY(kBurst);
      file.readSince();  // a refresh between the two, as a host's delay gives
      file.appendThird(kBurst);
    } else {
      file.appendThird(kBurst);
      file.appendXY(kBurst);
    }
    file.expectShown(burst, picture);
  }
  Sleep(2 * kPeriod);  // the run has stopped
  file.expectShown("after the run", picture);
}

INSTANTIATE_TEST_SUITE_P(Leads, GraphFollowsThirdChannel,
                         ::testing::Combine(::testing::ValuesIn(kLeads),
                                            ::testing::ValuesIn(kFilters),
                                            ::testing::ValuesIn(kOpened)),
                         caseName<ThirdCase>);

enum class Ending { AtOnce, Later, Finished };
struct EndingKind {
  const char* name;
  Ending ending;
};
const EndingKind kEndings[] = {{"written_at_once", Ending::AtOnce},
                               {"third_values_later", Ending::Later},
                               {"finished_file_opened", Ending::Finished}};
struct ReadModeKind {
  const char* name;
  uint16_t segments;  // the curve's segment selection: 2 the last segment only
};
const ReadModeKind kReadModes[] = {{"all_segments", 1}, {"last_segment", 2}};
void PrintTo(const EndingKind& k, std::ostream* out) { *out << k.name; }
void PrintTo(const ReadModeKind& k, std::ostream* out) { *out << k.name; }

using EndingCase = std::tuple<EndingKind, FilterKind, ReadModeKind>;

class GraphShowsPointsPastTheThirdChannel : public ::testing::TestWithParam<EndingCase> {};

// A measurement whose picture channel stopped a few points before X and Y, and nothing more comes:
// every point X and Y hold is shown and stays shown, in the window, the view's metafiles and a
// graph made afresh, however the last values came.
TEST_P(GraphShowsPointsPastTheThirdChannel, EveryPointOfXAndYIsShownForGood) {
  const auto& [ending, filter, mode] = GetParam();
  // A finished first segment, then the running one: its first points complete, then X and Y
  // go on where the third channel stops.
  constexpr int kEarlier = 6, kFirst = 12, kMoreXY = 6, kMoreThird = 3;
  k_ZoGraphBeschFlop d = squaresLayout("Picture channel stopped early", filter);
  d.m_Curves(0).m_nSegment = mode.segments;
  PicturedGraph file;
  const std::string name =
      std::string("third ends ") + ending.name + " " + filter.name + " " + mode.name;
  const int shownFrom = mode.segments == 2 ? kEarlier : 0;
  const bool finished = ending.ending == Ending::Finished;
  ASSERT_TRUE(file.open(name, d,
                        {{kEarlier, kEarlier},
                         {kFirst + (finished ? kMoreXY : 0), kFirst + (finished ? kMoreThird : 0)}},
                        shownFrom));
  const std::string picture = std::string(ending.name) + "_" + filter.name + "_" + mode.name;
  file.expectShown("opened", picture);

  switch (ending.ending) {
    case Ending::AtOnce:
      file.appendXY(kMoreXY);
      file.appendThird(kMoreThird);
      break;
    case Ending::Later:
      file.appendXY(kMoreXY);
      file.expectShown("X and Y went on", picture);
      file.appendThird(kMoreThird);
      file.readSince();  // the refresh that reads the third values
      break;
    case Ending::Finished:
      break;
  }
  file.expectShown("the last values written", picture);
  Sleep(2 * kPeriod);  // nothing more comes
  file.expectShown("two refresh periods on", picture);
}

INSTANTIATE_TEST_SUITE_P(Endings, GraphShowsPointsPastTheThirdChannel,
                         ::testing::Combine(::testing::ValuesIn(kEndings),
                                            ::testing::ValuesIn(kFilters),
                                            ::testing::ValuesIn(kReadModes)),
                         caseName<EndingCase>);

}  // namespace
