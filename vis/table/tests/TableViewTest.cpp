// The table view driven as a host drives it: measurement files built through
// Norax, the view made with VisCreate and fed with VisSetDefinition, the grid
// read back under the view's use lock, exports read back from disk, cell
// edits read back from the measurement data.
#include "LibrarySettings.h"
#include "ObjectMenu.h"
#include "TPlotra.h"
#include <testing/PdfPrinter.h>
#include "Tabelle.h"
#include "TableQuantityChooser.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisTab.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <gridex/Gridex.h>
#include <norax/ZoNoraxMan.h>
#include <owl/printer.h>
#include <units/Units.h>

#include <testing/Golden.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Passed as the first argument of VisCreate by open(), so every view these tests make is a table
// view; withTable relies on this when it casts the view to k_VisTab.
constexpr uint16_t kTable = 2;
constexpr uint16_t kTime = 7, kTemperature = 4, kViscosity = 17, kStress = 2;

ZoNoraxMan& norax() { return *Norax(0); }

// Files and columns both build their channel ids here. The two further arguments must be the same
// on both sides, or a column would name a channel that the file does not hold.
ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

// The order of format and digits is swapped on the way to SetStyle: column(kTime, 5, 4, true)
// calls SetStyle(0, 4, 5, true). In these tests format 0 gives plain decimals such as 20.00,
// format 1 exponents such as 4.25e+00, and format 5 turns seconds into hours, minutes and seconds.
// A fixed column is shown before the others, wherever it was inserted.
k_Column column(uint16_t quantity, int format, int digits, bool fixed) {
  k_Column c;
  c.m_Channel = channelId(quantity);
  c.SetStyle(0, digits, format, fixed);
  return c;
}

// A data file: per segment, per channel, the values appended.
struct FileContent {
  std::string legend;
  std::vector<uint16_t> quantities;
  // Each segment needs one entry for each of the quantities, in their order, because makeFile
  // indexes without a check. A channel without values in a segment is given as an empty list, and
  // lists of different lengths make one column lag behind another.
  std::vector<std::vector<std::vector<float>>> segments;  // [segment][channel][point]
};

// All channels are added before the first segment, so the position in `channels` matches the
// position in `quantities` for every segment. The caller must close the returned file;
// TableView::file does so by noting it for TearDown.
uint16_t makeFile(const FileContent& content) {
  uint16_t app = norax().CreateMeasApp(content.legend.c_str());
  std::vector<uint16_t> channels;
  for (uint16_t q : content.quantities) channels.push_back(norax().AddChannel(app, channelId(q)));
  for (size_t s = 0; s < content.segments.size(); ++s) {
    long segment = norax().AddSegment(app, 0);
    for (size_t c = 0; c < channels.size(); ++c) {
      const auto& values = content.segments[s][c];
      // An empty list appends nothing: the channel exists in the file but has no points in this
      // segment, which the tests on blank cells depend on.
      if (!values.empty())
        norax().AppendValues(app, channels[c], segment, values.data(), long(values.size()));
    }
  }
  return app;
}

uint16_t channelOf(uint16_t app, uint16_t quantity) {
  return norax().OpenChannel(app, channelId(quantity));
}

// Segment and point count from 0 here, while the labels in the grid count from 1: the row "1 | 2"
// is segment 0, point 1. The value comes back in the unit of the file, so a temperature is in
// kelvin whatever the sheet shows, and an emptied point comes back as NaN.
float storedValue(uint16_t app, uint16_t quantity, long segment, long point) {
  uint16_t seg = norax().OpenSegment(app, segment);
  float v = float(norax().GetValue(app, channelOf(app, quantity), seg, point));
  norax().CloseSegment(app, seg);
  return v;
}

// Runs f on the table view of h while the worker cannot touch it.
template <typename F>
void withTable(uint16_t h, F f) {
  // The lock lasts as long as this object, so f must finish all its work on the view before it
  // returns. Tests copy only window handles out and send messages afterwards: SendMessage waits
  // for the thread that owns the window, and the worker cannot touch the view while the lock is
  // held.
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisTab*>(access.View());
  // A failed ASSERT leaves only withTable, not the test that called it. f is then not run, so
  // whatever it should have filled keeps its initial value; readGrid, for example, returns no
  // rows.
  ASSERT_NE(view, nullptr);
  f(*view);
}

// A copy of the grid's texts, free of the lock, so a test can compare cells while the worker goes
// on refreshing.
struct GridText {
  std::vector<std::vector<std::string>> cells;  // [row][col]
  // The row count of the whole grid, which can be larger than cells.size(): readGrid(h, 1) on a
  // grid of 205 rows gives rows = 205 and a single entry in cells.
  int rows = 0;
  // Takes the column first, although the storage is by row. Neither index is checked, so a test
  // makes sure of the row count before it reads a cell.
  const std::string& at(int col, int row) const { return cells[size_t(row)][size_t(col)]; }
};

// The count and all texts are read under one lock and so belong to the same state of the sheet.
// The count includes the header row and one more row at the end, which is why the tests compare it
// with the number of valid rows + 2.
GridText readGrid(uint16_t h, int maxRows = 64) {
  GridText g;
  withTable(h, [&](k_VisTab& view) {
    GridexHandle grid = view.Window()->GridHandle();
    g.rows = GetRows(grid);
    for (int r = 0; r < std::min(g.rows, maxRows); ++r) {
      g.cells.emplace_back();
      for (int c = 0; c < GetCols(grid); ++c) {
        const char* t = GetCellText(grid, c, r);
        g.cells.back().push_back(t ? t : "");
      }
    }
  });
  return g;
}

std::string readText(const std::string& path) {
  // Binary mode keeps CR LF as it stands in the file, which the test of the line ends needs. A
  // file that cannot be opened gives an empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits at LF and drops one CR before it. A line end at the very end adds no empty line:
// "a\r\nb\r\n" gives two entries, and an empty text gives none, so the size is the number of lines
// written.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::string tempPath(const std::string& name) {
  char folder[MAX_PATH];
  // GetTempPathA returns the folder with its closing backslash, so the name can be joined on
  // directly.
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name;
}

