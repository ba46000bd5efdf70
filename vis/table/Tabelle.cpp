/*
 * Puts a grid control inside a decorated frame window and fills it with texts and numbers. Create
 * makes the frame first, then the grid as its child, then the default colours and column formats.
 * Numbers reach a cell in two ways: TabText formats one and writes the text, while FillColumn and
 * FillNrCol keep the raw values and cellSource formats them when the grid asks. LinkColumn and
 * LinkNrCol keep no values and let cellSource read m_pSource instead. Deleting the grid goes
 * together with dropSources, because the source registrations belong to that grid. User actions
 * arrive as registered messages and leave through VisSetValue or the menu callback.
 */
#include "Tabelle.h"

#include "LibrarySettings.h"
#include "Mem.h"
#include "VisExports.h"
#include "WorkerMessageBox.h"
#include "TableNumberText.h"
#include "ZoSSFont.h"

#include <language/Language.h>
#include <owl/gadgets.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kTextMax = 255;  // longest text the window formats or sends
constexpr size_t kValueMax = 39;  // longest text of DoubleValue and IntValue
// The codes from here on tell the host, as the second argument of VisSetValue, what happened in
// the window.
constexpr uint16_t kCodeSized = 5;
constexpr uint16_t kCodeColQuan = 1300;
constexpr uint16_t kCodeEditCell = 1400;
constexpr uint16_t kCodeSave = 1402;
constexpr uint16_t kCodeCallUpdate = 1403;
constexpr uint16_t kCodeSaveDataOnly = 1404;
constexpr uint16_t kCodeQChannelInfo = 1405;
constexpr int kTabSelChange = -551;  // TCN_SELCHANGE

// Windows hands out the same number for the same name throughout a session, so sender and receiver
// agree on the message by spelling alone. Changing a string here cuts the link to whoever sends
// it.
struct Messages {
  UINT tabClose = RegisterWindowMessageA("WM_TABCLOSE");
  UINT tabDlg = RegisterWindowMessageA("WM_TABDLG");
  UINT colQuan = RegisterWindowMessageA("WM_COLQUAN");
  UINT editCell = RegisterWindowMessageA("WM_EDITCELL");
  UINT qChannelInfo = RegisterWindowMessageA("WM_QCHANNELINFO");
  UINT parentSized = RegisterWindowMessageA("RM_Parent_Sized");
  UINT tabSave = RegisterWindowMessageA("WM_TABSAVE");
  UINT tabSaveDataOnly = RegisterWindowMessageA("WM_TABSAVEDATAONLY");
  UINT callUpdate = RegisterWindowMessageA("WM_CALLUPDATE");
};
// The registration runs once, on the first call; later calls read the stored numbers.
const Messages& messages() {
  static const Messages m;
  return m;
}

// Compares the bytes, not the numbers: a NaN pattern would never equal itself under ==, and a bit
// comparison works for whatever pattern the two constants hold.
bool isNoValue(double value) {
  return memcmp(&value, &NoValueDouble, sizeof value) == 0 ||
         memcmp(&value, &NoValueDoubleNeg, sizeof value) == 0;
}

// A null pointer becomes an empty text, so callers can pass optional texts straight through.
std::string bounded(const char* text, size_t max = kTextMax) {
  std::string s = text ? text : "";
  if (s.size() > max) s.resize(max);
  return s;
}

// A cell record copied field by field, each text cut to its field.
TabCellRecord copyRecord(const TabCellRecord& from) {
  // The record starts zeroed and each text is copied one byte short of its field, so the last byte
  // stays 0 and both texts end inside their fields even if the sender's did not.
  TabCellRecord to = {};
  to.column = from.column;
  to.row = from.row;
  memcpy(to.text, from.text, sizeof to.text - 1);
  memcpy(to.rowText, from.rowText, sizeof to.rowText - 1);
  return to;
}

}  // namespace

UINT Tabelle::MsgTabClose() { return messages().tabClose; }

// Without a client from the caller, a plain window takes that place and loses WS_VISIBLE below, so
// it does not cover the grid. The start rectangle of 0 to 1000 means the whole parent, since
// placeFrame reads it in thousandths when there is a parent.
Tabelle::Tabelle(TWindow* parent, bool& ownerFlag, void* menuCallback, int handle,
                 const char* title, TWindow* client, bool trackMenuSelection, TModule* module)
    : TDecoratedFrame(parent, title, client ? client : new TWindow(nullptr, "HelpWnd", module),
                      trackMenuSelection, module),
      m_WindowRect(0, 0, 1000, 1000),
      m_rOwnerFlag(ownerFlag),
      m_pMenuCallback(reinterpret_cast<MenuCallback>(menuCallback)),
      m_nHandle(uint32_t(handle)),
      m_Formatter(0.0, 1),
      m_pModule(module),
      m_BkColor(RGB(255, 255, 255)),
      m_HdrColor(RGB(192, 192, 192)),
      m_TextColor(RGB(0, 0, 0)) {
  // Registers the messages before the window exists, so WindowProc can recognise them from the
  // first one on.
  messages();
  m_cDecimal = UserDecimalSeparator();
  m_pClient = GetClientWindow();
  if (!client && m_pClient) m_pClient->Attr.Style &= ~WS_VISIBLE;
  Attr.X = 10;
  Attr.Y = 10;
  Attr.W = 300;
  Attr.H = 400;
  Attr.Style |= WS_VISIBLE;  // shown when created unless the view asks to hide it first
  // With a parent the view is a bare child pane without caption, border or buttons; without one it
  // keeps the frame's own window styles.
  if (parent) {
    Attr.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Attr.Style &=
        ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  } else {
    Attr.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  }
}

// The grid goes first because its columns hold this object as the context of cellSource; a request
// for a cell after the members are gone would read freed memory. The frame window follows, then
// the wrapper around the grid's handle.
Tabelle::~Tabelle() {
  if (m_hGrid) DeleteTabelle(m_hGrid);
  dropSources();
  m_hGrid = 0;
  if (HWindow) Destroy(0);
  delete m_pGridWindow;
  m_pGridWindow = nullptr;
}

// ---------------------------------------------------------------------------
// Window

void Tabelle::SetupWindow() { TDecoratedFrame::SetupWindow(); }

