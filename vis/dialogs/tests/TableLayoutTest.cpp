// The table layout sheet: the column entries and the segment and filter
// rules without a window, then the Templates, Columns, Segments+Filter and
// General pages on a real sheet, a round trip through a ".tds" file, and the
// table view's layout command opening the sheet.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LibrarySettings.h"
#include "Tabelle.h"
#include "TableColumnEntries.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisTab.h"
#include "SheetTestDriver.h"

#include <descriptors/TableDescriptor.h>
#include <gtest/gtest.h>
#include <norax/ZoNoraxMan.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <commctrl.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Quantity numbers as a channel id carries them. The Columns page tests pick the same quantities
// by list name, for instance inserting "Time" and expecting kTime in the stored column, so these
// numbers must agree with the page's quantity list.
constexpr uint16_t kTime = 7, kTemperature = 4, kViscosity = 17, kTorque = 14;

// The format goes into m_nStyleValue2 and the digits into m_nStyleValue1, so the argument order
// runs against the numbering of the members. Class 4 and index 0 are the same for every column
// made here.
k_Column MakeColumn(uint16_t quantity, int format, int digits, bool fixed) {
  k_Column c;
  c.m_Channel.m_nQuantity = quantity;
  c.m_Channel.m_nClass = 4;
  c.m_Channel.m_nIndex = 0;
  c.m_nStyleValue2 = format;
  c.m_nStyleValue1 = digits;
  c.m_bStyleFlag = fixed;
  return c;
}

// Uses class 4 as MakeColumn does and leaves the index at its default, so an id inserted through
// the entries is of the same class as the columns around it.
ZoChannelId Quantity(uint16_t q) {
  ZoChannelId id;
  id.m_nQuantity = q;
  id.m_nClass = 4;
  return id;
}

// ---- column entries ----

TEST(TableColumnEntries, WritingBackKeepsWhatThePageDoesNotEdit) {
  k_ZoTabBeschFlop table;
  k_Column first = MakeColumn(kTime, 5, 4, true);
  // The range, the filter and the channel name are not part of what the entries edit. They are set
  // here so that a Store which rebuilt columns from the entries alone would lose them and fail the
  // checks below.
  first.m_Range.LeaveOut(3);
  first.m_Filter.SetMode(ZoFilterLog, 7, 1);
  first.m_Channel.m_Name = "time of run";
  table.InsertColumn(first);
  table.InsertColumn(MakeColumn(kTemperature, 0, 3, false));
  TableColumnEntries entries;
  entries.Load(table);
  EXPECT_EQ(entries.Used(), 2);
  // The fixed state is a count of leading columns, not a mark on each entry: only the first column
  // was made fixed, so the count is 1.
  EXPECT_EQ(entries.Fixed(), 1);
  // Move the first behind the second, and put a new one in front.
  entries.Move(1, 2);
  // Positions count from 1. The move gave temperature, time; inserting at 1 gives viscosity,
  // temperature, time. SetFixed(2) then covers viscosity and temperature.
  entries.Insert(1, Quantity(kViscosity), 0, 3);
  entries.SetFixed(2);
  // Stores into the table the entries were loaded from. Time was column 0 there and ends as column
  // 2, so its range, filter and name have to follow the entry to its new place instead of staying
  // with the position.
  entries.Store(table);
  ASSERT_EQ(table.m_Columns.entries(), 3u);
  EXPECT_EQ(table.m_Columns[0].m_Channel.m_nQuantity, kViscosity);
  EXPECT_EQ(table.m_Columns[1].m_Channel.m_nQuantity, kTemperature);
  const k_Column& moved = table.m_Columns[2];
  EXPECT_EQ(moved.m_Channel.m_nQuantity, kTime);
  EXPECT_TRUE(moved.m_Range.IsLeftOut(3));
  EXPECT_EQ(moved.m_Filter.GetMode(), ZoFilterLog);
  EXPECT_EQ(moved.m_Filter.GetStep(), 7);
  EXPECT_STREQ(moved.m_Channel.m_Name.data(), "time of run");
  EXPECT_EQ(moved.m_nStyleValue2, 5);
  EXPECT_EQ(moved.m_nStyleValue1, 4);
  EXPECT_TRUE(table.m_Columns[0].m_bStyleFlag);
  EXPECT_TRUE(table.m_Columns[1].m_bStyleFlag);
  // Time was made fixed, but it now stands third and the count is 2. The flag follows from the
  // position and is not carried along with the column.
  EXPECT_FALSE(moved.m_bStyleFlag);
}

TEST(TableColumnEntries, HoldsAtMost24AndKeepsColumnsBeyond) {
  k_ZoTabBeschFlop table;
  // Quantities run from 100 to 125, so entry n holds 99 + n and a shift by one shows in the
  // number.
  for (int i = 0; i < 26; ++i) table.InsertColumn(MakeColumn(uint16_t(100 + i), 0, 3, false));
  TableColumnEntries entries;
  entries.Load(table);
  EXPECT_EQ(entries.Used(), 24);
  // Inserting into a full list drops its last entry; the count stays 24.
  entries.Insert(1, Quantity(kTime), 1, 4);
  EXPECT_EQ(entries.Used(), 24);
  // Entry 24 held 123 before the insert. Everything moved up by one, so the former entry 23 with
  // 122 is now last and 123 has dropped out.
  EXPECT_EQ(entries.Entry(24).channel.m_nQuantity, 122);
  entries.Remove(30);  // beyond the entries: nothing
  entries.Move(30, 1);
  EXPECT_EQ(entries.Used(), 24);
  // The 24 entries replace the first 24 columns. The columns at index 24 and 25 were never loaded,
  // so Store has to leave them in place, which keeps the total at 26.
  entries.Store(table);
  ASSERT_EQ(table.m_Columns.entries(), 26u);
  EXPECT_EQ(table.m_Columns[0].m_Channel.m_nQuantity, kTime);
  EXPECT_EQ(table.m_Columns[24].m_Channel.m_nQuantity, 124);  // kept as it was
  EXPECT_EQ(table.m_Columns[25].m_Channel.m_nQuantity, 125);
}

