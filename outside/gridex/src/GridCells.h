// The cells of one grid: counts, texts, sizes and colours, without a window.
// A column's texts are kept only up to the last row written, so a sheet of a
// million rows costs memory for the cells that hold text and nothing else.
#pragma once

#include <windows.h>

#include <gridex/Gridex.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GridCells {
 public:
  GridCells();

  int32_t Rows() const { return m_rows; }
  int32_t Cols() const { return int32_t(m_colWidth.size()); }
  int32_t FixedRows() const { return m_fixedRows; }
  int32_t FixedCols() const { return m_fixedCols; }
  bool SetRows(int32_t rows);
  bool SetCols(int32_t cols);
  bool SetFixedRows(int32_t rows);
  bool SetFixedCols(int32_t cols);
  void AddRow() { ++m_rows; }
  bool InsertRow(int32_t row);

  bool IsCell(int32_t col, int32_t row) const {
    return col >= 0 && col < Cols() && row >= 0 && row < m_rows;
  }
  bool SetText(int32_t col, int32_t row, const char* text);
  // Empty text for a cell never written; null outside the grid. The text of
  // a sourced cell lives until the next call on the same thread.
  const char* Text(int32_t col, int32_t row) const;

  // A column whose data rows take their texts from `source` when asked,
  // unless a text was set for the cell since the rows were last reset.
  bool SetSource(int32_t col, GridexCellSource source, void* context);
  // The cells of rows [first, first + count) of a sourced column follow the
  // source again.
  void ResetCells(int32_t col, int32_t first, int32_t count);

  int32_t ColWidth(int32_t col) const { return m_colWidth[size_t(col)]; }
  void SetColWidth(int32_t col, int32_t width) { m_colWidth[size_t(col)] = width; }
  int32_t RowHeight(int32_t row) const;
  void SetRowHeight(int32_t row, int32_t height);
  int32_t DefaultColWidth() const { return m_defaultColWidth; }
  void SetDefaultColWidth(int32_t width) { m_defaultColWidth = width; }

  COLORREF cellColor = RGB(255, 255, 255);
  COLORREF headerColor = RGB(192, 192, 192);
  COLORREF textColor = RGB(0, 0, 0);
  int32_t options = 0;
  bool autoNum = false;

 private:
  int32_t m_rows = 2;
  int32_t m_fixedRows = 1;
  int32_t m_fixedCols = 1;
  int32_t m_defaultColWidth = 80;
  int32_t m_dataRowHeight = 20;
  std::vector<int32_t> m_colWidth;
  std::vector<int32_t> m_fixedRowHeight;
  std::vector<std::vector<std::string>> m_texts;  // [column][row], grown on write
  struct Source {
    GridexCellSource source = nullptr;
    void* context = nullptr;
    std::map<int32_t, std::string> set;  // texts set for single rows
  };
  std::vector<Source> m_sources;  // [column]
};
