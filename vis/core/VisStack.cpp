/*
 * Queues command records in a fixed ring that owns each record from a successful Push until Pop or
 * Withdraw hands it back. A null pObject marks a free slot, which tells full from empty without a
 * counter: with capacity 3, three pushes bring m_FillPos back to 0, where the occupied slot
 * refuses a fourth.
 */
#include "VisStack.h"

#include "LibrarySettings.h"
#include "TraceLog.h"

#include <cstdio>

namespace {

std::string positionsText(uint16_t freePos, uint16_t fillPos) {
  char buf[64];
  snprintf(buf, sizeof buf, "FreePos: %u\nFillPos: %u\n", unsigned(freePos), unsigned(fillPos));
  return buf;
}

}  // namespace

// A capacity of 0 becomes 1, because the positions are taken modulo the capacity. m_slots is sized
// from m_capacity, so that member must stay declared first.
k_VisStack::k_VisStack(uint16_t capacity)
    : m_capacity(capacity ? capacity : 1),
      m_slots(m_capacity),
      m_pushed(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

k_VisStack::~k_VisStack() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    dropAllLocked();
  }
  if (m_pushed) CloseHandle(m_pushed);
}

bool k_VisStack::Push(const t_stackobject& item) {
  if (!item.pObject) return false;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_closed) return false;
  t_stackobject& slot = m_slots[m_FillPos];
  if (slot.pObject) return false;
  slot.pObject = item.pObject;
  slot.code = item.code;
  m_FillPos = uint16_t((m_FillPos + 1) % m_capacity);
  if (TraceStack)
    AppendToLog("\n***** " + LogClockText() + ": Stack Push\n" +
                positionsText(m_FreePos, m_FillPos));
  // Several pushes can merge into one signal of this auto-reset event, so the reader has to pop
  // until the ring is empty.
  if (m_pushed) SetEvent(m_pushed);
  return true;
}

bool k_VisStack::Pop(t_stackobject& item) {
  std::lock_guard<std::mutex> guard(m_lock);
  t_stackobject& slot = m_slots[m_FreePos];
  if (!slot.pObject) return false;
  if (TraceStack) AppendToLog("\nPop Start\n");
  item.pObject = slot.pObject;
  item.code = slot.code;
  slot.pObject = nullptr;
  slot.code = 0;
  m_FreePos = uint16_t((m_FreePos + 1) % m_capacity);
  if (TraceStack)
    AppendToLog("***** " + LogClockText() + ": Stack Pop\n" + positionsText(m_FreePos, m_FillPos));
  return true;
}

bool k_VisStack::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  dropAllLocked();
  return true;
}

void k_VisStack::Close() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_closed = true;
  dropAllLocked();
}

bool k_VisStack::IsClosed() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_closed;
}

// `record` must not be null, as free slots hold null. Emptying a middle slot would stop Pop at the
// gap and strand the records behind it, hence the replacement.
bool k_VisStack::Withdraw(const t_command* record, const CommandDone* done) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (t_stackobject& slot : m_slots) {
    // The done pointer tells the record from a later one at the same address.
    if (slot.pObject != record || slot.pObject->done != done) continue;
    // Code 0 has no handler: the worker releases the stand-in unrun.
    slot.pObject = new t_command;
    slot.code = 0;
    return true;
  }
  return false;
}

// Needs m_lock held by the caller. `done` is read before the release, which may end the record.
void k_VisStack::dropAllLocked() {
  m_FillPos = 0;
  m_FreePos = 0;
  for (t_stackobject& slot : m_slots) {
    if (!slot.pObject) continue;
    t_command* record = slot.pObject;
    slot.pObject = nullptr;
    // The caller waiting on this record is released, told that it never ran.
    if (record->done) record->done->Finish(false);
    ReleaseCommandRecord(slot.code, record);
    slot.code = 0;
  }
}

uint16_t k_VisStack::FillPos() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_FillPos;
}

uint16_t k_VisStack::FreePos() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_FreePos;
}
