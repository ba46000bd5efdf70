// The timed message box: its texts, a caption made unique against open windows,
// closing itself after the time-out, and closing nothing but its own box.
#include "TimeMessageBox.h"

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>

#include <string>
#include <vector>

namespace {

// A hidden top-level dialog-class window with a given title, as another program's box would be.
struct TitledWindow {
  explicit TitledWindow(const std::string& title) {
    hwnd = CreateWindowExA(0, "#32770", title.c_str(), WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }
  ~TitledWindow() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  HWND hwnd;
};

}  // namespace

TEST(TimeMessageBox, TextAndCaptionAreFramedAndDefaulted) {
  struct Case {
    const char* text;
    const char* caption;
    std::string shownText, shownCaption;
  } cases[] = {
      {"Saved", "Result", "\nSaved\n\n", "Result"},
      {nullptr, nullptr, "\n\n\n", "     "},
      {"", "x", "\n\n\n", "x"},
  };
  for (const Case& c : cases) {
    k_TimeMessageBox box(nullptr, c.text, c.caption, 1000, false);
    EXPECT_EQ(box.GetText(), c.shownText);
    EXPECT_EQ(box.GetCaption(), c.shownCaption);
    EXPECT_EQ(box.GetType(), 0x10040u);
  }
}

TEST(TimeMessageBox, CaptionGetsBlanksUntilNoWindowHasIt) {
  TitledWindow first("Busy");
  {
    k_TimeMessageBox box(nullptr, "t", "Busy", 1000, false);
    EXPECT_EQ(std::string(box.GetCaption()), "Busy ");
  }
  // Every variant up to 20 blanks taken: the longest form is kept.
  std::vector<std::unique_ptr<TitledWindow>> taken;
  for (int blanks = 0; blanks <= 20; ++blanks)
    taken.push_back(std::make_unique<TitledWindow>("Full" + std::string(size_t(blanks), ' ')));
  k_TimeMessageBox box(nullptr, "t", "Full", 1000, false);
  EXPECT_EQ(std::string(box.GetCaption()), "Full" + std::string(20, ' '));
}

TEST(TimeMessageBox, ClosesItselfAfterTheTimeOutAndLeavesAnotherWindowOfTheSameTitle) {
  k_TimeMessageBox box(nullptr, "Closing soon", "TimedOwnBox", 600, true);
  // Opened after the caption was chosen, so it carries exactly the box's title.
  TitledWindow other("TimedOwnBox");
  ASSERT_TRUE(other.hwnd);
  SetWindowPos(other.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DWORD start = GetTickCount();
  int result = box.Show();
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(result, IDOK);
  EXPECT_GE(elapsed, 550u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_TRUE(IsWindow(other.hwnd));
  EXPECT_TRUE(box.GetStatus() != TThread::Running);
}

TEST(TimeMessageBox, UserAnswerEndsTheBoxAndTheCloserWithoutTouchingOtherWindows) {
  testing_ui::MessageBoxWatcher boxes(IDCANCEL);
  k_TimeMessageBox box(nullptr, "Question", "TimedAnswer", 20000, true);
  TitledWindow other("TimedAnswer");
  box.SetType(MB_OKCANCEL | MB_ICONQUESTION);
  DWORD start = GetTickCount();
  EXPECT_EQ(box.Show(), IDCANCEL);
  EXPECT_LT(GetTickCount() - start, 10000u);  // long before the 20 s time-out
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "TimedAnswer");
  EXPECT_NE(boxes.seen()[0].text.find("Question"), std::string::npos);
  EXPECT_TRUE(IsWindow(other.hwnd));
}

TEST(TimeMessageBox, WithoutAutoCloseTheBoxWaitsForTheUser) {
  testing_ui::MessageBoxWatcher boxes(IDNO);
  k_TimeMessageBox box(nullptr, "Keep?", "NoTimer", 100, false);
  box.SetType(MB_YESNO);
  EXPECT_EQ(box.Show(), IDNO);
  EXPECT_EQ(box.GetStatus(), TThread::Created);  // no closer was started
}
