#include <owl/sysimages.h>

#include <atomic>
#include <unordered_map>

namespace {

struct Cursor {
  LPCSTR id;
  std::atomic<HCURSOR> handle;
};

Cursor g_cursors[] = {{IDC_ARROW, {}},    {IDC_SIZEWE, {}},   {IDC_SIZENS, {}},
                      {IDC_SIZENWSE, {}}, {IDC_SIZENESW, {}}, {IDC_SIZEALL, {}}};

std::atomic<HICON> g_smallIcon{}, g_bigIcon{};

HCURSOR load(Cursor& cursor) {
  HCURSOR handle = cursor.handle.load();
  if (!handle) {
    // Shared: the same handle each time, never destroyed.
    handle = ::LoadCursorA(nullptr, cursor.id);
    cursor.handle = handle;
  }
  return handle;
}

bool buttonDown(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_RBUTTONDOWN ||
         message == WM_XBUTTONDOWN;
}

LPCSTR cursorForHit(int hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
    default:
      return IDC_ARROW;
  }
}

void loadImages() {
  for (Cursor& cursor : g_cursors) load(cursor);
  if (!g_bigIcon.load()) g_bigIcon = ::LoadIconA(nullptr, IDI_WINLOGO);
  if (!g_smallIcon.load())
    g_smallIcon = static_cast<HICON>(::LoadImageA(nullptr, IDI_WINLOGO, IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXSMICON),
                                                  ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

// WM_SETCURSOR outside a window's client area, answered as the system's
// default handling does (a child's parent asked first, the sizing cursor on a
// border, the arrow elsewhere) with the loaded cursors. False for the client
// area, whose cursor is its class's and was loaded with the class.
bool setCursorOutsideClient(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const int hit = short(LOWORD(lParam));
  if (hit == HTCLIENT) return false;
  if ((::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && (hit < HTSIZEFIRST || hit > HTSIZELAST)) {
    HWND parent = ::GetParent(window);
    if (parent && parent != ::GetDesktopWindow() &&
        ::SendMessageA(parent, WM_SETCURSOR, wParam, lParam)) {
      result = TRUE;
      return true;
    }
  }
  if (hit == HTERROR && buttonDown(HIWORD(lParam))) ::MessageBeep(0);
  result = reinterpret_cast<LRESULT>(::SetCursor(SystemCursor(cursorForHit(hit))));
  return true;
}

// Gives a top-level window without any icon the system's default one, which
// its caption would otherwise load each time it is drawn.
void giveDefaultIcons(HWND window) {
  if ((::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ||
      (::GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME))
    return;
  if (::SendMessageA(window, WM_GETICON, ICON_SMALL, 0) ||
      ::SendMessageA(window, WM_GETICON, ICON_BIG, 0) || ::GetClassLongPtrA(window, GCLP_HICONSM) ||
      ::GetClassLongPtrA(window, GCLP_HICON))
    return;
  if (HICON small = g_smallIcon.load())
    ::SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (HICON big = g_bigIcon.load())
    ::SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
}

// The procedure each subclassed window had before, by window. Kept here and
// not as a window property, which the system fetches from its server each
// time: this is read for every message the window gets.
class TPreviousProcs {
 public:
  void Set(HWND window, WNDPROC proc) {
    ::AcquireSRWLockExclusive(&Lock);
    Procs[window] = proc;
    ::ReleaseSRWLockExclusive(&Lock);
  }
  WNDPROC Get(HWND window) {
    ::AcquireSRWLockShared(&Lock);
    auto found = Procs.find(window);
    WNDPROC proc = found == Procs.end() ? nullptr : found->second;
    ::ReleaseSRWLockShared(&Lock);
    return proc;
  }
  void Remove(HWND window) {
    ::AcquireSRWLockExclusive(&Lock);
    Procs.erase(window);
    ::ReleaseSRWLockExclusive(&Lock);
  }

 private:
  SRWLOCK Lock = SRWLOCK_INIT;
  std::unordered_map<HWND, WNDPROC> Procs;
};

TPreviousProcs g_previous;

LRESULT callPrevious(HWND window, UINT msg, WPARAM w, LPARAM l) {
  WNDPROC previous = g_previous.Get(window);
  if (!previous)
    return ::IsWindowUnicode(window) ? ::DefWindowProcW(window, msg, w, l)
                                     : ::DefWindowProcA(window, msg, w, l);
  return ::IsWindowUnicode(window) ? ::CallWindowProcW(previous, window, msg, w, l)
                                   : ::CallWindowProcA(previous, window, msg, w, l);
}

LRESULT CALLBACK subclassProc(HWND window, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_SETCURSOR: {
      LRESULT result = 0;
      if (setCursorOutsideClient(window, w, l, result)) return result;
      break;
    }
    case WM_SHOWWINDOW:
      if (w) giveDefaultIcons(window);
      break;
    case WM_NCDESTROY: {
      LRESULT result = callPrevious(window, msg, w, l);
      g_previous.Remove(window);
      return result;
    }
    default:
      break;
  }
  return callPrevious(window, msg, w, l);
}

LRESULT CALLBACK creationHook(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND) {
    auto window = reinterpret_cast<HWND>(w);
    const bool unicode = ::IsWindowUnicode(window);
    LONG_PTR previous =
        unicode
            ? ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassProc))
            : ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclassProc));
    if (previous) g_previous.Set(window, reinterpret_cast<WNDPROC>(previous));
  }
  return ::CallNextHookEx(nullptr, code, w, l);
}

// Gives a window made under the hook its own procedure back.
BOOL CALLBACK unsubclass(HWND window, LPARAM) {
  const bool unicode = ::IsWindowUnicode(window);
  auto current = unicode ? ::GetWindowLongPtrW(window, GWLP_WNDPROC)
                         : ::GetWindowLongPtrA(window, GWLP_WNDPROC);
  WNDPROC previous = g_previous.Get(window);
  if (current == reinterpret_cast<LONG_PTR>(&subclassProc) && previous) {
    if (unicode)
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    else
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    g_previous.Remove(window);
  }
  return TRUE;
}

BOOL CALLBACK unsubclassWithChildren(HWND window, LPARAM) {
  ::EnumChildWindows(window, &unsubclass, 0);
  return unsubclass(window, 0);
}

}  // namespace

void LoadSystemImages() { loadImages(); }

HCURSOR SystemCursor(LPCSTR id) {
  for (Cursor& cursor : g_cursors)
    if (cursor.id == id) return load(cursor);
  return ::LoadCursorA(nullptr, id);
}

TSystemImageHook::TSystemImageHook()
    : Hook(::SetWindowsHookExA(WH_CBT, &creationHook, nullptr, ::GetCurrentThreadId())) {
  loadImages();
}

TSystemImageHook::~TSystemImageHook() {
  if (Hook) ::UnhookWindowsHookEx(Hook);
  // The windows the thread still has (the system's own, made with its first
  // window) may outlive this module: none keeps a procedure of it.
  ::EnumThreadWindows(::GetCurrentThreadId(), &unsubclassWithChildren, 0);
}
