/*
 * Runs list boxes whose rows show a check box beside a text. The array m_Items and the window's
 * item data refer to the same items: before the window exists only the array is filled,
 * SetupWindow passes it to the window, and from then on GetItem reads from the window. The mouse
 * and keyboard handlers toggle the item at the caret and call Update; the repaint arrives in
 * DrawWholeItem, which leaves the text to the virtual PaintText. The tabbed variant replaces that
 * last step to align text at pixel tab stops.
 */
#include "CheckListBox.h"

#include <algorithm>
#include <cstring>

namespace {

// The caller owns the result and frees it with delete[]; null stays null. The size counts the
// terminator, so "abc" takes 4 bytes.
char* CopyText(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Without LBS_HASSTRINGS an owner-drawn list box stores the pointer given to LB_INSERTSTRING as
// item data instead of copying a string; GetItem and DrawWholeItem depend on that.
const DWORD kPositionStyles = LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT;
const DWORD kRemovedStyles = LBS_HASSTRINGS | LBS_SORT;

}  // namespace

// ---- TCheckListBoxItem -------------------------------------------------------------------------

TCheckListBoxItem::TCheckListBoxItem(const char* text, int state, bool enabled)
    : m_pText(CopyText(text)), m_nState(state), m_bThreeStates(state == 2), m_bEnabled(enabled) {}

// Copies the text itself, not the pointer, as each item's destructor deletes its own buffer.
TCheckListBoxItem::TCheckListBoxItem(const TCheckListBoxItem& other)
    : m_pText(CopyText(other.m_pText)),
      m_nState(other.m_nState),
      m_bThreeStates(other.m_bThreeStates),
      m_bEnabled(other.m_bEnabled) {}

TCheckListBoxItem& TCheckListBoxItem::operator=(const TCheckListBoxItem& other) {
  if (this != &other) {
    SetText(other.m_pText);
    m_nState = other.m_nState;
    m_bThreeStates = other.m_bThreeStates;
    m_bEnabled = other.m_bEnabled;
  }
  return *this;
}

TCheckListBoxItem::~TCheckListBoxItem() { delete[] m_pText; }

void TCheckListBoxItem::Check() {
  if (m_bEnabled) m_nState = 1;
}

void TCheckListBoxItem::Uncheck() {
  if (m_bEnabled) m_nState = 0;
}

void TCheckListBoxItem::SetIndeterminate() {
  if (!m_bEnabled) return;
  m_nState = 2;
  m_bThreeStates = true;
}

// An enabled three-state item steps through the remainder: state 2 gives (2 + 1) % 3 = 0. With two
// states, whatever is not 1 becomes 1.
void TCheckListBoxItem::Toggle() {
  if (!m_bEnabled) return;
  if (!m_bThreeStates)
    m_nState = m_nState == 1 ? 0 : 1;
  else
    m_nState = (m_nState + 1) % 3;
}

void TCheckListBoxItem::SetThreeStates(bool threeStates) {
  if (!m_bEnabled) return;
  m_bThreeStates = threeStates;
  // An item with two states cannot stay indeterminate, so 2 falls back to checked.
  if (!threeStates && m_nState == 2) m_nState = 1;
}

void TCheckListBoxItem::SetText(const char* text) {
  // Copying before deleting lets text point into the item's present buffer, and keeps the old text
  // if the allocation throws.
  char* copy = CopyText(text);
  delete[] m_pText;
  m_pText = copy;
}

void TCheckListBoxItem::GetText(char* buffer, int size) const {
  if (!buffer || size <= 0) return;
  std::strncpy(buffer, GetText(), size_t(size - 1));
  // strncpy writes no terminator when the text fills the space: with size 4, "abcd" is cut to
  // "abc" and this line ends it.
  buffer[size - 1] = '\0';
}

bool TCheckListBoxItem::operator==(const TCheckListBoxItem& other) const {
  // Compares through GetText(), so strcmp is not handed a null m_pText.
  return std::strcmp(GetText(), other.GetText()) == 0 && m_nState == other.m_nState &&
         m_bThreeStates == other.m_bThreeStates && m_bEnabled == other.m_bEnabled;
}

// ---- TCheckListBox -----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TCheckListBox, TListBox)
EV_WM_LBUTTONDOWN, EV_WM_CHAR, END_RESPONSE_TABLE;

TCheckListBox::TCheckListBox(TWindow* parent, int id, int x, int y, int w, int h,
                             TCheckListBoxItem* items, int count, TModule* module)
    : TListBox(parent, id, x, y, w, h, module) {
  Attr.Style = (Attr.Style | kPositionStyles) & ~kRemovedStyles;
  // Keeps the address of each array element, so the caller's array must neither move nor go away
  // while the list is in use. A null array gives an empty list.
  for (int i = 0; items && i < count; ++i) m_Items.push_back(&items[i]);
}

TCheckListBox::TCheckListBox(TWindow* parent, int id, int x, int y, int w, int h,
                             const std::vector<TCheckListBoxItem*>& items, TModule* module)
    : TListBox(parent, id, x, y, w, h, module), m_Items(items) {
  Attr.Style = (Attr.Style | kPositionStyles) & ~kRemovedStyles;
}

TCheckListBox::TCheckListBox(TWindow* parent, int resourceId, TCheckListBoxItem* items, int count,
                             TModule* module)
    : TListBox(parent, resourceId, module) {
  for (int i = 0; items && i < count; ++i) m_Items.push_back(&items[i]);
}

// Leaves the styles to the dialog resource, so unlike the lists built from a position this one can
// be sorted. The pointers are copied; later changes to the caller's vector do not reach the list.
TCheckListBox::TCheckListBox(TWindow* parent, int resourceId,
                             const std::vector<TCheckListBoxItem*>& items, TModule* module)
    : TListBox(parent, resourceId, module), m_Items(items) {}

TCheckListBox::~TCheckListBox() { m_Items.clear(); }

bool TCheckListBox::Sorted() const {
  // The window's real style counts once it exists; until then only the requested one is known.
  DWORD style = HWindow ? GetStyle() : Attr.Style;
  return (style & LBS_SORT) != 0;
}

void TCheckListBox::SetupWindow() {
  TListBox::SetupWindow();
  // LB_INSERTSTRING does not sort, even with LBS_SORT, so the array is put in order first. The
  // stable sort keeps items of equal text in the order they were given.
  if (Sorted())
    std::stable_sort(m_Items.begin(), m_Items.end(),
                     [](auto* a, auto* b) { return lstrcmpA(a->GetText(), b->GetText()) < 0; });
  for (size_t i = 0; i < m_Items.size(); ++i)
    SendMessage(LB_INSERTSTRING, WPARAM(i), LPARAM(m_Items[i]));
}

int TCheckListBox::AddItem(TCheckListBoxItem* item) {
  if (!item) return -1;
  if (!HWindow) {
    m_Items.push_back(item);
    return 1;
  }
  if (Sorted()) {
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
      TCheckListBoxItem* entry = GetItem(i);
      // Stops at the first row that does not sort before the new item, so an equal text goes in
      // ahead of the old one: "b" added to a, b, c takes position 1. The comparison must match the
      // one in SetupWindow, or the order breaks.
      if (entry && lstrcmpA(item->GetText(), entry->GetText()) <= 0) {
        int position = int(SendMessage(LB_INSERTSTRING, WPARAM(i), LPARAM(item)));
        // LB_ERR and LB_ERRSPACE are both negative. Returning before the array is touched keeps it
        // in step with the window.
        if (position < 0) return -1;
        m_Items.insert(m_Items.begin() + std::min<size_t>(size_t(i), m_Items.size()), item);
        return position;
      }
    }
  }
  m_Items.push_back(item);
  return int(SendMessage(LB_INSERTSTRING, WPARAM(-1), LPARAM(item)));
}

