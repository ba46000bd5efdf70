// The Data page on a real sheet over two data files: the tree of files and
// curves, and the Curves, Segments, Filter and Layout sub-pages writing into
// the descriptor only on OK. Also the marker test that adds the Marker page.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "SheetTestDriver.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

constexpr int kTree = 1802, kTab = 1801;
constexpr int kCurvesTab = 1, kSegmentsTab = 2, kFilterTab = 3, kLayoutTab = 0;

k_Curve MakeCurve(uint16_t x, uint16_t y) {
  k_Curve c;
  c.m_XChannel.m_nQuantity = x;
  c.m_YChannel.m_nQuantity = y;
  c.m_nXAxis = 1;
  c.m_nYAxis = 1;
  c.m_dwFileMask = 0xFFFFFFFFu;
  return c;
}

class DataPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZoNoraxMan* norax = Norax(0);
    handles[0] = norax->CreateMeasApp(nullptr);               // unnamed
    handles[1] = norax->CreateMeasApp("C:\\data\\run2.rhe");  // a path
    for (int s = 0; s < 3; ++s) norax->AddSegment(handles[1], 1);
    graph.m_Curves.insert(MakeCurve(1, 2));
    graph.m_Curves.insert(MakeCurve(1, 3));
    graph.m_Curves.insert(MakeCurve(0, 4));  // incomplete: in no file node
    graph.m_Curves.insert(MakeCurve(1, 5));
    Open();
  }
  // Opens the sheet on the Data page (again, after a test changed the graph).
  void Open() {
    if (slot) DlgClose(slot);
    graph.m_nDlgPage = LayoutPages::Data << 8;
    slot = DlgRun(&graph, handles, 2);
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      tree = sheet ? testing_ui::control(sheet, kTree) : nullptr;
      return tree && ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) > 0;
    }));
    page = ::GetParent(tree);
  }
  void TearDown() override {
    if (slot) DlgClose(slot);
    for (uint16_t h : handles) Norax(0)->CloseMeasApp(h);
  }

  std::vector<std::string> FileLabels() {
    std::vector<std::string> labels;
    for (HTREEITEM i = TreeView_GetRoot(tree); i; i = TreeView_GetNextSibling(tree, i))
      labels.push_back(Text(i));
    return labels;
  }
  std::string Text(HTREEITEM item) {
    char buffer[200] = {};
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof buffer;
    ::SendMessageA(tree, TVM_GETITEMA, 0, LPARAM(&tv));
    return buffer;
  }
  int Children(HTREEITEM item) {
    int n = 0;
    for (HTREEITEM c = TreeView_GetChild(tree, item); c; c = TreeView_GetNextSibling(tree, c)) ++n;
    return n;
  }
  HTREEITEM FileNode(int index) {
    HTREEITEM i = TreeView_GetRoot(tree);
    while (index-- > 0 && i) i = TreeView_GetNextSibling(tree, i);
    return i;
  }
  void Select(HTREEITEM item) { ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(item)); }
  // Switches the tab as a click would: the change and its notification.
  HWND ShowTab(int tab, int subPageId) { return sheet_test::showTab(page, kTab, tab, subPageId); }
  void Command(HWND dialog, int id, int code) { sheet_test::command(dialog, id, code); }
  bool Ok(k_ZoGraphBeschFlop& target) { return sheet_test::pressOk(slot, target); }
  // Types into a field of a sub-page key by key and confirms the sheet with Enter.
  bool TypeAndEnter(HWND sub, int id, const std::string& keys, k_ZoGraphBeschFlop& target) {
    HWND field = ::GetDlgItem(sub, id);
    if (!testing_ui::typeInto(field, keys, keys)) {
      ADD_FAILURE() << "the field shows " << testing_ui::windowText(field);
      return false;
    }
    testing_ui::typeKeys(field, "\r");
    int16_t r = -1;
    if (!testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; }))
      ADD_FAILURE() << "the sheet is still open";
    bool taken = r == 1 && DlgGetData(slot, &target);
    if (taken) slot = 0;
    return taken;
  }

  uint16_t handles[2] = {};
  k_ZoGraphBeschFlop graph;
  uint16_t slot = 0;
  HWND tree = nullptr;
  HWND page = nullptr;
};

