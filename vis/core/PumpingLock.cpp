#include "PumpingLock.h"

#include "WorkerPark.h"

PumpingLock::PumpingLock() : m_wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

PumpingLock::~PumpingLock() {
  if (m_wake) CloseHandle(m_wake);
}

bool PumpingLock::tryAcquire(DWORD self) {
  DWORD expected = 0;
  if (!m_owner.compare_exchange_strong(expected, self)) return false;
  m_depth = 1;
  return true;
}

void PumpingLock::lock(bool pumping) {
  const DWORD self = GetCurrentThreadId();
  if (m_owner.load() == self) {
    ++m_depth;
    return;
  }
  for (;;) {
    if (tryAcquire(self)) return;
    // Counted as a waiter before the second try: a release after that try
    // sees the count and signals, so the wake-up cannot be lost.
    m_waiters.fetch_add(1);
    if (tryAcquire(self)) {
      m_waiters.fetch_sub(1);
      return;
    }
    if (pumping)
      LibraryWait(1, &m_wake, INFINITE);
    else
      WaitForSingleObject(m_wake, INFINITE);
    m_waiters.fetch_sub(1);
  }
}

void PumpingLock::Unlock() {
  if (--m_depth > 0) return;
  m_owner.store(0);
  if (m_waiters.load() > 0) SetEvent(m_wake);
}
