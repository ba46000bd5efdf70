#include "UnloadBindings.h"

#include "LibrarySettings.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

// The runtime's delay-load helper: binds one import and patches its slot.
extern "C" FARPROC WINAPI __delayLoadHelper2(const IMAGE_DELAYLOAD_DESCRIPTOR* library,
                                             FARPROC* slot);

namespace {

const IMAGE_SECTION_HEADER* sectionOf(IMAGE_NT_HEADERS* nt, DWORD rva) {
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD s = 0; s < nt->FileHeader.NumberOfSections; ++s, ++section)
    if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->Misc.VirtualSize)
      return section;
  return nullptr;
}

// The descriptors of this library's delay-loaded imports. The linker keeps
// no directory of them, so they are found in the image by their shape: the
// RVA flag, then RVAs of a library name, its module slot, its slot table and
// its name table, all inside the image.
std::vector<const IMAGE_DELAYLOAD_DESCRIPTOR*> delayDescriptors(BYTE* base) {
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const DWORD size = nt->OptionalHeader.SizeOfImage;
  std::vector<const IMAGE_DELAYLOAD_DESCRIPTOR*> found;
  IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD s = 0; s < nt->FileHeader.NumberOfSections; ++s, ++section) {
    if (!(section->Characteristics & IMAGE_SCN_MEM_READ)) continue;
    BYTE* begin = base + section->VirtualAddress;
    const DWORD length = section->Misc.VirtualSize;
    for (DWORD at = 0; at + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= length; at += 4) {
      auto* d = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(begin + at);
      if (d->Attributes.AllAttributes != 1 || !d->DllNameRVA || d->DllNameRVA >= size ||
          !d->ModuleHandleRVA || d->ModuleHandleRVA >= size || !d->ImportAddressTableRVA ||
          d->ImportAddressTableRVA >= size || !d->ImportNameTableRVA ||
          d->ImportNameTableRVA >= size)
        continue;
      // The name and both tables lie in one section, the import data.
      const IMAGE_SECTION_HEADER* tables = sectionOf(nt, d->ImportAddressTableRVA);
      if (!tables || sectionOf(nt, d->ImportNameTableRVA) != tables ||
          sectionOf(nt, d->DllNameRVA) != tables)
        continue;
      const char* name = reinterpret_cast<const char*>(base + d->DllNameRVA);
      size_t n = strnlen(name, std::min<size_t>(64, size - d->DllNameRVA));
      if (n < 5 || n == 64) continue;
      if (_stricmp(name + n - 4, ".dll") != 0 && _stricmp(name + n - 4, ".drv") != 0) continue;
      found.push_back(d);
    }
  }
  return found;
}

void bindDelayLoadedImports() {
  auto* base = reinterpret_cast<BYTE*>(LibraryInstance);
  if (!base) return;
  for (const IMAGE_DELAYLOAD_DESCRIPTOR* d : delayDescriptors(base)) {
    const char* name = reinterpret_cast<const char*>(base + d->DllNameRVA);
    if (!GetModuleHandleA(name)) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->ImportNameTableRVA);
    auto* slots = reinterpret_cast<FARPROC*>(base + d->ImportAddressTableRVA);
    for (size_t i = 0; names[i].u1.AddressOfData; ++i) __delayLoadHelper2(d, &slots[i]);
  }
}

// The common controls bind their theme functions on first use, too: one
// control of each kind made, drawn into a memory context and closed here
// binds what drawing and closing it calls, so a dialog the worker draws or
// closes late (a print dialog) needs no binding of its own.
void bindControls() {
  if (!GetModuleHandleA("comctl32.dll")) return;
  HWND parent =
      CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!parent) return;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (const char* kind :
       {TOOLBARCLASSNAMEA, STATUSCLASSNAMEA, WC_HEADERA, UPDOWN_CLASSA, WC_TABCONTROLA,
        TRACKBAR_CLASSA, PROGRESS_CLASSA, WC_LISTVIEWA, WC_TREEVIEWA, WC_COMBOBOXEXA}) {
    HWND control = CreateWindowExA(0, kind, "", WS_CHILD | WS_VISIBLE, 0, 0, 64, 64, parent,
                                   nullptr, nullptr, nullptr);
    if (!control) continue;
    SendMessageA(control, WM_PAINT, WPARAM(dc), 0);
    SendMessageA(control, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    DestroyWindow(control);
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(parent);
}

}  // namespace

void BindForUnload() {
  bindDelayLoadedImports();
  bindControls();
}
