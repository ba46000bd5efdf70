// "Extended": the communication log switch (oven and analog device).
#pragma once

#include <owl/propsheet.h>

#include "TempPage.h"
#include "TempPageHost.h"

class TDevExtDlg : public TPropertyPage {
 public:
  // `groupId` and `checkId`: 101, 102 in the oven's dialog, 140, 141 in the analog one.
  TDevExtDlg(TempPageHost& host, TPropertySheet* sheet, int groupId, int checkId,
             TModule* module = nullptr);
  int Apply(TPshNotify& notify) override;

 protected:
  void SetupWindow() override;

 private:
  TempPageHost& m_host;
  PageControls m_controls{*this};
  int m_groupId, m_checkId;
};
