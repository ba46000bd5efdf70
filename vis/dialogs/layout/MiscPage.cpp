/*
 * Runs the property page for a graph's grids, plot margins and area colours. Two descriptors of
 * the same type pass through it: handlers write each choice into m_pWorking, ShowValues brings the
 * controls in line with it, and Apply assigns it as a whole to m_pResult. One number,
 * m_nGridYAxis, holds both whether the Y grid is on and which axis it uses, with PageRules
 * translating it. ApplyRights has to run after code that enables controls, because it only ever
 * disables.
 */
#include "MiscPage.h"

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

// The margin fields and their up-downs are reached as a base id plus 0 to 3. The handlers listed
// here must keep the order left, top, right, bottom, since each passes its fixed index on to
// Margin.
DEFINE_RESPONSE_TABLE1(k_NDlgMisc, TPropertyPage)
EV_BN_CLICKED(k_NDlgMisc::IdXGrid, EvXGrid), EV_BN_CLICKED(k_NDlgMisc::IdXMinor, EvXMinor),
    EV_BN_CLICKED(k_NDlgMisc::IdYMinor, EvYMinor), EV_BN_CLICKED(k_NDlgMisc::IdYEnable, EvYEnable),
    EV_BN_CLICKED(k_NDlgMisc::IdXColorButton, CmXColor),
    EV_BN_CLICKED(k_NDlgMisc::IdYColorButton, CmYColor),
    EV_BN_CLICKED(k_NDlgMisc::IdPlotColorButton, CmPlotColor),
    EV_BN_CLICKED(k_NDlgMisc::IdFrameColorButton, CmFrameColor),
    EV_REGISTERED(TRadioGroup::MessageName, EvRadioGroup),
    EV_EN_KILLFOCUS(k_NDlgMisc::IdLeft, EvLeftKill),
    EV_EN_KILLFOCUS(k_NDlgMisc::IdLeft + 1, EvTopKill),
    EV_EN_KILLFOCUS(k_NDlgMisc::IdLeft + 2, EvRightKill),
    EV_EN_KILLFOCUS(k_NDlgMisc::IdLeft + 3, EvBottomKill),
    EV_UDN_DELTAPOS(k_NDlgMisc::IdLeftUpDown, EvLeftDelta),
    EV_UDN_DELTAPOS(k_NDlgMisc::IdLeftUpDown + 1, EvTopDelta),
    EV_UDN_DELTAPOS(k_NDlgMisc::IdLeftUpDown + 2, EvRightDelta),
    EV_UDN_DELTAPOS(k_NDlgMisc::IdLeftUpDown + 3, EvBottomDelta), END_RESPONSE_TABLE;

namespace {

// The downcasts are unchecked. They rely on the registration under KindGraph below, so that both
// descriptors really are graph descriptors.
TPropertyPage* NewMiscPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                           k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_NDlgMisc(sheet, static_cast<k_ZoGraphBeschFlop*>(result),
                        static_cast<k_ZoGraphBeschFlop*>(working));
}

// The constant exists for the side effect of its initialiser, which registers the factory during
// static initialisation, before any dialog is opened.
const bool g_registered =
    LayoutPages::Register(LayoutPages::KindGraph, LayoutPages::GridGraph, NewMiscPage);

}  // namespace

k_NDlgMisc::k_NDlgMisc(TPropertySheet* sheet, k_ZoGraphBeschFlop* result,
                       k_ZoGraphBeschFlop* working)
    : TPropertyPage(sheet, TemplateId, LangGetText("Grid + Graph", 1)),
      K_ZoSSFont(15),
      m_pResult(result),
      m_pWorking(working) {
  // The values 1 to 4 are the axis numbers themselves, so the group's value can go into
  // m_nGridYAxis without conversion.
  m_pYAxis = new TRadioGroup(this, IdGridGroup);
  m_pYAxis->AddButton(IdY1, 1);
  m_pYAxis->AddButton(IdY2, 2);
  m_pYAxis->AddButton(IdY3, 3);
  m_pYAxis->AddButton(IdY4, 4);
  m_pXGrid = new TCheckBox(this, IdXGrid);
  m_pXMinor = new TCheckBox(this, IdXMinor);
  m_pYMinor = new TCheckBox(this, IdYMinor);
  m_pYEnable = new TCheckBox(this, IdYEnable);
  m_pXColor = new k_ColorControl(this, IdXGridColor);
  m_pYColor = new k_ColorControl(this, IdYGridColor);
  m_pPlotColor = new k_ColorControl(this, IdPlotColor);
  m_pFrameColor = new k_ColorControl(this, IdFrameColor);
  // The loop index is the side number used throughout the page: 0 left, 1 top, 2 right, 3 bottom.
  // For example, side 2 gets the edit field IdLeft + 2 = 1437 and the up-down 1441.
  for (int side = 0; side < 4; ++side) {
    m_pMargin[side] = new TEdit(this, IdLeft + side, 4);
    m_pMargin[side]->SetValidator(
        new TypedNumber::RangeValidator(PageRules::MarginMin, PageRules::MarginMax));
    m_pMarginUpDown[side] = new TUpDown(this, IdLeftUpDown + side, m_pMargin[side]);
  }
}

