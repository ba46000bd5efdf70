// TWindow: a C++ object bound to a Win32 window. The window procedure passes
// every message to the object's response table (see eventhandler.h); what no
// row handles goes to the window's default procedure.
//
// A window belongs to the thread that creates it: call Create (or Execute for
// dialogs) on the thread that will pump its messages.
//
// Child window objects register with their parent. The parent creates or
// binds them in SetupWindow, asks them in CanClose, and deletes those still
// registered when it is deleted; a child deleted first unregisters itself.
#pragma once

#include <owl/defs.h>
#include <owl/eventhandler.h>
#include <owl/module.h>

#include <functional>
#include <vector>

class TDC;
class TFont;

// Creation attributes, read by Create.
struct TWindowAttr {
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = CW_USEDEFAULT;
  int Y = CW_USEDEFAULT;
  int W = CW_USEDEFAULT;
  int H = CW_USEDEFAULT;
  TResId Menu;
  int Id = 0;
  void* Param = nullptr;
};

class TWindow : public TEventHandler {
 public:
  TWindow(TWindow* parent, const char* title = nullptr, TModule* module = nullptr);
  // Wraps an existing window (for instance the desktop) without taking it over:
  // the object does not subclass, destroy or own it.
  explicit TWindow(HWND handle, TModule* module = nullptr);
  ~TWindow() override;

  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // ---- life cycle -------------------------------------------------------------------------
  // Creates the window (and, through SetupWindow, its children) on the calling
  // thread. True when the window exists afterwards.
  virtual bool Create();
  // Destroys the window; the object stays and can create it again.
  virtual void Destroy(int retVal = 0);
  // Asks CanClose and destroys the window when it agrees.
  virtual void CloseWindow(int retVal = 0);
  // Close query: true when every child agrees (an edit with an invalid text refuses).
  virtual bool CanClose();
  // Runs right after the window exists: creates or binds the child objects.
  virtual void SetupWindow();
  // Runs when the window is being destroyed, before its children go.
  virtual void CleanupWindow();

  // ---- message handling -------------------------------------------------------------------
  // Handles one message: commands and notifications, reflection of control
  // messages to the control's object, then the response table.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: control's own table, the parent's notification rows, command rows.
  virtual LRESULT EvCommand(uint id, HWND hWndCtl, uint notifyCode);
  // WM_NOTIFY: the same order as EvCommand.
  virtual LRESULT EvNotify(uint id, NMHDR& info);
  // Passes the message being handled to the window's default procedure (once).
  LRESULT DefaultProcessing();

  // Default handlers of the base table.
  void EvPaint();
  void EvClose();
  void EvSize(uint sizeType, const TSize& size);
  // Paints the window; the default paints nothing.
  virtual void Paint(TDC& dc, bool erase, TRect& rect);

  // ---- handle and relations ---------------------------------------------------------------
  HWND GetHandle() const { return HWindow; }
  operator HWND() const { return HWindow; }
  bool IsWindow() const { return HWindow && ::IsWindow(HWindow); }
  TWindow* GetParentO() const { return Parent; }
  TWindow* GetParent() const { return Parent; }
  HWND GetParentH() const { return HWindow ? ::GetParent(HWindow) : nullptr; }
  // Moves the object under another parent object; reparents the window when both exist.
  void SetParent(TWindow* newParent);
  TModule* GetModule() const { return Module; }
  void SetModule(TModule* module) { Module = module; }
  int GetId() const { return Attr.Id; }
  TWindow* ChildWithId(int id) const;
  void ForEach(const std::function<void(TWindow&)>& action);
  int NumChildren() const { return int(Children.size()); }
  // The object behind a window of this library, or null.
  static TWindow* GetWindowPtr(HWND handle);

  // ---- class registration -----------------------------------------------------------------
  // Class name used by Create; controls return the system class.
  virtual const char* GetClassName();
  virtual void GetWindowClass(WNDCLASSA& wc);

  // ---- text and look ----------------------------------------------------------------------
  void SetCaption(const char* title);
  const char* GetCaption() const { return Title.c_str(); }
  int GetWindowText(char* buffer, int size) const;
  std::string GetWindowText() const;
  int GetWindowTextLength() const { return HWindow ? ::GetWindowTextLengthA(HWindow) : 0; }
  void SetWindowText(const char* text);
  void SetWindowFont(HFONT font, bool redraw);
  HFONT GetWindowFont() const;
  void SetBkgndColor(TColor color);
  DWORD GetStyle() const;
  DWORD SetStyle(DWORD style);
  DWORD GetExStyle() const;
  bool ModifyStyle(DWORD remove, DWORD add, uint swpFlags = 0);

