// Placeholder until the window classes land.
#include "DevBase.h"
#include "DriverWindowsHost.h"

namespace driverwindows {
void CreateLibraryWindows(HINSTANCE) {}
void DestroyLibraryWindows() {}
} // namespace driverwindows

bool DevBase::Edit(HWND) { return false; }
bool DevBase::Diagnose() { return false; }
void DevBase::CancelEdit() {}