// Sets up the rights, user level and unit the tests expect and keeps lists of the views and files
// they open. TearDown also runs when an ASSERT has ended a test early, so the tests need no
// closing code of their own.
class TableView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Handle 0 addresses the setting shared by all views rather than one of them. Some tests clear
    // bits of this mask to have an action refused, so every test starts by setting all of them
    // again.
    uint32_t all = 0xFFFFFFFF;
    VisSetValue(0, 1251, &all, 4, true);
    VisChangeUserInfo(nullptr, nullptr, 1000);
    // The expected texts depend on this unit: 293.15 K reads as 20.00 only in degrees C, and typed
    // numbers are converted back from it before they are stored.
    UnitSetCurrentUnit(kTemperature, 1);  // degrees C
  }
  void TearDown() override {
    // Views go before files, because an open view still reads its files and its worker may be
    // refreshing from them.
    for (uint16_t h : views) VisClose(h);
    for (uint16_t app : apps) norax().CloseMeasApp(app);
  }
  // Hidden unless `show`: a shown top-level window costs seconds under the X server.
  uint16_t open(const std::vector<uint16_t>& files, k_ZoTabBeschFlop& descriptor,
                const char* title = "table test", bool show = false) {
    uint16_t h = VisCreate(kTable, files.data(), int32_t(files.size()), 0, title, false);
    EXPECT_NE(h, 0);
    // gtest's ASSERT macros cannot be used in a function that returns a value, hence EXPECT and an
    // explicit return. The handle is noted for TearDown before any later step can fail.
    if (!h) return 0;
    views.push_back(h);
    EXPECT_TRUE(VisSetDefinition(h, &descriptor, true, false));
    EXPECT_TRUE(VisRun(h, show, false));
    // The grid need not exist yet when VisRun returns. Waiting here lets the callers use
    // GridHandle() at once without a check for null.
    EXPECT_TRUE(testing_ui::waitUntil([&] {
      bool shown = false;
      withTable(h, [&](k_VisTab& v) { shown = v.Window() && v.Window()->GridHandle() != 0; });
      return shown;
    }));
    return h;
  }
  uint16_t file(const FileContent& content) {
    apps.push_back(makeFile(content));
    return apps.back();
  }
  std::vector<uint16_t> views, apps;
};

// Two files, the first with two segments and a column that lags behind.
FileContent firstFile() {
  // Gives five rows, three from the first segment and two from the second. 3661 s tests the time
  // format (01:01:01), and viscosity has only one point in the second segment, so the row "2 | 2"
  // has a blank there until a test appends another.
  return {"C:\\measure\\run\\first.mes",
          {kTime, kTemperature, kViscosity},
          {{{1, 2, 3}, {293.15f, 303.15f, 313.15f}, {1.5f, 2.5f, 3.5f}},
           {{3661, 3662}, {323.15f, 333.15f}, {4.25e-3f}}}};
}

TEST_F(TableView, SheetShowsRowsHeadersFormatsAndSwitchesFiles) {
  uint16_t first = file(firstFile());
  uint16_t second = file({"D:\\other\\second.mes",
                          {kTime, kTemperature},
                          {{{10, 20, 30, 40}, {273.15f, 274.15f, 275.15f, 276.15f}}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.DataPointColumn(true);
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  descriptor.InsertColumn(column(kTime, 5, 4, true));  // fixed: shown first
  descriptor.InsertColumn(column(kViscosity, 1, 3, false));
  uint16_t h = open({first, second}, descriptor, "table test", true);

  GridText g = readGrid(h);
  ASSERT_EQ(g.rows, 5 + 2);  // five valid rows, the header row and one more
  // Right after the first show the tab strip is above the grid, not under it.
  withTable(h, [&](k_VisTab& v) {
    HWND strip = FindWindowExA(v.Window()->GetHandle(), nullptr, "SysTabControl32", nullptr);
    ASSERT_NE(strip, nullptr);
    RECT tabs, grid, client;
    // Both window rectangles are in screen coordinates, so their edges can be compared directly.
    // The client rectangle starts at 0, so only its height is used: the grid must fill exactly
    // what the tab strip leaves.
    GetWindowRect(strip, &tabs);
    GetWindowRect(GetWindowHandle(v.Window()->GridHandle()), &grid);
    GetClientRect(v.Window()->GetHandle(), &client);
    EXPECT_GT(tabs.bottom, tabs.top);
    EXPECT_GE(grid.top, tabs.bottom);
    EXPECT_EQ(grid.bottom - grid.top, client.bottom - (tabs.bottom - tabs.top));
    EXPECT_TRUE(IsWindowVisible(strip));
  });
  EXPECT_EQ(g.at(1, 0), std::string("t ") + UnitGetUnitTextEx(kTime));
  EXPECT_EQ(g.at(2, 0), std::string("T ") + UnitGetUnitTextEx(kTemperature));
  EXPECT_EQ(g.at(0, 1), "1 | 1");
  EXPECT_EQ(g.at(0, 4), "2 | 1");
  EXPECT_EQ(g.at(1, 4), "01:01:01");  // time column: raw seconds as h:m:s
  EXPECT_EQ(g.at(2, 1), "20.00");     // 293.15 K in degrees C, 4 digits
  EXPECT_EQ(g.at(2, 5), "60.00");
  EXPECT_EQ(g.at(3, 4), "4.25e+00");  // 4.25e-3 Pa s in mPa s, 3 digits
  EXPECT_EQ(g.at(3, 5), "");          // the viscosity column has no 5th point yet

  // The lagging column catches up on a refresh; new points come at the bottom.
  float late = 5.5e-3f, more[] = {3663};
  float hotter = 343.15f;
  // This point fills the blank in the existing row "2 | 2", while the time and temperature points
  // below open the row "2 | 3". Six rows are expected afterwards, not seven, and viscosity is
  // again one point behind.
  norax().AppendValues(first, channelOf(first, kViscosity), 1, &late, 1);
  norax().AppendValues(first, channelOf(first, kTime), 1, more, 1);
  norax().AppendValues(first, channelOf(first, kTemperature), 1, &hotter, 1);
  // Comes after all three appends, so that a refresh it brings about finds them all. Otherwise the
  // wait for eight grid rows could end on a sheet that has the new time but not yet the
  // temperature.
  VisSetResolution(h, 50);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return readGrid(h).rows == 6 + 2; }));
  g = readGrid(h);
  EXPECT_EQ(g.at(3, 5), "5.50e+00");
  EXPECT_EQ(g.at(0, 6), "2 | 3");
  EXPECT_EQ(g.at(2, 6), "70.00");
  withTable(h, [&](k_VisTab& v) {
    EXPECT_GE(GetTopRow(v.Window()->GridHandle()), 1);  // bottom row brought into view
  });

  // The file tabs: names without folders; choosing the second shows its rows.
  HWND tabs = nullptr;
  withTable(h, [&](k_VisTab& v) {
    tabs = FindWindowExA(v.Window()->GetHandle(), nullptr, "SysTabControl32", nullptr);
  });
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  char name[64] = {};
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = name;
  item.cchTextMax = sizeof name;
  SendMessageA(tabs, TCM_GETITEMA, 1, LPARAM(&item));
  EXPECT_STREQ(name, "second.mes");
  RECT tab = {};
  // The rectangle is in the client coordinates of the tab control, as the mouse messages expect,
  // so the middle of it can be sent as the click position. Item 1 is the second tab.
  SendMessageA(tabs, TCM_GETITEMRECT, 1, LPARAM(&tab));
  LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
  // A real click is sent because TCM_SETCURSEL moves the selection without notifying the parent
  // window, and the view would not learn that another file was chosen.
  SendMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);  // a click on the tab
  SendMessageA(tabs, WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return readGrid(h).rows == 4 + 2; }));
  g = readGrid(h);
  EXPECT_EQ(g.at(0, 4), "1 | 4");
  EXPECT_EQ(g.at(1, 4), "00:00:40");
  EXPECT_EQ(g.at(2, 2), "1.000");
}

