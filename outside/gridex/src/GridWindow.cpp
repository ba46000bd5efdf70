/*
 * Draws, scrolls and edits one grid as a Win32 window and tells its parent what the user did.
 * WndProc finds the object in the window's extra bytes, and handle() passes messages on to
 * painting, scrolling, keys or the menu. The cells live in m_cells; m_topRow and m_leftCol hold
 * the first scrolling row and column, m_curRow and m_curCol the current cell, as grid indices that
 * count the fixed ones. Code that alters counts or sizes calls Changed() afterwards, which brings
 * these positions back into range. An edit runs from beginEdit() to endEdit(), which stores a
 * changed text and reports it.
 */
#include "GridWindow.h"

#include <mutex>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kClassName[] = "GridexTable";
constexpr int kEditId = 100;
// Numbering starts at 1 because TrackPopupMenu returns 0 when nothing was chosen.
constexpr int kMenuLayout = 1, kMenuSave = 2, kMenuSaveData = 3, kMenuUpdate = 4, kMenuQInfo = 5;

// Windows gives the same number for the same name throughout a session, so a parent gets these
// messages by registering the same names.
UINT registered(const char* name) { return RegisterWindowMessageA(name); }

// Cuts what does not fit and still ends the target with a zero: a target of 8 bytes takes
// "Channel" from "Channel 12".
void copyBounded(char* target, size_t size, const char* text) {
  snprintf(target, size, "%s", text ? text : "");
}

}  // namespace

bool GridWindow::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &GridWindow::WndProc;
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void GridWindow::UnregisterWindowClass(HINSTANCE instance) {
  UnregisterClassA(kClassName, instance);
}

GridWindow::GridWindow(HWND parent) {
  m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  // No WS_VISIBLE, so the grid stays hidden until ShowTabelle. WS_CLIPCHILDREN keeps its painting
  // off the edit box laid over a cell.
  DWORD style = (parent ? WS_CHILD : WS_POPUP | WS_CAPTION) | WS_VSCROLL | WS_HSCROLL |
                WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP;
  HINSTANCE instance = nullptr;
  // Looks up the module by an address inside it, so class and window belong to the library and not
  // to the program that loaded it. With the count unchanged, no FreeLibrary is owed.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&GridWindow::WndProc), &instance);
  // The class is registered with the first grid, not when the library loads:
  // its cursor needs the display driver, which a program without a grid never loads.
  static std::once_flag registered;
  std::call_once(registered, [instance] { RegisterWindowClass(instance); });
  // `this` reaches WndProc as the creation parameter, so the object already handles messages
  // before this call returns.
  m_hwnd =
      CreateWindowExA(0, kClassName, "", style, 0, 0, 300, 200, parent, nullptr, instance, this);
  // A null face keeps the font and only measures it, which sets the row height before the first
  // paint.
  SetFont(nullptr, 0);
}

GridWindow::~GridWindow() {
  if (m_hwnd) {
    // With the pointer cleared, WndProc passes the messages of DestroyWindow to DefWindowProcA and
    // does not enter an object that is going away.
    SetWindowLongPtrA(m_hwnd, 0, 0);
    DestroyWindow(m_hwnd);
  }
  if (m_ownFont) DeleteObject(m_font);
}

