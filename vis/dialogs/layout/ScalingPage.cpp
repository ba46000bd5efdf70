/*
 * Lets the user pick an axis from a list and edit its scaling, colour and title settings. The
 * list's selection decides everything: SelectedAxis turns it into a pointer into the working
 * descriptor, and the handlers for axis settings write through that pointer. ShowSelectedAxis goes
 * the other way and raises m_bShowing meanwhile, so that its own writes are not taken for input.
 * The selected line and the axis on display must therefore stay in step, which EvAxisSelected and
 * m_nShownLine take care of. Apply finally assigns the working descriptor to the result.
 */
#include "ScalingPage.h"

#include "ColorControl.h"
#include "FloatValidator.h"
#include "LayoutPages.h"
#include "LayoutRules.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"
#include "RadioGroup.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>

#include <cfloat>
#include <commdlg.h>

// EN_UPDATE arrives with every edit of a range field, so the range is stored while the user types
// and not only on leaving the field.
DEFINE_RESPONSE_TABLE1(k_NDlgScaling, TPropertyPage)
EV_LBN_SELCHANGE(k_NDlgScaling::IdAxisList, EvAxisSelected),
    EV_REGISTERED(TRadioGroup::MessageName, EvRadioGroup),
    EV_EN_UPDATE(k_NDlgScaling::IdMin, EvMinUpdate),
    EV_EN_UPDATE(k_NDlgScaling::IdMax, EvMaxUpdate),
    EV_BN_CLICKED(k_NDlgScaling::IdShortTitle, EvShortTitle),
    EV_BN_CLICKED(k_NDlgScaling::IdConnectLeft, EvConnectLeft),
    EV_BN_CLICKED(k_NDlgScaling::IdConnectRight, EvConnectRight),
    EV_COMMAND(k_NDlgScaling::IdColorButton, CmColor), END_RESPONSE_TABLE;

namespace {

// One set of custom colours for every Scaling page while the library is loaded.
COLORREF g_customColors[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};

// As the casts are unchecked, this factory may be registered for graph descriptors only.
TPropertyPage* NewScalingPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                              k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_NDlgScaling(sheet, static_cast<k_ZoGraphBeschFlop*>(result),
                           static_cast<k_ZoGraphBeschFlop*>(working));
}

const bool g_registered =
    LayoutPages::Register(LayoutPages::KindGraph, LayoutPages::Scaling, NewScalingPage);

}  // namespace

k_NDlgScaling::k_NDlgScaling(TPropertySheet* sheet, k_ZoGraphBeschFlop* result,
                             k_ZoGraphBeschFlop* working)
    : TPropertyPage(sheet, TemplateId, LangGetText("Scaling", 1)),
      K_ZoSSFont(15),
      m_pResult(result),
      m_pWorking(working) {
  m_pAxes = new TListBox(this, IdAxisList);
  m_pColor = new k_ColorControl(this, IdColor);
  m_pMinLabel = new TStatic(this, IdMinLabel);
  m_pMaxLabel = new TStatic(this, IdMaxLabel);
  m_pMin = new TEdit(this, IdMin, 20);
  // The limits are those of a float although the descriptor holds the range as double, so larger
  // magnitudes are refused on entry.
  m_pMin->SetValidator(new TFloatValidator(-FLT_MAX, FLT_MAX, "%.3f"));
  m_pMax = new TEdit(this, IdMax, 20);
  m_pMax->SetValidator(new TFloatValidator(-FLT_MAX, FLT_MAX, "%.3f"));
  m_pMode = new TRadioGroup(this, IdModeGroup);
  // The second argument is the number stored in m_nScaleMode. It does not follow the order of the
  // buttons: manual is 0, automatic 1 and semi-automatic 3.
  m_pMode->AddButton(IdAuto, 1);
  m_pMode->AddButton(IdSemiAuto, 3);
  m_pMode->AddButton(IdManual, 0);
  m_pType = new TRadioGroup(this, IdTypeGroup);
  m_pType->AddButton(IdLin, 0);
  m_pType->AddButton(IdLog, 1);
  m_pNotation = new TRadioGroup(this, IdNotationGroup);
  m_pNotation->AddButton(IdFloat, 0);
  m_pNotation->AddButton(IdExp, 1);
  m_pShortTitle = new TCheckBox(this, IdShortTitle);
  m_pConnectLeft = new TCheckBox(this, IdConnectLeft);
  m_pConnectRight = new TCheckBox(this, IdConnectRight);
}

k_NDlgScaling::~k_NDlgScaling() = default;

