#include "FilterSubPage.h"

#include "LayoutRules.h"
#include "LibrarySettings.h"
#include "TypedNumber.h"

#include <deredi/ZoFilter.h>
#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <owl/commctrls.h>
#include <owl/validate.h>

#include <algorithm>

DEFINE_RESPONSE_TABLE1(k_NDlgSubFilter, TTabCtrlPage)
EV_CBN_SELCHANGE(k_NDlgSubFilter::IdMode, EvModeChanged),
    EV_EN_KILLFOCUS(k_NDlgSubFilter::IdStep, EvStepKillFocus),
    EV_UDN_DELTAPOS(k_NDlgSubFilter::IdUpDown, EvStepDelta), END_RESPONSE_TABLE;

namespace {
const struct {
  const char* text;
  ZoFilterMode mode;
} kModes[] = {
    {"None", ZoFilterNone}, {"Lin", ZoFilterLin}, {"Log", ZoFilterLog}, {"Grad", ZoFilterGrad}};
}  // namespace

k_NDlgSubFilter::k_NDlgSubFilter(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working,
                                 const uint16_t* handles, int count)
    : k_NDlgDataSubPage(parent, TemplateId, pageId, working, handles, count) {
  m_pStep = new TEdit(this, IdStep, 4);
  m_pStep->SetValidator(
      new TypedNumber::RangeValidator(LayoutRules::FilterTypedMin, LayoutRules::FilterStepMax));
  m_pUpDown = new TUpDown(this, IdUpDown, m_pStep);
  m_pMode = new TComboBox(this, IdMode);
}

bool k_NDlgSubFilter::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  if (!LayoutRules::FilterEnabled(RightsGraph))
    for (HWND h : {GetHandle(), GetDlgItem(IdStep), GetDlgItem(IdMode)}) ::EnableWindow(h, FALSE);
  SetChildFonts(this);
  ::SetDlgItemTextA(GetHandle(), IdModeLabel, LangGetText("Mode", 1));
  ::SetDlgItemTextA(GetHandle(), IdStepLabel, LangGetText("Step", 1));
  m_pMode->ClearList();
  for (const auto& m : kModes) {
    LRESULT i = m_pMode->SendMessage(CB_ADDSTRING, 0, LPARAM(LangGetText(m.text, 1)));
    if (i >= 0) m_pMode->SendMessage(CB_SETITEMDATA, WPARAM(i), LPARAM(m.mode));
  }
  m_pUpDown->SendMessage(UDM_SETBASE, 10);
  m_pUpDown->SetRange(LayoutRules::FilterStepMin, LayoutRules::FilterStepMax);
  return result;
}

int k_NDlgSubFilter::SetActive(TPshNotify* notify) {
  int result = TTabCtrlPage::SetActive(notify);
  Refresh();
  return result;
}

void k_NDlgSubFilter::Refresh() {
  if (!ReadSelection()) return;
  LayoutRules::FilterView view = LayoutRules::ShowFilter(*m_pWorking, m_nFile, m_nCurve);
  int index = -1;
  if (!view.modeMixed)
    for (int i = 0; i < int(sizeof kModes / sizeof kModes[0]); ++i)
      if (uint32_t(kModes[i].mode) == view.mode) index = i;
  m_pMode->SendMessage(CB_SETCURSEL, WPARAM(index));
  // A mixed step shows as 0, which the up-down (1..999) could not show itself.
  TypedNumber::Show(*m_pStep, *m_pUpDown, view.step);
}

void k_NDlgSubFilter::EvModeChanged() {
  if (m_nFile == -1) return;
  int index = int(m_pMode->SendMessage(CB_GETCURSEL));
  if (index < 0 || index >= int(sizeof kModes / sizeof kModes[0])) return;
  LayoutRules::StoreFilterMode(*m_pWorking, m_nFile, m_nCurve, uint32_t(kModes[index].mode));
}

void k_NDlgSubFilter::EvStepKillFocus() { StoreTypedStep(); }

void k_NDlgSubFilter::CommitTyped() { StoreTypedStep(); }

void k_NDlgSubFilter::StoreTypedStep() {
  // Only a step the user typed is stored: an untouched mixed step keeps every curve's own.
  if (m_nFile == -1) return;
  std::string text;
  if (!TypedNumber::Edited(*m_pStep, text)) return;
  // Stored as typed and left in the field as typed; a step out of range is not taken, and its
  // validator refuses it wherever the user leaves the field for.
  LayoutRules::StoreFilterStep(*m_pWorking, m_nFile, m_nCurve,
                               LayoutRules::ParseStep(text.c_str()));
}

bool k_NDlgSubFilter::EvStepDelta(NMUPDOWN& change) {
  // At the ends of its range the control reports a step of 0 or 1000 and stays put itself: the
  // step is stored as reported, and the field shows where the control stands.
  if (m_nFile != -1) {
    const int sum = change.iPos + change.iDelta;
    LayoutRules::StoreFilterStep(*m_pWorking, m_nFile, m_nCurve, sum);
    TypedNumber::ShowText(*m_pStep,
                          std::clamp(sum, LayoutRules::FilterStepMin, LayoutRules::FilterStepMax));
  }
  return false;
}