TEST(TableColumnEntries, DigitsAndExamples) {
  TableColumnEntries entries;
  // Digits are limited to 1 to 10 when they are set: 99 becomes 10, and 0 and -5 become 1. The
  // page itself refuses such values when OK is pressed, so this limit is a second one below it.
  const struct { int typed, stored; } digits[] = {{99, 10}, {0, 1}, {-5, 1}, {5, 5}};
  for (const auto& d : digits) {
    entries.SetDigits(1, d.typed);
    EXPECT_EQ(entries.Entry(1).digits, d.stored) << d.typed;
  }
  // The digits count significant places, not decimals: five digits give 123.46, three before the
  // point and two after. Code 4 shows 7B, which is 123 in hexadecimal.
  EXPECT_EQ(ColumnExample(0, 5), "123.46");
  EXPECT_EQ(ColumnExample(4, 3), "7B");
  EXPECT_EQ(ColumnExample(3, 3), "0101111");
  EXPECT_EQ(ColumnExample(5, 3), "01:35:22");
  // A code of 9 falls back to the text of code 0, so a layout with such a format still shows an
  // example.
  EXPECT_EQ(ColumnExample(9, 5), ColumnExample(0, 5));
  EXPECT_FALSE(ColumnExample(1, 99).empty());  // never beyond the formatter's text
}

// ---- segments and filter ----

TEST(TableSegmentRules, CountsStepsAndModes) {
  // A file without segments is shown with 20 of them, and a large count stops at 1024. The sheet
  // test without files relies on the same 20.
  EXPECT_EQ(PageRules::TableSegmentsShown(0), 20);
  EXPECT_EQ(PageRules::TableSegmentsShown(3), 3);
  EXPECT_EQ(PageRules::TableSegmentsShown(5000), 1024);
  k_FileDef file;
  PageRules::GrowSegFilters(file, 3);
  PageRules::GrowSegFilters(file, 2);  // never shortened
  ASSERT_EQ(file.m_SegFilters.entries(), 3u);
  file.m_SegFilters[1].m_Filter.SetMode(ZoFilterLin, 4, 1);
  // Index -1 means all segments of the file together. Only index 1 got a step and a mode of its
  // own, so there is no common step to show, and modeMixed reports the same for the mode.
  EXPECT_EQ(PageRules::ShowTableFilter(file, -1).step, 0);  // steps differ
  EXPECT_TRUE(PageRules::ShowTableFilter(file, -1).modeMixed);
  EXPECT_EQ(PageRules::ShowTableFilter(file, 1).step, 4);
  PageRules::StoreTableFilterStep(file, -1, 1001);  // the up-down's end value, as it comes
  for (size_t s = 0; s < 3; ++s) EXPECT_EQ(file.m_SegFilters[s].m_Filter.GetStep(), 1001);
  EXPECT_EQ(file.m_SegFilters[1].m_Filter.GetMode(), ZoFilterLin);  // mode kept
  // 258 is 256 + 2, and 2 is the combo selection that stands for "Log" on the filter page. The
  // expected mode is therefore that of the low byte. Only index 2 is addressed, so index 0 stays
  // without a filter.
  PageRules::StoreTableFilterMode(file, 2, 258);
  EXPECT_EQ(file.m_SegFilters[2].m_Filter.GetMode(), ZoFilterLog);
  EXPECT_EQ(file.m_SegFilters[0].m_Filter.GetMode(), ZoFilterNone);
  PageRules::StoreTableFilterStep(file, 0, 0);
  EXPECT_EQ(file.m_SegFilters[0].m_Filter.GetStep(), 0);
}

TEST(TemplateRules, Names) {
  std::string folder = testing_paths::scratchFolder("template_names") + "/";
  // The names are written out of order, with other extensions between them. "gamma.gdsx" is there
  // because a Windows wildcard search for three-letter extensions can also match longer ones
  // through the short file name.
  for (const char* name : {"beta.gds", "Alpha.gds", "table.tds", "notes.txt", "gamma.gdsx"})
    std::ofstream(folder + name) << "x";
  // Kind 1 lists the ".gds" files and kind 2 the ".tds" files. The names come back sorted and
  // without their extension.
  EXPECT_EQ(PageRules::TemplateNames(folder, 1), (std::vector<std::string>{"Alpha", "beta"}));
  EXPECT_EQ(PageRules::TemplateNames(folder, 2), (std::vector<std::string>{"table"}));
}

// ---- the sheet ----

