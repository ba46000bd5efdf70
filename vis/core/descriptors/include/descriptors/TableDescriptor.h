// k_ZoTabBeschFlop: layout of a table view (kind 2, class id 2200): columns,
// colours, number column, 32 file definitions and the host's overlay objects.
#pragma once

#include <cstdint>

#include "descriptors/Column.h"
#include "descriptors/FileDef.h"
#include "descriptors/VisDataFlop.h"
#include "descriptors/VisObjectList.h"

class PLOTRA_API k_ZoTabBeschFlop : public k_ZoVisDataFlop {
  KANDOR_COLLECTABLE_GLUE(k_ZoTabBeschFlop)
 public:
  explicit k_ZoTabBeschFlop(const char* fileName = nullptr);
  // Written out because the compiler cannot copy m_Columns: k_Vector deletes its copy operations.
  k_ZoTabBeschFlop(const k_ZoTabBeschFlop& other);
  ~k_ZoTabBeschFlop() override;
  k_ZoTabBeschFlop& operator=(const k_ZoVisDataFlop& other);
  k_ZoTabBeschFlop& operator=(const k_ZoTabBeschFlop& other);

  void restoreGuts(RWFile& file) override;
  void saveGuts(RWFile& file) const override;
  RWspace CurrentDataSize() const override;
  void Copy(const k_ZoVisDataFlop* source) override;
  k_ZoVisDataFlop* Clone() const override;

  void SetDefaultValues();
  // Changes the number alone; m_Columns neither grows nor shrinks.
  void SetNumberOfColums(int n) { m_nNumberOfColums = n; }
  void DataPointColumn(bool flag) { m_bDataPointColumn = flag; }
  void DefaultBkColorTab(int value) { m_DefaultBkColorTab = value; }
  void DefaultBkColorTabFix(int value) { m_DefaultBkColorTabFix = value; }
  void DefaultColorText(int value) { m_DefaultColorText = value; }
  void TabColor(int color) { m_TabColor = color; }
  void TabFixColor(int color) { m_TabFixColor = color; }
  void TextColor(int color) { m_TextColor = color; }
  // Appends a heap copy of column.
  void InsertColumn(const k_Column& column);

  // Kept apart from m_Columns.entries(), so the two can differ; code indexing m_Columns needs the
  // list's own count.
  std::int32_t m_nNumberOfColums;
  std::int32_t m_nTabOption;
  bool m_bDataPointColumn;
  std::int32_t m_DefaultBkColorTab;
  std::int32_t m_DefaultBkColorTabFix;
  std::int32_t m_DefaultColorText;
  std::int32_t m_TabColor;
  std::int32_t m_TabFixColor;
  std::int32_t m_TextColor;
  // Owns its columns and deletes them on destruction; copying between descriptors needs
  // assignCopies, which empties the target list first.
  k_Vector<k_Column> m_Columns;
  // Held by value with a fixed length, so a slot exists for every index below kFileDefCount, used
  // or not.
  k_FileDef m_FileDefs[kFileDefCount];
  // Pointers only; they stay valid just as long as their owner keeps the objects.
  t_VisObjectPtrRWGOrderedVector m_VisObjects;

 private:
  void readRecord(RWFile& file);
};
