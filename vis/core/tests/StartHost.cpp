// A host program built as the rheometry hosts are: it imports Plotra.dll and
// the shell when it loads, so the library's worker starts with the process,
// and links the common controls, of which it calls nothing at start (so they
// are no load-time import and first attach inside the dialog helper's load,
// as in those hosts). After some start-up work of its own it loads the dialog
// helper and further system libraries that register window classes as they
// load (the common controls of version 6 through an activation context, the
// rich edit controls), while the worker may be starting; then it opens a
// timed message box through the dialog helper and a view through the
// library, and exits. Exit code 0 when all of that worked;
// viscore_start_tests runs it many times.
#include "VisExports.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint16_t kInfoView = 8;
constexpr int kManifestResource = 2;  // not the one the loader activates by itself

typedef void(WINAPI* TimeMessageBoxFn)(void*, const char*, const char*, unsigned long, unsigned int,
                                       unsigned char);

int fail(int code, const char* what) {
  fprintf(stderr, "start host: %s (error %lu)\n", what, GetLastError());
  return code;
}

// The common controls of version 6 are a library of their own beside those
// of version 5, loaded (and registering their classes) only inside an
// activation context that asks for them.
bool loadCommonControls6() {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  ACTCTXA context = {};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = self;
  context.lpResourceName = MAKEINTRESOURCEA(kManifestResource);
  HANDLE handle = CreateActCtxA(&context);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ULONG_PTR cookie = 0;
  bool loaded = false;
  if (ActivateActCtx(handle, &cookie)) {
    loaded = LoadLibraryA("comctl32.dll") != nullptr;
    DeactivateActCtx(0, cookie);
  }
  ReleaseActCtx(handle);
  return loaded;
}

}  // namespace

int main(int argc, char** argv) {
  // Kept as a load-time import.
  volatile auto shell = &SHGetFolderPathA;
  (void)shell;

  // The host's own start-up work before it loads the dialog helper, of a
  // length the caller chooses (milliseconds).
  if (argc > 1) Sleep(DWORD(atoi(argv[1])));

  HMODULE wendo = LoadLibraryA("Wendo.dll");
  if (!wendo) return fail(2, "Wendo.dll not loaded");
  if (!loadCommonControls6()) return fail(3, "common controls 6 not loaded");
  for (const char* library : {"riched20.dll", "msftedit.dll", "riched32.dll"})
    if (!LoadLibraryA(library)) return fail(4, library);

  auto timeMessageBox = reinterpret_cast<TimeMessageBoxFn>(
      reinterpret_cast<void*>(GetProcAddress(wendo, "WendoTimeMessageBox")));
  if (!timeMessageBox) return fail(5, "no WendoTimeMessageBox");
  timeMessageBox(nullptr, "Starting", "Start host", 100, MB_OK, 1);

  uint16_t view = VisCreate(kInfoView, nullptr, 0, 0, "start host", false);
  if (!view) return fail(6, "no view");
  if (!VisRun(view, true, false)) return fail(7, "view not shown");
  if (!VisClose(view)) return fail(8, "view not closed");
  return 0;
}
