/*
 * Runs three modal dialogs for the host and stops C++ exceptions at the exported boundary: a
 * failure comes back as false, or is swallowed where the export returns nothing.
 */
#include "DialogExports.h"

#include "DataSelectDialog.h"
#include "DirDialog.h"
#include "LibrarySettings.h"
#include "SystemInformation.h"

bool WINAPI Vis_DirDlg(HWND owner, char* path, const char* start, const char* title) {
  if (!path) return false;
  try {
    return RunDirectoryChooser(owner, path, MAX_PATH, start, title);
  } catch (...) {
    return false;
  }
}

void WINAPI Vis_OWLShowSystemInfo(HWND owner) {
  try {
    RunSystemInfoDialog(owner, LibraryModule);
  } catch (...) {
  }
}

bool WINAPI Vis_OWLSelectData(HWND owner, k_ZoVisDataFlop* data, k_ZoDataDescPair* pair,
                              const uint16_t* measApps, int32_t count) {
  // Tested here because the call below takes the pair by reference.
  if (!pair) return false;
  try {
    return RunDataSelectDialog(owner, data, *pair, measApps, count, LibraryModule);
  } catch (...) {
    return false;
  }
}
