/*
 * Runs the Axes page of the layout sheet: quantity groups, the quantities of the chosen group,
 * five axis lists and the graph title. Edits go through LayoutRules into the working descriptor,
 * and Apply copies that to the result. Drops and the Add and Remove buttons share one path, the
 * changed message handled by EvChanged, after which ListAxes fills the Y lists from the
 * descriptor. The X list is rebuilt only by Refresh; otherwise it is edited in place. Item data in
 * the lists are addresses, so the page owns the channels behind them in m_QuantityIds and
 * m_Channels.
 */
#include "AxesPage.h"

#include "AxesDragList.h"
#include "LayoutPages.h"
#include "LayoutRules.h"
#include "LayoutSheet.h"
#include "LibrarySettings.h"
#include "RadioGroup.h"

#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <owl/gdiobject.h>
#include <units/Units.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

DEFINE_RESPONSE_TABLE2(k_NDlgAxes, TPropertyPage, TDragListEventHandler)
EV_REGISTERED(AxesLists::ChangedMessage, EvChanged),
    EV_REGISTERED(AxesLists::UpdateMessage, EvUpdate), EV_COMMAND(k_NDlgAxes::IdAdd, CmAdd),
    EV_COMMAND(k_NDlgAxes::IdRemove, CmRemove),
    EV_CHILD_NOTIFY(k_NDlgAxes::IdY1, LBN_SETFOCUS, EvFocusY1),
    EV_CHILD_NOTIFY(k_NDlgAxes::IdY2, LBN_SETFOCUS, EvFocusY2),
    EV_CHILD_NOTIFY(k_NDlgAxes::IdY3, LBN_SETFOCUS, EvFocusY3),
    EV_CHILD_NOTIFY(k_NDlgAxes::IdY4, LBN_SETFOCUS, EvFocusY4),
    EV_CHILD_NOTIFY(k_NDlgAxes::IdX, LBN_SETFOCUS, EvFocusX),
    EV_CBN_SELCHANGE(k_NDlgAxes::IdGroups, EvGroupChanged),
    EV_EN_UPDATE(k_NDlgAxes::IdTitle, EvTitleChanged),
    EV_EN_CHANGE(k_NDlgAxes::IdTitle, EvTitleChanged), EV_WM_CONTEXTMENU,
    EV_COMMAND(k_NDlgAxes::CmUnitChoice, CmUnit),
    EV_COMMAND(k_NDlgAxes::CmQuantitiesEditor, CmQuantities), END_RESPONSE_TABLE;

