// k_VisStack: the ring of command slots between the manager and the worker.
// Any number of threads push; the worker pops. One lock is held for the whole
// of each Push, Pop and Clear, so two pushers never take the same slot.
#pragma once

#include "CommandRecords.h"
#include "PlotraExport.h"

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

  // False (queue unchanged) when the slot at FillPos is occupied.
  bool Push(const t_stackobject& item);
  // False when the slot at FreePos is empty.
  bool Pop(t_stackobject& item);
  // Empties every slot; each record still queued is released and its
  // waiting caller is finished with a failure result. Positions go to 0.
  bool Clear();

  uint16_t Capacity() const { return m_capacity; }
  uint16_t FillPos() const;
  uint16_t FreePos() const;

 private:
  void dropAllLocked();

  uint16_t m_capacity;
  uint16_t m_FillPos = 0;
  uint16_t m_FreePos = 0;
  std::vector<t_stackobject> m_slots;
  mutable std::mutex m_lock;
};
