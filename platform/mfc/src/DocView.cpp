/*
 * Builds a single-document main window: a frame with a list view, tool bar and status bar, and the
 * template that creates them with their document. OpenNewDocument drives the start-up, and its
 * order matters because each step uses the objects made before it. Afterwards
 * CFrameWnd::WindowProc is the hub: commands and state queries go to the view, the frame and the
 * application in turn, and notifications go back to the control that sent them. Tool bar buttons
 * and menu items get their state through the same query route.
 */
#include "mfc/DocView.h"

#include <vector>

namespace {
const char kFrameClass[] = "KandorSdiFrame";

// The static flag limits registration to the first call, however many frames are loaded.
void registerFrameClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &DefWindowProcA;  // replaced per window by the object's procedure
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour used as a class brush must be passed as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.lpszClassName = kFrameClass;
  // Serves the window until SubclassWindow takes over. Messages sent while CreateWindowExA runs,
  // WM_CREATE among them, end here and don't reach the frame object.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(l);
      SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    return DefWindowProcA(h, m, w, l);
  };
  RegisterClassExA(&wc);
  done = true;
}
}  // namespace

// ---- list control -------------------------------------------------------------------------

int CListCtrl::InsertColumn(int index, const char* heading, int format, int width) {
  LVCOLUMNA col{};
  col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  col.fmt = format;
  col.cx = width;
  // The structure has a non-const text pointer because it also serves for reading; inserting
  // doesn't write through it.
  col.pszText = const_cast<char*>(heading);
  col.iSubItem = index;
  return static_cast<int>(SendMessageA(m_hWnd, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index),
                                       reinterpret_cast<LPARAM>(&col)));
}

void CListCtrl::SetColumnHeading(int index, const char* heading) {
  LVCOLUMNA col{};
  // Only the text is flagged, so the column's width and alignment stay as they are.
  col.mask = LVCF_TEXT;
  col.pszText = const_cast<char*>(heading);
  SendMessageA(m_hWnd, LVM_SETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col));
}

CString CListCtrl::GetColumnHeading(int index) const {
  // Holds up to 259 characters and starts zeroed, so a failed query gives an empty string.
  char buffer[260] = {};
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT;
  col.pszText = buffer;
  col.cchTextMax = sizeof buffer;
  SendMessageA(m_hWnd, LVM_GETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&col));
  return CString(buffer);
}

BOOL CListCtrl::DeleteAllItems() {
  // An ordinary list stores its items and can delete them; one with LVS_OWNERDATA holds only a row
  // count, which is set to zero below.
  if (!(GetWindowLongA(m_hWnd, GWL_STYLE) & LVS_OWNERDATA)) return ListView_DeleteAllItems(m_hWnd);
  // Rows set afterwards start at the first one. Wine's list keeps its scroll position through
  // an empty count while its drawing is held, and the next count would show (and ask for) the
  // rows at the former position. Scrolled back while the former rows are still counted (the
  // caller holds the drawing, so none of them is painted); only vertically, so that the columns
  // stay where the user put them.
  const int top = ListView_GetTopIndex(m_hWnd);
  RECT row{};
  // The scroll distance is in pixels: with row 5 on top and rows 17 high, the list moves by -85.
  if (top > 0 && ListView_GetItemRect(m_hWnd, top, &row, LVIR_BOUNDS))
    ListView_Scroll(m_hWnd, 0, -top * (row.bottom - row.top));
  SendMessageA(m_hWnd, LVM_SETITEMCOUNT, 0, 0);
  // -1 clears the selection mark, which would otherwise still name a row of the former set.
  SendMessageA(m_hWnd, LVM_SETSELECTIONMARK, 0, -1);
  return TRUE;
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  char buffer[1024] = {};
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = buffer;
  it.cchTextMax = sizeof buffer;
  SendMessageA(m_hWnd, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  return CString(buffer);
}

BOOL CListView::Create(CFrameWnd* frame) {
  CREATESTRUCTA cs{};
  cs.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  cs.dwExStyle = WS_EX_CLIENTEDGE;
  // PreCreateWindow may alter the styles or refuse the creation. Of cs, only style and dwExStyle
  // are used afterwards.
  if (!PreCreateWindow(cs)) return FALSE;
  // The size is provisional, since RecalcLayout fits the view into the frame. For a child window
  // the menu argument is its control id.
  HWND hwnd = CreateWindowExA(cs.dwExStyle, WC_LISTVIEWA, "", cs.style, 0, 0, 100, 100,
                              frame->m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xE900)),
                              GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return FALSE;
  SubclassWindow(hwnd);
  return TRUE;
}

