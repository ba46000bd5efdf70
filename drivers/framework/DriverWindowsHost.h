// The library's window-library module and hidden window, made at process
// attach; the diagnose window and the edit sheet take their resources from it.
#pragma once

#include <windows.h>

namespace driverwindows {
void CreateLibraryWindows(HINSTANCE instance);
void DestroyLibraryWindows();
} // namespace driverwindows