k_NDlgMisc::~k_NDlgMisc() = default;

bool k_NDlgMisc::EvInitDialog(HWND focus) {
  // The base class goes first because it connects the control objects with their windows, which
  // the following calls need.
  bool result = TPropertyPage::EvInitDialog(focus);
  ApplyRights();
  SetChildFonts(this);
  // The English words are keys for LangGetText, and the field shows what that returns. Several
  // controls share a key, such as the three colour buttons.
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdGridGroup, "Grid"},
               {IdXGrid, "X-Axis"},
               {IdXMinor, "Minor Grid"},
               {IdXColorButton, "Color"},
               {IdYEnable, "Y enable"},
               {IdYMinor, "Minor Grid"},
               {IdY1, "Y1-Axis"},
               {IdY3, "Y3-Axis"},
               {IdY2, "Y2-Axis"},
               {IdY4, "Y4-Axis"},
               {IdYColorButton, "Color"},
               {IdGraphGroup, "Graph"},
               {IdPlotAreaGroup, "Plot area"},
               {IdLeftLabel, "Left"},
               {IdLeftLabel + 1, "Top"},
               {IdLeftLabel + 2, "Right"},
               {IdLeftLabel + 3, "Bottom"},
               {IdPlotColorButton, "Color"},
               {IdFrameGroup, "Frame area"},
               {IdFrameColorButton, "Color"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  ShowValues();
  return result;
}

int k_NDlgMisc::SetActive(TPshNotify& notify) {
  int result = TPropertyPage::SetActive(notify);
  // The fields are refreshed at every activation, so changes made to the working descriptor while
  // another page was in front become visible.
  ShowValues();
  return result;
}

// Returns a reference into the working descriptor, so the same method serves for reading and for
// storing. Any index other than 0, 1 or 2 ends up at the bottom margin, so callers must stay
// within 0 to 3.
float& k_NDlgMisc::Margin(int side) {
  switch (side) {
    case 0:
      return m_pWorking->m_MarginLeft;
    case 1:
      return m_pWorking->m_MarginTop;
    case 2:
      return m_pWorking->m_MarginRight;
    default:
      return m_pWorking->m_MarginBelow;
  }
}

void k_NDlgMisc::ShowValues() {
  const k_ZoGraphBeschFlop& w = *m_pWorking;
  m_pXGrid->SetCheck(w.m_nGridX >= 1 ? BST_CHECKED : BST_UNCHECKED);
  m_pXMinor->SetCheck(w.m_bMinorGridX ? BST_CHECKED : BST_UNCHECKED);
  m_pYMinor->SetCheck(w.m_bMinorGridY ? BST_CHECKED : BST_UNCHECKED);
  m_pYEnable->SetCheck(w.m_nGridYAxis >= 1 ? BST_CHECKED : BST_UNCHECKED);
  // YGridAxis receives the raw number even when the grid is off. If it yields 0, the selector
  // keeps its present button.
  if (int axis = PageRules::YGridAxis(w.m_nGridYAxis)) m_pYAxis->SetValue(unsigned(axis));
  for (int id = IdY1; id <= IdY4; ++id) ::EnableWindow(GetDlgItem(id), w.m_nGridYAxis >= 1);
  m_pXColor->SetColor(TColor(COLORREF(w.m_GridXColor)));
  m_pYColor->SetColor(TColor(COLORREF(w.m_GridYColor)));
  m_pPlotColor->SetColor(TColor(COLORREF(w.m_GrafColor)));
  m_pFrameColor->SetColor(TColor(COLORREF(w.m_GrafWinColor)));
  for (int side = 0; side < 4; ++side) {
    // Base and range are set before the value is shown, because an up-down control limits a new
    // position to the range it has at that moment.
    m_pMarginUpDown[side]->SetBase(10);
    m_pMarginUpDown[side]->SetRange(PageRules::MarginMin, PageRules::MarginMax);
    TypedNumber::Show(*m_pMargin[side], *m_pMarginUpDown[side],
                      PageRules::MarginPercent(Margin(side)));
  }
  // Must stay last: the axis buttons may have been enabled above, and a user without the right
  // must find them disabled again.
  ApplyRights();
}

// With the right present nothing happens, and nothing is enabled either. Without it the controls
// are disabled one by one as well as the page, since Windows does not grey the children of a
// disabled parent.
void k_NDlgMisc::ApplyRights() {
  if (RightsGraph & PageRules::RightGridGraph) return;
  ::EnableWindow(GetHandle(), FALSE);
  for (int id : {IdY1, IdY2, IdY3, IdY4, IdXColorButton, IdYColorButton, IdPlotColorButton,
                 IdFrameColorButton, IdXGrid, IdXMinor, IdYMinor, IdYEnable})
    ::EnableWindow(GetDlgItem(id), FALSE);
  for (int side = 0; side < 4; ++side) {
    ::EnableWindow(GetDlgItem(IdLeft + side), FALSE);
    ::EnableWindow(GetDlgItem(IdLeftUpDown + side), FALSE);
  }
}

