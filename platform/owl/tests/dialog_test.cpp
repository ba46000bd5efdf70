// A modal dialog with validated edit, combo box, list box and check box,
// driven through its real window from the test thread.
#include <owl/controls.h>
#include <owl/dialog.h>
#include <owl/validate.h>

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>

#include <atomic>
#include <future>
#include <string>

#include "owl_test_resources.h"

namespace {

// Records the id its group box reports, so a test can see that a click reached the group.
class TOptionGroup : public TGroupBox {
 public:
  using TGroupBox::TGroupBox;
  void SelectionChanged(int controlId) override { LastChanged = controlId; }
  int LastChanged = 0;
};

// SetupWindow fills the controls, CanClose copies their values into plain fields, and the handlers
// count their calls. The controls are made with new and not deleted here, because a window deletes
// the children still in its list.
class TEntryDialog : public TDialog {
 public:
  TEntryDialog() : TDialog(nullptr, IDD_ENTRY) {
    Value = new TEdit(this, IDC_VALUE, 4);
    Value->SetValidator(new TRangeValidator(1, 10));
    Unit = new TComboBox(this, IDC_UNIT);
    Items = new TListBox(this, IDC_ITEMS);
    Group = new TOptionGroup(this, IDC_GROUP);
    Option = new TCheckBox(this, IDC_OPTION, Group);
  }

  void SetupWindow() override {
    // The base call has to come first: it binds the controls, and the texts and list items below
    // need real windows to go to.
    TDialog::SetupWindow();
    for (const char* u : {"mm", "cm", "m"}) Unit->AddString(u);
    Unit->SetSelIndex(0);
    for (const char* i : {"alpha", "beta", "gamma"}) Items->SetItemData(Items->AddString(i), 7);
    Value->SetText("3");
  }

  // Reads the controls while they still exist.
  bool CanClose() override {
    // On a refusal the fields keep their old values, which lets a test tell that nothing was
    // accepted.
    if (!TDialog::CanClose()) return false;
    ValueText = Value->GetText();
    UnitText = Unit->GetString(Unit->GetSelIndex());
    ItemIndex = Items->GetSelIndex();
    OptionChecked = Option->IsChecked();
    return true;
  }

  void CmApply() { ++ApplyCount; }
  void EnValueChange() { ++ValueChanges; }
  void BnOption() { ++OptionClicksSeenByDialog; }
  LRESULT EvPing(WPARAM w, LPARAM) { return LRESULT(w * 2); }

  TEdit* Value;
  TComboBox* Unit;
  TListBox* Items;
  TOptionGroup* Group;
  TCheckBox* Option;
  std::string ValueText, UnitText;
  // -2 marks an index that was not read yet; it is neither a list position nor LB_ERR, which is
  // -1.
  int ItemIndex = -2;
  bool OptionChecked = false;
  // Counted on the dialog's thread and read on the test's thread, hence atomic.
  std::atomic<int> ApplyCount{0}, ValueChanges{0}, OptionClicksSeenByDialog{0};

  DECLARE_RESPONSE_TABLE(TEntryDialog);
};

DEFINE_RESPONSE_TABLE1(TEntryDialog, TDialog)
EV_COMMAND(IDC_APPLY, CmApply), EV_EN_CHANGE(IDC_VALUE, EnValueChange),
    EV_BN_CLICKED(IDC_OPTION, BnOption), EV_REGISTERED("OwlTestPing", EvPing), END_RESPONSE_TABLE;

// Runs the dialog on a thread of its own, as the system's layout dialogs do.
struct RunningDialog {
  // Has to stand before result: members are destroyed in reverse order, and a future from
  // std::async waits in its destructor for the task, so the dialog outlives the thread that uses
  // it.
  TEntryDialog dialog;
  std::future<int> result;
  HWND hwnd = nullptr;

  RunningDialog() {
    result = std::async(std::launch::async, [this] { return dialog.Execute(); });
    hwnd = testing_ui::findWindow("Entry");
    // The window exists before its controls: wait until the dialog shows.
    for (int i = 0; hwnd && !IsWindowVisible(hwnd) && i < 500; ++i) Sleep(10);
  }
  ~RunningDialog() {
    // Ends a dialog that a failed assertion left open. Posting does not wait for the dialog's
    // thread. After Finish the future is no longer valid, so there is nothing left to wait for.
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    if (result.valid()) result.wait_for(std::chrono::seconds(5));
  }
  int Finish() {
    // A timeout is only recorded as a failure; get still waits for the thread. It empties the
    // future, so Finish works once per run.
    EXPECT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return result.get();
  }
};

}  // namespace

// The range validator judges the number a dialog reads from the text with "%d": the leading
// number, 0 when the text has none.
TEST(RangeValidator, JudgesTheLeadingNumberAndTakesNoNumberAsZero) {
  // The 20-digit text overflows a long and is refused through errno. "abc" would count as 0 but
  // fails the character set, and the empty text is valid only where the range holds 0.
  const struct {
    long min, max;
    const char* text;
    bool valid;
  } cases[] = {
      {0, 99, "0", true},
      {0, 99, "99", true},
      {0, 99, "100", false},
      {0, 99, "-1", false},
      {0, 99, "", true},
      {0, 99, "-", true},
      {0, 99, "7-", true},
      {0, 99, "abc", false},
      {1, 99, "", false},
      {1, 99, "0", false},
      {1, 99, "+5", true},
      {1, 10, "11", false},
      {0, 99, "99999999999999999999", false},
  };
  for (const auto& c : cases) {
    TRangeValidator v(c.min, c.max);
    EXPECT_EQ(v.IsValid(c.text), c.valid) << c.min << ".." << c.max << " \"" << c.text << '"';
  }
}

