// The device's property sheet: TEditBase holds the dialog font, TEditSheet
// sets up fonts, position and button texts. The device class adds its pages.
#pragma once

#include <owl/propsheet.h>

#include "ZoSSFont.h"

class TEditBase : public TPropertySheet {
 public:
  TEditBase(TWindow* parent, const char* title, TModule* module);
  K_ZoSSFont& DialogFont() { return m_font; }

 protected:
  K_ZoSSFont m_font{14};
};

class TEditSheet : public TEditBase {
 public:
  using TEditBase::TEditBase;
  // True once the user's Apply stored the pages' changes: a later Cancel
  // does not take them back.
  bool Applied() const { return m_applied; }

 protected:
  void SetupWindow() override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 private:
  bool m_applied = false;
};

// Moves a window to the middle of the desktop (no z-order change, no activation).
void CenterOnDesktop(HWND window, int width, int height);
