/*
 * Ties C++ window objects to Windows handles and turns messages into calls on those objects. A
 * property on a bound handle points back to its object: InitWndProc binds windows of the library's
 * own class at their first message, and AttachHandle subclasses other windows. ReceiveMessage then
 * records the message in Current, WindowProc offers it to the child control or the response table,
 * and DefaultProcessing passes on what is left. Creation ends in SetupWindow, which creates the
 * children, and the data transfer. A parent owns the children still in its list.
 */
#include <owl/dc.h>
#include <owl/window.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace {

const char* const kObjectProp = "KandorOwlObject";

// The object whose window the calling thread is creating; the window's first
// message binds it.
thread_local TWindow* tCreating = nullptr;

extern "C" IMAGE_DOS_HEADER __ImageBase;

// Classes are registered per image (no CS_GLOBALCLASS), under the instance
// of the image that links this library, and unregistered when that image
// unloads: a reloaded library never finds a class whose procedure was the
// code of its unloaded predecessor.
class ImageClasses {
 public:
  ~ImageClasses() {
    for (const std::string& name : m_names)
      ::UnregisterClassA(name.c_str(), reinterpret_cast<HINSTANCE>(&__ImageBase));
  }
  void Add(const char* name) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_names.emplace_back(name);
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_names;
};

ImageClasses& imageClasses() {
  static ImageClasses classes;
  return classes;
}

HINSTANCE imageInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Every image that links this library registers its own class, so that the
// class procedure is the code of that image.
const char* OwnClassName() {
  // The image's address in the name keeps two images in one process from using the same class
  // name. The name is built once, on the first call.
  static char name[40] = {};
  if (!name[0])
    std::snprintf(name, sizeof name, "KandorOwlWindow%p", static_cast<void*>(&__ImageBase));
  return name;
}

}  // namespace

const TColor TColor::Black(0, 0, 0);
const TColor TColor::White(255, 255, 255);
const TColor TColor::LtGray(192, 192, 192);
const TColor TColor::Gray(128, 128, 128);
const TColor TColor::LtRed(255, 0, 0);
const TColor TColor::LtGreen(0, 255, 0);
const TColor TColor::LtBlue(0, 0, 255);

DEFINE_RESPONSE_TABLE(TWindow)
EV_WM_PAINT, EV_WM_CLOSE, EV_WM_SIZE, END_RESPONSE_TABLE;

TWindow::TWindow(TWindow* parent, const char* title, TModule* module)
    : Title(title ? title : ""), Module(module ? module : &TModule::Default()) {
  if (parent) {
    Parent = parent;
    parent->Children.push_back(this);
    Attr.Style = WS_CHILD | WS_VISIBLE;
    if (!module) Module = parent->Module;
  } else {
    Attr.Style = WS_OVERLAPPEDWINDOW;
  }
}

TWindow::TWindow(HWND handle, TModule* module) : Module(module ? module : &TModule::Default()) {
  // An alias only refers to a window made elsewhere: this constructor sets no property, so no
  // messages come through the object, and neither Destroy nor the destructor ends that window.
  Alias = true;
  HWindow = handle;
  if (handle) Title = GetWindowText();
}

