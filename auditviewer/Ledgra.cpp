// Ledgra.exe: the audit-trail viewer the host starts with a database path (and a password).
#include <windows.h>

#include "core/LedgraApp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  CLedgraApp app;
  if (!app.InitInstance()) return app.ExitInstance();
  return app.Run();
}
