// Library entry point of every driver library.
#include <windows.h>

#include "DriverLibrary.h"

// Exceptions end here as FALSE, so none reaches the system loader; a FALSE on attach makes the
// load fail. Thread notifications need no work.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  try {
    switch (reason) {
      case DLL_PROCESS_ATTACH:
        return driverlib::Attach(instance) ? TRUE : FALSE;
      case DLL_PROCESS_DETACH:
        return driverlib::Detach() ? TRUE : FALSE;
      default:
        return TRUE;
    }
  } catch (...) {
    return FALSE;
  }
}
