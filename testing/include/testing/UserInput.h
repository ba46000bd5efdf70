#pragma once
// Drives controls of the test process as a user's mouse and keyboard do, from the test's own
// thread: a click reaches a control only where the control shows, and typed keys pass
// through the target thread's message loop (and so through its dialog's keyboard handling).
#include <windows.h>

#include <functional>
#include <string>

#include "testing/UiDriver.h"

namespace testing_ui {

// The window a user sees at the middle of `control` within its own top-level window (null when
// nothing of it shows there). A control moved outside its parent, or covered by a sibling, is not
// what shows there.
HWND windowAtCentre(HWND control);

// Clicks the left mouse button at the middle of `control`, as a user does: the press and release
// are posted to the control at its centre; false when `control` is not what shows at that point
// (nothing is clicked then).
bool click(HWND control);

// Gives `control` the focus through its dialog, as tabbing into it would (an edit's text is
// then selected as a whole).
void focus(HWND control);

// Types `keys` into the focused control of `window`'s thread, one key at a time, through that
// thread's message loop: characters, and '\b' for Backspace, as posted WM_CHAR (as the loop's
// translation of the key would post them, in order); '\r' Enter and '\x1b' Escape as posted
// WM_KEYDOWN/WM_KEYUP, which the dialog's keyboard handling takes. The keys are posted: wait for
// what they cause before reading it.
void typeKeys(HWND window, const std::string& keys);

// Tabs into the edit `field` and types `keys` over its text until it shows `shown`. The test
// programs share one display: another program's window taking the activation part way makes the
// field lose the focus, and a field that rewrites its text when left puts the caret in front of
// what was typed. The keys are then typed again over the whole text, at most three times in all;
// false when the field never shows `shown`.
bool typeInto(HWND field, const std::string& keys, const std::string& shown);

// Clicks `control` until `done` holds: a click whose press and release another program's
// activation split in two clicks nothing, and is given again (at most three clicks, each waited
// for a third of `timeoutMs`). False when `done` never holds.
bool clickUntil(HWND control, const std::function<bool()>& done, DWORD timeoutMs = kDefaultWaitMs);

}  // namespace testing_ui
