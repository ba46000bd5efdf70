// The demo host: loads every library the application loads and reports what it found.
// It grows into the full demo as views and drivers arrive.
#include <windows.h>

#include <cstdio>

int main() {
  const char* libraries[] = {"Plotra.dll", "Mv61.dll", "Mv65.dll", "Mv30.dll",
                             "Calvex.dll", "Analog.dll", "Wendo.dll"};
  int failures = 0;
  for (const char* name : libraries) {
    HMODULE h = LoadLibraryA(name);
    if (!h) {
      std::printf("%-12s could not be loaded (error %lu)\n", name, GetLastError());
      ++failures;
      continue;
    }
    char path[MAX_PATH] = {};
    GetModuleFileNameA(h, path, MAX_PATH);
    std::printf("%-12s loaded from %s\n", name, path);
    FreeLibrary(h);
  }
  std::printf("%s\n", failures ? "some libraries are missing" : "all libraries loaded");
  return failures ? 1 : 0;
}
