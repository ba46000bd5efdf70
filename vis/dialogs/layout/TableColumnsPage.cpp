/*
 * Shows six neighbouring entries of a table's column list in six slots and edits them through a
 * private copy, m_Entries. LoadColumns fills that copy from the working descriptor when the dialog
 * opens and whenever the page is activated; the controls change only the copy. KillActive writes
 * it back, and Apply copies the working descriptor to the result. Slot s, counted from 0, shows
 * entry m_nFirst + s, so code that changes m_nFirst or the order of the entries has to call
 * ShowColumns afterwards, and DigitsAccepted before, since ShowColumns overwrites the digits
 * fields.
 */
#include "TableColumnsPage.h"

#include "ChanDragList.h"
#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"

#include <descriptors/TableDescriptor.h>
#include <language/Language.h>
#include <owl/gdiobject.h>
#include <owl/validate.h>
#include <units/Units.h>

#include <cstdio>
#include <cstring>
#include <string>

DEFINE_RESPONSE_TABLE2(k_DlgTabelle, TPropertyPage, TDragListEventHandler)
EV_CBN_SELCHANGE(k_DlgTabelle::IdGroups, EvGroupChanged),
    EV_EN_CHANGE(k_DlgTabelle::IdFixed, Changed),
    EV_BN_CLICKED(k_DlgTabelle::IdInsert, CmInsertQuantity),
    EV_BN_CLICKED(k_DlgTabelle::IdRemove, CmRemoveColumn), EV_WM_HSCROLL, EV_WM_CONTEXTMENU,
    EV_COMMAND(k_DlgTabelle::CmUnit, CmUnitChoice),
    EV_COMMAND(k_DlgTabelle::CmQuantitiesUnits, CmUnitEditor),
    EV_REGISTERED(k_ZoChanDragList::MessageName, EvLbqChanged), END_RESPONSE_TABLE;

namespace {

TPropertyPage* NewColumnsPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                              k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_DlgTabelle(sheet, static_cast<k_ZoTabBeschFlop*>(result),
                          static_cast<k_ZoTabBeschFlop*>(working));
}

const bool g_registered =
    LayoutPages::Register(LayoutPages::KindTable, LayoutPages::Columns, NewColumnsPage);

// The index is the format code that FillFormatCombos stores as item data and t_chaninfo::format
// holds, so the order is fixed; codes 3 to 5 have no name here.
const char* const kFormats[] = {"Float", "Exp", "Int"};

}  // namespace

// Control ids run on per slot: the third digits field is IdDigits + 2 = 3033. EvCommand and
// EvLbqChanged compute the slot back from the id, so the ranges must stay unbroken.
k_DlgTabelle::k_DlgTabelle(TPropertySheet* sheet, k_ZoTabBeschFlop* result,
                           k_ZoTabBeschFlop* working)
    : TPropertyPage(sheet, TemplateId, LangGetText("Columns", 1)),
      K_ZoSSFont(15),
      m_pWorking(working),
      m_pResult(result),
      m_pSheet(sheet) {
  m_pScroll = new TScrollBar(this, IdScroll);
  for (int s = 0; s < Slots; ++s) {
    m_pFormat[s] = new TComboBox(this, IdFormat + s);
    // An empty slot's field is disabled, and a disabled field is not validated.
    m_pDigits[s] = new TEdit(this, IdDigits + s, 3);
    m_pDigits[s]->SetValidator(
        new TRangeValidator(TableColumnEntries::MinDigits, TableColumnEntries::MaxDigits));
    m_pColumns[s] = new k_ZoChanDragList(this, IdColumn + s, false);
    m_pExample[s] = new TStatic(this, IdExample + s);
  }
  m_pFixed = new TEdit(this, IdFixed, 3);
  m_pFixed->SetValidator(new TRangeValidator(0, TableColumnEntries::MaxEntries));
  m_pQuantities = new k_ZoChanDragList(this, IdQuantities, true);
  m_pGroups = new TComboBox(this, IdGroups);
}

k_DlgTabelle::~k_DlgTabelle() {
  if (m_pQuantityRecords) UnitDeleteArray(m_pQuantityRecords);
}

