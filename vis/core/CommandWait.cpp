#include "CommandWait.h"

#include "PumpMessages.h"

namespace {

// One manual-reset event per waiting thread, made on first use.
struct ThreadWakeEvent {
  HANDLE handle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ~ThreadWakeEvent() {
    if (handle) CloseHandle(handle);
  }
};

HANDLE threadWakeEvent() {
  thread_local ThreadWakeEvent event;
  return event.handle;
}

}  // namespace

CommandDone::CommandDone() : m_wake(threadWakeEvent()) {
  if (m_wake) ResetEvent(m_wake);
}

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

bool CommandDone::Wait() {
  // The waiting thread keeps its own windows alive by pumping its messages;
  // between messages it sleeps on its wake event instead of spinning.
  while (!IsDone()) {
    PumpMessages();
    if (IsDone()) break;
    if (m_wake)
      MsgWaitForMultipleObjects(1, &m_wake, FALSE, 50, QS_ALLINPUT);
    else
      Sleep(1);
  }
  return m_ok;
}
