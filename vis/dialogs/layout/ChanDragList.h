// k_ZoChanDragList: a list of the Columns page whose items are dragged
// between the quantity list and the six column lists. A drop is reported to
// the page as "RM_LBQ_Changed": wParam low word = target column list (0 when
// a column is dragged off the column lists), high word = source column list
// (0 for the quantity list), lParam = the dragged item's index.
#pragma once

#include <owl/commctrls.h>

class k_ZoChanDragList : public TDragList {
 public:
  static constexpr int FirstColumnList = 3071, LastColumnList = 3076;
  static constexpr const char* MessageName = "RM_LBQ_Changed";

  k_ZoChanDragList(TWindow* parent, int resourceId, bool channelList, TModule* module = nullptr);

  bool BeginDrag(int item, const TPoint& point) override;
  TDragListCursor Dragging(int item, const TPoint& point) override;
  void Dropped(int item, const TPoint& point) override;
  void CancelDrag(int item, const TPoint& point) override;

 private:
  // Control id of the page's child under a screen point (0 for the page itself).
  int ControlUnder(const TPoint& screenPoint) const;
  static bool IsColumnList(int id) { return id >= 3070 && id <= LastColumnList; }

  int m_nDragged = -1;
  bool m_bChannelList;
};
