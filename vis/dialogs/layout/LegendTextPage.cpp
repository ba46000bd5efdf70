/*
 * Edits the legend and text settings of a graph through a working copy. ShowValues fills the
 * controls from that copy, and the handlers write each change straight back to it after telling
 * the sheet through Changed. The three number fields share one path: StoreText takes typed text
 * when the focus leaves, StoreStep takes arrow clicks, and both end in Store. Only Apply carries
 * the working copy over to the result descriptor. The page makes itself available by registering a
 * factory function during static initialization.
 */
#include "LegendTextPage.h"

#include "ColorControl.h"
#include "LayoutColorDialog.h"
#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"
#include "RadioGroup.h"
#include "TypedNumber.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <owl/validate.h>

DEFINE_RESPONSE_TABLE1(k_NDlgLgTx, TPropertyPage)
EV_BN_CLICKED(k_NDlgLgTx::IdShowLegend, EvShowLegend),
    EV_BN_CLICKED(k_NDlgLgTx::IdBorder, EvBorder),
    EV_BN_CLICKED(k_NDlgLgTx::IdTransparent, EvTransparent),
    EV_BN_CLICKED(k_NDlgLgTx::IdBorderColorButton, CmBorderColor),
    EV_BN_CLICKED(k_NDlgLgTx::IdBackgroundColorButton, CmBackgroundColor),
    EV_REGISTERED(TRadioGroup::MessageName, EvRadioGroup),
    EV_EN_KILLFOCUS(k_NDlgLgTx::IdLegendSize, EvLegendSizeKill),
    EV_EN_KILLFOCUS(k_NDlgLgTx::IdBorderWidth, EvBorderWidthKill),
    EV_EN_KILLFOCUS(k_NDlgLgTx::IdTextSize, EvTextSizeKill),
    EV_UDN_DELTAPOS(k_NDlgLgTx::IdLegendSizeUpDown, EvLegendSizeDelta),
    EV_UDN_DELTAPOS(k_NDlgLgTx::IdBorderWidthUpDown, EvBorderWidthDelta),
    EV_UDN_DELTAPOS(k_NDlgLgTx::IdTextSizeUpDown, EvTextSizeDelta), END_RESPONSE_TABLE;

namespace {

// The casts are unchecked: they rely on this factory being registered for KindGraph only, so that
// both descriptors are graphs.
TPropertyPage* NewLegendTextPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                                 k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_NDlgLgTx(sheet, static_cast<k_ZoGraphBeschFlop*>(result),
                        static_cast<k_ZoGraphBeschFlop*>(working));
}

// The variable exists for its initializer, which performs the registration before any page can be
// requested.
const bool g_registered =
    LayoutPages::Register(LayoutPages::KindGraph, LayoutPages::LegendText, NewLegendTextPage);

// Both id arrays are indexed by Number, so their order has to follow that enumeration; otherwise a
// field would show and store another field's value.
constexpr int kEditIds[] = {k_NDlgLgTx::IdLegendSize, k_NDlgLgTx::IdBorderWidth,
                            k_NDlgLgTx::IdTextSize};
constexpr int kUpDownIds[] = {k_NDlgLgTx::IdLegendSizeUpDown, k_NDlgLgTx::IdBorderWidthUpDown,
                              k_NDlgLgTx::IdTextSizeUpDown};

}  // namespace

k_NDlgLgTx::k_NDlgLgTx(TPropertySheet* sheet, k_ZoGraphBeschFlop* result,
                       k_ZoGraphBeschFlop* working)
    : TPropertyPage(sheet, TemplateId, LangGetText("Legend + Text", 1)),
      K_ZoSSFont(15),
      m_pResult(result),
      m_pWorking(working) {
  m_pShowLegend = new TCheckBox(this, IdShowLegend);
  m_pBorder = new TCheckBox(this, IdBorder);
  m_pTransparent = new TCheckBox(this, IdTransparent);
  m_pBorderColor = new k_ColorControl(this, IdBorderColor);
  m_pBackgroundColor = new k_ColorControl(this, IdBackgroundColor);
  // The validator accepts 0 to 99 but the arrows stop at 1, so 0 can be typed and not stepped to.
  for (int n = 0; n < NumberCount; ++n) {
    m_pNumber[n] = new TEdit(this, kEditIds[n], 4);
    m_pNumber[n]->SetValidator(
        new TypedNumber::RangeValidator(PageRules::LegendTypedMin, PageRules::LegendTypedMax));
    m_pUpDown[n] = new TUpDown(this, kUpDownIds[n], m_pNumber[n]);
  }
  m_pScale = new TRadioGroup(this, IdScaleGroup);
  // 8 and 10 are the values stored as the text scale mode, not positions in the group, so changing
  // them would break the match with descriptors already stored.
  m_pScale->AddButton(IdProportional, 8);
  m_pScale->AddButton(IdFixed, 10);
}

