// The exported calls: each checks its handle against the grids alive, so a
// stale or foreign handle fails instead of touching freed memory.
#include "GridWindow.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex g_lock;
std::set<GridWindow*> g_grids;
HINSTANCE g_instance = nullptr;

// The cast pointer is compared with the set's keys and not dereferenced, so any number may come
// in. 0 finds nothing, since CreateTabelle inserts only grids it has built.
GridWindow* find(GridexHandle handle) {
  auto* grid = reinterpret_cast<GridWindow*>(handle);
  std::lock_guard<std::mutex> guard(g_lock);
  return g_grids.count(grid) ? grid : nullptr;
}

// Runs f on the grid of `handle`; `fail` when there is none.
template <typename R, typename F>
R with(GridexHandle handle, R fail, F f) {
  // The lock is released again when f runs. A grid can send its parent a message, and a parent
  // that answers with another exported call would otherwise block on g_lock, which is not
  // recursive.
  GridWindow* grid = find(handle);
  return grid ? R(f(*grid)) : fail;
}

// Joins two header lines with a line feed: "Temp" and "C" give "Temp\nC". A null first line counts
// as empty; a null or empty second one adds no line feed.
std::string headerText(const char* line1, const char* line2) {
  std::string text = line1 ? line1 : "";
  if (line2 && *line2) text += std::string("\n") + line2;
  return text;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" {

GridexHandle WINAPI CreateTabelle(HWND parent) {
  // The constructor makes the window, and Handle() is null when that failed. Such a grid is
  // deleted here, so none gets into the set without having had a window.
  auto* grid = new GridWindow(parent);
  if (!grid->Handle()) {
    delete grid;
    return 0;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_grids.insert(grid);
  return reinterpret_cast<GridexHandle>(grid);
}

// A window destroyed along with its parent leaves the object in the set with a null Handle(), so
// the caller still has to delete the handle here.
int32_t WINAPI DeleteTabelle(GridexHandle handle) {
  GridWindow* grid = find(handle);
  if (!grid) return 0;
  {
    // Erased before the delete, so calls made while the window goes down no longer find the grid.
    // The block ends the lock first, because DestroyWindow can run the parent's code, which may
    // call back in here.
    std::lock_guard<std::mutex> guard(g_lock);
    g_grids.erase(grid);
  }
  delete grid;
  return 1;
}

HWND WINAPI GetWindowHandle(GridexHandle h) {
  return with(h, HWND(nullptr), [](GridWindow& g) { return g.Handle(); });
}

int32_t WINAPI ShowTabelle(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) {
    if (!g.Handle()) return 0;
    ShowWindow(g.Handle(), SW_SHOW);
    return 1;
  });
}

int32_t WINAPI SetWindowSize(GridexHandle h, int32_t width, int32_t height) {
  return with(h, 0, [&](GridWindow& g) {
    return int32_t(g.Handle() && width >= 0 && height >= 0 &&
                   SetWindowPos(g.Handle(), nullptr, 0, 0, width, height,
                                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  });
}

int32_t WINAPI AdjustWindowSizeToTable(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) { return int32_t(g.AdjustSizeToTable()); });
}

int32_t WINAPI SetTabFont(GridexHandle h, const char* face, int32_t pointSize) {
  return with(h, 0, [&](GridWindow& g) {
    if (!face || !*face || pointSize <= 0) return 0;
    g.SetFont(face, pointSize);
    return 1;
  });
}

// The cell store judges the count, and only an accepted one goes on to Changed(), which brings the
// current cell, the scroll position and the bars back into the new range.
#define GRIDEX_SETTER(name, call)                  \
  int32_t WINAPI name(GridexHandle h, int32_t n) { \
    return with(h, 0, [&](GridWindow& g) {         \
      if (!g.Cells().call(n)) return 0;            \
      g.Changed();                                 \
      return 1;                                    \
    });                                            \
  }
GRIDEX_SETTER(SetCols, SetCols)
GRIDEX_SETTER(SetFixedRows, SetFixedRows)
GRIDEX_SETTER(SetFixedCols, SetFixedCols)
GRIDEX_SETTER(InsertRow, InsertRow)
#undef GRIDEX_SETTER