void GridWindow::SetFont(const char* face, int32_t pointSize) {
  if (face && pointSize > 0) {
    HDC screen = GetDC(nullptr);
    // A point is 1/72 inch, and a negative height asks for the character height without internal
    // leading: 9 points at 96 dots per inch give -12.
    int height = -MulDiv(pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    HFONT font =
        CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    if (font) {
      if (m_ownFont) DeleteObject(m_font);
      m_font = font;
      m_ownFont = true;
    }
  }
  HDC dc = GetDC(m_hwnd);
  HGDIOBJ old = SelectObject(dc, m_font);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(m_hwnd, dc);
  m_charWidth = std::max<int32_t>(1, tm.tmAveCharWidth);
  m_lineHeight = std::max<int32_t>(1, tm.tmHeight);
  // This replaces a data row height set earlier, so a caller sets the font first and the height
  // after it.
  m_cells.SetRowHeight(m_cells.FixedRows(), m_lineHeight + 4);  // the shared data row height
  if (m_edit) SendMessageA(m_edit, WM_SETFONT, WPARAM(m_font), TRUE);
  Changed();
}

// ---------------------------------------------------------------------------
// Geometry

int32_t GridWindow::visibleRows() const {
  RECT client;
  GetClientRect(m_hwnd, &client);
  int height = client.bottom;
  // Whole rows only: a client height of 300 with one header row of 20 and data rows of 20 gives
  // 14. The result is at least 1, so a page step is never empty.
  for (int32_t r = 0; r < m_cells.FixedRows(); ++r) height -= m_cells.RowHeight(r);
  int32_t rowHeight = std::max<int32_t>(1, m_cells.RowHeight(m_cells.FixedRows()));
  return std::max<int32_t>(1, height / rowHeight);
}

int32_t GridWindow::visibleCols() const {
  RECT client;
  GetClientRect(m_hwnd, &client);
  int width = client.right;
  for (int32_t c = 0; c < m_cells.FixedCols(); ++c) width -= m_cells.ColWidth(c);
  int32_t n = 0;
  for (int32_t c = m_leftCol; c < m_cells.Cols(); ++c) {
    width -= m_cells.ColWidth(c);
    if (width < 0) break;
    ++n;
  }
  return std::max<int32_t>(1, n);
}

// False for a cell outside the grid or scrolled off above or to the left. One past the right or
// bottom edge still gets a rectangle, and ensureVisible() relies on that to compare its right edge
// with the window.
bool GridWindow::cellRect(int32_t col, int32_t row, RECT& rect) const {
  if (!m_cells.IsCell(col, row)) return false;
  int y = 0;
  if (row < m_cells.FixedRows()) {
    for (int32_t r = 0; r < row; ++r) y += m_cells.RowHeight(r);
  } else {
    if (row < m_topRow) return false;
    for (int32_t r = 0; r < m_cells.FixedRows(); ++r) y += m_cells.RowHeight(r);
    // In 64 bits because 200 million rows of 20 pixels are 4,000,000,000, more than an int holds.
    // The limit below then makes the cast fit: with rows of 20, the cell 5001 rows under the top
    // is refused.
    int64_t offset = int64_t(row - m_topRow) * m_cells.RowHeight(row);
    if (offset > 100000) return false;
    y += int(offset);
  }
  int x = 0;
  if (col < m_cells.FixedCols()) {
    for (int32_t c = 0; c < col; ++c) x += m_cells.ColWidth(c);
  } else {
    if (col < m_leftCol) return false;
    for (int32_t c = 0; c < m_cells.FixedCols(); ++c) x += m_cells.ColWidth(c);
    for (int32_t c = m_leftCol; c < col; ++c) x += m_cells.ColWidth(c);
  }
  rect = {x, y, x + m_cells.ColWidth(col), y + m_cells.RowHeight(row)};
  return true;
}

// Walks the edges in the order paint() lays them out. After false, col and row may be half set and
// must not be used.
bool GridWindow::hitTest(int x, int y, int32_t& col, int32_t& row) const {
  row = -1;
  int top = 0;
  for (int32_t r = 0; r < m_cells.FixedRows(); ++r) {
    top += m_cells.RowHeight(r);
    if (y < top) {
      row = r;
      break;
    }
  }
  if (row < 0) {
    int32_t h = std::max<int32_t>(1, m_cells.RowHeight(m_cells.FixedRows()));
    row = m_topRow + (y - top) / h;
    if (row >= m_cells.Rows()) return false;
  }
  col = -1;
  int left = 0;
  for (int32_t c = 0; c < m_cells.FixedCols(); ++c) {
    left += m_cells.ColWidth(c);
    if (x < left) return (col = c), true;
  }
  for (int32_t c = m_leftCol; c < m_cells.Cols(); ++c) {
    left += m_cells.ColWidth(c);
    if (x < left) return (col = c), true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Scrolling

void GridWindow::clampScroll() {
  int32_t fr = m_cells.FixedRows(), fc = m_cells.FixedCols();
  // The last page stays full: 100 rows with 14 visible give 86, so rows 86 to 99 show. The outer
  // max keeps the bounds in order, as std::clamp requires.
  int32_t lastTop = std::max(fr, m_cells.Rows() - visibleRows());
  m_topRow = std::clamp(m_topRow, fr, lastTop);
  m_leftCol = std::clamp(m_leftCol, fc, std::max(fc, m_cells.Cols() - 1));
}

void GridWindow::updateScrollBars() {
  if (!m_hwnd) return;
  clampScroll();
  // Bar positions start at 0 for the first data row. 100 rows with one fixed give a maximum of 98;
  // with a page of 14 the thumb stops at 98 - 14 + 1 = 85, which is top row 86, where
  // clampScroll() stops too.
  setScrollBar(SB_VERT, m_vertBar, std::max(0, m_cells.Rows() - m_cells.FixedRows() - 1),
               visibleRows(), m_topRow - m_cells.FixedRows());
  setScrollBar(SB_HORZ, m_horzBar, std::max(0, m_cells.Cols() - m_cells.FixedCols() - 1),
               visibleCols(), m_leftCol - m_cells.FixedCols());
}

void GridWindow::setScrollBar(int bar, ScrollState& state, int32_t max, int32_t page, int32_t pos) {
  // Drawing a scroll bar at once costs milliseconds here, and a refresh that
  // appends rows changes the bars every time: a bar is set only when it
  // changed, and drawn with the window's next paint.
  if (state.set && state.max == max && state.page == page && state.pos == pos) return;
  state = {true, max, page, pos};
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = max;
  si.nPage = UINT(page);
  si.nPos = pos;
  SetScrollInfo(m_hwnd, bar, &si, FALSE);
  // The bars lie outside the client area, which InvalidateRect does not reach, hence RDW_FRAME.
  RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOERASE);
}

void GridWindow::scrollTo(int32_t topRow, int32_t leftCol) {
  int32_t oldTop = m_topRow, oldLeft = m_leftCol;
  m_topRow = topRow;
  m_leftCol = leftCol;
  clampScroll();
  if (oldTop == m_topRow && oldLeft == m_leftCol) return;
  // The edit box does not move with the cells, so it is committed first. The parent can change the
  // grid while it handles the record; updateScrollBars() clamps again afterwards.
  if (m_edit) endEdit(true);
  updateScrollBars();
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void GridWindow::onVScroll(int code) {
  int32_t page = visibleRows();
  int32_t top = m_topRow;
  switch (code) {
    case SB_LINEUP:
      --top;
      break;
    case SB_LINEDOWN:
      ++top;
      break;
    case SB_PAGEUP:
      top -= page;
      break;
    case SB_PAGEDOWN:
      top += page;
      break;
    case SB_TOP:
      top = 0;
      break;
    case SB_BOTTOM:
      top = m_cells.Rows();
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si = {};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(m_hwnd, SB_VERT, &si);  // 32-bit position, not the 16 bits of wParam
      top = m_cells.FixedRows() + si.nTrackPos;
      break;
    }
    default:
      return;
  }
  scrollTo(top, m_leftCol);
}

void GridWindow::onHScroll(int code) {
  int32_t left = m_leftCol;
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
      --left;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      ++left;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si = {};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(m_hwnd, SB_HORZ, &si);
      left = m_cells.FixedCols() + si.nTrackPos;
      break;
    }
    default:
      return;
  }
  scrollTo(m_topRow, left);
}

