#pragma once
// Drives real windows of the test process from the test's own thread: finds top-level windows
// on any thread, reads and sets control text, presses buttons. Every wait has a time-out.
#include <windows.h>

#include <functional>
#include <string>

namespace testing_ui {

constexpr DWORD kDefaultWaitMs = 5000;

// A visible or hidden top-level window of this process whose caption equals `caption` (when not
// empty) and whose class equals `className` (when not empty). Returns nullptr after the time-out.
HWND findWindow(const std::string& caption, const std::string& className = {},
                DWORD timeoutMs = kDefaultWaitMs);

// Waits until `hwnd` no longer exists; false on time-out.
bool waitForClose(HWND hwnd, DWORD timeoutMs = kDefaultWaitMs);

// A child window of `parent` with the given control id, searched recursively; nullptr if none.
HWND control(HWND parent, int id);

std::string windowText(HWND hwnd);
std::string controlText(HWND parent, int id);
// Sets the text as a user typing it would: WM_SETTEXT followed by the EN_CHANGE notification.
bool setControlText(HWND parent, int id, const std::string& text);
// Posts the BN_CLICKED command of button `id` to its parent, as a click would.
bool pressButton(HWND parent, int id);
std::string className(HWND hwnd);
// The colour of a window's pixel as the screen shows it (read through a copy, so it works
// for windows whose device context cannot be read back directly).
COLORREF windowPixel(HWND window, int x, int y);

// Polls `condition` until it holds; false after the time-out. Use it after pressButton: the
// press is posted, and a message sent afterwards is handled before it.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultWaitMs);

}  // namespace testing_ui
