/*
 * Wraps the common controls of Windows: up-down, slider, tooltip, tabs, tree and drag list.
 * Constructors register the control classes and, unless the control comes from a resource, choose
 * the window styles; most other methods turn a call into one control message. Item structures
 * carry raw text pointers, so the wrappers hold the text in strings that outlive the message. Drag
 * list events take another path: they arrive as a registered message, and the handler at the end
 * passes them to the list they name.
 */
#include <owl/commctrls.h>

#include <mutex>

// Windows can create these controls only after their classes are registered, so the constructors
// below call this first. The once flag makes repeated calls cheap and lets threads that arrive
// together wait for the first to finish.
void EnsureCommonControls() {
  static std::once_flag once;
  std::call_once(once, [] {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES |
                                                ICC_UPDOWN_CLASS | ICC_TREEVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
  });
}

// ---- up-down --------------------------------------------------------------------------------

TUpDown::TUpDown(TWindow* parent, int id, int x, int y, int w, int h, TWindow* buddy,
                 TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module), Buddy(buddy) {
  EnsureCommonControls();
  Attr.Style = WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS;
}

TUpDown::TUpDown(TWindow* parent, int resourceId, TWindow* buddy, TModule* module)
    : TControl(parent, resourceId, module), Buddy(buddy) {
  EnsureCommonControls();
}

// Hands the control what was stored before its window existed. The buddy is attached only if it
// already has a window, so it must be created before the up-down. The range goes before the
// position, because the control keeps a position within its current range.
void TUpDown::SetupWindow() {
  TControl::SetupWindow();
  if (Buddy && Buddy->GetHandle()) SetBuddy(Buddy->GetHandle());
  if (RangeSet) {
    SendMessage(UDM_SETRANGE32, WPARAM(Lower), LPARAM(Upper));
    SetPos(Pos);
  }
}

// The limits are kept even without a window, and RangeSet tells SetupWindow to send them later.
// Without a call to this method the control keeps its own default range.
void TUpDown::SetRange(int lower, int upper) {
  Lower = lower;
  Upper = upper;
  RangeSet = true;
  if (HWindow) SendMessage(UDM_SETRANGE32, WPARAM(lower), LPARAM(upper));
}

// With a window the control itself is asked, so the answer also reflects limits set by other
// means; before that the stored ones are returned.
void TUpDown::GetRange(int& lower, int& upper) const {
  if (!HWindow) {
    lower = Lower;
    upper = Upper;
    return;
  }
  SendMessage(UDM_GETRANGE32, WPARAM(&lower), LPARAM(&upper));
}

// ---- slider ---------------------------------------------------------------------------------

TSlider::TSlider(TWindow* parent, int id, int x, int y, int w, int h, bool vertical,
                 TModule* module)
    : TScrollBar(parent, id, x, y, w, h, !vertical, module) {
  EnsureCommonControls();
  // This replaces the style built by the scroll bar constructor, whose SBS bits would mean
  // something else to a trackbar. For the same reason the orientation is chosen again here.
  Attr.Style =
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS | (vertical ? TBS_VERT : TBS_HORZ);
}

TSlider::TSlider(TWindow* parent, int resourceId, TModule* module)
    : TScrollBar(parent, resourceId, module) {
  EnsureCommonControls();
}

void TSlider::SetRange(int min, int max, bool redraw) {
  // Unlike the up-down, nothing is stored: a range set before the window exists is dropped.
  if (!HWindow) return;
  // The minimum is sent without a repaint, so the slider redraws at most once, with both limits in
  // place.
  SendMessage(TBM_SETRANGEMIN, FALSE, min);
  SendMessage(TBM_SETRANGEMAX, redraw, max);
}

void TSlider::GetRange(int& min, int& max) const {
  min = int(SendMessage(TBM_GETRANGEMIN));
  max = int(SendMessage(TBM_GETRANGEMAX));
}

int TSlider::GetPosition() const { return int(SendMessage(TBM_GETPOS)); }

void TSlider::SetPosition(int position, bool redraw) { SendMessage(TBM_SETPOS, redraw, position); }

void TSlider::SetRuler(int ticGap) { SendMessage(TBM_SETTICFREQ, WPARAM(ticGap)); }

// ---- tooltip --------------------------------------------------------------------------------

#ifdef TTTOOLINFOA_V2_SIZE
static const UINT kToolInfoSize = TTTOOLINFOA_V2_SIZE;  // understood by every comctl32 version
#else
static const UINT kToolInfoSize = sizeof(TOOLINFOA);
#endif

TToolInfo::TToolInfo(HWND window, const TRect& rect, uint toolId, const char* text)
    : TOOLINFOA(), Text(text ? text : "") {
  cbSize = kToolInfoSize;
  // With this flag the tooltip watches the window's mouse messages itself, and the window need not
  // relay them.
  uFlags = TTF_SUBCLASS;
  hwnd = window;
  // The window and this id together identify the tool, so DeleteTool needs an info with the same
  // pair; the text plays no part.
  uId = toolId;
  this->rect = rect;
  lpszText = Text.data();
}