void GridWindow::ShowBottomRow() {
  // scrollTo updates the scroll bars when the view moves; a grid already at
  // its bottom costs nothing.
  scrollTo(m_cells.Rows(), m_leftCol);
}

void GridWindow::Changed() {
  if (!m_hwnd) return;
  int32_t fr = m_cells.FixedRows();
  // std::clamp needs its bounds in order, so without data rows the current row stays as it was.
  if (m_cells.Rows() > fr) m_curRow = std::clamp(m_curRow, fr, m_cells.Rows() - 1);
  if (m_cells.Cols() > 0) m_curCol = std::clamp(m_curCol, 0, m_cells.Cols() - 1);
  updateScrollBars();
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void GridWindow::CellChanged(int32_t col, int32_t row) {
  RECT rect;
  if (m_hwnd && cellRect(col, row, rect)) InvalidateRect(m_hwnd, &rect, FALSE);
}

bool GridWindow::AdjustSizeToTable() {
  int width = GetSystemMetrics(SM_CXVSCROLL) + 2, height = GetSystemMetrics(SM_CYHSCROLL) + 2;
  for (int32_t c = 0; c < m_cells.Cols(); ++c) width += m_cells.ColWidth(c);
  for (int32_t r = 0; r < m_cells.FixedRows(); ++r) height += m_cells.RowHeight(r);
  int64_t rest =
      int64_t(m_cells.Rows() - m_cells.FixedRows()) * m_cells.RowHeight(m_cells.FixedRows());
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  height = int(std::min<int64_t>(height + rest, work.bottom - work.top));
  width = std::min<int>(width, work.right - work.left);
  return SetWindowPos(m_hwnd, nullptr, 0, 0, width, height,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

// ---------------------------------------------------------------------------
// Drawing: only the rows and columns inside the window are visited.

void GridWindow::drawCell(HDC dc, int32_t col, int32_t row, const RECT& rect) {
  bool fixed = row < m_cells.FixedRows() || col < m_cells.FixedCols();
  HBRUSH brush = CreateSolidBrush(fixed ? m_cells.headerColor : m_cells.cellColor);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  // DrawFocusRect inverts pixels, so it needs the fresh fill beneath it. The rectangle depends on
  // the focus, which is why focus messages redraw the current cell.
  if (col == m_curCol && row == m_curRow && GetFocus() == m_hwnd) {
    RECT focus = rect;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
  if (!(m_cells.options & kGridexNoGridLines)) {
    // Only the right and bottom edges are drawn; the neighbours supply the others. LineTo leaves
    // out its end point, hence left - 1.
    MoveToEx(dc, rect.right - 1, rect.top, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    LineTo(dc, rect.left - 1, rect.bottom - 1);
  }
  const char* text = m_cells.Text(col, row);
  char number[16];
  if (col == 0 && row >= m_cells.FixedRows() && m_cells.autoNum && text && !*text) {
    // Counts from the first data row: with two fixed rows, row 2 shows 1. The text goes into a
    // local buffer and the cell stays empty.
    snprintf(number, sizeof number, "%d", row - m_cells.FixedRows() + 1);
    text = number;
  }
  if (!text || !*text) return;
  RECT inner = rect;
  InflateRect(&inner, -3, -1);
  UINT format = DT_NOPREFIX | DT_END_ELLIPSIS;
  // Fixed rows leave out DT_SINGLELINE so that the line feed in a two-line header breaks the line;
  // DT_VCENTER works only with DT_SINGLELINE.
  if (row < m_cells.FixedRows())
    format |= DT_CENTER | DT_WORDBREAK;
  else
    format |= (col < m_cells.FixedCols() ? DT_CENTER : DT_RIGHT) | DT_SINGLELINE | DT_VCENTER;
  DrawTextA(dc, text, -1, &inner, format);
}

void GridWindow::paint(HDC dc, const RECT& client) {
  HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
  FillRect(dc, &client, background);
  DeleteObject(background);
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_cells.textColor);

  std::vector<int32_t> cols;  // fixed columns, then the scrolling ones that show
  int width = 0;
  for (int32_t c = 0; c < m_cells.FixedCols() && width < client.right; ++c) {
    cols.push_back(c);
    width += m_cells.ColWidth(c);
  }
  for (int32_t c = m_leftCol; c < m_cells.Cols() && width < client.right; ++c) {
    cols.push_back(c);
    width += m_cells.ColWidth(c);
  }
  int y = 0;
  auto drawRow = [&](int32_t row) {
    int h = m_cells.RowHeight(row);
    int x = 0;
    for (int32_t c : cols) {
      int w = m_cells.ColWidth(c);
      if (w > 0) drawCell(dc, c, row, RECT{x, y, x + w, y + h});
      x += w;
    }
    y += h;
  };
  for (int32_t r = 0; r < m_cells.FixedRows() && y < client.bottom; ++r) drawRow(r);
  for (int32_t r = m_topRow; r < m_cells.Rows() && y < client.bottom; ++r) drawRow(r);

  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
}

// ---------------------------------------------------------------------------
// Current cell and keys

void GridWindow::ensureVisible() {
  int32_t top = m_topRow, left = m_leftCol;
  if (m_curRow >= m_cells.FixedRows()) {
    if (m_curRow < top) top = m_curRow;
    // Puts the row last in the window: row 30 with 14 visible gives top 17.
    if (m_curRow >= top + visibleRows()) top = m_curRow - visibleRows() + 1;
  }
  if (m_curCol >= m_cells.FixedCols()) {
    if (m_curCol < left) left = m_curCol;
    while (left < m_curCol) {
      RECT rect;
      RECT client;
      GetClientRect(m_hwnd, &client);
      int32_t saved = m_leftCol;
      // cellRect() reads m_leftCol, so each candidate is tried in it and the old value put back
      // for scrollTo() to compare. The loop ends at m_curCol at the latest, so a cell wider than
      // the window starts right after the fixed columns.
      m_leftCol = left;
      bool inside = cellRect(m_curCol, m_curRow, rect) && rect.right <= client.right;
      m_leftCol = saved;
      if (inside) break;
      ++left;
    }
  }
  scrollTo(top, left);
}

void GridWindow::moveTo(int32_t col, int32_t row) {
  if (m_cells.Rows() <= m_cells.FixedRows() || m_cells.Cols() == 0) return;
  col = std::clamp(col, 0, m_cells.Cols() - 1);
  row = std::clamp(row, m_cells.FixedRows(), m_cells.Rows() - 1);
  CellChanged(m_curCol, m_curRow);
  m_curCol = col;
  m_curRow = row;
  ensureVisible();
  CellChanged(m_curCol, m_curRow);
}

void GridWindow::onKey(WPARAM key) {
  bool control = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_LEFT:
      moveTo(m_curCol - 1, m_curRow);
      break;
    case VK_RIGHT:
    case VK_TAB:
      moveTo(m_curCol + 1, m_curRow);
      break;
    case VK_UP:
      moveTo(m_curCol, m_curRow - 1);
      break;
    case VK_DOWN:
      moveTo(m_curCol, m_curRow + 1);
      break;
    case VK_PRIOR:
      moveTo(m_curCol, m_curRow - visibleRows());
      break;
    case VK_NEXT:
      moveTo(m_curCol, m_curRow + visibleRows());
      break;
    case VK_HOME:
      control ? moveTo(m_curCol, 0) : moveTo(0, m_curRow);
      break;
    case VK_END:
      control ? moveTo(m_curCol, m_cells.Rows() - 1) : moveTo(m_cells.Cols() - 1, m_curRow);
      break;
    case VK_F2:
    case VK_RETURN:
      beginEdit(nullptr);
      break;
    case VK_DELETE:
      if (!(m_cells.options & kGridexReadOnly) && m_cells.IsCell(m_curCol, m_curRow)) {
        // The record names the row as it was: in the number column the
        // cell blanked here is that name.
        std::string rowText = rowTextOf(m_curRow);
        m_cells.SetText(m_curCol, m_curRow, "");
        CellChanged(m_curCol, m_curRow);
        sendCellRecord(registered("WM_EDITCELL"), m_curCol, m_curRow, "", rowText.c_str());
      }
      break;
  }
}

// ---------------------------------------------------------------------------
// In-place edit

void GridWindow::beginEdit(const char* initial) {
  if (m_edit || (m_cells.options & kGridexReadOnly)) return;
  if (!m_cells.IsCell(m_curCol, m_curRow) || m_curRow < m_cells.FixedRows()) return;
  ensureVisible();
  RECT rect;
  if (!cellRect(m_curCol, m_curRow, rect)) return;
  // The edit keeps its own cell, since Changed() can move the current one while the box is open.
  m_editCol = m_curCol;
  m_editRow = m_curRow;
  m_edit = CreateWindowExA(0, "EDIT", initial ? initial : m_cells.Text(m_curCol, m_curRow),
                           WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, m_hwnd,
                           HMENU(INT_PTR(kEditId)), nullptr, nullptr);
  if (!m_edit) return;
  SendMessageA(m_edit, WM_SETFONT, WPARAM(m_font), FALSE);
  // 255 characters and the closing zero fill the 256 bytes that endEdit() reads into.
  SendMessageA(m_edit, EM_LIMITTEXT, 255, 0);
  SetWindowLongPtrA(m_edit, GWLP_USERDATA, LONG_PTR(this));
  m_editProc = WNDPROC(SetWindowLongPtrA(m_edit, GWLP_WNDPROC, LONG_PTR(&GridWindow::EditProc)));
  SetFocus(m_edit);
  int length = GetWindowTextLengthA(m_edit);
  SendMessageA(m_edit, EM_SETSEL, initial ? length : 0, length);
}

void GridWindow::endEdit(bool commit) {
  // Destroying the box takes its focus, and losing focus commits. m_ending and the early clearing
  // of m_edit keep that from running this twice, which would store a text cancelled with Escape.
  if (!m_edit || m_ending) return;
  m_ending = true;
  char text[256] = {};
  GetWindowTextA(m_edit, text, sizeof text);
  HWND edit = m_edit;
  m_edit = nullptr;
  // Focus returns to the grid only if the box had it, so a click into another window is not
  // undone.
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus) SetFocus(m_hwnd);
  // If the grid shrank while the box was open, this is null and nothing is stored or reported.
  const char* old = m_cells.Text(m_editCol, m_editRow);
  if (commit && old && strcmp(old, text) != 0) {
    std::string rowText = rowTextOf(m_editRow);
    m_cells.SetText(m_editCol, m_editRow, text);
    CellChanged(m_editCol, m_editRow);
    sendCellRecord(registered("WM_EDITCELL"), m_editCol, m_editRow, text, rowText.c_str());
  }
  m_ending = false;
}

// Returns a copy, because the text of a sourced cell lasts only until the next Text() call.
std::string GridWindow::rowTextOf(int32_t row) const {
  const char* text = m_cells.Text(0, row);
  return text ? text : "";
}

void GridWindow::sendCellRecord(UINT message, int32_t col, int32_t row, const char* text,
                                const char* rowText) {
  HWND parent = GetParent(m_hwnd);
  if (!parent) return;
  TabCellRecord record = {};
  record.column = col == 0 ? -1 : col;
  record.row = row;
  copyBounded(record.text, sizeof record.text, text);
  copyBounded(record.rowText, sizeof record.rowText, rowText);
  // Sent and not posted: the record lies on this stack, so it is valid only until the parent
  // returns and has to be copied if kept.
  SendMessageA(parent, message, 0, LPARAM(&record));
}

LRESULT CALLBACK GridWindow::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<GridWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  WNDPROC base = self ? self->m_editProc : DefWindowProcA;
  // After endEdit() has cleared m_edit, the dying box gets the stock behaviour.
  if (self && self->m_edit == hwnd) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (msg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_UP ||
                              wParam == VK_DOWN || wParam == VK_TAB)) {
      self->endEdit(wParam != VK_ESCAPE);
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_TAB) self->onKey(wParam);
      return 0;
    }
    if (msg == WM_CHAR && (wParam == '\r' || wParam == 27 || wParam == '\t')) return 0;
    if (msg == WM_KILLFOCUS) {
      // The stock procedure runs first, because endEdit() destroys the window it works on.
      LRESULT result = CallWindowProcA(base, hwnd, msg, wParam, lParam);
      self->endEdit(true);
      return result;
    }
  }
  return CallWindowProcA(base, hwnd, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Menu

void GridWindow::onContextMenu(int x, int y) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kMenuLayout, "Layout...");
  AppendMenuA(menu, MF_STRING, kMenuSave, "Save table...");
  AppendMenuA(menu, MF_STRING, kMenuSaveData, "Save data only...");
  AppendMenuA(menu, MF_STRING, kMenuUpdate, "Update");
  AppendMenuA(menu, MF_STRING, kMenuQInfo, "Q-channel info");
  // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND; a dismissed menu gives
  // 0 and matches no case.
  int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, m_hwnd, nullptr);
  DestroyMenu(menu);
  HWND parent = GetParent(m_hwnd);
  if (!parent) return;
  switch (command) {
    case kMenuLayout:
      PostMessageA(parent, registered("WM_TABDLG"), 0, kGridexLayoutCommand);
      break;
    case kMenuSave:
      PostMessageA(parent, registered("WM_TABSAVE"), 0, 0);
      break;
    case kMenuSaveData:
      PostMessageA(parent, registered("WM_TABSAVEDATAONLY"), 0, 0);
      break;
    case kMenuUpdate:
      PostMessageA(parent, registered("WM_CALLUPDATE"), 0, 0);
      break;
    case kMenuQInfo:
      sendCellRecord(registered("WM_QCHANNELINFO"), m_curCol, m_curRow,
                     m_cells.Text(m_curCol, m_curRow), rowTextOf(m_curRow).c_str());
      break;
  }
}