// Rows without any value are left out: the grid draws the rows after them in
// their place, also after a refresh that adds rows with and without values.
TEST_F(TableView, RowsWithoutValuesAreLeftOutOfTheGrid) {
  const float none = ZoNoValueFloat();
  uint16_t app = file({"gaps.mes",
                       {kTime, kTemperature},
                       {{{1, none, 3, none, 5}, {293.15f, none, 313.15f, none, 333.15f}}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTime, 5, 4, false));
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  GridText g = readGrid(h);
  ASSERT_EQ(g.rows, 3 + 2);
  // Leaving a row out does not renumber the others: grid row 2 holds point 3, since point 2 has
  // neither time nor temperature.
  EXPECT_EQ(g.at(0, 2), "1 | 3");
  EXPECT_EQ(g.at(1, 2), "00:00:03");
  EXPECT_EQ(g.at(2, 2), "40.00");
  EXPECT_EQ(g.at(0, 3), "1 | 5");
  EXPECT_EQ(g.at(2, 3), "60.00");
  EXPECT_EQ(g.at(1, 4), "");

  // Point 6 is empty in both columns and point 7 is filled in both, so the refresh adds two points
  // but only one grid row, labelled "1 | 7".
  float times[] = {none, 7}, temperatures[] = {none, 353.15f};
  norax().AppendValues(app, channelOf(app, kTime), 0, times, 2);
  norax().AppendValues(app, channelOf(app, kTemperature), 0, temperatures, 2);
  VisSetResolution(h, 50);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return readGrid(h).rows == 4 + 2; }));
  g = readGrid(h);
  EXPECT_EQ(g.at(0, 3), "1 | 5");
  EXPECT_EQ(g.at(0, 4), "1 | 7");
  EXPECT_EQ(g.at(1, 4), "00:00:07");
  EXPECT_EQ(g.at(2, 4), "80.00");
}

TEST_F(TableView, TooManyColumnsAreCutNeverWrittenPast) {
  uint16_t app = file({"many.mes", {kTemperature}, {{{300.15f}}}});
  k_ZoTabBeschFlop descriptor;
  // Two different limits apply to these 70 columns. The grid stops at 26, the number column and 25
  // data columns, while the text table goes on to k_VisTab::kMaxColumns.
  for (int i = 0; i < 70; ++i) descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  GridText g = readGrid(h);
  EXPECT_EQ(g.cells[1].size(), 26u);
  EXPECT_EQ(g.at(25, 1), "27.00");  // the last grid column holds descriptor column 25
  int32_t count = 0;
  char** table = nullptr;
  ASSERT_TRUE(VisGetASCIITable(h, &count, &table));
  ASSERT_EQ(count, 2);
  std::string row = table[1];
  int fields = 0;
  // Every field is closed by '@', the last one too, so the number of '@' is the number of fields:
  // one for the row number and one for each kept column.
  for (char c : row) fields += c == '@';
  EXPECT_EQ(fields, 1 + k_VisTab::kMaxColumns);  // number field + 60 columns
  // The texts belong to the library, and the count it returned must be handed back with them.
  VisClearASCIITable(count, table);
}

// Stores the separator the text export uses; null removes the value, and the export falls back to
// ';'. The setting is kept in the registry and outlives the test, so the tests that change it end
// with setSeparator(nullptr). Others expect ';' without setting anything.
void setSeparator(const char* value) {
  std::string key = PerUserRegistryKey("ASCIIExport");
  HKEY handle;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  if (value)
    RegSetValueExA(handle, "Separator", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   DWORD(strlen(value) + 1));
  else
    RegDeleteValueA(handle, "Separator");
  RegCloseKey(handle);
}

