// The worker thread's entry, and how the thread leaves the library when the
// library is unloaded.
//
// The unloading thread holds the loader lock and waits until the worker has
// closed its views and left the library's code. The thread's end needs that
// lock, so it completes only after the unload has returned, when the
// library's code is gone. A thread that signals from the library's code and
// then waits there comes back into that code whenever its wait ends (on Wine
// an ExitThread APC did so under load), and a thread ended by TerminateThread
// keeps its stack on Wine. So the entry's last act after an unload is a jump
// into the system's NtSetEvent with the event the body returned: NtSetEvent
// returns to the system's thread start, which ends the thread as any thread
// ends (exit code 0, its stack freed). No instruction of this library runs
// once the unloading thread can see the signal.
#pragma once

#include <windows.h>

// The worker thread's function, for CreateThread: runs PlotraWorkerBody.
extern "C" DWORD WINAPI PlotraWorkerEntry(void* worker);

// The worker's body (defined by the worker): returns the event to signal on
// the way out when the library is being unloaded, null otherwise (the thread
// then ends with exit code 0).
extern "C" HANDLE PlotraWorkerBody(void* worker);