// The same count again changes nothing on screen: a periodic refresh sets it
// every time.
int32_t WINAPI SetRows(GridexHandle h, int32_t n) {
  return with(h, 0, [&](GridWindow& g) {
    if (n == g.Cells().Rows()) return n >= 0 ? 1 : 0;
    if (!g.Cells().SetRows(n)) return 0;
    g.Changed();
    return 1;
  });
}

int32_t WINAPI SetColumnSource(GridexHandle h, int32_t col, GridexCellSource source,
                               void* context) {
  return with(h, 0, [&](GridWindow& g) {
    if (!g.Cells().SetSource(col, source, context)) return 0;
    g.Changed();
    return 1;
  });
}

int32_t WINAPI ResetCells(GridexHandle h, int32_t col, int32_t first, int32_t count) {
  return with(h, 0, [&](GridWindow& g) {
    if (col < 0 || col >= g.Cells().Cols()) return 0;
    // The test below takes 200 rows from the top row as the window's reach. With TopRow() at 50, a
    // range starting at row 250 draws nothing, nor does one of 10 rows from row 40, which ends
    // before row 50.
    g.Cells().ResetCells(col, first, count);
    // Drawn again once, when the rows reach into the window.
    if (first < g.TopRow() + 200 && first + count > g.TopRow() && g.Handle())
      InvalidateRect(g.Handle(), nullptr, FALSE);
    return 1;
  });
}

int32_t WINAPI GetRows(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) { return g.Cells().Rows(); });
}
int32_t WINAPI GetCols(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) { return g.Cells().Cols(); });
}
int32_t WINAPI GetFixedRows(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) { return g.Cells().FixedRows(); });
}
int32_t WINAPI GetFixedCols(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) { return g.Cells().FixedCols(); });
}

int32_t WINAPI AddRow(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) {
    g.Cells().AddRow();
    g.Changed();
    return 1;
  });
}

int32_t WINAPI ShowBottomRow(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) {
    g.ShowBottomRow();
    return 1;
  });
}

int32_t WINAPI SetCellText(GridexHandle h, int32_t col, int32_t row, const char* text) {
  return with(h, 0, [&](GridWindow& g) {
    // Null here means a cell outside the grid, which SetText then judges. In a sourced column a
    // text equal to the source's is not stored, so the cell goes on following the source.
    const char* old = g.Cells().Text(col, row);
    if (old && text && strcmp(old, text) == 0) return 1;  // nothing to draw again
    if (!g.Cells().SetText(col, row, text)) return 0;
    g.CellChanged(col, row);
    return 1;
  });
}

const char* WINAPI GetCellText(GridexHandle h, int32_t col, int32_t row) {
  return with(h, static_cast<const char*>(nullptr),
              [&](GridWindow& g) { return g.Cells().Text(col, row); });
}

int32_t WINAPI SetHHeaderText(GridexHandle h, int32_t col, const char* line1, const char* line2) {
  return with(h, 0, [&](GridWindow& g) {
    // Without fixed rows, row 0 is a data row and must not be taken for a header.
    if (g.Cells().FixedRows() < 1) return 0;
    std::string text = headerText(line1, line2);
    if (!g.Cells().SetText(col, 0, text.c_str())) return 0;
    g.CellChanged(col, 0);
    return 1;
  });
}

int32_t WINAPI SetVHeaderText(GridexHandle h, int32_t row, const char* line1, const char* line2) {
  return with(h, 0, [&](GridWindow& g) {
    std::string text = headerText(line1, line2);
    if (!g.Cells().SetText(0, row, text.c_str())) return 0;
    g.CellChanged(0, row);
    return 1;
  });
}

int32_t WINAPI SetTabNrCol(GridexHandle h, int32_t row, const char* text) {
  return with(h, 0, [&](GridWindow& g) {
    const char* old = g.Cells().Text(0, row);
    if (old && text && strcmp(old, text) == 0) return 1;
    if (!g.Cells().SetText(0, row, text)) return 0;
    g.CellChanged(0, row);
    return 1;
  });
}

#define GRIDEX_COLOR(setName, getName, member)                                   \
  int32_t WINAPI setName(GridexHandle h, COLORREF color) {                       \
    return with(h, 0, [&](GridWindow& g) {                                       \
      g.Cells().member = color;                                                  \
      g.Changed();                                                               \
      return 1;                                                                  \
    });                                                                          \
  }                                                                              \
  COLORREF WINAPI getName(GridexHandle h) {                                      \
    return with(h, COLORREF(0), [](GridWindow& g) { return g.Cells().member; }); \
  }