TWindow::~TWindow() {
  if (HWindow && !Alias) {
    HWND h = HWindow;
    bool destroy = CreatedHere && ::IsWindow(h);
    bool sameThread = ::GetWindowThreadProcessId(h, nullptr) == ::GetCurrentThreadId();
    // Unbind first, so that the messages sent during destruction bypass this object, whose derived
    // parts are already gone. For the same reason CleanupWindow does not run on this path.
    DetachHandle();
    if (destroy) {
      if (sameThread)
        ::DestroyWindow(h);
      else
        ::PostMessageA(h, WM_CLOSE, 0, 0);  // only its own thread can destroy it
    }
  }
  // Children still registered are owned by this window.
  while (!Children.empty()) {
    TWindow* child = Children.back();
    Children.pop_back();
    // Cleared before the delete, so the child's destructor does not search the list this loop is
    // emptying.
    child->Parent = nullptr;
    delete child;
  }
  if (Parent) {
    auto& siblings = Parent->Children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  if (BkgndBrush) ::DeleteObject(BkgndBrush);
}

// ---- binding --------------------------------------------------------------------------------

TWindow* TWindow::GetWindowPtr(HWND handle) {
  return handle ? static_cast<TWindow*>(::GetPropA(handle, kObjectProp)) : nullptr;
}

void TWindow::SetCreationWindow(TWindow* window) { tCreating = window; }

TWindow* TWindow::TakeCreationWindow() {
  TWindow* w = tCreating;
  tCreating = nullptr;
  return w;
}

// OwnClass must be settled before this call: a window that already runs InitWndProc needs only the
// property, while another one gets SubclassWndProc and has its former procedure kept in
// DefaultProc. The property comes first, since SubclassWndProc finds the object through it.
void TWindow::AttachHandle(HWND handle) {
  HWindow = handle;
  ::SetPropA(handle, kObjectProp, this);
  if (!OwnClass) {
    DefaultProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
        handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWindow::SubclassWndProc)));
    Subclassed = true;
  }
  if (::GetWindowLongA(handle, GWL_STYLE) & WS_CHILD) Attr.Id = ::GetDlgCtrlID(handle);
}

void TWindow::DetachHandle() {
  if (!HWindow) return;
  if (Subclassed && DefaultProc)
    ::SetWindowLongPtrA(HWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefaultProc));
  ::RemovePropA(HWindow, kObjectProp);
  Subclassed = false;
  HWindow = nullptr;
}

LRESULT CALLBACK TWindow::InitWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TWindow* win = GetWindowPtr(h);
  if (!win) {
    // Windows sends messages before WM_CREATE, so the binding cannot wait for that one. Taking the
    // pointer also clears it, so a window created inside a handler of this one is not bound to the
    // same object.
    win = TakeCreationWindow();
    if (!win) return ::DefWindowProcA(h, msg, w, l);
    win->OwnClass = true;
    win->DefaultProc = ::DefWindowProcA;
    win->AttachHandle(h);
  }
  return win->ReceiveMessage(msg, w, l);
}

LRESULT CALLBACK TWindow::SubclassWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  TWindow* win = GetWindowPtr(h);
  if (!win) return ::DefWindowProcA(h, msg, w, l);
  return win->ReceiveMessage(msg, w, l);
}

LRESULT TWindow::ReceiveMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Handlers can send messages to the same window and so re-enter here; saving and restoring
  // Current gives each message its own record.
  TCurrentEvent saved = Current;
  Current = TCurrentEvent();
  Current.Msg = msg;
  Current.WParam = wParam;
  Current.LParam = lParam;
  Current.Valid = true;
  LRESULT result = 0;
  try {
    // Runs before the handlers of WM_DESTROY, while the child windows still exist.
    if (msg == WM_DESTROY) CleanupWindow();
    result = WindowProc(msg, wParam, lParam);
    // Setup waits until the WM_CREATE handler has accepted the window; -1 there tells Windows to
    // abandon it.
    if (msg == WM_CREATE && result != -1) PerformSetupAndTransfer();
  } catch (const std::exception& e) {
    // An exception must not unwind through the system's message dispatch.
    ::OutputDebugStringA(e.what());
    result = Current.Defaulted ? Current.Result : 0;
  } catch (...) {
    ::OutputDebugStringA("unknown exception in a window procedure");
    result = Current.Defaulted ? Current.Result : 0;
  }
  HWND h = HWindow;
  Current = saved;
  // WM_NCDESTROY is the last message of a window. The default procedure still needs the handle for
  // it, so the object lets go only after the dispatch.
  if (msg == WM_NCDESTROY && h) DetachHandle();
  return result;
}

// ---- dispatch -------------------------------------------------------------------------------

