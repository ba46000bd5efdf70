// Audit trails the viewer has not seen before, through its real windows: columns declared
// VARCHAR or without a type holding text that looks like a number, names outside the ANSI code
// page, time stamps at the edges of a chosen day, and files that hold no audit trail.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "ViewerSession.h"
#include "core/FilterDialogs.h"
#include "core/TextConversion.h"
#include "core/resource.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/Paths.h"

using testing_ui::MessageBoxWatcher;

namespace {

const char kChinese[] = "\xE5\x90\x8D\xE5\x89\x8D";
const char kGreek[] = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";

// Runs statements on a fresh SQLite file (UTF-8 text).
std::string makeDatabase(const std::string& path, std::initializer_list<std::string> statements) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  ado::Connection c;
  if (c.Open("Provider=SQLite3;Data Source=" + ado::quoteConnectionValue(path) + ";") != ado::kOk)
    return {};
  for (const auto& sql : statements) {
    ado::Recordset rs;
    if (rs.Open(sql, c) != ado::kOk) return {};
  }
  return path;
}

std::string loadString(UINT id) {
  char buffer[512] = {};
  LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
  return buffer;
}

// A cell as the list shows it, in UTF-8.
std::string cellText(HWND list, int row, int column) {
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = 512;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return Utf8FromWide(buffer);
}

std::vector<std::string> entries(HWND dialog) {
  SendMessageW(dialog, WM_NULL, 0, 0);  // initialised
  HWND list = testing_ui::control(dialog, IDC_VALUE_LIST);
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t buffer[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    out.push_back(Utf8FromWide(buffer));
  }
  return out;
}

// Chooses the value-list entry at index and presses OK.
void chooseEntry(HWND dialog, size_t index) {
  SendMessageW(testing_ui::control(dialog, IDC_VALUE_LIST), LB_SETCURSEL, index, 0);
  testing_ui::pressButton(dialog, IDOK);
  EXPECT_TRUE(testing_ui::waitForClose(dialog));
}

class LedgraStoredValues : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProfile();
    dir_ = testing_paths::scratchFolder("ledgra_values");
  }
  std::string dir_;
};

}  // namespace

TEST_F(LedgraStoredValues, EveryValueShowsAsStoredAndFiltersItsRows) {
  // Time and user are VARCHAR, the parameters have no type: 42 is stored as a number in one row
  // and as text in the next.
  std::string db = makeDatabase(
      dir_ + "\\typed.db",
      {"CREATE TABLE AuditTrail(_TimeOfDay VARCHAR(30), _Application VARCHAR(50), _Username "
       "VARCHAR(50), _Theme, _Activity TEXT, _Filename, _P1, _P2, _Manipulated);",
       "INSERT INTO AuditTrail VALUES ('20070316', 'Plotra', '12345', 'T', 'a', 'f', 42, 2.5, 0);",
       "INSERT INTO AuditTrail VALUES (20070317, 'Mv61', 12345, 'T', 'b', 'f', '42', NULL, 1);",
       std::string("INSERT INTO AuditTrail VALUES ('20070318 10:00:00.000', 'Wendo', '") +
           kChinese + "', 'T', 'c', 'f', 'x', 'y', 0);",
       std::string("INSERT INTO AuditTrail VALUES ('20070319 10:00:00.000', 'Wendo', '") + kGreek +
           "', 'T', 'd', 'f', 7, 'y', 0);"});
  ASSERT_FALSE(db.empty());
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db + "\"");
  ASSERT_TRUE(viewer.frame());
  viewer.sync();
  EXPECT_EQ(viewer.status(), "4 Records found");
  HWND list = viewer.list();
  struct Cell {
    int row, column;
    std::string text;
  } cells[] = {
      {0, 0, COleDateTime(2007, 3, 16, 0, 0, 0).Format().str()},
      {1, 0, COleDateTime(2007, 3, 17, 0, 0, 0).Format().str()},
      {0, 2, "12345"},
      {1, 2, "12345"},
      {2, 2, kChinese},
      {3, 2, kGreek},
      {0, 6, "42"},
      {1, 6, "42"},
      {0, 7, "2.5"},
      {1, 7, ""},
      {1, 8, "1"},
  };
  for (const auto& c : cells)
    EXPECT_EQ(cellText(list, c.row, c.column), c.text) << c.row << "," << c.column;

  struct Filter {
    int column;
    const char* caption;
    std::string entry;
    const char* found;
    std::string firstActivity;
  } filters[] = {
      {2, "Filter 'User' column", "12345", "2 Records found", "a"},
      {2, "Filter 'User' column", kChinese, "1 Records found", "c"},
      {2, "Filter 'User' column", kGreek, "1 Records found", "d"},
      {6, "Filter 'Parameter 1' column", "42", "2 Records found", "a"},
      {6, "Filter 'Parameter 1' column", "7", "1 Records found", "d"},
  };
  for (const auto& f : filters) {
    SCOPED_TRACE(f.entry);
    viewer.command(ID_RESET_FILTER);
    viewer.clickColumn(f.column);
    HWND dlg = testing_ui::findWindow(f.caption);
    ASSERT_TRUE(dlg);
    std::vector<std::string> shown = entries(dlg);
    auto at = std::find(shown.begin(), shown.end(), f.entry);
    ASSERT_NE(at, shown.end());
    chooseEntry(dlg, static_cast<size_t>(at - shown.begin()));
    viewer.sync();
    EXPECT_EQ(viewer.status(), f.found);
    EXPECT_EQ(cellText(list, 0, 4), f.firstActivity);
  }
  EXPECT_TRUE(boxes.seen().empty());
}

