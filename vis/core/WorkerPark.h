// The worker's last resort when the library unloads. The worker normally
// closes its views and ends by itself (k_PlotraManager::StopForUnload); when
// something outside the library holds it in one of the library's waits (a
// lock a host thread never releases), the unloading thread asks it to park:
// it signals that it has stopped and sleeps in a kernel wait until the
// unloading thread ends it, so it is never ended inside a lock of the runtime.
#pragma once

#include <windows.h>

// Starts (`request` set) or ends (null) the park protocol for the current
// worker: `request` is set by the unloading thread, `parked` by the worker.
void SetWorkerParkEvents(HANDLE request, HANDLE parked);

// True on the worker thread once the unload asked it to park.
bool WorkerParkRequested();

// Signals `parked` and sleeps until the thread is ended. Worker thread only.
[[noreturn]] void ParkWorker();

// The library's wait for one of `handles` (see WaitPumping): dispatches the
// thread's messages meanwhile and, on the worker thread, parks when the
// unload asks for it instead of returning.
DWORD LibraryWait(DWORD count, const HANDLE* handles, DWORD timeoutMs);