LRESULT TWindow::DefaultProcessing() {
  if (!Current.Valid) return 0;
  // The default runs at most once per message: a second call returns the stored result, so a
  // handler and its base may both call it. For a reflected message no procedure is called; the
  // Defaulted mark alone tells Reflect that the child declined.
  if (Current.Defaulted) return Current.Result;
  Current.Defaulted = true;
  if (Current.Reflected) return 0;  // the parent handles the notification
  Current.Result =
      DefaultProc
          ? ::CallWindowProcA(DefaultProc, HWindow, Current.Msg, Current.WParam, Current.LParam)
          : ::DefWindowProcA(HWindow, Current.Msg, Current.WParam, Current.LParam);
  return Current.Result;
}

// Offers a control's notification to the control's own object before the parent's rows see it.
// True means the child handled it and the caller returns result; false, also when the child's
// handler called DefaultProcessing, sends the caller on to its own rows. The child's Current is
// replaced meanwhile and put back, since the child may be in the middle of another message.
bool TWindow::Reflect(TWindow* child, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (!child || child == this) return false;
  TEventKind kind =
      (msg == WM_COMMAND || msg == WM_NOTIFY) ? TEventKind::NotifyAtChild : TEventKind::Message;
  UINT code = msg == WM_COMMAND  ? HIWORD(wParam)
              : msg == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code
                                 : 0;
  TEventInfo ev(kind, msg, 0, code);
  TCurrentEvent saved = child->Current;
  child->Current = TCurrentEvent();
  child->Current.Msg = msg;
  child->Current.WParam = wParam;
  child->Current.LParam = lParam;
  child->Current.Valid = true;
  child->Current.Reflected = true;
  bool handled = false;
  if (child->Find(ev)) {
    result = ev.Dispatch(wParam, lParam);
    handled = !child->Current.Defaulted;
  } else if (kind == TEventKind::Message) {
    // Only plain messages come here; a WM_COMMAND or WM_NOTIFY without a row goes back to the
    // parent.
    handled = child->HandleReflected(msg, wParam, lParam, result);
  }
  child->Current = saved;
  return handled;
}

bool TWindow::HandleReflected(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

static HWND ControlOfItemMessage(HWND parent, UINT msg, LPARAM l) {
  switch (msg) {
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      // For a menu item hwndItem holds a menu handle, which must not be used as a window.
      return d->CtlType == ODT_MENU ? nullptr : d->hwndItem;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
      return m->CtlType == ODT_MENU ? nullptr : ::GetDlgItem(parent, m->CtlID);
    }
    case WM_COMPAREITEM:
      return reinterpret_cast<COMPAREITEMSTRUCT*>(l)->hwndItem;
    case WM_DELETEITEM:
      return reinterpret_cast<DELETEITEMSTRUCT*>(l)->hwndItem;
    default:
      return nullptr;
  }
}

// Commands and notifications have functions of their own; item and scroll messages go to the
// control's object first. What a control declines, and the other messages, go to this object's
// response table and then to the default.
LRESULT TWindow::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      return EvCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    case WM_NOTIFY: {
      auto* info = reinterpret_cast<NMHDR*>(lParam);
      return EvNotify(uint(info->idFrom), *info);
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM: {
      LRESULT r = 0;
      HWND ctl = ControlOfItemMessage(HWindow, msg, lParam);
      if (ctl && Reflect(GetWindowPtr(ctl), msg, wParam, lParam, r)) return r;
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // The control keeps its own position first; the parent's rows see it afterwards.
      LRESULT r = 0;
      HWND ctl = reinterpret_cast<HWND>(lParam);
      if (ctl && Reflect(GetWindowPtr(ctl), msg, wParam, lParam, r)) return r;
      break;
    }
    case WM_ERASEBKGND:
      if (BkgndBrush) {
        TEventInfo ev(TEventKind::Message, msg);
        if (Find(ev)) return ev.Dispatch(wParam, lParam);
        ::FillRect(reinterpret_cast<HDC>(wParam), GetClientRect(), BkgndBrush);
        return 1;
      }
      break;
    default:
      break;
  }
  TEventInfo ev(TEventKind::Message, msg);
  if (Find(ev)) return ev.Dispatch(wParam, lParam);
  return DefaultProcessing();
}