// ---- tool bar and status bar --------------------------------------------------------------

BOOL CToolBar::Create(CWnd* parent, const UINT* ids, int count, const int* images) {
  HWND hwnd = CreateWindowExA(
      0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_TOP,
      0, 0, 0, 0, parent->m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xE800)),
      GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return FALSE;
  // Attached, not subclassed: the object can be found by handle, but the bar's messages don't pass
  // through its WindowProc.
  AttachHandle(hwnd);
  // The control needs the structure size before any buttons are added.
  SendMessageA(hwnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBADDBITMAP bitmaps{HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
  SendMessageA(hwnd, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&bitmaps));
  std::vector<TBBUTTON> buttons;
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    b.idCommand = static_cast<int>(ids[i]);
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = ids[i] == ID_SEPARATOR ? BTNS_SEP : BTNS_BUTTON;
    // images runs parallel to ids, so separators take up a place in it although that entry isn't
    // read.
    b.iBitmap = ids[i] == ID_SEPARATOR ? 0 : images[i];
    buttons.push_back(b);
    ids_.push_back(ids[i]);
  }
  SendMessageA(hwnd, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  SendMessageA(hwnd, TB_AUTOSIZE, 0, 0);
  return TRUE;
}

void CToolBar::UpdateButtons(CWnd* frame) {
  // The cast is unchecked, so the caller must pass a CFrameWnd.
  auto* f = static_cast<CFrameWnd*>(frame);
  for (UINT id : ids_) {
    if (id == ID_SEPARATOR) continue;
    // ui can live on the stack because SendMessage returns only after the frame has filled it in.
    // Only its enabled state is applied to the button.
    CCmdUI ui(id);
    // routeUpdate is protected; the frame asks on our behalf
    SendMessageA(f->m_hWnd, WM_APP + 0x3A1, reinterpret_cast<WPARAM>(&ui), 0);
    SendMessageA(m_hWnd, TB_ENABLEBUTTON, id, MAKELONG(ui.enabled ? TRUE : FALSE, 0));
  }
}

BOOL CStatusBar::Create(CWnd* parent) {
  HWND hwnd = CreateWindowExA(
      0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent->m_hWnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(0xE801)), GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return FALSE;
  AttachHandle(hwnd);
  return TRUE;
}

// Works out the right edge of each pane from the last one backwards; taking off the width of pane
// i gives the edge of pane i - 1. With a client width of 900 and the panes separator, CAPS, NUM,
// SCRL, the edges are 764, 804, 844 and -1, where -1 means up to the window's edge. The positions
// rest on the width at the time of the call.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  // Stored first, because UpdateIndicators below finds the panes through this list.
  ids_.assign(ids, ids + count);
  std::vector<int> rights(static_cast<size_t>(count));
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  // Fixed panes from the right: indicators narrow, other panes wide; the first pane stretches.
  int right = rc.right > 0 ? rc.right - 16 : 600;
  for (int i = count - 1; i >= 0; --i) {
    rights[static_cast<size_t>(i)] = i == count - 1 ? -1 : right;
    if (i > 0) {
      UINT id = ids[i];
      bool indicator = id == ID_INDICATOR_CAPS || id == ID_INDICATOR_NUM || id == ID_INDICATOR_SCRL;
      right -= indicator ? 40 : 160;
    }
  }
  // Recompute left to right so the last pane runs to the edge.
  for (int i = 0; i + 1 < count; ++i)
    rights[static_cast<size_t>(i)] = rights[static_cast<size_t>(i)];
  SendMessageA(m_hWnd, SB_SETPARTS, static_cast<WPARAM>(count),
               reinterpret_cast<LPARAM>(rights.data()));
  UpdateIndicators();
  return TRUE;
}

// With duplicate ids the first pane wins; -1 means the bar has no such pane.
int CStatusBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return static_cast<int>(i);
  return -1;
}

BOOL CStatusBar::SetPaneText(int index, const char* text) {
  if (index < 0 || index >= static_cast<int>(ids_.size())) return FALSE;
  return static_cast<BOOL>(SendMessageA(m_hWnd, SB_SETTEXTA, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text)));
}

