/*
 * Writes a .lnk file to the user's desktop: the shell's link object takes the target, and its
 * IPersistFile interface saves it. The result is true only when that save succeeded.
 */
#include "DesktopShortcut.h"

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>

#include <string>

bool SaveDesktopShortcut(const char* name, const char* target) {
  if (!name || !target) return false;
  HRESULT init = CoInitialize(nullptr);
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  bool saved = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(link->SetPath(target))) {
    LPITEMIDLIST desktop = nullptr;
    char folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop)) &&
        SHGetPathFromIDListA(desktop, folder)) {
      std::string path = std::string(folder) + "\\" + name + ".lnk";
      wchar_t wide[MAX_PATH] = {};
      // The path must leave room for its terminator, so 259 characters is the longest accepted.
      if (path.size() < MAX_PATH &&
          MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) > 0)
        saved = SUCCEEDED(file->Save(wide, TRUE));
    }
    if (desktop) CoTaskMemFree(desktop);
  }
  // Both interfaces are released before COM is closed. CoUninitialize must match only a successful
  // CoInitialize, and S_FALSE counts as one.
  if (file) file->Release();
  if (link) link->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return saved;
}