int TCheckListBox::InsertItem(TCheckListBoxItem* item, int position) {
  if (!item) return -1;
  // A position equal to the size is still valid and inserts at the end. Anything outside becomes
  // -1, which LB_INSERTSTRING also takes as append. Sort order is not considered here.
  if (position < 0 || size_t(position) > m_Items.size()) {
    m_Items.push_back(item);
    position = -1;
  } else {
    m_Items.insert(m_Items.begin() + position, item);
  }
  if (HWindow) return int(SendMessage(LB_INSERTSTRING, WPARAM(position), LPARAM(item)));
  return position < 0 ? int(m_Items.size()) - 1 : position;
}

TCheckListBoxItem* TCheckListBox::DetachItem(int position) {
  // Looked up before the row is deleted, because afterwards the same position names the following
  // row.
  TCheckListBoxItem* item = GetItem(position);
  if (!item) return nullptr;
  m_Items.erase(std::remove(m_Items.begin(), m_Items.end(), item), m_Items.end());
  if (HWindow) SendMessage(LB_DELETESTRING, WPARAM(position));
  return item;
}

TCheckListBoxItem* TCheckListBox::GetItem(int position) const {
  if (position < 0) return nullptr;
  if (HWindow) {
    if (position >= GetCount()) return nullptr;
    // With a window the answer comes from the item data, not from m_Items. The cast holds only
    // because rows are inserted with item pointers.
    LRESULT data = SendMessage(LB_GETITEMDATA, WPARAM(position));
    return data == LB_ERR ? nullptr : reinterpret_cast<TCheckListBoxItem*>(data);
  }
  return size_t(position) < m_Items.size() ? m_Items[size_t(position)] : nullptr;
}

