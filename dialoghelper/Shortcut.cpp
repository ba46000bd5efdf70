// The desktop shortcut of the helper library.
#include "WendoExports.h"

#include <cstring>

#include "DesktopShortcut.h"

bool WINAPI WendoShortcutOnDesktop(char* name, char* target) {
  if (!name || !target || !*name) return false;
  if (std::strlen(target) >= MAX_PATH) return false;
  return SaveDesktopShortcut(name, target);
}
