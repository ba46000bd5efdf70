// The viewer's real windows in this process: start-up from a command line, the list and its
// status, value and date filters through their dialogs, connect failures, the column profile.
#include <gtest/gtest.h>

#include <algorithm>

#include "ViewerSession.h"
#include "core/FilterDialogs.h"
#include "core/resource.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/Paths.h"
#include "testing/Raster.h"

using testing_ui::MessageBoxWatcher;

namespace {

const std::initializer_list<AuditRow> kRows = {
    {"20070315 14:05:09.250", "Plotra", "lab1", "Start"},
    {"20070316", "Plotra", "lab2", "Stop"},
    {"20070314 23:59:59.999", "Mv61", "lab2", "Calibrate"},
    {"20070320 08:00:00.000", "Mv61", "run'7", "Quote"},
    {"20070321 09:00:00.000", "Wendo", "x]y", "Bracket"},
    {"20070301 10:00:00.000", "Plotra", "lab1", "Early"},
};

std::string loadString(UINT id) {
  char buffer[512] = {};
  LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
  return buffer;
}

class LedgraView : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProfile();
    dir_ = testing_paths::scratchFolder("ledgra_view");
    db_ = makeAuditTrail(dir_ + "\\audit.db", kRows);
    ASSERT_FALSE(db_.empty());
  }
  void TearDown() override {
    CLedgraView::s_connectionFactory = [] { return std::make_unique<AuditConnection>(); };
  }
  std::string dir_, db_;
};

// Picks an entry of the value filter's list box and presses OK.
void chooseValue(HWND dialog, const std::string& value) {
  SendMessageA(dialog, WM_NULL, 0, 0);  // initialised
  HWND list = testing_ui::control(dialog, IDC_VALUE_LIST);
  LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(value.c_str()));
  ASSERT_NE(index, LB_ERR) << value;
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  testing_ui::pressButton(dialog, IDOK);
  EXPECT_TRUE(testing_ui::waitForClose(dialog));
}

std::vector<std::string> listEntries(HWND dialog) {
  SendMessageA(dialog, WM_NULL, 0, 0);  // initialised
  HWND list = testing_ui::control(dialog, IDC_VALUE_LIST);
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buffer[256] = {};
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    out.push_back(buffer);
  }
  return out;
}

void setPicker(HWND dialog, int id, int y, int m, int d) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wHour = 12;
  SendMessageA(testing_ui::control(dialog, id), DTM_SETSYSTEMTIME, GDT_VALID,
               reinterpret_cast<LPARAM>(&st));
}

void check(HWND dialog, int id, bool on) {
  HWND box = testing_ui::control(dialog, id);
  SendMessageA(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  // BN_CLICKED, as a click sends it; sent, not posted, so that it has been
  // handled when this returns (a message sent afterwards would overtake a
  // posted one).
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(box));
}

// A trail of the given number of rows, row i by user i mod 13 with the activity "Activity i".
std::string makeUserTrail(const std::string& path, int rows) {
  return makeDatabase(
      path,
      {"CREATE TABLE AuditTrail(_TimeOfDay TEXT, _Application TEXT, _Username TEXT, _Theme TEXT, "
       "_Activity TEXT, _Filename TEXT, _P1 TEXT, _P2 TEXT, _Manipulated TEXT);",
       "INSERT INTO AuditTrail WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE "
       "i<" +
           std::to_string(rows - 1) +
           ") SELECT '20070315', 'App', 'user'||(i%13), 'T', 'Activity '||i, 'f', 'p1', 'p2', '' "
           "FROM c;"});
}

}  // namespace

