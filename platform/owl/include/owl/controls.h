// Standard controls: buttons, check boxes, statics, edits, combo boxes, list
// boxes and scroll bars. Each can be made on a control of a dialog template
// (constructor with the resource id; bound when the parent sets up) or created
// at a position (constructor with id and geometry).
#pragma once

#include <owl/window.h>

#include <memory>
#include <vector>

class TValidator;
class TGroupBox;

class TControl : public TWindow {
 public:
  TControl(TWindow* parent, int id, const char* title, int x, int y, int w, int h,
           TModule* module = nullptr);
  TControl(TWindow* parent, int resourceId, TModule* module = nullptr);

  // Owner drawing, called with the parent's WM_DRAWITEM/WM_MEASUREITEM for this
  // control when the control's own table has no row for them. The default
  // DrawItem calls ODADrawEntire, ODAFocus or ODASelect by the item action.
  virtual void DrawItem(DRAWITEMSTRUCT& drawInfo);
  virtual void MeasureItem(MEASUREITEMSTRUCT& measureInfo);
  virtual int CompareItem(COMPAREITEMSTRUCT& compareInfo);
  virtual void DeleteItem(DELETEITEMSTRUCT& deleteInfo);
  virtual void ODADrawEntire(DRAWITEMSTRUCT& drawInfo);
  virtual void ODAFocus(DRAWITEMSTRUCT& drawInfo);
  virtual void ODASelect(DRAWITEMSTRUCT& drawInfo);

 protected:
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class TButton : public TControl {
 public:
  TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
          bool isDefault = false, TModule* module = nullptr);
  TButton(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() override { return "BUTTON"; }
  void Click() { SendMessage(BM_CLICK); }
};

// A group box; its check boxes report clicks through SelectionChanged.
class TGroupBox : public TControl {
 public:
  TGroupBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
            TModule* module = nullptr);
  TGroupBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() override { return "BUTTON"; }
  // Called by a check box or radio button of the group when the user clicks it.
  virtual void SelectionChanged(int controlId);
};

class TCheckBox : public TButton {
 public:
  TCheckBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
            TGroupBox* group = nullptr, TModule* module = nullptr);
  TCheckBox(TWindow* parent, int resourceId, TGroupBox* group = nullptr, TModule* module = nullptr);

  uint GetCheck() const { return uint(SendMessage(BM_GETCHECK)); }
  void SetCheck(uint state) { SendMessage(BM_SETCHECK, state); }
  void Check() { SetCheck(BST_CHECKED); }
  void Uncheck() { SetCheck(BST_UNCHECKED); }
  // Unchecked -> checked -> (indeterminate for three-state boxes) -> unchecked.
  void Toggle();
  bool IsChecked() const { return GetCheck() == BST_CHECKED; }
  bool IsIndeterminate() const { return GetCheck() == BST_INDETERMINATE; }
  uint Transfer(void* buffer, TTransferDirection direction) override;  // a uint16 state

  TGroupBox* Group;

 protected:
  // BN_CLICKED in the box's own table: tells the group, then lets the parent
  // see the notification too.
  void BNClicked();
  DECLARE_RESPONSE_TABLE(TCheckBox);
};

class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h,
               TGroupBox* group = nullptr, TModule* module = nullptr);
  TRadioButton(TWindow* parent, int resourceId, TGroupBox* group = nullptr,
               TModule* module = nullptr);
};

class TStatic : public TControl {
 public:
  TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, uint textLimit = 0,
          TModule* module = nullptr);
  TStatic(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  const char* GetClassName() override { return "STATIC"; }

  int GetTextLen() const { return GetWindowTextLength(); }
  int GetText(char* buffer, int size) const { return GetWindowText(buffer, size); }
  std::string GetText() const { return GetWindowText(); }
  void SetText(const char* text) { SetWindowText(text); }
  void Clear() { SetText(""); }
  uint GetTextLimit() const { return TextLimit; }
  // Transfer: a character buffer of TextLimit bytes (256 when no limit).
  uint Transfer(void* buffer, TTransferDirection direction) override;

 protected:
  uint TextLimit;
};