void Tabelle::Destroy(int retVal) { TDecoratedFrame::Destroy(retVal); }

// Agrees to the close and tells the host with command 0, the same call that WM_CLOSE makes.
bool Tabelle::CanClose() {
  if (m_pMenuCallback) m_pMenuCallback(uint16_t(m_nHandle), 0);
  return true;
}

int Tabelle::Open() { return Create() ? 1 : 0; }

// Expects m_hGrid and m_pGridWindow to be cleared already, since both are overwritten here. If the
// grid cannot be made, m_hGrid stays 0 and the methods that need it return early.
void Tabelle::createGrid() {
  m_hGrid = CreateTabelle(HWindow);
  if (!m_hGrid) return;
  HWND grid = GetWindowHandle(m_hGrid);
  // Wraps the existing handle in an OWL window, which is why the wrapper is deleted separately
  // from the grid.
  m_pGridWindow = new TWindow(grid, m_pModule);
  // A plain child (the grid keeps its scroll bars), no parent-notify or transparency.
  LONG style = GetWindowLongA(grid, GWL_STYLE);
  LONG exStyle = GetWindowLongA(grid, GWL_EXSTYLE);
  // Of the old style just the two scroll bar bits survive. With a vertical bar, for example, the
  // result is WS_CHILD | WS_VSCROLL.
  SetWindowLongA(grid, GWL_STYLE, WS_CHILD | (style & (WS_VSCROLL | WS_HSCROLL)));
  SetWindowLongA(grid, GWL_EXSTYLE, exStyle & ~(WS_EX_NOPARENTNOTIFY | WS_EX_TRANSPARENT));
  ::SetParent(grid, HWindow);
}

// The frame has to exist before the grid, which is created with HWindow as its parent. The result
// is true once the frame stands, even if the grid could not be made, so callers cannot take it as
// proof of a grid.
bool Tabelle::Create() {
  if (!TDecoratedFrame::Create()) return false;
  createGrid();
  if (m_pClient && m_pClient->GetHandle()) m_pClient->ShowWindow(SW_HIDE);
  // Sets colours and formats before ShowTabelle, so the grid first appears with them.
  defaultValues();
  SetWindowPos(0, 0);
  if (m_hGrid) ShowTabelle(m_hGrid);
  placeFrame();
  if (HWindow) SetForegroundWindow(HWindow);
  return true;
}

// Turns m_WindowRect into a position. Under a parent the numbers are thousandths of its client
// area: left 250 and right 750 in a parent 800 pixels wide give 200 and 600, so a width of 400.
// Without a parent they are taken as pixels.
void Tabelle::placeFrame() {
  if (!HWindow) return;
  const TRect& r = m_WindowRect;
  HWND parent = Parent ? Parent->GetHandle() : nullptr;
  const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  if (parent) {
    RECT client;
    ::GetClientRect(parent, &client);
    // Both edges are computed on their own and the width is their difference, so two views that
    // share an edge value meet at the same pixel instead of leaving a rounding gap.
    int left = int(r.left * client.right * 0.001), right = int(r.right * client.right * 0.001);
    int top = int(r.top * client.bottom * 0.001), lower = int(r.bottom * client.bottom * 0.001);
    TWindow::SetWindowPos(nullptr, left, top, right - left, lower - top, flags);
  } else {
    TWindow::SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    ::InvalidateRect(HWindow, nullptr, FALSE);
  }
}

// The rectangle is kept even while there is no window; Create applies it later through placeFrame.
int Tabelle::SetWindowDimension(TRect rect) {
  m_WindowRect = rect;
  placeFrame();
  return 1;
}

