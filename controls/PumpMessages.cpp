#include "PumpMessages.h"

namespace {

// Serves what other threads sent to this thread's windows, nothing posted.
void serveSentMessages() {
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

bool PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit belongs to the loop that owns the thread, not to this wait.
      PostQuitMessage(int(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

DWORD WaitPumping(DWORD count, const HANDLE* handles, DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  bool quitSeen = false;
  for (;;) {
    // Whatever is queued now is served first: the wait below wakes only for
    // messages that arrive after this point.
    if (quitSeen)
      serveSentMessages();
    else
      quitSeen = !PumpMessages();
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      ULONGLONG spent = GetTickCount64() - start;
      left = spent >= timeoutMs ? 0 : DWORD(timeoutMs - spent);
    }
    DWORD wake = quitSeen ? QS_SENDMESSAGE : QS_ALLINPUT;
    DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, left, wake);
    if (r == WAIT_OBJECT_0 + count) continue;  // a message: serve it, wait on
    return r;
  }
}