class TEdit : public TStatic {
 public:
  TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h, uint textLimit = 0,
        bool multiline = false, TModule* module = nullptr);
  TEdit(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  ~TEdit() override;
  const char* GetClassName() override { return "EDIT"; }
  void SetupWindow() override;

  // Takes ownership of the validator (null removes it); the old one is deleted.
  void SetValidator(TValidator* validator);
  TValidator* GetValidator() const { return Validator.get(); }
  // Checks the text with the validator; with reportError the validator tells
  // the user what is wrong, and the field keeps the focus.
  bool IsValid(bool reportError = false);
  // Refuses while the text is invalid (after telling the user). A disabled
  // edit is not asked: the user could not correct it.
  bool CanClose() override;
  uint Transfer(void* buffer, TTransferDirection direction) override;

  void LimitText(uint limit);
  void SetSelection(int start, int end) { SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end)); }
  void GetSelection(int& start, int& end) const;
  void SetReadOnly(bool readOnly) { SendMessage(EM_SETREADONLY, readOnly); }
  bool IsModified() const { return SendMessage(EM_GETMODIFY) != 0; }
  void ClearModify() { SendMessage(EM_SETMODIFY, FALSE); }
  void Insert(const char* text) { SendMessage(EM_REPLACESEL, TRUE, LPARAM(text)); }
  int GetNumLines() const { return int(SendMessage(EM_GETLINECOUNT)); }

 protected:
  void EvChar(uint key, uint repeatCount, uint flags);
  void EvKillFocus(HWND hWndGetFocus);
  LRESULT EvValidateLater(WPARAM, LPARAM);
  LRESULT EvTakeFocusBack(WPARAM, LPARAM);
  std::unique_ptr<TValidator> Validator;
  DECLARE_RESPONSE_TABLE(TEdit);
};

// Transfer record of a combo box: the items with their data, the selected text and index.
class TComboBoxData {
 public:
  void AddString(const char* text, bool isSelected = false);
  void AddStringItem(const char* text, LPARAM itemData, bool isSelected = false);
  void AddItemData(LPARAM itemData) { ItemDatas.push_back(itemData); }
  void Clear();
  void ResetSelections() {
    SelIndex = -1;
    Selection.clear();
  }
  void Select(int index);
  void SelectString(const char* text);
  int GetSelIndex() const { return SelIndex; }
  const std::string& GetSelection() const { return Selection; }
  void SetSelection(const char* text, int index) {
    Selection = text ? text : "";
    SelIndex = index;
  }
  std::vector<std::string>& GetStrings() { return Strings; }
  std::vector<LPARAM>& GetItemDatas() { return ItemDatas; }
  const std::vector<std::string>& GetStrings() const { return Strings; }
  const std::vector<LPARAM>& GetItemDatas() const { return ItemDatas; }
  int GetSelStringLength() const { return int(Selection.size()); }

 private:
  std::vector<std::string> Strings;
  std::vector<LPARAM> ItemDatas;
  std::string Selection;
  int SelIndex = -1;
};

class TComboBox : public TControl {
 public:
  TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style = CBS_DROPDOWNLIST,
            uint textLimit = 0, TModule* module = nullptr);
  TComboBox(TWindow* parent, int resourceId, uint textLimit = 0, TModule* module = nullptr);
  const char* GetClassName() override { return "COMBOBOX"; }
  void SetupWindow() override;

  int AddString(const char* text) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(text))); }
  int InsertString(const char* text, int index) {
    return int(SendMessage(CB_INSERTSTRING, WPARAM(index), LPARAM(text)));
  }
  int DeleteString(int index) { return int(SendMessage(CB_DELETESTRING, WPARAM(index))); }
  void ClearList() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
  int GetString(char* buffer, int index) const {
    return int(SendMessage(CB_GETLBTEXT, WPARAM(index), LPARAM(buffer)));
  }
  std::string GetString(int index) const;
  int GetStringLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index))); }
  int FindString(const char* text, int startIndex = -1) const;
  int FindExactString(const char* text, int startIndex = -1) const;
  int GetSelIndex() const { return int(SendMessage(CB_GETCURSEL)); }
  int SetSelIndex(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
  // Selects the first item that starts with text, searching after startIndex.
  int SetSelString(const char* text, int startIndex = -1);
  LPARAM GetItemData(int index) const { return LPARAM(SendMessage(CB_GETITEMDATA, WPARAM(index))); }
  int SetItemData(int index, LPARAM data) {
    return int(SendMessage(CB_SETITEMDATA, WPARAM(index), data));
  }
  int GetTextLen() const { return GetWindowTextLength(); }
  int GetText(char* buffer, int size) const { return GetWindowText(buffer, size); }
  std::string GetText() const { return GetWindowText(); }
  void SetText(const char* text);
  void ShowList(bool show = true) { SendMessage(CB_SHOWDROPDOWN, show); }
  void HideList() { ShowList(false); }
  bool GetDroppedState() const { return SendMessage(CB_GETDROPPEDSTATE) != 0; }
  void LimitText(uint limit);
  // Transfer: `buffer` is a TComboBoxData; returns its size.
  uint Transfer(void* buffer, TTransferDirection direction) override;

 protected:
  uint TextLimit;
};

