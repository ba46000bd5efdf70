// The grid alone, as a window of this thread: cell storage through the
// exported calls, a sheet of a million rows, and the messages that keyboard,
// mouse and in-place editing send to the parent.
#include <gridex/Gridex.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// One message caught by parentProc. Cell messages fill record and leave lParam 0; the
// column-quantity message fills lParam and leaves record empty.
struct Sent {
  UINT message;
  LPARAM lParam;
  TabCellRecord record;
};

std::vector<Sent> g_sent;
// Registered message numbers are known only at run time, so they cannot be case labels and
// parentProc compares them one by one.
UINT g_editCell, g_colQuan, g_qInfo;

LRESULT CALLBACK parentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == g_editCell || msg == g_qInfo) {
    g_sent.push_back({msg, 0, *reinterpret_cast<TabCellRecord*>(lParam)});
    return 0;
  }
  if (msg == g_colQuan) {
    g_sent.push_back({msg, lParam, {}});
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Empties this thread's message queue and returns without waiting, so that posted messages are
// handled before a test looks at the result.
void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

struct Grid : ::testing::Test {
  // Runs once, before the first SetUp, which needs the window class. Registering the same name
  // gives the same number throughout the session, so parentProc and the grid agree on the
  // messages.
  static void SetUpTestSuite() {
    g_editCell = RegisterWindowMessageA("WM_EDITCELL");
    g_colQuan = RegisterWindowMessageA("WM_COLQUAN");
    g_qInfo = RegisterWindowMessageA("WM_QCHANNELINFO");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GridexTestParent";
    RegisterClassA(&wc);
  }
  void SetUp() override {
    // The list is global, so without this the counts would include messages of earlier tests.
    g_sent.clear();
    parent = CreateWindowExA(0, "GridexTestParent", "grid test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             0, 0, 500, 400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    grid = CreateTabelle(parent);
    ASSERT_NE(grid, 0);
    SetWindowSize(grid, 480, 360);
    ShowTabelle(grid);
  }
  void TearDown() override {
    // The grid goes first, since destroying the parent would destroy its child windows too.
    EXPECT_EQ(DeleteTabelle(grid), 1);
    DestroyWindow(parent);
    pump();
  }
  std::string text(int col, int row) {
    // A null result gets a text of its own, so a test can tell a missing cell from an empty one.
    const char* t = GetCellText(grid, col, row);
    return t ? t : "<null>";
  }
  HWND gridWindow() { return GetWindowHandle(grid); }
  // Null when no cell is being edited, which is how the tests see that an edit has started or
  // ended.
  HWND editor() { return FindWindowExA(gridWindow(), nullptr, "EDIT", nullptr); }

  HWND parent = nullptr;
  GridexHandle grid = 0;
};

TEST_F(Grid, CellsFollowRowInsertionAndShrinking) {
  ASSERT_TRUE(SetCols(grid, 4));
  ASSERT_TRUE(SetRows(grid, 6));
  ASSERT_TRUE(SetFixedCols(grid, 1));
  for (int r = 1; r < 6; ++r) SetCellText(grid, 2, r, std::to_string(r * 10).c_str());
  // Rows 1 to 5 hold 10 to 50. The insertion leaves 10 in row 1 and moves 20 from row 2 to 3 and
  // 50 from row 5 to 6.
  ASSERT_TRUE(InsertRow(grid, 2));
  EXPECT_EQ(GetRows(grid), 7);
  EXPECT_EQ(text(2, 1), "10");
  EXPECT_EQ(text(2, 2), "");
  EXPECT_EQ(text(2, 3), "20");
  EXPECT_EQ(text(2, 6), "50");
  ASSERT_TRUE(SetRows(grid, 3));
  EXPECT_EQ(text(2, 3), "<null>");  // gone with the rows
  ASSERT_TRUE(SetRows(grid, 7));
  EXPECT_EQ(text(2, 6), "");  // a row added again starts empty
}

// Counts its calls through the pointer given to SetColumnSource and returns the length without the
// terminating null: column 2, row 5 gives "c2 r5" and 5.
int32_t WINAPI rowSource(void* calls, int32_t col, int32_t row, char* text, int32_t size) {
  ++*static_cast<int*>(calls);
  return snprintf(text, size_t(size), "c%d r%d", col, row);
}

// A sourced column asks for the texts of the cells drawn or read only; a text
// set for a cell stands (also when it is empty) until its row is reset, and
// moves with the rows inserted above it.
TEST_F(Grid, SourcedColumnsAskOnlyForTheCellsShownAndKeepTextsSetOnThem) {
  int calls = 0;
  ASSERT_EQ(SetCols(grid, 3), 1);
  ASSERT_EQ(SetRows(grid, 1000001), 1);
  ASSERT_EQ(SetColumnSource(grid, 2, &rowSource, &calls), 1);
  // Paints at once instead of waiting for the message loop, so the source calls made by drawing
  // are counted before the checks.
  UpdateWindow(gridWindow());
  EXPECT_GT(calls, 0);
  EXPECT_LT(calls, 200);  // the rows in the window, not a million
  EXPECT_EQ(text(2, 999999), "c2 r999999");
  EXPECT_EQ(text(1, 999999), "");  // other columns keep their own texts
  ASSERT_EQ(SetHHeaderText(grid, 2, "head", nullptr), 1);
  EXPECT_EQ(text(2, 0), "head");

  ASSERT_EQ(SetCellText(grid, 2, 5, "typed"), 1);
  ASSERT_EQ(SetCellText(grid, 2, 6, ""), 1);
  EXPECT_EQ(text(2, 5), "typed");
  EXPECT_EQ(text(2, 6), "");
  // Row 5 with "typed" becomes row 6, and the empty text set in row 6 becomes row 7.
  ASSERT_EQ(InsertRow(grid, 3), 1);
  EXPECT_EQ(text(2, 6), "typed");
  EXPECT_EQ(text(2, 7), "");
  ASSERT_EQ(ResetCells(grid, 2, 6, 2), 1);
  EXPECT_EQ(text(2, 6), "c2 r6");
  EXPECT_EQ(text(2, 7), "c2 r7");
  // Without a source the cell reads empty: the text the source gave for it was not left behind.
  ASSERT_EQ(SetColumnSource(grid, 2, nullptr, nullptr), 1);
  EXPECT_EQ(text(2, 6), "");
}

TEST_F(Grid, RefusesWhatLiesOutsideTheGrid) {
  SetCols(grid, 3);
  SetRows(grid, 3);
  // The calls run while the array is being filled; the loop below only compares their results.
  // Columns and rows are 0 to 2 here, so index 3 is the first one outside.
  struct Case {
    const char* what;
    int32_t result;
  } cases[] = {
      {"cell beyond the columns", SetCellText(grid, 3, 1, "x")},
      {"cell beyond the rows", SetCellText(grid, 1, 3, "x")},
      {"negative cell", SetCellText(grid, -1, 1, "x")},
      {"null text", SetCellText(grid, 1, 1, nullptr)},
      {"more fixed columns than columns", SetFixedCols(grid, 4)},
      {"more fixed rows than rows", SetFixedRows(grid, 4)},
      {"negative rows", SetRows(grid, -1)},
      {"insert beyond the end", InsertRow(grid, 5)},
      {"column size of a missing column", SetColSize(grid, 7, 10)},
      {"a deleted grid", SetRows(GridexHandle(12345), 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(GetCellText(grid, 5, 5), nullptr);
}

TEST_F(Grid, HeadersHoldTwoLinesAndRowNumbersGoToColumnZero) {
  SetCols(grid, 3);
  SetRows(grid, 4);
  ASSERT_TRUE(SetHHeaderText(grid, 1, "Eta", "Pa s"));
  ASSERT_TRUE(SetHHeaderText(grid, 2, "T", nullptr));
  ASSERT_TRUE(SetTabNrCol(grid, 2, "1 | 2"));
  // Both header lines are kept as one text with a line feed between them; a null second line adds
  // no line feed.
  EXPECT_EQ(text(1, 0), "Eta\nPa s");
  EXPECT_EQ(text(2, 0), "T");
  EXPECT_EQ(text(0, 2), "1 | 2");
  ASSERT_TRUE(SetColWidthInChar(grid, -1, 10));
  EXPECT_GT(GetColSize(grid, 2), 10 * 3);
  ASSERT_TRUE(SetColSize(grid, 0, 0));  // a hidden column
  EXPECT_EQ(GetColSize(grid, 0), 0);
}

TEST_F(Grid, MillionRowsScrollToTheEnd) {
  constexpr int kRows = 1000000;
  SetCols(grid, 5);
  // Row 0 is the header, so one row more is needed for data rows 1 to 1000000.
  ASSERT_TRUE(SetRows(grid, kRows + 1));
  char buffer[32];
  for (int r = 1; r <= kRows; ++r) {
    snprintf(buffer, sizeof buffer, "%d", r);
    SetCellText(grid, 1, r, buffer);
  }
  ASSERT_TRUE(ShowBottomRow(grid));
  UpdateWindow(gridWindow());
  int top = GetTopRow(grid);
  // The window is 360 pixels high and would hold 22 rows of 16 pixels, so a top row within 40 of
  // the end leaves room for other fonts.
  EXPECT_GT(top, kRows - 40);
  EXPECT_LE(top, kRows);
  EXPECT_EQ(text(1, kRows), std::to_string(kRows));
  // The scroll bar carries the full 32-bit position.
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(gridWindow(), SB_VERT, &si));
  // Scroll positions count from 0 but scrolling rows from 1: top row 1 is position 0, and the last
  // row, 1000000, is position 999999.
  EXPECT_EQ(si.nPos, top - 1);
  EXPECT_EQ(si.nMax, kRows - 1);
  SendMessageA(gridWindow(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(GetTopRow(grid), 1);
}

TEST_F(Grid, KeysMoveTheCurrentCellAndEditingSendsTheCell) {
  SetCols(grid, 4);
  SetRows(grid, 5);
  SetTabNrCol(grid, 1, "1 | 1");
  SetTabNrCol(grid, 2, "1 | 2");
  SetFocus(gridWindow());
  int32_t col = 0, row = 0;
  GetCurrentCell(grid, &col, &row);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(row, 1);
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_RIGHT, 0);
  GetCurrentCell(grid, &col, &row);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 2);

  // Typing starts the in-place edit with the typed character; Enter commits.
  SendMessageA(gridWindow(), WM_CHAR, '4', 0);
  HWND edit = editor();
  ASSERT_NE(edit, nullptr);
  SendMessageA(edit, WM_CHAR, ',', 0);
  SendMessageA(edit, WM_CHAR, '5', 0);
  SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
  pump();
  EXPECT_EQ(editor(), nullptr);
  // Stops the test on a wrong count, because the next lines index the list.
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].message, g_editCell);
  EXPECT_EQ(g_sent[0].record.column, 2);
  EXPECT_EQ(g_sent[0].record.row, 2);
  EXPECT_STREQ(g_sent[0].record.text, "4,5");
  EXPECT_STREQ(g_sent[0].record.rowText, "1 | 2");
  EXPECT_EQ(text(2, 2), "4,5");

  // Escape drops the edit and sends nothing.
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_F2, 0);
  ASSERT_NE(editor(), nullptr);
  SendMessageA(editor(), WM_CHAR, '9', 0);
  SendMessageA(editor(), WM_KEYDOWN, VK_ESCAPE, 0);
  pump();
  EXPECT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(text(2, 2), "4,5");

  // Delete in the row-number column asks for a row deletion (column -1).
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_HOME, 0);
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_UP, 0);
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[1].record.column, -1);
  EXPECT_EQ(g_sent[1].record.row, 1);
  EXPECT_STREQ(g_sent[1].record.text, "");
  EXPECT_STREQ(g_sent[1].record.rowText, "1 | 1");  // the row as it was named
  EXPECT_EQ(text(0, 1), "");

  // Emptied in place, the number column still names the row it was.
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(gridWindow(), WM_KEYDOWN, VK_F2, 0);
  ASSERT_NE(editor(), nullptr);
  // Replaces the whole text of the editor at once. Committing an empty number cell is reported
  // with column -1, just as Delete is.
  SendMessageA(editor(), WM_SETTEXT, 0, LPARAM(""));
  SendMessageA(editor(), WM_KEYDOWN, VK_RETURN, 0);
  pump();
  ASSERT_EQ(g_sent.size(), 3u);
  EXPECT_EQ(g_sent[2].record.column, -1);
  EXPECT_STREQ(g_sent[2].record.text, "");
  EXPECT_STREQ(g_sent[2].record.rowText, "1 | 2");
}

TEST_F(Grid, DoubleClicksEditCellsAndAskForAColumnQuantity) {
  SetCols(grid, 4);
  SetRows(grid, 5);
  // Column -1 sets the width of the columns together. With 60 pixels each, column c starts at 60 *
  // c, so x 150 falls in column 2 and x 200 in column 3.
  SetColSize(grid, -1, 60);
  // Header row: column 2 lies from x 120 to 180.
  SendMessageA(gridWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(150, 5));
  pump();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].message, g_colQuan);
  EXPECT_EQ(g_sent[0].lParam, 2);
  // y 50 is below the header, so this double click opens the editor instead of asking for a
  // quantity. The row is left unchecked, as it depends on the line height.
  SendMessageA(gridWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(200, 50));
  EXPECT_NE(editor(), nullptr);
  int32_t col = 0, row = 0;
  GetCurrentCell(grid, &col, &row);
  EXPECT_EQ(col, 3);
}

}  // namespace
