// The statistics view's figures as a host sees them while a measurement runs:
// values appended through the measurement-data library, figures read back
// through VisGetASCIITable and from the add-on's list in the view's window.
#include "TemporaryViews.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisStatistic.h"

#include <norax/ZoDataBlockBase.h>
#include <norax/ZoNoraxMan.h>

#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kStatistic = 64;

std::vector<std::string> cellsOf(const std::string& line, char separator) {
  std::vector<std::string> cells;
  for (size_t start = 0, at;; start = at + 1) {
    at = line.find(separator, start);
    cells.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return cells;
  }
}

// A row from its channel on: the first cell names the view's own handle of
// the measurement.
std::string withoutData(const std::string& row) {
  const size_t at = row.find('@');
  return at == std::string::npos ? row : row.substr(at + 1);
}

// The rows of the view's ASCII table, without the heading.
std::vector<std::string> asciiRows(uint16_t h) {
  int32_t rows = 0;
  char** table = nullptr;
  std::vector<std::string> lines;
  if (VisGetASCIITable(h, &rows, &table))
    for (int32_t i = 1; i < rows; ++i) lines.push_back(withoutData(table[i]));
  if (table) VisClearASCIITable(rows, table);
  return lines;
}

// The list of the add-on's dialog in the view's window; null before it exists.
HWND figureList(uint16_t h) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisStatistic*>(access.View());
  if (!view || !view->Frame()) return nullptr;
  HWND dialog = view->Frame()->DialogWindow();
  return dialog ? FindWindowExA(dialog, nullptr, "LISTBOX", nullptr) : nullptr;
}

// The rows the window shows, cells separated by '@' as in the ASCII table.
std::vector<std::string> listRows(uint16_t h) {
  std::vector<std::string> lines;
  HWND list = figureList(h);
  if (!list) return lines;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 1; i < count; ++i) {
    std::string text(size_t(SendMessageA(list, LB_GETTEXTLEN, i, 0)), '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    std::replace(text.begin(), text.end(), '\t', '@');
    lines.push_back(withoutData(text));
  }
  return lines;
}

int32_t resolutionOf(uint16_t h) {
  ViewAccess access(h);
  return access.View() ? access.View()->GetResolution() : 0;
}

uint32_t lastRefreshOf(uint16_t h) {
  ViewAccess access(h);
  return access.View() ? access.View()->m_nLastUpdate : 0;
}

// Count, mean, sample deviation, minimum and maximum of values, written as
// the table writes them; computed here, not by the add-on.
std::string figures(const std::vector<double>& values) {
  double sum = 0, low = values[0], high = values[0];
  for (double v : values) {
    sum += v;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const double mean = sum / values.size();
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  const double deviation = values.size() > 1 ? std::sqrt(squares / (values.size() - 1)) : 0;
  char text[200];
  std::snprintf(text, sizeof text, "%zu@%.6g@%.6g@%.6g@%.6g", values.size(), mean, deviation, low,
                high);
  return text;
}

// The count and figures cells of one row ("count@mean@deviation@min@max").
std::string figuresOf(const std::string& row) {
  std::vector<std::string> cells = cellsOf(row, '@');
  if (cells.size() != 8) return "bad row: " + row;
  return cells[3] + "@" + cells[4] + "@" + cells[5] + "@" + cells[6] + "@" + cells[7];
}

uint16_t openStatistic(uint16_t app, const ZoChannelId& channel, int32_t period) {
  uint16_t h = VisCreate(kStatistic, &app, 1, 0, "running statistics", false);
  EXPECT_NE(h, 0);
  k_ZoStatViewBeschFlop descriptor;
  descriptor.m_StatColumns[0].m_Channel = channel;
  EXPECT_TRUE(VisSetDefinition(h, &descriptor, true, false));
  EXPECT_TRUE(VisSetResolution(h, period));
  EXPECT_TRUE(VisRun(h, false, false));
  return h;
}

// Counts the refills of a list box (LB_RESETCONTENT), which the add-on does
// whenever it was handed data.
std::atomic<int> g_refills{0};
WNDPROC g_listProc = nullptr;
LRESULT CALLBACK countingListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == LB_RESETCONTENT) ++g_refills;
  return CallWindowProcA(g_listProc, window, message, wParam, lParam);
}

