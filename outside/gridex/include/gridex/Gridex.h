// Gridex: a grid window of text cells (Gridex.dll).
//
// A grid is reached through a pointer-sized handle from CreateTabelle. Columns
// and rows count from 0, the fixed (header) rows and columns first; fixed rows
// stay at the top and fixed columns at the left while the rest scrolls. Every
// cell holds a text. Only the visible cells are drawn, so a grid of a million
// rows scrolls as fast as one of ten.
//
// Every call returns nonzero on success and 0 on failure (a bad handle, an
// index outside the grid, a null text where one is needed). All calls belong
// to the thread that created the grid.
//
// The grid tells its parent window about the user's actions through
// registered window messages (RegisterWindowMessageA with these names):
//   "WM_EDITCELL"     sent (SendMessage) when an in-place edit ends with a new
//                     text or a cell is cleared with Delete: lParam is the
//                     address of a TabCellRecord, valid during the call.
//   "WM_COLQUAN"      posted on a double click on a column header: lParam is
//                     the grid column (1 and up; column 0 sends nothing).
//   "WM_QCHANNELINFO" sent from the cell menu: lParam is a TabCellRecord of
//                     the current cell.
//   "WM_TABDLG"       posted from the menu (layout): lParam kGridexLayoutCommand.
//   "WM_TABSAVE", "WM_TABSAVEDATAONLY", "WM_CALLUPDATE"  posted from the menu.
// The grid never sends "WM_TABCLOSE" on its own.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#ifdef GRIDEX_BUILD
#define GRIDEX_API __declspec(dllexport)
#else
#define GRIDEX_API __declspec(dllimport)
#endif

// Pointer-sized: the address of the grid object behind it.
typedef INT_PTR GridexHandle;

// The cell record of "WM_EDITCELL" and "WM_QCHANNELINFO": 344 bytes.
struct TabCellRecord {
  int32_t column;    // grid column; -1 for column 0 (the row-number column)
  int32_t row;       // grid row
  char text[256];    // the cell's new text, NUL-ended; empty asks for a deletion
  char rowText[80];  // the text of column 0 in that row, NUL-ended
};
static_assert(sizeof(TabCellRecord) == 344);
static_assert(offsetof(TabCellRecord, text) == 8);
static_assert(offsetof(TabCellRecord, rowText) == 264);

// Option bits (SetOptions / GetOptions).
constexpr int32_t kGridexReadOnly = 0x01;     // no in-place editing
constexpr int32_t kGridexNoGridLines = 0x02;  // cells without separating lines

// The lParam of "WM_TABDLG": the layout command of the context menu.
constexpr int32_t kGridexLayoutCommand = 0x7D03;

// Writes the text of a cell (grid column and row) into text (size bytes,
// NUL-ended) and returns its length; 0 for an empty cell.
typedef int32_t(WINAPI* GridexCellSource)(void* context, int32_t col, int32_t row, char* text,
                                          int32_t size);