TEST_F(DataPageTest, TreeListsTheFilesWithTheirCompleteCurves) {
  std::vector<std::string> labels = FileLabels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0], "Data File 1");
  EXPECT_EQ(labels[1], "run2.rhe");
  EXPECT_EQ(Children(FileNode(0)), 3);
  EXPECT_EQ(Children(FileNode(1)), 3);
}

TEST_F(DataPageTest, HideFileClearsThatFileOnlyAfterOk) {
  Select(FileNode(1));
  HWND curves = ShowTab(kCurvesTab, 18203);
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(::SendMessageA(::GetDlgItem(curves, 18203), LB_GETCOUNT, 0, 0), 4);
  Command(curves, 18202, BN_CLICKED);  // "Hide file"
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(target.m_Curves[c].m_dwFileMask, 0xFFFFFFFDu) << c;
    EXPECT_EQ(graph.m_Curves[c].m_dwFileMask, 0xFFFFFFFFu) << c;  // the view's own untouched
  }
}

TEST_F(DataPageTest, FilterModeAndStepForEveryCurveOfAFile) {
  Select(FileNode(0));
  HWND filter = ShowTab(kFilterTab, 18403);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(::SendMessageA(::GetDlgItem(filter, 18403), CB_GETCOUNT, 0, 0), 4);
  ::SendMessageA(::GetDlgItem(filter, 18403), CB_SETCURSEL, 3, 0);  // "Grad"
  Command(filter, 18403, CBN_SELCHANGE);
  ::SetWindowTextA(::GetDlgItem(filter, 18405), "0");
  Command(filter, 18405, EN_KILLFOCUS);
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Filter.GetMode(), 0x103) << c;
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Filter.GetStep(), 0) << c;  // as typed
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[1].m_Filter.GetMode(),
              graph.m_Curves[c].m_FileDefs[1].m_Filter.GetMode())
        << c;
  }
}

TEST_F(DataPageTest, EditedDescriptorSurvivesAGdsRoundTrip) {
  Select(FileNode(1));
  HWND filter = ShowTab(kFilterTab, 18403);
  ASSERT_NE(filter, nullptr);
  ::SendMessageA(::GetDlgItem(filter, 18403), CB_SETCURSEL, 2, 0);  // "Log"
  Command(filter, 18403, CBN_SELCHANGE);
  k_ZoGraphBeschFlop edited;
  ASSERT_TRUE(Ok(edited));
  std::string path = testing_paths::scratchFolder("layout_roundtrip") + "/edited.gds";
  ASSERT_TRUE(edited.Save(path.c_str()));
  k_ZoGraphBeschFlop loaded;
  ASSERT_TRUE(loaded.Load(path.c_str()));
  ASSERT_EQ(loaded.m_Curves.entries(), edited.m_Curves.entries());
  for (size_t c = 0; c < loaded.m_Curves.entries(); ++c) {
    const ZoFilter& f = loaded.m_Curves[c].m_FileDefs[1].m_Filter;
    EXPECT_EQ(f.GetMode(), 0x102) << c;
    EXPECT_EQ(f.GetStep(), edited.m_Curves[c].m_FileDefs[1].m_Filter.GetStep()) << c;
    EXPECT_EQ(loaded.m_Curves[c].m_dwFileMask, edited.m_Curves[c].m_dwFileMask) << c;
  }
}

