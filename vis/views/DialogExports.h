// Exports that run a utility dialog of the library on a window of the host:
// the folder chooser, the system information and the data selection. Each
// runs modally on the calling thread.
#pragma once

#include <windows.h>

#include <cstdint>

class k_ZoVisDataFlop;
class k_ZoDataDescPair;

extern "C" {
// On a chosen folder copies at most MAX_PATH - 1 characters and the terminator
// into path (the caller's buffer holds MAX_PATH bytes) and returns true; on
// Cancel, or without a buffer, path is left alone and the result is false.
// start and title may be null.
bool WINAPI Vis_DirDlg(HWND owner, char* path, const char* start, const char* title);
void WINAPI Vis_OWLShowSystemInfo(HWND owner);
// The pair is the caller's and changes only when the user confirms; true when
// the dialog ran and ended (with OK or Cancel), false when it could not run.
bool WINAPI Vis_OWLSelectData(HWND owner, k_ZoVisDataFlop* data, k_ZoDataDescPair* pair,
                              const uint16_t* measApps, int32_t count);
}
