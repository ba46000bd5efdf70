// Message pump shared by every synchronous wait of the library and by the drivers.
#pragma once

#include <windows.h>

// Removes and dispatches every message waiting for the calling thread (all
// windows, all messages), then returns; never blocks. A WM_QUIT ends the pump:
// it is posted again for the thread's own message loop and the call returns
// false (true when no quit was seen).
bool PumpMessages();

// Waits until one of `handles` is signalled or `timeoutMs` has passed,
// dispatching the thread's messages meanwhile, so windows of the waiting
// thread stay alive and a thread that sends to them goes on. After a WM_QUIT
// (posted again, see PumpMessages) only sent messages are served. Returns as
// MsgWaitForMultipleObjects does for the handles: WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitPumping(DWORD count, const HANDLE* handles, DWORD timeoutMs);
