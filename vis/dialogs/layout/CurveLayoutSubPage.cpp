/*
 * Shows the layout of the curves chosen in the data page's tree and writes each change straight
 * into the working copy. ShowCurveLayout reads the selection into m_nFile and m_nCurve and fills
 * the controls; the handlers then pass their values to Store, which relies on those two members.
 * Values that differ between the curves appear as neutral, unselected or 0, and they are replaced
 * only when the user changes that control. Typed numbers take a longer way: they are stored when
 * the field loses the focus or when CommitTyped is called.
 */
#include "CurveLayoutSubPage.h"

#include "ColorControl.h"
#include "LayoutRules.h"
#include "LibrarySettings.h"
#include "OwnComboBoxes.h"
#include "RadioGroup.h"
#include "TypedNumber.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <owl/commctrls.h>
#include <owl/validate.h>

#include <commdlg.h>

#include <algorithm>
#include <cstdio>

using namespace LayoutRules;

// The radio buttons' own clicks go to Nothing; a change of the symbol style is stored when the
// group's registered message reaches EvFillChanged.
DEFINE_RESPONSE_TABLE1(k_NDlgSubLayout, TTabCtrlPage)
EV_BN_CLICKED(k_NDlgSubLayout::IdSymbolColorButton, CmSymbolColor),
    EV_BN_CLICKED(k_NDlgSubLayout::IdLineColorButton, CmLineColor),
    EV_CBN_SELCHANGE(k_NDlgSubLayout::IdSymbol, EvSymbolChange),
    EV_CBN_SELCHANGE(k_NDlgSubLayout::IdLineStyle, EvLineStyleChange),
    EV_BN_CLICKED(k_NDlgSubLayout::IdFilled, Nothing),
    EV_BN_CLICKED(k_NDlgSubLayout::IdEmpty, Nothing),
    EV_BN_CLICKED(k_NDlgSubLayout::IdEmptyDot, Nothing),
    EV_REGISTERED(TRadioGroup::MessageName, EvFillChanged),
    EV_EN_KILLFOCUS(k_NDlgSubLayout::IdSize, EvSizeKillFocus),
    EV_UDN_DELTAPOS(k_NDlgSubLayout::IdSizeUpDown, EvSizeDelta),
    EV_EN_KILLFOCUS(k_NDlgSubLayout::IdWidth, EvWidthKillFocus),
    EV_UDN_DELTAPOS(k_NDlgSubLayout::IdWidthUpDown, EvWidthDelta),
    EV_BN_CLICKED(k_NDlgSubLayout::IdSameColor, CmSameColor), END_RESPONSE_TABLE;

namespace {

// One set of custom colours for every colour dialog of this sub-page in the process.
COLORREF g_customColors[16] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
    RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
    RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};

// A colour that is absent or differs between the curves is shown as NeutralColor.
TColor Shown(const Common& c) {
  return TColor(COLORREF(c.has && !c.mixed ? c.value : NeutralColor));
}
// An index of -1 makes CB_SETCURSEL clear the selection, so a mixed value does not look like a
// chosen one.
int ShownIndex(const Common& c) { return c.has && !c.mixed ? c.value : -1; }
int ShownNumber(const Common& c) { return c.has && !c.mixed ? c.value : 0; }

// Reads the leading decimal number, so "12a" gives 12; text that does not start with a number
// gives 0.
int ReadNumber(const char* text) {
  int value = 0;
  return std::sscanf(text, "%d", &value) == 1 ? value : 0;
}

}  // namespace

