// Entry routine of Wendo.dll: at load the library's module object and the
// window message "SUPERVISOR_ALARM" (registered for the host; this library
// sends and handles none), at unload the module and any metafiles still held.
#include "WendoModule.h"

#include <owl/module.h>

#include <windows.h>

namespace {
TModule* g_module = nullptr;
UINT g_supervisorAlarm = 0;
}  // namespace

TModule* WendoModule() { return g_module; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      g_supervisorAlarm = RegisterWindowMessageA("SUPERVISOR_ALARM");
      g_module = new TModule("Wendo", instance);
      return TRUE;
    case DLL_PROCESS_DETACH:
      ReleaseWendoMetafiles();
      delete g_module;
      g_module = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}
