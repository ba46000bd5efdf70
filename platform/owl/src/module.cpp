#include <owl/module.h>

#include <cstring>

// Every PE image has this linker symbol at its base; since this library is
// linked statically, it names the exe or dll that uses it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

TModule::TModule(const char* name, HINSTANCE instance) : Name(name ? name : ""), Handle(instance) {}

TModule::TModule(HINSTANCE instance) : Handle(instance) { Name = GetModuleFileName(); }

TModule::TModule(const char* fileName) : Name(fileName ? fileName : "") {
  if (fileName && *fileName) {
    Handle = ::LoadLibraryA(fileName);
    OwnsLibrary = Handle != nullptr;
  }
}

TModule::~TModule() {
  if (OwnsLibrary) ::FreeLibrary(Handle);
}

std::string TModule::GetModuleFileName() const {
  char path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameA(Handle, path, sizeof path);
  return std::string(path, n < sizeof path ? n : 0);
}

int TModule::LoadString(uint id, char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  int n = ::LoadStringA(Handle, id, buffer, size);
  if (n < 0) n = 0;
  buffer[n < size ? n : size - 1] = 0;
  return int(std::strlen(buffer));
}

std::string TModule::LoadString(uint id) const {
  char buffer[1024];
  int n = LoadString(id, buffer, sizeof buffer);
  return std::string(buffer, n);
}

TModule& TModule::Default() {
  static TModule module(reinterpret_cast<HINSTANCE>(&__ImageBase));
  return module;
}