class TListBox : public TControl {
 public:
  TListBox(TWindow* parent, int id, int x, int y, int w, int h, TModule* module = nullptr);
  TListBox(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() override { return "LISTBOX"; }

  int AddString(const char* text) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(text))); }
  int InsertString(const char* text, int index) {
    return int(SendMessage(LB_INSERTSTRING, WPARAM(index), LPARAM(text)));
  }
  int DeleteString(int index) { return int(SendMessage(LB_DELETESTRING, WPARAM(index))); }
  void ClearList() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
  int GetString(char* buffer, int index) const {
    return int(SendMessage(LB_GETTEXT, WPARAM(index), LPARAM(buffer)));
  }
  std::string GetString(int index) const;
  int GetStringLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index))); }
  int FindString(const char* text, int startIndex = -1) const;
  int FindExactString(const char* text, int startIndex = -1) const;
  LPARAM GetItemData(int index) const { return LPARAM(SendMessage(LB_GETITEMDATA, WPARAM(index))); }
  int SetItemData(int index, LPARAM data) {
    return int(SendMessage(LB_SETITEMDATA, WPARAM(index), data));
  }
  // Single selection.
  int GetSelIndex() const { return int(SendMessage(LB_GETCURSEL)); }
  int SetSelIndex(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
  // Multiple selection.
  int GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
  std::vector<int> GetSelIndexes() const;
  bool GetSel(int index) const { return SendMessage(LB_GETSEL, WPARAM(index)) > 0; }
  int SetSel(int index, bool select) { return int(SendMessage(LB_SETSEL, select, LPARAM(index))); }
  int GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX)); }
  int SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index))); }
  bool GetItemRect(int index, TRect& rect) const {
    return SendMessage(LB_GETITEMRECT, WPARAM(index), LPARAM(&rect)) != LB_ERR;
  }
  int GetItemHeight(int index) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(index))); }
  bool SetTabStops(int count, const int* tabs) {
    return SendMessage(LB_SETTABSTOPS, WPARAM(count), LPARAM(tabs)) != 0;
  }
};

// A scroll bar control. It keeps its own thumb position as the user scrolls
// (through the notifications below); the parent sees the scroll message afterwards.
class TScrollBar : public TControl {
 public:
  TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar,
             TModule* module = nullptr);
  TScrollBar(TWindow* parent, int resourceId, TModule* module = nullptr);
  const char* GetClassName() override { return "SCROLLBAR"; }
  void SetupWindow() override;

  virtual void SetRange(int min, int max, bool redraw = true);
  virtual void GetRange(int& min, int& max) const;
  virtual int GetPosition() const;
  virtual void SetPosition(int position, bool redraw = true);
  int DeltaPos(int delta);
  void SetPageMagnitude(int page) { PageMagnitude = page; }
  void SetLineMagnitude(int line) { LineMagnitude = line; }
  int GetPageMagnitude() const { return PageMagnitude; }
  int GetLineMagnitude() const { return LineMagnitude; }

  virtual void SBLineUp();
  virtual void SBLineDown();
  virtual void SBPageUp();
  virtual void SBPageDown();
  virtual void SBThumbPosition(int thumbPos);
  virtual void SBThumbTrack(int thumbPos);
  virtual void SBTop();
  virtual void SBBottom();
  virtual void SBEndScroll();

 protected:
  bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  int LineMagnitude = 1;
  int PageMagnitude = 10;
};
