// The view table: 100 entries indexed by VisHandle (entry 0 never used).
// Host threads reserve entries; the worker stores and removes view objects.
// Every access goes through one recursive lock. The worker takes it with
// LockPumping, so a host thread that holds it while sending a message to a
// view window (which the worker dispatches) never deadlocks with it.
//
// Besides, every entry has a use lock (see ViewAccess): whoever calls into a
// view object holds it, the worker while it runs a command on the view or
// destroys it, a host thread while a direct operation runs. So a view is
// never destroyed, nor driven by two threads, while another thread uses it.
// Order: a use lock may be taken before the table lock, never after it.
#pragma once

#include "PlotraExport.h"
#include "PumpingLock.h"

#include <windows.h>

#include <cstdint>

class k_VisBaseObject;

constexpr int kViewTableSize = 100;

struct t_objentry {
  k_VisBaseObject* pObject = nullptr;  // null while the view does not exist
  uint16_t type = 0;                   // view type bit; 0 = entry free
};

class PLOTRA_API ViewTable {
 public:
  static ViewTable& Instance();

  // A handle is valid when it lies in 1..99 and its entry has a type word.
  static bool InRange(unsigned handle) { return handle >= 1 && handle < kViewTableSize; }

  void Lock();
  void LockPumping();  // for the worker thread: pumps its messages while it waits
  void Unlock();

  // The following expect the lock to be held by the caller.
  t_objentry& Entry(unsigned handle) { return m_entries[handle]; }
  bool IsValid(unsigned handle) const { return InRange(handle) && m_entries[handle].type != 0; }
  k_VisBaseObject* View(unsigned handle) const {
    return InRange(handle) ? m_entries[handle].pObject : nullptr;
  }
  uint16_t Type(unsigned handle) const { return InRange(handle) ? m_entries[handle].type : 0; }
  // First free entry from 1 to 99 gets the type written into it; 0 when all are taken.
  uint16_t Reserve(uint16_t type);
  bool AnyInUse() const;

  // Takes the lock itself: clears the entry of `view` (pointer and type) so
  // that no thread finds the view any more.
  void RemoveView(unsigned handle, k_VisBaseObject* view);

  // The use lock of one entry (1..99). Recursive; a waiting thread pumps its
  // messages, so a holder that sends to the waiter's windows goes on.
  void LockUse(unsigned handle);
  void UnlockUse(unsigned handle);

 private:
  ViewTable();
  PumpingLock m_lock;
  PumpingLock m_use[kViewTableSize];
  t_objentry m_entries[kViewTableSize];
};

// Holds the table lock for one scope.
class PLOTRA_API ViewTableLock {
 public:
  explicit ViewTableLock(bool pumping = false) {
    if (pumping)
      ViewTable::Instance().LockPumping();
    else
      ViewTable::Instance().Lock();
  }
  ~ViewTableLock() { ViewTable::Instance().Unlock(); }
  ViewTableLock(const ViewTableLock&) = delete;
  ViewTableLock& operator=(const ViewTableLock&) = delete;
};

// Holds the use lock of a handle for one scope and gives its view (null for a
// handle outside 1..99 or an entry without view). The view stays alive and is
// not driven by another thread until the object goes.
class PLOTRA_API ViewAccess {
 public:
  explicit ViewAccess(unsigned handle);
  ~ViewAccess();
  ViewAccess(const ViewAccess&) = delete;
  ViewAccess& operator=(const ViewAccess&) = delete;

  k_VisBaseObject* View() const { return m_view; }
  k_VisBaseObject* operator->() const { return m_view; }
  explicit operator bool() const { return m_view != nullptr; }
  // The entry's type word as it was when the lock was taken.
  uint16_t Type() const { return m_type; }

 private:
  unsigned m_handle;
  bool m_locked = false;
  k_VisBaseObject* m_view = nullptr;
  uint16_t m_type = 0;
};
