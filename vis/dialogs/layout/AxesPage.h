// k_NDlgAxes ("Axes"): which quantities the graph plots and on which axis.
// Every Y quantity on a Y axis is a curve of the working copy, plotted
// against an X quantity; the page keeps the curve vector in step with its
// axis lists, will not be left while no curve lies on both axes, and drops
// the incomplete curves when it is left. It also edits the graph title and
// opens the units library's unit dialogs from a context menu.
#pragma once

#include "ZoSSFont.h"

#include <norax/ZoChannelId.h>
#include <owl/commctrls.h>
#include <owl/controls.h>
#include <owl/propsheet.h>

#include <list>
#include <vector>

class k_ZoGraphBeschFlop;
class k_VisDlgPropertySheet;
class k_ZoExtDragList;
class k_ZoAx_QuanList;
class TRadioGroup;
struct t_unitquantity;

class k_NDlgAxes : public TPropertyPage, public TDragListEventHandler, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 1700;
  enum {
    IdQuantities = 1701,
    IdY1 = 1706,
    IdY2 = 1707,
    IdY3 = 1708,
    IdY4 = 1709,
    IdX = 1710,
    IdY3Button = 1711,
    IdY2Button = 1712,
    IdY4Button = 1713,
    IdY1Button = 1714,
    IdXButton = 1715,
    IdTitle = 1716,
    IdRemove = 1718,
    IdAdd = 1719,
    IdAxisSelector = 1720,
    IdTitleLabel = 1721,
    IdGroups = 1722,
    IdGroupsLabel = 1723,
    IdQuantitiesLabel = 1724,
    CmUnitChoice = 8000,
    CmQuantitiesEditor = 8001
  };
  static constexpr int TitleLimit = 1024;  // with the terminating zero

  k_NDlgAxes(k_VisDlgPropertySheet* sheet, k_ZoGraphBeschFlop* result, k_ZoGraphBeschFlop* working);
  ~k_NDlgAxes() override;

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  bool KillActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;

 private:
  void Refresh();
  void FillGroups();
  void FillQuantities();
  void ListAxes(bool initial);
  // The axis list of index 1..5, null otherwise.
  k_ZoAx_QuanList* AxisList(int index) const;
  // Entries of the axis lists carry channel ids the page owns; an entry that
  // carries another address (a quantity dropped onto X) gets its own copy.
  ZoChannelId* Keep(const ZoChannelId& channel);
  void OwnAxisEntries();
  void ForgetUnusedChannels();

  LRESULT EvChanged(WPARAM w, LPARAM l);
  LRESULT EvUpdate(WPARAM w, LPARAM l);
  void CmAdd();
  void CmRemove();
  void FocusAxis(int listId);
  void EvFocusY1() { FocusAxis(IdY1); }
  void EvFocusY2() { FocusAxis(IdY2); }
  void EvFocusY3() { FocusAxis(IdY3); }
  void EvFocusY4() { FocusAxis(IdY4); }
  void EvFocusX() { FocusAxis(IdX); }
  void EvGroupChanged();
  void EvTitleChanged();
  void EvContextMenu(HWND child, int x, int y);
  void CmUnit();
  void CmQuantities();
  void Changed();

  k_VisDlgPropertySheet* m_pSheet;
  k_ZoGraphBeschFlop* m_pResult;
  k_ZoGraphBeschFlop* m_pWorking;
  bool m_bSingleX;
  k_ZoExtDragList* m_pQuantities;
  k_ZoAx_QuanList* m_pAxes[5];  // Y1..Y4, X
  TRadioGroup* m_pAxisSelector;
  TEdit* m_pTitle;
  TComboBox* m_pGroups;
  t_unitquantity* m_pRecords = nullptr;
  int m_nRecords = 0;
  std::vector<ZoChannelId> m_QuantityIds;
  std::list<ZoChannelId> m_Channels;  // stable addresses for the axis entries
  uint16_t m_nContextQuantity = 0;
  bool m_bFilling = false;  // texts the page writes itself store nothing
  DECLARE_RESPONSE_TABLE(k_NDlgAxes);
};