// ---------------------------------------------------------------------------
// Messages

LRESULT CALLBACK GridWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Earlier messages find a zero in the extra bytes and go to DefWindowProcA. m_hwnd is set here
  // because CreateWindowExA has not returned yet.
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* self = static_cast<GridWindow*>(create->lpCreateParams);
    self->m_hwnd = hwnd;
    SetWindowLongPtrA(hwnd, 0, LONG_PTR(self));
  }
  auto* self = reinterpret_cast<GridWindow*>(GetWindowLongPtrA(hwnd, 0));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return self->handle(msg, wParam, lParam);
}

LRESULT GridWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hwnd, &ps);
      RECT client;
      GetClientRect(m_hwnd, &client);
      // Drawn into a bitmap first, so scrolling does not flicker.
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right),
                                              std::max<LONG>(1, client.bottom));
      HGDIOBJ old = SelectObject(memory, bitmap);
      paint(memory, client);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(m_hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // paint() fills the whole client area, so erasing first would only flicker.
      return 1;
    case WM_SIZE:
      updateScrollBars();
      InvalidateRect(m_hwnd, nullptr, FALSE);
      return 0;
    case WM_VSCROLL:
      onVScroll(LOWORD(wParam));
      return 0;
    case WM_HSCROLL:
      onHScroll(LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      // Three rows a notch; multiplying before the division lets a fine wheel's delta of 40 still
      // move one row.
      scrollTo(m_topRow - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA, m_leftCol);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      CellChanged(m_curCol, m_curRow);
      return 0;
    case WM_LBUTTONDOWN: {
      // Takes the focus from an open edit box first, which commits its text before the current
      // cell moves.
      SetFocus(m_hwnd);
      int32_t col, row;
      if (hitTest(short(LOWORD(lParam)), short(HIWORD(lParam)), col, row) &&
          row >= m_cells.FixedRows())
        moveTo(col, row);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int32_t col, row;
      if (!hitTest(short(LOWORD(lParam)), short(HIWORD(lParam)), col, row)) return 0;
      if (row < m_cells.FixedRows()) {
        if (col > 0 && GetParent(m_hwnd))
          PostMessageA(GetParent(m_hwnd), registered("WM_COLQUAN"), 0, col);
      } else {
        moveTo(col, row);
        beginEdit(nullptr);
      }
      return 0;
    }
    case WM_CONTEXTMENU: {
      // Screen coordinates are negative on a monitor left of or above the main one, so the words
      // are read as signed.
      int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
      // The keyboard opens the menu with -1, -1. It then goes below the current cell, or to the
      // window's top left corner when cellRect() has no place for that cell, as rect stays zero.
      if (x == -1 && y == -1) {
        RECT rect = {};
        cellRect(m_curCol, m_curRow, rect);
        POINT p = {rect.left, rect.bottom};
        ClientToScreen(m_hwnd, &p);
        x = p.x;
        y = p.y;
      }
      onContextMenu(x, y);
      return 0;
    }
    case WM_KEYDOWN:
      onKey(wParam);
      return 0;
    case WM_CHAR:
      if (wParam >= 32 && wParam != 127) {
        char initial[2] = {char(wParam), 0};
        beginEdit(initial);
      }
      return 0;
    // A parent can destroy the window while the object lives on. Clearing m_hwnd makes later calls
    // such as Changed() stop early; the local copy serves the last DefWindowProcA.
    case WM_NCDESTROY: {
      HWND hwnd = m_hwnd;
      SetWindowLongPtrA(hwnd, 0, 0);
      m_hwnd = nullptr;
      m_edit = nullptr;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
  }
  return DefWindowProcA(m_hwnd, msg, wParam, lParam);
}
