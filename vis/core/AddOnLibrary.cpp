#include "AddOnLibrary.h"

#include "LibrarySettings.h"

#include <mutex>
#include <string>

namespace {
std::mutex g_lock;
HMODULE g_module = nullptr;
}  // namespace

HMODULE AddOnModule() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_module) {
    std::string path = LibraryFolder + "PlotraAdd.dll";
    g_module = LoadLibraryA(path.c_str());
  }
  return g_module;
}

FARPROC AddOnFunction(const char* name) {
  HMODULE module = AddOnModule();
  return module && name ? GetProcAddress(module, name) : nullptr;
}
