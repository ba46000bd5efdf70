// The device's windows as a user meets them: the diagnose window, the edit
// sheet and the note, driven through real windows.
#include <future>
#include <thread>

#include "FrameworkFixture.h"
#include "Note.h"
#include "ZoSSFont.h"
#include <owl/gdiobject.h>
#include "testing/UiDriver.h"
#include "testing/UserInput.h"

using namespace fwtest;

namespace {

RECT Desktop() {
  RECT d{};
  GetWindowRect(GetDesktopWindow(), &d);
  return d;
}

// A window is found while it still initialises; it shows right after.
bool BecomesVisible(HWND window) {
  // Polls every 10 ms for about two seconds at most (200 x 10 ms); a window still hidden by then
  // makes the result false.
  for (int i = 0; i < 200 && !IsWindowVisible(window); ++i) Sleep(10);
  return IsWindowVisible(window) != FALSE;
}

// Centred as the windows centre themselves: inclusive widths, truncating division.
void ExpectCentred(HWND window) {
  RECT r{}, d = Desktop();
  GetWindowRect(window, &r);
  // The added ones cancel out, so this is half the difference of the widths: a 200 wide window on
  // a 1920 wide desktop gives (1921 - 201) / 2 = 860. An odd difference drops the half pixel.
  EXPECT_EQ(r.left, ((d.right - d.left + 1) - (r.right - r.left + 1)) / 2);
  EXPECT_EQ(r.top, ((d.bottom - d.top + 1) - (r.bottom - r.top + 1)) / 2);
}

}  // namespace

TEST_F(FrameworkTest, DiagnoseWindowRefreshesUntilCancelledOrClosed) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  // DevDiagnose returns only once its window has closed, so it runs on a thread of its own while
  // this one plays the user.
  auto run = std::async(std::launch::async, [&] { return DevDiagnose(handle); });
  HWND window = testing_ui::findWindow("Diagnose for 'Rheo 1'");
  ASSERT_TRUE(window);
  EXPECT_TRUE(BecomesVisible(window));
  ExpectCentred(window);
  EXPECT_EQ(d->initInfo, 1);
  // Gives the window up to about ten seconds to reach five refreshes. The counter is atomic
  // because the device counts while this thread reads.
  for (int i = 0; i < 1000 && d->updates < 5; ++i)  // refreshed again and again
    Sleep(10);
  EXPECT_GE(d->updates, 5);
  EXPECT_TRUE(DevCancelDiag(handle));
  ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(run.get());
  EXPECT_EQ(d->diagClosed, 1);
  EXPECT_TRUE(testing_ui::waitForClose(window, 2000));

  // Again, ended by the user's OK.
  run = std::async(std::launch::async, [&] { return DevDiagnose(handle); });
  window = testing_ui::findWindow("Diagnose for 'Rheo 1'");
  ASSERT_TRUE(window);
  EXPECT_TRUE(testing_ui::pressButton(window, IDOK));
  ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(run.get());
  // The count goes from 1 to 2: closing by DevCancelDiag and closing by OK each reach DiagClosed
  // exactly once.
  EXPECT_EQ(d->diagClosed, 2);
}

TEST_F(FrameworkTest, EditSheetTellsWhetherChangesWereApplied) {
  ASSERT_TRUE(Open());
  auto run = std::async(std::launch::async, [&] { return DevEdit(handle, nullptr); });
  HWND sheet = testing_ui::findWindow("Properties of 'Rheo 1'");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(BecomesVisible(sheet));
  ExpectCentred(sheet);
  EXPECT_EQ(testing_ui::controlText(sheet, IDOK), "OK");
  EXPECT_EQ(testing_ui::controlText(sheet, IDCANCEL), "Cancel");
  EXPECT_TRUE(DevCancelEdit(handle));
  ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Cancelled with nothing applied, so DevEdit answers false.
  EXPECT_FALSE(run.get());

  run = std::async(std::launch::async, [&] { return DevEdit(handle, nullptr); });
  sheet = testing_ui::findWindow("Properties of 'Rheo 1'");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(testing_ui::pressButton(sheet, IDOK));
  ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // OK counts as applied even though no field was touched.
  EXPECT_TRUE(run.get());
  EXPECT_TRUE(DevCancelEdit(handle));  // nothing open: still true
}

