// k_NDlgSubCurves ("Curves"): which curves are drawn for the selected file.
#pragma once

#include "DataSubPage.h"

class TCheckListBox;

class k_NDlgSubCurves : public k_NDlgDataSubPage {
 public:
  static constexpr int TemplateId = 18200;
  enum { IdShowAll = 18201, IdHideAll = 18202, IdList = 18203 };

  k_NDlgSubCurves(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working, const uint16_t* handles,
                  int count);

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify* notify) override;
  bool QueryLeave(TPshNotify* notify) override;

 private:
  void Refill();
  // Writes what the list shows at the moment, so running it several times in a row gives the same
  // result.
  void StoreChecks();
  void CmShowAll() { ShowAll(true); }
  void CmHideAll() { ShowAll(false); }
  // Shared by both buttons; it changes the working copy first and the list afterwards, and does
  // nothing without a selected file.
  void ShowAll(bool shown);
  TCheckListBox* m_pList;
  DECLARE_RESPONSE_TABLE(k_NDlgSubCurves);
};