extern "C" {
GRIDEX_API GridexHandle WINAPI CreateTabelle(HWND parent);
GRIDEX_API int32_t WINAPI DeleteTabelle(GridexHandle grid);
GRIDEX_API HWND WINAPI GetWindowHandle(GridexHandle grid);
GRIDEX_API int32_t WINAPI ShowTabelle(GridexHandle grid);
GRIDEX_API int32_t WINAPI SetWindowSize(GridexHandle grid, int32_t width, int32_t height);
// Sizes the window to its cells, at most to the work area of the screen.
GRIDEX_API int32_t WINAPI AdjustWindowSizeToTable(GridexHandle grid);
GRIDEX_API int32_t WINAPI SetTabFont(GridexHandle grid, const char* face, int32_t pointSize);

GRIDEX_API int32_t WINAPI SetRows(GridexHandle grid, int32_t rows);
GRIDEX_API int32_t WINAPI SetCols(GridexHandle grid, int32_t cols);
GRIDEX_API int32_t WINAPI SetFixedRows(GridexHandle grid, int32_t rows);
GRIDEX_API int32_t WINAPI SetFixedCols(GridexHandle grid, int32_t cols);
GRIDEX_API int32_t WINAPI GetRows(GridexHandle grid);
GRIDEX_API int32_t WINAPI GetCols(GridexHandle grid);
GRIDEX_API int32_t WINAPI GetFixedRows(GridexHandle grid);
GRIDEX_API int32_t WINAPI GetFixedCols(GridexHandle grid);
GRIDEX_API int32_t WINAPI AddRow(GridexHandle grid);
GRIDEX_API int32_t WINAPI InsertRow(GridexHandle grid, int32_t row);
GRIDEX_API int32_t WINAPI ShowBottomRow(GridexHandle grid);

GRIDEX_API int32_t WINAPI SetCellText(GridexHandle grid, int32_t col, int32_t row,
                                      const char* text);
// The cell's text, valid until the grid changes; null for a bad cell.
GRIDEX_API const char* WINAPI GetCellText(GridexHandle grid, int32_t col, int32_t row);
// Header texts of two lines: a column header lives in the first fixed row, a
// row header in column 0.
GRIDEX_API int32_t WINAPI SetHHeaderText(GridexHandle grid, int32_t col, const char* line1,
                                         const char* line2);
GRIDEX_API int32_t WINAPI SetVHeaderText(GridexHandle grid, int32_t row, const char* line1,
                                         const char* line2);
// Text of column 0 (the row-number column) in one row.
GRIDEX_API int32_t WINAPI SetTabNrCol(GridexHandle grid, int32_t row, const char* text);

GRIDEX_API int32_t WINAPI SetColor(GridexHandle grid, COLORREF color);
GRIDEX_API int32_t WINAPI SetHdrColor(GridexHandle grid, COLORREF color);
GRIDEX_API int32_t WINAPI SetTabTextColor(GridexHandle grid, COLORREF color);
GRIDEX_API COLORREF WINAPI GetColor(GridexHandle grid);
GRIDEX_API COLORREF WINAPI GetHdrColor(GridexHandle grid);
GRIDEX_API COLORREF WINAPI GetTabTextColor(GridexHandle grid);

// Widths in pixels; -1 as column means every column. A width of 0 hides a column.
GRIDEX_API int32_t WINAPI SetColWidthInChar(GridexHandle grid, int32_t col, int32_t chars);
GRIDEX_API int32_t WINAPI SetColSize(GridexHandle grid, int32_t col, int32_t size);
GRIDEX_API int32_t WINAPI GetColSize(GridexHandle grid, int32_t col);
// Heights in pixels: a fixed row has its own height, every other row shares one.
GRIDEX_API int32_t WINAPI SetRowSize(GridexHandle grid, int32_t row, int32_t size);
GRIDEX_API int32_t WINAPI GetRowSize(GridexHandle grid, int32_t row);
GRIDEX_API int32_t WINAPI AdjustRowHeightToChar(GridexHandle grid, int32_t lines);
GRIDEX_API int32_t WINAPI SetOptions(GridexHandle grid, int32_t options);
GRIDEX_API int32_t WINAPI GetOptions(GridexHandle grid);
// Rows whose column 0 is empty show their number (1 for the first scrolling row).
GRIDEX_API int32_t WINAPI SetAutoNum(GridexHandle grid);

// A column whose data rows are asked for their texts only when they are
// drawn or read (a sheet of a million rows fills at once); a null source
// ends that. A text set for a cell (SetCellText, an edit) stands until
// ResetCells names its row again.
GRIDEX_API int32_t WINAPI SetColumnSource(GridexHandle grid, int32_t col, GridexCellSource source,
                                          void* context);
// Rows [first, first + count) of a sourced column follow the source again and are drawn anew.
GRIDEX_API int32_t WINAPI ResetCells(GridexHandle grid, int32_t col, int32_t first, int32_t count);

// Current cell (test and host aid): grid indices of the cell with the focus frame.
GRIDEX_API int32_t WINAPI GetCurrentCell(GridexHandle grid, int32_t* col, int32_t* row);
// First scrolling row at the top of the window.
GRIDEX_API int32_t WINAPI GetTopRow(GridexHandle grid);
}