// The base copy brings along a pointer into the other object's Text. It must be set to this
// object's own string, or it would dangle once the other is destroyed.
TToolInfo::TToolInfo(const TToolInfo& other) : TOOLINFOA(other), Text(other.Text) {
  lpszText = Text.data();
}

TToolInfo& TToolInfo::operator=(const TToolInfo& other) {
  TOOLINFOA::operator=(other);
  Text = other.Text;
  // Assigning Text may move its buffer, so the pointer is taken again afterwards.
  lpszText = Text.data();
  return *this;
}

TTooltip::TTooltip(TWindow* parent, bool alwaysShow, TModule* module)
    : TControl(parent, 0, nullptr, 0, 0, 0, 0, module) {
  EnsureCommonControls();
  // TTS_NOPREFIX keeps ampersands in the text visible. TTS_ALWAYSTIP shows tips even while the
  // owner window is inactive.
  Attr.Style = WS_POPUP | TTS_NOPREFIX | (alwaysShow ? TTS_ALWAYSTIP : 0);
  Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
  Attr.ExStyle = WS_EX_TOPMOST;
}

bool TTooltip::Create() {
  // A popup: its owner is the parent window; it is not a child control.
  if (HWindow) return true;
  HWND owner = Parent ? Parent->GetHandle() : nullptr;
  HWND h = ::CreateWindowExA(Attr.ExStyle, GetClassName(), nullptr, Attr.Style, Attr.X, Attr.Y,
                             Attr.W, Attr.H, owner, nullptr, Module->GetHandle(), nullptr);
  if (!h) return false;
  CreatedHere = true;
  // The handle is attached before the setup, since setup code may send messages to the window.
  AttachHandle(h);
  PerformSetupAndTransfer();
  return true;
}

bool TTooltip::AddTool(const TToolInfo& info) {
  return SendMessage(TTM_ADDTOOLA, 0, LPARAM(static_cast<const TOOLINFOA*>(&info))) != 0;
}

void TTooltip::DeleteTool(const TToolInfo& info) {
  SendMessage(TTM_DELTOOLA, 0, LPARAM(static_cast<const TOOLINFOA*>(&info)));
}

// ---- tab control ----------------------------------------------------------------------------

TTabItem::TTabItem(const char* label, int imageIndex, LPARAM param)
    : TCITEMA(), Label(label ? label : "") {
  // A negative image index leaves the image flag out, so the control ignores iImage; 0 is a real
  // image, the first in the list.
  mask = TCIF_TEXT | TCIF_PARAM | (imageIndex >= 0 ? TCIF_IMAGE : 0);
  pszText = Label.data();
  iImage = imageIndex;
  lParam = param;
}

// As in TToolInfo, the text pointer must follow the copy's own string.
TTabItem::TTabItem(const TTabItem& other) : TCITEMA(other), Label(other.Label) {
  pszText = Label.data();
}

TTabItem& TTabItem::operator=(const TTabItem& other) {
  TCITEMA::operator=(other);
  Label = other.Label;
  pszText = Label.data();
  return *this;
}

TTabControl::TTabControl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  EnsureCommonControls();
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS;
}

TTabControl::TTabControl(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {
  EnsureCommonControls();
}

int TTabControl::Insert(const TTabItem& item, int index) {
  return int(
      SendMessage(TCM_INSERTITEMA, WPARAM(index), LPARAM(static_cast<const TCITEMA*>(&item))));
}

std::string TTabControl::GetItemText(int index) const {
  char buffer[260] = {};
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = sizeof buffer;
  if (!SendMessage(TCM_GETITEMA, WPARAM(index), LPARAM(&item))) return {};
  // The control may point pszText at its own text instead of filling the buffer, so the result is
  // read through the pointer. A buffer that was filled holds at most 259 characters and the zero.
  return item.pszText ? std::string(item.pszText) : std::string();
}

// A failed query gives 0, which a caller can't tell from a stored 0.
LPARAM TTabControl::GetItemParam(int index) const {
  TCITEMA item = {};
  item.mask = TCIF_PARAM;
  return SendMessage(TCM_GETITEMA, WPARAM(index), LPARAM(&item)) ? item.lParam : 0;
}

// ---- tree -----------------------------------------------------------------------------------

TTreeWindow::TTreeWindow(TWindow* parent, int id, int x, int y, int w, int h, DWORD style,
                         TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module) {
  EnsureCommonControls();
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS |
               TVS_LINESATROOT | TVS_SHOWSELALWAYS | style;
}

TTreeWindow::TTreeWindow(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module) {
  EnsureCommonControls();
}

HTREEITEM TTreeWindow::InsertItem(HTREEITEM parent, HTREEITEM after, const char* text, LPARAM data,
                                  int image, int selectedImage) {
  // The structure wants a writable pointer, so a local copy is passed; the control stores its own
  // text during the call. Null becomes an empty label.
  std::string copy(text ? text : "");
  TVINSERTSTRUCTA ins = {};
  // Null for the parent means a top-level item, and null for the position means last among its
  // siblings.
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = after ? after : TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | (image >= 0 ? TVIF_IMAGE : 0) |
                  (selectedImage >= 0 ? TVIF_SELECTEDIMAGE : 0);
  ins.item.pszText = copy.data();
  ins.item.lParam = data;
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, LPARAM(&ins)));
}

