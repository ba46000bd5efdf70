/*
 * Runs a layout property sheet modally inside a thread's Run and keeps its end code for Result.
 * The sheet translates its buttons and swallows the Cancel command.
 */
#include "LayoutSheet.h"

#include <language/Language.h>
#include <owl/sysimages.h>

k_VisDlgPropertySheet::k_VisDlgPropertySheet(TWindow* owner, const char* title, uint startPage)
    : TPropertySheet(owner, title, startPage, false, PSH_DEFAULT, nullptr),
      K_ZoSSFont(14),
      m_pOwner(owner) {}

k_VisDlgPropertySheet::~k_VisDlgPropertySheet() = default;

void k_VisDlgPropertySheet::SetupWindow() {
  // Comes first, because the buttons must exist before they get fonts and texts.
  TPropertySheet::SetupWindow();
  SetChildFonts(this);
  ::SetDlgItemTextA(HWindow, IDOK, LangGetText("Ok", 1));
  ::SetDlgItemTextA(HWindow, IDCANCEL, LangGetText("Cancel", 1));
  ::SetDlgItemTextA(HWindow, ApplyButtonId, LangGetText("Apply", 1));
  // Disabled as well as hidden, since hiding alone does not disable a button.
  if (HWND apply = ::GetDlgItem(HWindow, ApplyButtonId)) {
    ::ShowWindow(apply, SW_HIDE);
    ::EnableWindow(apply, FALSE);
  }
}

LRESULT k_VisDlgPropertySheet::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  // Cancel button and Escape: the sheet stays open.
  if (id == IDCANCEL) return 0;
  return TPropertySheet::EvCommand(id, hWndCtl, notifyCode);
}

TDlgThread::~TDlgThread() = default;

int TDlgThread::Run() {
  // The library's unload waits for this run to end (see owl/sysimages.h).
  TSystemImageHook images;
  // Without a sheet the result stays -1.
  if (m_pSheet) m_nResult = int16_t(m_pSheet->Execute());
  return 0;
}
