// Scoped hold of one of the driver's named mutexes ("TvlCommunicLocal",
// "TvlDataAccess"); the mutexes are re-entrant for their owner.
//
// Lock order of the rheometer driver, for every thread:
//     TvlCommunicLocal  ->  TvlDataAccess  ->  step lock  ->  TvlCommunic
// The step lock is the device's own (DevMv::m_stepMutex): an oscillation
// set-up holds it with TvlCommunicLocal for its whole length and takes
// TvlCommunic one exchange at a time, so the line that every driver shares
// is never held for longer than one transaction; the set calls (SetTorque,
// SetOmega, the ramp's steps, the conditions) take it before TvlCommunic. A
// thread that holds the step lock waits for TvlDataAccess only where it holds
// that already (the poll's amplitude restart). The stops wait for no step: a
// lift stop takes only TvlCommunic, and the long sequences let it through
// between two exchanges; a stop of the motor or of the oscillation counts
// itself before it waits for TvlCommunicLocal, and a sequence holding that
// gives way to it between two exchanges (see StopCount.h).
// A thread that holds TvlCommunic never waits for any of the other three:
// regression resets asked for inside a transaction are left pending (see
// DevMeas::ClearRegression), the motor stop of an over-current reply runs
// without TvlCommunicLocal, and the alarm handling stops a running ramp
// before it takes any lock. The poll takes the readings of one data set
// under TvlCommunic, inside its TvlCommunicLocal (the analog reads among them
// take TvlCommunicLocal again, which the poll already owns).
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