// Apply stores the page's change; a Cancel afterwards does not take it back,
// so the sheet still tells the host that changes were applied.
TEST_F(FrameworkTest, ApplyThenCancelStillReportsTheAppliedChange) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  struct Case {
    bool apply;
    bool expected;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apply ? "applied, then cancelled" : "typed, then cancelled");
    // The device outlives both cases, so the "COM7" applied in the first would otherwise still be
    // there when the second checks for an empty text.
    d->appliedText.clear();
    auto run = std::async(std::launch::async, [&] { return DevEdit(handle, nullptr); });
    HWND sheet = testing_ui::findWindow("Properties of 'Rheo 1'");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(BecomesVisible(sheet));
    // 101 is the edit field whose EN_CHANGE TestPage turns into PageChanged and whose text its
    // Apply copies into appliedText.
    HWND field = testing_ui::control(sheet, 101);
    HWND apply = testing_ui::control(sheet, 12321);
    ASSERT_TRUE(field && apply);
    EXPECT_FALSE(IsWindowEnabled(apply)) << "nothing changed yet";
    ASSERT_TRUE(testing_ui::typeInto(field, "COM7", "COM7"));
    // Typing reaches the button by way of EN_CHANGE and PageChanged on the sheet's own thread, so
    // its enabling is waited for, not read once.
    ASSERT_TRUE(testing_ui::waitUntil([&] { return IsWindowEnabled(apply) != FALSE; }));
    if (c.apply) {
      // The button going grey again is taken as the sign that the page's Apply has run;
      // appliedText is read only after that.
      ASSERT_TRUE(testing_ui::clickUntil(
          apply, [&] { return !IsWindowEnabled(apply); }, 10000));
      EXPECT_EQ(d->appliedText, "COM7");
    }
    HWND cancel = testing_ui::control(sheet, IDCANCEL);
    ASSERT_TRUE(cancel);
    // Clicks until DevEdit itself has returned; the zero wait merely asks whether the future is
    // ready, so get() below does not block.
    ASSERT_TRUE(testing_ui::clickUntil(
        cancel, [&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000));
    EXPECT_EQ(run.get(), c.expected);
    EXPECT_EQ(d->appliedText, c.apply ? "COM7" : "") << "Cancel applies nothing";
  }
}

TEST(Note, SizesItselfToItsLinesAndKeepsItsWindow) {
  TNote note("One line");
  HWND window = note.GetHandle();
  ASSERT_TRUE(window);
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT one{};
  GetWindowRect(window, &one);
  EXPECT_EQ(one.right - one.left, 200);

  note.SetText("First line\nSecond line");
  EXPECT_EQ(note.GetHandle(), window);
  RECT two{};
  GetWindowRect(window, &two);
  // Three line heights for one line, four for two.
  EXPECT_EQ((two.bottom - two.top) * 3, (one.bottom - one.top) * 4);
  EXPECT_EQ(testing_ui::windowText(window), "\nFirst line\nSecond line\n");
  ExpectCentred(window);
  // A null text leaves the shown text as it was; it does not clear the note.
  note.SetText(nullptr);
  EXPECT_EQ(testing_ui::windowText(window), "\nFirst line\nSecond line\n");
}

TEST(DialogFont, HeightsScaleByPointSize) {
  struct Case {
    int base, size, height;
  };
  // From base -11, each point of size between 13 and 16 moves the height by one, and size 15
  // returns the base itself. A positive base behaves differently: 15 at size 15 gives 16.
  const Case cases[] = {
      {-11, 13, -9}, {-11, 14, -10}, {-11, 15, -11}, {-11, 16, -12}, {15, 15, 16}};
  for (const Case& c : cases)
    EXPECT_EQ(K_ZoSSFont::ScaledHeight(c.base, c.size), c.height) << c.base << " " << c.size;
}

TEST(DialogFont, SymbolTextsInTextMode) {
  K_ZoSSFont font(14);
  // The spelled-out names below hold only in text mode, so a units mode of 0 ends the test here.
  ASSERT_NE(font.GetUnitsMode(), 0);  // this units library spells symbols as text
  // 0 and 21 lie just outside the tested ends 1 and 20; they must give an empty string, not a null
  // pointer.
  EXPECT_STREQ(font.GetSymbolText(0), "");
  EXPECT_STREQ(font.GetSymbolText(21), "");
  EXPECT_STREQ(font.GetSymbolText(1), "Delta");
  EXPECT_STREQ(font.GetSymbolText(20), "omega");
  EXPECT_STRNE(font.GetSymbolText(3), "");  // the units library's symbol, or "Gp"
  EXPECT_TRUE(font.GetDialogFont());
  // Fails only if the face names differ while both calls give the same font. If the fonts differ,
  // both sides are true whatever the names are.
  EXPECT_EQ(font.GetFont(false) != font.GetFont(true),
            std::string(font.GetFaceName(true)) != font.GetFaceName(false) ||
                font.GetFont(false) != font.GetFont(true));
}

TEST(DialogFont, ChildFontsReachNestedWindows) {
  K_ZoSSFont font(15);
  HWND top = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
  HWND group = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_GROUPBOX, 0, 0, 90, 90, top, nullptr,
                               nullptr, nullptr);
  // The edit is a child of the group box, not of the top window, so it gets the font only if
  // SetChildFonts goes below the first level.
  HWND inner =
      CreateWindowExA(0, "EDIT", "", WS_CHILD, 5, 5, 50, 20, group, nullptr, nullptr, nullptr);
  font.SetChildFonts(top);
  HFONT expected = static_cast<HFONT>(*font.GetDialogFont());
  // WM_GETFONT returns the handle the control was last given, so equal handles show that this very
  // font arrived, not just a similar one.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(group, WM_GETFONT, 0, 0)), expected);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(inner, WM_GETFONT, 0, 0)), expected);
  // Destroys the group box and the edit along with the top window, before the font object they
  // draw with goes out of scope.
  DestroyWindow(top);
}
