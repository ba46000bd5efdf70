// Wrappers of common controls: up-down, slider, tab control, tooltip, tree
// and the drag list. Each is a thin TControl over the system class.
#pragma once

#include <owl/controls.h>

#include <commctrl.h>

// Makes sure the common control classes are registered.
void EnsureCommonControls();

class TUpDown : public TControl {
 public:
  TUpDown(TWindow* parent, int id, int x, int y, int w, int h, TWindow* buddy = nullptr,
          TModule* module = nullptr);
  TUpDown(TWindow* parent, int resourceId, TWindow* buddy = nullptr, TModule* module = nullptr);
  const char* GetClassName() override { return UPDOWN_CLASSA; }
  void SetupWindow() override;

  HWND SetBuddy(HWND buddy) {
    return reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, WPARAM(buddy)));
  }
  HWND GetBuddy() const { return reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)); }
  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos) { return int(SendMessage(UDM_SETPOS32, 0, LPARAM(pos))); }
  int GetPos() const { return int(SendMessage(UDM_GETPOS32)); }
  int SetBase(int base) { return int(SendMessage(UDM_SETBASE, WPARAM(base))); }

 private:
  TWindow* Buddy;
  int Lower = 0, Upper = 100, Pos = 0;
  bool RangeSet = false;
};

// A trackbar. It is a scroll bar to the program: the same range, position and
// notification operations.
class TSlider : public TScrollBar {
 public:
  TSlider(TWindow* parent, int id, int x, int y, int w, int h, bool vertical,
          TModule* module = nullptr);
  TSlider(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() override { return TRACKBAR_CLASSA; }

  void SetRange(int min, int max, bool redraw = true) override;
  void GetRange(int& min, int& max) const override;
  int GetPosition() const override;
  void SetPosition(int position, bool redraw = true) override;
  void SetRuler(int ticGap);
};

class THSlider : public TSlider {
 public:
  THSlider(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr)
      : TSlider(parent, id, x, y, w, h, false, module) {}
  THSlider(TWindow* parent, int resourceId, TModule* module = nullptr)
      : TSlider(parent, resourceId, module) {}
};

class TVSlider : public TSlider {
 public:
  TVSlider(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr)
      : TSlider(parent, id, x, y, w, h, true, module) {}
  TVSlider(TWindow* parent, int resourceId, TModule* module = nullptr)
      : TSlider(parent, resourceId, module) {}
};

// One tool of a tooltip: an area of a window and its text.
class TToolInfo : public TOOLINFOA {
 public:
  TToolInfo(HWND window, const TRect& rect, uint toolId, const char* text);
  TToolInfo(const TToolInfo& other);
  TToolInfo& operator=(const TToolInfo& other);

 private:
  std::string Text;
};

class TTooltip : public TControl {
 public:
  // A popup owned by `parent`; alwaysShow also shows tips while the window is inactive.
  explicit TTooltip(TWindow* parent, bool alwaysShow = true, TModule* module = nullptr);
  const char* GetClassName() override { return TOOLTIPS_CLASSA; }
  bool Create() override;

  bool AddTool(const TToolInfo& info);
  void DeleteTool(const TToolInfo& info);
  int GetToolCount() const { return int(SendMessage(TTM_GETTOOLCOUNT)); }
  void Activate(bool activate = true) { SendMessage(TTM_ACTIVATE, activate); }
};

// One tab: label, image index and a value of the caller's.
class TTabItem : public TCITEMA {
 public:
  explicit TTabItem(const char* label, int imageIndex = -1, LPARAM param = 0);
  TTabItem(const TTabItem& other);
  TTabItem& operator=(const TTabItem& other);
  const char* GetLabel() const { return Label.c_str(); }