TEST_F(LedgraView, OpensTheDatabaseOfTheCommandLineAndListsIt) {
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db_ + "\"");
  ASSERT_TRUE(viewer.frame());
  viewer.sync();
  EXPECT_EQ(viewer.status(), "6 Records found");
  EXPECT_EQ(viewer.itemCount(), 6);
  EXPECT_EQ(viewer.view()->LastQuery(), "SELECT * FROM AuditTrail;");
  EXPECT_EQ(viewer.heading(0), "Time");
  EXPECT_EQ(viewer.heading(8), "Mani.");
  // cells in any order: each positions the recordset on its own row
  EXPECT_EQ(viewer.cell(3, 2), "run'7");
  EXPECT_EQ(viewer.cell(0, 2), "lab1");
  EXPECT_EQ(viewer.cell(0, 4), "Start");
  EXPECT_EQ(viewer.cell(0, 0), COleDateTime(2007, 3, 15, 14, 5, 9).Format().str());
  EXPECT_EQ(viewer.cell(1, 0), COleDateTime(2007, 3, 16, 0, 0, 0).Format().str());  // date only
  EXPECT_EQ(viewer.cell(5, 1), "Plotra");
  EXPECT_EQ(viewer.cell(6, 1), "");  // no such row: silent and empty
  EXPECT_EQ(profileString("Database", "strSource"), db_);
  viewer.close();
  EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
  // the layout went to the profile at the end
  EXPECT_EQ(profileInt("Column", "nCount"), 9u);
  EXPECT_EQ(profileString("Column\\03", "strField"), "_Username");
  EXPECT_EQ(profileInt("Column\\05", "nWidth"), 250u);
}

TEST_F(LedgraView, ValueAndDateFiltersNarrowTheListAndMarkTheirColumns) {
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db_ + "\"");
  ASSERT_TRUE(viewer.frame());

  viewer.clickColumn(2);  // User
  HWND dlg = testing_ui::findWindow("Filter 'User' column");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(listEntries(dlg),
            (std::vector<std::string>{"<Show all>", "lab1", "lab2", "run'7", "x]y"}));
  chooseValue(dlg, "lab2");
  viewer.sync();
  EXPECT_EQ(viewer.status(), "2 Records found");
  EXPECT_EQ(viewer.heading(2), "User*");

  viewer.clickColumn(0);  // Time
  dlg = testing_ui::findWindow("Filter date");
  ASSERT_TRUE(dlg);
  SendMessageA(dlg, WM_NULL, 0, 0);  // initialised
  EXPECT_FALSE(IsWindowEnabled(testing_ui::control(dlg, IDC_AFTER_PICKER)));
  check(dlg, IDC_AFTER_CHECK, true);
  setPicker(dlg, IDC_AFTER_PICKER, 2007, 3, 15);
  SendMessageA(dlg, WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(testing_ui::control(dlg, IDC_AFTER_PICKER)));
  testing_ui::pressButton(dlg, IDOK);
  ASSERT_TRUE(testing_ui::waitForClose(dlg));
  viewer.sync();
  EXPECT_EQ(viewer.view()->LastQuery(),
            "SELECT * FROM AuditTrail WHERE ((AuditTrail.[_TimeOfDay]>='20070315')) AND "
            "(AuditTrail.[_Username]='lab2');");
  EXPECT_EQ(viewer.status(), "1 Records found");
  EXPECT_EQ(viewer.cell(0, 4), "Stop");
  EXPECT_EQ(viewer.heading(0), "Time*");

  // Opening the date filter again shows the stored bound; Show all clears both boxes.
  viewer.clickColumn(0);
  dlg = testing_ui::findWindow("Filter date");
  ASSERT_TRUE(dlg);
  SendMessageA(dlg, WM_NULL, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_AFTER_CHECK), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_BEFORE_CHECK), BST_UNCHECKED);
  SYSTEMTIME st{};
  SendMessageA(testing_ui::control(dlg, IDC_AFTER_PICKER), DTM_GETSYSTEMTIME, 0,
               reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 20070315);
  testing_ui::pressButton(dlg, IDC_SHOW_ALL);
  EXPECT_TRUE(testing_ui::waitUntil(
      [&] { return IsDlgButtonChecked(dlg, IDC_AFTER_CHECK) == BST_UNCHECKED; }));
  EXPECT_FALSE(IsWindowEnabled(testing_ui::control(dlg, IDC_AFTER_PICKER)));
  EXPECT_TRUE(IsWindow(dlg));
  testing_ui::pressButton(dlg, IDCANCEL);
  ASSERT_TRUE(testing_ui::waitForClose(dlg));
  viewer.sync();
  EXPECT_EQ(viewer.status(), "1 Records found");  // cancel changed nothing

  // Reset filter empties every filter.
  viewer.command(ID_RESET_FILTER);
  viewer.sync();
  EXPECT_EQ(viewer.view()->LastQuery(), "SELECT * FROM AuditTrail;");
  EXPECT_EQ(viewer.heading(0), "Time");
  EXPECT_EQ(viewer.heading(2), "User");
  EXPECT_EQ(viewer.status(), "6 Records found");
  EXPECT_TRUE(boxes.seen().empty());
}

