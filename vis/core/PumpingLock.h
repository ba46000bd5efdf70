// A recursive lock whose waiters sleep on a kernel event instead of spinning.
// A thread that waits with LockPumping serves its messages meanwhile, so a
// holder that sends to the waiter's windows goes on (see ViewTable). Taking
// a free lock costs no kernel call; only a contended release signals.
#pragma once

#include <windows.h>

#include <atomic>

class PumpingLock {
 public:
  PumpingLock();
  ~PumpingLock();
  PumpingLock(const PumpingLock&) = delete;
  PumpingLock& operator=(const PumpingLock&) = delete;

  void Lock() { lock(false); }
  void LockPumping() { lock(true); }
  void Unlock();

 private:
  void lock(bool pumping);
  bool tryAcquire(DWORD self);

  std::atomic<DWORD> m_owner{0};  // thread id of the holder, 0 = free
  int m_depth = 0;                // recursion depth, touched by the holder only
  std::atomic<long> m_waiters{0};
  HANDLE m_wake;  // auto-reset: one waiter tries again per release
};
