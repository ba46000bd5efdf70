// Message boxes the library itself raises. On the worker thread a modal box
// would stop the command queue (and every caller waiting on it) until the user
// answers; there the box is shown on a short-lived thread of its own and the
// worker goes on at once. On any other thread the box is shown on the calling
// thread and blocks it until dismissed.
#pragma once

#include <windows.h>

// The worker thread's id, set by the worker when it starts (0 = none).
void SetWorkerThreadId(DWORD id);
// Forgets the worker thread when `id` is still the one set.
void ClearWorkerThreadId(DWORD id);
bool IsWorkerThread();

// Shows a plain box without owner. Returns the button pressed, or IDOK at
// once when the box was handed to its own thread.
int ShowLibraryMessageBox(const char* text, const char* caption, UINT flags);
