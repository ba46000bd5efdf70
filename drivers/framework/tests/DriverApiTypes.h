// Export types for tests that load a driver library by file name.
#pragma once

#include "DriverApi.h"

// The pointer types are taken from the declarations in DriverApi.h, so a changed signature reaches
// the tests at compile time. The pointers stay null until Load has run, and the struct never frees
// the library.
struct DriverLibrary {
  HMODULE module = nullptr;
  decltype(&DLLGetName) getName = nullptr;
  decltype(&DLLGetFullName) getFullName = nullptr;
  decltype(&DLLGetClass) getClass = nullptr;
  decltype(&DLLSetRemoteFunctions) setRemote = nullptr;
  decltype(&DevOpen) open = nullptr;
  decltype(&DevInit) init = nullptr;
  decltype(&DevCommand) command = nullptr;
  decltype(&DevGetState) getState = nullptr;
  decltype(&DevGetError) getError = nullptr;
  decltype(&DevClose) close = nullptr;
  decltype(&DevGetData) getData = nullptr;

  template <class F>
  static void Resolve(HMODULE m, F& f, const char* name) {
    // GetProcAddress gives null for a missing export; that is stored as it is and found by the
    // check at the end of Load. The step through void* avoids a compiler warning about unlike
    // function types.
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  }

  // True only when the library and all eleven exports are found; after false some pointers may be
  // set, so none should be called.
  bool Load(const char* file) {
    module = LoadLibraryA(file);
    if (!module) return false;
    Resolve(module, getName, "DLLGetName");
    Resolve(module, getFullName, "DLLGetFullName");
    Resolve(module, getClass, "DLLGetClass");
    Resolve(module, setRemote, "DLLSetRemoteFunctions");
    Resolve(module, open, "DevOpen");
    Resolve(module, init, "DevInit");
    Resolve(module, command, "DevCommand");
    Resolve(module, getState, "DevGetState");
    Resolve(module, getError, "DevGetError");
    Resolve(module, close, "DevClose");
    Resolve(module, getData, "DevGetData");
    return getName && getFullName && getClass && setRemote && open && init && command && getState &&
           getError && close && getData;
  }
};
