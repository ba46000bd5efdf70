// The view table: 100 entries indexed by VisHandle (entry 0 never used).
// Host threads reserve entries; the worker stores and removes view objects.
// Every access goes through one recursive lock. The worker takes it with
// LockPumping, so a host thread that holds it while sending a message to a
// view window (which the worker dispatches) never deadlocks with it.
#pragma once

#include "PlotraExport.h"

#include <windows.h>

#include <cstdint>

class k_VisBaseObject;

constexpr int kViewTableSize = 100;

struct t_objentry {
    k_VisBaseObject* pObject = nullptr; // null while the view does not exist
    uint16_t type = 0;                  // view type bit; 0 = entry free
};

class PLOTRA_API ViewTable {
public:
    static ViewTable& Instance();

    // A handle is valid when it lies in 1..99 and its entry has a type word.
    static bool InRange(unsigned handle) { return handle >= 1 && handle < kViewTableSize; }

    void Lock();
    void LockPumping(); // for the worker thread: pumps its messages while it waits
    void Unlock();

    // The following expect the lock to be held by the caller.
    t_objentry& Entry(unsigned handle) { return m_entries[handle]; }
    bool IsValid(unsigned handle) const { return InRange(handle) && m_entries[handle].type != 0; }
    k_VisBaseObject* View(unsigned handle) const { return InRange(handle) ? m_entries[handle].pObject : nullptr; }
    uint16_t Type(unsigned handle) const { return InRange(handle) ? m_entries[handle].type : 0; }
    // First free entry from 1 to 99 gets the type written into it; 0 when all are taken.
    uint16_t Reserve(uint16_t type);
    bool AnyInUse() const;

    // Takes the lock itself: clears the entry of `view` (pointer and type) so
    // that no thread finds the view any more.
    void RemoveView(unsigned handle, k_VisBaseObject* view);

private:
    ViewTable();
    CRITICAL_SECTION m_cs;
    t_objentry m_entries[kViewTableSize];
};

// Holds the table lock for one scope.
class PLOTRA_API ViewTableLock {
public:
    explicit ViewTableLock(bool pumping = false)
    {
        if (pumping)
            ViewTable::Instance().LockPumping();
        else
            ViewTable::Instance().Lock();
    }
    ~ViewTableLock() { ViewTable::Instance().Unlock(); }
    ViewTableLock(const ViewTableLock&) = delete;
    ViewTableLock& operator=(const ViewTableLock&) = delete;
};
