// k_DlgGenTabelle ("General"): the header, cell and text colours of a table.
#pragma once

#include "ZoSSFont.h"

#include <owl/controls.h>
#include <owl/propsheet.h>

class k_ZoTabBeschFlop;
class k_ColorControl;

class k_DlgGenTabelle : public TPropertyPage, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 2000;
  // The numbers have to match the controls of dialog template 2000. The three buttons are not
  // consecutive (2104, 102, 103), so loops over them list the ids one by one.
  enum {
    IdCellColor = 2101,
    IdHeaderColor = 2102,
    IdTextColor = 2103,
    IdHeaderButton = 2104,
    IdFontSizeLabel = 2105,
    IdFontSize = 2106,
    IdNumberColumn = 2107,
    IdMiscGroup = 2108,
    IdColorGroup = 2109,
    IdCellButton = 102,
    IdTextButton = 103
  };

  k_DlgGenTabelle(TPropertySheet* sheet, k_ZoTabBeschFlop* result, k_ZoTabBeschFlop* working,
                  TModule* module = nullptr);
  ~k_DlgGenTabelle() override;

  bool EvInitDialog(HWND focus) override;
  int Apply(TPshNotify& notify) override;
  void CmHeaderColor();
  void CmCellColor();
  void CmTextColor();

 private:
  void ChooseInto(int32_t& value, k_ColorControl* field);

  // The page edits m_pWorking and writes m_pResult in Apply; it deletes neither, so both have to
  // outlive it.
  k_ZoTabBeschFlop* m_pWorking;
  k_ZoTabBeschFlop* m_pResult;
  TCheckBox* m_pNumberColumn;
  TEdit* m_pFontSize;
  k_ColorControl* m_pHeaderColor;
  k_ColorControl* m_pCellColor;
  k_ColorControl* m_pTextColor;
  DECLARE_RESPONSE_TABLE(k_DlgGenTabelle);
};