class TableSheetTest : public ::testing::Test {
 protected:
  // Opens the sheet on the given page and waits until the page with anyControl is there, leaving
  // its window in page. Rights and the contents of table must be set before the call, since the
  // sheet is built from them.
  void Open(int tab, int anyControl, std::vector<uint16_t> files = {}) {
    // The start page travels in the high byte of the page member, with the low byte zero: page
    // index 2 becomes 0x200.
    table.m_nDlgPage = tab << 8;
    slot = DlgRun(&table, files.empty() ? nullptr : files.data(), int(files.size()));
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(sheet_test::waitForPage(slot, anyControl, page));
  }
  // A slot that is not 0 still has a sheet to close. RightsTable is shared by all tests, so every
  // bit is set again here, or a test that took a right away would disable controls in the next
  // one. The applications go last because the sheet was opened on them.
  void TearDown() override {
    if (slot) DlgClose(slot);
    RightsTable = 0xFFFFFFFF;
    for (uint16_t h : apps) Norax(0)->CloseMeasApp(h);
  }
  HWND Sheet() { return DlgRunner::SheetWindow(slot); }
  void Command(HWND dialog, int id, int code) { sheet_test::command(dialog, id, code); }
  // Changes the sheet's page as a tab click does; returns the new page.
  HWND ShowPage(int tab, int anyControl) {
    PropSheet_SetCurSel(Sheet(), nullptr, tab);
    HWND shown = nullptr;
    // A property sheet creates a page when it is first shown and hides it when another is chosen.
    // The control's existence alone therefore does not prove that its page is the current one, and
    // the parent has to be visible too.
    testing_ui::waitUntil([&] {
      HWND c = testing_ui::control(Sheet(), anyControl);
      shown = c ? ::GetParent(c) : nullptr;
      return shown && ::IsWindowVisible(shown);
    });
    return shown;
  }
  bool Ok(k_ZoTabBeschFlop& target) { return sheet_test::pressOk(slot, target); }

  // Tests fill this before Open and read the result into a target of their own, so it can still be
  // compared with the result afterwards.
  k_ZoTabBeschFlop table;
  std::vector<uint16_t> apps;
  // 0 means that no sheet is open, and TearDown then closes nothing.
  uint16_t slot = 0;
  HWND page = nullptr;
};

// ---- Columns ----
constexpr int kQuantities = 3001, kInsert = 3003, kRemove = 3002, kScroll = 3008, kFixed = 3010,
              kDigits = 3031, kFormat = 3041, kSlot = 3051, kExample = 3061, kColumn = 3071;

// The page shows six entries at a time. The controls of slot s, counted from 0, have the base id
// plus s: kDigits + 1 is the digits field of the second slot. Before any scrolling, slot s shows
// entry s + 1.
class ColumnsPageTest : public TableSheetTest {
 protected:
  // Reports a finished drag as the drag list does: target id in the low word, source id in the
  // high word, item index in lParam. A source of 0 stands for the quantity list, and a target of 0
  // for a drop outside the column lists.
  void Drop(int target, int source, int index) {
    ::SendMessageA(page, ::RegisterWindowMessageA("RM_LBQ_Changed"), MAKEWPARAM(target, source),
                   index);
  }
  // Each slot is a list box with one line, which is read here; an unused slot reads "---". The
  // parameter hides the fixture's slot member, which is the sheet's handle.
  std::string Column(int slot) {
    char text[64] = {};
    ::SendMessageA(::GetDlgItem(page, kColumn + slot), LB_GETTEXT, 0, LPARAM(text));
    return text;
  }
  // Searches the whole list for the full name and returns -1 when there is none, so a caller
  // should check the result before using it as an index.
  int QuantityIndex(const char* name) {
    return int(::SendMessageA(::GetDlgItem(page, kQuantities), LB_FINDSTRINGEXACT, WPARAM(-1),
                              LPARAM(name)));
  }
};

TEST_F(ColumnsPageTest, EmptyTableShowsEmptySlotsAndArrowInsertsIntoEntryOne) {
  Open(LayoutPages::Columns, kQuantities);
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(Column(s), "---") << s;
    EXPECT_EQ(testing_ui::controlText(page, kDigits + s), "") << s;
    EXPECT_EQ(testing_ui::controlText(page, kExample + s), "") << s;
  }
  EXPECT_EQ(testing_ui::controlText(page, kFixed), "0");
  int time = QuantityIndex("Time");
  ASSERT_GE(time, 0);
  ::SendMessageA(::GetDlgItem(page, kQuantities), LB_SETCURSEL, WPARAM(time), 0);
  Command(page, kSlot + 3, BN_CLICKED);  // slot 4, beyond the entries in use
  // The table has no entries, so the place marked by slot 4 is not reachable. The insert goes to
  // the first free entry, and the mark moves to slot 1 with it.
  Command(page, kInsert, BN_CLICKED);
  // The quantity list shows the name "Time", while a slot shows the short symbol "t".
  EXPECT_EQ(Column(0), "t");
  EXPECT_EQ(::IsDlgButtonChecked(page, kSlot), BST_CHECKED);
  EXPECT_EQ(testing_ui::controlText(page, kDigits), "3");
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(Ok(target));
  ASSERT_EQ(target.m_Columns.entries(), 1u);
  EXPECT_EQ(target.m_Columns[0].m_Channel.m_nQuantity, kTime);
}

