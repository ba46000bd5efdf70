// A message box that closes itself after a time, for completion messages.
// It stands in for the shared controls' timed message box until that is
// wired here; the call keeps the same arguments (owner, text, caption, ms).
#pragma once

#include <windows.h>

void ShowTimedMessage(HWND owner, const char* text, const char* caption, UINT milliseconds);
