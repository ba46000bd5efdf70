/*
 * Gives the data sub-pages their shared link to the tree's selection and stores typed values
 * before a page is left.
 */
#include "DataSubPage.h"

#include "DataPage.h"

k_NDlgDataSubPage::k_NDlgDataSubPage(TWindow* parent, int resourceId, int pageId,
                                     k_ZoGraphBeschFlop* working, const uint16_t* handles,
                                     int count)
    : TTabCtrlPage(parent, resourceId, pageId),
      K_ZoSSFont(15),
      m_pData(dynamic_cast<k_NDlgData*>(parent)),
      m_pWorking(working),
      m_pHandles(handles),
      m_nCount(count) {}

// Fails when the parent is not a k_NDlgData or when no file is selected.
bool k_NDlgDataSubPage::ReadSelection() {
  if (!m_pData) return false;
  m_pData->GetSelection(m_nFile, m_nCurve);
  return m_nFile != -1;
}

bool k_NDlgDataSubPage::QueryLeave(TPshNotify*) {
  CommitTyped();
  return false;
}
