#include "ViewTable.h"

#include "PumpMessages.h"

ViewTable& ViewTable::Instance()
{
    static ViewTable table;
    return table;
}

ViewTable::ViewTable() { InitializeCriticalSection(&m_cs); }

void ViewTable::Lock() { EnterCriticalSection(&m_cs); }

void ViewTable::LockPumping()
{
    while (!TryEnterCriticalSection(&m_cs)) {
        PumpMessages();
        Sleep(0);
    }
}

void ViewTable::Unlock() { LeaveCriticalSection(&m_cs); }

uint16_t ViewTable::Reserve(uint16_t type)
{
    for (uint16_t h = 1; h < kViewTableSize; ++h) {
        if (m_entries[h].type == 0) {
            m_entries[h].type = type;
            m_entries[h].pObject = nullptr;
            return h;
        }
    }
    return 0;
}

bool ViewTable::AnyInUse() const
{
    for (int h = 1; h < kViewTableSize; ++h)
        if (m_entries[h].type != 0)
            return true;
    return false;
}

void ViewTable::RemoveView(unsigned handle, k_VisBaseObject* view)
{
    if (!InRange(handle))
        return;
    LockPumping();
    if (m_entries[handle].pObject == view) {
        m_entries[handle].pObject = nullptr;
        m_entries[handle].type = 0;
    }
    Unlock();
}
