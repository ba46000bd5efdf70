// The layout dialog runner: opens a view's layout sheet on copies of its
// descriptor, each sheet on a thread of its own, addressed by a slot 1..9.
#pragma once

#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>

class k_ZoVisDataFlop;

extern "C" {
PLOTRA_API uint16_t WINAPI DlgRun(k_ZoVisDataFlop* descriptor, uint16_t* handles, int count);
PLOTRA_API int16_t WINAPI DlgIsFinished(uint16_t slot);
PLOTRA_API bool WINAPI DlgIsUpdateAll(uint16_t slot);
PLOTRA_API bool WINAPI DlgGetData(uint16_t slot, k_ZoVisDataFlop* target);
PLOTRA_API bool WINAPI DlgFinish(uint16_t slot, int button);
PLOTRA_API int WINAPI DlgClose(uint16_t slot);
PLOTRA_API int WINAPI DlgShow(uint16_t slot);
}

namespace DlgRunner {
// How long freeing a slot waits for its sheet to end before giving it up.
constexpr DWORD EndWaitMs = 5000;
// Sheets whose slot was freed before they ended and whose objects wait for their end; the
// ended ones are freed first.
PLOTRA_API int PendingSheets();
// The sheet window of an open slot (null for an invalid one), for tests.
PLOTRA_API HWND SheetWindow(uint16_t slot);
}  // namespace DlgRunner
