// "General": the device's interface (serial port and baud rate, a master
// device of the host, a network address or USB).
#pragma once

#include "PageBase.h"

class TDevGeneralDlg : public RheometerPage {
 public:
  TDevGeneralDlg(PageHost& host, TPropertySheet* sheet, TModule* module = nullptr);

  int Apply(TPshNotify& notify) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 protected:
  void SetupPage() override;

 private:
  void UpdateInterface();
  std::string SelectedPort() const;
};