TEST_F(TableView, ExportWritesTheGoldenTextAndReportsFailure) {
  FileContent content = firstFile();
  content.legend = "export.mes";
  uint16_t app = file(content);
  norax().SetHeaderText(app, ZoHeaderCompany, "Kandor Labs");
  norax().SetHeaderText(app, ZoHeaderOperator, "Anna");
  norax().SetHeaderText(app, ZoHeaderSubstName, "Honey");
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  descriptor.InsertColumn(column(kTime, 5, 4, true));
  descriptor.InsertColumn(column(kViscosity, 1, 3, false));
  descriptor.InsertColumn(column(kStress, 0, 3, false));  // no such channel: empty cells
  uint16_t h = open({app}, descriptor);

  setSeparator("#|");
  std::string path = tempPath("kandor_table_export.txt");
  ASSERT_TRUE(VisWriteToFile(h, path.c_str(), false));
  std::vector<std::string> got = lines(readText(path));
  ASSERT_GT(got.size(), 2u);
  // The first line holds the date and time of the export, so only its beginning can be compared.
  // The remaining lines go to the golden file, joined with a plain LF, so that file does not
  // depend on the CR LF of the export.
  EXPECT_EQ(got[0].rfind(ProductName + "  ", 0), 0u) << got[0];  // product, date and time
  std::string rest;
  for (size_t i = 1; i < got.size(); ++i) rest += got[i] + "\n";
  EXPECT_TRUE(testing_golden::matchesFixture(
      std::vector<uint8_t>(rest.begin(), rest.end()),
      testing_paths::sourcePath("vis/table/tests/golden/export.txt")));

  ASSERT_TRUE(VisWriteToFile(h, path.c_str(), true));  // data only
  got = lines(readText(path));
  ASSERT_EQ(got.size(), 5u);
  // Each field is followed by the separator, including the last. 1.5 Pa s appears as 1.50e+03 mPa
  // s, and the stress channel missing from the file gives a single blank instead of dropping its
  // field.
  EXPECT_EQ(got[0], "00:00:01#|20.00#|1.50e+03#| #|");

  setSeparator("123456789012345678901234567890");  // cut to 11 characters
  ASSERT_TRUE(VisWriteToFile(h, path.c_str(), true));
  // "00:00:01" takes 8 characters and the shortened separator 11, which makes the 19 compared
  // here.
  EXPECT_EQ(lines(readText(path))[0].substr(0, 19), "00:00:0112345678901");
  setSeparator(nullptr);
  DeleteFileA(path.c_str());

  int32_t count = 0;
  char** table = nullptr;
  ASSERT_TRUE(VisGetASCIITable(h, &count, &table));
  ASSERT_EQ(count, 6);
  EXPECT_EQ(std::string(table[0]), std::string(" @t ") + UnitGetUnitTextEx(kTime) + "@T " +
                                       UnitGetUnitTextEx(kTemperature) + "@Eta " +
                                       UnitGetUnitTextEx(kViscosity) + "@Tau " +
                                       UnitGetUnitTextEx(kStress) + "@");
  // The text table has its own form: '@' after each field whatever separator is set, and "2-1"
  // where the grid shows "2 | 1". Entry 0 is the header, so entry 4 is the fourth row, the first
  // one of segment 2.
  EXPECT_EQ(std::string(table[4]), "2-1@01:01:01@50.00@4.25e+00@ @");
  VisClearASCIITable(count, table);

  // The watcher must exist before the failing call, since the message box appears during it.
  testing_ui::MessageBoxWatcher boxes;
  EXPECT_FALSE(VisWriteToFile(h, "Z:\\no\\such\\folder\\x.txt", false));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_NE(boxes.seen()[0].text.find("x.txt"), std::string::npos);
}

// Texts of the file and the header cannot break a line or shift a field,
// whatever the separator; zero and a missing value keep their formats.
TEST_F(TableView, ExportLinesKeepTheirFieldsWhateverTheTexts) {
  uint16_t app = file(
      {"fields.mes", {kTime, kTemperature, kViscosity}, {{{1, 2}, {293.15f, 303.15f}, {0.0f}}}});
  norax().SetHeaderText(app, ZoHeaderCompany, "Kandor\r\nLabs");
  norax().SetHeaderText(app, ZoHeaderSubstName, "Honey\nlight");
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTime, 5, 4, false));
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  descriptor.InsertColumn(column(kViscosity, 1, 3, false));
  uint16_t h = open({app}, descriptor);
  std::string path = tempPath("kandor_table_fields.txt");
  // A space is the hardest case: it also occurs in the column headings, and it is what a blank
  // cell is written as under other separators.
  for (const char* separator : {" ", "/", ";"}) {
    SCOPED_TRACE(separator);
    setSeparator(separator);
    ASSERT_TRUE(VisWriteToFile(h, path.c_str(), false));
    // Every line ends with the system's line end, CR LF, and only there.
    const std::string bytes = readText(path);
    size_t crlf = 0;
    for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++crlf;
    // Each CR LF holds one CR and one LF. If the number of pairs equals the number of LF and also
    // the number of CR, neither character stands alone anywhere in the file.
    EXPECT_EQ(crlf, size_t(std::count(bytes.begin(), bytes.end(), '\n')));
    EXPECT_EQ(crlf, size_t(std::count(bytes.begin(), bytes.end(), '\r')));
    std::vector<std::string> got = lines(readText(path));
    ASSERT_EQ(got.size(), 2u + 2u + 1u + 1u + 2u) << readText(path);  // top, 2 info lines,
                                                                      // empty, header, 2 rows
    EXPECT_EQ(got[2].find("Kandor  Labs"), got[2].find("Kandor")) << got[2];
    EXPECT_NE(got[3].find("Honey light"), std::string::npos) << got[3];
    auto fields = [&](const std::string& line) {
      size_t n = 0;
      for (size_t at = 0; (at = line.find(separator, at)) != std::string::npos; ++at) ++n;
      return n;
    };
    // Four separators for three columns, because the full export begins each line with a field of
    // its own for the row number. The data-only export further down has just three.
    EXPECT_EQ(fields(got[5]), 4u) << got[5];
    EXPECT_EQ(fields(got[6]), 4u) << got[6];
    EXPECT_EQ(fields(got[7]), 4u) << got[7];
  }
  // The separator is still ';', left from the last pass of the loop.
  ASSERT_TRUE(VisWriteToFile(h, path.c_str(), true));
  std::vector<std::string> rows = lines(readText(path));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "00:00:01;20.00;0e+00;");  // zero in exponent notation, as the sheet
  EXPECT_EQ(rows[1], "00:00:02;30.00; ;");      // no value: a blank field
  setSeparator(nullptr);
  DeleteFileA(path.c_str());
}

