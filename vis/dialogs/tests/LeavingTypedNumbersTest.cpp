// A number typed on a layout page and left, by a click, for another tree node, another marker
// in the list, another inner tab or OK: in range it is stored for the item it was typed for;
// out of range the window library's range message shows once, with the field in view and the
// focus back in it, the tree node, list line or tab stays, and nothing is stored. What was stored
// is read back from the layout file and from the measurement file.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "SheetTestDriver.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <gtest/gtest.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <commctrl.h>

#include <string>

namespace {

// How the user leaves the field.
enum class Leave { TreeNode, InnerTab, Ok, MarkerLine };

const char* Name(Leave how) {
  switch (how) {
    case Leave::TreeNode:
      return "another tree node";
    case Leave::InnerTab:
      return "another inner tab";
    case Leave::Ok:
      return "OK";
    case Leave::MarkerLine:
      return "another marker";
  }
  return "";
}

// The left button pressed and released at the middle of `item` (client coordinates of
// `window`), as the mouse sends them.
void ClickAt(HWND window, const RECT& item) {
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  ::PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageA(window, WM_LBUTTONUP, 0, at);
}

void ClickTreeNode(HWND tree, HTREEITEM item) {
  RECT r = {};
  TreeView_GetItemRect(tree, item, &r, TRUE);  // the label
  ClickAt(tree, r);
}

void ClickTab(HWND tabs, int index) {
  RECT r = {};
  ::SendMessageA(tabs, TCM_GETITEMRECT, WPARAM(index), LPARAM(&r));
  ClickAt(tabs, r);
}

void ClickLine(HWND list, int index) {
  RECT r = {};
  ::SendMessageA(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
  ClickAt(list, r);
}

// The window with the keyboard focus on the thread of `window`.
HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

// After a refusal: the one message, then the field in view with what was typed and the focus
// in it. A second message would come from the field's own check once the focus change is over.
void ExpectRefusedOnce(const testing_ui::MessageBoxWatcher& boxes, HWND field, const char* typed,
                       const char* message, const char* caption = "Input error") {
  ASSERT_TRUE(boxes.waitFor(1)) << "no message";
  if (caption) {
    EXPECT_EQ(boxes.seen()[0].caption, caption);
  }
  EXPECT_EQ(boxes.seen()[0].text, message);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return FocusOf(field) == field; }))
      << "the focus is not back in the field";
  EXPECT_TRUE(::IsWindowVisible(field));
  EXPECT_EQ(testing_ui::windowText(field), typed);
  EXPECT_FALSE(boxes.waitFor(2, 1500)) << "a second message: " << boxes.seen()[1].text;
}

// ---- the Data page: line width of the curve layout ----

constexpr int kTree = 1802, kTab = 1801, kLayoutTab = 0, kFilterTab = 3, kWidth = 18305,
              kFilterStep = 18405;

k_Curve MakeCurve(uint16_t y, int16_t width) {
  k_Curve c;
  c.m_XChannel.m_nQuantity = 1;
  c.m_YChannel.m_nQuantity = y;
  c.m_nXAxis = 1;
  c.m_nYAxis = 1;
  c.m_dwFileMask = 0xFFFFFFFFu;
  c.m_FileDefs[0].m_Style.m_nStyle5 = width;
  return c;
}

