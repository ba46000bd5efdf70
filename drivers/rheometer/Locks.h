// Scoped hold of one of the driver's named mutexes ("TvlCommunicLocal",
// "TvlDataAccess"); the mutexes are re-entrant for their owner.
//
// Lock order of the rheometer driver, for every thread:
//     TvlCommunicLocal  ->  TvlDataAccess  ->  TvlCommunic
// A thread that holds TvlCommunic never waits for either of the other two:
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
  ~MutexHold() { Release(); }
  void Release() {
    if (m_owned) ReleaseMutex(m_mutex);
    m_owned = false;
  }
  MutexHold(const MutexHold&) = delete;
  MutexHold& operator=(const MutexHold&) = delete;

 private:
  HANDLE m_mutex;
  bool m_owned = false;
};
