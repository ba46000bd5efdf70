// The unit dialogs run modally on the test thread; a helper thread plays the user.
#include <units/Units.h>

#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

const int kList = 102;        // unit list of the selection dialog
const int kQuantities = 201;  // quantity list of the editor
const int kUnitCombo = 202;

// Runs `user` against the dialog with the caption on another thread while
// `open` shows it; a dialog still open after the user's turn is cancelled.
bool RunDialog(const char* caption, std::function<bool()> open, std::function<void(HWND)> user) {
  // The helper has to start first, because open() does not return until the dialog is closed.
  // Capturing by reference works since join() below runs before the arguments die.
  std::thread player([&] {
    HWND dialog = testing_ui::findWindow(caption, "#32770", 10000);
    if (!dialog) return;
    user(dialog);
    // Without this, a dialog still open after the user's turn would keep open() blocked. Posting
    // queues the cancel for the dialog's own thread and does not wait for it to be handled.
    if (!testing_ui::waitForClose(dialog, 3000)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  bool result = open();
  player.join();
  return result;
}

// Gives the position of the exactly matching unit name, or -1. The tests use it both as a unit
// number and as a list row, which relies on the dialogs listing units in index order.
int UnitIndex(unsigned short q, const char* text) {
  for (int u = 0; u < UnitGetUnitCount(q); ++u)
    if (std::strcmp(UnitGetUnitName(q, u), text) == 0) return u;
  return -1;
}

TEST(UnitDialogs, SelectionDialogChangesTheCurrentUnit) {
  int before = UnitGetCurrentUnit(4);
  // The literal is split because a hex escape takes in every hex digit that follows: "\xB0F" would
  // be read as the single escape B0F.
  int fahrenheit = UnitIndex(4,
                             "\xB0"
                             "F");
  ASSERT_NE(before, fahrenheit);

  bool changed = RunDialog(
      "Select unit", [] { return UnitOpenSelectUnitDlg(4, nullptr); },
      [&](HWND dialog) {
        EXPECT_EQ(testing_ui::controlText(dialog, 101), "Temperature");
        HWND list = testing_ui::control(dialog, kList);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), before);
        // LB_SETCURSEL sends the dialog no LBN_SELCHANGE, so this choice can only count if the
        // list's selection is taken up when OK is pressed.
        SendMessageA(list, LB_SETCURSEL, WPARAM(fahrenheit), 0);
        testing_ui::pressButton(dialog, IDOK);
      });
  EXPECT_TRUE(changed);
  EXPECT_STREQ(UnitGetUnitText(4),
               "\xB0"
               "F");

  // Cancel, and OK on the unit already current, change nothing.
  EXPECT_FALSE(RunDialog(
      "Select unit", [] { return UnitOpenSelectUnitDlg(4, nullptr); },
      [&](HWND dialog) {
        SendMessageA(testing_ui::control(dialog, kList), LB_SETCURSEL, 0, 0);
        testing_ui::pressButton(dialog, IDCANCEL);
      }));
  EXPECT_FALSE(RunDialog(
      "Select unit", [] { return UnitOpenSelectUnitDlg(4, nullptr); },
      [&](HWND dialog) { testing_ui::pressButton(dialog, IDOK); }));
  EXPECT_EQ(UnitGetCurrentUnit(4), fahrenheit);
  // No helper thread runs here, so an unknown quantity must be refused before a dialog opens; an
  // open one would wait for input.
  EXPECT_FALSE(UnitOpenSelectUnitDlg(999, nullptr));
  // The current unit outlives the test, so it is put back for the others.
  UnitSetCurrentUnit(4, before);
}

TEST(UnitDialogs, EditorChangesUnitsOfAnyQuantity) {
  int before = UnitGetCurrentUnit(17);
  int target = UnitIndex(17, "P");
  ASSERT_NE(before, target);
  bool changed = RunDialog(
      "Quantities / Units", [] { return UnitEdit(nullptr); },
      [&](HWND dialog) {
        HWND list = testing_ui::control(dialog, kQuantities);
        LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // The row is found by its item data, the quantity number, because list order need not
        // follow the numbers.
        for (LRESULT row = 0; row < n; ++row)
          if (SendMessageA(list, LB_GETITEMDATA, WPARAM(row), 0) == 17) {
            SendMessageA(list, LB_SETCURSEL, WPARAM(row), 0);
            // The notification is sent by hand, as LB_SETCURSEL raises none. The unit combo is
            // expected to show quantity 17's three units after it.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kQuantities, LBN_SELCHANGE), LPARAM(list));
          }
        HWND combo = testing_ui::control(dialog, kUnitCombo);
        EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
        SendMessageA(combo, CB_SETCURSEL, WPARAM(target), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kUnitCombo, CBN_SELCHANGE), LPARAM(combo));
        testing_ui::pressButton(dialog, IDOK);
      });
  EXPECT_TRUE(changed);
  EXPECT_STREQ(UnitGetUnitText(17), "P");

  EXPECT_FALSE(RunDialog(
      "Quantities / Units", [] { return UnitEdit(nullptr); },
      [&](HWND dialog) { testing_ui::pressButton(dialog, IDCANCEL); }));
  UnitSetCurrentUnit(17, before);
}

}  // namespace