class LeavingTheDataPage : public ::testing::Test {
 protected:
  // The sheet on the Data page, the stress curve's node clicked and its layout shown.
  void Open() {
    handle = Norax(0)->CreateMeasApp("C:\\data\\flow.rhe");
    k_ZoGraphBeschFlop graph;
    graph.m_Curves.insert(MakeCurve(2, 2));  // stress
    graph.m_Curves.insert(MakeCurve(3, 3));  // rate
    graph.m_nDlgPage = LayoutPages::Data << 8;
    slot = DlgRun(&graph, &handle, 1);
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      sheet = DlgRunner::SheetWindow(slot);
      tree = sheet ? testing_ui::control(sheet, kTree) : nullptr;
      return tree && ::IsWindowVisible(tree) && ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) == 3;
    }));
    page = ::GetParent(tree);
    HTREEITEM file = TreeView_GetRoot(tree);
    node[0] = TreeView_GetChild(tree, file);
    node[1] = TreeView_GetNextSibling(tree, node[0]);
    ClickTreeNode(tree, node[0]);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return TreeView_GetSelection(tree) == node[0]; }));
    layout = sheet_test::showTab(page, kTab, kLayoutTab, kWidth);
    ASSERT_NE(layout, nullptr);
    width = ::GetDlgItem(layout, kWidth);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return testing_ui::windowText(width) == "2"; }));
  }
  void Close() {
    if (slot) DlgClose(slot);
    slot = 0;
    if (handle) Norax(0)->CloseMeasApp(handle);
    handle = 0;
  }
  void TearDown() override { Close(); }
  // The sheet's result after OK, and the widths of the two curves as its layout file holds them.
  void ExpectStoredWidths(int stress, int rate) {
    k_ZoGraphBeschFlop result;
    if (DlgIsFinished(slot) == -1)
      ASSERT_TRUE(sheet_test::pressOk(slot, result));
    else
      ASSERT_TRUE(DlgGetData(slot, &result));
    slot = 0;
    std::string path = testing_paths::scratchFolder("leaving_typed") + "/layout.gds";
    ASSERT_TRUE(result.Save(path.c_str()));
    k_ZoGraphBeschFlop loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_EQ(loaded.m_Curves.entries(), 2u);
    EXPECT_EQ(loaded.m_Curves[0].m_FileDefs[0].m_Style.m_nStyle5, stress);
    EXPECT_EQ(loaded.m_Curves[1].m_FileDefs[0].m_Style.m_nStyle5, rate);
  }

  uint16_t handle = 0, slot = 0;
  HWND sheet = nullptr, tree = nullptr, page = nullptr, layout = nullptr, width = nullptr;
  HTREEITEM node[2] = {};
};

TEST_F(LeavingTheDataPage, ATypedWidthIsStoredForItsCurveOrRefusedInView) {
  const struct {
    Leave how;
    const char* typed;
    bool accepted;
  } cases[] = {
      {Leave::TreeNode, "7", true}, {Leave::TreeNode, "500", false}, {Leave::TreeNode, "0", false},
      {Leave::InnerTab, "7", true}, {Leave::InnerTab, "500", false}, {Leave::Ok, "7", true},
      {Leave::Ok, "500", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.how) << ", " << c.typed);
    ASSERT_NO_FATAL_FAILURE(Open());
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(width, c.typed, c.typed)) << testing_ui::windowText(width);
    HWND tabs = ::GetDlgItem(page, kTab);
    if (c.how == Leave::TreeNode) ClickTreeNode(tree, node[1]);
    if (c.how == Leave::InnerTab) ClickTab(tabs, kFilterTab);
    if (c.how == Leave::Ok) testing_ui::click(::GetDlgItem(sheet, IDOK));
    if (c.accepted) {
      // Left as the user meant: the rate curve's node, the Filter tab, or the sheet closed.
      EXPECT_TRUE(testing_ui::waitUntil([&] {
        switch (c.how) {
          case Leave::TreeNode:
            return TreeView_GetSelection(tree) == node[1] && testing_ui::windowText(width) == "3";
          case Leave::InnerTab:
            return ::IsWindowVisible(testing_ui::control(page, kFilterStep)) != FALSE;
          default:
            return DlgIsFinished(slot) == 1;
        }
      }));
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
      ExpectStoredWidths(7, 3);
    } else {
      ExpectRefusedOnce(boxes, width, c.typed, "Value is not in the range 1 to 99.");
      EXPECT_EQ(TreeView_GetSelection(tree), node[0]);
      EXPECT_EQ(::SendMessageA(tabs, TCM_GETCURSEL, 0, 0), kLayoutTab);
      EXPECT_EQ(DlgIsFinished(slot), -1);
      // The stress curve's width typed back: nothing of the refused number was stored.
      ASSERT_TRUE(testing_ui::typeInto(width, "2", "2"));
      ExpectStoredWidths(2, 3);
    }
    Close();
  }
}

// ---- the Marker page: symbol size of a marker ----

constexpr int kList = 1502, kSymbolSize = 1514;

ZoMarker MakeShape(const char* name, int size) {
  ZoMarker m;
  m.SetType(150);  // line and symbol groups
  m.SetName(name);
  m.SetRemovable(true);
  m.SetSymbolSize(size);
  return m;
}

