#include "WorkerStart.h"

#include "PumpMessages.h"

#include <owl/sysimages.h>

namespace {

// The window system's one-time set-up of the process runs on the first thread
// that reaches the display; this one is outside the loader lock.
void touchDisplay() {
  if (HDC screen = GetDC(nullptr)) ReleaseDC(nullptr, screen);
}

// How long a thread that was made but refused (the worker was stopped while
// it was made) may take to go; it never ran.
constexpr DWORD kRefusedEndTimeoutMs = 2000;

}  // namespace

WorkerStart::WorkerStart(LPTHREAD_START_ROUTINE body, void* argument)
    : m_body(body), m_argument(argument), m_opened(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

WorkerStart::~WorkerStart() {
  for (HANDLE h : {m_thread.load(), m_opened})
    if (h) CloseHandle(h);
}

bool WorkerStart::OpenForCommands() {
  if (m_state.load() == Open) return true;
  {
    std::lock_guard<std::mutex> guard(m_opening);
    if (m_state.load() == Closed) {
      touchDisplay();
      // Loading an image looks its resource up under the loader lock: done
      // here, the worker's windows find them loaded.
      LoadSystemImages();
      // Made suspended and known before it may run, so that a stop that comes
      // meanwhile finds either no thread or this one.
      HANDLE thread = CreateThread(nullptr, 0, m_body, m_argument, CREATE_SUSPENDED, nullptr);
      if (!thread) return false;
      m_thread = thread;
      int expected = Closed;
      if (m_state.compare_exchange_strong(expected, Opening)) {
        ResumeThread(thread);
      } else {
        // Stopped while it was made: it never ran a line of its own.
        m_thread = nullptr;
        TerminateThread(thread, 0);
        WaitForSingleObject(thread, kRefusedEndTimeoutMs);
        CloseHandle(thread);
      }
    }
  }
  if (m_state.load() == Stopped) return false;
  HANDLE ends[2] = {m_opened, m_thread.load()};
  WaitPumping(2, ends, INFINITE);
  return m_state.load() == Open;
}

void WorkerStart::Opened() {
  m_state = Open;
  SetEvent(m_opened);
}

HANDLE WorkerStart::Close() {
  int expected = Closed;
  if (m_state.compare_exchange_strong(expected, Stopped) || expected == Stopped) return nullptr;
  return m_thread.load();
}
