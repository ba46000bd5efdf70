#include "GridCells.h"

namespace {
constexpr int32_t kHeaderRowHeight = 36;  // two text lines
const char kEmpty[] = "";
}  // namespace

GridCells::GridCells() { SetCols(2); }

bool GridCells::SetRows(int32_t rows) {
  if (rows < 0) return false;
  m_rows = rows;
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
  m_colWidth.resize(size_t(cols), m_defaultColWidth);
  m_texts.resize(size_t(cols));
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
  if (row < 0 || row > m_rows) return false;
  for (auto& column : m_texts)
    if (int32_t(column.size()) > row) column.insert(column.begin() + row, std::string());
  ++m_rows;
  return true;
}

bool GridCells::SetText(int32_t col, int32_t row, const char* text) {
  if (!IsCell(col, row) || !text) return false;
  auto& column = m_texts[size_t(col)];
  if (int32_t(column.size()) <= row) {
    if (!*text) return true;  // an empty text where nothing was written stays nothing
    column.resize(size_t(row) + 1);
  }
  column[size_t(row)] = text;
  return true;
}

const char* GridCells::Text(int32_t col, int32_t row) const {
  if (!IsCell(col, row)) return nullptr;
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
    m_dataRowHeight = height;
  }
}
