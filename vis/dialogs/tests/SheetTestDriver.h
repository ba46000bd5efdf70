// Driving a running layout sheet the way a user does, shared by the sheet tests.
#pragma once

#include "DlgRunner.h"

#include <testing/UiDriver.h>

#include <commctrl.h>
#include <windows.h>

#include <cstdint>

namespace sheet_test {

// Waits until the sheet in `slot` shows the page holding control `anyControl`; that page in
// `page`.
inline bool waitForPage(uint16_t slot, int anyControl, HWND& page) {
  return testing_ui::waitUntil([&] {
    HWND sheet = DlgRunner::SheetWindow(slot);
    HWND c = sheet ? testing_ui::control(sheet, anyControl) : nullptr;
    return c && (page = ::GetParent(c)) != nullptr && ::IsWindowVisible(page);
  });
}

// A control's notification `code`, as the control sends it to `dialog`.
inline void command(HWND dialog, int id, int code) {
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(::GetDlgItem(dialog, id)));
}

// Switches the tab control `tabId` of `page` as a click would (the change and its
// notification); returns the sub-page holding `subControl` once it shows.
inline HWND showTab(HWND page, int tabId, int tab, int subControl) {
  HWND tabs = ::GetDlgItem(page, tabId);
  ::SendMessageA(tabs, TCM_SETCURSEL, WPARAM(tab), 0);
  NMHDR info = {tabs, UINT_PTR(tabId), UINT(TCN_SELCHANGE)};
  ::SendMessageA(page, WM_NOTIFY, WPARAM(tabId), LPARAM(&info));
  HWND sub = nullptr;
  testing_ui::waitUntil([&] {
    HWND c = testing_ui::control(page, subControl);
    sub = c ? ::GetParent(c) : nullptr;
    return sub && ::IsWindowVisible(sub);
  });
  return sub;
}

// Presses OK and takes the sheet's result into `target`; true when it was taken, and then
// the slot is free (0).
template <typename Descriptor>
bool pressOk(uint16_t& slot, Descriptor& target) {
  testing_ui::pressButton(DlgRunner::SheetWindow(slot), IDOK);
  int16_t r = -1;
  testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; });
  bool taken = r == 1 && DlgGetData(slot, &target);
  if (taken) slot = 0;
  return taken;
}

}  // namespace sheet_test
