// The calculation dialog over a range selected with the mouse on a real graph frame: the points
// the add-on library's dialog receives, its closing and reopening, and a missing add-on.
#include "core/AddOnLibrary.h"
#include "core/LibrarySettings.h"
#include "graph/ChartingHost.h"
#include "graph/GrafikDaten.h"
#include "graph/GraphWin2D.h"
#include "GraphTestWindows.h"

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void pump(int rounds = 4) { graph_test::pumpMessages(rounds, 10); }

HMODULE noAddOn() { return nullptr; }

// The text the add-on's dialog shows: count, mean and the other figures of the Y values.
std::string calculationText() {
  HWND dialog = FindWindowA("PlotraAddCalculation", nullptr);
  HWND text = dialog ? GetWindow(dialog, GW_CHILD) : nullptr;
  return text ? testing_ui::windowText(text) : std::string();
}

class RangeFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WGInit(GetModuleHandleA(nullptr), 0);
    // Frames live in a host window, as in a multi-view window.
    hostWindow = graph_test::createHostWindow("RangeFrameHost");
    host = new TWindow(hostWindow);
    k_GraphWin2D::ValueSink = [](uint16_t, uint16_t, void*, uint32_t) { return true; };
  }

  static void TearDownTestSuite() {
    delete host;
    DestroyWindow(hostWindow);
  }

  void SetUp() override {
    ProductId = 2;
    k_GraphWin2D::AddOnLoader = AddOnModule;
    frame = std::make_unique<k_GraphWin2D>(host, &willBeClosed, "Range", 5, nullptr);
    std::vector<double> xs, ys;
    for (int i = 0; i <= 10; ++i) xs.push_back(i), ys.push_back(10.0 * i);
    for (auto* v : {&xs, &ys}) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v->size() * sizeof(double));
      std::memcpy(GlobalLock(h), v->data(), v->size() * sizeof(double));
      GlobalUnlock(h);
      blocks.push_back(h);
    }
    ASSERT_TRUE(frame->CreateAxisPair(1, 0, 0, 10, 0, 0, 1, 0, 100, 0));
    ASSERT_TRUE(frame->AddCurve(blocks[0], blocks[1], 11, nullptr, 0, 0, 1, 0, 0));
    frame->SetCurveInfo(0, 0, "flow", 7, 0, 0, 0, "t", 4, 0, 0, 0, "T");
    ASSERT_EQ(frame->Open(), 1);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      pump(1);
      return frame->m_pGraph && frame->m_pGraph->GetGraphHandle();
    }));
    pump();
    graphWindow = frame->m_pGraph->GetGraphWindow();
    frame->RangeSelectActive = 1;
  }

  void TearDown() override {
    frame.reset();
    for (HGLOBAL h : blocks) GlobalFree(h);
    k_GraphWin2D::AddOnLoader = AddOnModule;
    pump(2);
  }

  POINT at(double x, double y) {
    frame->m_pGraph->ValueToDevice(x, y, frame->FindCurve(0));
    return POINT{LONG(x), LONG(y)};
  }

  void mouse(UINT message, POINT p) {
    graph_test::postMouse(graphWindow, message, p);
    pump(2);
  }

  // Start marker by pressing on point `from`, end marker dragged to point `to`.
  void selectRange(int from, int to) {
    mouse(WM_LBUTTONDOWN, at(from, 10.0 * from));
    mouse(WM_MOUSEMOVE, at(to, 10.0 * to));
    mouse(WM_LBUTTONUP, at(to, 10.0 * to));
  }

  static HWND hostWindow;
  static TWindow* host;
  bool willBeClosed = false;
  std::unique_ptr<k_GraphWin2D> frame;
  std::vector<HGLOBAL> blocks;
  HWND graphWindow = nullptr;
};

HWND RangeFrame::hostWindow = nullptr;
TWindow* RangeFrame::host = nullptr;

TEST_F(RangeFrame, CalculateHandsTheRangesPointsToTheAddOnsDialog) {
  selectRange(5, 9);
  ASSERT_EQ(frame->RangeStartIndex, 5);
  ASSERT_EQ(frame->RangeEndIndex, 9);
  frame->EvCommand(CM_RANGE_CALCULATE, nullptr, 0);
  ASSERT_NE(frame->CalculationDlg, nullptr);
  HWND dialog = FindWindowA("PlotraAddCalculation", nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  std::string text = calculationText();
  EXPECT_NE(text.find("Count: 5"), std::string::npos) << text;
  EXPECT_NE(text.find("Mean: 70"), std::string::npos) << text;
  // A new range while the dialog is open feeds it at the release.
  frame->EvCommand(CM_RANGE_DELETE, nullptr, 0);
  selectRange(2, 4);
  text = calculationText();
  EXPECT_NE(text.find("Count: 3"), std::string::npos) << text;
  EXPECT_NE(text.find("Mean: 30"), std::string::npos) << text;
  EXPECT_EQ(FindWindowA("PlotraAddCalculation", nullptr), dialog) << "no second dialog";
}

TEST_F(RangeFrame, ClosedByTheUserTheNextCalculateOpensANewDialog) {
  selectRange(5, 9);
  frame->EvCommand(CM_RANGE_CALCULATE, nullptr, 0);
  HWND first = FindWindowA("PlotraAddCalculation", nullptr);
  ASSERT_NE(first, nullptr);
  PostMessageA(first, WM_CLOSE, 0, 0);
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    pump(1);
    return frame->CalculationDlg == nullptr;
  }));
  EXPECT_FALSE(IsWindow(first));
  // Ends that do not lie inside the data: labels and quantity, but no points.
  frame->RangeEndIndex = 11;
  frame->EvCommand(CM_RANGE_CALCULATE, nullptr, 0);
  ASSERT_NE(frame->CalculationDlg, nullptr);
  EXPECT_TRUE(IsWindowVisible(FindWindowA("PlotraAddCalculation", nullptr)));
  std::string text = calculationText();
  EXPECT_NE(text.find("Count: 0"), std::string::npos) << text;
  frame->RangeStartIndex = 9, frame->RangeEndIndex = 5;  // end before start
  frame->EvCommand(CM_RANGE_CALCULATE, nullptr, 0);
  EXPECT_NE(calculationText().find("Count: 0"), std::string::npos);
}

TEST_F(RangeFrame, NothingWithoutBothMarkersOrWithoutTheAddOn) {
  testing_ui::MessageBoxWatcher boxes;
  frame->EvCommand(CM_RANGE_CALCULATE, nullptr, 0);  // no range
  EXPECT_EQ(frame->CalculationDlg, nullptr);
  selectRange(5, 9);
  k_GraphWin2D::AddOnLoader = noAddOn;
  frame->EvCommand(CM_RANGE_CALCULATE, nullptr, 0);
  EXPECT_EQ(frame->CalculationDlg, nullptr);
  EXPECT_EQ(FindWindowA("PlotraAddCalculation", nullptr), nullptr);
  pump();
  EXPECT_TRUE(boxes.seen().empty());
  // "Active" switched off removes the range; an open dialog stays.
  k_GraphWin2D::AddOnLoader = AddOnModule;
  frame->EvCommand(CM_RANGE_CALCULATE, nullptr, 0);
  ASSERT_NE(frame->CalculationDlg, nullptr);
  frame->EvCommand(CM_RANGE_ACTIVE, nullptr, 0);
  EXPECT_EQ(frame->RangeStartMarker, nullptr);
  EXPECT_EQ(frame->RangeEndMarker, nullptr);
  EXPECT_NE(frame->CalculationDlg, nullptr);
}

}  // namespace