namespace {

// The page registers both names when the library loads; senders register them again.
const UINT g_changedMessage = ::RegisterWindowMessageA(AxesLists::ChangedMessage);
const UINT g_updateMessage = ::RegisterWindowMessageA(AxesLists::UpdateMessage);

// The casts rely on the registration below, which ties this factory to the graph kind.
TPropertyPage* NewAxesPage(k_VisDlgPropertySheet* sheet, k_ZoVisDataFlop* result,
                           k_ZoVisDataFlop* working, uint16_t*, int) {
  return new k_NDlgAxes(sheet, static_cast<k_ZoGraphBeschFlop*>(result),
                        static_cast<k_ZoGraphBeschFlop*>(working));
}

const bool g_registered =
    LayoutPages::Register(LayoutPages::KindGraph, LayoutPages::Axes, NewAxesPage);

// The buffer has room for the terminating zero, which the final resize cuts off again.
std::string ListText(const TListBox& list, int index) {
  int length = list.GetStringLen(index);
  if (length < 0) return {};
  std::string text(size_t(length) + 1, '\0');
  list.GetString(text.data(), index);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Null both for an invalid index and for an entry whose item data was never set, so callers test
// the result.
ZoChannelId* EntryChannel(const TListBox& list, int index) {
  LPARAM data = list.GetItemData(index);
  return data == LB_ERR ? nullptr : reinterpret_cast<ZoChannelId*>(data);
}

}  // namespace

k_NDlgAxes::k_NDlgAxes(k_VisDlgPropertySheet* sheet, k_ZoGraphBeschFlop* result,
                       k_ZoGraphBeschFlop* working)
    : TPropertyPage(sheet, TemplateId, LangGetText("Axes", 1)),
      K_ZoSSFont(15),
      m_pSheet(sheet),
      m_pResult(result),
      m_pWorking(working),
      m_bSingleX(AxesPageOption) {
  // Each button's value is the control id of its axis list, so the selector's value can go
  // straight to IsAxisListId and IndexOf.
  m_pAxisSelector = new TRadioGroup(this, IdAxisSelector);
  m_pAxisSelector->AddButton(IdY1Button, IdY1);
  m_pAxisSelector->AddButton(IdY2Button, IdY2);
  m_pAxisSelector->AddButton(IdY3Button, IdY3);
  m_pAxisSelector->AddButton(IdY4Button, IdY4);
  m_pAxisSelector->AddButton(IdXButton, IdX);
  m_pQuantities = new k_ZoExtDragList(this, IdQuantities, m_pAxisSelector);
  // Relies on the ids Y1 to Y4 being consecutive; position i in m_pAxes is list index i + 1 in the
  // messages.
  for (int i = 0; i < 4; ++i) m_pAxes[i] = new k_ZoAx_QuanList(this, IdY1 + i, m_pAxisSelector, 0);
  m_pAxes[4] = new k_ZoAx_QuanList(this, IdX, m_pAxisSelector, m_bSingleX ? 1 : 3);
  m_pTitle = new TEdit(this, IdTitle, TitleLimit);
  m_pGroups = new TComboBox(this, IdGroups);
}

k_NDlgAxes::~k_NDlgAxes() {
  // The records were allocated by the units library and go back through its own release function.
  if (m_pRecords) UnitDeleteArray(m_pRecords);
}

bool k_NDlgAxes::EvInitDialog(HWND focus) {
  bool result = TPropertyPage::EvInitDialog(focus);
  if (!LayoutRules::AxesEnabled(RightsGraph)) {
    ::EnableWindow(GetHandle(), FALSE);
    // Disabling the page window blocks input but does not grey its children, so the controls that
    // edit are disabled one by one.
    for (int id :
         {IdY1Button, IdY2Button, IdY3Button, IdY4Button, IdXButton, IdAdd, IdRemove, IdGroups})
      ::EnableWindow(GetDlgItem(id), FALSE);
  }
  SetChildFonts(this);
  // Follows SetChildFonts so that this font is the one that stays on the title and the lists.
  if (TFont* font = GetFont(false)) {
    HFONT handle = HFONT(font->GetHandle());
    for (int id : {IdTitle, IdQuantities, IdY1, IdY2, IdY3, IdY4, IdX})
      SendDlgItemMessage(id, WM_SETFONT, WPARAM(handle), TRUE);
  }
  static const struct {
    int id;
    const char* text;
  } texts[] = {{IdY1Button, "Y1-Axis"},
               {IdY2Button, "Y2-Axis"},
               {IdY3Button, "Y3-Axis"},
               {IdY4Button, "Y4-Axis"},
               {IdXButton, "X-Axis"},
               {IdAdd, "-->"},
               {IdRemove, "<--"},
               {IdTitleLabel, "Title"},
               {IdGroupsLabel, "Quantity groups"},
               {IdQuantitiesLabel, "Quantities"}};
  // Each text is handed over before the next lookup, because the language library reuses its
  // buffer.
  for (const auto& t : texts) ::SetDlgItemTextA(GetHandle(), t.id, LangGetText(t.text, 1));

  // The X list shows one row in single-X mode, three otherwise; place and width stay.
  RECT button = {}, list = {};
  ::GetWindowRect(GetDlgItem(IdXButton), &button);
  HWND xList = GetDlgItem(IdX);
  ::GetWindowRect(xList, &list);
  ::MapWindowPoints(nullptr, GetHandle(), reinterpret_cast<POINT*>(&list), 2);
  // With a button 20 pixels high the list becomes 22 high in single-X mode and 66 otherwise. The
  // rectangle was mapped to client coordinates first, as MoveWindow expects for a child.
  int h = button.bottom - button.top;
  ::MoveWindow(xList, list.left, list.top, list.right - list.left, m_bSingleX ? h + 2 : 3 * h + 6,
               TRUE);

  Refresh();
  m_pAxisSelector->SetValue(IdY1);
  return result;
}

int k_NDlgAxes::SetActive(TPshNotify& notify) {
  int result = TPropertyPage::SetActive(notify);
  Refresh();
  return result;
}

// Reads everything again, the X list included. SetText triggers the edit notifications, and
// m_bFilling keeps EvTitleChanged from taking them for user input and marking the page as changed.
void k_NDlgAxes::Refresh() {
  FillGroups();
  FillQuantities();
  ListAxes(true);
  m_bFilling = true;
  m_pTitle->SetText(m_pWorking->GetGraphTitle().data());
  m_bFilling = false;
}

void k_NDlgAxes::FillGroups() {
  std::vector<char> names(20000, '\0');
  UnitGetFilterEntries(names.data(), int(names.size()));
  // The names lie one after another, each ending in a zero, with an empty name at the end. The
  // forced last zero keeps strlen inside the buffer even if the library filled it completely.
  names.back() = '\0';
  m_pGroups->ClearList();
  for (const char* name = names.data(); name < names.data() + names.size() && *name;
       name += std::strlen(name) + 1)
    m_pGroups->AddString(LangGetText(name, 1));
  // Position in the combo box and filter index are taken to be the same; EvGroupChanged relies on
  // this in the other direction.
  m_pGroups->SetSelIndex(UnitGetFilterIndex());
}

void k_NDlgAxes::FillQuantities() {
  // The list is emptied before m_QuantityIds is cleared, since its entries point there. The axis
  // lists are not affected: ListAxes leaves them with copies in m_Channels.
  m_pQuantities->ClearList();
  if (m_pRecords) UnitDeleteArray(m_pRecords);
  m_pRecords = nullptr;
  m_nRecords = 0;
  m_QuantityIds.clear();
  t_unitquantity* records = nullptr;
  int count = 0;
  if (!UnitGetAllFilterQuantities(&records, &count) || !records || count <= 0) {
    if (records) UnitDeleteArray(records);
    return;
  }
  m_pRecords = records;
  m_nRecords = count;
  m_QuantityIds.reserve(size_t(count));  // the entries point into it
  for (int i = 0; i < count; ++i) m_QuantityIds.push_back(LayoutRules::QuantityChannel(records[i]));
  for (int i = 0; i < count; ++i) {
    int index = m_pQuantities->AddString(LayoutRules::QuantityText(records[i]).c_str());
    // The returned index is used because a sorted list may place the text elsewhere than at i.
    if (index >= 0) m_pQuantities->SetItemData(index, LPARAM(&m_QuantityIds[size_t(i)]));
  }
  if (m_pQuantities->GetCount() > 0 && m_pQuantities->GetSelIndex() < 0)
    m_pQuantities->SetSelIndex(0);
}

// Takes the index used in the messages: 1 to 4 for Y1 to Y4, 5 for X. Control 1710 gives 5 and so
// m_pAxes[4]; anything outside the range gives null.
k_ZoAx_QuanList* k_NDlgAxes::AxisList(int index) const {
  return index >= 1 && index <= 5 ? m_pAxes[index - 1] : nullptr;
}

// The copy's address stays valid while others are added or removed, because m_Channels is a linked
// list. It lasts until ForgetUnusedChannels finds no axis entry using it.
ZoChannelId* k_NDlgAxes::Keep(const ZoChannelId& channel) {
  m_Channels.push_back(channel);
  return &m_Channels.back();
}

// A dropped entry arrives with the address it had in its source list. Ownership is decided by
// address, not by value, and foreign channels are copied so the entry survives a refill of the
// quantities.
void k_NDlgAxes::OwnAxisEntries() {
  for (k_ZoAx_QuanList* list : m_pAxes) {
    for (int i = 0; i < list->GetCount(); ++i) {
      ZoChannelId* channel = EntryChannel(*list, i);
      if (!channel) continue;
      bool owned = std::any_of(m_Channels.begin(), m_Channels.end(),
                               [&](const ZoChannelId& c) { return &c == channel; });
      if (!owned) list->SetItemData(i, LPARAM(Keep(*channel)));
    }
  }
}

void k_NDlgAxes::ForgetUnusedChannels() {
  std::set<const ZoChannelId*> used;
  for (k_ZoAx_QuanList* list : m_pAxes)
    for (int i = 0; i < list->GetCount(); ++i) used.insert(EntryChannel(*list, i));
  m_Channels.remove_if([&](const ZoChannelId& c) { return !used.count(&c); });
}

// With initial false the X entries and their selection stay, and the Y selections are restored by
// position. With initial true everything comes from the descriptor and the Y selections are
// dropped.
void k_NDlgAxes::ListAxes(bool initial) {
  int selected[4];
  for (int i = 0; i < 4; ++i) {
    selected[i] = m_pAxes[i]->GetSelIndex();
    m_pAxes[i]->ClearList();
  }
  k_ZoAx_QuanList* xList = m_pAxes[4];
  if (initial) xList->ClearList();
  for (const LayoutRules::AxisEntry& e :
       LayoutRules::YEntries(*m_pWorking, LayoutRules::UnitSymbol)) {
    k_ZoAx_QuanList* list = AxisList(e.list);
    int index = list->AddString(e.text.c_str());
    if (index >= 0) list->SetItemData(index, LPARAM(Keep(*e.channel)));
  }
  if (initial) {
    for (const LayoutRules::AxisEntry& e :
         LayoutRules::XEntries(*m_pWorking, LayoutRules::UnitSymbol)) {
      int index = xList->AddString(e.text.c_str());
      if (index >= 0) xList->SetItemData(index, LPARAM(Keep(*e.channel)));
    }
    if (xList->GetCount() > 0 && !m_bSingleX) xList->SetSelIndex(0);
  } else {
    // A position past the new end is not restored: with entry 2 of three selected and two left,
    // the list ends up without a selection.
    for (int i = 0; i < 4; ++i)
      if (selected[i] >= 0 && selected[i] < m_pAxes[i]->GetCount())
        m_pAxes[i]->SetSelIndex(selected[i]);
  }
  // Order matters: entries must first point to owned copies, or the cleanup would not see which
  // channels are in use.
  OwnAxisEntries();
  ForgetUnusedChannels();
}

void k_NDlgAxes::Changed() {
  if (GetSheet()) GetSheet()->PageChanged(*this);
}

// The high word is the source list, the low word the target, 0 meaning none. 0x20000 removes from
// Y2, 0x00004 adds to Y4, and 0x20004 moves from Y2 to Y4.
LRESULT k_NDlgAxes::EvChanged(WPARAM w, LPARAM l) {
  if (!l) return 0;
  const int source = HIWORD(w), target = LOWORD(w);
  const ZoChannelId id = *reinterpret_cast<const ZoChannelId*>(l);  // the entry may go
  k_ZoAx_QuanList* xList = m_pAxes[4];
  using LayoutRules::IsYList;
  using LayoutRules::ListX;
  if (source && !target) {
    if (IsYList(source)) {
      LayoutRules::RemoveFromYAxis(*m_pWorking, source, id);
    } else if (source == ListX) {
      // Senders delete the entry only after this message, so the count still includes it.
      int entries = xList->GetCount();
      if (entries == 0) return 0;
      LayoutRules::RemoveX(*m_pWorking, id, entries);
      // Moves the selection off the first entry if that was selected, otherwise onto it.
      xList->SetSelIndex(xList->GetSelIndex() == 0 ? 1 : 0);
    }
  } else if (!source && target) {
    if (IsYList(target)) {
      const ZoChannelId* x = nullptr;
      if (int entries = xList->GetCount(); entries > 0) {
        int selected = xList->GetSelIndex();
        // The new curve is paired with the selected X quantity, or with the first when none is
        // selected; x stays null when the X list is empty.
        x = EntryChannel(*xList, selected >= 0 ? selected : 0);
      }
      LayoutRules::AddToYAxis(*m_pWorking, target, id, x);
    } else if (target == ListX) {
      xList->SetSelIndex(0);
      // The sender has already put the entry into the X list, so the count includes it.
      LayoutRules::BindX(*m_pWorking, id, xList->GetCount());
    }
  } else if (source && target) {
    // X to Y2 arrives as 0x50002 and is split into 2 and 0x50000. Both nested calls get the
    // address of the local copy, since the first may already free the sender's channel. X to X
    // changes nothing.
    if (IsYList(source) && IsYList(target)) {
      LayoutRules::MoveYAxis(*m_pWorking, source, target, id);
    } else if (!(source == ListX && target == ListX)) {
      // Between X and a Y axis: an addition, then a removal.
      ::SendMessageA(GetHandle(), g_changedMessage, WPARAM(target), LPARAM(&id));
      ::SendMessageA(GetHandle(), g_changedMessage, WPARAM(source << 16), LPARAM(&id));
    }
  }
  ListAxes(false);
  Changed();
  return 0;
}

LRESULT k_NDlgAxes::EvUpdate(WPARAM, LPARAM) {
  ListAxes(false);
  return 0;
}

void k_NDlgAxes::CmAdd() {
  int selected = m_pQuantities->GetSelIndex();
  int targetId = int(m_pAxisSelector->GetValue());
  if (selected < 0 || !AxesLists::IsAxisListId(targetId)) return;
  // The shortened text lasts only in the X list; the Y lists get their texts from the descriptor
  // when EvChanged lists them again.
  std::string text = ListText(*m_pQuantities, selected).substr(0, 20);
  const ZoChannelId* quantity = EntryChannel(*m_pQuantities, selected);
  if (!quantity) return;
  ZoChannelId* channel = Keep(*quantity);
  int target = AxesLists::IndexOf(targetId);
  k_ZoAx_QuanList* list = AxisList(target);
  // AddString does not pass through the list's EvInsertString, so the single X entry is replaced
  // here by hand.
  if (target == LayoutRules::ListX && m_bSingleX && list->GetCount() == 1) list->DeleteString(0);
  int index = list->AddString(text.c_str());
  if (index >= 0) list->SetItemData(index, LPARAM(channel));
  ::SendMessageA(GetHandle(), g_changedMessage, WPARAM(target), LPARAM(channel));
  ListAxes(false);
  Changed();
}

void k_NDlgAxes::CmRemove() {
  int targetId = int(m_pAxisSelector->GetValue());
  if (!AxesLists::IsAxisListId(targetId)) return;
  int target = AxesLists::IndexOf(targetId);
  k_ZoAx_QuanList* list = AxisList(target);
  // Read before the message, because EvChanged moves the selection of the X list and the deletion
  // below needs the original position.
  int selected = list->GetSelIndex();
  if (selected >= 0) {
    if (ZoChannelId* channel = EntryChannel(*list, selected))
      ::SendMessageA(GetHandle(), g_changedMessage, WPARAM(target << 16), LPARAM(channel));
    // Needed for the X list, which ListAxes(false) does not refill. A Y list has already been
    // rebuilt by now, and the call below restores it from the descriptor.
    list->DeleteString(selected);
  }
  ListAxes(false);
  Changed();
}

// The list's control id doubles as the selector value, so Add and Remove then work on this axis.
void k_NDlgAxes::FocusAxis(int listId) { m_pAxisSelector->SetValue(unsigned(listId)); }

void k_NDlgAxes::EvGroupChanged() {
  int index = m_pGroups->GetSelIndex();
  // The quantities are refilled only when the units library accepts the new group.
  if (index >= 0 && UnitSetFilterIndex(index)) FillQuantities();
}

void k_NDlgAxes::EvTitleChanged() {
  if (m_bFilling) return;
  char title[TitleLimit] = {};
  m_pTitle->GetText(title, sizeof title);
  m_pWorking->SetGraphTitle(title);
  Changed();
}

void k_NDlgAxes::EvContextMenu(HWND child, int x, int y) {
  m_nContextQuantity = 0;
  TListBox* lists[6] = {m_pQuantities, m_pAxes[0], m_pAxes[1], m_pAxes[2], m_pAxes[3], m_pAxes[4]};
  TListBox* clicked = nullptr;
  for (TListBox* list : lists)
    if (list->GetHandle() == child) clicked = list;
  if (!clicked) return;
  // Goes by the selection, not by the entry under the pointer, and falls back to the first entry.
  int index = clicked->GetSelIndex();
  if (index < 0 && clicked->GetCount() > 0) index = 0;
  if (index >= 0)
    if (const ZoChannelId* channel = EntryChannel(*clicked, index))
      m_nContextQuantity = channel->m_nQuantity;

  HMENU menu = ::CreatePopupMenu();
  int items = 0;
  if (UnitHasPrivilege(0x10) && m_nContextQuantity) {
    ::AppendMenuA(menu, MF_STRING, CmUnitChoice, LangGetText("Unit ...", 1));
    ++items;
  }
  if (UnitHasPrivilege(1)) {
    ::AppendMenuA(menu, MF_STRING, CmQuantitiesEditor, LangGetText("Quantities / Units...", 1));
    ++items;
  }
  // The choice arrives later as a command message, so the quantity is kept in m_nContextQuantity
  // for CmUnit and the menu can be destroyed at once.
  if (items) ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, GetHandle(), nullptr);
  ::DestroyMenu(menu);
}

