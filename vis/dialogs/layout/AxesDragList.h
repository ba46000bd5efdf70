// The drag lists of the Axes page: the quantities list, from which a quantity
// is dragged onto an axis, and the five axis lists Y1..Y4 and X, whose entries
// move to another Y axis or are dropped outside to be removed. A list never
// touches the descriptor: it changes the target list box and tells the page
// ("RM_LBQ_Changed", "RM_LBQ_Update"), which updates the descriptor and
// lists again. Each entry's item data is the address of a ZoChannelId, passed
// on unchanged.
#pragma once

#include <owl/commctrls.h>

#include <string>

class TRadioGroup;

namespace AxesLists {
constexpr int IdQuantities = 1701;
constexpr int IdY1 = 1706, IdY4 = 1709, IdX = 1710;
constexpr const char* ChangedMessage = "RM_LBQ_Changed";
constexpr const char* UpdateMessage = "RM_LBQ_Update";

// A list's index in the messages: its control id minus 1705.
inline int IndexOf(int controlId) { return controlId - 1705; }
inline bool IsYListId(int id) { return id >= IdY1 && id <= IdY4; }
inline bool IsAxisListId(int id) { return id >= IdY1 && id <= IdX; }
// The control id of the sibling of `list` under a screen point, 0 for any other window.
int TargetUnder(HWND list, const POINT& screenPoint);
// True when an entry's text is exactly `text` (case counts).
bool ListHasText(HWND list, const std::string& text);
// Registers the name again (as every sender does) and sends it to the window.
LRESULT SendRegistered(HWND to, const char* name, WPARAM w, LPARAM l);
}  // namespace AxesLists

// The quantities list: its entries are copied onto the axes, never moved.
class k_ZoExtDragList : public TDragList {
 public:
  // The axis selector (may be null) follows each drop.
  k_ZoExtDragList(TWindow* parent, int resourceId, TRadioGroup* axisSelector,
                  TModule* module = nullptr);
  ~k_ZoExtDragList() override;

  bool BeginDrag(int item, const TPoint& point) override;
  TDragListCursor Dragging(int item, const TPoint& point) override;
  void Dropped(int item, const TPoint& point) override;
  void CancelDrag(int item, const TPoint& point) override;

 private:
  int32_t m_nDragItem = -1;
  TRadioGroup* m_pAxisSelector;
};

// An axis list. Row count 1 (the X list in single-X mode) keeps at most one
// entry after an insertion; 0 and 3 leave insertions alone.
class k_ZoAx_QuanList : public TDragList {
 public:
  k_ZoAx_QuanList(TWindow* parent, int resourceId, TRadioGroup* axisSelector, uint16_t rowCount,
                  TModule* module = nullptr);
  ~k_ZoAx_QuanList() override;

  bool BeginDrag(int item, const TPoint& point) override;
  TDragListCursor Dragging(int item, const TPoint& point) override;
  void Dropped(int item, const TPoint& point) override;
  void CancelDrag(int item, const TPoint& point) override;

  uint16_t GetRowCount() const { return m_nRowCount; }
  bool HasText(const std::string& text) const { return AxesLists::ListHasText(HWindow, text); }

 private:
  // LB_INSERTSTRING sent to this list; returns the list box's answer.
  LRESULT EvInsertString(WPARAM index, LPARAM text);

  int32_t m_nDragItem = -1;
  uint16_t m_nRowCount;
  TRadioGroup* m_pAxisSelector;
  DECLARE_RESPONSE_TABLE(k_ZoAx_QuanList);
};
