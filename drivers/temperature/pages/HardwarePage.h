// The oven's "Hardware" page: the controller's configuration and, for the
// Mixture configuration, the switch temperatures when heating and cooling.
#pragma once

#include <owl/propsheet.h>

#include "TempPage.h"
#include "TempPageHost.h"

class TDevHardDlg : public TPropertyPage {
 public:
  TDevHardDlg(TempPageHost& host, TPropertySheet* sheet, TModule* module = nullptr);
  bool KillActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;

 protected:
  void SetupWindow() override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 private:
  void UpdateMixture();
  // The switch temperature of edit `id` in kelvin (the stored one when unchanged).
  std::optional<double> SwitchKelvin(int id, size_t offset) const;
  TempPageHost& m_host;
  PageControls m_controls{*this};
  bool m_configurationChosen = false;
};