int TCheckListBox::GetItemCount() const { return HWindow ? GetCount() : int(m_Items.size()); }

void TCheckListBox::ClearList() {
  m_Items.clear();
  if (HWindow) SendMessage(LB_RESETCONTENT);
}

void TCheckListBox::Update() {
  if (!HWindow) return;
  int top = GetTopIndex();
  int selection = GetSelIndex();
  // Redraw stays off while the position and selection are restored, so the intermediate steps are
  // not painted.
  SendMessage(WM_SETREDRAW, FALSE);
  ::InvalidateRect(HWindow, nullptr, TRUE);
  SetTopIndex(top);
  if (selection >= 0) SetSelIndex(selection);
  SendMessage(WM_SETREDRAW, TRUE);
  // Redraw on again: the invalidation above happened while redraw was off.
  ::InvalidateRect(HWindow, nullptr, TRUE);
}

void TCheckListBox::PaintText(HDC dc, const RECT& rect, const char* text) {
  RECT r = rect;
  ::DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
}

// Raises low rows to 15 + 1 = 16 pixels and leaves taller ones alone: 13 becomes 16, 20 stays 20.
void TCheckListBox::MeasureItem(MEASUREITEMSTRUCT& measureInfo) {
  // Room for the check box.
  if (measureInfo.itemHeight < UINT(CheckColumnWidth + 1))
    measureInfo.itemHeight = CheckColumnWidth + 1;
}

void TCheckListBox::DrawItem(DRAWITEMSTRUCT& drawInfo) { DrawWholeItem(drawInfo); }

