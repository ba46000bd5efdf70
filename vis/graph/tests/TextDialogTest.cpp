// The text dialog and the axis value pop-up as a user sees them: real dialogs from the
// library's templates, run modally on a thread of their own and read through their controls.
#include "graph/AxisPopUpDlg.h"
#include "graph/EditTextDlg.h"

#include <gtest/gtest.h>
#include <testing/UiDriver.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

namespace {

// Runs a modal dialog on a second thread so that the test thread can read and press its controls.
// The thread uses `this` and the dialog by reference, so a `Running` must stay where it was built,
// and the dialog must be declared before it to outlive it.
template <class Dialog>
struct Running {
  Dialog& dialog;
  std::future<int> done;
  HWND hwnd = nullptr;
  Running(Dialog& d, const char* caption) : dialog(d) {
    // The async policy forces a thread at once. A deferred call would run Execute only at the
    // first get(), and the search below would find no window.
    done = std::async(std::launch::async, [this] { return dialog.Execute(); });
    hwnd = testing_ui::findWindow(caption, "#32770");
  }
  // A test that leaves early through an ASSERT still has its dialog open, and the future of
  // std::async blocks in its own destructor until the thread ends. WM_CLOSE is posted first so
  // that the modal loop can end. After finish() the future is no longer valid and the wait is
  // skipped.
  ~Running() {
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
    if (done.valid()) done.wait_for(std::chrono::seconds(10));
  }
  HWND item(int id) const { return GetDlgItem(hwnd, id); }
  bool checked(int id) const { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Call it once, after a button has been pressed: get() takes the result and invalidates the
  // future. After a timeout the expectation fails, but get() goes on blocking until the dialog
  // ends.
  int finish() {
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return done.get();
  }
};

// All four name slots are filled, so only the ids decide how many curves the dialog lists.
void curveNames(TEditTextDlg& d, const int32_t ids[4]) {
  char names[4][256] = {"Y1 first", "Y2 second", "Y3 third", "Y4 fourth"};
  d.SetCurveNames(names, ids);
}

TEST(TextDialog, CompanyFaceIsNeverUnderlinedAndTheCurveListEndsAtTheFirstNegativeId) {
  TEditTextDlg d(nullptr);
  lstrcpynA(d.FaceName, "Gebr. Zolan GmbH", sizeof d.FaceName);
  lstrcpynA(d.EditText, "peak", sizeof d.EditText);
  d.StyleFlags = 7;
  d.TextSize = 12;
  d.RelativeTo = 1;
  d.CurveIndex = 1;
  // Two entries are expected from these ids: 3 and 5 count, -1 ends the list, and the 7 behind it
  // is not reached.
  const int32_t ids[4] = {3, 5, -1, 7};
  curveNames(d, ids);
  Running<TEditTextDlg> run(d, "Text");
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_TRUE(run.checked(TEditTextDlg::IdBold));
  EXPECT_TRUE(run.checked(TEditTextDlg::IdItalics));
  EXPECT_FALSE(run.checked(TEditTextDlg::IdUnderline));
  EXPECT_FALSE(IsWindowEnabled(run.item(TEditTextDlg::IdUnderline)));
  EXPECT_EQ(testing_ui::controlText(run.hwnd, TEditTextDlg::IdText), "peak");
  EXPECT_EQ(testing_ui::controlText(run.hwnd, TEditTextDlg::IdSize), "12");
  HWND curves = run.item(TEditTextDlg::IdCurves);
  EXPECT_EQ(SendMessageA(curves, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(curves, CB_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowEnabled(curves));
  testing_ui::setControlText(run.hwnd, TEditTextDlg::IdSize, "18");
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_EQ(run.finish(), IDOK);
  // 7 went in with all three styles set. Without the underline bit, 4, bold and italics remain as
  // 3.
  EXPECT_EQ(d.StyleFlags, 3) << "underline cleared";
  EXPECT_EQ(d.TextSize, 18);
  EXPECT_EQ(d.RelativeTo, 1);
  EXPECT_EQ(d.CurveIndex, 1);
  EXPECT_STREQ(d.FaceName, "Gebr. Zolan GmbH") << "a face not in the list stays";
}

TEST(TextDialog, OtherFacesTakeUnderlineFromTheStyleAndCurveSelectsTheFirstCurve) {
  TEditTextDlg d(nullptr);
  lstrcpynA(d.FaceName, "Arial", sizeof d.FaceName);
  d.StyleFlags = 4;
  d.RelativeTo = 0;
  // No curve is selected at the start, and RelativeTo 0 leaves the curve list disabled until the
  // option button is clicked.
  d.CurveIndex = -1;
  const int32_t ids[4] = {1, 2, -1, -1};
  curveNames(d, ids);
  Running<TEditTextDlg> run(d, "Text");
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_TRUE(run.checked(TEditTextDlg::IdUnderline));
  EXPECT_TRUE(IsWindowEnabled(run.item(TEditTextDlg::IdUnderline)));
  HWND curves = run.item(TEditTextDlg::IdCurves);
  EXPECT_FALSE(IsWindowEnabled(curves));
  // "Curve" chosen while no curve is selected: the first one is.
  SendMessageA(run.item(TEditTextDlg::IdRelativeCurve), BM_CLICK, 0, 0);
  ASSERT_TRUE(testing_ui::waitUntil([&] { return IsWindowEnabled(curves) != 0; }));
  EXPECT_EQ(SendMessageA(curves, CB_GETCURSEL, 0, 0), 0);
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_EQ(run.finish(), IDOK);
  EXPECT_EQ(d.RelativeTo, 1);
  // The index moved from -1 to 0 through the click alone, as the test never touches the list
  // itself.
  EXPECT_EQ(d.CurveIndex, 0);
  EXPECT_EQ(d.StyleFlags, 4);
}

TEST(TextDialog, OpenedAtTheScreenCornerItLiesOnTheScreen) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  TEditTextDlg d(nullptr);
  // With its corner on the last pixel, practically the whole dialog would lie off the screen. It
  // has to be moved left to the screen's edge and up to 20 pixels above the bottom.
  d.DialogPos = POINT{w - 1, h - 1};
  Running<TEditTextDlg> run(d, "Text");
  ASSERT_NE(run.hwnd, nullptr);
  RECT r;
  // The window can be found before it has been moved, so its rectangle is polled until the right
  // edge fits.
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    GetWindowRect(run.hwnd, &r);
    return r.right == w;
  }));
  EXPECT_EQ(r.bottom, h - 20);
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDCANCEL));
  EXPECT_EQ(run.finish(), IDCANCEL);
}

