// "Offset": the descriptor's lower temperature offset table (at most 20
// lines, sorted by temperature) and, on the rheometer's page, the
// torque-temperature correction.
#pragma once

#include "PageBase.h"

class TDevOffsetTempDlg : public RheometerPage {
 public:
  static constexpr int kMaxLines = 20;

  TDevOffsetTempDlg(PageHost& host, TPropertySheet* sheet, int resourceId,
                    TModule* module = nullptr);
  bool KillActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 protected:
  void SetupPage() override;
  // Writes the table and its option bit into the descriptor.
  void ApplyTable();
  void Add();
  void Remove();
  void EnableTable();

  uint32_t m_mask = kOptionLowerOffsetTable;
};

class TOffsetDlg : public TDevOffsetTempDlg {
 public:
  TOffsetDlg(PageHost& host, TPropertySheet* sheet, TModule* module = nullptr);
  int Apply(TPshNotify& notify) override;
  LRESULT EvCommand(uint id, HWND control, uint notifyCode) override;

 protected:
  void SetupPage() override;

 private:
  void ShowCorrection();
  float* CorrectionField();
};
