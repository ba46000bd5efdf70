// k_NDlgSubSegments ("Segments"): which segments of the selected file the
// selected curve, or every curve, draws. Segments on which the curves of a
// file disagree show indeterminate.
#pragma once

#include "DataSubPage.h"

class TCheckListBox;

class k_NDlgSubSegments : public k_NDlgDataSubPage {
 public:
  static constexpr int TemplateId = 18100;
  enum { IdAll = 18101, IdNone = 18102, IdList = 18103 };

  k_NDlgSubSegments(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working,
                    const uint16_t* handles, int count);

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify* notify) override;
  bool QueryLeave(TPshNotify* notify) override;

 private:
  void Fill();
  void Store();
  void CmAll() { SetAll(true); }
  void CmNone() { SetAll(false); }
  void SetAll(bool drawn);
  void ApplyRights();
  TCheckListBox* m_pList;
  DECLARE_RESPONSE_TABLE(k_NDlgSubSegments);
};
