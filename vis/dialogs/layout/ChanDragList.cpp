/*
 * Turns a drag in one list into a single registered message to the parent page. BeginDrag
 * remembers the item, Dragging picks the cursor, and Dropped finds the target by its control id
 * and sends item, source and target together.
 */
#include "ChanDragList.h"

namespace {
// Registering the same name gives the same number everywhere, so the page can answer the message
// by its name.
const UINT g_changedMessage = ::RegisterWindowMessageA(k_ZoChanDragList::MessageName);
}

k_ZoChanDragList::k_ZoChanDragList(TWindow* parent, int resourceId, bool channelList,
                                   TModule* module)
    : TDragList(parent, resourceId, module), m_bChannelList(channelList) {}

bool k_ZoChanDragList::BeginDrag(int item, const TPoint&) {
  m_nDragged = item;
  return true;
}

int k_ZoChanDragList::ControlUnder(const TPoint& screenPoint) const {
  HWND page = ::GetParent(GetHandle());
  POINT p = screenPoint;
  ::ScreenToClient(page, &p);
  HWND child = ::ChildWindowFromPointEx(page, p, CWP_SKIPINVISIBLE);
  if (!child || child == page) return 0;
  return ::GetDlgCtrlID(child);
}

TDragListCursor k_ZoChanDragList::Dragging(int, const TPoint& point) {
  int under = ControlUnder(point);
  if (m_bChannelList) return IsColumnList(under) ? dlCopyCursor : dlStopCursor;
  return under == int(Attr.Id) ? dlStopCursor : dlCopyCursor;
}

// A column dragged from list 3072 to 3074 sends 3074 + 3072 * 65536; dropped off the column lists,
// it sends 3072 * 65536.
void k_ZoChanDragList::Dropped(int, const TPoint& point) {
  if (m_nDragged < 0) return;
  int target = ControlUnder(point);
  HWND page = ::GetParent(GetHandle());
  int own = int(Attr.Id);
  LPARAM dragged = LPARAM(m_nDragged);
  if (m_bChannelList) {
    if (IsColumnList(target)) ::SendMessageA(page, g_changedMessage, WPARAM(target), dragged);
  } else if (IsColumnList(target) && target != own) {
    ::SendMessageA(page, g_changedMessage, WPARAM(target + own * 65536), dragged);
  } else if (target != own) {
    ::SendMessageA(page, g_changedMessage, WPARAM(own * 65536), dragged);
  }
  // Without a new BeginDrag, a further Dropped now sends nothing.
  m_nDragged = -1;
}

void k_ZoChanDragList::CancelDrag(int, const TPoint&) {}