TEST_F(ColumnsPageTest, DropsInsertMoveAndRemoveAndLeavingKeepsEachColumnsRange) {
  k_Column first = MakeColumn(kTime, 4, 3, true);
  first.m_Range.LeaveOut(2);
  first.m_Filter.SetMode(ZoFilterLin, 3, 1);
  table.InsertColumn(first);
  table.InsertColumn(MakeColumn(kTemperature, 0, 3, false));
  // The entries go through these states below: t T, then t T Eta, then M t T Eta, then M T Eta t,
  // and after the removal T Eta t.
  Open(LayoutPages::Columns, kQuantities);
  EXPECT_EQ(Column(0), "t");
  EXPECT_EQ(Column(1), "T");
  EXPECT_EQ(testing_ui::controlText(page, kExample), "7B");  // code 4
  EXPECT_EQ(testing_ui::controlText(page, kFixed), "1");
  // A quantity dropped on slot 6 goes to the end, as entry 3.
  Drop(kColumn + 5, 0, QuantityIndex("Viscosity"));
  EXPECT_EQ(Column(2), "Eta");
  EXPECT_EQ(::IsDlgButtonChecked(page, kSlot + 2), BST_CHECKED);
  // Dropped on slot 1 it goes in front.
  Drop(kColumn, 0, QuantityIndex("Torque"));
  EXPECT_EQ(Column(0), "M");
  // Column 2 (time) dragged to slot 4: it moves with its format.
  Drop(kColumn + 3, kColumn + 1, 0);
  EXPECT_EQ(Column(3), "t");
  EXPECT_EQ(testing_ui::controlText(page, kExample + 3), "7B");
  // Column 1 dragged off the column lists: removed. Onto its own list: nothing.
  Drop(0, kColumn, 0);
  Drop(kColumn, kColumn, 0);
  EXPECT_EQ(Column(0), "T");
  // Typed digits: kept within what the example can hold.
  ::SetDlgItemTextA(page, kDigits, "5");
  Command(page, kDigits, EN_CHANGE);
  // Slot 1 now holds temperature in format 0, so five digits give the same text as
  // ColumnExample(0, 5).
  EXPECT_EQ(testing_ui::controlText(page, kExample), "123.46");
  // Leave the page and come back: each column keeps its range and filter.
  ASSERT_NE(ShowPage(LayoutPages::General, 2104), nullptr);
  page = ShowPage(LayoutPages::Columns, kQuantities);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Column(2), "t");
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(Ok(target));
  ASSERT_EQ(target.m_Columns.entries(), 3u);
  EXPECT_EQ(target.m_Columns[0].m_Channel.m_nQuantity, kTemperature);
  EXPECT_EQ(target.m_Columns[0].m_nStyleValue1, 5);
  EXPECT_EQ(target.m_Columns[1].m_Channel.m_nQuantity, kViscosity);
  const k_Column& time = target.m_Columns[2];
  EXPECT_EQ(time.m_Channel.m_nQuantity, kTime);
  EXPECT_TRUE(time.m_Range.IsLeftOut(2));
  EXPECT_EQ(time.m_Filter.GetStep(), 3);
  EXPECT_EQ(time.m_nStyleValue2, 4);
  EXPECT_TRUE(target.m_Columns[0].m_bStyleFlag);  // the first N stay fixed
  EXPECT_FALSE(time.m_bStyleFlag);
}

TEST_F(ColumnsPageTest, ScrollingStopsAtEntry19AndSlotsActOnWhatTheyShow) {
  for (int i = 0; i < 20; ++i) table.InsertColumn(MakeColumn(kTime, 0, 3, false));
  // Temperature becomes entry 21, the only one with its own symbol, so the test can tell which
  // entry a slot shows after scrolling.
  table.InsertColumn(MakeColumn(kTemperature, 2, 3, false));
  Open(LayoutPages::Columns, kQuantities);
  ::SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_RIGHT, 0), LPARAM(::GetDlgItem(page, kScroll)));
  ::SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0),
                 LPARAM(::GetDlgItem(page, kScroll)));
  // Six slots over 24 entries put the last start at 24 - 6 + 1 = 19. The step to the right sent
  // after the jump to the end must not go past it.
  EXPECT_EQ(testing_ui::controlText(page, kSlot), "19");
  EXPECT_EQ(testing_ui::controlText(page, kSlot + 5), "24");
  EXPECT_EQ(Column(2), "T");                                            // entry 21
  ::SendMessageA(::GetDlgItem(page, kFormat + 2), CB_SETCURSEL, 1, 0);  // "Exp"
  // Setting a combo's selection by message sends no CBN_SELCHANGE, so it is sent by hand. The
  // third slot shows entry 19 + 2 = 21, and the change must land in column index 20, not in index
  // 2.
  Command(page, kFormat + 2, CBN_SELCHANGE);
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(Ok(target));
  ASSERT_EQ(target.m_Columns.entries(), 21u);
  EXPECT_EQ(target.m_Columns[20].m_nStyleValue2, 1);
}

