// "General" pages: the oven's connection (serial port, master device, TCP/IP,
// USB) and the analog device's master device.
#pragma once

#include <owl/propsheet.h>

#include "TempPage.h"
#include "TempPageHost.h"

// The oven's "General" page.
class TDevGeneralDlg : public TPropertyPage {
 public:
  TDevGeneralDlg(TempPageHost& host, TPropertySheet* sheet, TModule* module = nullptr);
  int Apply(TPshNotify& notify) override;

 protected:
  void SetupWindow() override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 private:
  void UpdateInterface();
  TempPageHost& m_host;
  PageControls m_controls{*this};
};

// The analog device's "General" page (same dialog).
class TDevEditDlg : public TPropertyPage {
 public:
  TDevEditDlg(TempPageHost& host, TPropertySheet* sheet, TModule* module = nullptr);
  int Apply(TPshNotify& notify) override;

 protected:
  void SetupWindow() override;

 private:
  TempPageHost& m_host;
  PageControls m_controls{*this};
};

// The longest remote text (master name or address) a page stores.
constexpr size_t kRemoteTextMax = 199;
