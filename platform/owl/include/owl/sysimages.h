// The system's standard cursors and the default window icon, loaded once.
//
// Loading an image looks its resource up under the loader lock. A library
// that is being unloaded holds that lock while the thread that owns its
// windows closes them, so that thread's routine messages (the pointer
// crossing a frame or a scroll bar, a caption redrawn when the activation
// changes) must not load one: they take them from here.
#pragma once

#include <windows.h>

// Loads them all; called before the first window of the module is made.
void LoadSystemImages();

// One of the system's cursors (IDC_ARROW, IDC_SIZEWE, ...).
HCURSOR SystemCursor(LPCSTR id);

// WM_SETCURSOR for the parts outside a window's client area, answered as the
// system's default handling does (a child's parent asked first, the sizing
// cursor on a border, the arrow elsewhere) with the loaded cursors. False for
// the client area, whose cursor is the class's and loaded already.
bool SetCursorOutsideClient(HWND window, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Gives a top-level window without an icon the system's default one, which
// its caption would otherwise load each time it is drawn.
void GiveDefaultIcons(HWND window);

// Gives the windows that the current thread makes from now on, and that no
// window object handles (the system's print dialog and its controls), the
// same answers through a thin subclass made as each is created. Removed by
// the destructor, on the same thread.
class TSystemImageHook {
 public:
  TSystemImageHook();
  ~TSystemImageHook();
  TSystemImageHook(const TSystemImageHook&) = delete;
  TSystemImageHook& operator=(const TSystemImageHook&) = delete;

 private:
  HHOOK Hook;
};