bool k_DlgTabelle::EvInitDialog(HWND focus) {
  bool result = TPropertyPage::EvInitDialog(focus);
  DisableWithoutRight();
  SetChildFonts(this);
  // The position is the number of the first entry on view; at 19 the slots show entries 19 to 24.
  m_pScroll->SetRange(1, LastFirstEntry);
  m_pScroll->SetPosition(1);
  m_pScroll->SetPageMagnitude(7);
  TFont* font = GetFont(false);
  auto setFont = [&](TWindow* w) {
    if (font) w->SendMessage(WM_SETFONT, WPARAM(HFONT(*font)), TRUE);
  };
  setFont(m_pQuantities);
  for (int s = 0; s < Slots; ++s) {
    setFont(m_pColumns[s]);
    m_pColumns[s]->ClearList();
    m_pColumns[s]->AddString("---");
    char text[8];
    std::snprintf(text, sizeof text, "%d", s + 1);
    ::SetDlgItemTextA(GetHandle(), IdSlot + s, text);
  }
  ::SetDlgItemTextA(GetHandle(), IdInsert, "-->");
  ::SetDlgItemTextA(GetHandle(), IdRemove, "<--");
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdDigitsLabel, "Significant digits"},
               {IdFixedLabel, "Fixed Channels"},
               {IdFormatLabel, "Format"},
               {IdExampleLabel, "Example"},
               {IdQuantityLabel, "Quantity"},
               {IdQuantitiesLabel, "Quantities"},
               {IdGroupsLabel, "Quantity groups"}};
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));
  LoadColumns();
  SelectSlot(1);
  return result;
}

// Loading again replaces m_Entries. Edits survive it because leaving the page has passed through
// KillActive, which stored them.
int k_DlgTabelle::SetActive(TPshNotify& notify) {
  int result = TPropertyPage::SetActive(notify);
  LoadColumns();
  return result;
}

bool k_DlgTabelle::KillActive(TPshNotify& notify) {
  // A field out of its range keeps the page, and nothing is written back.
  if (TPropertyPage::KillActive(notify)) return true;
  StoreColumns();
  return false;
}

// The columns are not stored here: Windows sends PSN_KILLACTIVE to the active page before
// PSN_APPLY, so KillActive has already brought them into the working descriptor.
int k_DlgTabelle::Apply(TPshNotify& notify) {
  *m_pResult = *m_pWorking;
  return TPropertyPage::Apply(notify);
}

void k_DlgTabelle::LoadColumns() {
  // The group names arrive as zero-terminated strings one after another, closed by an empty one.
  // The buffer starts as zeros and is offered one byte short.
  std::vector<char> names(20000, 0);
  UnitGetFilterEntries(names.data(), int(names.size()) - 1);
  m_pGroups->ClearList();
  for (const char* name = names.data(); *name && name < names.data() + names.size();
       name += std::strlen(name) + 1)
    m_pGroups->AddString(LangGetText(name, 1));
  // The combo index serves directly as the filter index, here and in EvGroupChanged, so the box
  // has to keep the names in the order they were delivered.
  m_pGroups->SetSelIndex(UnitGetFilterIndex());
  FillQuantityList();
  FillFormatCombos();
  m_Entries.Load(*m_pWorking);
  char text[16];
  std::snprintf(text, sizeof text, "%d", m_Entries.Fixed());
  m_bShowing = true;
  m_pFixed->SetText(text);
  m_bShowing = false;
  ShowColumns();
}

void k_DlgTabelle::FillQuantityList() {
  if (m_pQuantityRecords) UnitDeleteArray(m_pQuantityRecords);
  m_pQuantityRecords = nullptr;
  int count = 0;
  if (!UnitGetAllFilterQuantities(&m_pQuantityRecords, &count) || !m_pQuantityRecords) count = 0;
  // Sized once for all records, because each list item keeps a pointer to its element as item
  // data. Growing the vector inside the loop could move the elements and leave earlier items with
  // dangling pointers.
  m_QuantityIds.assign(size_t(count), ZoChannelId());
  m_pQuantities->ClearList();
  for (int i = 0; i < count; ++i) {
    const t_unitquantity& q = m_pQuantityRecords[i];
    ZoChannelId& id = m_QuantityIds[size_t(i)];
    id.m_nQuantity = q.quantity;
    id.m_nSubQuantity = uint8_t(q.subQuantity);
    id.m_nIndex = int16_t(q.qualifierWord);
    id.m_nQualifier = q.qualifierByte;
    id.m_nClass = q.qualifierLong;
    // The record's name may fill its array without a terminator; the extra zeroed byte supplies
    // one.
    char name[sizeof q.name + 1] = {};
    std::memcpy(name, q.name, sizeof q.name);
    int index = m_pQuantities->AddString(name);
    if (index >= 0) m_pQuantities->SetItemData(index, LPARAM(&id));
  }
  if (m_pQuantities->GetCount() > 0 && m_pQuantities->GetSelIndex() < 0)
    m_pQuantities->SetSelIndex(0);
}