k_NDlgSubLayout::k_NDlgSubLayout(TWindow* parent, int pageId, k_ZoGraphBeschFlop* working,
                                 const uint16_t* handles, int count)
    : k_NDlgDataSubPage(parent, TemplateId, pageId, working, handles, count) {
  m_pSymbolColor = new k_ColorControl(this, IdSymbolColor);
  m_pLineColor = new k_ColorControl(this, IdLineColor);
  m_pLineStyle = new TStyleComboBox(this, IdLineStyle);
  m_pSymbol = new TSymbolComboBox(this, IdSymbol);
  // Three characters, as on the legend page: a number just out of range can be typed, and the
  // validator says why it is refused.
  m_pSize = new TEdit(this, IdSize, 4);
  m_pSize->SetValidator(new TypedNumber::RangeValidator(SymbolSizeMin, SymbolSizeMax));
  m_pWidth = new TEdit(this, IdWidth, 4);
  m_pWidth->SetValidator(new TypedNumber::RangeValidator(LineWidthMin, LineWidthMax));
  // Each up-down is given its edit field, so both fields must exist before this point.
  m_pSizeUpDown = new TUpDown(this, IdSizeUpDown, m_pSize);
  m_pWidthUpDown = new TUpDown(this, IdWidthUpDown, m_pWidth);
  m_pSameColor = new TCheckBox(this, IdSameColor);
  m_pFill = new TRadioGroup(this, IdFillGroup);
  // The second argument is the value GetValue returns for the button, and it is stored unchanged
  // as the Fill field.
  m_pFill->AddButton(IdFilled, 0);
  m_pFill->AddButton(IdEmpty, 1);
  m_pFill->AddButton(IdEmptyDot, 2);
}

bool k_NDlgSubLayout::EvInitDialog(HWND focus) {
  bool result = TTabCtrlPage::EvInitDialog(focus);
  ApplyRights();
  SetChildFonts(this);
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdFillGroup, "Symbol"},
               {IdShapeLabel, "Shape"},
               {IdSymbolColorButton, "Color"},
               {IdFillLabel, "Style"},
               {IdFilled, "Filled"},
               {IdEmpty, "Empty"},
               {IdEmptyDot, "Empty + dot"},
               {IdSizeLabel, "Size"},
               {IdLineGroup, "Line"},
               {IdLineStyleLabel, "Style"},
               {IdLineColorButton, "Color"},
               {IdWidthLabel, "Width"},
               {IdSameColor, "Use symbol color"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  m_pLineStyle->ClearList();
  // Text, item data and list position all equal the style number, so ShowCurveLayout can select by
  // value and EvLineStyleChange can store the position.
  for (int style = 0; style <= 5; ++style) {
    char text[8];
    std::snprintf(text, sizeof text, "%i", style);
    LRESULT i = m_pLineStyle->SendMessage(CB_ADDSTRING, 0, LPARAM(text));
    m_pLineStyle->SendMessage(CB_SETITEMDATA, WPARAM(i), LPARAM(style));
  }
  m_pSymbol->ClearList();
  // The position in the list is the stored shape number, while the item data holds the string
  // resource's id. Shape 3 is therefore item 3 with the data FirstSymbolId + 3, and changing the
  // order of the items would change what stored shapes mean.
  for (int shape = 0; shape < 10; ++shape) {
    char name[41] = {};
    ::LoadStringA(GetModule()->GetHandle(), TSymbolComboBox::FirstSymbolId + shape, name,
                  sizeof name);
    LRESULT i = m_pSymbol->SendMessage(CB_ADDSTRING, 0, LPARAM(LangGetText(name, 1)));
    m_pSymbol->SendMessage(CB_SETITEMDATA, WPARAM(i),
                           LPARAM(TSymbolComboBox::FirstSymbolId + shape));
  }
  // Base 10 makes the up-down handle its number as decimal.
  m_pSizeUpDown->SendMessage(UDM_SETBASE, 10);
  m_pSizeUpDown->SetRange(SymbolSizeMin, SymbolSizeMax);
  m_pWidthUpDown->SendMessage(UDM_SETBASE, 10);
  m_pWidthUpDown->SetRange(LineWidthMin, LineWidthMax);
  return result;
}

// Also called by the data page with a null notify when another tree node is selected, so the
// controls follow the tree.
int k_NDlgSubLayout::SetActive(TPshNotify* notify) {
  int result = TTabCtrlPage::SetActive(notify);
  ShowCurveLayout();
  return result;
}

