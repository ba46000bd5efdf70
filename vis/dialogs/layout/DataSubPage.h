// What the four sub-pages of the Data page share: their Data page (found by a
// checked downcast of the parent; without one they show and store nothing),
// the working copy, the handles, and the file and curve of the tree selection
// at the last refresh.
#pragma once

#include "TabCtrlPage.h"
#include "ZoSSFont.h"

#include <cstdint>

class k_NDlgData;
class k_ZoGraphBeschFlop;

class k_NDlgDataSubPage : public TTabCtrlPage, public K_ZoSSFont {
 public:
  k_NDlgDataSubPage(TWindow* parent, int resourceId, int pageId, k_ZoGraphBeschFlop* working,
                    const uint16_t* handles, int count);

  // Stores what the user typed into a field that still has the focus (the sheet is confirmed
  // with Enter before the field is left), for the file and curve it was typed for.
  virtual void CommitTyped() {}
  // Left for another tab or another tree node, after the fields accepted their texts: the
  // typed numbers are stored now, while the fields still show the file and curve they were
  // typed for. Never keeps the sub-page.
  bool QueryLeave(TPshNotify* notify) override;

 protected:
  // Takes the tree selection; false when there is no Data page or no file.
  bool ReadSelection();
  k_NDlgData* m_pData;
  k_ZoGraphBeschFlop* m_pWorking;
  const uint16_t* m_pHandles;
  int m_nCount;
  short m_nFile = -1;
  short m_nCurve = -1;
};
