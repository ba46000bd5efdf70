// Scoped hold of a Win32 mutex (re-entrant for its owner), also of one that
// is abandoned by a thread that ended while holding it; a null handle holds
// nothing.
#pragma once

#include <windows.h>

class MutexHold {
 public:
  explicit MutexHold(HANDLE mutex) : m_mutex(mutex) {
    if (m_mutex) {
      DWORD r = WaitForSingleObject(m_mutex, INFINITE);
      m_owned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
  }
  // Waits for `mutex` as long as `giveUp` says no, asking it again every
  // `sliceMs` (see GaveUp).
  template <class GiveUp>
  MutexHold(HANDLE mutex, GiveUp giveUp, DWORD sliceMs = 10) : m_mutex(mutex) {
    while (m_mutex) {
      const DWORD r = WaitForSingleObject(m_mutex, sliceMs);
      m_owned = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
      if (m_owned || r != WAIT_TIMEOUT) return;
      if (giveUp()) {
        m_gaveUp = true;
        return;
      }
    }
  }
  ~MutexHold() { Release(); }
  // The wait was given up: the mutex is not held.
  bool GaveUp() const { return m_gaveUp; }
  void Release() {
    if (m_owned) ReleaseMutex(m_mutex);
    m_owned = false;
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  HANDLE m_mutex;
  bool m_owned = false;
  bool m_gaveUp = false;
};
