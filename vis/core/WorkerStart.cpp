#include "WorkerStart.h"

#include "PumpMessages.h"

#include <owl/sysimages.h>

namespace {

// The window system's one-time set-up of the process runs on the first thread
// that reaches the display; this one is outside the loader lock.
void touchDisplay() {
  if (HDC screen = GetDC(nullptr)) ReleaseDC(nullptr, screen);
}

}  // namespace

WorkerStart::WorkerStart()
    : m_letIn(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_opened(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

WorkerStart::~WorkerStart() {
  for (HANDLE h : {m_letIn, m_opened})
    if (h) CloseHandle(h);
}

bool WorkerStart::OpenForCommands(HANDLE worker) {
  if (m_state.load() == Open) return true;
  {
    std::lock_guard<std::mutex> guard(m_opening);
    if (m_state.load() == Closed) {
      touchDisplay();
      // Loading an image looks its resource up under the loader lock: done
      // here, the worker's windows find them loaded.
      LoadSystemImages();
      int expected = Closed;
      if (m_state.compare_exchange_strong(expected, Opening)) SetEvent(m_letIn);
    }
  }
  if (m_state.load() == Stopped) return false;
  HANDLE ends[2] = {m_opened, worker};
  WaitPumping(worker ? 2 : 1, ends, INFINITE);
  return m_state.load() == Open;
}

bool WorkerStart::WaitForFirstCommand(HANDLE stop) {
  HANDLE wakes[2] = {stop, m_letIn};
  WaitForMultipleObjects(2, wakes, FALSE, INFINITE);
  // A caller that came in before the stop is served: its commands fail only
  // once the worker has left its loop.
  int expected = Closed;
  if (m_state.compare_exchange_strong(expected, Stopped)) return false;
  return expected == Opening;
}

void WorkerStart::Opened() {
  m_state = Open;
  SetEvent(m_opened);
}

bool WorkerStart::CloseUnopened() {
  int expected = Closed;
  return m_state.compare_exchange_strong(expected, Stopped) || expected == Stopped;
}
