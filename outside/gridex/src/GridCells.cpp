/*
 * Holds the texts and sizes of a grid, column by column. A column's vector reaches only as far as
 * its last written row, and rows beyond it read as empty, so large grids with few texts stay
 * small. A column with a source keeps no data texts of its own: Text asks the source each time,
 * unless SetText has stored a text for that row in the column's map. Fixed rows bypass the source
 * and use the vectors.
 */
#include "GridCells.h"

namespace {
constexpr int32_t kHeaderRowHeight = 36;  // two text lines
const char kEmpty[] = "";
}  // namespace

GridCells::GridCells() { SetCols(2); }

bool GridCells::SetRows(int32_t rows) {
  if (rows < 0) return false;
  m_rows = rows;
  // Texts set over a source are dropped with their rows, so they do not come back when the grid
  // grows again.
  for (auto& source : m_sources) source.set.erase(source.set.lower_bound(rows), source.set.end());
  for (auto& column : m_texts)
    if (int32_t(column.size()) > rows) {
      column.resize(size_t(rows));
      column.shrink_to_fit();
    }
  if (m_fixedRows > rows) m_fixedRows = rows;
  return true;
}

bool GridCells::SetCols(int32_t cols) {
  if (cols < 0) return false;
  // Columns that remain keep their width; only added ones get the default.
  m_colWidth.resize(size_t(cols), m_defaultColWidth);
  m_texts.resize(size_t(cols));
  m_sources.resize(size_t(cols));
  if (m_fixedCols > cols) m_fixedCols = cols;
  return true;
}

bool GridCells::SetFixedRows(int32_t rows) {
  if (rows < 0 || rows > m_rows) return false;
  m_fixedRows = rows;
  m_fixedRowHeight.resize(size_t(rows), kHeaderRowHeight);
  return true;
}

bool GridCells::SetFixedCols(int32_t cols) {
  if (cols < 0 || cols > Cols()) return false;
  m_fixedCols = cols;
  return true;
}

bool GridCells::InsertRow(int32_t row) {
  // A row equal to the row count is allowed and appends.
  if (row < 0 || row > m_rows) return false;
  // Columns that end at or before the row need no change, as their missing entries already read as
  // empty.
  for (auto& column : m_texts)
    if (int32_t(column.size()) > row) column.insert(column.begin() + row, std::string());
  for (auto& source : m_sources) {
    std::map<int32_t, std::string> moved;
    // Map keys cannot be changed in place, so the map is rebuilt: with a row inserted at 3, a text
    // at row 5 moves to 6 and one at row 2 stays.
    for (auto& [r, text] : source.set) moved[r >= row ? r + 1 : r] = std::move(text);
    source.set = std::move(moved);
  }
  ++m_rows;
  return true;
}

bool GridCells::SetText(int32_t col, int32_t row, const char* text) {
  if (!IsCell(col, row) || !text) return false;
  if (Source& source = m_sources[size_t(col)]; source.source && row >= m_fixedRows) {
    // An empty text is stored too, and hides the source's text for this row.
    source.set[row] = text;
    return true;
  }
  auto& column = m_texts[size_t(col)];
  if (int32_t(column.size()) <= row) {
    if (!*text) return true;  // an empty text where nothing was written stays nothing
    column.resize(size_t(row) + 1);
  }
  column[size_t(row)] = text;
  return true;
}

// Returns null only for a cell outside the grid; an empty cell gives an empty string.
const char* GridCells::Text(int32_t col, int32_t row) const {
  if (!IsCell(col, row)) return nullptr;
  if (const Source& source = m_sources[size_t(col)]; source.source && row >= m_fixedRows) {
    auto set = source.set.find(row);
    if (set != source.set.end()) return set->second.c_str();
    // One buffer per thread serves all sourced cells, so the next such read on the same thread
    // overwrites the text returned here.
    thread_local char text[256];
    text[0] = 0;
    if (source.source(source.context, col, row, text, sizeof text) <= 0) text[0] = 0;
    // Ends the text even if the source filled the whole buffer.
    text[sizeof text - 1] = 0;
    return text;
  }
  const auto& column = m_texts[size_t(col)];
  return int32_t(column.size()) > row ? column[size_t(row)].c_str() : kEmpty;
}

int32_t GridCells::RowHeight(int32_t row) const {
  if (row >= 0 && row < m_fixedRows && size_t(row) < m_fixedRowHeight.size())
    return m_fixedRowHeight[size_t(row)];
  return m_dataRowHeight;
}

void GridCells::SetRowHeight(int32_t row, int32_t height) {
  if (row >= 0 && row < m_fixedRows) {
    m_fixedRowHeight.resize(size_t(m_fixedRows), kHeaderRowHeight);
    m_fixedRowHeight[size_t(row)] = height;
  } else {
    // Data rows share one height, so naming any of them changes them all.
    m_dataRowHeight = height;
  }
}

bool GridCells::SetSource(int32_t col, GridexCellSource source, void* context) {
  if (col < 0 || col >= Cols()) return false;
  Source& s = m_sources[size_t(col)];
  s.source = source;
  s.context = context;
  // Texts set over the previous source go, but those in m_texts stay and show again once the
  // source is null.
  s.set.clear();
  return true;
}

void GridCells::ResetCells(int32_t col, int32_t first, int32_t count) {
  if (col < 0 || col >= Cols() || count <= 0) return;
  auto& set = m_sources[size_t(col)].set;
  // Erases a half-open range: first 10 and count 5 remove the set texts of rows 10 to 14.
  set.erase(set.lower_bound(first), set.lower_bound(first + count));
}