// Reading the file again (every export does) replaces all of the earlier
// read, though the buffers' memory is used again: a column that now names a
// channel without values in a segment shows none there, and a file whose
// segments are all hidden gives no rows.
TEST_F(TableView, ReadingAgainKeepsNothingOfTheEarlierRead) {
  // Stress has no values in the first segment but two in the second. Once the viscosity column is
  // switched to stress, leftovers of 1.5, 2.5 and 3.5 in reused memory would show up in the first
  // three rows.
  uint16_t app = file({"again.mes",
                       {kTime, kViscosity, kStress},
                       {{{1, 2, 3}, {1.5f, 2.5f, 3.5f}, {}}, {{4, 5}, {4.5f, 5.5f}, {7, 8}}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTime, 5, 4, false));
  descriptor.InsertColumn(column(kViscosity, 0, 3, false));
  uint16_t h = open({app}, descriptor);
  std::string path = tempPath("kandor_table_again.txt");
  auto exported = [&](uint16_t view) {
    EXPECT_TRUE(VisWriteToFile(view, path.c_str(), true));
    return lines(readText(path));
  };
  ASSERT_EQ(exported(h).size(), 5u);

  // The second column now shows stress, which the first segment lacks.
  k_ZoTabBeschFlop changed;
  changed.InsertColumn(column(kTime, 5, 4, false));
  changed.InsertColumn(column(kStress, 0, 3, false));
  ASSERT_TRUE(VisSetDefinition(h, &changed, true, false));
  std::vector<std::string> again = exported(h);
  uint16_t fresh = open({app}, changed);
  // The view that has read the file before must write the same lines as a new one with the same
  // definition. The checks below then make sure that both are not wrong in the same way.
  EXPECT_EQ(again, exported(fresh));  // as a view that never read anything else
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(again[0], "00:00:01; ;");
  EXPECT_EQ(again[2], "00:00:03; ;");

  // Leaves out segments 0 and 1, which are all the file has. The export is then empty, while the
  // text table still returns its header, hence the count of 1.
  for (int s = 0; s < 2; ++s) changed.m_FileDefs[0].m_Range.LeaveOut(s);
  ASSERT_TRUE(VisSetDefinition(h, &changed, true, false));
  EXPECT_TRUE(exported(h).empty());
  int32_t count = 0;
  char** table = nullptr;
  ASSERT_TRUE(VisGetASCIITable(h, &count, &table));
  EXPECT_EQ(count, 1);
  VisClearASCIITable(count, table);
  withTable(h, [](k_VisTab& v) { EXPECT_EQ(v.ValidRows(), 0); });
  DeleteFileA(path.c_str());
}

// A long segment whose columns are read side by side: every row keeps its
// values, a shorter column's rows are empty past its end, and the next
// segment's rows follow.
TEST_F(TableView, LongSegmentsKeepEveryRowInPlace) {
  constexpr int kRows = 70000, kStressRows = 50000;
  std::vector<float> time(kRows), stress(kStressRows);
  for (int r = 0; r < kRows; ++r) time[size_t(r)] = float(r);
  // Stress starts at 1, so no stored value is 0 and the check below can use 0 to mean "no value
  // here".
  for (int r = 0; r < kStressRows; ++r) stress[size_t(r)] = float(r + 1);
  uint16_t app = file({"long.mes", {kTime, kStress}, {{time, stress}, {{1, 2}, {7, 8}}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTime, 5, 9, false));
  descriptor.InsertColumn(column(kStress, 0, 6, false));
  uint16_t h = open({app}, descriptor);
  std::string path = tempPath("kandor_table_long.txt");
  ASSERT_TRUE(VisWriteToFile(h, path.c_str(), true));
  std::vector<std::string> rows = lines(readText(path));
  ASSERT_EQ(rows.size(), size_t(kRows + 2));
  for (int r = 0; r < kRows + 2; ++r) {
    int hours = 0, minutes = 0, seconds = 0, used = 0;
    // %n stores how many characters were read up to and including the first ';' and does not count
    // in the result, which therefore is 3. The rest of the line from there on is the stress field.
    ASSERT_EQ(sscanf(rows[size_t(r)].c_str(), "%d:%d:%d;%n", &hours, &minutes, &seconds, &used), 3)
        << rows[size_t(r)];
    // The rows of the second segment follow directly: row 70000 must show time 1 and stress 7, row
    // 70001 time 2 and stress 8. Rows 50000 to 69999 have a time but a blank stress.
    const int expectedTime = r < kRows ? r : r - kRows + 1;
    ASSERT_EQ(hours * 3600 + minutes * 60 + seconds, expectedTime) << "row " << r;
    const std::string rest = rows[size_t(r)].substr(size_t(used));
    const double expectedStress = r < kStressRows ? r + 1 : r < kRows ? 0 : r - kRows + 7;
    if (expectedStress == 0) {
      ASSERT_EQ(rest, " ;") << "row " << r;
    } else {
      double shown = expectedStress;
      // Converts the value from the file's unit to the one shown, in place. The tolerance below is
      // relative, because six shown digits leave a rounding error that grows with the value.
      UnitGetCurrent(kStress, &shown, &shown, 1);
      ASSERT_NEAR(atof(rest.c_str()), shown, 1e-4 * std::fabs(shown)) << "row " << r;
    }
  }
  DeleteFileA(path.c_str());
}

// One typed cell and what must come of it. `rowText` is the label sent with the edit, which tells
// the view which point is meant.
struct Edit {
  const char* what;
  int column;  // grid column
  const char* rowText;
  const char* text;
  uint16_t level;
  bool signedFile;
  float expected;  // temperature stored at segment 0, point 1 afterwards (K)
  // Whether a message box must appear. False is checked as well: the edit must then pass without
  // any box, which includes the edits that are ignored silently.
  bool box;
  const char* cell = nullptr;  // what the edited cell shows afterwards, when checked
};

TEST_F(TableView, CellEditsReachTheFileInBaseUnitsOrAreRefused) {
  // Grid: column 1 time (fixed), 2 temperature, 3 viscosity.
  const float original = 303.15f;
  // Three outcomes are covered. Valid numbers are stored in kelvin, so "1,5" becomes 1.5 + 273.15
  // = 274.65. Bad numbers, a user level of 100 and a signed file are refused with a message. An
  // unreadable row label, a fixed column and a column that does not exist change nothing and say
  // nothing.
  const Edit cases[] = {
      {"decimal comma in degrees C", 2, "1 | 2", "1,5", 1000, false, 274.65f, false},
      {"plain number", 2, "1 | 2", "30", 1000, false, 303.15f, false},
      {"not a number", 2, "1 | 2", "abc", 1000, false, original, true, "30.00"},
      {"number with trailing text", 2, "1 | 2", "12kg", 1000, false, original, true},
      {"nan", 2, "1 | 2", "nan", 1000, false, original, true, "30.00"},
      {"infinity", 2, "1 | 2", "-inf", 1000, false, original, true, "30.00"},
      {"hex float", 2, "1 | 2", "0x1p4", 1000, false, original, true, "30.00"},
      {"beyond the float range", 2, "1 | 2", "1e39", 1000, false, original, true, "30.00"},
      {"exponent", 2, "1 | 2", "2.5e1", 1000, false, 298.15f, false},
      {"user level 100", 2, "1 | 2", "5", 100, false, original, true},
      {"user level 101", 2, "1 | 2", "5", 101, false, 278.15f, false},
      {"signed file", 2, "1 | 2", "5", 1000, true, original, true},
      {"unreadable row", 2, "x | y", "5", 1000, false, original, false},
      {"fixed column", 1, "1 | 2", "5", 1000, false, original, false, "00:00:02"},
      {"beyond the last column", 9, "1 | 2", "5", 1000, false, original, false, ""},
  };
  uint16_t app = file(firstFile());
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTime, 5, 4, true));
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  descriptor.InsertColumn(column(kViscosity, 1, 3, false));
  uint16_t h = open({app}, descriptor);
  for (const Edit& e : cases) {
    SCOPED_TRACE(e.what);
    uint16_t seg = norax().OpenSegment(app, 0);
    // Puts the value back to 303.15 K before every case, so an accepted edit does not carry over
    // into the next one.
    norax().SetValue(app, channelOf(app, kTemperature), seg, 1, &original);
    norax().CloseSegment(app, seg);
    norax().SetSecurityStatus(app, e.signedFile ? 1 : 0);
    VisChangeUserInfo(nullptr, nullptr, e.level);
    if (e.box) Sleep(1100);  // past the quiet time of an earlier refusal
    testing_ui::MessageBoxWatcher boxes;
    TabCellRecord record = {};
    record.column = e.column;
    record.row = 2;
    strcpy(record.text, e.text);
    strcpy(record.rowText, e.rowText);
    // The grid shows what was typed, as after an in-place edit.
    withTable(h, [&](k_VisTab& v) { v.Window()->TabSetText(e.column, 2, e.text); });
    // True only means that the command reached the view; it is returned for refused edits too.
    // Whether the edit was accepted shows in the stored value.
    ASSERT_TRUE(VisSetValue(h, 1400, &record, sizeof record, true));
    EXPECT_FLOAT_EQ(storedValue(app, kTemperature, 0, 1), e.expected);
    EXPECT_FLOAT_EQ(storedValue(app, kTime, 0, 1), 2.0f);
    if (e.cell) {
      EXPECT_EQ(readGrid(h).at(e.column, 2), e.cell);
    }
    if (e.box) {
      EXPECT_TRUE(boxes.waitFor(1));
    } else {
      // A box that should not appear has to be given a moment to do so before its absence means
      // anything.
      Sleep(100);
      EXPECT_TRUE(boxes.seen().empty());
    }
  }
  VisChangeUserInfo(nullptr, nullptr, 1000);
}

