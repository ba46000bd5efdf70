// A two-page property sheet on a thread of its own, driven from the test thread.
#include <owl/controls.h>
#include <owl/propsheet.h>
#include <owl/thread.h>
#include <owl/validate.h>

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>

#include <atomic>

#include "owl_test_resources.h"

namespace {

// Atomic because the pages count on the sheet's thread while the test thread reads.
struct TPageLog {
  std::atomic<int> SecondCreated{0}, FirstApplied{0}, SecondApplied{0}, Resets{0};
};

// The first page refuses to be left while its field says "stay".
class TFirstPage : public TPropertyPage {
 public:
  TFirstPage(TPropertySheet* sheet, TPageLog& log)
      : TPropertyPage(sheet, IDD_PAGE_ONE, "One"), Log(log) {
    Field = new TEdit(this, IDC_PAGE_ONE_EDIT, 20);
    Field->SetValidator(new TRangeValidator(0, 99));
  }
  void SetupWindow() override {
    // The base goes first so that the edit control's window exists when its text is set. "1"
    // passes the validator, so an untouched page can be left.
    TPropertyPage::SetupWindow();
    Field->SetText("1");
  }
  // True keeps the page active. "55" lies within 0 to 99, so only this rule refuses it, and it
  // returns before the base can validate. Other text such as "abc" goes on to the base, where the
  // validator refuses it with a message box.
  bool KillActive(TPshNotify& n) override {
    if (Field->GetText() == "55") return true;  // 55 is valid but not accepted here
    return TPropertyPage::KillActive(n);
  }
  int Apply(TPshNotify& n) override {
    ++Log.FirstApplied;
    return TPropertyPage::Apply(n);
  }
  void Reset(TPshNotify&) override { ++Log.Resets; }
  TEdit* Field;
  TPageLog& Log;
};

class TSecondPage : public TPropertyPage {
 public:
  TSecondPage(TPropertySheet* sheet, TPageLog& log)
      : TPropertyPage(sheet, IDD_PAGE_TWO, "Two"), Log(log) {}
  void SetupWindow() override {
    TPropertyPage::SetupWindow();
    // Counted on window setup, not in the constructor, because the page object exists long before
    // its window does.
    ++Log.SecondCreated;
  }
  int Apply(TPshNotify& n) override {
    ++Log.SecondApplied;
    return TPropertyPage::Apply(n);
  }
  TPageLog& Log;
};

// Cancel and Escape do nothing; only OK or a programmatic press ends the sheet.
class TLayoutSheet : public TPropertySheet {
 public:
  using TPropertySheet::TPropertySheet;
  void IgnoreCancel() {}
  DECLARE_RESPONSE_TABLE(TLayoutSheet);
};

DEFINE_RESPONSE_TABLE1(TLayoutSheet, TPropertySheet)
EV_COMMAND(IDCANCEL, IgnoreCancel), END_RESPONSE_TABLE;

class TSheetThread : public TThread {
 public:
  explicit TSheetThread(TPropertySheet& sheet) : Sheet(sheet) {}
  // Stays at -100 until Execute returns, which sets it apart from the 0 of a cancel and the
  // positive value of OK.
  std::atomic<int> Result{-100};

 protected:
  int Run() override {
    Result = Sheet.Execute();
    return 0;
  }
  TPropertySheet& Sheet;
};

// Runs the sheet on its own thread for one test. Member order matters: log and sheet come before
// the pages that refer to them, and thread comes last because it uses the sheet.
struct SheetRun {
  TWindow desktop{GetDesktopWindow()};
  TPageLog log;
  TLayoutSheet sheet{&desktop, "Layout"};
  TFirstPage first{&sheet, log};
  TSecondPage second{&sheet, log};
  TSheetThread thread{sheet};
  HWND hwnd = nullptr;