// Values typed out of range get the window library's range message on OK; the page stays with
// what was typed, and the layout is the one the sheet was opened with.
TEST_F(ColumnsPageTest, TypedValuesOutOfRangeKeepThePageAndStoreNothing) {
  table.InsertColumn(MakeColumn(kTime, 0, 3, true));
  // These two columns give the "4" in the second digits field and the "1" in the fixed count that
  // the cases put back after each message.
  table.InsertColumn(MakeColumn(kTemperature, 1, 4, false));
  Open(LayoutPages::Columns, kQuantities);
  const struct {
    int id;
    const char *typed, *shown, *message;
  } cases[] = {
      {kDigits + 1, "0", "4", "Value is not in the range 1 to 10."},
      {kDigits + 1, "11", "4", "Value is not in the range 1 to 10."},
      {kDigits + 1, "99", "4", "Value is not in the range 1 to 10."},
      {kFixed, "25", "1", "Value is not in the range 0 to 24."},
  };
  testing_ui::MessageBoxWatcher boxes;
  for (const auto& c : cases) {
    HWND field = ::GetDlgItem(page, c.id);
    ASSERT_TRUE(testing_ui::typeInto(field, c.typed, c.typed)) << testing_ui::windowText(field);
    // Drops the boxes of earlier cases, so that seen()[0] is the message for this value.
    boxes.clear();
    testing_ui::pressButton(Sheet(), IDOK);
    ASSERT_TRUE(boxes.waitFor(1, 15000)) << c.typed;
    EXPECT_EQ(boxes.seen()[0].caption, "Input error");
    EXPECT_EQ(boxes.seen()[0].text, c.message);
    // The sheet's thread may still be closing the box, and on a busy display take longer than
    // one text query waits: ask again until it answers.
    EXPECT_TRUE(
        testing_ui::waitUntil([&] { return testing_ui::windowText(field) == c.typed; }, 15000))
        << testing_ui::windowText(field);
    // A refused OK must leave the same page window current, not only keep the sheet open.
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(Sheet()), page);
    // Back to what the field showed, so that leaving it raises no message of its own.
    ASSERT_TRUE(testing_ui::typeInto(field, c.shown, c.shown));
  }
  // Any OK taken would have ended the sheet with the typed values in its result.
  DlgFinish(slot, PSBTN_CANCEL);
  int16_t r = -1;
  // DlgIsFinished gives -1 while the sheet runs, so it is polled until the value changes. After a
  // cancel it is 0.
  ASSERT_TRUE(testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; }));
  EXPECT_EQ(r, 0);
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(DlgGetData(slot, &target));
  // The sheet has ended and its data has been read, so TearDown must not close this slot again.
  slot = 0;
  ASSERT_EQ(target.m_Columns.entries(), 2u);
  EXPECT_EQ(target.m_Columns[0].m_nStyleValue1, 3);
  EXPECT_EQ(target.m_Columns[1].m_nStyleValue1, 4);
  EXPECT_TRUE(target.m_Columns[0].m_bStyleFlag);
  EXPECT_FALSE(target.m_Columns[1].m_bStyleFlag);
}

TEST_F(ColumnsPageTest, TypedValuesAtTheEndsOfTheirRangesAreStored) {
  // Both ends of the digits range, 1 and 10, and of the fixed count, 0 and 24. A count of 24 is
  // valid with only two columns and then fixes both of them.
  const struct {
    const char *digits, *fixed;
    int stored;
    bool fixedColumns;
  } cases[] = {{"1", "0", 1, false}, {"10", "24", 10, true}, {"1", "", 1, false}};
  for (const auto& c : cases) {
    // The fixture's table lives through all cases, so it starts empty each time. Without this the
    // columns would pile up and the count of 2 below would fail from the second case on.
    table = k_ZoTabBeschFlop();
    table.InsertColumn(MakeColumn(kTime, 0, 3, true));
    table.InsertColumn(MakeColumn(kTemperature, 0, 4, false));
    Open(LayoutPages::Columns, kQuantities);
    testing_ui::MessageBoxWatcher boxes;
    // Both fields are edited before OK is pressed. For the empty case a backspace is typed into
    // the fixed field, which is then expected to hold nothing.
    HWND digits = ::GetDlgItem(page, kDigits + 1), fixed = ::GetDlgItem(page, kFixed);
    ASSERT_TRUE(testing_ui::typeInto(digits, c.digits, c.digits));
    // An emptied field is valid, as 0.
    ASSERT_TRUE(testing_ui::typeInto(fixed, *c.fixed ? c.fixed : "\b", c.fixed));
    k_ZoTabBeschFlop target;
    ASSERT_TRUE(Ok(target)) << c.digits;
    EXPECT_EQ(boxes.seen().size(), 0u) << boxes.seen()[0].text;
    ASSERT_EQ(target.m_Columns.entries(), 2u);
    EXPECT_EQ(target.m_Columns[1].m_nStyleValue1, c.stored);
    // The first column was made fixed and the second not. With a count of 0 the first loses its
    // flag, and with 24 the second gains one, so both directions are covered.
    EXPECT_EQ(bool(target.m_Columns[0].m_bStyleFlag), c.fixedColumns);
    EXPECT_EQ(bool(target.m_Columns[1].m_bStyleFlag), c.fixedColumns);
  }
}

TEST_F(ColumnsPageTest, WithoutTheRightEveryInputIsDisabled) {
  // Takes away this one right and leaves all others. It has to come before Open, as the page is
  // expected to be disabled as soon as it appears.
  RightsTable = ~PageRules::RightTableColumns;
  table.InsertColumn(MakeColumn(kTime, 0, 3, false));
  Open(LayoutPages::Columns, kQuantities);
  for (int id :
       {kQuantities, kInsert, kRemove, kFixed, kColumn, kColumn + 5, kDigits, kFormat, kSlot, 3077})
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, id))) << id;
}

// ---- Segments+Filter ----
constexpr int kTree = 4002, kTab = 4001;