TEST_F(TableView, RefusalsAreThrottledAndRowDeleteMarksEveryChannel) {
  uint16_t app = file(firstFile());
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  TabCellRecord record = {};
  record.column = 1;
  record.row = 1;
  strcpy(record.text, "7");
  strcpy(record.rowText, "1 | 1");
  {
    // Leaves only the lowest bit of the rights set, so editing is refused. That bit is the one for
    // the table layout, as the test of the denied layout request shows by clearing it alone.
    uint32_t noEdit = 0x01;
    VisSetValue(0, 1251, &noEdit, 4, true);
    Sleep(1100);
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(VisSetValue(h, 1400, &record, sizeof record, true));
    // The second refusal follows within the quiet time of the first and must not open another box.
    // The 300 ms below give such a box time to appear before the boxes are counted.
    ASSERT_TRUE(VisSetValue(h, 1400, &record, sizeof record, true));
    ASSERT_TRUE(boxes.waitFor(1));
    Sleep(300);
    EXPECT_EQ(boxes.seen().size(), 1u);
    uint32_t all = 0xFFFFFFFF;
    VisSetValue(0, 1251, &all, 4, true);
  }
  // Column -1 with an empty text asks for the whole row to be deleted.
  record.column = -1;
  record.text[0] = 0;
  // record.row is still 1, yet the point emptied is the first one of segment 2: the label decides
  // which point is meant, not the grid row.
  strcpy(record.rowText, "2 | 1");
  Sleep(1100);
  ASSERT_TRUE(VisSetValue(h, 1400, &record, sizeof record, true));
  // The view shows only temperature. Time and viscosity must be emptied too, since the deletion
  // applies to the point in the file and not just to the visible columns.
  for (uint16_t q : {kTime, kTemperature, kViscosity})
    EXPECT_TRUE(std::isnan(storedValue(app, q, 1, 0))) << q;
  EXPECT_FLOAT_EQ(storedValue(app, kTemperature, 1, 1), 333.15f);
  EXPECT_TRUE(norax().IsModified(app));
}

// Rows deleted as a user deletes them: Delete in the number column, or its
// text emptied in place. Every channel of the row is emptied in the file, the
// row keeps its number; a number column text that is not empty deletes nothing.
TEST_F(TableView, RowsDeletedThroughTheGridAreEmptiedInTheFile) {
  uint16_t app = file(firstFile());
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  HWND grid = nullptr;
  withTable(h, [&](k_VisTab& v) { grid = GetWindowHandle(v.Window()->GridHandle()); });
  auto rowGone = [&](long point) {
    for (uint16_t q : {kTime, kTemperature, kViscosity})
      if (!std::isnan(storedValue(app, q, 0, point))) return false;
    return true;
  };
  // F2 opens the grid's own edit field as a child window. SendMessage returns once the key has
  // been handled, so the field can be looked up straight away, and Return commits the text.
  auto editNumberCell = [&](const char* text) {
    SendMessageA(grid, WM_KEYDOWN, VK_F2, 0);
    HWND edit = FindWindowExA(grid, nullptr, "EDIT", nullptr);
    ASSERT_NE(edit, nullptr);
    SendMessageA(edit, WM_SETTEXT, 0, LPARAM(text));
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  };

  SendMessageA(grid, WM_KEYDOWN, VK_HOME, 0);  // the number column of segment 1, point 1
  SendMessageA(grid, WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return rowGone(0); }));
  // A deleted row stays in the sheet with its label and blank cells. It disappears only when the
  // sheet is built again, as the end of this test shows.
  EXPECT_TRUE(testing_ui::waitUntil([&] {
    GridText g = readGrid(h);
    return g.at(0, 1) == "1 | 1" && g.at(1, 1).empty();
  }));

  SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);  // segment 1, point 2, emptied in place
  editNumberCell("");
  ASSERT_TRUE(testing_ui::waitUntil([&] { return rowGone(1); }));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return readGrid(h).at(0, 2) == "1 | 2"; }));

  SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);  // point 3 renamed: nothing happens
  editNumberCell("7");
  EXPECT_TRUE(testing_ui::waitUntil([&] { return readGrid(h).at(0, 3) == "1 | 3"; }));
  EXPECT_FLOAT_EQ(storedValue(app, kTemperature, 0, 2), 313.15f);
  EXPECT_FLOAT_EQ(storedValue(app, kTime, 0, 2), 3.0f);
  EXPECT_FLOAT_EQ(storedValue(app, kTemperature, 1, 0), 323.15f);  // the next segment stays

  // Read back from the start (the sheet is built again when the tabs go),
  // the deleted rows are gone from the sheet.
  bool tabs = false;
  // Sends a single byte, false, to switch the file tabs off. Of the five rows, points 1 and 2 of
  // the first segment are now without values, so three are left.
  ASSERT_TRUE(VisSetValue(h, 1401, &tabs, 1, true));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return readGrid(h).rows == 3 + 2; }));
  EXPECT_EQ(readGrid(h).at(0, 1), "1 | 3");
}