bool k_NDlgScaling::EvInitDialog(HWND focus) {
  bool result = TPropertyPage::EvInitDialog(focus);
  // This disabling happens only once, at start-up. The range fields are switched again later,
  // which is why EnableRange asks for the right itself.
  if (!LayoutRules::ScalingEnabled(RightsGraph)) {
    ::EnableWindow(GetHandle(), FALSE);
    for (int id : {IdColorButton, IdShortTitle, IdConnectLeft, IdConnectRight, IdMax, IdMin, IdAuto,
                   IdSemiAuto, IdManual, IdLin, IdLog, IdFloat, IdExp})
      ::EnableWindow(GetDlgItem(id), FALSE);
  }
  SetChildFonts(this);
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdColorButton, "Color"},
               {IdModeGroup, "Scale mode"},
               {IdAuto, "Automatic"},
               {IdSemiAuto, "Semi automatic"},
               {IdManual, "Manual"},
               {IdNotationGroup, "Label notation"},
               {IdFloat, "Floating point"},
               {IdExp, "Exponential"},
               {IdTimeFormat, "Time format"},
               {IdRangeGroup, "Range"},
               {IdMaxLabel, "Max"},
               {IdMinLabel, "Min"},
               {IdTypeGroup, "Scale type"},
               {IdLin, "Lin"},
               {IdLog, "Log"},
               {IdTitleGroup, "Title"},
               {IdShortTitle, "Short title"},
               {IdColorGroup, "Color"},
               {IdConnectGroup, "Axes titles"},
               {IdConnectLeft, "Connect left"},
               {IdConnectRight, "Connect right"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  SetWindowFonts(this, false);
  return result;
}

int k_NDlgScaling::SetActive(TPshNotify& notify) {
  int result = TPropertyPage::SetActive(notify);
  FillAxisList();
  // Selecting a line from code sends no LBN_SELCHANGE, so the fields have to be filled by the
  // explicit call that follows.
  if (m_pAxes->GetCount() > 0) m_pAxes->SetSelIndex(0);
  ShowSelectedAxis();
  // These two flags belong to the graph as a whole, so they are shown here and not with the
  // selected axis.
  m_pConnectLeft->SetCheck(m_pWorking->m_bConnectLeft ? BST_CHECKED : BST_UNCHECKED);
  m_pConnectRight->SetCheck(m_pWorking->m_bConnectRight ? BST_CHECKED : BST_UNCHECKED);
  return result;
}

void k_NDlgScaling::FillAxisList() {
  m_pAxes->ClearList();
  for (const LayoutRules::AxisItem& item :
       LayoutRules::AxisItems(*m_pWorking, LayoutRules::UnitSymbol)) {
    int index = m_pAxes->AddString(item.text.c_str());
    if (index >= 0) m_pAxes->SetItemData(index, item.axis);
  }
}

// Axis 0 is the X axis and 1 to 4 are the Y axes, so 3 leads to m_YAxis[2]. Without a selection,
// or with any other number, the result is null and callers must check for it.
t_AxisDef* k_NDlgScaling::SelectedAxis() {
  int index = m_pAxes->GetSelIndex();
  if (index < 0) return nullptr;
  LPARAM axis = m_pAxes->GetItemData(index);
  if (axis == 0) return &m_pWorking->m_XAxis[0];
  if (axis >= 1 && axis <= 4) return &m_pWorking->m_YAxis[axis - 1];
  return nullptr;
}

void k_NDlgScaling::ShowSelectedAxis() {
  // Recorded even when nothing is selected; the value is then negative and EvAxisSelected skips
  // its check of the fields.
  m_nShownLine = m_pAxes->GetSelIndex();
  if (t_AxisDef* axis = SelectedAxis()) {
    // SetText on an edit field triggers EN_UPDATE. Without this flag StoreRange would write the
    // formatted text back over the exact value, and the radio groups could store values in the
    // same way.
    m_bShowing = true;
    m_pMode->SetValue(unsigned(axis->m_nScaleMode));
    m_pType->SetValue(unsigned(axis->m_nScaleType));
    m_pNotation->SetValue(unsigned(axis->m_nNotation));
    m_pMin->SetText(LayoutRules::RangeText(axis->m_Min).c_str());
    m_pMax->SetText(LayoutRules::RangeText(axis->m_Max).c_str());
    m_pColor->SetColor(TColor(COLORREF(axis->m_Color)));
    m_pShortTitle->SetCheck(axis->m_bShortTitle ? BST_CHECKED : BST_UNCHECKED);
    m_bShowing = false;
  }
  EnableRange();
}