  SheetRun() {
    // Started in the constructor body, when all the members it reaches are built.
    thread.Start();
    hwnd = testing_ui::findWindow("Layout");
    // The sheet's window can be found before its first page has controls, so this polls for up to
    // 500 times 10 ms, about 5 seconds. Without a window it stops at once and the test's own
    // assertion reports it.
    for (int i = 0; hwnd && !testing_ui::control(hwnd, IDC_PAGE_ONE_EDIT) && i < 500; ++i)
      Sleep(10);
  }
  ~SheetRun() {
    // A test that leaves the sheet open, or fails early, still ends here. The sheet is closed and
    // its thread awaited before the members it uses are destroyed.
    if (thread.GetStatus() == TThread::Running) sheet.PressButton(PSBTN_CANCEL);
    thread.WaitForExit(5000);
  }
  HWND Tab() const { return HWND(SendMessageA(hwnd, PSM_GETTABCONTROL, 0, 0)); }
  // Asks for the second tab as a click would, on the sheet's thread.
  void ShowSecond() { SendMessageA(hwnd, PSM_SETCURSEL, 1, 0); }
  // Tabs count from 0, so the second page is 1.
  int CurrentTab() const { return int(SendMessageA(Tab(), TCM_GETCURSEL, 0, 0)); }
};

}  // namespace

TEST(Sheet, SecondPageIsCreatedOnlyWhenShown) {
  SheetRun run;
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_EQ(run.log.SecondCreated, 0);
  EXPECT_EQ(run.second.HWindow, nullptr);

  run.ShowSecond();
  EXPECT_EQ(run.CurrentTab(), 1);
  EXPECT_EQ(run.log.SecondCreated, 1);
  EXPECT_NE(testing_ui::control(run.hwnd, IDC_PAGE_TWO_EDIT), nullptr);
}

TEST(Sheet, APageCanRefuseToBeLeft) {
  // Declared before run so that it is watching before the sheet opens and until after it closes.
  testing_ui::MessageBoxWatcher boxes;
  SheetRun run;
  ASSERT_NE(run.hwnd, nullptr);

  // Refused by the page's own rule.
  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_PAGE_ONE_EDIT, "55"));
  run.ShowSecond();
  EXPECT_EQ(run.CurrentTab(), 0);
  EXPECT_EQ(run.log.SecondCreated, 0);

  // Refused by the field's validator, which tells the user.
  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_PAGE_ONE_EDIT, "abc"));
  // The message is sent, not posted, so this call cannot return while the validator's box is open;
  // the box has to be closed from outside the test thread.
  run.ShowSecond();
  EXPECT_EQ(run.CurrentTab(), 0);
  ASSERT_TRUE(boxes.waitFor(1));

  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_PAGE_ONE_EDIT, "12"));
  run.ShowSecond();
  EXPECT_EQ(run.CurrentTab(), 1);
}

TEST(Sheet, ProgrammaticCancelFromAnotherThreadEndsWithTheCancelResult) {
  SheetRun run;
  ASSERT_NE(run.hwnd, nullptr);
  // The user's Cancel is ignored by the sheet's table.
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDCANCEL));
  // A timeout is the expected result: the thread is still inside Execute, so the sheet is still
  // open.
  EXPECT_EQ(run.thread.WaitForExit(300), DWORD(WAIT_TIMEOUT));

  ASSERT_TRUE(run.sheet.PressButton(PSBTN_CANCEL));
  // Waiting first makes the values below final, since Run stores Result before the thread ends.
  ASSERT_EQ(run.thread.WaitForExit(5000), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(run.thread.Result, 0);
  EXPECT_EQ(run.log.FirstApplied, 0);
  // One, not two: the ignored Cancel button must not have reset the page.
  EXPECT_EQ(run.log.Resets, 1);
  EXPECT_EQ(run.sheet.HWindow, nullptr);
  EXPECT_FALSE(run.sheet.PressButton(PSBTN_CANCEL));  // no window any more
}

TEST(Sheet, OkAppliesOnlyThePagesThatExist) {
  SheetRun run;
  ASSERT_NE(run.hwnd, nullptr);
  ASSERT_TRUE(run.sheet.PressButton(PSBTN_OK));
  ASSERT_EQ(run.thread.WaitForExit(5000), DWORD(WAIT_OBJECT_0));
  EXPECT_GT(run.thread.Result, 0);
  EXPECT_EQ(run.log.FirstApplied, 1);
  // The second page was never shown, so it has no window and nothing to apply.
  EXPECT_EQ(run.log.SecondApplied, 0);
}