TEST_F(TableView, TypingInTheGridWritesTheFile) {
  uint16_t app = file(firstFile());
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  HWND grid = nullptr;
  withTable(h, [&](k_VisTab& v) { grid = GetWindowHandle(v.Window()->GridHandle()); });
  SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);  // segment 1, point 2
  // A typed character opens the edit field and is its first text, so Return stores 5 degrees C,
  // which is 278.15 K. The comparison allows 1e-3 because the value is kept as a float.
  SendMessageA(grid, WM_CHAR, '5', 0);
  HWND edit = FindWindowExA(grid, nullptr, "EDIT", nullptr);
  ASSERT_NE(edit, nullptr);
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(testing_ui::waitUntil(
      [&] { return std::fabs(storedValue(app, kTemperature, 0, 1) - 278.15f) < 1e-3f; }));
}

// Global because the menu handler is a plain function pointer and cannot carry a reference to the
// test.
std::vector<std::pair<uint16_t, uint32_t>> g_menuCommands;
int recordMenuCommand(uint16_t handle, uint32_t command) {
  g_menuCommands.push_back({handle, command});
  return 1;
}

TEST_F(TableView, LayoutRequestGoesToTheHostsMenuCallback) {
  uint16_t app = file(firstFile());
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  HWND frame = nullptr;
  withTable(h, [&](k_VisTab& v) { frame = v.Window()->GetHandle(); });
  g_menuCommands.clear();
  SetViewMenuHandler(&recordMenuCommand);
  // The message number comes from its registered name, so it matches the one the window
  // registered. SendMessage returns after the window has handled it, and the recorded command can
  // be checked without waiting.
  SendMessageA(frame, RegisterWindowMessageA("WM_TABDLG"), 0, kGridexLayoutCommand);
  // Put back before the first ASSERT, so a failure cannot leave the recording function installed
  // for later tests.
  SetViewMenuHandler(&OnViewMenuCallback);
  ASSERT_EQ(g_menuCommands.size(), 1u);
  EXPECT_EQ(g_menuCommands[0].first, h);
  EXPECT_EQ(g_menuCommands[0].second, uint32_t(kGridexLayoutCommand));
}

TEST_F(TableView, LayoutRequestWithoutTheRightIsDenied) {
  uint16_t app = file(firstFile());
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  HWND frame = nullptr;
  withTable(h, [&](k_VisTab& v) { frame = v.Window()->GetHandle(); });
  // All bits but the lowest, so only the right to change the layout is taken away. SetUp of the
  // next test restores it.
  uint32_t noLayout = 0xFFFFFFFE;
  VisSetValue(0, 1251, &noLayout, 4, true);
  testing_ui::MessageBoxWatcher boxes;
  SendMessageA(frame, RegisterWindowMessageA("WM_TABDLG"), 0, kGridexLayoutCommand);
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "Table layout");
  EXPECT_EQ(boxes.seen()[0].text, "Access denied");
}

// A host thread exports while the worker refreshes a growing file: every
// export is a whole table, never one half refilled.
TEST_F(TableView, ExportsFromTheHostThreadDoNotMixWithTheRefresh) {
  uint16_t app = file({"growing.mes", {kTime, kTemperature}, {{{0}, {273.15f}}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTime, 5, 4, false));
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor);
  VisSetResolution(h, 1);
  std::string path = tempPath("kandor_table_concurrent.txt");
  size_t last = 0;
  // Each round appends the time round + 1, so the value in every row equals the row's index. A row
  // that is lost, doubled or left from an older read shows at once as a wrong number of seconds.
  // With 40 rounds the times stay below 60, which lets the fixed "00:00:" in the pattern match.
  for (int round = 0; round < 40; ++round) {
    float t = float(round + 1), temperature = 274.15f + float(round);
    norax().AppendValues(app, channelOf(app, kTime), 0, &t, 1);
    norax().AppendValues(app, channelOf(app, kTemperature), 0, &temperature, 1);
    ASSERT_TRUE(VisWriteToFile(h, path.c_str(), true));
    std::vector<std::string> rows = lines(readText(path));
    // The file only grows, so an export with fewer rows than the one before would have caught the
    // table while it was being refilled.
    ASSERT_GE(rows.size(), last);
    last = rows.size();
    for (size_t r = 0; r < rows.size(); ++r) {
      int seconds = 0;
      ASSERT_EQ(sscanf(rows[r].c_str(), "00:00:%d;", &seconds), 1) << rows[r];
      EXPECT_EQ(seconds, int(r)) << "row " << r;
    }
  }
  EXPECT_EQ(last, 41u);
  DeleteFileA(path.c_str());
}