void k_NDlgScaling::EnableRange() {
  HWND automatic = GetDlgItem(IdAuto);
  // Only the automatic mode locks the range; semi-automatic and manual leave it open to input. The
  // right is checked afterwards and overrides either outcome.
  bool editable =
      !(::IsDlgButtonChecked(GetHandle(), IdAuto) == BST_CHECKED && ::IsWindowEnabled(automatic));
  if (!LayoutRules::ScalingEnabled(RightsGraph)) editable = false;
  for (int id : {IdMinLabel, IdMaxLabel, IdMin, IdMax}) ::EnableWindow(GetDlgItem(id), editable);
}

void k_NDlgScaling::EvAxisSelected() {
  const int line = m_pAxes->GetSelIndex();
  // Clicking the line already shown must not refill the fields, as that would discard text still
  // being typed.
  if (line == m_nShownLine) return;
  // The fields still show the axis of the previous line: a range they refuse keeps that line,
  // with the validator's message and the field in view.
  if (m_nShownLine >= 0 && line >= 0) {
    m_pAxes->SetSelIndex(m_nShownLine);
    if (!m_pMax->CanClose() || !m_pMin->CanClose()) return;
    m_pAxes->SetSelIndex(line);
  }
  ShowSelectedAxis();
}

LRESULT k_NDlgScaling::EvRadioGroup(WPARAM w, LPARAM) {
  if (m_bShowing) return 0;
  int group = LOWORD(w);
  if (GetSheet()) GetSheet()->PageChanged(*this);
  t_AxisDef* axis = SelectedAxis();
  // Comes before the null check, so the range fields follow the mode even when no axis is
  // selected.
  if (group == IdModeGroup) EnableRange();
  if (!axis) return 0;
  if (group == IdTypeGroup) axis->m_nScaleType = int32_t(m_pType->GetValue());
  if (group == IdNotationGroup) axis->m_nNotation = int32_t(m_pNotation->GetValue());
  if (group == IdModeGroup) axis->m_nScaleMode = int32_t(m_pMode->GetValue());
  return 0;
}

void k_NDlgScaling::StoreRange(bool min) {
  if (m_bShowing) return;
  t_AxisDef* axis = SelectedAxis();
  if (!axis) return;
  char text[19] = {};
  (min ? m_pMin : m_pMax)->GetText(text, sizeof text);
  double& value = min ? axis->m_Min : axis->m_Max;
  // RangeToStore gets the present value along with the text, so its answer can depend on both.
  value = LayoutRules::RangeToStore(value, text);
}

void k_NDlgScaling::EvShortTitle() {
  if (t_AxisDef* axis = SelectedAxis()) axis->m_bShortTitle = m_pShortTitle->IsChecked() ? 1 : 0;
}
void k_NDlgScaling::EvConnectLeft() { m_pWorking->m_bConnectLeft = m_pConnectLeft->IsChecked(); }
void k_NDlgScaling::EvConnectRight() { m_pWorking->m_bConnectRight = m_pConnectRight->IsChecked(); }

void k_NDlgScaling::CmColor() {
  t_AxisDef* axis = SelectedAxis();
  if (!axis) return;
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetHandle();
  // Thanks to CC_RGBINIT the dialog opens with the axis's present colour. It also writes the
  // user's custom colours back into g_customColors, where they remain for the next call.
  cc.rgbResult = COLORREF(axis->m_Color);
  cc.lpCustColors = g_customColors;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR | CC_ANYCOLOR;
  // Zero means cancelled or failed; the axis and the sheet's changed state then stay as they were.
  if (!::ChooseColorA(&cc)) return;
  if (GetSheet()) GetSheet()->PageChanged(*this);
  axis->m_Color = int32_t(cc.rgbResult);
  m_pColor->SetColor(TColor(cc.rgbResult));
}

bool k_NDlgScaling::KillActive(TPshNotify& notify) {
  // Returning true keeps the page in front. The maximum is checked first, so if both fields are
  // invalid only its message appears.
  if (!m_pMax->IsValid(true) || !m_pMin->IsValid(true)) return true;
  return TPropertyPage::KillActive(notify);
}

int k_NDlgScaling::Apply(TPshNotify& notify) {
  // Done before the assignment so that the result contains the default colours as well.
  m_pWorking->DefaultAxisColor(1);
  *m_pResult = *m_pWorking;
  return TPropertyPage::Apply(notify);
}
