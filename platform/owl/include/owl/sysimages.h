// The system's standard cursors and the default window icon, loaded once.
//
// Loading an image looks its resource up under the loader lock. A library
// that is being unloaded holds that lock while the thread that owns its
// windows closes them, so that thread's routine messages (the pointer
// crossing a frame or a scroll bar, a caption redrawn when the activation
// changes) must not load one: they take them from here.
#pragma once

#include <windows.h>

// One of the system's cursors (IDC_ARROW, IDC_SIZEWE, ...).
HCURSOR SystemCursor(LPCSTR id);

// Loads the cursors and the icon now, on the calling thread, where a thread
// that must not wait for the loader lock may not do it.
void LoadSystemImages();

// Every window the current thread makes from now on (the library's own, the
// system's print dialog and its controls) answers WM_SETCURSOR outside its
// client area and shows its caption icon from the loaded images, through a
// thin subclass made as it is created. Loads the images still missing. Taken
// off by the destructor, on the same thread.
class TSystemImageHook {
 public:
  TSystemImageHook();
  ~TSystemImageHook();
  TSystemImageHook(const TSystemImageHook&) = delete;
  TSystemImageHook& operator=(const TSystemImageHook&) = delete;

 private:
  HHOOK Hook;
};
