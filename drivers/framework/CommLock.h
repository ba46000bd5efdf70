// Holding "TvlCommunic" (system-wide, re-entrant for the owning thread) and
// the message boxes that must wait until it is released.
//
// An error box shown while the mutex is held would stall every driver of
// every process until the user answers it, so a box asked for inside a hold
// is kept and shown when the thread's outermost hold ends.
#pragma once

#include <windows.h>

#include <string>

class CommLock {
 public:
  explicit CommLock(HANDLE mutex);
  ~CommLock();
  CommLock(const CommLock&) = delete;
  CommLock& operator=(const CommLock&) = delete;

  // True while the calling thread holds the mutex through a CommLock.
  static bool Held();

 private:
  HANDLE m_mutex;
  bool m_owned;
};

// Shows the box now, or after the outermost CommLock of this thread ends.
void ShowMessageBoxOutsideLock(const std::string& text, const std::string& caption, UINT style);
