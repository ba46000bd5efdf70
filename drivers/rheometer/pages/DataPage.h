// "Additional data": motor temperature, normal force and an external input
// recorded with the measured values.
#pragma once

#include "PageBase.h"

class TDevDataDlg : public RheometerPage {
 public:
  TDevDataDlg(PageHost& host, TPropertySheet* sheet, TModule* module = nullptr);
  int Apply(TPshNotify& notify) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

  // Quantities offered for the external data, in list order, and the
  // device flag bit each sets.
  struct Quantity {
    uint16_t id;
    uint32_t bit;
  };
  static constexpr Quantity kQuantities[6] = {{55, 0x10}, {48, 0x20},  {42, 0x40},
                                              {29, 0x80}, {58, 0x100}, {57, 0x200}};

 protected:
  void SetupPage() override;

 private:
  void UpdateNormalForce();
  void UpdateExternal();
  void UpdateQuantity();
  int SelectedQuantity() const;  // quantity id, or -1
};
