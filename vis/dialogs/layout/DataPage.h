// k_NDlgData ("Data"): a tree of the view's data files with the graph's
// curves under each, and the sub-pages Layout, Curves, Segments and Filter
// that edit what belongs to the selected file or curve.
#pragma once

#include "TabCtrlPage.h"
#include "ZoSSFont.h"

#include <cstdint>

class k_ZoGraphBeschFlop;
class TTreeWindow;

class k_NDlgData : public TTabCtrlSheet, public K_ZoSSFont {
 public:
  static constexpr int TemplateId = 1800;
  static constexpr int MaxFiles = 32;
  enum { IdTab = 1801, IdTree = 1802 };
  enum { PageLayout = 1, PageCurves = 2, PageSegments = 3, PageFilter = 4 };

  k_NDlgData(TPropertySheet* sheet, k_ZoGraphBeschFlop* result, k_ZoGraphBeschFlop* working,
             const uint16_t* handles, int count);
  ~k_NDlgData() override;

  // The file (-1..31) and curve (-1 for a file node) of the tree's selection.
  void GetSelection(short& file, short& curve) const;
  const uint16_t* Handles() const { return m_handles; }

  bool EvInitDialog(HWND focus) override;
  int SetActive(TPshNotify& notify) override;
  int Apply(TPshNotify& notify) override;
  LRESULT EvNotify(uint id, NMHDR& info) override;

 private:
  void RebuildTree();
  TTreeWindow* m_pTree;
  k_ZoGraphBeschFlop* m_pResult;
  k_ZoGraphBeschFlop* m_pWorking;
  uint16_t m_handles[MaxFiles] = {};
};

// Tree item data: file index in the high word, curve index (0xFFFF for a file) in the low.
inline uint32_t TreeItemData(int file, int curve) {
  return (uint32_t(file) << 16) | (uint16_t(curve));
}
// Reads item data back, checking it against the curves there are.
void DecodeTreeItem(uint32_t data, int curveCount, short& file, short& curve);
