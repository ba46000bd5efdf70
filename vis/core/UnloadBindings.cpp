#include "UnloadBindings.h"

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

extern "C" IMAGE_DOS_HEADER __ImageBase;
// The runtime's delay-load helper: binds every import of one delay-loaded library.
extern "C" HRESULT WINAPI __HrLoadAllImportsForDll(LPCSTR dll);

namespace {

void bindDelayLoadedImports() {
  auto* base = reinterpret_cast<BYTE*>(&__ImageBase);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  if (!dir.VirtualAddress) return;
  for (auto* d = reinterpret_cast<IMAGE_DELAYLOAD_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->DllNameRVA; ++d) {
    const char* name = reinterpret_cast<const char*>(base + d->DllNameRVA);
    if (GetModuleHandleA(name)) __HrLoadAllImportsForDll(name);
  }
}

// A control's destruction releases its theme through functions that the
// control library binds on their first call: one control made and closed
// here binds them.
void bindControlTeardown() {
  if (!GetModuleHandleA("comctl32.dll")) return;
  HWND parent =
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!parent) return;
  for (const char* kind : {TOOLBARCLASSNAMEA, STATUSCLASSNAMEA, WC_HEADERA}) {
    HWND control =
        CreateWindowExA(0, kind, "", WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    if (control) DestroyWindow(control);
  }
  DestroyWindow(parent);
}

}  // namespace

void BindForUnload() {
  bindDelayLoadedImports();
  bindControlTeardown();
}
