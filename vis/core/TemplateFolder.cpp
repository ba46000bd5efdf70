#include "TemplateFolder.h"

#include "LibrarySettings.h"

#include <windows.h>

std::string TemplateFolder() {
  std::string folder = LibraryFolder + "TEMPLATES";
  // Only read: the key need not exist, and creating it under the machine's root needs rights
  // an ordinary user lacks.
  HKEY key = nullptr;
  if (RegOpenKeyExA(RegistryRoot, PerUserRegistryKey("Path").c_str(), 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    char value[261] = {};  // at most 260 bytes are read; the last one stays 0
    DWORD type = 0;
    DWORD size = 260;
    if (RegQueryValueExA(key, "Template", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && value[0])
      folder = value;
    RegCloseKey(key);
  }
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}