// Values with a quote or a bracket filter exactly their rows and change nothing else.
TEST_F(LedgraView, QuotesAndBracketsInValuesFilterExactly) {
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db_ + "\"");
  ASSERT_TRUE(viewer.frame());
  for (const char* value : {"run'7", "x]y"}) {
    viewer.clickColumn(2);
    HWND dlg = testing_ui::findWindow("Filter 'User' column");
    ASSERT_TRUE(dlg);
    chooseValue(dlg, value);
    viewer.sync();
    EXPECT_EQ(viewer.status(), "1 Records found") << value;
    EXPECT_EQ(viewer.cell(0, 2), value);
  }
  EXPECT_EQ(viewer.view()->Columns()[2].filter, "AuditTrail.[_Username]='x]y'");
  viewer.clickColumn(2);
  HWND dlg = testing_ui::findWindow("Filter 'User' column");
  ASSERT_TRUE(dlg);
  chooseValue(dlg, "<Show all>");
  viewer.sync();
  EXPECT_EQ(viewer.status(), "6 Records found");
  EXPECT_EQ(viewer.heading(2), "User");
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(LedgraView, DialogsRefuseIncompleteInputAndStayOpen) {
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db_ + "\"");
  ASSERT_TRUE(viewer.frame());

  viewer.clickColumn(1);
  HWND dlg = testing_ui::findWindow("Filter 'Application' column");
  ASSERT_TRUE(dlg);
  testing_ui::pressButton(dlg, IDOK);  // nothing selected
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].text, loadString(IDS_SELECT_ENTRY));
  EXPECT_EQ(boxes.seen()[0].caption, "AuditLedgraer");
  EXPECT_TRUE(IsWindow(dlg));
  chooseValue(dlg, "Mv61");
  viewer.sync();
  EXPECT_EQ(viewer.status(), "2 Records found");

  viewer.clickColumn(0);
  dlg = testing_ui::findWindow("Filter date");
  ASSERT_TRUE(dlg);
  check(dlg, IDC_AFTER_CHECK, true);
  check(dlg, IDC_BEFORE_CHECK, true);
  setPicker(dlg, IDC_AFTER_PICKER, 2007, 3, 20);
  setPicker(dlg, IDC_BEFORE_PICKER, 2007, 3, 10);
  testing_ui::pressButton(dlg, IDOK);
  ASSERT_TRUE(boxes.waitFor(2));
  EXPECT_EQ(boxes.seen()[1].text, loadString(IDS_INVALID_DATE_FILTER));
  EXPECT_TRUE(IsWindow(dlg));
  testing_ui::pressButton(dlg, IDCANCEL);
  ASSERT_TRUE(testing_ui::waitForClose(dlg));
  viewer.sync();
  EXPECT_TRUE(viewer.view()->Columns()[0].filter.IsEmpty());  // the old (empty) filter remains
  EXPECT_EQ(viewer.status(), "2 Records found");
}

