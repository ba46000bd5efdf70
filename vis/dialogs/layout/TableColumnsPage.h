// k_DlgTabelle ("Columns") of the table layout sheet: which quantities the
// table shows as columns, in which order (at most 24), their number format
// and significant digits, and how many leading columns are fixed. Six slots
// show six of the entries; quantities are dragged from the quantity list
// onto the slots, or put in and taken out with the arrow buttons.
#pragma once

#include "TableColumnEntries.h"
#include "ZoSSFont.h"

#include <owl/commctrls.h>
#include <owl/controls.h>
#include <owl/propsheet.h>

#include <vector>

class k_ZoTabBeschFlop;
class k_ZoChanDragList;
struct t_unitquantity;

class k_DlgTabelle : public TPropertyPage, public TDragListEventHandler, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 3000;
  static constexpr int Slots = 6;
  static constexpr int LastFirstEntry = TableColumnEntries::MaxEntries - Slots + 1;  // 19
  enum {
    IdQuantities = 3001,
    IdRemove = 3002,
    IdInsert = 3003,
    IdFormatLabel = 3004,
    IdFixedLabel = 3005,
    IdDigitsLabel = 3006,
    IdExampleLabel = 3007,
    IdScroll = 3008,
    IdFixed = 3010,
    IdQuantityLabel = 3011,
    IdDigits = 3031,   // .. 3036
    IdFormat = 3041,   // .. 3046
    IdSlot = 3051,     // .. 3056
    IdExample = 3061,  // .. 3066
    IdColumn = 3071,   // .. 3076
    IdGroups = 3077,
    IdGroupsLabel = 3078,
    IdQuantitiesLabel = 3079
  };
  enum { CmUnit = 8000, CmQuantitiesUnits = 8001 };

  k_DlgTabelle(TPropertySheet* sheet, k_ZoTabBeschFlop* result, k_ZoTabBeschFlop* working);
  ~k_DlgTabelle() override;

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  bool KillActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;
  virtual void ScrollColumns(uint scrollCode, uint thumbPos);

 protected:
  LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode) override;

 private:
  // Asked before the digits fields show other columns (scrolled, inserted, removed, moved):
  // false, after the validator's message with the field in view, when one refuses its text.
  bool DigitsAccepted();
  void LoadColumns();
  void FillQuantityList();
  void FillFormatCombos();
  void ShowColumns();
  void ShowExample(int slot);
  void StoreColumns();
  void DisableWithoutRight();
  void Changed();
  void SelectSlot(int slot);
  int FirstEntry() const { return m_nFirst; }
  void CmInsertQuantity();
  void CmRemoveColumn();
  void EvGroupChanged();
  void EvHScroll(uint scrollCode, uint thumbPos, HWND hWndCtl);
  void EvContextMenu(HWND childHwnd, int x, int y);
  void CmUnitChoice();
  void CmUnitEditor();
  LRESULT EvLbqChanged(WPARAM w, LPARAM l);
  bool SelectedQuantity(ZoChannelId& channel);

  int m_nFirst = 1;
  TScrollBar* m_pScroll;
  TComboBox* m_pFormat[Slots];
  TEdit* m_pDigits[Slots];
  TEdit* m_pFixed;
  k_ZoChanDragList* m_pQuantities;
  k_ZoChanDragList* m_pColumns[Slots];
  TStatic* m_pExample[Slots];
  TComboBox* m_pGroups;
  int m_nSelectedSlot = 1;
  TableColumnEntries m_Entries;
  k_ZoTabBeschFlop* m_pWorking;
  k_ZoTabBeschFlop* m_pResult;
  t_unitquantity* m_pQuantityRecords = nullptr;
  std::vector<ZoChannelId> m_QuantityIds;
  bool m_bInDrop = false;
  bool m_bShowing = false;  // texts written by the page store nothing
  TPropertySheet* m_pSheet;
  DECLARE_RESPONSE_TABLE(k_DlgTabelle);
};
