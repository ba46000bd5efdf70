#include "CommandWait.h"

#include "WorkerPark.h"

#include <mutex>
#include <vector>

namespace {

// Wake events are reused through a pool rather than kept per thread: a
// thread-local object with a destructor makes this runtime pin the library
// for as long as the thread lives, so the host could no longer unload it.
class WakeEventPool {
 public:
  ~WakeEventPool() {
    for (HANDLE h : m_free) CloseHandle(h);
  }
  HANDLE Take() {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_free.empty()) {
        HANDLE h = m_free.back();
        m_free.pop_back();
        return h;
      }
    }
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  void Give(HANDLE h) {
    if (!h) return;
    ResetEvent(h);
    std::lock_guard<std::mutex> guard(m_lock);
    m_free.push_back(h);
  }

 private:
  std::mutex m_lock;
  std::vector<HANDLE> m_free;
};

WakeEventPool& pool() {
  static WakeEventPool events;
  return events;
}

}  // namespace

CommandDone::CommandDone() : m_wake(pool().Take()) {}

CommandDone::~CommandDone() { pool().Give(m_wake); }

void CommandDone::Finish(bool ok) {
  int expected = kPending;
  if (!m_state.compare_exchange_strong(expected, kFinishing, std::memory_order_acq_rel))
    return;  // finished already
  m_ok = ok;
  HANDLE wake = m_wake;
  if (wake) SetEvent(wake);
  // Last touch: from here on the waiter may return and drop this object.
  m_state.store(kDone, std::memory_order_release);
}

bool CommandDone::WaitFor(HANDLE stop, DWORD timeoutMs) {
  // The waiting thread keeps its own windows alive by pumping its messages;
  // between messages it sleeps on its wake event instead of spinning.
  const ULONGLONG start = GetTickCount64();
  while (!IsDone()) {
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      ULONGLONG spent = GetTickCount64() - start;
      if (spent >= timeoutMs) return false;
      left = DWORD(timeoutMs - spent);
    }
    if (!m_wake) {
      // No event to sleep on: look again every millisecond.
      if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) return IsDone();
      Sleep(1);
      continue;
    }
    HANDLE handles[2] = {m_wake, stop};
    DWORD r = LibraryWait(stop ? 2 : 1, handles, left);
    if (r == WAIT_OBJECT_0 + 1) return IsDone();
    if (r == WAIT_TIMEOUT || r == WAIT_FAILED) {
      if (r == WAIT_FAILED) Sleep(1);
      continue;
    }
    // The event is set just before the state turns done: wait for that step.
    if (r == WAIT_OBJECT_0)
      while (!IsDone()) SwitchToThread();
  }
  return true;
}