LRESULT TWindow::EvCommand(uint id, HWND hWndCtl, uint notifyCode) {
  // Packs id and code back into the form handlers expect: id 100 with code 1 gives 0x00010064.
  WPARAM w = MAKEWPARAM(id, notifyCode);
  LPARAM l = reinterpret_cast<LPARAM>(hWndCtl);
  // A control's command is tried as the control's own, then as a child notification of this
  // window, and last as a plain command. Menu and accelerator commands have no control and start
  // with the last step.
  if (hWndCtl) {
    LRESULT r = 0;
    if (::GetParent(hWndCtl) == HWindow && Reflect(GetWindowPtr(hWndCtl), WM_COMMAND, w, l, r))
      return r;
    TEventInfo notify(TEventKind::ChildNotify, WM_COMMAND, id, notifyCode);
    if (Find(notify)) return notify.Dispatch(w, l);
  }
  TEventInfo command(TEventKind::Command, WM_COMMAND, id, notifyCode);
  if (Find(command)) return command.Dispatch(w, l);
  return DefaultProcessing();
}

LRESULT TWindow::EvNotify(uint id, NMHDR& info) {
  LPARAM l = reinterpret_cast<LPARAM>(&info);
  LRESULT r = 0;
  if (info.hwndFrom && ::GetParent(info.hwndFrom) == HWindow &&
      Reflect(GetWindowPtr(info.hwndFrom), WM_NOTIFY, id, l, r))
    return r;
  TEventInfo notify(TEventKind::ChildNotify, WM_NOTIFY, id, info.code);
  if (Find(notify)) return notify.Dispatch(id, l);
  return DefaultProcessing();
}

// A subclassed control paints itself. For a window of the own class BeginPaint and EndPaint are
// needed even when Paint draws nothing: without them the area stays invalid and WM_PAINT keeps
// coming.
void TWindow::EvPaint() {
  if (!OwnClass) {
    DefaultProcessing();
    return;
  }
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(HWindow, &ps);
  {
    // The inner block ends the TDC before EndPaint releases the hdc it wraps.
    TDC dc(hdc);
    TRect rect(ps.rcPaint);
    Paint(dc, ps.fErase != FALSE, rect);
  }
  ::EndPaint(HWindow, &ps);
}

void TWindow::Paint(TDC&, bool, TRect&) {}

void TWindow::EvClose() {
  if (!OwnClass) {
    DefaultProcessing();
    return;
  }
  if (CanClose()) Destroy();
}

void TWindow::EvSize(uint, const TSize&) { DefaultProcessing(); }

// ---- life cycle -----------------------------------------------------------------------------

const char* TWindow::GetClassName() { return OwnClassName(); }

void TWindow::GetWindowClass(WNDCLASSA& wc) {
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &TWindow::InitWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = imageInstance();
  wc.hIcon = nullptr;
  wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = GetClassName();
}

bool TWindow::RegisterClassIfNeeded(HINSTANCE* classInstance) {
  const char* name = GetClassName();
  WNDCLASSA wc = {};
  // Found for this image (its own class, a global or a system class), for
  // the window's module, or as a system class.
  for (HINSTANCE instance : {imageInstance(), Module->GetHandle(), HINSTANCE(nullptr)}) {
    if (::GetClassInfoA(instance, name, &wc)) {
      // A class with another procedure, such as a system control, never runs InitWndProc; OwnClass
      // is then false and Create binds the window by subclassing it.
      OwnClass = wc.lpfnWndProc == &TWindow::InitWndProc;
      *classInstance = instance ? instance : Module->GetHandle();
      return true;
    }
  }
  wc = WNDCLASSA();
  GetWindowClass(wc);
  wc.lpszClassName = name;
  wc.style &= ~UINT(CS_GLOBALCLASS);
  wc.hInstance = imageInstance();
  // Another thread can register the class between the lookup and this call. That counts as success
  // too, but only the call that registered it adds the name for unregistering.
  if (::RegisterClassA(&wc))
    imageClasses().Add(name);
  else if (::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return false;
  OwnClass = wc.lpfnWndProc == &TWindow::InitWndProc;
  *classInstance = imageInstance();
  return true;
}

bool TWindow::Create() {
  if (HWindow) return true;
  if (Alias) return false;
  HINSTANCE classInstance = nullptr;
  if (!RegisterClassIfNeeded(&classInstance)) return false;
  HWND parent = Parent ? Parent->HWindow : nullptr;
  HMENU menu = nullptr;
  if (Attr.Style & WS_CHILD)
    menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(Attr.Id));
  else if (!Attr.Menu.IsNull())
    menu = Module->LoadMenu(Attr.Menu);
  // Set right before the call, because the first message arrives inside CreateWindowExA, and only
  // for a class that runs InitWndProc, which takes the pointer.
  if (OwnClass) SetCreationWindow(this);
  HWND h = ::CreateWindowExA(Attr.ExStyle, GetClassName(), Title.c_str(), Attr.Style, Attr.X,
                             Attr.Y, Attr.W, Attr.H, parent, menu, classInstance, Attr.Param);
  // Clears the pointer if no message took it, so that the next window created on this thread is
  // not bound to this object.
  if (OwnClass) TakeCreationWindow();
  if (!h) return false;
  CreatedHere = true;
  if (!HWindow) {
    // A system class: bind and set up now (there was no WM_CREATE of ours).
    AttachHandle(h);
    PerformSetupAndTransfer();
  }
  // Setup may already have destroyed the window again, which leaves HWindow null.
  return HWindow != nullptr;
}