  // ---- state and placement ----------------------------------------------------------------
  bool ShowWindow(int cmdShow);
  bool Show(int cmdShow) { return ShowWindow(cmdShow); }
  bool EnableWindow(bool enable);
  bool IsWindowEnabled() const { return HWindow && ::IsWindowEnabled(HWindow); }
  bool IsWindowVisible() const { return HWindow && ::IsWindowVisible(HWindow); }
  void Invalidate(bool erase = true);
  void InvalidateRect(const TRect& rect, bool erase = true);
  void UpdateWindow();
  bool MoveWindow(int x, int y, int w, int h, bool repaint = false);
  bool MoveWindow(const TRect& rect, bool repaint = false);
  bool SetWindowPos(HWND after, int x, int y, int w, int h, uint flags);
  bool SetWindowPos(HWND after, const TRect& rect, uint flags);
  TRect GetClientRect() const;
  TRect GetWindowRect() const;
  void ClientToScreen(TPoint& p) const;
  void ScreenToClient(TPoint& p) const;
  HWND SetFocus();
  bool BringWindowToTop();

  // ---- messages and dialog items ----------------------------------------------------------
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  HWND GetDlgItem(int id) const { return HWindow ? ::GetDlgItem(HWindow, id) : nullptr; }
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  int GetDlgItemText(int id, char* buffer, int size) const;
  void SetDlgItemText(int id, const char* text) const;
  uint GetDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
  void SetDlgItemInt(int id, uint value, bool isSigned = true) const;
  void CheckDlgButton(int id, uint check) const;
  uint IsDlgButtonChecked(int id) const;
  UINT_PTR SetTimer(UINT_PTR id, uint timeoutMs);
  bool KillTimer(UINT_PTR id);
  // Message box owned by this window (or ownerless while it has no window).
  int MessageBox(const char* text, const char* caption = nullptr, uint type = MB_OK) const;

  // ---- menus ------------------------------------------------------------------------------
  bool AssignMenu(TResId menuId);
  HMENU GetMenu() const { return HWindow ? ::GetMenu(HWindow) : nullptr; }

  // ---- data transfer ----------------------------------------------------------------------
  // Moves data between the children that take part in transfer and the buffer
  // set with SetTransferBuffer (laid out in child order).
  virtual void TransferData(TTransferDirection direction);
  virtual uint Transfer(void* buffer, TTransferDirection direction);
  void SetTransferBuffer(void* buffer) { TransferBuffer = buffer; }
  void EnableTransfer() { TransferEnabled = true; }
  void DisableTransfer() { TransferEnabled = false; }
  bool IsTransferEnabled() const { return TransferEnabled; }

  // Whether the parent's SetupWindow creates this child (dialogs: no).
  void EnableAutoCreate() { AutoCreate = true; }
  void DisableAutoCreate() { AutoCreate = false; }

  HWND HWindow = nullptr;
  TWindowAttr Attr;
  std::string Title;
  TWindow* Parent = nullptr;

 protected:
  // Binds the object to a window it did not create (a dialog control) by
  // subclassing it. Used by controls and dialogs.
  void AttachHandle(HWND handle);
  void DetachHandle();
  // Creates a child: binds to an existing dialog item or creates the window.
  bool CreateChild(TWindow& child);
  void CreateChildren();
  // SetupWindow and initial transfer after the window exists.
  void PerformSetupAndTransfer();
  // True for objects created on a control of a dialog resource.
  bool FromResource = false;
  TModule* Module = nullptr;
  WNDPROC DefaultProc = nullptr;
  HBRUSH BkgndBrush = nullptr;
  void* TransferBuffer = nullptr;
  bool TransferEnabled = false;
  bool ModalLoop = false;

  // Handles a control message reflected by the parent when the control's
  // table has no row for it (owner draw, scrolling). True when handled.
  virtual bool HandleReflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  static LRESULT CALLBACK InitWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  static LRESULT CALLBACK SubclassWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  // Sets the object being created by the calling thread; the first message of
  // the new window binds it.
  static void SetCreationWindow(TWindow* window);
  static TWindow* TakeCreationWindow();
  LRESULT ReceiveMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // Finds or registers the window's class; `classInstance` gets the instance
  // to create the window with, which selects the class of this image.
  bool RegisterClassIfNeeded(HINSTANCE* classInstance);

 protected:
  friend class TDialog;
  friend class TPropertySheet;
  friend class TPropertyPage;
  struct TCurrentEvent {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    bool Valid = false;
    bool Defaulted = false;
    bool Reflected = false;  // a control notification reflected from the parent
    LRESULT Result = 0;
  };
  TCurrentEvent Current;
  std::vector<TWindow*> Children;
  bool Alias = false;
  bool OwnClass = false;    // window of a class of this library (no subclassing)
  bool Subclassed = false;  // window procedure replaced by ours; restored on detach
  bool CreatedHere = false;
  bool AutoCreate = true;
  // Offers a control message to the child's object. True when the child
  // handled it and the parent should not.
  bool Reflect(TWindow* child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  DECLARE_RESPONSE_TABLE(TWindow);
};
