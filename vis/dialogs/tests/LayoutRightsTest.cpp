// The rights masks on a real sheet: a page or sub-page whose rights bit is
// missing is shown, with what edits disabled.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "LayoutRules.h"
#include "LibrarySettings.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>
#include <norax/ZoNoraxMan.h>
#include <testing/UiDriver.h>

#include <commctrl.h>

#include <vector>

namespace {

using namespace LayoutRules;

// Both channel quantities must be nonzero for the curve to count as defined; the X axis is fixed
// at 1.
k_Curve MakeCurve(uint16_t x, uint16_t y, int yAxis) {
  k_Curve c;
  c.m_XChannel.m_nQuantity = x;
  c.m_YChannel.m_nQuantity = y;
  c.m_nXAxis = 1;
  c.m_nYAxis = yAxis;
  return c;
}

// Each case clears one rights bit, opens a real sheet on the page concerned and expects the listed
// controls to be visible but disabled.
TEST(LayoutRightsOnTheSheet, PagesWithoutTheirBitAreDisabled) {
  constexpr int kDataTab = 1801;
  const struct {
    const char* what;
    uint32_t cleared;
    int page;
    int tab;  // sub-page of the Data page, -1 for none
    // For a page without sub-pages, the first id also serves as the probe that shows the page is
    // up.
    std::vector<int> disabled;
  } cases[] = {
      {"scaling", RightScaling, LayoutPages::Scaling, -1, {1102, 1112, 1113, 1119, 1123}},
      {"curves", RightCurves, LayoutPages::Data, 1, {18201, 18202}},
      {"segments", RightSegments, LayoutPages::Data, 2, {18101, 18102}},
      {"filter", RightFilter, LayoutPages::Data, 3, {18403, 18405}},
      {"curve layout", RightLayout, LayoutPages::Data, 0, {18302, 18306, 18316}},
      {"data", RightData, LayoutPages::Data, 1, {18201, 18202}},
  };
  uint16_t file = Norax(0)->CreateMeasApp(nullptr);
  Norax(0)->AddSegment(file, 1);
  for (const auto& c : cases) {
    // Set before DlgRun, so the sheet is built with every bit on but the tested one.
    RightsGraph = ~c.cleared;
    k_ZoGraphBeschFlop graph;
    graph.m_Curves.insert(MakeCurve(3, 2, 1));
    // The start page sits above the low byte, so page 2 would be stored as 0x200.
    graph.m_nDlgPage = c.page << 8;
    uint16_t slot = DlgRun(&graph, &file, 1);
    ASSERT_NE(slot, 0) << c.what;
    HWND sheet = nullptr;
    // The sheet comes up on its own thread, so its window and controls have to be polled for.
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      sheet = DlgRunner::SheetWindow(slot);
      HWND probe =
          sheet ? testing_ui::control(sheet, c.tab < 0 ? c.disabled[0] : kDataTab) : nullptr;
      return probe && ::IsWindowVisible(probe);
    })) << c.what;
    if (c.tab >= 0) {
      HWND tabs = testing_ui::control(sheet, kDataTab);
      HWND data = ::GetParent(tabs);
      ::SendMessageA(tabs, TCM_SETCURSEL, WPARAM(c.tab), 0);
      // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page gets the notification by hand; without
      // it the sub-page would not change.
      NMHDR info = {tabs, UINT_PTR(kDataTab), UINT(TCN_SELCHANGE)};
      ::SendMessageA(data, WM_NOTIFY, WPARAM(kDataTab), LPARAM(&info));
    }
    for (int id : c.disabled) {
      HWND control = nullptr;
      EXPECT_TRUE(testing_ui::waitUntil([&] {
        control = testing_ui::control(sheet, id);
        return control && ::IsWindowVisible(control);
      })) << c.what
          << " " << id;
      EXPECT_FALSE(::IsWindowEnabled(control)) << c.what << " " << id;
    }
    DlgClose(slot);
  }
  // The mask is global, so later tests in this process would otherwise run with the last case's
  // bit cleared.
  RightsGraph = 0xFFFFFFFFu;
  Norax(0)->CloseMeasApp(file);
}

}  // namespace