TEST_F(DataPageTest, SegmentsOfAFileWithoutDataAreNeverStoredIntoAnother) {
  Select(FileNode(1));
  HWND segments = ShowTab(kSegmentsTab, 18103);
  ASSERT_NE(segments, nullptr);
  HWND list = ::GetDlgItem(segments, 18103);
  EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  Command(segments, 18102, BN_CLICKED);  // "No Segments" for file 1
  Select(FileNode(0));                   // a file without segments
  EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
  Command(segments, 18103, LBN_KILLFOCUS);
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_TRUE(target.m_Curves[0].m_FileDefs[1].m_Range.IsLeftOut(0));
  EXPECT_FALSE(target.m_Curves[0].m_FileDefs[0].m_Range.IsLeftOut(0));
}

TEST_F(DataPageTest, CurveLayoutCommonSizeAndCancelKeepsNothing) {
  Select(FileNode(0));
  HWND layout = ShowTab(kLayoutTab, 18306);
  ASSERT_NE(layout, nullptr);
  ::SetWindowTextA(::GetDlgItem(layout, 18306), "7");
  Command(layout, 18306, EN_KILLFOCUS);
  // Another curve node and back shows the common value.
  Select(TreeView_GetChild(tree, FileNode(0)));
  Select(FileNode(0));
  EXPECT_EQ(testing_ui::controlText(layout, 18306), "7");
  DlgFinish(slot, 5);
  testing_ui::waitUntil([&] { return DlgIsFinished(slot) != -1; });
  EXPECT_NE(DlgIsFinished(slot), 1);
  EXPECT_EQ(graph.m_Curves[0].m_FileDefs[0].m_Style.m_nStyle2,
            k_Curve().m_FileDefs[0].m_Style.m_nStyle2);
}

// A file node whose curves use steps 5 and 7 shows the step as 0, and neither leaving the field
// nor OK changes either step; a step typed key by key and confirmed with Enter reaches them all.
TEST_F(DataPageTest, MixedFilterStepShowsZeroAndOnlyATypedStepIsStored) {
  for (size_t c = 0; c < 4; ++c)
    graph.m_Curves[c].m_FileDefs[0].m_Filter.SetMode(ZoFilterLog, c == 1 ? 7 : 5, 1);
  Open();
  Select(FileNode(0));
  HWND filter = ShowTab(kFilterTab, 18405);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(testing_ui::controlText(filter, 18405), "0");
  EXPECT_EQ(testing_ui::controlText(filter, 18403), "Log");
  testing_ui::focus(::GetDlgItem(filter, 18405));
  ShowTab(kLayoutTab, 18306);  // the step field loses the focus
  ShowTab(kFilterTab, 18405);
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  for (size_t c = 0; c < 4; ++c)
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Filter.GetStep(), c == 1 ? 7 : 5) << c;

  Open();
  Select(FileNode(0));
  filter = ShowTab(kFilterTab, 18405);
  ASSERT_NE(filter, nullptr);
  ASSERT_TRUE(TypeAndEnter(filter, 18405, "12", target));
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Filter.GetStep(), 12) << c;
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Filter.GetMode(), ZoFilterLog) << c;
  }
}

// The curve layout's size and width: mixed sizes stay untouched, typed ones are stored on Enter.
TEST_F(DataPageTest, CurveLayoutNumbersTypedAndConfirmedWithEnter) {
  graph.m_Curves[0].m_FileDefs[0].m_Style.m_nStyle2 = 8;  // symbol sizes 8 and 6: mixed
  Open();
  Select(FileNode(0));
  HWND layout = ShowTab(kLayoutTab, 18306);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(testing_ui::controlText(layout, 18306), "0");
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(TypeAndEnter(layout, 18305, "13", target));  // line width
  for (size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Style.m_nStyle5, 13) << c;
    EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Style.m_nStyle2,
              graph.m_Curves[c].m_FileDefs[0].m_Style.m_nStyle2)
        << c;
  }
}