// The page has a tree of files with their segments as children, and a tab control with one sub
// dialog per tab. The tree selection decides which file or segment a sub dialog edits. Controls of
// a sub dialog are reached through the window ShowTab returns, not through page.
class SegFilterPageTest : public TableSheetTest {
 protected:
  HTREEITEM Root() { return TreeView_GetRoot(::GetDlgItem(page, kTree)); }
  // Setting the caret item makes the tree send its selection notifications, so the page follows as
  // it does after a click.
  void Select(HTREEITEM item) {
    ::SendMessageA(::GetDlgItem(page, kTree), TVM_SELECTITEM, TVGN_CARET, LPARAM(item));
  }
  // The tree copies the text into the zeroed buffer, so a failed query gives an empty string
  // instead of old contents.
  std::string Text(HTREEITEM item) {
    char buffer[200] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof buffer;
    ::SendMessageA(::GetDlgItem(page, kTree), TVM_GETITEMA, 0, LPARAM(&tv));
    return buffer;
  }
  // Tab 0 holds the segments and tab 1 the filter. subControl is a control on the wanted sub
  // dialog, by which that dialog is recognised.
  HWND ShowTab(int tab, int subControl) { return sheet_test::showTab(page, kTab, tab, subControl); }
};

TEST_F(SegFilterPageTest, WithoutFilesTwentySegmentsOfOneFile) {
  Open(LayoutPages::SegmentsFilter, kTree);
  HTREEITEM root = Root();
  EXPECT_EQ(Text(root), "Data File 1");
  HWND tree = ::GetDlgItem(page, kTree);
  int children = 0;
  // The tree has no message that counts the children of one node, so the siblings are walked. The
  // 20 is what TableSegmentsShown gives for a file without segments.
  for (HTREEITEM c = TreeView_GetChild(tree, root); c; c = TreeView_GetNextSibling(tree, c))
    ++children;
  EXPECT_EQ(children, 20);
  EXPECT_EQ(Text(TreeView_GetChild(tree, root)), "Segment: 1");
  Select(root);
  HWND segments = ShowTab(0, 18103);
  ASSERT_NE(segments, nullptr);
  HWND list = ::GetDlgItem(segments, 18103);
  EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 20);
  Command(segments, 18102, BN_CLICKED);  // "No Segments"
  // Tick segment 2 as a click on its box does.
  RECT item = {};
  ::SendMessageA(list, LB_GETITEMRECT, 1, LPARAM(&item));
  ::SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.left + 5, item.top + 3));
  ::SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(item.left + 5, item.top + 3));
  // Stands for the focus leaving the list, which the mouse messages sent above do not cause.
  Command(segments, 18103, LBN_KILLFOCUS);
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(Ok(target));
  const ZoRange& range = target.m_FileDefs[0].m_Range;
  // The range counts segments from 0: list item 1 is segment 2 and has index 1. It is the only
  // segment ticked after "No Segments".
  EXPECT_FALSE(range.IsLeftOut(1));
  EXPECT_TRUE(range.IsLeftOut(0));
  EXPECT_TRUE(range.IsLeftOut(2));
  // "No Segments" reaches to the last possible segment, index 1023, and not only over the 20 that
  // the list shows.
  EXPECT_TRUE(range.IsLeftOut(1023));
  // The filter list has grown to one entry for each of the 20 segments shown, although the filter
  // tab was never opened.
  EXPECT_EQ(target.m_FileDefs[0].m_SegFilters.entries(), 20u);
}

TEST_F(SegFilterPageTest, FilesWithSegmentsAndTheFilterOfOneSegment) {
  ZoNoraxMan* norax = Norax(0);
  // One application with a file name and one without, for the two ways a file is labelled in the
  // tree. TearDown closes both.
  apps = {norax->CreateMeasApp("C:\\data\\run1.rhe"), norax->CreateMeasApp(nullptr)};
  // Twelve differs from the default of 20, so the counts below prove that the file's own segments
  // are used.
  for (int s = 0; s < 12; ++s) norax->AddSegment(apps[0], 1);
  Open(LayoutPages::SegmentsFilter, kTree, apps);
  HWND tree = ::GetDlgItem(page, kTree);
  HTREEITEM first = Root(), second = TreeView_GetNextSibling(tree, first);
  EXPECT_EQ(Text(first), "run1.rhe");
  // The file without a name is "Data File 1" although it stands second in the tree.
  EXPECT_EQ(Text(second), "Data File 1");
  Select(TreeView_GetChild(tree, first));  // a segment node lists the whole file
  HWND segments = ShowTab(0, 18103);
  ASSERT_NE(segments, nullptr);
  HWND list = ::GetDlgItem(segments, 18103);
  ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 12);
  // Filter: "Log" for the third segment only; step 5 for every segment of the file.
  HWND filter = ShowTab(1, 18403);
  ASSERT_NE(filter, nullptr);
  HTREEITEM third =
      TreeView_GetNextSibling(tree, TreeView_GetNextSibling(tree, TreeView_GetChild(tree, first)));
  Select(third);
  ::SendMessageA(::GetDlgItem(filter, 18403), CB_SETCURSEL, 2, 0);
  Command(filter, 18403, CBN_SELCHANGE);
  // With the file node selected, an edit applies to all its segments. The step is set after the
  // third segment got its mode, so the checks at the end show that storing a step leaves the modes
  // alone.
  Select(first);
  ::SetDlgItemTextA(filter, 18405, "0");  // below the arrows' range, but a step the field takes
  Command(filter, 18405, EN_KILLFOCUS);
  EXPECT_EQ(testing_ui::controlText(filter, 18405), "0");
  // The step of 0 was accepted, and the sheet is still running.
  EXPECT_EQ(DlgIsFinished(slot), -1);
  ::SetDlgItemTextA(filter, 18405, "5");
  Command(filter, 18405, EN_KILLFOCUS);
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(Ok(target));
  const k_Vector<k_SegFilter>& filters = target.m_FileDefs[0].m_SegFilters;
  ASSERT_EQ(filters.entries(), 12u);
  for (size_t s = 0; s < 12; ++s) {
    EXPECT_EQ(filters[s].m_Filter.GetStep(), 5) << s;
    EXPECT_EQ(filters[s].m_Filter.GetMode(), s == 2 ? ZoFilterLog : ZoFilterNone) << s;
  }
}