// Moves the grid, not the frame, and leaves room above it for the child window. The child's height
// comes off the grid's present height, so the grid must have its full height beforehand, as onSize
// arranges: 400 with a child of 30 becomes 370, placed at y + 30.
bool Tabelle::SetWindowPos(int x, int y) {
  uint16_t h = 0;
  if (m_pChild && m_pChild->GetHandle()) h = uint16_t(m_pChild->GetWindowRect().Height());
  if (!m_pGridWindow || !m_pGridWindow->GetHandle()) return true;
  m_GridRect = m_pGridWindow->GetWindowRect();
  ::SetWindowPos(m_pGridWindow->GetHandle(), nullptr, x, y + h, m_GridRect.Width(),
                 std::max(0, int(m_GridRect.Height()) - h),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  return true;
}

// Needs the grid, because the number of formats follows its column count. Each column starts as
// text with parameter 2. Without a grid or columns the count is 0, and formatColumn then refuses
// whatever column it is asked for.
void Tabelle::defaultValues() {
  TabSetColor(m_BkColor);
  TabSetHdrColor(m_HdrColor);
  TabSetTextColor(m_TextColor);
  m_nFormatCount = m_hGrid ? GetCols(m_hGrid) : 0;
  if (m_nFormatCount > 0) {
    m_formatCodes.assign(size_t(m_nFormatCount), kTabText);
    m_formatParams.assign(size_t(m_nFormatCount), 2);
  }
}

// Replaces the grid by a new one with default formats. Kept values, number pairs and links are
// dropped with the old grid, so they have to be filled or linked again afterwards. Without a frame
// window it just clears up.
void Tabelle::TabReset() {
  if (m_hGrid) DeleteTabelle(m_hGrid);
  dropSources();
  m_hGrid = 0;
  delete m_pGridWindow;
  m_pGridWindow = nullptr;
  if (!HWindow) return;
  createGrid();
  K_ZoSSFont font(16);
  if (m_hGrid) ::SetTabFont(m_hGrid, font.GetFaceName(false), 16);
  defaultValues();
  SetWindowPos(0, 0);
  if (m_hGrid) ShowTabelle(m_hGrid);
  layoutGrid();
  ::InvalidateRect(HWindow, nullptr, TRUE);
}

// Works from the frame's client area, not from the grid's present size as SetWindowPos does, so it
// can be repeated without shrinking the grid.
void Tabelle::layoutGrid() {
  if (!HWindow || !m_pGridWindow || !m_pGridWindow->GetHandle()) return;
  int h = m_pChild && m_pChild->GetHandle() ? m_pChild->GetWindowRect().Height() : 0;
  TRect client = GetClientRect();
  ::SetWindowPos(m_pGridWindow->GetHandle(), nullptr, 0, h, client.Width(),
                 std::max(0, int(client.Height()) - h),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Keeps just the pointer; nothing here deletes the child, so the caller must see that it outlives
// its use in the layout methods.
void Tabelle::SetChildWindow(TWindow* child) {
  m_pChild = child;
  layoutGrid();
}

bool Tabelle::TabAdjustWindowSizeToTable() {
  if (!m_hGrid) return false;
  bool ok = AdjustWindowSizeToTable(m_hGrid) != 0;
  SetWindowPos(0, 0);
  return ok;
}

// Uses the largest format parameter as the width in characters: parameters 2, 8 and 5 give 8.
bool Tabelle::SetMinColWidth() {
  if (!m_hGrid) return false;
  int widest = 0;
  for (int32_t p : m_formatParams) widest = std::max(widest, int(p));
  return SetColWidthInChar(m_hGrid, -1, widest) != 0;
}

// The grid is hidden while it is resized and moved, so the steps in between are not drawn. It
// first gets the full client size, and SetWindowPos then takes the child's height off.
void Tabelle::onSize() {
  if (!m_pGridWindow || !m_pGridWindow->GetHandle()) return;
  TRect client = GetClientRect();
  int width = client.Width(), height = client.Height();
  // Multiplied in 64 bits, so large sizes cannot overflow. A positive product together with a
  // positive width means that both sides are positive; a minimised window with no area leaves the
  // grid as it is.
  if (int64_t(width) * height > 0 && width > 0) {
    m_pGridWindow->ShowWindow(SW_HIDE);
    ::SetWindowSize(m_hGrid, width, height);
    SetWindowPos(0, 0);
    m_pGridWindow->ShowWindow(SW_SHOW);
  }
  if (m_pChild) VisSetValue(uint16_t(m_nHandle), kCodeSized, nullptr, 0, false);
}

// ---- control bar ----

int Tabelle::CreateControlBar() {
  // The bar is built in steps: create it, insert the gadgets while it has no window, then open it.
  // A second create without DestroyControlBar in between returns 0 and keeps the first bar.
  if (m_pControlBar) return 0;
  K_ZoSSFont font(6);
  TFont* barFont = K_ZoSSFont::NewFont(font.GetFaceName(false), font.GetFont(false) ? 12 : 12);
  m_pControlBar = new TControlBar(this, TGadgetWindow::Horizontal, barFont, m_pModule);
  return 1;
}

int Tabelle::InsertControlInControlBar(TGadget* gadget) {
  // Refuses once the bar has a handle, that is after it was opened.
  if (!m_pControlBar || m_pControlBar->GetHandle() || !gadget) return 0;
  m_pControlBar->Insert(*gadget, TGadgetWindow::After);
  return 1;
}

int Tabelle::OpenControlBar() {
  if (!m_pControlBar || m_pControlBar->GetHandle()) return 0;
  Insert(*m_pControlBar, TDecoratedFrame::Top);
  Layout();
  return 1;
}

int Tabelle::DestroyControlBar() {
  if (m_pControlBar) {
    // Taken out of the frame before it is deleted, so the Layout call below does not meet a dead
    // window.
    Remove(*m_pControlBar);
    delete m_pControlBar;
    m_pControlBar = nullptr;
  }
  Layout();
  return 1;
}

// ---- messages ----

LRESULT Tabelle::EvNotify(uint id, NMHDR& info) {
  if (int(id) == kTabSelChange || int(info.code) == kTabSelChange) {
    // The header travels as 12 bytes: handle, id and code of a 32-bit build.
    uint32_t header[3] = {uint32_t(uintptr_t(info.hwndFrom)), uint32_t(info.idFrom),
                          uint32_t(info.code)};
    // The code travels as 16 bits, so the host receives 65536 - 551 = 64985.
    VisSetValue(uint16_t(m_nHandle), uint16_t(kTabSelChange), header, sizeof header, false);
  }
  return TDecoratedFrame::EvNotify(id, info);
}

// Returns true if the message was one of the registered ones, with the reply in result; false
// sends the caller on to its normal handling.
bool Tabelle::handleRegistered(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const Messages& m = messages();
  uint16_t handle = uint16_t(m_nHandle);
  if (msg == m.tabClose) {
    // Ends the grid but not the frame. Methods called later find m_hGrid at 0 and do nothing to a
    // grid.
    if (m_hGrid) DeleteTabelle(m_hGrid);
    dropSources();
    m_hGrid = 0;
    delete m_pGridWindow;
    m_pGridWindow = nullptr;
    result = 1;
  } else if (msg == m.tabDlg) {
    // Bit 0x01 of RightsTable decides whether the layout command reaches the host or the user gets
    // a message instead.
    if (!(RightsTable & 0x01)) {
      std::string text = LangGetText("Access denied", 1);
      std::string caption = LangGetText("Table layout", 1);
      // On its own thread when this is the worker, so the views go on meanwhile.
      ShowLibraryMessageBox(text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    } else if (m_pMenuCallback) {
      // The host decides what its layout command opens.
      m_pMenuCallback(handle, uint32_t(lParam));
    }
    result = 0;
  } else if (msg == m.colQuan) {
    int32_t column = int32_t(lParam);
    VisSetValue(handle, kCodeColQuan, &column, 4, false);
    result = 0;
  } else if (msg == m.editCell || msg == m.qChannelInfo) {
    if (lParam) {
      // lParam is the address of the sender's record. The host gets a local copy whose texts are
      // sure to end, and a null address is answered with 0 and nothing sent.
      TabCellRecord record = copyRecord(*reinterpret_cast<const TabCellRecord*>(lParam));
      VisSetValue(handle, msg == m.editCell ? kCodeEditCell : kCodeQChannelInfo, &record,
                  sizeof record, false);
    }
    result = 0;
  } else if (msg == m.tabSave || msg == m.tabSaveDataOnly || msg == m.callUpdate) {
    uint16_t code = msg == m.tabSave           ? kCodeSave
                    : msg == m.tabSaveDataOnly ? kCodeSaveDataOnly
                                               : kCodeCallUpdate;
    VisSetValue(handle, code, nullptr, 0, false);
    result = 0;
  } else if (msg == m.parentSized) {
    // The rectangle itself has not changed, but as thousandths of the parent it gives other pixels
    // after the parent was resized.
    SetWindowDimension(m_WindowRect);
    if (HWindow) ::InvalidateRect(HWindow, nullptr, TRUE);
    result = 1;
  } else {
    return false;
  }
  (void)wParam;
  return true;
}

LRESULT Tabelle::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // RegisterWindowMessage returns numbers from 0xC000 up, so ordinary messages skip the
  // comparisons.
  if (msg >= 0xC000 && handleRegistered(msg, wParam, lParam, result)) return result;
  switch (msg) {
    case WM_SIZE:
      // The frame handles the new size first; onSize then fits the grid into the client area that
      // results.
      result = TDecoratedFrame::WindowProc(msg, wParam, lParam);
      onSize();
      return result;
    case WM_PAINT:
      result = TDecoratedFrame::WindowProc(msg, wParam, lParam);
      if (m_pGridWindow && m_pGridWindow->GetHandle()) m_pGridWindow->ShowWindow(SW_SHOW);
      return result;
    case WM_SETFOCUS:
      if (HWindow) ::UpdateWindow(HWindow);
      // The frame passes the focus on, so that keys go to the grid.
      if (m_pGridWindow && m_pGridWindow->GetHandle()) ::SetFocus(m_pGridWindow->GetHandle());
      return 0;
    case WM_CLOSE:
      // Does not go on to the base class, whose default would destroy the window. The host is told
      // with command 0 and decides what follows.
      if (m_pMenuCallback) m_pMenuCallback(uint16_t(m_nHandle), 0);
      return 0;
  }
  return TDecoratedFrame::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Grid forwarders

#define TAB_SET(name, call) \
  bool Tabelle::name(long n) { return m_hGrid && call(m_hGrid, n) != 0; }
// A false result also stands for a genuine 0, such as black or no fixed rows, so read n rather
// than the result where 0 is a valid answer. n is set even without a grid.
#define TAB_GET(name, call)                \
  bool Tabelle::name(long& n) {            \
    n = m_hGrid ? long(call(m_hGrid)) : 0; \
    return n != 0;                         \
  }
TAB_SET(TabSetRows, SetRows)
TAB_SET(TabSetFixedRows, SetFixedRows)
TAB_SET(TabSetColor, SetColor)
TAB_SET(TabSetHdrColor, SetHdrColor)
TAB_SET(TabSetTextColor, SetTabTextColor)
TAB_GET(TabGetRows, GetRows)
TAB_GET(TabGetCols, GetCols)
TAB_GET(TabGetFixedCols, GetFixedCols)
TAB_GET(TabGetFixedRows, GetFixedRows)
TAB_GET(TabGetColor, GetColor)
TAB_GET(TabGetHdrColor, GetHdrColor)
TAB_GET(TabGetTextColor, GetTabTextColor)
#undef TAB_SET
#undef TAB_GET

void Tabelle::resizeFormats(long n) {
  // Columns that stay keep their format, new ones start as text with parameter 2. Both vectors and
  // m_nFormatCount must change together, since the count is the bound checked before either vector
  // is indexed.
  m_formatCodes.resize(size_t(n), kTabText);
  m_formatParams.resize(size_t(n), 2);
  m_nFormatCount = int32_t(n);
}

bool Tabelle::TabSetCols(long n) {
  if (!m_hGrid) return false;
  if (n > 0) resizeFormats(n);
  return SetCols(m_hGrid, n) != 0;
}

bool Tabelle::TabInsertRow(long row) {
  if (!m_hGrid || InsertRow(m_hGrid, row) == 0) return false;
  // Kept values move down with the rows of the grid.
  size_t k = size_t(std::max(0L, row - long(GetFixedRows(m_hGrid))));
  for (std::vector<double>& values : m_sourced)
    if (k < values.size()) values.insert(values.begin() + long(k), NoValueDouble);
  if (2 * k < m_numbers.size()) m_numbers.insert(m_numbers.begin() + long(2 * k), 2, INT_MIN);
  return true;
}

bool Tabelle::TabAddRow() { return m_hGrid && AddRow(m_hGrid) != 0; }
bool Tabelle::TabSetFixedCols(long n) {
  return m_hGrid && SetFixedCols(m_hGrid, std::max(1L, n)) != 0;
}
bool Tabelle::TabShowBottomRow() { return m_hGrid && ShowBottomRow(m_hGrid) != 0; }

bool Tabelle::TabSetText(int col, int row, const char* text) {
  return m_hGrid && SetCellText(m_hGrid, col, row, bounded(text).c_str()) != 0;
}

bool Tabelle::TabGetText(int col, int row, char* buffer, size_t size) {
  if (!m_hGrid || !buffer || size == 0) return false;
  // Columns that fixedColumn knows are translated; others are taken as the grid's own index,
  // counted with the fixed columns.
  int gridCol = fixedColumn(col) >= 0 ? fixedColumn(col) : col;
  const char* text = GetCellText(m_hGrid, gridCol, row);
  snprintf(buffer, size, "%s", text ? text : "");
  return true;
}

bool Tabelle::TabSetHHeaderText(int col, const char* line1, const char* line2) {
  long fixed = 0;
  if (!m_hGrid) return false;
  TabGetFixedCols(fixed);
  // Other columns count from 1 after the fixed ones: with 2 fixed columns, column 3 is grid column
  // 2 + 3 - 1 = 4.
  int gridCol = fixedColumn(col) >= 0 ? fixedColumn(col) : int(fixed) + col - 1;
  if (gridCol < 0) return false;
  return SetHHeaderText(m_hGrid, gridCol, bounded(line1).c_str(), bounded(line2).c_str()) != 0;
}

bool Tabelle::TabSetVHeaderText(int row, const char* line1, const char* line2) {
  long fixed = 0;
  if (!m_hGrid) return false;
  TabGetFixedRows(fixed);
  int gridRow = fixedColumn(row) >= 0 ? fixedColumn(row) : int(fixed) + row - 1;
  if (gridRow < 0) return false;
  return SetVHeaderText(m_hGrid, gridRow, bounded(line1).c_str(), bounded(line2).c_str()) != 0;
}

bool Tabelle::TabSetColWidthInChar(int col, int chars) {
  return m_hGrid && SetColWidthInChar(m_hGrid, col, chars) != 0;
}

bool Tabelle::TabAdjustRowHeightToChar(int n) {
  return m_hGrid && AdjustRowHeightToChar(m_hGrid, n) != 0;
}

bool Tabelle::TabSetColSize(int col, int size) {
  if (!m_hGrid || col == 0 || col == -1) return false;
  long fixed = 0;
  TabGetFixedCols(fixed);
  int gridCol = fixedColumn(col) >= 0 ? fixedColumn(col) : int(fixed) + col - 1;
  return SetColSize(m_hGrid, gridCol, size) != 0;
}

bool Tabelle::TabGetColSize(int col, int& size) {
  size = m_hGrid ? GetColSize(m_hGrid, col) : 0;
  return size != 0;
}

bool Tabelle::TabSetRowSize(int row, int size) {
  return m_hGrid && SetRowSize(m_hGrid, row, size) != 0;
}

bool Tabelle::TabGetRowSize(int row, int& size) {
  size = m_hGrid ? GetRowSize(m_hGrid, row) : 0;
  return size != 0;
}

bool Tabelle::TabSetOptions(int bits) {
  // The bits add up in m_nOptions, and each call sends the whole set. They are kept even while
  // there is no grid, so the next call brings them along.
  m_nOptions |= uint32_t(bits);
  return m_hGrid && SetOptions(m_hGrid, int32_t(m_nOptions)) != 0;
}

bool Tabelle::TabResetOptions(int bits) {
  m_nOptions &= ~uint32_t(bits);
  return m_hGrid && SetOptions(m_hGrid, int32_t(m_nOptions)) != 0;
}

bool Tabelle::TabGetOptions(int& bits) {
  bits = m_hGrid ? GetOptions(m_hGrid) : 0;
  return true;
}

bool Tabelle::TabSetAutoNum() { return m_hGrid && SetAutoNum(m_hGrid) != 0; }

// ---------------------------------------------------------------------------
// Formats and values

bool Tabelle::TabSetColFormat(int col, int code, int parameter) {
  long cols = 0, fixed = 0;
  if (!m_hGrid || col == 0 || col == -1) return false;
  TabGetCols(cols);
  TabGetFixedCols(fixed);
  int gridCol;
  if (fixedColumn(col) >= 0) {
    gridCol = fixedColumn(col);
  } else {
    if (col > cols - fixed) return false;
    gridCol = int(fixed) + col - 1;
  }
  if (gridCol < 0 || gridCol >= m_nFormatCount) return false;
  m_formatCodes[size_t(gridCol)] = code;
  m_formatParams[size_t(gridCol)] = parameter;
  return true;
}

// Unlike TabSetColFormat this takes the grid's own column index. A column among the fixed ones
// passes just when fixedColumn knows it. The result is an index valid for both format vectors, or
// -1.
int Tabelle::formatColumn(int col) const {
  int gridCol = fixedColumn(col);
  if (gridCol < 0) {
    long fixed = m_hGrid ? GetFixedCols(m_hGrid) : 0;
    if (col < fixed) return -1;
    gridCol = col;
  }
  return gridCol < m_nFormatCount ? gridCol : -1;
}

bool Tabelle::TabText(int col, int row, const char* text) {
  int gridCol = formatColumn(col);
  if (gridCol < 0 || m_formatCodes[size_t(gridCol)] != kTabText) return false;
  char buffer[kTextMax + 1];
  // The parameter is a least width, filled with blanks on the left: "A" with 2 becomes " A". A
  // negative parameter puts the blanks on the right, and longer texts are not cut to the width.
  snprintf(buffer, sizeof buffer, "%*s", int(m_formatParams[size_t(gridCol)]), text ? text : "");
  return TabSetText(gridCol, row, buffer);
}

bool Tabelle::TabText(int col, int row, int value) {
  int gridCol = formatColumn(col);
  if (gridCol < 0 || m_formatCodes[size_t(gridCol)] != kTabWholeNumber) return false;
  char buffer[kTextMax + 1];
  snprintf(buffer, sizeof buffer, "%*d", int(m_formatParams[size_t(gridCol)]), value);
  return TabSetText(gridCol, row, buffer);
}

bool Tabelle::TabText(int, int, float) { return false; }

// Writes a number in the format of its column. A no-value clears the cell whatever the format. A
// text column refuses other numbers, which FillColumn relies on to stop at the first one.
bool Tabelle::TabText(int col, int row, double value) {
  int gridCol = formatColumn(col);
  if (gridCol < 0) return false;
  if (isNoValue(value)) return TabSetText(gridCol, row, "");
  int code = m_formatCodes[size_t(gridCol)];
  int digits = std::clamp(int(m_formatParams[size_t(gridCol)]), 1, 15);
  char fast[48];
  // TableNumberText is tried first for the two decimal formats; if it returns 0, the slower
  // formatter below does the work.
  if ((code == kTabFixedPoint || code == kTabExponent) &&
      TableNumberText(value, digits, code == kTabExponent, m_cDecimal, fast))
    return TabSetText(gridCol, row, fast);
  m_Formatter.SetValue(value, uint16_t(digits));
  const char* text;
  switch (code) {
    case kTabFixedPoint:
      text = m_Formatter.GetFloatString(true);
      break;
    case kTabExponent:
      text = m_Formatter.GetExpString(true);
      break;
    case kTabTime:
      text = m_Formatter.GetTimeString(0);
      break;
    case kTabWholeNumber:
      text = m_Formatter.GetIntString();
      break;
    default:
      return false;
  }
  return TabSetText(gridCol, row, text);
}

void Tabelle::DoubleValue(int col, int row, double value) {
  char buffer[kValueMax + 1];
  snprintf(buffer, sizeof buffer, "%.2lf", value);
  TabSetText(col, row, buffer);
}

void Tabelle::IntValue(int col, int row, double value) {
  // Rounded to the nearest whole number first; "%d" of a double prints garbage.
  double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN is caught too, as its comparisons are false; it
  // ends as INT32_MIN. A value like 1e12 becomes 2147483647, which keeps the conversion to int
  // defined.
  if (!(rounded >= INT32_MIN && rounded <= INT32_MAX))
    rounded = rounded > 0 ? INT32_MAX : INT32_MIN;
  char buffer[kValueMax + 1];
  snprintf(buffer, sizeof buffer, "%d", int(rounded));
  TabSetText(col, row, buffer);
}

// Works in place and replaces each point, so the text must not use points to group thousands. One
// character is taken from the locale's separator: with a comma, "1.5" becomes "1,5".
char* Tabelle::ConvDecToLocale(char* text) {
  if (!text) return nullptr;
  char decimal[30] = ".";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof decimal);
  for (char* p = text; *p; ++p)
    if (*p == '.') *p = decimal[0];
  return text;
}

// Shifts the text up by one and puts its length in front. The buffer needs one byte more than the
// C string takes: "abc" grows from 4 bytes to 5. Text beyond 255 characters is cut, because the
// length has to fit one byte.
bool Tabelle::CharCToPascal(char* text) {
  if (!text) return false;
  size_t length = std::min<size_t>(strlen(text), 255);
  memmove(text + 1, text, length);
  text[0] = char(uint8_t(length));
  text[length + 1] = 0;
  return true;
}

bool Tabelle::CharPascalToC(char* text) {
  if (!text || text[0] == 0) return false;
  // Read as unsigned, since a length above 127 would be negative where char is signed. An empty
  // text was refused above and stays unchanged.
  size_t length = uint8_t(text[0]);
  memmove(text, text + 1, length);
  text[length] = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Bulk fillers

bool Tabelle::SetRowData(int row, const double* values, int count) {
  long cols = 0, fixed = 0, fixedRows = 0;
  if (!m_hGrid || !values) return false;
  TabGetCols(cols);
  TabGetFixedCols(fixed);
  TabGetFixedRows(fixedRows);
  int n = std::min(count, int(cols - fixed));
  int gridRow = int(fixedRows) + row - 1;
  for (int i = 0; i < n; ++i)
    if (!TabText(int(fixed) + i, gridRow, values[i])) return false;
  return true;
}

namespace {

// Entries below start that the mask shows.
int32_t shownBelow(const int* mask, int32_t start, int32_t count) {
  // Without a mask each entry is shown, so the answer is start itself, kept between 0 and count.
  // With mask 1, 0, 1, 1 and start 2 the answer is 1, so entry 2 belongs in the second shown row.
  if (!mask) return std::max(0, std::min(start, count));
  int32_t k = 0;
  for (int32_t i = 0; i < start && i < count; ++i)
    if (mask[i] == 1) ++k;
  return k;
}

}  // namespace

bool Tabelle::SetColData(int col, const double* values, int count, int start, const int* mask, int,
                         int noWrite) {
  if (!m_hGrid || !values) return false;
  // A caller that sets noWrite gets success without any change to the column.
  if (noWrite != 0) return true;
  return FillColumn(col, values, count, start, mask, shownBelow(mask, start, count));
}

// Gives the value store of a column and registers cellSource for it on first use; m_sourceSet
// remembers that, so it happens once per grid. The pointer leads into m_sourced and becomes
// invalid when that vector grows or is cleared.
std::vector<double>* Tabelle::sourcedValues(int gridCol) {
  if (!m_hGrid || gridCol < 0 || gridCol >= m_nFormatCount) return nullptr;
  if (m_sourced.size() < size_t(m_nFormatCount)) {
    m_sourced.resize(size_t(m_nFormatCount));
    m_sourceSet.resize(size_t(m_nFormatCount), false);
  }
  if (!m_sourceSet[size_t(gridCol)]) {
    if (!SetColumnSource(m_hGrid, gridCol, &Tabelle::cellSource, this)) return nullptr;
    m_sourceSet[size_t(gridCol)] = true;
  }
  return &m_sourced[size_t(gridCol)];
}

// Forgets kept values, links and registrations together. Were m_sourceSet to survive the grid,
// sourcedValues would believe a new grid's columns registered, and their cells would get no text.
void Tabelle::dropSources() {
  m_sourced.clear();
  m_sourceSet.clear();
  m_numbers.clear();
  m_linked.clear();
  m_bNumbersLinked = false;
}

// Lets cellSource read the column from m_pSource under key, in place of kept values. A positive
// col counts from 1 after the fixed columns; others go to formatColumn as they are.
bool Tabelle::LinkColumn(int col, int key) {
  if (!m_hGrid || !m_pSource) return false;
  long fc = GetFixedCols(m_hGrid);
  int gridCol = formatColumn(col > 0 ? int(fc) + col - 1 : col);
  if (gridCol < 0) return false;
  int code = m_formatCodes[size_t(gridCol)];
  if (code != kTabFixedPoint && code != kTabExponent && code != kTabTime && code != kTabWholeNumber)
    return false;  // a text column keeps its written texts
  if (!sourcedValues(gridCol)) return false;
  if (m_linked.size() < size_t(m_nFormatCount)) m_linked.resize(size_t(m_nFormatCount), 0);
  // Stored plus one, because 0 marks a column without a link; key 0 is kept as 1 and cellSource
  // subtracts it again.
  m_linked[size_t(gridCol)] = key + 1;
  m_sourced[size_t(gridCol)].clear();
  ResetCells(m_hGrid, gridCol, GetFixedRows(m_hGrid), GetRows(m_hGrid));
  return true;
}

// Has the number pairs of column 0 come from m_pSource as well. FillNrCol ends this again by
// clearing the flag.
bool Tabelle::LinkNrCol() {
  if (!m_hGrid || !m_pSource || !sourcedValues(0)) return false;
  m_bNumbersLinked = true;
  m_numbers.clear();
  ResetCells(m_hGrid, 0, GetFixedRows(m_hGrid), GetRows(m_hGrid));
  return true;
}

// Call this after the linked source has changed: the grid then asks again for the rows from there
// down. With 2 fixed rows, 100 rows in all and fromShownRow 10, it resets 88 rows starting at row
// 12. Columns with kept values are not touched.
void Tabelle::SourceChanged(int32_t fromShownRow) {
  if (!m_hGrid) return;
  int32_t first = GetFixedRows(m_hGrid) + std::max(0, fromShownRow);
  int32_t count = GetRows(m_hGrid) - first;
  if (count <= 0) return;
  if (m_bNumbersLinked) ResetCells(m_hGrid, 0, first, count);
  for (size_t c = 0; c < m_linked.size(); ++c)
    if (m_linked[c]) ResetCells(m_hGrid, int32_t(c), first, count);
}

// Called by the grid with this object as self. It writes the text of one cell and returns its
// length, or 0 for an empty cell.
int32_t WINAPI Tabelle::cellSource(void* self, int32_t col, int32_t row, char* text, int32_t size) {
  auto* t = static_cast<Tabelle*>(self);
  // TableNumberText is given no buffer size, so anything under 48 bytes, the size TabText reserves
  // for it, is refused.
  if (!t->m_hGrid || size < 48) return 0;
  // A row among the fixed ones gives a negative difference, which as size_t is huge and so fails
  // the bounds checks on the kept values.
  const size_t k = size_t(row - GetFixedRows(t->m_hGrid));
  text[0] = 0;
  if (col == 0) {
    if (t->m_bNumbersLinked) {
      int segment = 0, point = 0;
      if (!t->m_pSource || !t->m_pSource->TabNumbers(int32_t(k), segment, point)) return 0;
      return snprintf(text, size_t(size), "%d | %d", segment, point);
    }
    // m_numbers holds pairs in a flat row, 2k and 2k + 1 for row k; INT_MIN as the first number
    // marks a row without a pair.
    if (k >= t->m_numbers.size() / 2 || t->m_numbers[2 * k] == INT_MIN) return 0;
    return snprintf(text, size_t(size), "%d | %d", t->m_numbers[2 * k], t->m_numbers[2 * k + 1]);
  }
  double value = 0;
  if (size_t(col) < t->m_linked.size() && t->m_linked[size_t(col)]) {
    if (!t->m_pSource || !t->m_pSource->TabValue(t->m_linked[size_t(col)] - 1, int32_t(k), value))
      return 0;
  } else {
    if (size_t(col) >= t->m_sourced.size() || k >= t->m_sourced[size_t(col)].size()) return 0;
    value = t->m_sourced[size_t(col)][k];
  }
  if (isNoValue(value)) return 0;
  int code = t->m_formatCodes[size_t(col)];
  // The same limits and the same order of attempts as in TabText, so a kept number looks like one
  // written directly.
  int digits = std::clamp(int(t->m_formatParams[size_t(col)]), 1, 15);
  if (code == kTabFixedPoint || code == kTabExponent)
    if (size_t n = TableNumberText(value, digits, code == kTabExponent, t->m_cDecimal, text))
      return int32_t(n);
  t->m_Formatter.SetValue(value, uint16_t(digits));
  const char* formatted = code == kTabFixedPoint ? t->m_Formatter.GetFloatString(true)
                          : code == kTabExponent ? t->m_Formatter.GetExpString(true)
                          : code == kTabTime     ? t->m_Formatter.GetTimeString(0)
                                                 : t->m_Formatter.GetIntString();
  return snprintf(text, size_t(size), "%s", formatted);
}

// Writes values[start..count) to consecutive shown rows; entries whose mask is not 1 take up no
// row. shownBefore is the number of shown entries before start and so the first row to fill. In
// number columns just the rows that differ are kept anew and reset, which makes repeated calls
// with mostly unchanged data cheap.
bool Tabelle::FillColumn(int col, const double* values, int32_t count, int32_t start,
                         const int* mask, int32_t shownBefore) {
  if (!m_hGrid || !values) return false;
  long fr = GetFixedRows(m_hGrid), fc = GetFixedCols(m_hGrid), rows = GetRows(m_hGrid);
  int column = col > 0 ? int(fc) + col - 1 : col;
  int gridCol = formatColumn(column);
  int code = gridCol >= 0 ? m_formatCodes[size_t(gridCol)] : 0;
  std::vector<double>* store = nullptr;
  // Filling a column ends its link to the source, otherwise cellSource would go on reading
  // m_pSource and ignore the kept values.
  if (gridCol >= 0 && size_t(gridCol) < m_linked.size()) m_linked[size_t(gridCol)] = 0;
  if (code == kTabFixedPoint || code == kTabExponent || code == kTabTime || code == kTabWholeNumber)
    store = sourcedValues(gridCol);
  if (!store) {  // a text column: written cell by cell, refused at the first value
    long k = shownBefore;
    for (int32_t i = std::max(start, 0); i < count && k < rows - fr; ++i) {
      if (mask && mask[i] != 1) continue;
      if (!TabText(column, int(fr + k), values[i])) return false;
      ++k;
    }
    return true;
  }
  // The values are kept; the grid asks for the texts of the rows it shows.
  const size_t limit = size_t(std::max<long>(0, rows - fr));
  // An upper bound, because masked entries are counted too, held to the rows the grid has. With 3
  // rows shown before, count 10 and start 4 it is 9.
  size_t needed = std::min<size_t>(limit, size_t(shownBefore) + size_t(std::max(0, count - start)));
  // Room to grow, so that a refresh that appends rows rarely moves the values.
  if (store->capacity() < needed) store->reserve(needed + needed / 2);
  // Rows before the first one written that the store lacks are filled with no-value, so that index
  // and row stay in step.
  if (store->size() < size_t(shownBefore)) store->resize(size_t(shownBefore), NoValueDouble);
  size_t k = size_t(shownBefore);
  long changedFrom = -1, changedTo = -1;
  // Tracks one span from the first to the last changed row; unchanged rows between them are reset
  // as well.
  auto changed = [&](size_t row) {
    if (changedFrom < 0) changedFrom = long(row);
    changedTo = long(row);
  };
  for (int32_t i = std::max(start, 0); i < count && k < limit; ++i) {
    if (mask && mask[i] != 1) continue;
    if (k < store->size()) {
      double& slot = (*store)[k];
      // A bitwise comparison, so an unchanged no-value counts as equal whatever its pattern is.
      if (memcmp(&slot, &values[i], sizeof slot) != 0) {
        slot = values[i];
        changed(k);
      }
      ++k;
      continue;
    }
    // Rows the store does not hold yet: appended a run at a time.
    int32_t end = i;
    while (end < count && k + size_t(end - i) < limit && (!mask || mask[end] == 1)) ++end;
    store->insert(store->end(), values + i, values + end);
    // A row that was not held and one holding this no-value both give an empty text in cellSource,
    // so such rows need no reset.
    for (int32_t j = i; j < end; ++j, ++k)
      if (memcmp(&values[j], &NoValueDouble, sizeof(double)) != 0) changed(k);
    // The loop's own ++i then moves on to end, the first entry not yet handled.
    i = end - 1;
  }
  // Rows left over because the mask hid entries become no-value. A store that is already longer
  // keeps its later rows.
  if (store->size() < needed) store->resize(needed, NoValueDouble);
  // With one fixed row and changes in rows 3 and 7, this resets 5 rows from grid row 4.
  if (changedFrom >= 0)
    ResetCells(m_hGrid, gridCol, int32_t(fr + changedFrom), int32_t(changedTo - changedFrom + 1));
  return true;
}

bool Tabelle::TabSetNrCol(unsigned short start, const int* first, const int* second,
                          unsigned long count, const int* mask, int) {
  if (!m_hGrid || !first || !second) return false;
  int32_t n = int32_t(std::min<unsigned long>(count, INT32_MAX));
  // start refers to the unmasked entries; shownBelow turns it into the first row to fill, as
  // SetColData does for values.
  return FillNrCol(start, first, second, n, mask, shownBelow(mask, start, n));
}

// The counterpart of FillColumn for the pairs in column 0, with the same handling of mask, start
// and changed span. cellSource later shows a pair 2, 15 as "2 | 15".
bool Tabelle::FillNrCol(int32_t start, const int* first, const int* second, int32_t count,
                        const int* mask, int32_t shownBefore) {
  if (!m_hGrid || !first || !second) return false;
  long fr = GetFixedRows(m_hGrid), rows = GetRows(m_hGrid);
  // From here on cellSource takes the pairs from m_numbers and no longer from m_pSource.
  m_bNumbersLinked = false;
  if (m_sourceSet.empty() || !m_sourceSet[0]) {
    if (!sourcedValues(0)) return false;
  }
  const size_t limit = size_t(std::max<long>(0, rows - fr));
  size_t needed = std::min<size_t>(limit, size_t(shownBefore) + size_t(std::max(0, count - start)));
  // Two numbers for each needed row plus half as much again, the same reserve that FillColumn
  // leaves.
  if (m_numbers.capacity() < 2 * needed) m_numbers.reserve(3 * needed);
  if (m_numbers.size() < 2 * size_t(shownBefore))
    m_numbers.resize(2 * size_t(shownBefore), INT_MIN);
  size_t k = size_t(shownBefore);
  long changedFrom = -1, changedTo = -1;
  for (int32_t i = std::max(start, 0); i < count && k < limit; ++i) {
    if (mask && mask[i] != 1) continue;
    if (2 * k < m_numbers.size()) {
      if (m_numbers[2 * k] == first[i] && m_numbers[2 * k + 1] == second[i]) {
        ++k;
        continue;
      }
      m_numbers[2 * k] = first[i];
      m_numbers[2 * k + 1] = second[i];
    } else {
      m_numbers.push_back(first[i]);
      m_numbers.push_back(second[i]);
    }
    if (changedFrom < 0) changedFrom = long(k);
    changedTo = long(k);
    ++k;
  }
  // Fills the remaining rows with INT_MIN in both places, which cellSource takes as no pair.
  if (m_numbers.size() < 2 * needed) m_numbers.resize(2 * needed, INT_MIN);
  if (changedFrom >= 0)
    ResetCells(m_hGrid, 0, int32_t(fr + changedFrom), int32_t(changedTo - changedFrom + 1));
  return true;
}

// Merges key and value pairs into rows already sorted by key. The keys must rise, because r moves
// down and does not go back. With rows 2 and 5, the keys 2, 3 and 7 overwrite the value in the
// first row, insert a row before 5 and add one at the end.
bool Tabelle::TabQuirlCols(long valueCol, long keyCol, const double* keys, const double* values,
                           long count, long start) {
  if (!m_hGrid || valueCol < 0 || count < 1 || start > count || !keys || !values) return false;
  long fr = GetFixedRows(m_hGrid), fc = GetFixedCols(m_hGrid);
  int column = valueCol > 0 ? int(fc + valueCol - 1) : int(valueCol);
  char text[kTextMax + 1];
  // r runs ahead of the pair index when a key greater than the row's is met:
  // that pair then goes on to the next row instead of being skipped.
  long r = fr + std::max(0L, start);
  for (long i = std::max(0L, start); i < count;) {
    long rows = GetRows(m_hGrid);
    // -2 stands for a row past the end and -1 for a row with an empty key cell, so real keys must
    // not be negative.
    double rowKey = -2;
    if (r < rows) {
      TabGetText(int(keyCol), int(r), text, sizeof text);
      rowKey = text[0] ? strtod(text, nullptr) : -1;
    }
    // The key is brought to two decimals and read back, so that it compares equal to a cell text
    // of two decimals: 1.234 matches a row showing 1.23.
    snprintf(text, sizeof text, "%.2lf", keys[i]);
    double key = strtod(text, nullptr);
    if (key == rowKey) {
      TabText(column, int(r), values[i]);
    } else if (key < rowKey) {
      // Inserted first, so the row with the greater key moves down and is compared with the next
      // pair.
      TabInsertRow(r);
      TabText(column, int(r), values[i]);
      TabText(int(keyCol), int(r), keys[i]);
    } else if (rowKey == -1) {
      TabText(column, int(r), values[i]);
      TabText(int(keyCol), int(r), keys[i]);
    } else if (rowKey == -2) {
      TabAddRow();
      TabText(column, int(r), values[i]);
      TabText(int(keyCol), int(r), keys[i]);
    } else {
      ++r;  // the row's key is smaller: look at the next row with the same pair
      continue;
    }
    ++i;
    ++r;
  }
  return true;
}