k_NDlgLgTx::~k_NDlgLgTx() = default;

bool k_NDlgLgTx::EvInitDialog(HWND focus) {
  bool result = TPropertyPage::EvInitDialog(focus);
  // Disabling the page window blocks input to everything on it, but Windows does not grey the
  // children of a disabled parent, so the controls are disabled one by one too.
  if (!(RightsGraph & PageRules::RightLegendText)) {
    ::EnableWindow(GetHandle(), FALSE);
    for (int id : {IdProportional, IdFixed, IdBorderColorButton, IdBackgroundColorButton,
                   IdShowLegend, IdBorder, IdTransparent})
      ::EnableWindow(GetDlgItem(id), FALSE);
    for (int n = 0; n < NumberCount; ++n) {
      ::EnableWindow(GetDlgItem(kEditIds[n]), FALSE);
      ::EnableWindow(GetDlgItem(kUpDownIds[n]), FALSE);
    }
  }
  SetChildFonts(this);
  // The English texts serve as the keys for LangGetText. Several controls share a key, such as
  // "Enable" and "Color", and so get the same translation.
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdLegendGroup, "Legend"},
               {IdShowLegend, "Enable"},
               {IdLegendSizeLabel, "Font size"},
               {IdBorderGroup, "Border"},
               {IdBorder, "Enable"},
               {IdBorderWidthLabel, "Line width"},
               {IdBorderColorButton, "Color"},
               {IdBackgroundGroup, "Background"},
               {IdTransparent, "Transparent"},
               {IdBackgroundColorButton, "Color"},
               {IdScaleGroup, "Text"},
               {IdTextSizeLabel, "Font size"},
               {IdScaleLabel, "Text scale mode"},
               {IdProportional, "Proportional"},
               {IdFixed, "Fixed"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  ShowValues();
  return result;
}

// Fills the controls again on each activation, so that changes made to the working copy in the
// meantime show up.
int k_NDlgLgTx::SetActive(TPshNotify& notify) {
  int result = TPropertyPage::SetActive(notify);
  ShowValues();
  return result;
}

// Counterpart of Store: both map a Number to the same member, with the text size as the default
// case, so a new field needs a case in each.
int k_NDlgLgTx::Value(Number which) const {
  switch (which) {
    case LegendSize:
      return m_pWorking->m_nLegendFontSize;
    case BorderWidth:
      return m_pWorking->m_nLegendBorderWidth;
    default:
      return m_pWorking->m_nTextFontSize;
  }
}

// Reports a change even when the value equals the stored one; callers that want to avoid this must
// check first, as StoreText does.
void k_NDlgLgTx::Store(Number which, int value) {
  Changed();
  switch (which) {
    case LegendSize:
      m_pWorking->m_nLegendFontSize = value;
      break;
    case BorderWidth:
      m_pWorking->m_nLegendBorderWidth = value;
      break;
    default:
      m_pWorking->m_nTextFontSize = uint16_t(value);
      break;
  }
}

