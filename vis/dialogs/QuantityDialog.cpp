/*
 * Fills a list box with the quantities of the units library's current filter and hands the picked
 * one back to the caller as a channel identity. FillQuantities builds an array of identities
 * beside the library's array and hangs a pointer into it on each quantity row, so CloseWindow and
 * CmUnit read the choice from the row itself. That array must therefore live as long as its rows
 * are read; a filter change replaces array and rows together.
 */
#include "QuantityDialog.h"

#include <language/Language.h>
#include <units/Units.h>

#include <cstring>
#include <vector>

DEFINE_RESPONSE_TABLE1(k_DlgTabQuan, TDialog)
EV_COMMAND(IDOK, CmOk), EV_LBN_DBLCLK(k_DlgTabQuan::IdList, CmOk),
    EV_CBN_SELCHANGE(k_DlgTabQuan::IdFilter, EvFilterChanged),
    EV_COMMAND(k_DlgTabQuan::CmUnitId, CmUnit),
    EV_COMMAND(k_DlgTabQuan::CmUnitEditId, CmUnitEdit), EV_WM_CONTEXTMENU, END_RESPONSE_TABLE;

k_DlgTabQuan::k_DlgTabQuan(TWindow* parent, int resourceId, ZoChannelId& result, TModule* module)
    : TDialog(parent, resourceId, module), K_ZoSSFont(15), m_pResult(&result) {
  m_pList = new TListBox(this, IdList);
  m_pFilter = new TComboBox(this, IdFilter);
}

k_DlgTabQuan::~k_DlgTabQuan() { FreeQuantities(); }

// The quantity array comes from the units library and goes back through UnitDeleteArray, while the
// channels are the dialog's own. Nulling both lets the next fill or the destructor call this
// again.
void k_DlgTabQuan::FreeQuantities() {
  delete[] m_pChannels;
  m_pChannels = nullptr;
  if (m_pQuantities) UnitDeleteArray(m_pQuantities);
  m_pQuantities = nullptr;
  m_nCount = 0;
}

bool k_DlgTabQuan::EvInitDialog(HWND focus) {
  bool result = TDialog::EvInitDialog(focus);
  SetWindowText(LangGetText("Quantities", 1));
  m_pList->SendMessage(WM_SETFONT, WPARAM(HFONT(GetFont(false)->GetHandle())), FALSE);
  std::vector<char> names(20000);
  UnitGetFilterEntries(names.data(), int(names.size()));
  // The names lie one after another, each ended by a null, and an empty name ends them. The row
  // number serves as filter index here and in EvFilterChanged, so the combo must keep the
  // library's order.
  for (const char* name = names.data(); *name && name < names.data() + names.size();
       name += std::strlen(name) + 1)
    m_pFilter->AddString(LangGetText(name, 1));
  m_pFilter->SetSelIndex(UnitGetFilterIndex());
  FillQuantities();
  return result;
}

void k_DlgTabQuan::EvFilterChanged() {
  if (UnitSetFilterIndex(m_pFilter->GetSelIndex())) FillQuantities();
}

void k_DlgTabQuan::FillQuantities() {
  FreeQuantities();
  UnitGetAllFilterQuantities(&m_pQuantities, &m_nCount);
  if (!m_pQuantities) m_nCount = 0;
  m_pChannels = new ZoChannelId[size_t(m_nCount > 0 ? m_nCount : 1)];
  for (int i = 0; i < m_nCount; ++i) {
    const t_unitquantity& q = m_pQuantities[i];
    ZoChannelId& c = m_pChannels[i];
    c.m_nIndex = int16_t(q.qualifierWord);
    c.m_nQuantity = q.quantity;
    c.m_nSubQuantity = uint8_t(q.subQuantity & 0xFF);
    c.m_nQualifier = q.qualifierByte;
    c.m_nClass = q.qualifierLong;
  }
  m_pList->ClearList();
  m_pList->AddString("----");
  for (int i = 0; i < m_nCount; ++i) {
    int at = m_pList->AddString(m_pQuantities[i].name);
    // The pointer travels with its row, so it stays right even if the list box sorts. The "----"
    // row gets none and reads back as null.
    if (at >= 0) m_pList->SetItemData(at, LPARAM(&m_pChannels[i]));
  }
}

void k_DlgTabQuan::CloseWindow(int retVal) {
  int selected = m_pList->GetSelIndex();
  if (selected < 0) retVal = IDCANCEL;
  if (retVal == IDOK) {
    auto* chosen = reinterpret_cast<const ZoChannelId*>(m_pList->GetItemData(selected));
    // Stands in for the null of the "----" row: quantity 0 with class 4.
    ZoChannelId none;
    none.m_nIndex = 0;
    none.m_nQuantity = 0;
    none.m_nSubQuantity = 0;
    none.m_nQualifier = 0;
    none.m_nClass = 4;
    const ZoChannelId& from = chosen ? *chosen : none;
    m_pResult->m_nIndex = from.m_nIndex;
    m_pResult->m_nQuantity = from.m_nQuantity;
    m_pResult->m_nSubQuantity = from.m_nSubQuantity;
    m_pResult->m_nQualifier = from.m_nQualifier;
    m_pResult->m_nClass = from.m_nClass;
  }
  TDialog::CloseWindow(retVal);
}

void k_DlgTabQuan::EvContextMenu(HWND child, int x, int y) {
  if (m_bFirstContextMenu) {
    m_bFirstContextMenu = false;
    return;
  }
  if (child != m_pList->HWindow) return;
  bool unit = UnitHasPrivilege(0x10) && m_pList->GetSelIndex() >= 0;
  bool edit = UnitHasPrivilege(0x01);
  if (!unit && !edit) return;
  HMENU menu = CreatePopupMenu();
  if (unit) AppendMenuA(menu, MF_STRING, CmUnitId, LangGetText("Unit ...", 1));
  if (edit) AppendMenuA(menu, MF_STRING, CmUnitEditId, LangGetText("Quantities / Units...", 1));
  // Without TPM_RETURNCMD the choice arrives as a WM_COMMAND at this dialog, where the response
  // table leads it to CmUnit or CmUnitEdit.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, HWindow, nullptr);
  DestroyMenu(menu);
}

void k_DlgTabQuan::CmUnit() {
  int selected = m_pList->GetSelIndex();
  if (selected < 0) return;
  auto* chosen = reinterpret_cast<const ZoChannelId*>(m_pList->GetItemData(selected));
  HWND owner = Parent ? Parent->HWindow : nullptr;
  if (chosen) UnitOpenSelectUnitDlg(chosen->m_nQuantity, owner);
}

void k_DlgTabQuan::CmUnitEdit() { UnitEdit(Parent ? Parent->HWindow : nullptr); }