void toggleScrollLock() {
  keybd_event(VK_SCROLL, 0x46, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_SCROLL, 0x46, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

TEST_F(TableView, ScrollLockKeepsTheSheetWhereTheUserScrolled) {
  std::vector<float> many(200, 1.0f);
  uint16_t app = file({"scroll.mes", {kTemperature}, {{many}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  uint16_t h = open({app}, descriptor, "table test", true);
  HWND grid = nullptr;
  withTable(h, [&](k_VisTab& v) { grid = GetWindowHandle(v.Window()->GridHandle()); });
  auto topRow = [&] {
    int top = 0;
    withTable(h, [&](k_VisTab& v) { top = GetTopRow(v.Window()->GridHandle()); });
    return top;
  };
  // The low bit of GetKeyState tells whether the lock is on. The key belongs to the whole desktop,
  // so its state is noted and restored: if it was off, the two toggles cancel out; if it was on,
  // the last line switches it on again.
  bool wasOn = (GetKeyState(VK_SCROLL) & 1) != 0;
  if (!wasOn) toggleScrollLock();
  SendMessageA(grid, WM_VSCROLL, SB_TOP, 0);
  VisSetResolution(h, 20);
  float more[] = {2, 2, 2};
  norax().AppendValues(app, channelOf(app, kTemperature), 0, more, 3);
  // Only one row of text is copied on each try, while `rows` still gives the full count: 200 + 3
  // points + 2 = 205.
  ASSERT_TRUE(testing_ui::waitUntil([&] { return readGrid(h, 1).rows == 203 + 2; }));
  // Gives a scroll that comes after the new rows the time to happen, so that the check does not
  // pass too early.
  Sleep(100);
  EXPECT_EQ(topRow(), 1);  // with Scroll Lock on the refresh does not scroll
  toggleScrollLock();
  norax().AppendValues(app, channelOf(app, kTemperature), 0, more, 3);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return readGrid(h, 1).rows == 206 + 2; }));
  EXPECT_TRUE(testing_ui::waitUntil([&] { return topRow() > 150; }));  // the newest row in view
  if (wasOn) toggleScrollLock();
}

// Takes the place of the user's choice in the quantity dialog. It is global because the chooser is
// a plain function pointer; each step sets it before sending the command.
ZoChannelId g_chosen;
int chooseQuantity(HWND, ZoChannelId* id) {
  *id = g_chosen;
  return 1;
}

TEST_F(TableView, ColumnEditReplacesRemovesAndAppends) {
  // Viscosity has fewer points than the temperature it replaces.
  uint16_t app = file({"columns.mes",
                       {kTime, kTemperature, kViscosity},
                       {{{1, 2, 3, 4}, {293.15f, 303.15f, 313.15f}, {1.5e-3f, 2.5e-3f}}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  descriptor.InsertColumn(column(kTime, 5, 4, false));
  uint16_t h = open({app}, descriptor);
  SetTableQuantityChooser(&chooseQuantity);
  // Reads the columns back from the view itself, since the test's own descriptor does not follow
  // the edits.
  auto quantities = [&] {
    k_ZoTabBeschFlop now;
    VisGetDefinition(h, &now);
    std::vector<int> q;
    for (size_t i = 0; i < now.m_Columns.entries(); ++i)
      q.push_back(now.m_Columns[i].m_Channel.m_nQuantity);
    return q;
  };
  // The command takes a grid column, where 0 is the number column, so 1 means the first column of
  // the definition.
  int32_t grid = 1;
  g_chosen = channelId(kViscosity);
  ASSERT_TRUE(VisSetValue(h, 1300, &grid, 4, true));
  EXPECT_EQ(quantities(), (std::vector<int>{kViscosity, kTime}));
  GridText replaced = readGrid(h);
  EXPECT_EQ(replaced.at(1, 2), "2.500");  // 2.5e-3 Pa s in mPa s, the column's own format
  // Temperature had a third point and viscosity has only two, so this cell would still read 40.00
  // if the old column were not cleared.
  EXPECT_EQ(replaced.at(1, 3), "");       // nothing of the temperature stays behind
  grid = 5;                               // an empty header beyond the last column
  g_chosen = channelId(kTemperature);
  ASSERT_TRUE(VisSetValue(h, 1300, &grid, 4, true));
  EXPECT_EQ(quantities(), (std::vector<int>{kViscosity, kTime, kTemperature}));
  grid = 2;
  g_chosen = ZoChannelId();
  // A chosen quantity of 0 removes the column. Temperature then moves from grid column 3 to 2,
  // where the last check finds it.
  g_chosen.m_nQuantity = 0;
  ASSERT_TRUE(VisSetValue(h, 1300, &grid, 4, true));
  EXPECT_EQ(quantities(), (std::vector<int>{kViscosity, kTemperature}));
  SetTableQuantityChooser(nullptr);
  GridText g = readGrid(h);
  EXPECT_EQ(g.at(2, 1), "20.00");
}

TEST_F(TableView, PrintsEveryRowOfAThousand) {
  const char* pdfDir = std::getenv("KANDOR_PDF_DIR");
  TPrinter printer;
  KANDOR_NEED_PDF_PRINTER(!printer.GetDevice().empty() && pdfDir && *pdfDir);
  std::vector<float> time(1000), temperature(1000);
  for (int i = 0; i < 1000; ++i) {
    time[size_t(i)] = float(i);
    temperature[size_t(i)] = 273.15f + float(i) / 10;
  }
  uint16_t app = file({"thousand.mes", {kTime, kTemperature}, {{time, temperature}}});
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(column(kTemperature, 0, 4, false));
  // The PDF is found by this title, and the process number keeps it apart from files of other
  // runs.
  std::string title = "TablePrint" + std::to_string(GetCurrentProcessId());
  uint16_t h = open({app}, descriptor, title.c_str());
  ASSERT_TRUE(VisPrint(h, &printer));

  const std::string pdf = testing_pdf::WaitForPdf(title);
  ASSERT_FALSE(pdf.empty()) << "no PDF named after " << title;
  const std::string text = testing_pdf::PdfText(pdf);
  ASSERT_FALSE(text.empty());
  // Row labels "segment - point"; the PDF's hyphen comes back as a soft hyphen.
  std::vector<bool> printed(1001, false);
  const std::regex label("^\\s*1\\s*-\\s*(\\d+)\\s");
  for (std::string line : lines(text)) {
    // The soft hyphen is two bytes in UTF-8. Each pass replaces one of them with a plain '-', so
    // the loop ends when none is left and the label pattern needs only one kind of hyphen.
    for (size_t p; (p = line.find("\xC2\xAD")) != std::string::npos;) line.replace(p, 2, "-");
    std::smatch m;
    // Other lines of a page can match the pattern by chance. The limit of 1000 keeps their numbers
    // inside `printed`, which has 1001 entries so that a point number can be its own index; entry
    // 0 stays unused.
    if (std::regex_search(line, m, label) && std::stoi(m[1]) <= 1000)
      printed[std::stoul(m[1])] = true;
  }
  for (int i = 1; i <= 1000; ++i) EXPECT_TRUE(printed[size_t(i)]) << "row " << i;
  EXPECT_NE(text.find("Page: 1"), std::string::npos);
  EXPECT_NE(text.find("Page: 2"), std::string::npos);  // a thousand rows take more than one page
  EXPECT_NE(text.find("thousand.mes"), std::string::npos);
  DeleteFileA(pdf.c_str());
}

}  // namespace