void k_NDlgAxes::CmUnit() {
  HWND owner = m_pSheet ? m_pSheet->GetHandle() : GetHandle();
  if (m_nContextQuantity && UnitOpenSelectUnitDlg(m_nContextQuantity, owner) && m_pSheet)
    m_pSheet->SetUpdateAll();
}

void k_NDlgAxes::CmQuantities() {
  HWND owner = m_pSheet ? m_pSheet->GetHandle() : GetHandle();
  if (UnitEdit(owner) && m_pSheet) m_pSheet->SetUpdateAll();
}

// Returning true keeps the user on this page. The property sheet also asks this before applying,
// so Apply does not check the axes again.
bool k_NDlgAxes::KillActive(TPshNotify& notify) {
  if (TPropertyPage::KillActive(notify)) return true;
  if (!LayoutRules::KeepCompleteCurves(*m_pWorking)) {
    // One text at a time: the language library reuses its buffer.
    std::string text = LangGetText("Wrong axes definition", 1);
    text += "\n\r";
    text += LangGetText("No X-Axes or no Y-Axes defined", 1);
    std::string caption = LangGetText("Axes", 1);
    ::MessageBoxA(GetHandle(), text.c_str(), caption.c_str(), 0x10030);
    return true;
  }
  return false;
}

// The only place where this page writes the result; if the sheet is cancelled, edits remain in the
// working descriptor.
int k_NDlgAxes::Apply(TPshNotify& notify) {
  *m_pResult = *m_pWorking;
  return TPropertyPage::Apply(notify);
}
