// The layout dialog runner with real sheets on their own threads: slots,
// the start page, OK and Cancel carrying or dropping the working copy,
// the Cancel command (button and Escape key) ignored, nine sheets at once, invalid slots, and the
// core's layout-dialog seam reaching the runner.
#include "DlgRunner.h"
#include "LayoutDialogs.h"
#include "LayoutPages.h"
#include "LayoutSheet.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/StatDescriptor.h>
#include <gtest/gtest.h>
#include <owl/module.h>
#include <owl/propsheet.h>
#include <testing/UiDriver.h>

#include <commctrl.h>

#include <string>

namespace {

TModule& TestModule() {
  static TModule module(::GetModuleHandleA(nullptr));
  return module;
}

// Writes its edit field into the working copy's graph title on OK; the text
// "units" also marks a change every view must show.
class TitlePage : public TPropertyPage {
 public:
  TitlePage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result, k_ZoVisDataFlop* working)
      : TPropertyPage(sheet, 9100, "First", TResId(), &TestModule()),
        m_sheet(sheet),
        m_result(static_cast<k_ZoGraphBeschFlop*>(result)),
        m_working(static_cast<k_ZoGraphBeschFlop*>(working)) {}

  // Command 9199 holds the sheet's thread in a modal message box, as a colour dialog would.
  LRESULT EvCommand(uint id, HWND control, uint code) override {
    if (id != 9199) return TPropertyPage::EvCommand(id, control, code);
    ::MessageBoxA(GetHandle(), "holding the sheet", "Busy", MB_OK);
    return 0;
  }

  int Apply(TPshNotify& notify) override {
    char text[100] = {};
    ::GetDlgItemTextA(GetHandle(), 9101, text, sizeof text);
    m_working->SetGraphTitle(text);
    if (std::string(text) == "units") m_sheet->SetUpdateAll();
    *m_result = *m_working;
    return TPropertyPage::Apply(notify);
  }

 private:
  k_VisDlgPropertySheet* m_sheet;
  k_ZoGraphBeschFlop* m_result;
  k_ZoGraphBeschFlop* m_working;
};

TPropertyPage* NewTitlePage(k_VisDlgPropertySheet* s, k_ZoVisDataFlop* r, k_ZoVisDataFlop* w,
                            uint16_t*, int) {
  return new TitlePage(s, r, w);
}
TPropertyPage* NewSecondPage(k_VisDlgPropertySheet* s, k_ZoVisDataFlop*, k_ZoVisDataFlop*,
                             uint16_t*, int) {
  return new TPropertyPage(s, 9200, "Second", TResId(), &TestModule());
}

class DlgRunnerTest : public ::testing::Test {
 protected:
  // The sheets here hold two plain pages only; the library's own come back after.
  void SetUp() override {
    for (int p = 0; p < LayoutPages::MaxPages; ++p) {
      saved[p] = LayoutPages::Factory(1, p);
      LayoutPages::Register(1, p, nullptr);
    }
    LayoutPages::Register(1, 0, NewTitlePage);
    LayoutPages::Register(1, 1, NewSecondPage);
  }
  void TearDown() override {
    for (int p = 0; p < LayoutPages::MaxPages; ++p) LayoutPages::Register(1, p, saved[p]);
  }

  // Opens a sheet on the graph and waits for its window.
  uint16_t Open(int page = 0) {
    graph.m_nDlgPage = page;
    uint16_t slot = DlgRun(&graph, nullptr, 0);
    if (slot) EXPECT_TRUE(testing_ui::waitUntil([&] { return Sheet(slot) != nullptr; }));
    return slot;
  }
  static HWND Sheet(uint16_t slot) {
    HWND h = DlgRunner::SheetWindow(slot);
    return h && ::IsWindowVisible(h) ? h : nullptr;
  }
  static int16_t WaitFinished(uint16_t slot) {
    int16_t r = -1;
    testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; });
    return r;
  }
  static int CurrentTab(HWND sheet) {
    HWND tab = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    return int(::SendMessageA(tab, TCM_GETCURSEL, 0, 0));
  }

  k_ZoGraphBeschFlop graph;
  LayoutPageFactory saved[LayoutPages::MaxPages] = {};
};

TEST_F(DlgRunnerTest, OkCarriesTheWorkingCopyCancelDropsIt) {
  graph.SetGraphTitle("before");
  for (bool ok : {true, false}) {
    uint16_t slot = Open();
    ASSERT_EQ(slot, 1);
    HWND sheet = Sheet(slot);
    EXPECT_EQ(testing_ui::windowText(sheet), "Graph layout");
    ASSERT_TRUE(testing_ui::setControlText(sheet, 9101, "after"));
    if (ok)
      testing_ui::pressButton(sheet, IDOK);
    else
      EXPECT_TRUE(DlgFinish(slot, 5));
    int16_t result = WaitFinished(slot);
    k_ZoGraphBeschFlop target;
    target.SetGraphTitle("target");
    if (ok) {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(DlgGetData(slot, &target));
      EXPECT_STREQ(target.GetGraphTitle().data(), "after");
    } else {
      EXPECT_NE(result, 1);
      EXPECT_NE(result, -1);
      EXPECT_EQ(DlgClose(slot), 1);
      EXPECT_STREQ(target.GetGraphTitle().data(), "target");
    }
    // The view's own descriptor is never touched by the sheet.
    EXPECT_STREQ(graph.GetGraphTitle().data(), "before");
    EXPECT_EQ(DlgIsFinished(slot), -1);  // freed
  }
}

