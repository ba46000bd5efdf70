// The done flag of a waiting caller. The caller keeps it on its stack, points
// the command record at it, pushes the record and waits; the worker (or the
// queue when it drops the record) finishes it exactly once.
#pragma once

#include <windows.h>

#include <atomic>

class CommandDone {
 public:
  CommandDone();
  CommandDone(const CommandDone&) = delete;
  CommandDone& operator=(const CommandDone&) = delete;

  // Called by the worker after the command ran (ok = true) or by the queue
  // when the record is dropped unrun (ok = false). After the call returns
  // the finisher no longer touches this object.
  void Finish(bool ok);

  // Pumps the calling thread's messages until Finish has run; returns its ok.
  bool Wait();

  bool IsDone() const { return m_state.load(std::memory_order_acquire) == kDone; }

 private:
  enum : int { kPending = 0, kFinishing = 1, kDone = 2 };
  std::atomic<int> m_state{kPending};
  bool m_ok = false;
  HANDLE m_wake;  // manual-reset event of the waiting thread
};