// Setup has to come first, because the transfer skips children that have no window yet.
void TWindow::PerformSetupAndTransfer() {
  SetupWindow();
  TransferData(tdSetData);
}

void TWindow::SetupWindow() { CreateChildren(); }

void TWindow::CleanupWindow() {}

// A control from a dialog template already exists, so it is looked up by id and bound; another
// child is created. The bound control gets only its setup here, because the parent's own transfer
// follows the creation of its children.
bool TWindow::CreateChild(TWindow& child) {
  if (child.HWindow) return true;
  if (child.FromResource) {
    HWND h = GetDlgItem(child.Attr.Id);
    if (!h) return false;
    child.AttachHandle(h);
    child.SetupWindow();
    return true;
  }
  return child.Create();
}

void TWindow::CreateChildren() {
  // Copy: a child's set-up may add further children.
  std::vector<TWindow*> children = Children;
  for (TWindow* child : children)
    if (child->AutoCreate || child->FromResource) CreateChild(*child);
}

void TWindow::Destroy(int) {
  // The object itself stays alive: WM_NCDESTROY only unbinds it, so Create can make a new window
  // for it later.
  if (!HWindow || Alias) return;
  ::DestroyWindow(HWindow);
}

void TWindow::CloseWindow(int retVal) {
  if (CanClose()) Destroy(retVal);
}

bool TWindow::CanClose() {
  // The copy keeps the loop valid if the list changes while children are asked. Children without a
  // window are skipped, and the first refusal ends the search.
  std::vector<TWindow*> children = Children;
  for (TWindow* child : children)
    if (child->HWindow && !child->CanClose()) return false;
  return true;
}

// ---- relations ------------------------------------------------------------------------------

void TWindow::SetParent(TWindow* newParent) {
  if (Parent == newParent) return;
  if (Parent) {
    auto& siblings = Parent->Children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  Parent = newParent;
  if (newParent) newParent->Children.push_back(this);
  // When the new parent has no window yet, only the relation between the objects changes. A null
  // parent moves the window to the desktop.
  if (HWindow && (!newParent || newParent->HWindow))
    ::SetParent(HWindow, newParent ? newParent->HWindow : nullptr);
}

TWindow* TWindow::ChildWithId(int id) const {
  for (TWindow* child : Children)
    if (child->Attr.Id == id) return child;
  return nullptr;
}

void TWindow::ForEach(const std::function<void(TWindow&)>& action) {
  // Runs over a copy, so the action may change the list; a child it deletes must be one already
  // visited.
  std::vector<TWindow*> children = Children;
  for (TWindow* child : children) action(*child);
}

// ---- text and look --------------------------------------------------------------------------

void TWindow::SetCaption(const char* title) {
  Title = title ? title : "";
  if (HWindow) ::SetWindowTextA(HWindow, Title.c_str());
}

int TWindow::GetWindowText(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return HWindow ? ::GetWindowTextA(HWindow, buffer, size) : 0;
}

std::string TWindow::GetWindowText() const {
  if (!HWindow) return {};
  int n = ::GetWindowTextLengthA(HWindow);
  // One more than the length, for the terminating zero: "abc" needs 4. The reported length can
  // exceed the real one, so the string is cut to the count copied.
  std::string s(size_t(n) + 1, '\0');
  n = ::GetWindowTextA(HWindow, s.data(), n + 1);
  s.resize(size_t(n > 0 ? n : 0));
  return s;
}

void TWindow::SetWindowText(const char* text) {
  if (HWindow) ::SetWindowTextA(HWindow, text ? text : "");
}

void TWindow::SetWindowFont(HFONT font, bool redraw) {
  SendMessage(WM_SETFONT, WPARAM(font), redraw);
}

HFONT TWindow::GetWindowFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }

