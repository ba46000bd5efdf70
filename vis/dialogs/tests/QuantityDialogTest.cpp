// The quantity chooser of the table view: "----" for none, a chosen quantity's
// channel identity, and the context menu that waits for the second request.
#include "QuantityDialog.h"

#include <units/Units.h>

#include <gtest/gtest.h>
#include <testing/UiDriver.h>

#include <future>
#include <string>

namespace {

// Runs the chooser's modal loop on a worker thread so the test thread can drive its window with
// messages. Member order matters: result must exist before the dialog that refers to it, and done
// is destroyed before both, where a std::async future waits for Execute to return.
struct RunningChooser {
  ZoChannelId result;
  k_DlgTabQuan dialog{nullptr, 10000, result};
  std::future<int> done;
  HWND hwnd = nullptr;
  RunningChooser() {
    // A marker that differs from the 0 and 7 the tests expect, so an unwritten result can be told
    // from a written one. It is set before the thread starts.
    result.m_nQuantity = 99;
    done = std::async(std::launch::async, [this] { return dialog.Execute(); });
    hwnd = testing_ui::findWindow("Quantities");
  }
  // Ends a dialog that is still open when an ASSERT leaves the test early. After Finish the future
  // is no longer valid and the wait is skipped.
  ~RunningChooser() {
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
    if (done.valid()) done.wait_for(std::chrono::seconds(10));
  }
  HWND List() const { return testing_ui::control(hwnd, k_DlgTabQuan::IdList); }
  // Searches the whole list from the top (start index -1) for the full text; LB_ERR, which is -1,
  // means no such entry.
  int Find(const char* text) const {
    return int(SendMessageA(List(), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)));
  }
  // Call once per chooser: get() gives up the future's state, so a second wait on it would be
  // invalid.
  int Finish() {
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return done.get();
  }
};

// #32768 is the window class Windows uses for popup menus; they carry no title to search for.
HWND OpenMenu() { return testing_ui::findWindow("", "#32768", 800); }

}  // namespace

TEST(QuantityDialog, NoneGivesQuantityZeroWithQualifierLongFour) {
  RunningChooser run;
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_EQ(SendMessageA(run.List(), LB_GETCOUNT, 0, 0) > 1, true);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the choice has to be picked up from the list when OK
  // is pressed.
  SendMessageA(run.List(), LB_SETCURSEL, run.Find("----"), 0);
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_EQ(run.Finish(), IDOK);
  EXPECT_EQ(run.result.m_nQuantity, 0);
  EXPECT_EQ(run.result.m_nClass, 4u);
}

TEST(QuantityDialog, ChosenQuantityIsCopiedAndNoSelectionCancels) {
  {
    // The inner scope closes this chooser before the next one opens, as both are found by the same
    // window title.
    RunningChooser run;
    ASSERT_NE(run.hwnd, nullptr);
    int at = run.Find("Time");
    ASSERT_GE(at, 0);
    SendMessageA(run.List(), LB_SETCURSEL, at, 0);
    // A double click must end the dialog like OK, so its notification is sent by hand and no
    // button is pressed.
    SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(k_DlgTabQuan::IdList, LBN_DBLCLK),
                 LPARAM(run.List()));
    EXPECT_EQ(run.Finish(), IDOK);
    EXPECT_EQ(run.result.m_nQuantity, 7);
    EXPECT_EQ(run.result.m_nClass, 4u);
  }
  RunningChooser run;
  ASSERT_NE(run.hwnd, nullptr);
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_EQ(run.Finish(), IDCANCEL);
  EXPECT_EQ(run.result.m_nQuantity, 99);  // untouched
}

TEST(QuantityDialog, ChangingTheFilterRebuildsTheListWithNoneFirst) {
  RunningChooser run;
  ASSERT_NE(run.hwnd, nullptr);
  HWND filter = testing_ui::control(run.hwnd, k_DlgTabQuan::IdFilter);
  int filters = int(SendMessageA(filter, CB_GETCOUNT, 0, 0));
  ASSERT_GT(filters, 1);
  // Picks the next filter with wrap-around: with 3 filters and index 2 it gives (2 + 1) % 3 = 0.
  // More than one filter is needed for it to differ from the current one.
  int other = (UnitGetFilterIndex() + 1) % filters;
  SendMessageA(filter, CB_SETCURSEL, other, 0);
  // CB_SETCURSEL does not notify the parent, so the rebuild has to be triggered by sending
  // CBN_SELCHANGE.
  SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(k_DlgTabQuan::IdFilter, CBN_SELCHANGE),
               LPARAM(filter));
  t_unitquantity* records = nullptr;
  int count = 0;
  UnitGetAllFilterQuantities(&records, &count);
  // One entry more than the filter's quantities, for "----": 5 quantities give 6 rows.
  EXPECT_EQ(SendMessageA(run.List(), LB_GETCOUNT, 0, 0), count + 1);
  EXPECT_GE(run.Find("----"), 0);
  if (records) UnitDeleteArray(records);
}

TEST(QuantityDialog, ContextMenuOpensFromTheSecondRequestOnlyWithAPrivilege) {
  RunningChooser run;
  ASSERT_NE(run.hwnd, nullptr);
  LPARAM at = MAKELPARAM(100, 100);
  UnitSetPrivileges(0x11);
  SendMessageA(run.hwnd, WM_CONTEXTMENU, WPARAM(run.List()), at);  // the first is ignored
  EXPECT_EQ(OpenMenu(), nullptr);
  // Posted, not sent: an open menu runs its own message loop, and SendMessage could not return
  // until the menu closed.
  PostMessageA(run.hwnd, WM_CONTEXTMENU, WPARAM(run.List()), at);
  HWND menu = OpenMenu();
  EXPECT_NE(menu, nullptr);
  PostMessageA(run.hwnd, WM_CANCELMODE, 0, 0);
  if (menu) testing_ui::waitForClose(menu);
  // Without privileges even a later request must open nothing, which separates this rule from the
  // ignored first request.
  UnitSetPrivileges(0);
  PostMessageA(run.hwnd, WM_CONTEXTMENU, WPARAM(run.List()), at);
  EXPECT_EQ(OpenMenu(), nullptr);
  UnitSetPrivileges(0xFFFFFFFF);
}