// Returns false and leaves the controls as they were when no file is selected. A curve of -1
// stands for the whole file, and the view then holds the values common to its curves.
bool k_NDlgSubLayout::ShowCurveLayout() {
  if (!ReadSelection()) return false;
  LayoutView v = ShowLayout(*m_pWorking, m_nFile, m_nCurve);
  m_pSymbolColor->SetColor(Shown(v.symbolColor));
  m_pLineStyle->SendMessage(CB_SETCURSEL, WPARAM(ShownIndex(v.lineStyle)));
  m_pSymbol->SendMessage(CB_SETCURSEL, WPARAM(ShownIndex(v.shape)));
  // A mixed size or width shows as 0, which the up-downs could not show themselves.
  TypedNumber::Show(*m_pSize, *m_pSizeUpDown, ShownNumber(v.size));
  TypedNumber::Show(*m_pWidth, *m_pWidthUpDown, ShownNumber(v.width));
  m_pFill->SetValue(unsigned(ShownNumber(v.fill)));
  // The line takes the symbol's colour unless the flag says otherwise.
  bool same = !v.sameColor.has || (!v.sameColor.mixed && v.sameColor.value == 1);
  // With the flag at 1 or absent, the box is checked, the line's button is disabled and the line
  // sample repeats the symbol's colour. With the flag at 0 the box is unchecked, and with
  // differing flags it is indeterminate; in both cases the button is enabled and the line's own
  // colour is shown.
  m_pSameColor->SetCheck(same                ? BST_CHECKED
                         : v.sameColor.mixed ? BST_INDETERMINATE
                                             : BST_UNCHECKED);
  ::EnableWindow(GetDlgItem(IdLineColorButton), !same);
  m_pLineColor->SetColor(same ? Shown(v.symbolColor) : Shown(v.lineColor));
  // Needed again here, because the line above may just have enabled the line colour button for a
  // user without the right to change the layout.
  ApplyRights();
  return true;
}

// Only disables, never enables: with the right granted, it leaves the state set by ShowCurveLayout
// alone.
void k_NDlgSubLayout::ApplyRights() {
  if (LayoutEnabled(RightsGraph)) return;
  ::EnableWindow(GetHandle(), FALSE);
  for (int id : {IdFilled, IdEmpty, IdEmptyDot, IdSymbolColorButton, IdLineColorButton, IdSymbol,
                 IdLineStyle, IdSize, IdWidth, IdSameColor})
    ::EnableWindow(GetDlgItem(id), FALSE);
}

// All changes of this sub-page pass through here. The field is a LayoutField handed over as int;
// without a selected file nothing is written.
void k_NDlgSubLayout::Store(int field, int32_t value) {
  if (m_nFile == -1) return;
  StoreLayout(*m_pWorking, m_nFile, m_nCurve, LayoutField(field), value);
}

// Sets the colour only when it returns true; it returns false without a file, without a curve, or
// when the dialog is cancelled.
bool k_NDlgSubLayout::PickColor(bool symbol, COLORREF& color) {
  if (m_nFile == -1) return false;
  // With no curve there is nothing to start from or to colour.
  const k_Curve* source = ColorSource(*m_pWorking, m_nCurve);
  if (!source) return false;
  const t_linedef& style = source->m_FileDefs[m_nFile].m_Style;
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = GetHandle();
  // CC_RGBINIT makes the dialog start from this colour: m_Color2 is the symbol's and m_Color1 the
  // line's.
  cc.rgbResult = COLORREF(symbol ? style.m_Color2 : style.m_Color1);
  cc.lpCustColors = g_customColors;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR | CC_ANYCOLOR;
  if (!::ChooseColorA(&cc)) return false;
  color = cc.rgbResult;
  return true;
}

