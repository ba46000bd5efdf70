// TAxisPopUpDlg: a caption-less pop-up with one edit field in which the user types a new axis
// limit at the mouse position (template 7130).
#pragma once

#include "../core/PlotraExport.h"

#include <owl/dialog.h>

#include <memory>

class K_ZoSSFont;
class TEdit;

class PLOTRA_API TAxisPopUpDlg : public TDialog {
 public:
  enum : int { TemplateId = 7130, IdValue = 7131 };

  TAxisPopUpDlg(TWindow* parent, int templateId = TemplateId);
  ~TAxisPopUpDlg() override;

  bool EvInitDialog(HWND focus) override;
  void CmOk();

  // 1: the value is shown as "%.2e", anything else as "%.5g".
  int32_t ValueFormat = 0;
  POINT DialogPos{0, 0};
  double Value = 0;

  // The value as the pop-up shows it.
  static std::string FormatValue(double value, int32_t format);

 private:
  std::unique_ptr<K_ZoSSFont> dialogFont;
  TEdit* edit;

  DECLARE_RESPONSE_TABLE(TAxisPopUpDlg);
};
