/*
 * Shows the segments of the selected file as a check list and writes the ticks back into the
 * working graph descriptor. Fill rebuilds the list from the descriptor, and Store goes through the
 * lines and saves their states. The line number serves as segment number in both directions, so
 * the list must stay unsorted and complete.
 */
#include "SegmentsSubPage.h"

#include "CheckListBox.h"
#include "LayoutRules.h"
#include "LibrarySettings.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>

// Store also runs when the list loses the focus, so ticks changed without a new selection are
// saved too.
DEFINE_RESPONSE_TABLE1(k_NDlgSubSegments, TTabCtrlPage)
EV_LBN_SELCHANGE(k_NDlgSubSegments::IdList, Store),
    EV_LBN_KILLFOCUS(k_NDlgSubSegments::IdList, Store),
    EV_BN_CLICKED(k_NDlgSubSegments::IdAll, CmAll),
    EV_BN_CLICKED(k_NDlgSubSegments::IdNone, CmNone), END_RESPONSE_TABLE;

k_NDlgSubSegments::k_NDlgSubSegments(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working,
                                     const uint16_t* handles, int count)
    : k_NDlgDataSubPage(parent, TemplateId, pageId, working, handles, count) {
  m_pList = new TCheckListBox(this, IdList);
}

void k_NDlgSubSegments::ApplyRights() {
  if (LayoutRules::SegmentsEnabled(RightsGraph)) return;
  for (HWND h : {GetHandle(), GetDlgItem(IdAll), GetDlgItem(IdNone)}) ::EnableWindow(h, FALSE);
}

bool k_NDlgSubSegments::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  ApplyRights();
  SetChildFonts(this);
  ::SetDlgItemTextA(GetHandle(), IdNone, LangGetText("No Segments", 1));
  ::SetDlgItemTextA(GetHandle(), IdAll, LangGetText("All Segments", 1));
  return result;
}

int k_NDlgSubSegments::SetActive(TPshNotify* notify) {
  int result = TTabCtrlPage::SetActive(notify);
  Fill();
  return result;
}

bool k_NDlgSubSegments::QueryLeave(TPshNotify*) {
  // Saves the states once more before the selection or the page can change.
  Store();
  return false;
}

void k_NDlgSubSegments::Fill() {
  // Without a usable selection the list stays as it is.
  if (!ReadSelection()) return;
  // A handle of 0 stands for a file without data; the list is then empty and both buttons are
  // disabled.
  uint16_t app = m_pHandles && m_nFile < m_nCount ? m_pHandles[m_nFile] : 0;
  ZoNoraxMan* norax = Norax(0);
  // The list always shows the selected file's items, so a later store never
  // writes one file's items into another file; a file without data lists none.
  m_pList->ClearList();
  bool enable = app && norax;
  ::EnableWindow(GetDlgItem(IdAll), enable);
  ::EnableWindow(GetDlgItem(IdNone), enable);
  if (enable) {
    int segments = LayoutRules::ListedSegments(norax->GetSegmentCount(app));
    for (int s = 0; s < segments; ++s) {
      const char* type = LangGetSegmentText(norax->GetSegmentTypeIndex(app, s));
      auto state = LayoutRules::ShowSegment(*m_pWorking, m_nFile, m_nCurve, s);
      m_pList->AddItem(
          new TCheckListBoxItem(LayoutRules::SegmentLabel(s, type).c_str(), int(state)));
    }
  }
  // Needed after the buttons were enabled above, which took no account of the user's rights.
  ApplyRights();
}

void k_NDlgSubSegments::Store() {
  // -1 means no file is selected, so there is nothing to store into.
  if (m_nFile == -1) return;
  int items = m_pList->GetItemCount();
  for (int s = 0; s < items; ++s) {
    TCheckListBoxItem* item = m_pList->GetItem(s);
    if (!item) continue;
    auto state = LayoutRules::SegmentState(item->GetState());
    LayoutRules::StoreSegment(*m_pWorking, m_nFile, m_nCurve, s, state);
  }
}

void k_NDlgSubSegments::SetAll(bool drawn) {
  if (m_nFile == -1) return;
  LayoutRules::SetAllSegments(*m_pWorking, m_nFile, m_nCurve, drawn);
  // The descriptor is changed first and the list rebuilt from it, so the ticks show what was
  // really stored.
  Fill();
}