void k_NDlgLgTx::ShowValues() {
  const k_ZoGraphBeschFlop& w = *m_pWorking;
  m_pShowLegend->SetCheck(w.m_bShowLegend ? BST_CHECKED : BST_UNCHECKED);
  m_pBorder->SetCheck(w.m_bLegendBorder ? BST_CHECKED : BST_UNCHECKED);
  m_pTransparent->SetCheck(w.m_bLegendTransparent ? BST_CHECKED : BST_UNCHECKED);
  m_pBorderColor->SetColor(TColor(COLORREF(w.m_LegendBorderColor)));
  m_pBackgroundColor->SetColor(TColor(COLORREF(w.m_LegendBkColor)));
  for (int n = 0; n < NumberCount; ++n) {
    // Base and range are set before the value is shown, because an up-down control limits a
    // position to the range in force.
    m_pUpDown[n]->SetBase(10);
    m_pUpDown[n]->SetRange(PageRules::LegendArrowMin, PageRules::LegendArrowMax);
    TypedNumber::Show(*m_pNumber[n], *m_pUpDown[n], Value(Number(n)));
  }
  m_pScale->SetValue(unsigned(w.m_nTextScaleMode));
}

// A page without a sheet skips the notice, and the caller still stores its value.
void k_NDlgLgTx::Changed() {
  if (GetSheet()) GetSheet()->PageChanged(*this);
}

// Copies the state of the box instead of flipping the stored flag, so the two cannot drift apart;
// the border and transparency handlers do the same.
void k_NDlgLgTx::EvShowLegend() {
  Changed();
  m_pWorking->m_bShowLegend = m_pShowLegend->IsChecked();
}

void k_NDlgLgTx::EvBorder() {
  Changed();
  m_pWorking->m_bLegendBorder = m_pBorder->IsChecked();
}

void k_NDlgLgTx::EvTransparent() {
  Changed();
  m_pWorking->m_bLegendTransparent = m_pTransparent->IsChecked();
}

LRESULT k_NDlgLgTx::EvRadioGroup(WPARAM w, LPARAM) {
  if (LOWORD(w) != IdScaleGroup) return 0;
  int32_t mode = int32_t(m_pScale->GetValue());
  // 0 is the value of neither button, so it counts as no choice. The mode already stored is
  // ignored too, which keeps the page from being marked as changed for nothing.
  if (mode == 0 || mode == m_pWorking->m_nTextScaleMode) return 0;
  Changed();
  m_pWorking->m_nTextScaleMode = mode;
  return 0;
}

void k_NDlgLgTx::StoreText(Number which) {
  std::string text;
  // An unedited field returns here, so merely passing through it neither marks the page as changed
  // nor rewrites the value.
  if (!TypedNumber::Edited(*m_pNumber[which], text)) return;
  // Stored as typed and left in the field as typed: its validator refuses a number out of
  // range when the page is left.
  Store(which, PageRules::ParseInteger(text.c_str()));
}

bool k_NDlgLgTx::StoreStep(Number which, NMUPDOWN& change) {
  // iPos is the position before the move and iDelta the proposed step. At 99 a step up gives 100
  // and stores 99; at 1 a step down gives 0 and stores 1.
  Store(which, PageRules::LegendStep(change.iPos + change.iDelta));
  TypedNumber::ShowText(*m_pNumber[which], Value(which));  // what the up-down shows once it moved
  return false;                                            // the up-down moves
}

// The value is passed by reference, so a chosen colour goes directly into the working copy. Both
// colour buttons use the one set of custom colours kept for this page class.
void k_NDlgLgTx::ChooseInto(int32_t& value, k_ColorControl* field) {
  LayoutColorDialog::ChooseInto(*this, value, field,
                                LayoutColorDialog::CustomColorsOf<k_NDlgLgTx>());
}

void k_NDlgLgTx::CmBorderColor() { ChooseInto(m_pWorking->m_LegendBorderColor, m_pBorderColor); }
void k_NDlgLgTx::CmBackgroundColor() {
  ChooseInto(m_pWorking->m_LegendBkColor, m_pBackgroundColor);
}

// The typed numbers must be stored before the copy, or the last one would miss the result. The
// assignment copies the whole descriptor, including settings this page does not show.
int k_NDlgLgTx::Apply(TPshNotify& notify) {
  // A number typed and confirmed with Enter has not lost the focus yet.
  for (int n = 0; n < NumberCount; ++n) StoreText(Number(n));
  *m_pResult = *m_pWorking;
  return TPropertyPage::Apply(notify);
}
