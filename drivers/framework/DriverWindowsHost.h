// The library's window-library module and hidden window, made at process
// attach; the diagnose window and the edit sheet take their resources from it.
#pragma once

#include <windows.h>

class TModule;

namespace driverwindows {
void CreateLibraryWindows(HINSTANCE instance);
void DestroyLibraryWindows();
// The library's module (null before CreateLibraryWindows).
TModule* LibraryModule();
}  // namespace driverwindows