TEST(Dialog, OkReturnsIdOkWithTheControlsReadBack) {
  testing_ui::MessageBoxWatcher boxes;
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_EQ(testing_ui::controlText(run.hwnd, IDC_VALUE), "3");

  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_VALUE, "7"));
  // Index 2 is "m", in the order SetupWindow added the units.
  SendMessageA(testing_ui::control(run.hwnd, IDC_UNIT), CB_SETCURSEL, 2, 0);
  SendMessageA(testing_ui::control(run.hwnd, IDC_ITEMS), LB_SETCURSEL, 1, 0);
  SendMessageA(testing_ui::control(run.hwnd, IDC_OPTION), BM_CLICK, 0, 0);
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));

  EXPECT_EQ(run.Finish(), IDOK);
  EXPECT_EQ(run.dialog.ValueText, "7");
  EXPECT_EQ(run.dialog.UnitText, "m");
  EXPECT_EQ(run.dialog.ItemIndex, 1);
  EXPECT_TRUE(run.dialog.OptionChecked);
  EXPECT_TRUE(boxes.seen().empty());
  // The object outlives its window and can be asked again.
  EXPECT_EQ(run.dialog.HWindow, nullptr);
}

TEST(Dialog, InvalidInputShowsTheValidatorMessageAndKeepsTheDialogOpen) {
  testing_ui::MessageBoxWatcher boxes;
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);

  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_VALUE, "42"));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_NE(boxes.seen()[0].text.find("1 to 10"), std::string::npos) << boxes.seen()[0].text;
  // Still waiting after 300 ms shows that OK did not end the dialog.
  EXPECT_EQ(run.result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_TRUE(IsWindow(run.hwnd));

  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_VALUE, "10"));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_EQ(run.Finish(), IDOK);
  EXPECT_EQ(run.dialog.ValueText, "10");
  // Still one box: the corrected text is the upper limit, which belongs to the range, so no second
  // message came.
  EXPECT_EQ(boxes.seen().size(), 1u) << boxes.seen().back().text;
}

TEST(Dialog, ADisabledFieldIsNotValidated) {
  testing_ui::MessageBoxWatcher boxes;
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_VALUE, "42"));
  // 42 is outside 1 to 10, so OK can succeed only if the disabled control is left out of
  // validation.
  EnableWindow(testing_ui::control(run.hwnd, IDC_VALUE), FALSE);
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_EQ(run.Finish(), IDOK);
  EXPECT_EQ(run.dialog.ValueText, "42");
  EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
}

TEST(Dialog, CancelAndCloseEndWithIdCancel) {
  for (UINT how : {UINT(WM_COMMAND), UINT(WM_CLOSE)}) {
    RunningDialog run;
    ASSERT_NE(run.hwnd, nullptr);
    // Cancel ends the dialog even with an invalid text.
    ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_VALUE, "99"));
    if (how == WM_COMMAND)
      ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDCANCEL));
    else
      PostMessageA(run.hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Finish(), IDCANCEL);
    // Empty because CanClose did not get as far as copying the text, though the field held "99".
    EXPECT_EQ(run.dialog.ValueText, "");
  }
}

TEST(Dialog, ResponseTableRowsReachTheirHandlers) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  // Setting "3" during setup may already have been counted, so only an increase is checked later.
  int changesBefore = run.dialog.ValueChanges;

  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDC_APPLY));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDC_APPLY));
  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_VALUE, "5"));
  SendMessageA(testing_ui::control(run.hwnd, IDC_OPTION), BM_CLICK, 0, 0);
  // A registered message row answers through the window procedure.
  EXPECT_EQ(SendMessageA(run.hwnd, RegisterWindowMessageA("OwlTestPing"), 21, 0), 42);

  // The presses are posted: the message sent after them may be answered first.
  EXPECT_TRUE(testing_ui::waitUntil([&] { return run.dialog.ApplyCount == 2; }))
      << run.dialog.ApplyCount;
  EXPECT_GT(run.dialog.ValueChanges, changesBefore);
  // The click reaches the check box's group and, after it, the dialog's own row.
  EXPECT_EQ(run.dialog.Group->LastChanged, IDC_OPTION);
  EXPECT_EQ(run.dialog.OptionClicksSeenByDialog, 1);
  // Typed characters go through the validator's input filter.
  HWND edit = testing_ui::control(run.hwnd, IDC_VALUE);
  // The x is dropped because the range validator's set holds only digits and signs. "12" stays
  // although it exceeds 10, since typing checks characters and not the range.
  SendMessageA(edit, WM_SETTEXT, 0, LPARAM(""));
  for (char c : std::string("1x2")) SendMessageA(edit, WM_CHAR, WPARAM(c), 1);
  EXPECT_EQ(testing_ui::windowText(edit), "12");
}

TEST(Dialog, MissingTemplateFailsWithoutAWindow) {
  TDialog dialog(nullptr, 9999);
  // -1 differs from IDOK and IDCANCEL, so a caller can tell a failed start from an answer.
  EXPECT_EQ(dialog.Execute(), -1);
  EXPECT_FALSE(dialog.Create());
}