GRIDEX_COLOR(SetColor, GetColor, cellColor)
GRIDEX_COLOR(SetHdrColor, GetHdrColor, headerColor)
GRIDEX_COLOR(SetTabTextColor, GetTabTextColor, textColor)
#undef GRIDEX_COLOR

int32_t WINAPI SetColSize(GridexHandle h, int32_t col, int32_t size) {
  return with(h, 0, [&](GridWindow& g) {
    if (size < 0) return 0;
    // Column -1 sets all present columns and the default width. A size of 0 is allowed and hides a
    // column, since paint() skips columns without width.
    if (col == -1) {
      for (int32_t c = 0; c < g.Cells().Cols(); ++c) g.Cells().SetColWidth(c, size);
      g.Cells().SetDefaultColWidth(size);
    } else if (col >= 0 && col < g.Cells().Cols()) {
      g.Cells().SetColWidth(col, size);
    } else {
      return 0;
    }
    g.Changed();
    return 1;
  });
}

int32_t WINAPI SetColWidthInChar(GridexHandle h, int32_t col, int32_t chars) {
  // drawCell() insets the text by 3 pixels on each side, so 8 leaves 2 to spare: 10 characters of
  // width 7 give 78. A bad handle gives 0 and fails below.
  int32_t width = with(h, 0, [&](GridWindow& g) { return chars * g.AverageCharWidth() + 8; });
  return chars >= 0 && width > 0 ? SetColSize(h, col, width) : 0;
}

int32_t WINAPI GetColSize(GridexHandle h, int32_t col) {
  return with(h, 0, [&](GridWindow& g) {
    return col >= 0 && col < g.Cells().Cols() ? g.Cells().ColWidth(col) : 0;
  });
}

int32_t WINAPI SetRowSize(GridexHandle h, int32_t row, int32_t size) {
  return with(h, 0, [&](GridWindow& g) {
    // The limit is at least 1, so row 0 is accepted even in a grid without rows. Data rows share
    // one height, so sizing one of them sizes all.
    if (size < 1 || row < 0 || row >= std::max(1, g.Cells().Rows())) return 0;
    g.Cells().SetRowHeight(row, size);
    g.Changed();
    return 1;
  });
}

int32_t WINAPI GetRowSize(GridexHandle h, int32_t row) {
  return with(h, 0, [&](GridWindow& g) {
    return row >= 0 && row < g.Cells().Rows() ? g.Cells().RowHeight(row) : 0;
  });
}

int32_t WINAPI AdjustRowHeightToChar(GridexHandle h, int32_t lines) {
  return with(h, 0, [&](GridWindow& g) {
    if (lines < 1) return 0;
    // FixedRows() is the index of the first data row, which stands for the height shared by all
    // data rows. Two lines of 16 pixels give 36.
    g.Cells().SetRowHeight(g.Cells().FixedRows(), lines * g.LineHeight() + 4);
    g.Changed();
    return 1;
  });
}

int32_t WINAPI SetOptions(GridexHandle h, int32_t options) {
  return with(h, 0, [&](GridWindow& g) {
    g.Cells().options = options;
    g.Changed();
    return 1;
  });
}

int32_t WINAPI GetOptions(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) { return g.Cells().options; });
}

int32_t WINAPI SetAutoNum(GridexHandle h) {
  return with(h, 0, [](GridWindow& g) {
    // The numbers are only drawn, in empty cells of column 0; GetCellText still gives the empty
    // text.
    g.Cells().autoNum = true;
    g.Changed();
    return 1;
  });
}

int32_t WINAPI GetCurrentCell(GridexHandle h, int32_t* col, int32_t* row) {
  return with(h, 0, [&](GridWindow& g) {
    // Neither target is written when one of them is null.
    if (!col || !row) return 0;
    *col = g.CurrentCol();
    *row = g.CurrentRow();
    return 1;
  });
}

int32_t WINAPI GetTopRow(GridexHandle h) {
  // The index counts the fixed rows, so a grid at its top gives FixedRows(), not 0.
  return with(h, 0, [](GridWindow& g) { return g.TopRow(); });
}

}  // extern "C"