void k_DlgTabelle::FillFormatCombos() {
  for (TComboBox* combo : m_pFormat) {
    combo->ClearList();
    for (int code = 0; code < 3; ++code) {
      int index = combo->AddString(LangGetText(kFormats[code], 1));
      if (index >= 0) combo->SetItemData(index, LPARAM(code));
    }
  }
}

void k_DlgTabelle::ShowColumns() {
  if (m_nFirst < 1) m_nFirst = 1;
  // SetText on a digits field sends EN_CHANGE; without this flag EvCommand would store the text
  // back and mark the page as changed.
  m_bShowing = true;
  for (int s = 0; s < Slots; ++s) {
    int n = m_nFirst + s;
    const t_chaninfo& e = m_Entries.Entry(n);
    const ZoChannelId& c = e.channel;
    std::string symbol = UnitGetSymbol(c.m_nQuantity, c.m_nSubQuantity, c.m_nClass,
                                       uint16_t(c.m_nIndex), c.m_nQualifier, 0);
    // UnitGetSymbol answers "(?)" for a quantity it cannot name. This test, not Used(), decides
    // whether a slot appears as empty, with "---" and disabled fields.
    bool known = symbol != "(?)";
    m_pColumns[s]->ClearList();
    m_pColumns[s]->AddString(known ? symbol.c_str() : "---");
    ::EnableWindow(m_pDigits[s]->GetHandle(), known);
    ::EnableWindow(m_pFormat[s]->GetHandle(), known);
    char text[16] = {};
    if (known) std::snprintf(text, sizeof text, "%d", e.digits);
    m_pDigits[s]->SetText(text);
    for (int i = 0; i < m_pFormat[s]->GetCount() && i < 5; ++i)
      if (m_pFormat[s]->GetItemData(i) == LPARAM(e.format)) m_pFormat[s]->SetSelIndex(i);
    std::snprintf(text, sizeof text, "%d", n);
    ::SetDlgItemTextA(GetHandle(), IdSlot + s, text);
    m_pExample[s]->SetText(known ? ColumnExample(e.format, e.digits).c_str() : "");
  }
  m_bShowing = false;
  // The loop above enables fields by content alone, so a missing right has to be applied again
  // after it.
  DisableWithoutRight();
}

void k_DlgTabelle::ShowExample(int slot) {
  const t_chaninfo& e = m_Entries.Entry(m_nFirst + slot);
  m_pExample[slot]->SetText(ColumnExample(e.format, e.digits).c_str());
}

void k_DlgTabelle::StoreColumns() { m_Entries.Store(*m_pWorking); }

// Only disables, so it has to run after code that enables controls. The scroll bar is left out,
// which lets a user without the right still look through the columns.
void k_DlgTabelle::DisableWithoutRight() {
  if (RightsTable & PageRules::RightTableColumns) return;
  ::EnableWindow(m_pQuantities->GetHandle(), FALSE);
  ::EnableWindow(m_pGroups->GetHandle(), FALSE);
  ::EnableWindow(m_pFixed->GetHandle(), FALSE);
  ::EnableWindow(GetDlgItem(IdInsert), FALSE);
  ::EnableWindow(GetDlgItem(IdRemove), FALSE);
  for (int s = 0; s < Slots; ++s) {
    for (int id : {IdColumn + s, IdFormat + s, IdDigits + s, IdSlot + s})
      ::EnableWindow(GetDlgItem(id), FALSE);
  }
}

// Besides the field's own EN_CHANGE, the insert and remove buttons come here, so the fixed count
// is taken from the field again once the list has grown or shrunk.
void k_DlgTabelle::Changed() {
  if (m_bShowing) return;
  if (m_pSheet) m_pSheet->PageChanged(*this);
  // The fixed-columns field: every change is stored at once; a text without a number (which
  // its validator takes as 0) stores no fixed columns.
  char text[10] = {};
  m_pFixed->GetText(text, sizeof text);
  short fixed = 0;
  if (std::sscanf(text, "%hd", &fixed) != 1) fixed = 0;
  m_Entries.SetFixed(fixed);
}