TEST_F(LedgraView, MissingDatabaseShowsItsPathAndAnEmptyList) {
  MessageBoxWatcher boxes;
  std::string missing = dir_ + "\\gone.db";
  ViewerSession viewer("Ledgra.exe \"" + missing + "\"");
  ASSERT_TRUE(boxes.waitFor(1, 10000));
  char expected[512];
  snprintf(expected, sizeof expected, loadString(IDS_SOURCE_NOT_FOUND).c_str(), missing.c_str());
  EXPECT_EQ(boxes.seen()[0].text, expected);
  ASSERT_TRUE(viewer.frame());
  viewer.sync();
  EXPECT_EQ(viewer.status(), "0 Records found");
  EXPECT_EQ(viewer.itemCount(), 0);
  // Without a connection the value filter offers only "<Show all>".
  viewer.clickColumn(2);
  HWND dlg = testing_ui::findWindow("Filter 'User' column");
  ASSERT_TRUE(dlg);
  EXPECT_EQ(listEntries(dlg), (std::vector<std::string>{"<Show all>"}));
  testing_ui::pressButton(dlg, IDCANCEL);
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(profileString("Database", "strSource"), "");
}

namespace {
// A store that wants a password: refuses any other, then opens the real file.
class PasswordConnection : public AuditConnection {
 public:
  int Open(const CString& connectionString) override {
    auto pairs = ado::parseConnectionString(connectionString.str());
    if (!pairs) return kConnectFailed;
    ++attempts;
    if (ado::findConnectionValue(*pairs, "Jet OLEDB:Database Password").value_or("") != "s;cret")
      return kConnectAuthenticationFailed;
    return AuditConnection::Open(connectionString);
  }
  static inline std::atomic<int> attempts{0};
};
}  // namespace

TEST_F(LedgraView, PasswordsFromHostAndLogin) {
  CLedgraView::s_connectionFactory = [] { return std::make_unique<PasswordConnection>(); };
  struct Case {
    std::string args;
    std::vector<std::string> typed;  // passwords typed into the login dialog
    std::string box;                 // message expected ("" for none)
    bool connected;
  } cases[] = {
      {" /password s;cret", {}, "", true},
      {" /PASSWORD wrong", {}, loadString(IDS_WRONG_HOST_PASSWORD), false},
      {" -password wrong", {}, loadString(IDS_WRONG_HOST_PASSWORD), false},
      {"", {"s;cret"}, "", true},
      {"", {"bad"}, loadString(IDS_WRONG_PASSWORD), false},  // one login only
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " typed " + std::to_string(c.typed.size()));
    resetProfile();
    PasswordConnection::attempts = 0;
    MessageBoxWatcher boxes;
    ViewerSession viewer("Ledgra.exe \"" + db_ + "\"" + c.args);
    size_t logins = 0;
    for (const auto& typed : c.typed) {
      HWND login = testing_ui::findWindow("Login", "", 10000);
      if (!login) break;
      ++logins;
      testing_ui::setControlText(login, IDC_PASSWORD, typed);
      testing_ui::pressButton(login, IDOK);
      testing_ui::waitForClose(login);
    }
    EXPECT_EQ(logins, c.typed.size());
    if (c.typed.empty()) EXPECT_FALSE(testing_ui::findWindow("Login", "", 300));  // no dialog
    ASSERT_TRUE(viewer.frame());
    viewer.sync();
    EXPECT_EQ(viewer.status(), c.connected ? "6 Records found" : "0 Records found");
    if (c.box.empty())
      EXPECT_TRUE(boxes.seen().empty());
    else {
      ASSERT_EQ(boxes.seen().size(), 1u);
      EXPECT_EQ(boxes.seen()[0].text, c.box);
    }
    EXPECT_LE(PasswordConnection::attempts.load(), 2);
    viewer.close();
  }
}