void TWindow::SetBkgndColor(TColor color) {
  if (BkgndBrush) ::DeleteObject(BkgndBrush);
  BkgndBrush = ::CreateSolidBrush(color);
  Invalidate();
}

DWORD TWindow::GetStyle() const {
  return HWindow ? DWORD(::GetWindowLongA(HWindow, GWL_STYLE)) : Attr.Style;
}

DWORD TWindow::SetStyle(DWORD style) {
  DWORD old = GetStyle();
  Attr.Style = style;
  if (HWindow) ::SetWindowLongA(HWindow, GWL_STYLE, LONG(style));
  return old;
}

DWORD TWindow::GetExStyle() const {
  return HWindow ? DWORD(::GetWindowLongA(HWindow, GWL_EXSTYLE)) : Attr.ExStyle;
}

bool TWindow::ModifyStyle(DWORD remove, DWORD add, uint swpFlags) {
  DWORD old = GetStyle();
  // Removal comes first, so a bit in both masks ends up set: 5 with remove 4 and add 6 gives 5 &
  // ~4 = 1, then 1 | 6 = 7.
  DWORD style = (old & ~remove) | add;
  if (style == old) return false;
  SetStyle(style);
  if (swpFlags && HWindow)
    ::SetWindowPos(HWindow, nullptr, 0, 0, 0, 0,
                   swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// ---- state and placement --------------------------------------------------------------------

bool TWindow::ShowWindow(int cmdShow) {
  if (!HWindow) return false;
  return ::ShowWindow(HWindow, cmdShow) != FALSE;
}

bool TWindow::EnableWindow(bool enable) { return HWindow && ::EnableWindow(HWindow, enable); }

void TWindow::Invalidate(bool erase) {
  if (HWindow) ::InvalidateRect(HWindow, nullptr, erase);
}

void TWindow::InvalidateRect(const TRect& rect, bool erase) {
  if (HWindow) ::InvalidateRect(HWindow, &rect, erase);
}

void TWindow::UpdateWindow() {
  if (HWindow) ::UpdateWindow(HWindow);
}

bool TWindow::MoveWindow(int x, int y, int w, int h, bool repaint) {
  if (!HWindow) {
    Attr.X = x;
    Attr.Y = y;
    Attr.W = w;
    Attr.H = h;
    return true;
  }
  return ::MoveWindow(HWindow, x, y, w, h, repaint) != FALSE;
}

bool TWindow::MoveWindow(const TRect& r, bool repaint) {
  return MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint);
}

bool TWindow::SetWindowPos(HWND after, int x, int y, int w, int h, uint flags) {
  if (!HWindow) {
    // Without a window the values wait in Attr for Create. The flags are obeyed here too, so a
    // size-only call leaves the stored position alone, while the order given in after is dropped.
    if (!(flags & SWP_NOMOVE)) {
      Attr.X = x;
      Attr.Y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      Attr.W = w;
      Attr.H = h;
    }
    return true;
  }
  return ::SetWindowPos(HWindow, after, x, y, w, h, flags) != FALSE;
}

bool TWindow::SetWindowPos(HWND after, const TRect& r, uint flags) {
  return SetWindowPos(after, r.left, r.top, r.Width(), r.Height(), flags);
}

TRect TWindow::GetClientRect() const {
  TRect r;
  if (HWindow) ::GetClientRect(HWindow, &r);
  return r;
}

TRect TWindow::GetWindowRect() const {
  TRect r;
  if (HWindow) ::GetWindowRect(HWindow, &r);
  return r;
}

void TWindow::ClientToScreen(TPoint& p) const {
  if (HWindow) ::ClientToScreen(HWindow, &p);
}

void TWindow::ScreenToClient(TPoint& p) const {
  if (HWindow) ::ScreenToClient(HWindow, &p);
}

HWND TWindow::SetFocus() { return HWindow ? ::SetFocus(HWindow) : nullptr; }

bool TWindow::BringWindowToTop() { return HWindow && ::BringWindowToTop(HWindow); }

// ---- messages -------------------------------------------------------------------------------

LRESULT TWindow::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return HWindow ? ::SendMessageA(HWindow, msg, wParam, lParam) : 0;
}