CString CStatusBar::GetPaneText(int index) const {
  char buffer[512] = {};
  // SB_GETTEXTA takes no buffer size, so the length is checked first. Text of 512 characters or
  // more gives an empty string.
  if (LOWORD(SendMessageA(m_hWnd, SB_GETTEXTLENGTHA, static_cast<WPARAM>(index), 0)) <
      sizeof buffer)
    SendMessageA(m_hWnd, SB_GETTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  return CString(buffer);
}

void CStatusBar::UpdateIndicators() {
  struct {
    UINT id;
    int key;
    const char* text;
  } keys[] = {{ID_INDICATOR_CAPS, VK_CAPITAL, "CAP"},
              {ID_INDICATOR_NUM, VK_NUMLOCK, "NUM"},
              {ID_INDICATOR_SCRL, VK_SCROLL, "SCRL"}};
  for (const auto& k : keys) {
    int index = CommandToIndex(k.id);
    // The low bit of GetKeyState is the toggle state, not whether the key is held down. Indicators
    // without a pane are skipped.
    if (index >= 0) SetPaneText(index, (GetKeyState(k.key) & 1) ? k.text : "");
  }
}

// ---- frame ------------------------------------------------------------------------------

CFrameWnd::~CFrameWnd() {
  // Needed here because the CWnd destructor doesn't destroy windows. After a normal close m_hWnd
  // is already null. Overrides in classes derived from the frame are no longer reached at this
  // point.
  if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, const char* title) {
  registerFrameClass();
  HINSTANCE inst = GetModuleHandleA(nullptr);
  HMENU menu = LoadMenuA(inst, MAKEINTRESOURCEA(resourceId));
  // The menu and the accelerator table share one resource id.
  m_hAccelTable = LoadAcceleratorsA(inst, MAKEINTRESOURCEA(resourceId));
  HWND hwnd = CreateWindowExA(0, kFrameClass, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, 900, 600, nullptr, menu, inst, nullptr);
  if (!hwnd) return FALSE;
  SubclassWindow(hwnd);
  // Called directly because the window's own WM_CREATE came before subclassing. A nonzero result
  // cancels the frame.
  if (OnCreate() != 0) {
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  return TRUE;
}

// Gives the view what the visible bars leave over. In a client area 600 high, a tool bar of 28 and
// a status bar of 22 put the view at 28 with a height of 550.
void CFrameWnd::RecalcLayout() {
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  if (toolBar_ && toolBar_->m_hWnd && IsWindowVisible(toolBar_->m_hWnd)) {
    // Each bar fits itself to the frame first, so the height measured next is current.
    SendMessageA(toolBar_->m_hWnd, TB_AUTOSIZE, 0, 0);
    RECT tb{};
    GetWindowRect(toolBar_->m_hWnd, &tb);
    rc.top += tb.bottom - tb.top;
  }
  if (statusBar_ && statusBar_->m_hWnd && IsWindowVisible(statusBar_->m_hWnd)) {
    SendMessageA(statusBar_->m_hWnd, WM_SIZE, 0, 0);
    RECT sb{};
    GetWindowRect(statusBar_->m_hWnd, &sb);
    rc.bottom -= sb.bottom - sb.top;
  }
  if (view_ && view_->m_hWnd)
    MoveWindow(view_->m_hWnd, rc.left, rc.top, rc.right - rc.left,
               rc.bottom > rc.top ? rc.bottom - rc.top : 0, TRUE);
}

bool CFrameWnd::routeCommand(UINT id) {
  // The first handler to return true ends the route, so the view, frame or application can
  // override the built-in bar and exit commands below.
  if (view_ && view_->OnCommand(id)) return true;
  if (OnCommand(id)) return true;
  if (CWinApp* app = AfxGetApp(); app && app->OnCommand(id)) return true;
  CWnd* bar = id == ID_VIEW_TOOLBAR      ? static_cast<CWnd*>(toolBar_)
              : id == ID_VIEW_STATUS_BAR ? statusBar_
                                         : nullptr;
  if (bar && bar->m_hWnd) {
    ::ShowWindow(bar->m_hWnd, IsWindowVisible(bar->m_hWnd) ? SW_HIDE : SW_SHOW);
    RecalcLayout();
    return true;
  }
  if (id == ID_APP_EXIT) {
    // Posted, not sent, so the current command finishes before the window is destroyed.
    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    return true;
  }
  return false;
}

// Asks in the same order as routeCommand, until one marks ui as handled. The built-in answer ticks
// a bar's command while that bar is visible.
void CFrameWnd::routeUpdate(CCmdUI& ui) {
  if (view_) view_->OnUpdateCommand(ui);
  if (!ui.handled) OnUpdateCommand(ui);
  if (!ui.handled)
    if (CWinApp* app = AfxGetApp()) app->OnUpdateCommand(ui);
  if (!ui.handled) {
    CWnd* bar = ui.m_nID == ID_VIEW_TOOLBAR      ? static_cast<CWnd*>(toolBar_)
                : ui.m_nID == ID_VIEW_STATUS_BAR ? statusBar_
                                                 : nullptr;
    if (bar && bar->m_hWnd) ui.SetCheck(IsWindowVisible(bar->m_hWnd));
  }
}

void CFrameWnd::OnIdleUpdate() {
  if (toolBar_ && toolBar_->m_hWnd) toolBar_->UpdateButtons(this);
  if (statusBar_ && statusBar_->m_hWnd) statusBar_->UpdateIndicators();
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // wParam is a pointer to the sender's CCmdUI, so this message must be sent, never posted.
    case WM_APP + 0x3A1:
      routeUpdate(*reinterpret_cast<CCmdUI*>(wParam));
      return 0;
    case WM_SIZE:
      RecalcLayout();
      return 0;
    case WM_SETFOCUS:
      if (view_ && view_->m_hWnd) SetFocus(view_->m_hWnd);
      return 0;
    case WM_COMMAND:
      // Menu and accelerator commands have a zero lParam. Notifications from controls other than
      // the tool bar are left to default handling, even if their id matches a command.
      if (lParam == 0 || (toolBar_ && reinterpret_cast<HWND>(lParam) == toolBar_->m_hWnd)) {
        if (routeCommand(LOWORD(wParam))) {
          // A command may change what is available, so the bars are refreshed at once.
          OnIdleUpdate();
          return 0;
        }
      }
      break;
    case WM_INITMENUPOPUP: {
      HMENU menu = reinterpret_cast<HMENU>(wParam);
      int n = GetMenuItemCount(menu);
      for (int i = 0; i < n; ++i) {
        UINT id = GetMenuItemID(menu, i);
        // Separators report id 0 and submenus -1; neither has a command to ask about.
        if (id == 0 || id == UINT(-1)) continue;
        CCmdUI ui(id);
        routeUpdate(ui);
        EnableMenuItem(menu, static_cast<UINT>(i),
                       MF_BYPOSITION | (ui.enabled ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(menu, static_cast<UINT>(i),
                      MF_BYPOSITION | (ui.checked ? MF_CHECKED : MF_UNCHECKED));
      }
      return 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      // Works for controls whose object is registered by handle. If the object declines, the
      // default procedure gets the notification.
      if (CWnd* child = FromHandle(header->hwndFrom)) {
        LRESULT result = 0;
        if (child->OnChildNotify(header, &result)) return result;
      }
      break;
    }
    case WM_CLOSE:
      ::DestroyWindow(m_hWnd);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      break;
    case WM_NCDESTROY:
      // Only the main window ends the message loop. A frame that fails in LoadFrame isn't the main
      // window yet, so its destruction posts no quit.
      if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) PostQuitMessage(0);
      break;
    default:
      break;
  }
  return Default(message, wParam, lParam);
}

// ---- template -----------------------------------------------------------------------------

CString CSingleDocTemplate::GetDocString(int index) const {
  CString all;
  all.LoadString(id_);
  int start = 0;
  for (int i = 0; i < index; ++i) {
    start = all.Find('\n', start);
    if (start < 0) return {};
    ++start;
  }
  int end = all.Find('\n', start);
  return all.Mid(start, end < 0 ? -1 : end - start);
}

BOOL CSingleDocTemplate::OpenNewDocument(CWinApp& app) {
  document_ = doc_();
  frameWnd_ = frame_();
  if (!frameWnd_->LoadFrame(id_, GetDocString(0))) return FALSE;
  std::unique_ptr<CView> view = view_();
  view->m_pDocument = document_.get();
  if (!view->Create(frameWnd_.get())) return FALSE;
  // SetView takes the ownership, so a plain pointer is kept for the call to OnInitialUpdate.
  CView* v = view.get();
  frameWnd_->SetView(std::move(view));
  frameWnd_->RecalcLayout();
  // Set before OnNewDocument, so that a dialog opened there without a parent gets this frame as
  // its owner.
  app.m_pMainWnd = frameWnd_.get();
  if (!document_->OnNewDocument()) return FALSE;
  // Comes last, so the view's first update finds the document already set up.
  v->OnInitialUpdate();
  return TRUE;
}
