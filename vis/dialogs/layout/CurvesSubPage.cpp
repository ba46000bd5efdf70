/*
 * Lists every curve of the working copy with a check that tells whether it is drawn for the
 * selected file. Refill builds the list from the curves and StoreChecks writes the checks back,
 * both relying on item i standing for curve i. Activating the page refills it, while a change of
 * selection, a loss of focus or leaving the page stores it.
 */
#include "CurvesSubPage.h"

#include "CheckListBox.h"
#include "LayoutRules.h"
#include "LibrarySettings.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>

DEFINE_RESPONSE_TABLE1(k_NDlgSubCurves, TTabCtrlPage)
EV_LBN_SELCHANGE(k_NDlgSubCurves::IdList, StoreChecks),
    EV_LBN_KILLFOCUS(k_NDlgSubCurves::IdList, StoreChecks),
    EV_BN_CLICKED(k_NDlgSubCurves::IdShowAll, CmShowAll),
    EV_BN_CLICKED(k_NDlgSubCurves::IdHideAll, CmHideAll), END_RESPONSE_TABLE;

k_NDlgSubCurves::k_NDlgSubCurves(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working,
                                 const uint16_t* handles, int count)
    : k_NDlgDataSubPage(parent, TemplateId, pageId, working, handles, count) {
  m_pList = new TCheckListBox(this, IdList);
}

bool k_NDlgSubCurves::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  if (!LayoutRules::CurvesEnabled(RightsGraph))
    for (HWND h : {GetHandle(), GetDlgItem(IdShowAll), GetDlgItem(IdHideAll)})
      ::EnableWindow(h, FALSE);
  SetChildFonts(this);
  SetWindowFonts(this, false);
  ::SetDlgItemTextA(GetHandle(), IdShowAll, LangGetText("All Curves", 1));
  ::SetDlgItemTextA(GetHandle(), IdHideAll, LangGetText("Hide file", 1));
  return result;
}

int k_NDlgSubCurves::SetActive(TPshNotify* notify) {
  int result = TTabCtrlPage::SetActive(notify);
  Refill();
  return result;
}

// m_nFile still names the file the list was filled for, as only Refill reads the selection anew.
bool k_NDlgSubCurves::QueryLeave(TPshNotify*) {
  StoreChecks();
  return false;
}

void k_NDlgSubCurves::Refill() {
  if (!ReadSelection()) return;
  m_pList->ClearList();
  int n = int(m_pWorking->m_Curves.entries());
  // Incomplete curves get an item too; skipping curve 1 would make the check of curve 2 act on
  // curve 1.
  for (int c = 0; c < n; ++c) {
    const k_Curve& curve = m_pWorking->m_Curves[size_t(c)];
    // A curve without quantities has no label but shows its own state, so
    // that storing the checks never undoes "Hide file" for it.
    bool shown = LayoutRules::ShownInFile(curve, m_nFile);
    m_pList->AddItem(new TCheckListBoxItem(LayoutRules::CurveLabel(curve).c_str(), shown ? 1 : 0));
  }
}

void k_NDlgSubCurves::StoreChecks() {
  if (m_nFile == -1) return;
  int n = int(m_pWorking->m_Curves.entries());
  int items = m_pList->GetItemCount();
  // Stops at the shorter of the two: with 3 items and 5 curves, curves 3 and 4 keep their state.
  for (int i = 0; i < items && i < n; ++i) {
    TCheckListBoxItem* item = m_pList->GetItem(i);
    LayoutRules::SetShownInFile(m_pWorking->m_Curves[size_t(i)], m_nFile,
                                item && item->GetState() == 1);
  }
}

void k_NDlgSubCurves::ShowAll(bool shown) {
  if (m_nFile == -1) return;
  LayoutRules::SetFileShownForAll(*m_pWorking, m_nFile, shown);
  // Without the refill, the list would keep its old checks and the next StoreChecks would write
  // them back.
  Refill();
}
