/*
 * Hands out view handles and guards the entries behind them with two levels of locking. Reserve
 * marks an entry as taken by its type word before a view exists, RemoveView frees it, and
 * ViewAccess holds the use lock of its handle for as long as it is in scope.
 */
#include "ViewTable.h"

ViewTable& ViewTable::Instance() {
  static ViewTable table;
  return table;
}

ViewTable::ViewTable() = default;

void ViewTable::Lock() { m_lock.Lock(); }

void ViewTable::LockPumping() { m_lock.LockPumping(); }

void ViewTable::Unlock() { m_lock.Unlock(); }

uint16_t ViewTable::Reserve(uint16_t type) {
  for (uint16_t h = 1; h < kViewTableSize; ++h) {
    if (m_entries[h].type == 0) {
      m_entries[h].type = type;
      m_entries[h].pObject = nullptr;
      return h;
    }
  }
  return 0;
}

bool ViewTable::AnyInUse() const {
  for (int h = 1; h < kViewTableSize; ++h)
    if (m_entries[h].type != 0) return true;
  return false;
}

void ViewTable::RemoveView(unsigned handle, k_VisBaseObject* view) {
  if (!InRange(handle)) return;
  LockPumping();
  // If the entry holds a different view by now, it is left alone.
  if (m_entries[handle].pObject == view) {
    m_entries[handle].pObject = nullptr;
    m_entries[handle].type = 0;
  }
  Unlock();
}

void ViewTable::LockUse(unsigned handle) {
  if (InRange(handle)) m_use[handle].LockPumping();
}

void ViewTable::UnlockUse(unsigned handle) {
  if (InRange(handle)) m_use[handle].Unlock();
}

ViewAccess::ViewAccess(unsigned handle) : m_handle(handle) {
  if (!ViewTable::InRange(handle)) return;
  ViewTable& table = ViewTable::Instance();
  table.LockUse(handle);
  m_locked = true;
  // Needed only to read the entry; it goes at the end of the constructor, while the use lock stays
  // until the destructor.
  ViewTableLock lock;
  m_view = table.View(handle);
  m_type = table.Type(handle);
}

ViewAccess::~ViewAccess() {
  if (m_locked) ViewTable::Instance().UnlockUse(m_handle);
}
