// k_DlgTemplate ("Templates"): the first page of both layout sheets. Lists
// the layout files of the template folder (".gds" for a graph, ".tds" for a
// table), loads one into the layout being edited, saves that layout as a new
// template and deletes templates.
#pragma once

#include "ZoSSFont.h"

#include <owl/controls.h>
#include <owl/propsheet.h>

#include <cstdint>

class k_ZoVisDataFlop;

class k_DlgTemplate : public TPropertyPage {
 public:
  static constexpr int TemplateId = 1600;
  enum {
    IdTitle = 1601,
    IdList = 1602,
    IdOpen = 1603,
    IdUnused = 1604,
    IdSave = 1605,
    IdCurrentLabel = 1606,
    IdCurrent = 1607,
    IdDelete = 1608
  };

  // layoutType 1: graph layouts (".gds"); any other: table layouts (".tds").
  k_DlgTemplate(TPropertySheet* sheet, k_ZoVisDataFlop* result, k_ZoVisDataFlop* working,
                uint16_t layoutType, TModule* module = nullptr);
  ~k_DlgTemplate() override;

  bool EvInitDialog(HWND focus) override;
  virtual void FillList();
  virtual void OpenTemplate();
  void CmSaveAsTemplate();
  void CmDelete();

 private:
  // The full path of the selected template; false when none is selected.
  bool SelectedPath(std::string& name, std::string& path);

  K_ZoSSFont m_Font;
  k_ZoVisDataFlop* m_pResult;
  k_ZoVisDataFlop* m_pWorking;
  char m_szFolder[260] = {};
  TComboBox* m_pList;
  TButton* m_pOpen;
  TButton* m_pSave;
  TStatic* m_pCurrent;
  uint16_t m_nLayoutType;
  DECLARE_RESPONSE_TABLE(k_DlgTemplate);
};