// Slots count from 1. A number outside 1 to 6 checks no button but is still remembered, and
// m_nFirst + m_nSelectedSlot - 1 then names an entry that is off view.
void k_DlgTabelle::SelectSlot(int slot) {
  for (int s = 0; s < Slots; ++s)
    ::CheckDlgButton(GetHandle(), IdSlot + s, s + 1 == slot ? BST_CHECKED : BST_UNCHECKED);
  m_nSelectedSlot = slot;
}

// The per-slot ids form ranges, which the response table does not list, so they are picked out
// here; other commands go on to the base class.
LRESULT k_DlgTabelle::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  int slot = -1;
  if (int(id) >= IdFormat && int(id) < IdFormat + Slots && notifyCode == CBN_SELCHANGE) {
    slot = int(id) - IdFormat;
    int index = m_pFormat[slot]->GetSelIndex();
    if (index >= 0)
      m_Entries.Entry(m_nFirst + slot).format = int32_t(m_pFormat[slot]->GetItemData(index));
    if (m_pSheet) m_pSheet->PageChanged(*this);
    ShowExample(slot);
    return 0;
  }
  if (int(id) >= IdDigits && int(id) < IdDigits + Slots && notifyCode == EN_CHANGE) {
    if (m_bShowing) return 0;
    slot = int(id) - IdDigits;
    char text[3] = {};
    m_pDigits[slot]->GetText(text, sizeof text);
    short digits = 0;
    // An empty field keeps the digits; a number out of range (which the validator refuses
    // when the page is left) is kept within what the example's formatter holds meanwhile.
    if (std::sscanf(text, "%hd", &digits) == 1) m_Entries.SetDigits(m_nFirst + slot, digits);
    if (m_pSheet) m_pSheet->PageChanged(*this);
    ShowExample(slot);
    return 0;
  }
  if (int(id) >= IdSlot && int(id) < IdSlot + Slots && notifyCode == BN_CLICKED) {
    m_nSelectedSlot = int(id) - IdSlot + 1;
    return 0;
  }
  return TPropertyPage::EvCommand(id, hWndCtl, notifyCode);
}

// Clamps the wanted first entry to 1..19 before asking whether the digits may be overwritten. From
// 16 a page step gives 23, which becomes 19. Scrolling on at either end changes nothing and brings
// up no validator message.
void k_DlgTabelle::ScrollColumns(uint scrollCode, uint thumbPos) {
  int first = m_nFirst;
  switch (scrollCode) {
    case SB_LINELEFT:
      first -= 1;
      break;
    case SB_LINERIGHT:
      first += 1;
      break;
    case SB_PAGELEFT:
      first -= 7;
      break;
    case SB_PAGERIGHT:
      first += 7;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      first = int(thumbPos);
      break;
    case SB_LEFT:
      first = 1;
      break;
    case SB_RIGHT:
      first = LastFirstEntry;
      break;
    default:
      return;
  }
  first = first < 1 ? 1 : first > LastFirstEntry ? LastFirstEntry : first;
  if (first != m_nFirst && !DigitsAccepted()) {
    m_pScroll->SetPosition(m_nFirst);  // the columns stay in view, as typed
    return;
  }
  m_nFirst = first;
  m_pScroll->SetPosition(m_nFirst);
  ShowColumns();
}

bool k_DlgTabelle::DigitsAccepted() {
  // The typed digits are stored for their column as they are typed; one out of range would be
  // overwritten by another column's digits, with no message, so it is refused first.
  for (TEdit* digits : m_pDigits)
    if (!digits->CanClose()) return false;
  return true;
}

void k_DlgTabelle::EvHScroll(uint scrollCode, uint thumbPos, HWND hWndCtl) {
  if (hWndCtl == m_pScroll->GetHandle()) ScrollColumns(scrollCode, thumbPos);
}

// Copies the id out, because the item data points into m_QuantityIds, which FillQuantityList
// rebuilds. GetItemData gives LB_ERR for a failed read, and that is no pointer.
bool k_DlgTabelle::SelectedQuantity(ZoChannelId& channel) {
  int index = m_pQuantities->GetSelIndex();
  if (index < 0) return false;
  auto* id = reinterpret_cast<const ZoChannelId*>(m_pQuantities->GetItemData(index));
  if (!id || id == reinterpret_cast<const ZoChannelId*>(LB_ERR)) return false;
  channel = *id;
  return true;
}