TEST_F(SegFilterPageTest, SegmentsTabNeedsItsRightWhileFilterWorks) {
  RightsTable = ~PageRules::RightTableSegments;
  Open(LayoutPages::SegmentsFilter, kTree);
  Select(Root());
  HWND segments = ShowTab(0, 18103);
  ASSERT_NE(segments, nullptr);
  // The sub dialog window itself is disabled, which in Windows also keeps mouse and keyboard input
  // from its children, so checking it is enough.
  EXPECT_FALSE(::IsWindowEnabled(segments));
  HWND filter = ShowTab(1, 18403);
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(filter, 18403)));
}

// ---- General ----

TEST_F(TableSheetTest, GeneralColoursAndRights) {
  table.m_TabColor = 0x123456;
  Open(LayoutPages::General, 2104);
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(page, 2107)));
  testing_ui::pressButton(page, 102);  // cell colour
  HWND dialog = testing_ui::findWindow("Color", "#32770");
  ASSERT_NE(dialog, nullptr);
  // 706 to 708 are the red, green and blue fields of the Windows colour dialog. The window can be
  // found before its controls exist, so the first field is waited for.
  testing_ui::waitUntil([&] { return ::GetDlgItem(dialog, 706) != nullptr; });
  testing_ui::setControlText(dialog, 706, "1");
  testing_ui::setControlText(dialog, 707, "2");
  testing_ui::setControlText(dialog, 708, "3");
  testing_ui::pressButton(dialog, IDOK);
  ASSERT_TRUE(testing_ui::waitForClose(dialog));
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_EQ(COLORREF(target.m_TabColor), RGB(1, 2, 3));
  // Only the cell colour was chosen, so the text colour must come back as it was handed in.
  EXPECT_EQ(target.m_TextColor, table.m_TextColor);

  // The rights are changed only after the first sheet has ended, and a second one is opened to see
  // them applied.
  RightsTable = ~PageRules::RightTableGeneral;
  Open(LayoutPages::General, 2104);
  EXPECT_FALSE(::IsWindowEnabled(page));
  for (int id : {2104, 102, 103}) EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, id))) << id;
}

// ---- Templates ----
constexpr int kTemplates = 1602, kOpen = 1603, kSaveAs = 1605, kDelete = 1608, kCurrent = 1607;

class TemplatesPageTest : public TableSheetTest {
 protected:
  void SetUp() override {
    // A user of its own, whose template folder is a fresh one given without "\".
    ChangeUserInfo(nullptr, "layout2tester", UserLevel);
    folder = testing_paths::scratchFolder("layout_templates");
    HKEY key = nullptr;
    // The value goes under HKEY_LOCAL_MACHINE, so the test process needs write access there. If
    // the key cannot be created, this ASSERT ends SetUp and the test body does not run.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, PerUserRegistryKey("Path").c_str(), 0, nullptr,
                                0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "Template", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                     DWORD(folder.size() + 1));
    ::RegCloseKey(key);
    // The saved layout holds viscosity, a column the tests' own tables do not have, so a loaded
    // template can be told from the layout the sheet was opened with.
    k_ZoTabBeschFlop saved;
    saved.InsertColumn(MakeColumn(kViscosity, 1, 6, false));
    ASSERT_TRUE(saved.Save((folder + "/wide.tds").c_str()));
    ASSERT_TRUE(saved.Save((folder + "/Basic.tds").c_str()));
    // This file must not show up in the table list. "broken.tds" does show up, since the list goes
    // by the extension, but it cannot be loaded.
    std::ofstream(folder + "/graph.gds") << "x";
    std::ofstream(folder + "/broken.tds") << "not a layout";
  }
  // Reads the combo anew at each call and in its own order, so a test can check the sorting and
  // also wait for a saved template to appear.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    HWND list = ::GetDlgItem(page, kTemplates);
    int n = int(::SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[260] = {};
      ::SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      names.push_back(text);
    }
    return names;
  }
  // An unknown name gives -1 from the search, and selecting -1 clears the choice instead of
  // keeping the old one.
  void Choose(const char* name) {
    HWND list = ::GetDlgItem(page, kTemplates);
    ::SendMessageA(list, CB_SETCURSEL,
                   WPARAM(::SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name))), 0);
  }
  // Has no separator at its end, so one is added wherever a file name follows.
  std::string folder;
};