void k_NDlgSubLayout::CmSymbolColor() {
  COLORREF color;
  if (!PickColor(true, color)) return;
  Store(SymbolColor, int32_t(color));
  m_pSymbolColor->SetColor(TColor(color));
  // While the line uses the symbol's colour, its sample has to change along with it.
  if (m_pSameColor->IsChecked()) m_pLineColor->SetColor(TColor(color));
}

void k_NDlgSubLayout::CmLineColor() {
  COLORREF color;
  if (!PickColor(false, color)) return;
  Store(LineColor, int32_t(color));
  m_pLineColor->SetColor(TColor(color));
}

void k_NDlgSubLayout::EvSymbolChange() {
  int index = int(m_pSymbol->SendMessage(CB_GETCURSEL));
  // CB_GETCURSEL gives -1 while nothing is selected, as with mixed shapes; storing that would
  // overwrite each curve's own shape.
  if (index >= 0) Store(Shape, index);
}

void k_NDlgSubLayout::EvLineStyleChange() {
  int index = int(m_pLineStyle->SendMessage(CB_GETCURSEL));
  if (index >= 0) Store(LineStyle, index);
}

LRESULT k_NDlgSubLayout::EvFillChanged(WPARAM w, LPARAM) {
  // The low word names the group that sent the message, so another group's change is not stored as
  // a symbol style.
  if (LOWORD(w) == IdFillGroup) Store(Fill, int32_t(m_pFill->GetValue()));
  return 0;
}

void k_NDlgSubLayout::EvSizeKillFocus() { StoreTyped(false); }
void k_NDlgSubLayout::EvWidthKillFocus() { StoreTyped(true); }

// Covers a field that still has the focus, for which no kill-focus event has stored the number
// yet.
void k_NDlgSubLayout::CommitTyped() {
  StoreTyped(false);
  StoreTyped(true);
}

void k_NDlgSubLayout::StoreTyped(bool width) {
  // Only a number the user typed is stored: an untouched mixed one keeps every curve's own.
  if (m_nFile == -1) return;
  TEdit& edit = width ? *m_pWidth : *m_pSize;
  std::string text;
  // Edited fills the text only for a field the user changed; otherwise the 0 shown for a mixed
  // value would be stored for every curve.
  if (!TypedNumber::Edited(edit, text)) return;
  // Stored as typed and left in the field as typed; a number out of range is not taken, and
  // its validator refuses it wherever the user leaves the field for.
  Store(width ? LineWidth : SymbolSize, ReadNumber(text.c_str()));
}

bool k_NDlgSubLayout::EvSizeDelta(NMUPDOWN& change) { return StoreStep(false, change); }
bool k_NDlgSubLayout::EvWidthDelta(NMUPDOWN& change) { return StoreStep(true, change); }

bool k_NDlgSubLayout::StoreStep(bool width, NMUPDOWN& change) {
  if (m_nFile == -1) return false;
  // The sum is stored as it comes, also one step beyond the up-down's range, where the control
  // itself stays put; the field shows where the control stands, so it does not count as typed.
  const int sum = change.iPos + change.iDelta;
  Store(width ? LineWidth : SymbolSize, sum);
  const int low = width ? LineWidthMin : SymbolSizeMin, high = width ? LineWidthMax : SymbolSizeMax;
  TypedNumber::ShowText(width ? *m_pWidth : *m_pSize, std::clamp(sum, low, high));
  // Returning false from UDN_DELTAPOS lets the up-down carry out the step itself; true would hold
  // it back.
  return false;
}

void k_NDlgSubLayout::CmSameColor() {
  if (m_nFile == -1) return;
  // Three states in turn as the user clicks: the flag follows the checked state.
  bool same = !m_pSameColor->IsChecked();
  m_pSameColor->SetCheck(same ? BST_CHECKED : BST_UNCHECKED);
  Store(SameColor, same ? 1 : 0);
  ::EnableWindow(GetDlgItem(IdLineColorButton), !same);
  // Reads the stored values back, so the line sample changes between the symbol's colour and the
  // line's own.
  ShowCurveLayout();
}
