// k_VisStack: the ring of command slots between the manager and the worker.
// Any number of threads push; the worker pops. One lock is held for the whole
// of each Push, Pop and Clear, so two pushers never take the same slot.
#pragma once

#include "CommandRecords.h"
#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

// One queue slot: the record (null = empty) and its command code.
class t_stackobject {
 public:
  virtual ~t_stackobject() = default;
  t_command* pObject = nullptr;
  uint32_t code = 0;
};

class PLOTRA_API k_VisStack {
 public:
  explicit k_VisStack(uint16_t capacity);
  // Records still queued are released and their waiting callers finished
  // with a failure result.
  ~k_VisStack();
  k_VisStack(const k_VisStack&) = delete;
  k_VisStack& operator=(const k_VisStack&) = delete;

  // False (queue unchanged) when the slot at FillPos is occupied or the
  // queue is closed. The check and the push are one step under the lock.
  bool Push(const t_stackobject& item);
  // False when the slot at FreePos is empty.
  bool Pop(t_stackobject& item);
  // Empties every slot; each record still queued is released and its
  // waiting caller is finished with a failure result. Positions go to 0.
  bool Clear();
  // As Clear, and every later Push fails: the worker is gone or going, so
  // nothing pushed now would ever run.
  void Close();
  bool IsClosed() const;
  // Takes a waiting caller's record that is still queued back out (it will
  // not run; the caller owns it again). Its slot keeps an empty record that
  // the worker passes over, so the ring stays in order. False when it is no
  // longer queued (it ran, runs, or was finished by a clear).
  bool Withdraw(const t_command* record, const CommandDone* done);

  // Set by every Push: the worker's idle wait ends on it.
  HANDLE PushedEvent() const { return m_pushed; }

  uint16_t Capacity() const { return m_capacity; }
  uint16_t FillPos() const;
  uint16_t FreePos() const;

 private:
  void dropAllLocked();

  uint16_t m_capacity;
  uint16_t m_FillPos = 0;
  uint16_t m_FreePos = 0;
  std::vector<t_stackobject> m_slots;
  bool m_closed = false;
  HANDLE m_pushed;  // auto-reset
  mutable std::mutex m_lock;
};