// A sheet that does not end within the runner's wait frees its slot at once and its objects
// once it has ended.
TEST_F(DlgRunnerTest, ASheetThatEndsLateIsFreedWhenItEnds) {
  uint16_t slot = Open();
  HWND sheet = Sheet(slot);
  ::PostMessageA(::GetParent(testing_ui::control(sheet, 9101)), WM_COMMAND, 9199, 0);
  HWND box = testing_ui::findWindow("Busy");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(DlgClose(slot), 1);  // gives up after its wait
  EXPECT_EQ(DlgIsFinished(slot), -1);
  EXPECT_EQ(DlgRunner::PendingSheets(), 1);
  EXPECT_EQ(Open(), slot);  // the slot is free again
  EXPECT_EQ(DlgClose(slot), 1);
  ::PostMessageA(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(testing_ui::waitUntil([] { return DlgRunner::PendingSheets() == 0; }));
  EXPECT_FALSE(::IsWindow(sheet));
}

TEST_F(DlgRunnerTest, CancelCommandLeavesTheSheetOpen) {
  uint16_t slot = Open();
  HWND sheet = Sheet(slot);
  ::SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 LPARAM(::GetDlgItem(sheet, IDCANCEL)));
  ::SendMessageA(sheet, WM_NULL, 0, 0);  // a round trip through the sheet's thread
  EXPECT_EQ(DlgIsFinished(slot), -1);
  EXPECT_TRUE(::IsWindow(sheet));
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(sheet, k_VisDlgPropertySheet::ApplyButtonId)));
  EXPECT_EQ(DlgShow(slot), 0);
  EXPECT_EQ(DlgClose(slot), 1);  // ends the open sheet
  EXPECT_FALSE(::IsWindow(sheet));
}

TEST_F(DlgRunnerTest, StartPageComesFromBits8To15) {
  const struct { int request, tab; } cases[] = {{0x0100, 1}, {0x0003, 0}, {0x10000, 0}};
  for (const auto& c : cases) {
    uint16_t slot = Open(c.request);
    EXPECT_EQ(CurrentTab(Sheet(slot)), c.tab) << std::hex << c.request;
    EXPECT_EQ(DlgClose(slot), 1);
  }
}

TEST_F(DlgRunnerTest, NineSheetsAtOnceTheTenthIsRefused) {
  uint16_t slots[9];
  for (int i = 0; i < 9; ++i) {
    slots[i] = Open();
    EXPECT_EQ(slots[i], i + 1);
  }
  EXPECT_EQ(DlgRun(&graph, nullptr, 0), 0);
  EXPECT_EQ(DlgClose(4), 1);
  EXPECT_EQ(Open(), 4);  // the lowest free slot again
  for (uint16_t slot : slots) EXPECT_EQ(DlgClose(slot), 1);
}

TEST_F(DlgRunnerTest, UpdateAllIsReportedAfterTheSheetEnds) {
  uint16_t slot = Open();
  EXPECT_FALSE(DlgIsUpdateAll(slot));
  HWND sheet = Sheet(slot);
  testing_ui::setControlText(sheet, 9101, "units");
  testing_ui::pressButton(sheet, IDOK);
  EXPECT_EQ(WaitFinished(slot), 1);
  EXPECT_TRUE(DlgIsUpdateAll(slot));
  EXPECT_EQ(DlgIsFinished(slot), 1);  // polling again stays finished
  EXPECT_EQ(DlgClose(slot), 1);
}

TEST_F(DlgRunnerTest, InvalidSlotsAndDescriptorsAreRefused) {
  for (uint16_t slot : {0, 1, 10, 100, 65535}) {
    EXPECT_EQ(DlgIsFinished(slot), -1) << slot;
    EXPECT_FALSE(DlgIsUpdateAll(slot)) << slot;
    EXPECT_FALSE(DlgGetData(slot, &graph)) << slot;
    EXPECT_FALSE(DlgFinish(slot, 5)) << slot;
    EXPECT_EQ(DlgClose(slot), 0) << slot;
    EXPECT_EQ(DlgShow(slot), -1) << slot;
  }
  k_ZoStatViewBeschFlop statistics;
  EXPECT_EQ(DlgRun(&statistics, nullptr, 0), 0);
  EXPECT_EQ(DlgRun(nullptr, nullptr, 0), 0);
  // A null target keeps the slot.
  uint16_t slot = Open();
  EXPECT_FALSE(DlgGetData(slot, nullptr));
  EXPECT_EQ(DlgIsFinished(slot), -1);
  EXPECT_EQ(DlgClose(slot), 1);
}

TEST_F(DlgRunnerTest, TheCoreSeamReachesTheRunner) {
  const LayoutDialogServices& dialogs = LayoutDialogs();
  uint16_t slot = dialogs.Run(&graph, nullptr, 0);
  ASSERT_EQ(slot, 1);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return Sheet(slot) != nullptr; }));
  EXPECT_EQ(dialogs.Show(slot), 0);
  EXPECT_TRUE(dialogs.Finish(slot, 5));
  EXPECT_NE(WaitFinished(slot), -1);
  EXPECT_TRUE(dialogs.Close(slot));
  EXPECT_FALSE(dialogs.Close(slot));
}

}  // namespace