void TCheckListBox::DrawWholeItem(DRAWITEMSTRUCT& d) {
  // Windows sends itemID -1 when an empty list box needs its focus drawn; there is no item to read
  // then.
  if (int(d.itemID) < 0) return;
  auto* item = reinterpret_cast<TCheckListBoxItem*>(d.itemData);
  if (!item) return;
  HDC dc = d.hDC;
  RECT rc = d.rcItem;
  HBRUSH window = ::GetSysColorBrush(COLOR_WINDOW);
  ::FillRect(dc, &rc, window);

  // In a row 16 pixels high this gives a square of 14 by 14, from 1 to 15 in both directions.
  RECT box = {rc.left + 1, rc.top + 1, rc.left + CheckColumnWidth, rc.bottom - 1};
  UINT state = item->GetState() == 2   ? (DFCS_BUTTON3STATE | DFCS_CHECKED)
               : item->GetState() == 1 ? DFCS_CHECKED
                                       : 0;
  if (!item->IsEnabled()) state |= DFCS_INACTIVE;
  ::DrawFrameControl(dc, &box, DFC_BUTTON, state);

  RECT textRect = rc;
  // Starts 2 pixels right of the box, so the selection colour and focus frame leave the check box
  // uncovered.
  textRect.left = rc.left + 17;
  if (d.itemState & ODS_SELECTED) {
    ::FillRect(dc, &textRect, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
  } else {
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
  }
  RECT shifted = textRect;
  ::OffsetRect(&shifted, 1, 0);
  PaintText(dc, shifted, item->GetText());
  if (d.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &textRect);
}

void TCheckListBox::EvLButtonDown(uint, const TPoint& point) {
  // The list box must handle the click first: that moves the caret to the clicked row, which is
  // then read back. Only clicks left of CheckColumnWidth toggle.
  DefaultProcessing();
  int caret = int(SendMessage(LB_GETCARETINDEX));
  TCheckListBoxItem* item = GetItem(caret);
  if (item && item->IsEnabled() && point.x < CheckColumnWidth) {
    item->Toggle();
    Update();
  }
}

void TCheckListBox::EvChar(uint key, uint, uint) {
  if (key == ' ') {
    TCheckListBoxItem* item = GetItem(int(SendMessage(LB_GETCARETINDEX)));
    if (item && item->IsEnabled()) {
      item->Toggle();
      Update();
      // A space that toggled an item is used up here; on a disabled item or an empty list it goes
      // on to the list box like other keys.
      return;
    }
  }
  DefaultProcessing();
}

// ---- TTabCheckListBox --------------------------------------------------------------------------

TTabCheckListBox::TTabCheckListBox(TWindow* parent, int id, int x, int y, int w, int h,
                                   TCheckListBoxItem* items, int count, TModule* module)
    : TCheckListBox(parent, id, x, y, w, h, items, count, module) {
  Attr.Style |= LBS_USETABSTOPS;
}

TTabCheckListBox::TTabCheckListBox(TWindow* parent, int id, int x, int y, int w, int h,
                                   const std::vector<TCheckListBoxItem*>& items, TModule* module)
    : TCheckListBox(parent, id, x, y, w, h, items, module) {
  Attr.Style |= LBS_USETABSTOPS;
}

TTabCheckListBox::TTabCheckListBox(TWindow* parent, int resourceId, TCheckListBoxItem* items,
                                   int count, TModule* module)
    : TCheckListBox(parent, resourceId, items, count, module) {
  Attr.Style |= LBS_USETABSTOPS;
}

TTabCheckListBox::TTabCheckListBox(TWindow* parent, int resourceId,
                                   const std::vector<TCheckListBoxItem*>& items, TModule* module)
    : TCheckListBox(parent, resourceId, items, module) {
  Attr.Style |= LBS_USETABSTOPS;
}

TTabCheckListBox::~TTabCheckListBox() { delete[] m_pTabs; }

void TTabCheckListBox::SetupWindow() {
  // Sets the default stops before the base class inserts rows. This discards stops set earlier, so
  // a caller's own must be set after this call.
  SetTabStops(0, nullptr);
  TCheckListBox::SetupWindow();
}

int TTabCheckListBox::AverageCharWidth() const {
  HFONT font = HWindow ? GetWindowFont() : nullptr;
  LOGFONTA logFont{};
  // A logical font width of 0 means the width was left to the font mapper, so the system font's
  // average width from the dialog base units serves instead.
  if (font && ::GetObjectA(font, sizeof logFont, &logFont) && logFont.lfWidth != 0)
    return std::abs(int(logFont.lfWidth));
  return LOWORD(::GetDialogBaseUnits());
}

bool TTabCheckListBox::SetTabStops(int count, const int* positions) {
  delete[] m_pTabs;
  m_pTabs = nullptr;
  m_nTabs = 0;
  int w = AverageCharWidth();
  if (count == 0) {
    // With a single stop, TabbedTextOut repeats it at equal distances: a character width of 8 puts
    // a stop every 4 pixels.
    m_pTabs = new int[1]{w / 2};
    m_nTabs = 1;
    return true;
  }
  if (count < 0 || !positions) return false;
  int* tabs = new int[size_t(count)];
  for (int i = 0; i < count; ++i) {
    // With a character width of 8, positions 8 and 20 become 16 and 40 pixels. The check below
    // runs on the rounded pixels, so the first must be above 0 and each later one larger than its
    // predecessor. The width is read at this call; a later font change does not recompute the
    // stops.
    tabs[i] = positions[i] * w / 4;
    int previous = i == 0 ? 0 : tabs[i - 1];
    if (tabs[i] <= previous) {
      delete[] tabs;
      return false;
    }
  }
  m_pTabs = tabs;
  m_nTabs = count;
  return true;
}

// The first call has length 0 and only fills the rectangle with the background colour. Stops count
// from rect.left, so columns line up across rows.
void TTabCheckListBox::PaintText(HDC dc, const RECT& rect, const char* text) {
  ::ExtTextOutA(dc, rect.left, rect.top, ETO_OPAQUE, &rect, "", 0, nullptr);
  ::TabbedTextOutA(dc, rect.left, rect.top, text, int(std::strlen(text)), m_nTabs, m_pTabs,
                   rect.left);
}