 private:
  std::string Label;
};

class TTabControl : public TControl {
 public:
  TTabControl(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TTabControl(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() override { return WC_TABCONTROLA; }

  int Add(const TTabItem& item) { return Insert(item, GetCount()); }
  int Add(const char* label) { return Add(TTabItem(label)); }
  int Insert(const TTabItem& item, int index);
  bool Delete(int index) { return SendMessage(TCM_DELETEITEM, WPARAM(index)) != 0; }
  bool DeleteAll() { return SendMessage(TCM_DELETEALLITEMS) != 0; }
  int GetCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
  int GetSel() const { return int(SendMessage(TCM_GETCURSEL)); }
  int SetSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
  bool GetItemRect(int index, TRect& rect) const {
    return SendMessage(TCM_GETITEMRECT, WPARAM(index), LPARAM(&rect)) != 0;
  }
  std::string GetItemText(int index) const;
  LPARAM GetItemParam(int index) const;
  void SetToolTips(TTooltip& tooltip) { SendMessage(TCM_SETTOOLTIPS, WPARAM(tooltip.GetHandle())); }
  HWND GetToolTips() const { return reinterpret_cast<HWND>(SendMessage(TCM_GETTOOLTIPS)); }
  // Display area for a window rectangle (larger = false) or the reverse.
  void AdjustRect(bool larger, TRect& rect) const {
    SendMessage(TCM_ADJUSTRECT, larger, LPARAM(&rect));
  }
};

class TTreeWindow : public TControl {
 public:
  TTreeWindow(TWindow* parent, int id, int x, int y, int w, int h, DWORD style = 0,
              TModule* module = nullptr);
  TTreeWindow(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() override { return WC_TREEVIEWA; }

  HTREEITEM InsertItem(HTREEITEM parent, HTREEITEM after, const char* text, LPARAM data = 0,
                       int image = -1, int selectedImage = -1);
  HTREEITEM Add(HTREEITEM parent, const char* text, LPARAM data = 0) {
    return InsertItem(parent, TVI_LAST, text, data);
  }
  bool Delete(HTREEITEM item) { return SendMessage(TVM_DELETEITEM, 0, LPARAM(item)) != 0; }
  bool DeleteAllItems() { return SendMessage(TVM_DELETEITEM, 0, LPARAM(TVI_ROOT)) != 0; }
  int GetCount() const { return int(SendMessage(TVM_GETCOUNT)); }
  HTREEITEM GetNextItem(HTREEITEM item, uint flag) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, flag, LPARAM(item)));
  }
  HTREEITEM GetRoot() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChild(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSibling(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelection() const { return GetNextItem(nullptr, TVGN_CARET); }
  bool SelectItem(HTREEITEM item) {
    return SendMessage(TVM_SELECTITEM, TVGN_CARET, LPARAM(item)) != 0;
  }
  LPARAM GetItemData(HTREEITEM item) const;
  bool SetItemData(HTREEITEM item, LPARAM data);
  std::string GetItemText(HTREEITEM item) const;
  bool SetItemText(HTREEITEM item, const char* text);
  uint GetItemState(HTREEITEM item, uint mask) const {
    return uint(SendMessage(TVM_GETITEMSTATE, WPARAM(item), mask));
  }
  bool SetItemState(HTREEITEM item, uint state, uint mask);
  bool Expand(HTREEITEM item, uint code = TVE_EXPAND) {
    return SendMessage(TVM_EXPAND, code, LPARAM(item)) != 0;
  }
  bool EnsureVisible(HTREEITEM item) {
    return SendMessage(TVM_ENSUREVISIBLE, 0, LPARAM(item)) != 0;
  }
  HIMAGELIST SetImageList(HIMAGELIST list, int type = TVSIL_NORMAL) {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, WPARAM(type), LPARAM(list)));
  }
};

// Cursor a drag list shows while an item is dragged over a point.
enum TDragListCursor {
  dlStopCursor = DL_STOPCURSOR,
  dlCopyCursor = DL_COPYCURSOR,
  dlMoveCursor = DL_MOVECURSOR
};

// A list box whose items the user drags with the mouse. The parent must
// derive from TDragListEventHandler too, which routes the system's drag
// notifications to the four operations below. Points are screen coordinates;
// `item` is the entry under the point (-1 for none).
class TDragList : public TListBox {
 public:
  TDragList(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TDragList(TWindow* parent, int resourceId, TModule* module = nullptr);
  void SetupWindow() override;

  // The user starts dragging; true allows the drag (the default).
  virtual bool BeginDrag(int item, const TPoint& point);
  // Dragging over a point; returns the cursor to show (the default: stop).
  virtual TDragListCursor Dragging(int item, const TPoint& point);
  // Released over a point.
  virtual void Dropped(int item, const TPoint& point);
  // The drag was cancelled.
  virtual void CancelDrag(int item, const TPoint& point);

  // The entry under a screen point, -1 for none; optionally scrolls at the edges.
  int ItemFromPoint(const TPoint& screenPoint, bool autoScroll = true) const;
  // Draws the insertion mark before entry `item` (-1 removes it).
  void DrawInsert(int item);
};

class TDragListEventHandler : public TEventHandler {
 public:
  // Handles the system's drag-list message for the drag list that sent it.
  LRESULT DragNotify(WPARAM wParam, LPARAM lParam);
  DECLARE_RESPONSE_TABLE(TDragListEventHandler);
};