TEST_F(LedgraView, ColumnProfileIsBoundedAndFieldsMustBeTableColumns) {
  // 20 saved entries: two are empty, one names no column of the table; entries are read until
  // 16 columns are filled, so the 18th is the last one read.
  for (int i = 1; i <= 20; ++i) {
    char section[64];
    snprintf(section, sizeof section, "%s\\Column\\%02d", kProfileKey, i);
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, section, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    std::string title = i == 3 || i == 5 ? "" : "C" + std::to_string(i);
    std::string field = i == 2  ? "_Username] FROM AuditTrail; --"
                        : i % 2 ? "_Application"
                                : "_Activity";
    DWORD width = 60 + static_cast<DWORD>(i);
    RegSetValueExA(key, "strTitle", 0, REG_SZ, reinterpret_cast<const BYTE*>(title.c_str()),
                   static_cast<DWORD>(title.size() + 1));
    RegSetValueExA(key, "strField", 0, REG_SZ, reinterpret_cast<const BYTE*>(field.c_str()),
                   static_cast<DWORD>(field.size() + 1));
    RegSetValueExA(key, "nWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width),
                   sizeof width);
    RegCloseKey(key);
  }
  HKEY key;
  RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kProfileKey) + "\\Column").c_str(), 0, nullptr, 0,
                  KEY_WRITE, nullptr, &key, nullptr);
  DWORD count = 20;
  RegSetValueExA(key, "nCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  RegCloseKey(key);

  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db_ + "\"");
  ASSERT_TRUE(viewer.frame());
  viewer.sync();
  ASSERT_EQ(viewer.view()->Columns().size(), 16u);
  EXPECT_EQ(viewer.heading(2), "C4");
  EXPECT_EQ(viewer.heading(15), "C18");
  EXPECT_EQ(viewer.cell(0, 0), "Plotra");
  EXPECT_EQ(viewer.cell(0, 1), "");  // the unknown field shows nothing, and says nothing
  viewer.clickColumn(1);             // and gets no filter
  EXPECT_FALSE(testing_ui::findWindow("Filter 'C2' column", "", 500));
  viewer.close();
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(profileInt("Column", "nCount"), 16u);
  EXPECT_EQ(profileString("Column\\16", "strTitle"), "C18");
  EXPECT_EQ(profileInt("Column\\16", "nWidth"), 78u);
}

// A filter on a trail longer than the rows the recordset keeps at hand: the list holds exactly
// the rows of the filter, in the table's order, whichever way it is read; the refresh leaves no
// row of the former list selected, and the list visible with its scroll range set to the count.
TEST_F(LedgraView, FilteredListShowsExactlyTheRowsOfTheFilter) {
  const int kRowsTotal = 13 * 300;
  std::string db = makeUserTrail(dir_ + "\\long.db", kRowsTotal);
  ASSERT_FALSE(db.empty());
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db + "\"");
  ASSERT_TRUE(viewer.frame());
  viewer.sync();
  ASSERT_EQ(viewer.itemCount(), kRowsTotal);
  HWND list = viewer.list();
  LVITEMA selected{};
  selected.stateMask = selected.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, 5, reinterpret_cast<LPARAM>(&selected));
  ASSERT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 5);

  viewer.clickColumn(2);
  HWND dlg = testing_ui::findWindow("Filter 'User' column");
  ASSERT_TRUE(dlg);
  chooseValue(dlg, "user7");
  viewer.sync();
  const int kFound = kRowsTotal / 13;
  EXPECT_EQ(viewer.status(), std::to_string(kFound) + " Records found");
  ASSERT_EQ(viewer.itemCount(), kFound);
  std::vector<std::string> expected, forward, backward;
  for (int i = 7; i < kRowsTotal; i += 13) expected.push_back("Activity " + std::to_string(i));
  for (int row = 0; row < kFound; ++row) forward.push_back(cellText(list, row, 4));
  for (int row = kFound - 1; row >= 0; --row) backward.push_back(cellText(list, row, 4));
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
  EXPECT_EQ(cellText(list, kFound - 1, 2), "user7");
  EXPECT_EQ(cellText(list, kFound, 4), "");  // past the last row: silent and empty

  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), -1);
  EXPECT_TRUE(IsWindowVisible(list));
  SCROLLINFO bar{};
  bar.cbSize = sizeof bar;
  bar.fMask = SIF_RANGE;
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &bar));
  EXPECT_EQ(bar.nMax, kFound - 1);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return !GetUpdateRect(list, nullptr, FALSE); }));
  EXPECT_TRUE(boxes.seen().empty());
}

