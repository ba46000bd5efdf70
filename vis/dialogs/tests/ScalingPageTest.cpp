// The Scaling page on a real sheet: the axis list of the curves in use, the
// shown range, the scale mode enabling the range, and edits that reach the
// descriptor after OK only; showing an axis stores nothing.
#include "DlgRunner.h"
#include "LayoutPages.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>
#include <testing/UiDriver.h>

#include <commctrl.h>

#include <string>

namespace {

constexpr int kList = 1101, kAuto = 1107, kManual = 1117, kMin = 1112, kMax = 1113, kLog = 1105;

// Axis numbers count from 1 while the descriptor's arrays count from 0, so yAxis 3 belongs to
// m_YAxis[2]. The X axis is the same for every curve.
k_Curve MakeCurve(uint16_t x, uint16_t y, int yAxis) {
  k_Curve c;
  c.m_XChannel.m_nQuantity = x;
  c.m_YChannel.m_nQuantity = y;
  c.m_nXAxis = 1;
  c.m_nYAxis = yAxis;
  return c;
}

// Opens the sheet on the Scaling page for each test and closes it afterwards unless the test has
// set slot to 0.
class ScalingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three curves, but two share Y1, so the axes in use are X, Y1 and Y3.
    graph.m_Curves.insert(MakeCurve(1, 2, 1));
    graph.m_Curves.insert(MakeCurve(1, 3, 1));
    graph.m_Curves.insert(MakeCurve(1, 4, 3));
    // Has more digits than the field shows, so a value stored back from the shown text would be
    // noticed.
    graph.m_YAxis[0].m_Min = 0.000123456;
    graph.m_YAxis[0].m_Max = 10.0;
    graph.m_YAxis[0].m_nScaleMode = 0;
    Open();
  }
  // Starts a sheet on the current graph and waits until the page's list exists; page is then the
  // parent of that list. The wanted page goes into the high byte of m_nDlgPage before DlgRun.
  void Open() {
    graph.m_nDlgPage = LayoutPages::Scaling << 8;
    slot = DlgRun(&graph, nullptr, 0);
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      return sheet && (page = ::GetParent(testing_ui::control(sheet, kList))) != nullptr;
    }));
  }
  void TearDown() override {
    if (slot) DlgClose(slot);
  }
  // Selects the first entry beginning with prefix and sends LBN_SELCHANGE itself, since
  // LB_SETCURSEL sends none and the page would go on showing the previous axis.
  void SelectAxis(const char* prefix) {
    HWND list = ::GetDlgItem(page, kList);
    int index = int(::SendMessageA(list, LB_FINDSTRING, WPARAM(-1), LPARAM(prefix)));
    ASSERT_GE(index, 0) << prefix;
    ::SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), LPARAM(list));
  }
  void Click(int id) {
    HWND button = ::GetDlgItem(page, id);
    ::SendMessageA(button, BM_CLICK, 0, 0);
  }
  bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(page, id)) != FALSE; }
  // Ends the sheet by its OK button or through DlgFinish, then polls until DlgIsFinished leaves
  // -1. The result is 1 after OK; -1 means the wait ran out.
  int16_t Finish(bool ok) {
    if (ok)
      testing_ui::pressButton(DlgRunner::SheetWindow(slot), IDOK);
    else
      DlgFinish(slot, 5);
    int16_t r = -1;
    testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; });
    return r;
  }

  k_ZoGraphBeschFlop graph;
  uint16_t slot = 0;
  HWND page = nullptr;
};

TEST_F(ScalingPageTest, ListsTheAxesInUseAndShowsTheRangeUnchanged) {
  HWND list = ::GetDlgItem(page, kList);
  EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 3);  // X, Y1, Y3
  SelectAxis("Y1-Axis");
  // The field shows 0.000123456 rounded to five significant digits; the descriptor must keep the
  // full value.
  EXPECT_EQ(testing_ui::controlText(page, kMin), "0.00012346");
  EXPECT_TRUE(Enabled(kMin));
  Click(kAuto);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return !Enabled(kMin) && !Enabled(kMax); }));
  // Going back to manual restores the mode set up at the start, so the taken descriptor should
  // still hold scale mode 0.
  Click(kManual);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return Enabled(kMin); }));

  ASSERT_EQ(Finish(true), 1);
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(DlgGetData(slot, &target));
  // The data has been taken, so TearDown must not close this slot again.
  slot = 0;
  EXPECT_EQ(target.m_YAxis[0].m_Min, 0.000123456);  // shown, not rewritten
  EXPECT_EQ(target.m_YAxis[0].m_nScaleMode, 0);
  EXPECT_EQ(target.m_nDefaultAxisColor, 1);
}

TEST_F(ScalingPageTest, EditsReachTheDescriptorOnOkOnly) {
  // The first pass uses the sheet from SetUp; the second finds slot 0 and opens a new one on the
  // same graph, this time ending without OK.
  for (bool ok : {true, false}) {
    if (!slot) Open();
    SelectAxis("Y3-Axis");
    Click(kManual);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return Enabled(kMax); }));
    testing_ui::setControlText(page, kMax, "50");
    Click(kLog);
    // Checks both directions: the result must be 1 after OK and anything else otherwise.
    ASSERT_EQ(Finish(ok) == 1, ok);
    k_ZoGraphBeschFlop target;
    target = graph;
    if (ok) {
      ASSERT_TRUE(DlgGetData(slot, &target));
      EXPECT_EQ(target.m_YAxis[2].m_Max, 50.0);
      EXPECT_EQ(target.m_YAxis[2].m_nScaleType, 1);
      EXPECT_EQ(target.m_YAxis[2].m_nScaleMode, 0);
    } else {
      DlgClose(slot);
      EXPECT_EQ(target.m_YAxis[2].m_Max, graph.m_YAxis[2].m_Max);
    }
    // The sheet's edits go to target, never to the graph it was opened with, so the second pass
    // starts from the same values as the first.
    EXPECT_EQ(graph.m_YAxis[2].m_nScaleType, 0);
    slot = 0;
  }
}

}  // namespace
