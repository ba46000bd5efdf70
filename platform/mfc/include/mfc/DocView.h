#pragma once
// Single-document framework: document, view, frame with tool bar and status bar, template.
#include <functional>
#include <memory>
#include <vector>

#include "mfc/App.h"
#include "mfc/Wnd.h"

class CDocument {
 public:
  virtual ~CDocument() = default;
  virtual BOOL OnNewDocument() { return TRUE; }
};

class CFrameWnd;

class CView : public CWnd {
 public:
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnInitialUpdate() {}
  // Creates the view window as a child of the frame.
  virtual BOOL Create(CFrameWnd* frame) = 0;

 protected:
  friend class CSingleDocTemplate;
  CDocument* m_pDocument = nullptr;
};

// Thin access to a list-view control.
class CListCtrl {
 public:
  explicit CListCtrl(HWND& hwnd) : m_hWnd(hwnd) {}
  DWORD SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(SendMessageA(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
  }
  int InsertColumn(int index, const char* heading, int format, int width);
  int GetColumnWidth(int index) const { return ListView_GetColumnWidth(m_hWnd, index); }
  void SetColumnHeading(int index, const char* heading);
  CString GetColumnHeading(int index) const;
  // An owner-data list holds no items, only their count: it is emptied by setting the count to
  // 0 (Wine's delete-all walks every former row), with selection, focus and the selection mark
  // gone and the list back at its first row, as after deleting.
  BOOL DeleteAllItems();
  void SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL) {
    SendMessageA(m_hWnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(count), flags);
  }
  int GetItemCount() const { return ListView_GetItemCount(m_hWnd); }
  // Text of a cell as the control shows it (asks the owner for owner-data lists).
  CString GetItemText(int item, int subItem) const;
  HWND& m_hWnd;
};

// A view that is a list-view control (report style set by the derived view).
class CListView : public CView {
 public:
  CListView() : list_(m_hWnd) {}
  CListCtrl& GetListCtrl() { return list_; }
  BOOL Create(CFrameWnd* frame) override;

 protected:
  virtual BOOL PreCreateWindow(CREATESTRUCTA& cs) { return TRUE; }

 private:
  CListCtrl list_;
};

class CToolBar : public CWnd {
 public:
  // Buttons by command id (ID_SEPARATOR for a gap); images from the system's standard set.
  BOOL Create(CWnd* parent, const UINT* ids, int count, const int* images);
  void EnableDocking(DWORD) {}
  void UpdateButtons(CWnd* route);
  std::vector<UINT> ids_;
};

class CStatusBar : public CWnd {
 public:
  BOOL Create(CWnd* parent);
  BOOL SetIndicators(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  BOOL SetPaneText(int index, const char* text);
  CString GetPaneText(int index) const;
  void UpdateIndicators();
  std::vector<UINT> ids_;
};

class CFrameWnd : public CWnd {
 public:
  ~CFrameWnd() override;
  // Creates the frame with menu and accelerators of the resource id; caption from the title.
  BOOL LoadFrame(UINT resourceId, const char* title);
  CView* GetActiveView() const { return view_.get(); }
  void SetView(std::unique_ptr<CView> view) { view_ = std::move(view); }
  virtual int OnCreate() { return 0; }
  void RecalcLayout();
  void EnableDocking(DWORD) {}
  void DockControlBar(CToolBar*) {}
  // Updates tool bar buttons and status indicators (called when the message queue is idle).
  void OnIdleUpdate();
  HACCEL m_hAccelTable = nullptr;
  CToolBar* toolBar_ = nullptr;      // set by the derived frame
  CStatusBar* statusBar_ = nullptr;  // set by the derived frame

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool routeCommand(UINT id);
  void routeUpdate(CCmdUI& ui);
  std::unique_ptr<CView> view_;
};

class CSingleDocTemplate {
 public:
  using DocFactory = std::function<std::unique_ptr<CDocument>()>;
  using FrameFactory = std::function<std::unique_ptr<CFrameWnd>()>;
  using ViewFactory = std::function<std::unique_ptr<CView>()>;
  CSingleDocTemplate(UINT resourceId, DocFactory doc, FrameFactory frame, ViewFactory view)
      : id_(resourceId), doc_(std::move(doc)), frame_(std::move(frame)), view_(std::move(view)) {}
  // Creates document, frame and view (a new empty document; no file is read) and runs the
  // view's initial update. The frame becomes the application's main window.
  BOOL OpenNewDocument(CWinApp& app);
  // Part n of the template string ("window title\ndoc name\n..."), counted from 0.
  CString GetDocString(int index) const;
  CDocument* document() const { return document_.get(); }
  CFrameWnd* frame() const { return frameWnd_.get(); }

 private:
  UINT id_;
  DocFactory doc_;
  FrameFactory frame_;
  ViewFactory view_;
  std::unique_ptr<CDocument> document_;
  std::unique_ptr<CFrameWnd> frameWnd_;
};