bool TWindow::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return HWindow && ::PostMessageA(HWindow, msg, wParam, lParam);
}

LRESULT TWindow::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
  return HWindow ? ::SendDlgItemMessageA(HWindow, id, msg, wParam, lParam) : 0;
}

int TWindow::GetDlgItemText(int id, char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return HWindow ? int(::GetDlgItemTextA(HWindow, id, buffer, size)) : 0;
}

void TWindow::SetDlgItemText(int id, const char* text) const {
  if (HWindow) ::SetDlgItemTextA(HWindow, id, text ? text : "");
}

// A result of 0 can be a real zero or a failure; translated tells them apart.
uint TWindow::GetDlgItemInt(int id, bool* translated, bool isSigned) const {
  BOOL ok = FALSE;
  uint v = HWindow ? ::GetDlgItemInt(HWindow, id, &ok, isSigned) : 0;
  if (translated) *translated = ok != FALSE;
  return v;
}

void TWindow::SetDlgItemInt(int id, uint value, bool isSigned) const {
  if (HWindow) ::SetDlgItemInt(HWindow, id, value, isSigned);
}

void TWindow::CheckDlgButton(int id, uint check) const {
  if (HWindow) ::CheckDlgButton(HWindow, id, check);
}

uint TWindow::IsDlgButtonChecked(int id) const {
  return HWindow ? ::IsDlgButtonChecked(HWindow, id) : 0;
}

UINT_PTR TWindow::SetTimer(UINT_PTR id, uint timeoutMs) {
  return HWindow ? ::SetTimer(HWindow, id, timeoutMs, nullptr) : 0;
}

bool TWindow::KillTimer(UINT_PTR id) { return HWindow && ::KillTimer(HWindow, id); }

int TWindow::MessageBox(const char* text, const char* caption, uint type) const {
  return ::MessageBoxA(HWindow, text ? text : "", caption ? caption : Title.c_str(), type);
}

bool TWindow::AssignMenu(TResId menuId) {
  Attr.Menu = menuId;
  if (!HWindow) return true;
  HMENU menu = Module->LoadMenu(menuId);
  if (!menu) return false;
  // SetMenu does not destroy the menu it replaces, so the old one is fetched before the swap and
  // destroyed after it.
  HMENU old = ::GetMenu(HWindow);
  ::SetMenu(HWindow, menu);
  if (old) ::DestroyMenu(old);
  return true;
}

// ---- transfer -------------------------------------------------------------------------------

void TWindow::TransferData(TTransferDirection direction) {
  // The buffer holds the children's data packed in list order, and each Transfer returns the bytes
  // it used: when the first child returns 4, the next one starts at offset 4. A child with
  // transfer switched off or without a window takes no space, so the buffer's layout must match
  // the children that take part.
  if (!TransferBuffer) return;
  auto* p = static_cast<char*>(TransferBuffer);
  for (TWindow* child : Children)
    if (child->TransferEnabled && child->HWindow) p += child->Transfer(p, direction);
}

uint TWindow::Transfer(void*, TTransferDirection) { return 0; }
