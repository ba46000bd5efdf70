// The add-on library PlotraAdd: loaded from the library's folder by the first
// user that needs it and kept for the life of the process. Its functions are
// looked up by name; a missing library or function gives null.
#pragma once

#include "PlotraExport.h"

#include <windows.h>

// The module, loading it on first use; null when it cannot be loaded (a
// later call tries again).
PLOTRA_API HMODULE AddOnModule();
// A function of the add-on library by name; null when library or function is missing.
PLOTRA_API FARPROC AddOnFunction(const char* name);