// "After (including)" and "Before (including)" take in the whole of their day.
TEST_F(LedgraStoredValues, DateBoundsIncludeTheirDays) {
  std::string db = makeDatabase(
      dir_ + "\\days.db",
      {"CREATE TABLE AuditTrail(_TimeOfDay TEXT, _Application TEXT, _Username TEXT, _Theme TEXT, "
       "_Activity TEXT, _Filename TEXT, _P1 TEXT, _P2 TEXT, _Manipulated TEXT);",
       "INSERT INTO AuditTrail(_TimeOfDay, _Activity) VALUES ('20070314 23:59:59.999', 'before'),"
       " ('20070315', 'midnight'), ('20070315 00:00:00.000', 'first'),"
       " ('20070316 23:59:59.999', 'last'), ('20070317', 'after');"});
  ASSERT_FALSE(db.empty());
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db + "\"");
  ASSERT_TRUE(viewer.frame());
  struct Case {
    bool after, before;
    const char* found;
    const char* firstActivity;
  } cases[] = {
      {true, false, "4 Records found", "midnight"},
      {false, true, "4 Records found", "before"},
      {true, true, "3 Records found", "midnight"},
  };
  for (const auto& c : cases) {
    viewer.clickColumn(0);
    HWND dlg = testing_ui::findWindow("Filter date");
    ASSERT_TRUE(dlg);
    SendMessageA(dlg, WM_NULL, 0, 0);
    for (auto [check, picker, on, day] :
         {std::tuple{IDC_AFTER_CHECK, IDC_AFTER_PICKER, c.after, 15},
          std::tuple{IDC_BEFORE_CHECK, IDC_BEFORE_PICKER, c.before, 16}}) {
      SendMessageA(testing_ui::control(dlg, check), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED,
                   0);
      testing_ui::pressButton(dlg, check);
      SYSTEMTIME st{};
      st.wYear = 2007;
      st.wMonth = 3;
      st.wDay = static_cast<WORD>(day);
      st.wHour = 12;
      SendMessageA(testing_ui::control(dlg, picker), DTM_SETSYSTEMTIME, GDT_VALID,
                   reinterpret_cast<LPARAM>(&st));
    }
    testing_ui::pressButton(dlg, IDOK);
    ASSERT_TRUE(testing_ui::waitForClose(dlg));
    viewer.sync();
    EXPECT_EQ(viewer.status(), c.found) << c.after << c.before;
    EXPECT_EQ(cellText(viewer.list(), 0, 4), c.firstActivity);
  }
  EXPECT_TRUE(boxes.seen().empty());
}

// A file that holds no audit trail gives one box that speaks of the file, and an empty list.
TEST_F(LedgraStoredValues, AFileWithoutAnAuditTrailGivesOneBox) {
  std::string text = dir_ + "\\notes.db";
  HANDLE h = CreateFileA(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  const char junk[] = "these are notes, not a database; they are long enough to look like one.";
  WriteFile(h, junk, sizeof junk, &written, nullptr);
  CloseHandle(h);
  std::string other = makeDatabase(dir_ + "\\other.db", {"CREATE TABLE Other(x TEXT);"});
  ASSERT_FALSE(other.empty());
  struct Case {
    std::string path;
    const char* provider;
  } cases[] = {{text, "SQLite3"}, {other, "SQLite3"}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // An Access file with other tables (the repository's fixture).
  all.push_back({testing_paths::sourcePath("testing/fixtures/DateTestDatabase.mdb"),
                 "Microsoft.Jet.OLEDB.4.0"});
  for (const auto& [path, provider] : all) {
    SCOPED_TRACE(path);
    resetProfile(provider);
    MessageBoxWatcher boxes;
    ViewerSession viewer("Ledgra.exe \"" + path + "\"");
    ASSERT_TRUE(viewer.frame());
    viewer.sync();
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_FALSE(boxes.waitFor(2, 500));
    char expected[512];
    snprintf(expected, sizeof expected, loadString(IDS_NO_AUDIT_TABLE).c_str(), path.c_str());
    EXPECT_EQ(boxes.seen()[0].text, expected);
    EXPECT_EQ(viewer.status(), "0 Records found");
    EXPECT_EQ(profileString("Database", "strSource"), "");  // not remembered as opened
    viewer.close();
  }
}
