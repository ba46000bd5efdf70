// What runs when the host loads and unloads Plotra.dll.
#pragma once

#include <windows.h>

// Process attach: folders, settings, trace banner, the manager and its worker.
// False makes the load fail.
bool PlotraProcessAttach(HINSTANCE instance);
// Process detach. processEnding: the process is exiting (its other threads,
// the worker among them, are already gone); otherwise the library is freed.
bool PlotraProcessDetach(bool processEnding);

bool InitLibrary();
bool ExitLibrary(bool processEnding);
