// Check list boxes: an owner-drawn list box whose items each carry a check
// box. The list refers to its items but does not own them: the caller keeps
// every item alive for the life of the list box and deletes it afterwards.
// While the window exists, each entry's item data is the pointer to its item.
//
// Dialog resources: an owner-draw style (LBS_OWNERDRAWFIXED or VARIABLE),
// without LBS_HASSTRINGS; LBS_SORT sorts by text.
#pragma once

#include <owl/controls.h>

#include <vector>

class TCheckListBoxItem {
 public:
  TCheckListBoxItem() = default;
  // Three-state exactly when state is 2.
  TCheckListBoxItem(const char* text, int state = 0, bool enabled = true);
  TCheckListBoxItem(const TCheckListBoxItem& other);
  TCheckListBoxItem& operator=(const TCheckListBoxItem& other);
  ~TCheckListBoxItem();

  // State changes are ignored on a disabled item.
  void Check();
  void Uncheck();
  void SetIndeterminate();
  // 0 -> 1 -> 0, or 0 -> 1 -> 2 -> 0 when three-state.
  void Toggle();
  void SetThreeStates(bool threeStates);
  void SetText(const char* text);
  // At most size - 1 characters, always terminated.
  void GetText(char* buffer, int size) const;
  const char* GetText() const { return m_pText ? m_pText : ""; }
  int GetState() const { return m_nState; }
  bool IsThreeStates() const { return m_bThreeStates; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  bool operator==(const TCheckListBoxItem& other) const;

  // Public as the dialogs read it: 0 unchecked, 1 checked, 2 indeterminate.
  char* m_pText = nullptr;
  int m_nState = 0;
  bool m_bThreeStates = false;
  bool m_bEnabled = true;
};

class TCheckListBox : public TListBox {
 public:
  static constexpr int CheckColumnWidth = 15;

  TCheckListBox(TWindow* parent, int id, int x, int y, int w, int h, TCheckListBoxItem* items,
                int count, TModule* module = nullptr);
  TCheckListBox(TWindow* parent, int id, int x, int y, int w, int h,
                const std::vector<TCheckListBoxItem*>& items, TModule* module = nullptr);
  TCheckListBox(TWindow* parent, int resourceId, TCheckListBoxItem* items, int count,
                TModule* module = nullptr);
  TCheckListBox(TWindow* parent, int resourceId, const std::vector<TCheckListBoxItem*>& items = {},
                TModule* module = nullptr);
  ~TCheckListBox() override;

  void SetupWindow() override;
  // The position the item took, -1 for no item (without a window: 1 or 0).
  int AddItem(TCheckListBoxItem* item);
  // position -1 appends; returns the position taken, -1 for no item.
  int InsertItem(TCheckListBoxItem* item, int position);
  // Takes the item out of the list without deleting it.
  TCheckListBoxItem* DetachItem(int position);
  TCheckListBoxItem* GetItem(int position) const;
  int GetItemCount() const;
  // Empties list and array; the items stay the caller's.
  void ClearList();
  // Repaints and keeps the top index and the selection.
  void Update();

  void DrawItem(DRAWITEMSTRUCT& drawInfo) override;
  void MeasureItem(MEASUREITEMSTRUCT& measureInfo) override;

 protected:
  virtual void PaintText(HDC dc, const RECT& rect, const char* text);
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvChar(uint key, uint repeatCount, uint flags);
  void DrawWholeItem(DRAWITEMSTRUCT& drawInfo);
  bool Sorted() const;

  std::vector<TCheckListBoxItem*> m_Items;  // not owned

  DECLARE_RESPONSE_TABLE(TCheckListBox);
};

// A check list box whose item texts may hold tabs, aligned at tab stops.
class TTabCheckListBox : public TCheckListBox {
 public:
  TTabCheckListBox(TWindow* parent, int id, int x, int y, int w, int h, TCheckListBoxItem* items,
                   int count, TModule* module = nullptr);
  TTabCheckListBox(TWindow* parent, int id, int x, int y, int w, int h,
                   const std::vector<TCheckListBoxItem*>& items, TModule* module = nullptr);
  TTabCheckListBox(TWindow* parent, int resourceId, TCheckListBoxItem* items, int count,
                   TModule* module = nullptr);
  TTabCheckListBox(TWindow* parent, int resourceId,
                   const std::vector<TCheckListBoxItem*>& items = {}, TModule* module = nullptr);
  ~TTabCheckListBox() override;

  void SetupWindow() override;
  // positions in dialog units (a quarter of the average character width);
  // each must lie right of the one before. False leaves no tab stops.
  bool SetTabStops(int count, const int* positions);
  int GetTabCount() const { return m_nTabs; }
  const int* GetTabs() const { return m_pTabs; }

 protected:
  void PaintText(HDC dc, const RECT& rect, const char* text) override;

 private:
  int AverageCharWidth() const;
  int m_nTabs = 0;
  int* m_pTabs = nullptr;  // owned, pixels
};