TEST(AxisPopUp, ShowsTheLimitInTheAxisNumberFormatAndReturnsTheTypedValue) {
  struct {
    int32_t format;
    const char* shown;
  } cases[] = {{1, "1.23e+04"}, {0, "12346"}};
  // One value in both formats: 12345.678 becomes 1.23e+04 in format 1 and is rounded to 12346 in
  // format 0.
  for (auto& c : cases) EXPECT_EQ(TAxisPopUpDlg::FormatValue(12345.678, c.format), c.shown);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  TAxisPopUpDlg d(nullptr);
  d.Value = 12345.678;
  d.ValueFormat = 1;
  d.DialogPos = POINT{w - 5, h - 5};
  Running<TAxisPopUpDlg> run(d, "");
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_EQ(testing_ui::controlText(run.hwnd, TAxisPopUpDlg::IdValue), "1.23e+04");
  RECT r;
  GetWindowRect(run.hwnd, &r);
  // Unlike the text dialog's test, this one asks only for upper bounds: the pop-up may lie further
  // in, but not past the right edge or into the lowest 20 pixels.
  EXPECT_LE(r.right, w);
  EXPECT_LE(r.bottom, h - 20);
  testing_ui::setControlText(run.hwnd, TAxisPopUpDlg::IdValue, "250.5");
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_EQ(run.finish(), IDOK);
  EXPECT_DOUBLE_EQ(d.Value, 250.5);
}

}  // namespace
