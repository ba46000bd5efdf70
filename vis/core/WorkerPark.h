// The worker's stop when the library unloads. The unloading thread holds the
// loader lock and cannot wait for the worker to leave its loop through code
// that needs that lock; instead the worker parks: it signals that it has
// stopped and sleeps in a kernel wait until the unloading thread ends it. It
// parks from its pass loop and from every wait of the library, so it is never
// caught inside a lock wait or a command wait when the library goes.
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