// Wherever the list stood, a filter shows its result from the first row: at the end (End key),
// in the middle past the filter's count, or on a row the filter's result also has. The columns
// stay scrolled as they were.
TEST_F(LedgraView, FilterShowsItsFirstRowsWhereverTheListStood) {
  const int kRowsTotal = 13 * 300, kFound = kRowsTotal / 13;
  std::string db = makeUserTrail(dir_ + "\\scrolled.db", kRowsTotal);
  ASSERT_FALSE(db.empty());
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db + "\"");
  ASSERT_TRUE(viewer.frame());
  viewer.sync();
  HWND list = viewer.list();
  auto top = [&] { return static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0)); };
  auto painted = [&] {
    return testing_ui::waitUntil([&] {
      viewer.sync();
      return !GetUpdateRect(list, nullptr, FALSE);
    });
  };
  struct Case {
    const char* where;
    int row;  // made visible; -1: the End key
  } cases[] = {{"end", -1}, {"middle, past the filter's count", kRowsTotal / 2}, {"row 200", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    viewer.command(ID_RESET_FILTER);
    ASSERT_EQ(viewer.itemCount(), kRowsTotal);
    SetFocus(list);  // the keys go to the list, as after a click into it
    if (c.row < 0) {
      PostMessageA(list, WM_KEYDOWN, VK_END, 0);
      PostMessageA(list, WM_KEYUP, VK_END, 0);
    } else {
      SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(c.row), FALSE);
    }
    SendMessageA(list, LVM_SCROLL, 120, 0);  // the columns scrolled to the left
    viewer.sync();
    ASSERT_TRUE(painted());
    const int columnsAt = GetScrollPos(list, SB_HORZ);
    ASSERT_GT(columnsAt, 0);
    const int perPage = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(top(), c.row < 0 ? kRowsTotal - perPage - 1 : c.row - perPage);

    viewer.clickColumn(2);
    HWND dlg = testing_ui::findWindow("Filter 'User' column");
    ASSERT_TRUE(dlg);
    chooseValue(dlg, "user7");
    viewer.sync();
    ASSERT_EQ(viewer.itemCount(), kFound);
    ASSERT_TRUE(painted());
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(cellText(list, top(), 4), "Activity 7");
    EXPECT_EQ(cellText(list, top(), 2), "user7");
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), columnsAt);
    SendMessageA(list, LVM_SCROLL, static_cast<WPARAM>(-columnsAt), 0);
  }
  EXPECT_TRUE(boxes.seen().empty());
}