void k_DlgTabelle::CmInsertQuantity() {
  ZoChannelId channel;
  if (!SelectedQuantity(channel) || !DigitsAccepted()) return;
  // First entry 5 and slot 3 name entry 7. With only 4 in use the target becomes 5, which is slot
  // 1; with first entry 10 and 3 in use it becomes 4, slot -5.
  int target = m_nFirst + m_nSelectedSlot - 1;
  if (target > m_Entries.Used()) {
    target = m_Entries.Used() + 1;
    // The slot of the first free entry, when it is on view; else no slot is checked.
    SelectSlot(target - m_nFirst + 1);
  }
  m_Entries.Insert(target, channel, 0, 3);
  Changed();
  ShowColumns();
}

// A slot beyond the entries in use removes nothing. The slot stays checked, so a second click
// takes the entry that followed into it.
void k_DlgTabelle::CmRemoveColumn() {
  if (!DigitsAccepted()) return;
  m_Entries.Remove(m_nFirst + m_nSelectedSlot - 1);
  Changed();
  ShowColumns();
}

// The filter is kept by the units library, not the page. A refused index leaves the list as it is.
void k_DlgTabelle::EvGroupChanged() {
  if (UnitSetFilterIndex(m_pGroups->GetSelIndex())) FillQuantityList();
}

// The unit item needs a selected quantity, which CmUnitChoice works on. TrackPopupMenu delivers
// the choice as WM_COMMAND to the two EV_COMMAND entries.
void k_DlgTabelle::EvContextMenu(HWND child, int x, int y) {
  if (child != m_pQuantities->GetHandle()) return;
  bool unit = UnitHasPrivilege(0x10) && m_pQuantities->GetSelIndex() >= 0;
  bool editor = UnitHasPrivilege(1);
  if (!unit && !editor) return;
  HMENU menu = ::CreatePopupMenu();
  if (unit) ::AppendMenuA(menu, MF_STRING, CmUnit, LangGetText("Unit ...", 1));
  if (editor)
    ::AppendMenuA(menu, MF_STRING, CmQuantitiesUnits, LangGetText("Quantities / Units...", 1));
  ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, x, y, 0, GetHandle(), nullptr);
  ::DestroyMenu(menu);
}

void k_DlgTabelle::CmUnitChoice() {
  ZoChannelId channel;
  if (!SelectedQuantity(channel)) return;
  auto* sheet = dynamic_cast<k_VisDlgPropertySheet*>(m_pSheet);
  HWND owner = m_pSheet ? m_pSheet->GetHandle() : GetHandle();
  if (UnitOpenSelectUnitDlg(channel.m_nQuantity, owner) && sheet) sheet->SetUpdateAll();
}

void k_DlgTabelle::CmUnitEditor() {
  auto* sheet = dynamic_cast<k_VisDlgPropertySheet*>(m_pSheet);
  HWND owner = m_pSheet ? m_pSheet->GetHandle() : GetHandle();
  if (UnitEdit(owner) && sheet) sheet->SetUpdateAll();
}

// The low word of w is the control id of the target slot, the high word that of the source slot,
// and 0 stands for no slot. A target alone inserts row l of the quantity list, a source alone
// removes, and both together move.
LRESULT k_DlgTabelle::EvLbqChanged(WPARAM w, LPARAM l) {
  if (m_bInDrop || !DigitsAccepted()) return 0;
  m_bInDrop = true;
  int target = LOWORD(w), source = HIWORD(w);
  if (target && !source) {
    ZoChannelId channel;
    auto* id = reinterpret_cast<const ZoChannelId*>(m_pQuantities->GetItemData(int(l)));
    if (id && id != reinterpret_cast<const ZoChannelId*>(LB_ERR)) {
      channel = *id;
      // With first entry 5, a drop on control 3073 gives 5 + 3073 - 3071 = 7; past the end it
      // becomes the next free entry.
      int n = m_nFirst + target - IdColumn;
      if (n > m_Entries.Used()) n = m_Entries.Used() + 1;
      m_Entries.Insert(n, channel, 0, 3);
      SelectSlot(n - m_nFirst + 1);
    }
  } else if (!target && source) {
    m_Entries.Remove(m_nFirst + source - IdColumn);
  } else if (target && source && target != source &&
             m_nFirst + source - IdColumn <= m_Entries.Used()) {
    m_Entries.Move(m_nFirst + source - IdColumn, m_nFirst + target - IdColumn);
    SelectSlot(target - IdColumn + 1);
  }
  if (m_pSheet) m_pSheet->PageChanged(*this);
  ShowColumns();
  m_bInDrop = false;
  return 0;
}
