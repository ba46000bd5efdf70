#include "TPlotra.h"

#include "PumpMessages.h"
#include "ViewTable.h"

TPlotra::TPlotra() : m_pWorker(new k_PlotraManager)
{
    m_pWorker->Start();
}

TPlotra::~TPlotra()
{
    if (m_pWorker)
        closeAllAndStop(false);
}

void TPlotra::Shutdown()
{
    if (m_pWorker)
        closeAllAndStop(true);
}

void TPlotra::closeAllAndStop(bool pump)
{
    m_pWorker->Resume();
    for (uint16_t h = 1; h < kViewTableSize; ++h)
        Close(h);
    m_pWorker->Resume();
    m_pWorker->TerminateRequest();
    if (pump) {
        while (m_pWorker->GetStatus() != k_PlotraManager::Finished && !m_pWorker->WaitForExit(5))
            PumpMessages();
    }
    m_pWorker->WaitForExit();
    // Records the worker did not reach are released; their callers fail.
    m_pWorker->Stack().Clear();
    delete m_pWorker;
    m_pWorker = nullptr;
}

void TPlotra::ShutdownForUnload()
{
    if (!m_pWorker)
        return;
    m_pWorker->StopForUnload();
    delete m_pWorker;
    m_pWorker = nullptr;
}

bool TPlotra::Submit(uint32_t code, t_command* record, bool wait)
{
    if (!m_pWorker) {
        ReleaseCommandRecord(code, record);
        return false;
    }
    // A caller on the worker thread never waits: nobody else would run the record.
    if (wait && m_pWorker->IsWorkerThread())
        wait = false;
    CommandDone done;
    record->done = wait ? &done : nullptr;
    t_stackobject item;
    item.pObject = record;
    item.code = code;
    if (!m_pWorker->Stack().Push(item)) {
        ReleaseCommandRecord(code, record);
        return false;
    }
    return wait ? done.Wait() : true;
}

uint16_t TPlotra::GetType(uint16_t handle)
{
    ViewTableLock lock;
    return ViewTable::Instance().IsValid(handle) ? ViewTable::Instance().Type(handle) : 0;
}

bool TPlotra::Close(uint16_t handle)
{
    bool hasView;
    {
        ViewTableLock lock;
        if (!ViewTable::Instance().IsValid(handle))
            return false;
        hasView = ViewTable::Instance().View(handle) != nullptr;
    }
    if (hasView) {
        bool running = m_pWorker && m_pWorker->GetStatus() == k_PlotraManager::Running;
        if (running && !m_pWorker->IsWorkerThread()) {
            auto* record = new t_cmdClose;
            record->handle = handle;
            Submit(CMD_CLOSEANDREMOVE, record, true);
        } else if (m_pWorker) {
            // Shutdown, or a view's own menu on the worker: destroy it here.
            m_pWorker->CloseViewHere(handle);
        }
    }
    ViewTableLock lock;
    if (!ViewTable::Instance().AnyInUse() && m_pWorker)
        m_pWorker->Stack().Clear();
    return true;
}
