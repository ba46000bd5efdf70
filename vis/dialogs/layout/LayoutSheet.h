// The layout property sheet of a view and the thread that runs it modally.
// The sheet ignores the Cancel button and the Escape key (hosts rely on the
// end code of an OK); only a programmatic Cancel ends it without OK.
#pragma once

#include "ZoSSFont.h"

#include <owl/propsheet.h>
#include <owl/thread.h>

#include <atomic>

class k_VisDlgPropertySheet : public TPropertySheet, public K_ZoSSFont {
 public:
  static constexpr int ApplyButtonId = 12321;

  k_VisDlgPropertySheet(TWindow* owner, const char* title, uint startPage);
  ~k_VisDlgPropertySheet() override;

  // The tab the sheet opens with (set before it runs).
  void SetStartPage(uint tab) { StartPage = tab; }
  TWindow* OwnerWindow() const { return m_pOwner; }
  bool OwnsOwner() const { return m_bOwnsOwner; }
  void SetOwnsOwner(bool owns) { m_bOwnsOwner = owns; }
  // Set by a page after a change every open view must show (the units).
  void SetUpdateAll() { m_bUpdateAll = true; }
  bool IsUpdateAll() const { return m_bUpdateAll; }

 protected:
  void SetupWindow() override;
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override;

 private:
  TWindow* m_pOwner;
  bool m_bOwnsOwner = false;
  std::atomic<bool> m_bUpdateAll{false};
};

class TDlgThread : public TThread {
 public:
  explicit TDlgThread(k_VisDlgPropertySheet* sheet) : m_pSheet(sheet) {}
  ~TDlgThread() override;

  int16_t Result() const { return m_nResult; }

 protected:
  int Run() override;

 private:
  k_VisDlgPropertySheet* m_pSheet;
  std::atomic<int16_t> m_nResult{-1};
};
