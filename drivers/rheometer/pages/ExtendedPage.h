// "Extended": thermal expansion coefficient, torque offset correction and
// the option flags of the measurement.
#pragma once

#include "PageBase.h"

class TDevExtDlg : public RheometerPage {
 public:
  TDevExtDlg(PageHost& host, TPropertySheet* sheet, TModule* module = nullptr);
  int Apply(TPshNotify& notify) override;

 protected:
  void SetupPage() override;
};
