#include "AddOnLibrary.h"

#include "LibrarySettings.h"

#include <map>
#include <mutex>
#include <string>

namespace {
std::mutex g_lock;
HMODULE g_module = nullptr;
// Every function the add-on exports, read from its export table when it is
// loaded: a look-up by the system takes the loader lock, which the views'
// calls into the add-on (up to their closing while the library unloads)
// must never wait for.
std::map<std::string, FARPROC> g_functions;

void readExports(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!dir.VirtualAddress) return;
  auto* exports = reinterpret_cast<IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto* names = reinterpret_cast<DWORD*>(base + exports->AddressOfNames);
  auto* ordinals = reinterpret_cast<WORD*>(base + exports->AddressOfNameOrdinals);
  auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const char* name = reinterpret_cast<const char*>(base + names[i]);
    DWORD rva = functions[ordinals[i]];
    // A forwarded export points into the export directory: the system finds it.
    bool forwarded = rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size;
    g_functions[name] = forwarded ? GetProcAddress(module, name)
                                  : reinterpret_cast<FARPROC>(reinterpret_cast<void*>(base + rva));
  }
}
}  // namespace

HMODULE AddOnModule() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_module) {
    std::string path = LibraryFolder + "PlotraAdd.dll";
    g_module = LoadLibraryA(path.c_str());
    if (g_module) readExports(g_module);
  }
  return g_module;
}

FARPROC AddOnFunction(const char* name) {
  HMODULE module = AddOnModule();
  if (!module || !name) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  auto found = g_functions.find(name);
  return found != g_functions.end() ? found->second : nullptr;
}