TEST_F(TemplatesPageTest, ListsTableLayoutsLoadsAndRestoresAfterAFailedLoad) {
  table.InsertColumn(MakeColumn(kTime, 0, 3, false));
  Open(LayoutPages::TableTemplates, kTemplates);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Basic", "broken", "wide"}));
  Choose("broken");
  Command(page, kOpen, BN_CLICKED);
  // The load failed, so no template becomes the current one and the label stays empty.
  EXPECT_EQ(testing_ui::controlText(page, kCurrent), "");
  Choose("wide");
  // A double click on the list loads the chosen template just as the open button does.
  Command(page, kTemplates, CBN_DBLCLK);
  EXPECT_EQ(testing_ui::controlText(page, kCurrent), "wide");
  // Deleting asks first: No keeps the file, Yes deletes it; the label stays.
  {
    testing_ui::MessageBoxWatcher boxes(IDNO);
    Command(page, kDelete, BN_CLICKED);
    // The count is checked without waiting, so the test relies on Command returning only after the
    // question was answered.
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].caption, "Question");
    EXPECT_EQ(boxes.seen()[0].text, "Do you really want to delete\nwide ?");
    EXPECT_EQ(Names().size(), 3u);
    boxes.setAnswer(IDYES);
    Command(page, kDelete, BN_CLICKED);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Basic", "broken"}));
  EXPECT_EQ(testing_ui::controlText(page, kCurrent), "wide");
  k_ZoTabBeschFlop target;
  ASSERT_TRUE(Ok(target));
  // Deleting "wide" removed its file only. The layout loaded from it is still in the sheet and
  // comes back with OK, in place of the time column it was opened with.
  ASSERT_EQ(target.m_Columns.entries(), 1u);
  EXPECT_EQ(target.m_Columns[0].m_Channel.m_nQuantity, kViscosity);
}

TEST_F(TemplatesPageTest, OpenWithoutAChoiceSaysSoAndRightsDisableButtons) {
  RightsTable = ~PageRules::RightTemplateDelete;
  Open(LayoutPages::TableTemplates, kTemplates);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, kOpen)));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, kSaveAs)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, kDelete)));
  testing_ui::MessageBoxWatcher boxes;
  // No template has been chosen since the sheet opened, so the open button has nothing to load and
  // says so.
  Command(page, kOpen, BN_CLICKED);
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].caption, "Message");
  EXPECT_EQ(boxes.seen()[0].text, "Error loading template!");
}

TEST_F(TemplatesPageTest, SavedUnderANewNameAndLoadedBackEqual) {
  table.InsertColumn(MakeColumn(kTemperature, 2, 4, true));
  table.m_TabColor = 0x00AA00;
  Open(LayoutPages::TableTemplates, kTemplates);
  testing_ui::pressButton(page, kSaveAs);
  // The save dialog: this process's visible dialog window besides the sheet.
  HWND dialog = nullptr;
  // The sheet has the same dialog class as the save dialog, so it is left out by its handle, and
  // the windows of other programs by their process id.
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    for (HWND w = ::FindWindowA("#32770", nullptr); w;
         w = ::FindWindowExA(nullptr, w, "#32770", nullptr)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(w, &pid);
      if (pid == ::GetCurrentProcessId() && w != Sheet() && ::IsWindowVisible(w)) dialog = w;
    }
    return dialog != nullptr;
  }));
  // The Windows save dialog has its file name in a combo box with id 0x47c or in a plain edit
  // field with id 0x480, depending on its style.
  HWND name = ::GetDlgItem(dialog, 0x47c);
  if (!name) name = ::GetDlgItem(dialog, 0x480);
  ASSERT_NE(name, nullptr);
  ::SetWindowTextA(name, "fresh");
  testing_ui::pressButton(dialog, IDOK);
  ASSERT_TRUE(testing_ui::waitForClose(dialog));
  // The dialog closes before the file is written and the list filled again, so the fourth name is
  // waited for. Sorted, the names are Basic, broken, fresh, wide, which puts the new one at index
  // 2.
  ASSERT_TRUE(testing_ui::waitUntil([&] { return Names().size() == 4; }));
  EXPECT_EQ(Names()[2], "fresh");
  k_ZoTabBeschFlop loaded;
  // Only "fresh" was typed, so the save has to add the ".tds" extension itself.
  ASSERT_TRUE(loaded.Load((folder + "/fresh.tds").c_str()));
  ASSERT_EQ(loaded.m_Columns.entries(), 1u);
  EXPECT_EQ(loaded.m_Columns[0], table.m_Columns[0]);
  EXPECT_EQ(loaded.m_TabColor, 0x00AA00);
}

// ---- the table view opens the sheet ----

TEST(TableViewLayout, TheLayoutCommandOpensTheTableSheet) {
  uint16_t app = Norax(0)->CreateMeasApp(nullptr);
  k_ZoTabBeschFlop descriptor;
  descriptor.InsertColumn(MakeColumn(kTime, 0, 3, false));
  uint16_t h = VisCreate(2, &app, 1, 0, "layout command", false);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(VisSetDefinition(h, &descriptor, true, false));
  ASSERT_TRUE(VisRun(h, false, false));
  HWND frame = nullptr;
  // The view's window may appear only after VisRun has returned, so it is polled for. The
  // ViewAccess lives for one poll only, which leaves the view free in between.
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    ViewAccess access(h);
    auto* view = dynamic_cast<k_VisTab*>(access.View());
    frame = view && view->Window() ? view->Window()->GetHandle() : nullptr;
    return frame != nullptr;
  }));
  // The message goes to the host's menu callback with the grid menu's layout command.
  ::PostMessageA(frame, ::RegisterWindowMessageA("WM_TABDLG"), 0, 0x7D03);
  HWND sheet = testing_ui::findWindow("Table layout");
  EXPECT_NE(sheet, nullptr);
  EXPECT_TRUE(
      testing_ui::waitUntil([&] { return testing_ui::control(sheet, kTemplates) != nullptr; }));
  // The view is closed while its sheet is still open, and the sheet has to close with it. The
  // application is closed last because the view was created on it.
  VisClose(h);
  EXPECT_TRUE(testing_ui::waitForClose(sheet, 10000));
  Norax(0)->CloseMeasApp(app);
}

}  // namespace
