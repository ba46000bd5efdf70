// Holding "TvlCommunic" (system-wide, re-entrant for the owning thread),
// taken together with the device's own hold of its line, and the message boxes that
// must wait until they are released.
//
// An error box shown while the mutex is held would stall every driver of
// every process until the user answers it, so a box asked for inside a hold
// is kept and shown when the thread's outermost hold ends.
#pragma once

#include <windows.h>

#include <string>

class CommLock {
 public:
  // `line`: the device's own hold of its line, taken together with `mutex`
  // (null: none);
  // `mutex` null holds the device's line alone (a sequence on the device's
  // own port that need not keep other devices' exchanges waiting).
  CommLock(HANDLE mutex, HANDLE line);
  ~CommLock();
  CommLock(const CommLock&) = delete;
  CommLock& operator=(const CommLock&) = delete;

  // True while the calling thread holds the mutex through a CommLock.
  static bool Held();

 private:
  HANDLE m_mutex, m_line;
  bool m_owned, m_lineOwned;
};

// Takes the device's line and TvlCommunic together (either may be null), as
// CommLock does; says which are owned.
void TakeLineAndComm(HANDLE line, HANDLE comm, bool* lineOwned, bool* commOwned);

// Shows the box now, or after the outermost CommLock of this thread ends.
void ShowMessageBoxOutsideLock(const std::string& text, const std::string& caption, UINT style);