LPARAM TTreeWindow::GetItemData(HTREEITEM item) const {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  return SendMessage(TVM_GETITEMA, 0, LPARAM(&tv)) ? tv.lParam : 0;
}

bool TTreeWindow::SetItemData(HTREEITEM item, LPARAM data) {
  TVITEMA tv = {};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = item;
  tv.lParam = data;
  return SendMessage(TVM_SETITEMA, 0, LPARAM(&tv)) != 0;
}

std::string TTreeWindow::GetItemText(HTREEITEM item) const {
  char buffer[512] = {};
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = sizeof buffer;
  if (!SendMessage(TVM_GETITEMA, 0, LPARAM(&tv))) return {};
  return tv.pszText ? std::string(tv.pszText) : std::string();
}

bool TTreeWindow::SetItemText(HTREEITEM item, const char* text) {
  std::string copy(text ? text : "");
  TVITEMA tv = {};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = copy.data();
  return SendMessage(TVM_SETITEMA, 0, LPARAM(&tv)) != 0;
}

// Only the bits set in mask change. With TVIS_BOLD as mask, the same value as state turns bold on
// and 0 turns it off.
bool TTreeWindow::SetItemState(HTREEITEM item, uint state, uint mask) {
  TVITEMA tv = {};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = item;
  tv.state = state;
  tv.stateMask = mask;
  return SendMessage(TVM_SETITEMA, 0, LPARAM(&tv)) != 0;
}

// ---- drag list ------------------------------------------------------------------------------

TDragList::TDragList(TWindow* parent, int id, int x, int y, int w, int h, TModule* module)
    : TListBox(parent, id, x, y, w, h, module) {
  EnsureCommonControls();
  // The list box constructor adds LBS_STANDARD, which includes sorting; a sorted list would defeat
  // an order made by dragging. Drag lists also work with single selection only.
  Attr.Style &= ~(LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
}

TDragList::TDragList(TWindow* parent, int resourceId, TModule* module)
    : TListBox(parent, resourceId, module) {
  EnsureCommonControls();
}

void TDragList::SetupWindow() {
  // The base setup runs first; the list box window must exist before it can be turned into a drag
  // list.
  TListBox::SetupWindow();
  ::MakeDragList(HWindow);
}

// By default a drag may start, but the cursor shows that dropping isn't possible, and a drop or
// cancel changes nothing.
bool TDragList::BeginDrag(int, const TPoint&) { return true; }
TDragListCursor TDragList::Dragging(int, const TPoint&) { return dlStopCursor; }
void TDragList::Dropped(int, const TPoint&) {}
void TDragList::CancelDrag(int, const TPoint&) {}

int TDragList::ItemFromPoint(const TPoint& screenPoint, bool autoScroll) const {
  return ::LBItemFromPt(HWindow, screenPoint, autoScroll);
}

void TDragList::DrawInsert(int item) {
  if (HWindow) ::DrawInsert(::GetParent(HWindow), HWindow, item);
}

DEFINE_RESPONSE_TABLE(TDragListEventHandler)
EV_REGISTERED("commctrl_DragListMsg", DragNotify), END_RESPONSE_TABLE;

// Windows sends this message to the list's parent, so the list is looked up from the handle in the
// info. A window that isn't a TDragList gets 0, which also refuses a drag.
LRESULT TDragListEventHandler::DragNotify(WPARAM, LPARAM lParam) {
  auto* info = reinterpret_cast<DRAGLISTINFO*>(lParam);
  if (!info) return 0;
  auto* list = dynamic_cast<TDragList*>(TWindow::GetWindowPtr(info->hWnd));
  if (!list) return 0;
  TPoint point(info->ptCursor);
  switch (info->uNotification) {
    case DL_BEGINDRAG:
      return list->BeginDrag(list->ItemFromPoint(point, false), point) ? TRUE : FALSE;
    case DL_DRAGGING:
      // Only here does the lookup scroll the list, when the pointer is above or below it. The
      // returned cursor value tells the control which pointer to show. Off the items, the index is
      // -1.
      return list->Dragging(list->ItemFromPoint(point, true), point);
    case DL_DROPPED:
      list->Dropped(list->ItemFromPoint(point, false), point);
      return 0;
    case DL_CANCELDRAG:
      list->CancelDrag(list->ItemFromPoint(point, false), point);
      return 0;
    default:
      return 0;
  }
}
