/*
 * Implements dragging between the list boxes of the Axes page. BeginDrag stores the dragged index,
 * Dragging turns the window under the pointer into a cursor, and Dropped puts the entry into the
 * target list box and reports it to the parent window by registered message. The message is sent,
 * not posted, so the page has already updated its descriptor and filled the Y lists again when the
 * call returns. Text and item data are therefore read from the entry before the message goes out.
 */
#include "AxesDragList.h"

#include "RadioGroup.h"

#include <vector>

namespace AxesLists {

// Any sibling control yields its id, so callers still have to test for a list id.
int TargetUnder(HWND list, const POINT& screenPoint) {
  HWND under = ::WindowFromPoint(screenPoint);
  if (!under || !list) return 0;
  // Only the page's own lists count, not a control of the same id elsewhere.
  if (::GetParent(under) != ::GetParent(list)) return 0;
  return ::GetDlgCtrlID(under);
}

bool ListHasText(HWND list, const std::string& text) {
  if (!list) return false;
  int count = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    int length = int(::SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0));
    // LB_ERR is negative; the length excludes the terminating zero, hence the extra byte.
    if (length < 0) continue;
    std::vector<char> buffer(size_t(length) + 1);
    ::SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(buffer.data()));
    if (text == buffer.data()) return true;
  }
  return false;
}

LRESULT SendRegistered(HWND to, const char* name, WPARAM w, LPARAM l) {
  return ::SendMessageA(to, ::RegisterWindowMessageA(name), w, l);
}

namespace {
std::string EntryText(const TListBox& list, int index) {
  int length = list.GetStringLen(index);
  if (length < 0) return {};
  std::vector<char> buffer(size_t(length) + 1);
  list.GetString(buffer.data(), index);
  return buffer.data();
}

// Inserts text at index 0 of the target list with the channel-id address.
void InsertInto(HWND target, const std::string& text, LPARAM channel) {
  ::SendMessageA(target, LB_INSERTSTRING, 0, LPARAM(text.c_str()));
  ::SendMessageA(target, LB_SETITEMDATA, 0, channel);
}

HWND Sibling(HWND list, int id) { return ::GetDlgItem(::GetParent(list), id); }
}  // namespace
}  // namespace AxesLists

using namespace AxesLists;

// ---- quantities list ----

k_ZoExtDragList::k_ZoExtDragList(TWindow* parent, int resourceId, TRadioGroup* axisSelector,
                                 TModule* module)
    : TDragList(parent, resourceId, module), m_pAxisSelector(axisSelector) {}

k_ZoExtDragList::~k_ZoExtDragList() = default;

bool k_ZoExtDragList::BeginDrag(int item, const TPoint&) {
  m_nDragItem = item;
  return true;
}

// Judges by the index stored in BeginDrag, not by the item passed in.
TDragListCursor k_ZoExtDragList::Dragging(int, const TPoint& point) {
  int target = TargetUnder(HWindow, point);
  if (IsYListId(target)) return dlCopyCursor;
  if (target == IdX) {
    // The X list shows each quantity once.
    if (m_nDragItem >= 0 && ListHasText(Sibling(HWindow, IdX), EntryText(*this, m_nDragItem)))
      return dlStopCursor;
    return dlCopyCursor;
  }
  return dlStopCursor;
}

void k_ZoExtDragList::Dropped(int, const TPoint& point) {
  int target = TargetUnder(HWindow, point);
  int item = m_nDragItem;
  // Cleared before the checks, so that no early return leaves an old index behind.
  m_nDragItem = -1;
  if (!IsAxisListId(target) || item < 0 || item >= GetCount()) return;
  if (m_pAxisSelector) m_pAxisSelector->SetValue(unsigned(target));
  std::string text = EntryText(*this, item);
  HWND targetList = Sibling(HWindow, target);
  if (target == IdX && ListHasText(targetList, text)) return;
  // The address still belongs to the quantities list; the page swaps it for its own copy when it
  // handles the message.
  LPARAM channel = GetItemData(item);
  InsertInto(targetList, text, channel);
  SendRegistered(::GetParent(HWindow), ChangedMessage, WPARAM(IndexOf(target)), channel);
}

// Nothing to undo: the lists change only in Dropped, and the next BeginDrag overwrites the index.
void k_ZoExtDragList::CancelDrag(int, const TPoint&) {}

// ---- axis list ----

DEFINE_RESPONSE_TABLE1(k_ZoAx_QuanList, TDragList)
EV_MESSAGE(LB_INSERTSTRING, EvInsertString), END_RESPONSE_TABLE;

k_ZoAx_QuanList::k_ZoAx_QuanList(TWindow* parent, int resourceId, TRadioGroup* axisSelector,
                                 uint16_t rowCount, TModule* module)
    : TDragList(parent, resourceId, module), m_nRowCount(rowCount), m_pAxisSelector(axisSelector) {}

k_ZoAx_QuanList::~k_ZoAx_QuanList() = default;

// Refuses a drag from an empty list or from the blank area below the entries.
bool k_ZoAx_QuanList::BeginDrag(int item, const TPoint&) {
  if (GetCount() > 0 && item >= 0) {
    m_nDragItem = item;
    return true;
  }
  m_nDragItem = -1;
  return false;
}

TDragListCursor k_ZoAx_QuanList::Dragging(int, const TPoint& point) {
  int target = TargetUnder(HWindow, point);
  if (IsYListId(target)) return dlCopyCursor;
  if (target == IdX || target == IdQuantities) return dlStopCursor;
  return dlCopyCursor;  // a drop elsewhere removes the entry
}

void k_ZoAx_QuanList::Dropped(int, const TPoint& point) {
  int item = m_nDragItem;
  if (item < 0) return;
  int target = TargetUnder(HWindow, point);
  if (target == IdX || target == IdQuantities) {
    m_nDragItem = -1;
    return;
  }
  HWND page = ::GetParent(HWindow);
  int own = IndexOf(::GetDlgCtrlID(HWindow));
  if (item < GetCount()) {
    LPARAM channel = GetItemData(item);
    if (!IsAxisListId(target)) {
      // High word is the source, low word the target. Y2 (control 1707) dropped outside gives 2 <<
      // 16 = 0x20000; dropped on Y4 (1709) it gives 0x20004.
      SendRegistered(page, ChangedMessage, WPARAM(own << 16), channel);
      DeleteString(item);
    } else if (target != ::GetDlgCtrlID(HWindow)) {
      if (m_pAxisSelector) m_pAxisSelector->SetValue(unsigned(target));
      InsertInto(Sibling(HWindow, target), EntryText(*this, item), channel);
      SendRegistered(page, ChangedMessage, WPARAM((own << 16) | IndexOf(target)), channel);
      DeleteString(item);
    }
  }
  m_nDragItem = -1;
  // The deletions above use the old position in a list the page may have refilled meanwhile; this
  // update makes the Y lists match the descriptor again.
  SendRegistered(page, UpdateMessage, 0, 0);
}

void k_ZoAx_QuanList::CancelDrag(int, const TPoint&) {}

LRESULT k_ZoAx_QuanList::EvInsertString(WPARAM index, LPARAM) {
  // Makes room before the default handling inserts. Only LB_INSERTSTRING comes through here, so
  // code that adds with AddString must remove the old entry itself.
  if (m_nRowCount == 1 && GetCount() >= 1) DeleteString(int(index));
  return DefaultProcessing();
}