TEST(LeavingTheMarkerPage, ATypedSizeIsWrittenForItsMarkerOrRefusedInView) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"7", true}, {"1", false}, {"0", false}};
  const std::string path = testing_paths::scratchFolder("leaving_typed") + "/marked.rhe";
  ZoNoraxMan* norax = Norax(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(Leave::MarkerLine) << ", " << c.typed);
    uint16_t app = norax->CreateMeasApp(path.c_str());
    norax->AddMarker(app, MakeShape("first", 6));
    norax->AddMarker(app, MakeShape("second", 8));
    k_ZoGraphBeschFlop graph;
    graph.m_nDlgPage = LayoutPages::Marker << 8;
    uint16_t slot = DlgRun(&graph, &app, 1);
    ASSERT_NE(slot, 0);
    HWND list = nullptr, size = nullptr;
    // The first activation selects the first marker, whose size shows.
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      list = sheet ? testing_ui::control(sheet, kList) : nullptr;
      size = sheet ? testing_ui::control(sheet, kSymbolSize) : nullptr;
      return list && ::IsWindowVisible(list) && ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 1 &&
             testing_ui::windowText(size) == "6";
    }));
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(size, c.typed, c.typed)) << testing_ui::windowText(size);
    ClickLine(list, 2);
    if (c.accepted) {
      EXPECT_TRUE(testing_ui::waitUntil([&] {
        return ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 2 && testing_ui::windowText(size) == "8";
      }));
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    } else {
      ExpectRefusedOnce(boxes, size, c.typed, "Value is not in the range 2 to 99.");
      EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
      ASSERT_TRUE(testing_ui::typeInto(size, "6", "6"));
    }
    k_ZoGraphBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    // The measurement file as saved and read back.
    ASSERT_TRUE(norax->SaveMeasApp(app, path.c_str()));
    norax->CloseMeasApp(app);
    app = norax->LoadMeasApp(path.c_str());
    ASSERT_NE(app, 0);
    ASSERT_EQ(norax->GetMarkerCount(app), 2);
    const int expected[2] = {c.accepted ? 7 : 6, 8};
    for (int m = 0; m < 2; ++m) {
      uint8_t number = norax->OpenMarker(app, m);
      ASSERT_NE(number, 0);
      norax->LockMarker(app, number);
      const ZoMarker* marker = norax->GetMarker(app, number);
      ASSERT_NE(marker, nullptr);
      EXPECT_EQ(marker->GetSymbolSize(), expected[m]) << marker->GetName().data();
      norax->UnlockMarker(app, number);
      norax->CloseMarker(app, number);
    }
    norax->CloseMeasApp(app);
  }
}

// ---- the other pages with a selector beside number fields ----

// The table's Segments+Filter page: the filter step of the first segment (steps 5, 7, 5), left
// for another node of the tree. The field takes three digits only, so every typed step is in
// range; what matters is that it lands on its own segment, and that the step the next node shows
// (a file's mixed steps show as 0) is not taken for a typed one.
TEST(LeavingTheTableFilter, ATypedStepIsStoredForItsSegmentAndOnlyATypedOne) {
  const struct {
    const char* typed;  // null: the field only had the focus
    bool toFileNode;
    int steps[3];
  } cases[] = {{"9", false, {9, 7, 5}}, {nullptr, true, {5, 7, 5}}};
  ZoNoraxMan* norax = Norax(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "nothing typed");
    uint16_t app = norax->CreateMeasApp("C:\\data\\run.rhe");
    k_ZoTabBeschFlop table;
    for (int s = 0; s < 3; ++s) {
      norax->AddSegment(app, 1);
      k_SegFilter filter;
      filter.m_Filter.SetMode(ZoFilterLin, s == 1 ? 7 : 5, 1);
      table.m_FileDefs[0].m_SegFilters.insert(filter);
    }
    table.m_nDlgPage = LayoutPages::SegmentsFilter << 8;
    uint16_t slot = DlgRun(&table, &app, 1);
    ASSERT_NE(slot, 0);
    HWND tree = nullptr;
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      tree = sheet ? testing_ui::control(sheet, 4002) : nullptr;
      return tree && ::IsWindowVisible(tree) && ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) == 4;
    }));
    HTREEITEM file = TreeView_GetRoot(tree), first = TreeView_GetChild(tree, file);
    HTREEITEM next = c.toFileNode ? file : TreeView_GetNextSibling(tree, first);
    ClickTreeNode(tree, first);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return TreeView_GetSelection(tree) == first; }));
    HWND filter = sheet_test::showTab(::GetParent(tree), 4001, 1, kFilterStep);
    ASSERT_NE(filter, nullptr);
    HWND step = ::GetDlgItem(filter, kFilterStep);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return testing_ui::windowText(step) == "5"; }));
    testing_ui::MessageBoxWatcher boxes;
    if (c.typed)
      ASSERT_TRUE(testing_ui::typeInto(step, c.typed, c.typed)) << testing_ui::windowText(step);
    else
      testing_ui::focus(step);
    ClickTreeNode(tree, next);
    EXPECT_TRUE(testing_ui::waitUntil(
        [&] { return TreeView_GetSelection(tree) == next && FocusOf(tree) == tree; }));
    EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    k_ZoTabBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    std::string path = testing_paths::scratchFolder("leaving_typed") + "/table.tds";
    ASSERT_TRUE(result.Save(path.c_str()));
    k_ZoTabBeschFlop loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    const k_Vector<k_SegFilter>& filters = loaded.m_FileDefs[0].m_SegFilters;
    ASSERT_EQ(filters.entries(), 3u);
    for (size_t s = 0; s < 3; ++s) EXPECT_EQ(filters[s].m_Filter.GetStep(), c.steps[s]) << s;
    norax->CloseMeasApp(app);
  }
}

