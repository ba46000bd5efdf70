// k_NDlgSubFilter ("Filter"): the data filter's mode and step for the
// selected curve, or for every curve of the selected file.
#pragma once

#include "DataSubPage.h"

#include <commctrl.h>

class TComboBox;
class TEdit;
class TUpDown;

class k_NDlgSubFilter : public k_NDlgDataSubPage {
 public:
  static constexpr int TemplateId = 18400;
  enum {
    IdModeLabel = 18401,
    IdStepLabel = 18402,
    IdMode = 18403,
    IdUpDown = 18404,
    IdStep = 18405
  };

  k_NDlgSubFilter(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working, const uint16_t* handles,
                  int count);

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify* notify) override;
  void CommitTyped() override;

 private:
  void Refresh();
  void EvModeChanged();
  void EvStepKillFocus();
  void StoreTypedStep();
  bool EvStepDelta(NMUPDOWN& change);
  TUpDown* m_pUpDown;
  TComboBox* m_pMode;
  TEdit* m_pStep;
  DECLARE_RESPONSE_TABLE(k_NDlgSubFilter);
};