// After a filter the screen shows what a whole repaint of the list draws: the rows, the mark on
// the filtered column's heading, and the headings where the filter dialog stood over them; with
// the vertical scroll bar staying, and with it gone (the headings widen). So is a heading that was
// still to be painted when the list was refreshed.
TEST_F(LedgraView, RefreshPaintsWhatAWholeRepaintDraws) {
  using testing_raster::FromWindow;
  MessageBoxWatcher boxes;
  struct Case {
    const char* scrollBar;
    int rows;
  } cases[] = {{"stays", 13 * 200}, {"goes", 13 * 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("scroll bar ") + c.scrollBar);
    std::string db = makeUserTrail(dir_ + "\\painted" + std::to_string(c.rows) + ".db", c.rows);
    ASSERT_FALSE(db.empty());
    ViewerSession viewer("Ledgra.exe \"" + db + "\"");
    ASSERT_TRUE(viewer.frame());
    viewer.sync();
    HWND list = viewer.list();
    HWND header = ListView_GetHeader(list);
    ASSERT_TRUE(header);
    auto painted = [&] {
      return testing_ui::waitUntil([&] {
        viewer.sync();
        return !GetUpdateRect(list, nullptr, FALSE) && !GetUpdateRect(header, nullptr, FALSE);
      });
    };
    ASSERT_TRUE(painted());
    ASSERT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    const testing_raster::Raster unfiltered = FromWindow(header);
    RECT userHeading{};
    ASSERT_TRUE(Header_GetItemRect(header, 2, &userHeading));

    viewer.clickColumn(2);
    HWND dlg = testing_ui::findWindow("Filter 'User' column");
    ASSERT_TRUE(dlg);
    RECT dialogAt{}, headerAt{}, covered{};
    GetWindowRect(dlg, &dialogAt);
    GetWindowRect(header, &headerAt);
    EXPECT_TRUE(IntersectRect(&covered, &dialogAt, &headerAt));  // what this case is about
    chooseValue(dlg, "user7");
    viewer.sync();
    ASSERT_EQ(viewer.heading(2), "User*");
    ASSERT_TRUE(painted());
    EXPECT_EQ((GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL) != 0, c.rows / 13 > 40);
    const testing_raster::Raster headings = FromWindow(header), rows = FromWindow(list);

    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    ASSERT_TRUE(painted());
    const testing_raster::Raster wholeHeadings = FromWindow(header), wholeRows = FromWindow(list);
    ASSERT_FALSE(headings.empty());
    EXPECT_TRUE(headings.pixels == wholeHeadings.pixels);
    EXPECT_TRUE(rows.pixels == wholeRows.pixels);
    int marked = 0;  // the "*" drawn after "User"
    for (int y = userHeading.top; y < userHeading.bottom; ++y)
      for (int x = userHeading.left; x < userHeading.right; ++x)
        marked += headings.at(x, y) != unfiltered.at(x, y);
    EXPECT_GT(marked, 0);

    // A heading uncovered while the viewer was busy is still to be painted when the list is
    // refreshed (Update): it is painted afterwards, not lost with what the refresh holds back.
    RECT first{};
    ASSERT_TRUE(Header_GetItemRect(header, 0, &first));
    HDC dc = GetDC(header);
    FillRect(dc, &first, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(header, dc);
    InvalidateRect(header, &first, TRUE);
    viewer.command(ID_UPDATE);
    ASSERT_TRUE(painted());
    EXPECT_TRUE(FromWindow(header).pixels == wholeHeadings.pixels);
  }
  EXPECT_TRUE(boxes.seen().empty());
}

// A view of more rows than the list can scroll through: the status gives the whole count and
// says how many are listed; the last listed row is there. (A count above 2^31 takes the same
// path; counting that many rows takes minutes, so its 64-bit reading is tested in the database
// layer.)
TEST_F(LedgraView, CountBeyondWhatTheListHoldsIsShownWhole) {
  std::string db = makeDatabase(
      dir_ + "\\huge.db",
      {"CREATE TABLE s(x INTEGER);",
       "INSERT INTO s WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<368) "
       "SELECT i FROM c;",
       // 369^3 = 50243409 rows, numbered in _Activity
       "CREATE VIEW AuditTrail AS SELECT '20070315' AS _TimeOfDay, 'App' AS _Application, "
       "'lab1' AS _Username, 'T' AS _Theme, a.x * 136161 + b.x * 369 + c.x AS _Activity, "
       "'f' AS _Filename, 'p1' AS _P1, 'p2' AS _P2, '' AS _Manipulated "
       "FROM s a CROSS JOIN s b CROSS JOIN s c;"});
  ASSERT_FALSE(db.empty());
  MessageBoxWatcher boxes;
  ViewerSession viewer("Ledgra.exe \"" + db + "\"");
  ASSERT_TRUE(viewer.frame(60000));
  viewer.sync();
  char expected[128];
  snprintf(expected, sizeof expected, "50243409 Records found, the first %d listed",
           kMaxListedRows);
  EXPECT_EQ(viewer.status(), expected);
  EXPECT_EQ(viewer.itemCount(), kMaxListedRows);
  EXPECT_EQ(viewer.cell(kMaxListedRows - 1, 4), std::to_string(kMaxListedRows - 1));
  EXPECT_TRUE(boxes.seen().empty());
}

TEST(LedgraAbout, VersionComesFromTheProgramFile) {
  EXPECT_EQ(AboutDialog::VersionText(), "2.01  (Build: 17)");
}