// The Scaling page: the range of an axis, left for another axis of the list. An illegal text is
// refused there as on leaving the page; a number is the axis's own.
TEST(LeavingTheScalingPage, ATypedRangeStaysWithItsAxisOrIsRefusedInView) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"2.5", true}, {"1e", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    k_ZoGraphBeschFlop graph;
    graph.m_Curves.insert(MakeCurve(2, 1));
    for (t_AxisDef* axis : {&graph.m_XAxis[0], &graph.m_YAxis[0]}) axis->m_nScaleMode = 0;
    graph.m_nDlgPage = LayoutPages::Scaling << 8;
    uint16_t slot = DlgRun(&graph, nullptr, 0);
    ASSERT_NE(slot, 0);
    HWND list = nullptr, min = nullptr;
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      list = sheet ? testing_ui::control(sheet, 1101) : nullptr;
      min = sheet ? testing_ui::control(sheet, 1112) : nullptr;
      return list && ::IsWindowVisible(list) && ::SendMessageA(list, LB_GETCOUNT, 0, 0) == 2 &&
             ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 0;
    }));
    const std::string firstShown = testing_ui::windowText(min);
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(min, c.typed, c.typed)) << testing_ui::windowText(min);
    ClickLine(list, 1);
    if (c.accepted) {
      EXPECT_TRUE(testing_ui::waitUntil([&] {
        return ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 1 &&
               testing_ui::windowText(min) == firstShown;
      }));
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    } else {
      ExpectRefusedOnce(boxes, min, c.typed, "Illegal input", nullptr);
      EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
      ASSERT_TRUE(testing_ui::typeInto(min, "1", "1"));
    }
    k_ZoGraphBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    // The sorted list shows the X axis first. The range is stored as it is typed, so the
    // refused text left its number (1) until the 1 typed back.
    EXPECT_DOUBLE_EQ(result.m_XAxis[0].m_Min, c.accepted ? 2.5 : 1.0);
    EXPECT_DOUBLE_EQ(result.m_YAxis[0].m_Min, graph.m_YAxis[0].m_Min);
  }
}

// The table's Columns page: the significant digits of a column, left by scrolling the columns.
TEST(LeavingTheTableColumns, TypedDigitsOutOfRangeKeepTheColumnsInView) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"5", true}, {"11", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    k_ZoTabBeschFlop table;
    for (uint16_t q = 1; q <= 9; ++q) {
      k_Column column;
      column.m_Channel.m_nQuantity = q == 1 ? 7 : q == 2 ? 4 : 17;
      column.m_Channel.m_nClass = 4;
      column.m_nStyleValue1 = 3;
      table.InsertColumn(column);
    }
    table.m_nDlgPage = LayoutPages::Columns << 8;
    uint16_t slot = DlgRun(&table, nullptr, 0);
    ASSERT_NE(slot, 0);
    HWND page = nullptr;
    ASSERT_TRUE(sheet_test::waitForPage(slot, 3008, page));
    HWND digits = ::GetDlgItem(page, 3031);
    ASSERT_EQ(testing_ui::windowText(digits), "3");
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(digits, c.typed, c.typed));
    // The scroll bar's arrow, as it reports itself to the page.
    ::SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), LPARAM(::GetDlgItem(page, 3008)));
    if (c.accepted) {
      EXPECT_EQ(testing_ui::controlText(page, 3051), "2");  // the first slot shows column 2
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    } else {
      ExpectRefusedOnce(boxes, digits, c.typed, "Value is not in the range 1 to 10.");
      EXPECT_EQ(testing_ui::controlText(page, 3051), "1");
      ASSERT_TRUE(testing_ui::typeInto(digits, "3", "3"));
    }
    k_ZoTabBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    ASSERT_EQ(result.m_Columns.entries(), 9u);
    EXPECT_EQ(result.m_Columns[0].m_nStyleValue1, c.accepted ? 5 : 3);
    EXPECT_EQ(result.m_Columns[1].m_nStyleValue1, 3);
  }
}

}  // namespace
