/*
 * Edits the three colours of a table directly in the working descriptor. Each colour button goes
 * through ChooseInto, which hands the descriptor's field and the control that displays it to the
 * shared colour dialog helper. Leaving the page therefore needs no store step, and Apply copies
 * the whole working descriptor to the result. The number column box and the font size field are
 * created and filled but hidden, and their contents are not read back here.
 */
#include "TableGeneralPage.h"

#include "ColorControl.h"
#include "LayoutColorDialog.h"
#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"

#include <descriptors/TableDescriptor.h>
#include <language/Language.h>

DEFINE_RESPONSE_TABLE1(k_DlgGenTabelle, TPropertyPage)
EV_BN_CLICKED(k_DlgGenTabelle::IdHeaderButton, CmHeaderColor),
    EV_BN_CLICKED(k_DlgGenTabelle::IdCellButton, CmCellColor),
    EV_BN_CLICKED(k_DlgGenTabelle::IdTextButton, CmTextColor), END_RESPONSE_TABLE;

namespace {

TPropertyPage* NewGeneralPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                              k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_DlgGenTabelle(sheet, static_cast<k_ZoTabBeschFlop*>(result),
                             static_cast<k_ZoTabBeschFlop*>(working));
}

const bool g_registered =
    LayoutPages::Register(LayoutPages::KindTable, LayoutPages::General, NewGeneralPage);

}  // namespace

k_DlgGenTabelle::k_DlgGenTabelle(TPropertySheet* sheet, k_ZoTabBeschFlop* result,
                                 k_ZoTabBeschFlop* working, TModule* module)
    : TPropertyPage(sheet, TemplateId, LangGetText("General", 1), TResId(), module),
      K_ZoSSFont(15),
      m_pWorking(working),
      m_pResult(result) {
  m_pNumberColumn = new TCheckBox(this, IdNumberColumn);
  m_pFontSize = new TEdit(this, IdFontSize, 5);
  m_pHeaderColor = new k_ColorControl(this, IdHeaderColor);
  m_pCellColor = new k_ColorControl(this, IdCellColor);
  m_pTextColor = new k_ColorControl(this, IdTextColor);
}

k_DlgGenTabelle::~k_DlgGenTabelle() = default;

bool k_DlgGenTabelle::EvInitDialog(HWND focus) {
  bool result = TPropertyPage::EvInitDialog(focus);
  // Disabling the page blocks input to its children; the three buttons are disabled as well so
  // that they also look it.
  if (!(RightsTable & PageRules::RightTableGeneral)) {
    ::EnableWindow(GetHandle(), FALSE);
    for (int id : {IdHeaderButton, IdCellButton, IdTextButton})
      ::EnableWindow(GetDlgItem(id), FALSE);
  }
  SetChildFonts(this);
  // Hidden rather than left out, because the texts and values below are still written to these
  // controls.
  for (int id : {IdNumberColumn, IdFontSize, IdMiscGroup, IdFontSizeLabel})
    ::ShowWindow(GetDlgItem(id), SW_HIDE);
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdColorGroup, "Color options"},
               {IdHeaderButton, "Header color"},
               {IdCellButton, "Cell color"},
               {IdTextButton, "Text color"},
               {IdMiscGroup, "Misc"},
               {IdFontSizeLabel, "Font size"},
               {IdNumberColumn, "Number column"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  m_pFontSize->SetText("11");
  // The descriptor keeps its colours as int32_t; the cast hands the same bits on as a COLORREF.
  m_pHeaderColor->SetColor(TColor(COLORREF(m_pWorking->m_TabFixColor)));
  m_pCellColor->SetColor(TColor(COLORREF(m_pWorking->m_TabColor)));
  m_pTextColor->SetColor(TColor(COLORREF(m_pWorking->m_TextColor)));
  m_pNumberColumn->SetCheck(m_pWorking->m_bDataPointColumn ? BST_CHECKED : BST_UNCHECKED);
  return result;
}

// The value is a reference to a field of the working descriptor, so the helper can change it in
// place; the result stays as it was until Apply.
void k_DlgGenTabelle::ChooseInto(int32_t& value, k_ColorControl* field) {
  LayoutColorDialog::ChooseInto(*this, value, field,
                                LayoutColorDialog::CustomColorsOf<k_DlgGenTabelle>());
}

void k_DlgGenTabelle::CmHeaderColor() { ChooseInto(m_pWorking->m_TabFixColor, m_pHeaderColor); }
void k_DlgGenTabelle::CmCellColor() { ChooseInto(m_pWorking->m_TabColor, m_pCellColor); }
void k_DlgGenTabelle::CmTextColor() { ChooseInto(m_pWorking->m_TextColor, m_pTextColor); }

int k_DlgGenTabelle::Apply(TPshNotify& notify) {
  *m_pResult = *m_pWorking;
  return TPropertyPage::Apply(notify);
}