// A measurement running under two statistics views: one refreshed every
// 300 ms, one never refreshed (period -1). Appended values reach the first
// one's window and table within a few periods, and no sooner than data
// arrives; the second one keeps its figures until the host asks it again.
TEST(StatisticFigures, FollowAMeasurementThatIsStillRunning) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("running measurement");
  ZoChannelId time(7, 0);
  uint16_t channel = norax.AddChannel(app, time);
  norax.AddSegment(app, 0);
  std::vector<float> values = {1, 2, 3};
  norax.AppendValues(app, channel, 0, values.data(), long(values.size()));
  const std::string before = figures({1, 2, 3}), after = figures({1, 2, 3, 100, 200});
  ASSERT_EQ(before, "3@2@1@1@3");

  // Opened in this order, the never refreshed view comes later in the worker's pass.
  const uint16_t refreshed = openStatistic(app, time, 300);
  const uint16_t never = openStatistic(app, time, -1);
  for (uint16_t h : {refreshed, never}) {
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      std::vector<std::string> rows = asciiRows(h), shown = listRows(h);
      return rows.size() == 1 && figuresOf(rows[0]) == before && shown == rows;
    })) << h;
  }
  ASSERT_TRUE(testing_ui::waitUntil([&] { return resolutionOf(never) == -1; }));

  // Nothing new: the periods pass without handing anything to the add-on.
  HWND list = figureList(refreshed);
  ASSERT_NE(list, nullptr);
  g_refills = 0;
  g_listProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingListProc)));
  for (int period = 0; period < 3; ++period) {
    const uint32_t last = lastRefreshOf(refreshed);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return lastRefreshOf(refreshed) != last; }));
  }
  EXPECT_EQ(g_refills.load(), 0);

  const std::vector<float> more = {100, 200};
  const DWORD appended = GetTickCount();
  ASSERT_TRUE(norax.AppendValues(app, channel, 0, more.data(), long(more.size())));
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    std::vector<std::string> rows = asciiRows(refreshed);
    return rows.size() == 1 && figuresOf(rows[0]) == after;
  }));
  std::printf("appended values shown after %lu ms (period 300 ms)\n",
              static_cast<unsigned long>(GetTickCount() - appended));
  std::vector<std::string> rows = asciiRows(refreshed);
  EXPECT_EQ(rows[0], "7/0/0@s@1@" + after);  // 5, 61.2, 88.4404, 1, 200
  EXPECT_TRUE(testing_ui::waitUntil([&] { return listRows(refreshed) == rows; }));
  EXPECT_GE(g_refills.load(), 1);
  SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));

  // A value edited in place, as the table writes a cell: the counts stay, the figures follow.
  const std::string edited = figures({1, 2, 3, 50, 200});
  const uint16_t segment = norax.OpenSegment(app, 0);
  ASSERT_NE(segment, 0);
  ASSERT_TRUE(norax.LockDataBlock(app, channel, segment));
  const float fifty = 50;
  EXPECT_TRUE(norax.SetValue(app, channel, segment, 3, &fifty));
  norax.SetModified(app);
  norax.UnlockDataBlock(app, channel, segment);
  norax.CloseSegment(app, segment);
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    std::vector<std::string> now = asciiRows(refreshed);
    return now.size() == 1 && figuresOf(now[0]) == edited;
  }));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return listRows(refreshed) == asciiRows(refreshed); }));

  // A command of the next pass: the pass that refreshed the first view has
  // also passed the second one by.
  VisSetValue(never, 9999, nullptr, 0, true);
  EXPECT_EQ(figuresOf(asciiRows(never).at(0)), before);
  EXPECT_EQ(listRows(never), asciiRows(never));
  // Asked by the host, it reads the new values too.
  rows = asciiRows(refreshed);
  ASSERT_TRUE(VisRun(never, false, false));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return asciiRows(never) == rows; }));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return listRows(never) == rows; }));

  EXPECT_TRUE(VisClose(never));
  EXPECT_TRUE(VisClose(refreshed));
  norax.CloseMeasApp(app);
}

// A segment of no-value marks and a channel without any value have a count
// of 0 and no figures, in the window, the view's ASCII table and the table of
// a temporary view alike; the other rows keep theirs.
TEST(StatisticFigures, RunsWithoutValuesHaveNoFigures) {
  ZoNoraxMan& norax = *Norax(0);
  uint16_t app = norax.CreateMeasApp("gaps");
  ZoChannelId first(7, 0), second(7, 1), empty(7, 2);
  uint16_t c1 = norax.AddChannel(app, first), c2 = norax.AddChannel(app, second);
  ASSERT_NE(norax.AddChannel(app, empty), 0);
  const float none = ZoNoValueFloat(), negativeNone = ZoNoValueFloat(true);
  const std::vector<float> firstValues[2] = {{2, 4, 4, 4, 5, 5, 7, 9}, {none, negativeNone, none}};
  const std::vector<float> secondValues[2] = {{1, 100}, {none, 3}};
  for (long s = 0; s < 2; ++s) {
    ASSERT_EQ(norax.AddSegment(app, 0), s);
    norax.AppendValues(app, c1, s, firstValues[s].data(), long(firstValues[s].size()));
    norax.AppendValues(app, c2, s, secondValues[s].data(), long(secondValues[s].size()));
  }
  // Every channel, segment by segment.
  const std::string blank = "0@ @ @ @ ";
  const std::vector<std::string> expected = {
      "7/0/0@s@1@" + figures({2, 4, 4, 4, 5, 5, 7, 9}),
      "7/0/0@s@2@" + blank,
      "7/1/0@s@1@" + figures({1, 100}),
      "7/1/0@s@2@" + figures({3}),
      "7/2/0@s@1@" + blank,
      "7/2/0@s@2@" + blank,
  };

  uint16_t h = VisCreate(kStatistic, &app, 1, 0, "gaps", false);
  ASSERT_NE(h, 0);
  k_ZoStatViewBeschFlop all;
  ASSERT_TRUE(VisSetDefinition(h, &all, true, false));
  ASSERT_TRUE(VisRun(h, false, false));
  ASSERT_TRUE(testing_ui::waitUntil([&] { return asciiRows(h).size() == expected.size(); }));
  EXPECT_EQ(asciiRows(h), expected);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return listRows(h) == expected; }));
  EXPECT_TRUE(VisClose(h));

  int32_t rows = 0;
  char** lines = nullptr;
  ASSERT_TRUE(VisGetASCIIFromNewStatistic(&app, 1, &all, &rows, &lines));
  std::vector<std::string> made;
  for (int32_t i = 1; i < rows; ++i) made.push_back(withoutData(lines[i]));
  EXPECT_EQ(made, expected);
  VisClearASCIITable(rows, lines);
  norax.CloseMeasApp(app);
}

}  // namespace
