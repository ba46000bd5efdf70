// Audit trails the viewer has not seen before, through its real windows: columns declared
// VARCHAR or without a type holding text that looks like a number, names outside the ANSI code
// page, time stamps at the edges of a chosen day, and files that hold no audit trail.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "ViewerSession.h"
#include "core/FilterDialogs.h"
#include "core/Messages.h"
#include "core/TextConversion.h"
#include "core/resource.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/Paths.h"

using testing_ui::MessageBoxWatcher;

namespace {

const char kChinese[] = "\xE5\x90\x8D\xE5\x89\x8D";
const char kGreek[] = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";

std::string loadString(UINT id) {
  char buffer[512] = {};
  LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
  return buffer;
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

// Floating-point values show rounded to SQLite's text of them (0.1 + 0.2 shows as 0.3, as does
// 0.3 itself); an entry of the value list finds every row that shows its text, and no other.
// In a column without a type the text '007' is not the number 7.
TEST_F(LedgraStoredValues, EntriesFindEveryRowThatShowsThem) {
  std::string db = makeDatabase(
      dir_ + "\\real.db",
      {"CREATE TABLE AuditTrail(_TimeOfDay TEXT, _Application TEXT, _Username TEXT, _Theme TEXT, "
       "_Activity TEXT, _Filename TEXT, _P1 REAL, _P2, _Manipulated);",
       "INSERT INTO AuditTrail(_Activity, _P1, _P2) VALUES ('a', 0.1 + 0.2, '007'),"
       " ('b', 1.0 / 3, 7), ('c', 0.3, 0.1 + 0.2), ('d', 2.5, '0.3'), ('e', 1e300, 0.3);"});
  ASSERT_FALSE(db.empty());
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db + "\"");
  ASSERT_TRUE(viewer.frame());
  viewer.sync();
  EXPECT_EQ(viewer.status(), "5 Records found");
  EXPECT_EQ(cellText(viewer.list(), 0, 6), "0.3");
  EXPECT_EQ(cellText(viewer.list(), 1, 6), "0.333333333333333");
  EXPECT_EQ(cellText(viewer.list(), 0, 7), "007");

  struct Pick {
    int column;
    std::string entry;
    int occurrence;  // which of the entries with this text (the list may show one text twice)
    std::string activities;
  } picks[] = {
      {6, "0.3", 0, "ac"},  // the stored 0.3
      {6, "0.3", 1, "ac"},  // the stored 0.1 + 0.2
      {6, "0.333333333333333", 0, "b"},
      {6, "1.0e+300", 0, "e"},
      {7, "007", 0, "a"},
      {7, "7", 0, "b"},
      {7, "0.3", 0, "cde"},  // two numbers and one text that all show 0.3
      {7, "0.3", 1, "cde"},
  };
  for (const auto& p : picks) {
    SCOPED_TRACE(p.entry + " #" + std::to_string(p.occurrence));
    viewer.command(ID_RESET_FILTER);
    viewer.clickColumn(p.column);
    HWND dlg = testing_ui::findWindow(p.column == 6 ? "Filter 'Parameter 1' column"
                                                    : "Filter 'Parameter 2' column");
    ASSERT_TRUE(dlg);
    std::vector<std::string> shown = entries(dlg);
    auto at = shown.begin();
    for (int n = 0; n <= p.occurrence; ++n, ++at) {
      at = std::find(at, shown.end(), p.entry);
      ASSERT_NE(at, shown.end());
    }
    chooseEntry(dlg, static_cast<size_t>(at - 1 - shown.begin()));
    viewer.sync();
    EXPECT_EQ(viewer.status(), std::to_string(p.activities.size()) + " Records found");
    std::string found;
    for (size_t row = 0; row < p.activities.size(); ++row) {
      found += cellText(viewer.list(), static_cast<int>(row), 4);
      EXPECT_EQ(cellText(viewer.list(), static_cast<int>(row), p.column), p.entry);
    }
    EXPECT_EQ(found, p.activities);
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

// A file that holds no audit trail gives one box that speaks of the file, and an empty list: a
// database without the table says so; a file that is no database gives the database's reason.
TEST_F(LedgraStoredValues, AFileWithoutAnAuditTrailGivesOneBox) {
  std::string text = dir_ + "\\notes.db";
  HANDLE h = CreateFileA(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  const char junk[] = "these are notes, not a database; they are long enough to look like one.";
  WriteFile(h, junk, sizeof junk, &written, nullptr);
  CloseHandle(h);
  std::string other = makeDatabase(dir_ + "\\other.db", {"CREATE TABLE Other(x TEXT);"});
  ASSERT_FALSE(other.empty());
  auto noTable = [](const std::string& path) {
    return AnsiFromWide(ResourceText(IDS_NO_AUDIT_TABLE, {WideFromUtf8(path)}));
  };
  struct Case {
    std::string path;
    const char* provider;
    std::string box;
  } cases[] = {
      {text, "SQLite3",
       AnsiFromWide(ResourceText(IDS_OPEN_FAILED,
                                 {WideFromUtf8(text), L"[SQLite]file is not a database (26)"}))},
      {other, "SQLite3", noTable(other)},
      // An Access file with other tables (the repository's fixture).
      {testing_paths::sourcePath("testing/fixtures/DateTestDatabase.mdb"),
       "Microsoft.Jet.OLEDB.4.0",
       noTable(testing_paths::sourcePath("testing/fixtures/DateTestDatabase.mdb"))},
  };
  for (const auto& [path, provider, box] : cases) {
    SCOPED_TRACE(path);
    resetProfile(provider);
    MessageBoxWatcher boxes;
    ViewerSession viewer("Ledgra.exe \"" + path + "\"");
    ASSERT_TRUE(viewer.frame());
    viewer.sync();
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_FALSE(boxes.waitFor(2, 500));
    EXPECT_EQ(boxes.seen()[0].text, box);
    EXPECT_EQ(viewer.status(), "0 Records found");
    EXPECT_EQ(profileString("Database", "strSource"), "");  // not remembered as opened
    viewer.close();
  }
}
