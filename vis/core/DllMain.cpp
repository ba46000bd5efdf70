// Entry of Plotra.dll: start-up at process attach, shutdown at detach.
#include "LibraryStartup.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  try {
    switch (reason) {
      case DLL_PROCESS_ATTACH:
        return PlotraProcessAttach(instance) ? TRUE : FALSE;
      // A non-null reserved word means the process is ending.
      case DLL_PROCESS_DETACH:
        return PlotraProcessDetach(reserved != nullptr) ? TRUE : FALSE;
      default:
        return TRUE;
    }
  } catch (...) {
    return FALSE;
  }
}
