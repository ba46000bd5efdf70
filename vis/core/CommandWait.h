// The done flag of a waiting caller. The caller keeps it on its stack, points
// the command record at it, pushes the record and waits; the worker (or the
// queue when it drops the record) finishes it exactly once.
#pragma once

#include <windows.h>

#include <atomic>

class CommandDone {
 public:
  CommandDone();
  ~CommandDone();
  CommandDone(const CommandDone&) = delete;
  CommandDone& operator=(const CommandDone&) = delete;

  // Called by the worker after the command ran (ok = true) or by the queue
  // when the record is dropped unrun (ok = false). After the call returns
  // the finisher no longer touches this object.
  void Finish(bool ok);

  // Pumps the calling thread's messages until Finish has run (true), or
  // until `stop` is signalled or `timeoutMs` has passed (false). A caller that
  // returns without Finish must make sure nobody finishes this object later.
  bool WaitFor(HANDLE stop, DWORD timeoutMs);
  // Waits for Finish without end; returns its ok.
  bool Wait() { return WaitFor(nullptr, INFINITE) && Ok(); }

  bool IsDone() const { return m_state.load(std::memory_order_acquire) == kDone; }
  bool Ok() const { return IsDone() && m_ok; }

 private:
  enum : int { kPending = 0, kFinishing = 1, kDone = 2 };
  std::atomic<int> m_state{kPending};
  bool m_ok = false;
  HANDLE m_wake;  // manual-reset event, borrowed from a pool for this wait
};
