// The grid's window: draws the visible cells, scrolls, moves the current cell
// with keys and mouse, edits a cell in place and tells the parent.
#pragma once

#include "GridCells.h"

#include <gridex/Gridex.h>

#include <windows.h>

#include <string>

class GridWindow {
 public:
  explicit GridWindow(HWND parent);
  ~GridWindow();
  GridWindow(const GridWindow&) = delete;
  GridWindow& operator=(const GridWindow&) = delete;

  HWND Handle() const { return m_hwnd; }
  GridCells& Cells() { return m_cells; }

  // Call after any change of the cells: keeps scroll bars and current cell
  // valid and repaints.
  void Changed();
  // Repaints one cell when it is on screen.
  void CellChanged(int32_t col, int32_t row);
  void SetFont(const char* face, int32_t pointSize);
  int32_t AverageCharWidth() const { return m_charWidth; }
  int32_t LineHeight() const { return m_lineHeight; }
  void ShowBottomRow();
  bool AdjustSizeToTable();
  int32_t TopRow() const { return m_topRow; }
  int32_t CurrentCol() const { return m_curCol; }
  int32_t CurrentRow() const { return m_curRow; }

  static bool RegisterWindowClass(HINSTANCE instance);
  static void UnregisterWindowClass(HINSTANCE instance);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);

  void paint(HDC dc, const RECT& client);
  void drawCell(HDC dc, int32_t col, int32_t row, const RECT& rect);
  int32_t visibleRows() const;  // scrolling rows that fit completely
  int32_t visibleCols() const;
  bool cellRect(int32_t col, int32_t row, RECT& rect) const;
  bool hitTest(int x, int y, int32_t& col, int32_t& row) const;
  // What a scroll bar was last set to.
  struct ScrollState {
    bool set = false;
    int32_t max = 0, page = 0, pos = 0;
  };
  void updateScrollBars();
  void setScrollBar(int bar, ScrollState& state, int32_t max, int32_t page, int32_t pos);
  void clampScroll();
  void scrollTo(int32_t topRow, int32_t leftCol);
  void moveTo(int32_t col, int32_t row);
  void ensureVisible();
  void onKey(WPARAM key);
  void onVScroll(int code);
  void onHScroll(int code);
  void onContextMenu(int x, int y);

  void beginEdit(const char* initial);
  void endEdit(bool commit);
  // The number column's text of a row (its segment and point).
  std::string rowTextOf(int32_t row) const;
  void sendCellRecord(UINT message, int32_t col, int32_t row, const char* text,
                      const char* rowText);

  HWND m_hwnd = nullptr;
  HWND m_edit = nullptr;
  WNDPROC m_editProc = nullptr;
  int32_t m_editCol = 0, m_editRow = 0;
  bool m_ending = false;
  HFONT m_font = nullptr;
  bool m_ownFont = false;
  int32_t m_charWidth = 7;
  int32_t m_lineHeight = 16;
  GridCells m_cells;
  int32_t m_topRow = 1;   // first scrolling row shown
  int32_t m_leftCol = 1;  // first scrolling column shown
  int32_t m_curCol = 1, m_curRow = 1;
  ScrollState m_vertBar, m_horzBar;
};