// The line width typed key by key, then OK: 0 and 100 get the window library's range message,
// the Layout tab stays with the text as typed, and the curves keep width 2 once it is typed back.
TEST_F(DataPageTest, CurveLayoutWidthOutOfRangeIsRefusedWithTheRangeMessage) {
  for (size_t c = 0; c < 4; ++c) graph.m_Curves[c].m_FileDefs[0].m_Style.m_nStyle5 = 2;
  Open();
  Select(FileNode(0));
  HWND layout = ShowTab(kLayoutTab, 18305);
  ASSERT_NE(layout, nullptr);
  HWND field = ::GetDlgItem(layout, 18305);
  HWND sheet = DlgRunner::SheetWindow(slot);
  EXPECT_EQ(testing_ui::windowText(field), "2");
  for (const char* typed : {"0", "100"}) {
    SCOPED_TRACE(typed);
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(field, typed, typed)) << testing_ui::windowText(field);
    testing_ui::pressButton(sheet, IDOK);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.seen()[0].caption, "Input error");
    EXPECT_EQ(boxes.seen()[0].text, "Value is not in the range 1 to 99.");
    EXPECT_EQ(testing_ui::windowText(field), typed);
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), page);
    EXPECT_TRUE(::IsWindowVisible(layout));
    EXPECT_EQ(DlgIsFinished(slot), -1);
    ASSERT_TRUE(testing_ui::typeInto(field, "2", "2"));
  }
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(target.m_Curves[c].m_FileDefs[0].m_Style.m_nStyle5, 2);
}

// An arrow key steps the up-down, and the sub-page stores its position plus the step as it
// comes: one beyond the up-down's range at its ends, where the field still shows the end. Line
// width, symbol size and the filter step.
TEST_F(DataPageTest, ArrowSumsAreStoredAsTheyCome) {
  const struct {
    int tab, id;
    const char* typed;
    UINT key;
    const char* shown;
    int stored;
  } cases[] = {{kLayoutTab, 18305, "99", VK_UP, "99", 100},
               {kLayoutTab, 18305, "5", VK_UP, "6", 6},
               {kLayoutTab, 18306, "2", VK_DOWN, "2", 1},
               {kFilterTab, 18405, "999", VK_UP, "999", 1000},
               {kFilterTab, 18405, "1", VK_DOWN, "1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.typed);
    Open();
    Select(FileNode(0));
    HWND sub = ShowTab(c.tab, c.id);
    ASSERT_NE(sub, nullptr);
    HWND field = ::GetDlgItem(sub, c.id);
    ASSERT_TRUE(testing_ui::typeInto(field, c.typed, c.typed));
    ::SendMessageA(field, WM_KEYDOWN, c.key, 1);
    ::SendMessageA(field, WM_KEYUP, c.key, 0xC0000001);
    EXPECT_EQ(testing_ui::windowText(field), c.shown);
    k_ZoGraphBeschFlop target;
    ASSERT_TRUE(Ok(target));
    for (size_t k = 0; k < 4; ++k) {
      const k_FileDef& file = target.m_Curves[k].m_FileDefs[0];
      EXPECT_EQ(c.id == 18305   ? file.m_Style.m_nStyle5
                : c.id == 18306 ? file.m_Style.m_nStyle2
                                : file.m_Filter.GetStep(),
                c.stored)
          << k;
    }
  }
}

TEST(LayoutMarkers, OnlyGraphMarkerTypesAddTheMarkerPage) {
  const struct {
    uint16_t type;
    bool graph;
  } cases[] = {{1, true},   {3, true},   {4, false},   {52, true}, {53, false},
               {111, true}, {150, true}, {151, false}, {0, false}};
  ZoNoraxMan* norax = Norax(0);
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutPages::IsGraphMarkerType(c.type), c.graph) << c.type;
    uint16_t apps[3] = {0, norax->CreateMeasApp(nullptr), norax->CreateMeasApp(nullptr)};
    ZoMarker marker;
    marker.SetType(c.type);
    norax->AddMarker(apps[2], marker);
    EXPECT_EQ(LayoutPages::HasMarkers(apps, 3), c.graph) << c.type;
    EXPECT_EQ(LayoutPages::HasMarkers(apps, 2), false) << c.type;
    norax->CloseMeasApp(apps[1]);
    norax->CloseMeasApp(apps[2]);
  }
}

}  // namespace
