// k_DlgTabQuan ("Quantities"): the user picks the quantity of a table column
// from the quantities of one of the units library's filters, or none ("----").
// The list's context menu opens the units library's own unit dialogs.
#pragma once

#include "ZoSSFont.h"

#include <norax/ZoChannelId.h>
#include <owl/controls.h>
#include <owl/dialog.h>
#include <owl/gdiobject.h>

struct t_unitquantity;

class k_DlgTabQuan : public TDialog, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 10000;
  enum { IdList = 10001, IdFilter = 10002, CmUnitId = 8000, CmUnitEditId = 8001 };

  // On IDOK the chosen channel identity is written into result; quantity 0 means none.
  k_DlgTabQuan(TWindow* parent, int resourceId, ZoChannelId& result, TModule* module = nullptr);
  ~k_DlgTabQuan() override;

  bool EvInitDialog(HWND focus) override;
  // No selection makes any close a cancel; IDOK copies the chosen channel.
  void CloseWindow(int retVal = IDCANCEL) override;

  void EvFilterChanged();
  void FillQuantities();
  void CmUnit();
  void CmUnitEdit();
  void CmOk() { CloseWindow(IDOK); }
  void EvContextMenu(HWND child, int x, int y);

 private:
  void FreeQuantities();
  TListBox* m_pList;
  TComboBox* m_pFilter;
  ZoChannelId* m_pChannels = nullptr;
  t_unitquantity* m_pQuantities = nullptr;
  int m_nCount = 0;
  ZoChannelId* m_pResult;
  bool m_bFirstContextMenu = true;
  DECLARE_RESPONSE_TABLE(k_DlgTabQuan);
};