void k_NDlgMisc::Changed() {
  // Tells the sheet that the page has unsaved changes, which makes its Apply button available.
  if (GetSheet()) GetSheet()->PageChanged(*this);
}

void k_NDlgMisc::EvXGrid() {
  Changed();
  // A click reduces the stored number to 1 or 0, although ShowValues takes any value from 1
  // upwards as checked.
  m_pWorking->m_nGridX = m_pXGrid->IsChecked() ? 1 : 0;
}

void k_NDlgMisc::EvXMinor() {
  Changed();
  m_pWorking->m_bMinorGridX = m_pXMinor->IsChecked();
}

void k_NDlgMisc::EvYMinor() {
  Changed();
  m_pWorking->m_bMinorGridY = m_pYMinor->IsChecked();
}

void k_NDlgMisc::EvYEnable() {
  Changed();
  int axis = int(m_pYAxis->GetValue());
  bool enable = m_pYEnable->IsChecked();
  if (enable) {
    // The number is stored before the selector is moved. Should SetValue raise EvRadioGroup, that
    // handler finds the same axis already stored and returns.
    m_pWorking->m_nGridYAxis = PageRules::YGridEnabled(axis);
    // The selector shows the axis the grid now uses.
    if (axis != m_pWorking->m_nGridYAxis) m_pYAxis->SetValue(unsigned(m_pWorking->m_nGridYAxis));
  } else {
    // The selected axis is passed along here too, so what is stored for a grid that is off can
    // depend on it.
    m_pWorking->m_nGridYAxis = PageRules::YGridDisabled(axis);
  }
  for (int id = IdY1; id <= IdY4; ++id) ::EnableWindow(GetDlgItem(id), enable);
  ApplyRights();
}

LRESULT k_NDlgMisc::EvRadioGroup(WPARAM w, LPARAM) {
  // The low word names the group that reports. While the Y grid is off a selection is not stored;
  // EvYEnable reads the selector once the grid is switched on.
  if (LOWORD(w) != IdGridGroup || !m_pYEnable->IsChecked()) return 0;
  int32_t axis = int32_t(m_pYAxis->GetValue());
  // With axis 2 stored, choosing 4 stores 4; a further message for 4 ends here and does not mark
  // the page as changed again.
  if (axis < 1 || axis == m_pWorking->m_nGridYAxis) return 0;
  Changed();
  m_pWorking->m_nGridYAxis = axis;
  return 0;
}

void k_NDlgMisc::StoreMarginText(int side) {
  std::string text;
  // An unedited field stores nothing, so merely passing through it cannot replace the exact margin
  // with the whole percent on display.
  if (!TypedNumber::Edited(*m_pMargin[side], text)) return;
  Changed();
  // Stored as typed and left in the field as typed: its validator refuses a percent out of
  // range when the page is left.
  Margin(side) = PageRules::MarginFraction(PageRules::ParseInteger(text.c_str()));
}

bool k_NDlgMisc::StoreMarginStep(int side, NMUPDOWN& change) {
  // The notification arrives before the control moves: iPos is the present position and iDelta the
  // intended step, so 15 and 1 give 16.
  Changed();
  Margin(side) = PageRules::MarginStepFraction(change.iPos + change.iDelta);
  // What the up-down shows once it moved.
  TypedNumber::ShowText(*m_pMargin[side], PageRules::MarginPercent(Margin(side)));
  return false;  // the up-down moves
}

void k_NDlgMisc::ChooseInto(int32_t& value, k_ColorControl* field) {
  // The reference lets one routine serve all four colours. The set of custom colours is chosen by
  // this class as template argument.
  LayoutColorDialog::ChooseInto(*this, value, field,
                                LayoutColorDialog::CustomColorsOf<k_NDlgMisc>());
}

void k_NDlgMisc::CmXColor() { ChooseInto(m_pWorking->m_GridXColor, m_pXColor); }
void k_NDlgMisc::CmYColor() { ChooseInto(m_pWorking->m_GridYColor, m_pYColor); }
void k_NDlgMisc::CmPlotColor() { ChooseInto(m_pWorking->m_GrafColor, m_pPlotColor); }
void k_NDlgMisc::CmFrameColor() { ChooseInto(m_pWorking->m_GrafWinColor, m_pFrameColor); }

int k_NDlgMisc::Apply(TPshNotify& notify) {
  // A margin typed and confirmed with Enter has not lost the focus yet.
  for (int side = 0; side < 4; ++side) StoreMarginText(side);
  // The defaults are applied to the working descriptor before the assignment, so the result
  // receives them too and both end up equal.
  m_pWorking->DefaultGrid(1);
  m_pWorking->DefaultGrafColor(1);
  *m_pResult = *m_pWorking;
  return TPropertyPage::Apply(notify);
}
