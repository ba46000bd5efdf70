// TPlotra: the one API manager behind the exported view interface. It owns
// the worker thread and its queue; the view table is shared with the worker.
#pragma once

#include "PlotraExport.h"
#include "PlotraManager.h"

#include <cstdint>

class PLOTRA_API TPlotra {
public:
    // Creates the worker with its queue and starts its thread.
    TPlotra();
    // Without a prior Shutdown: closes every view, stops the worker and waits
    // for its end without pumping messages.
    virtual ~TPlotra();
    virtual void Reserved() {}

    TPlotra(const TPlotra&) = delete;
    TPlotra& operator=(const TPlotra&) = delete;

    // Closes every view through the worker, stops it and waits for its end,
    // pumping the caller's messages meanwhile. Not for the loader lock.
    void Shutdown();
    // The unload path under the loader lock (see k_PlotraManager::StopForUnload).
    void ShutdownForUnload();

    bool Close(uint16_t handle);
    uint16_t GetType(uint16_t handle);

    // Pushes a record; when `done` is set, waits until the worker (or a clear
    // of the queue) finishes it. False when the record could not be queued
    // (it is then released) or, for a waiting call, when it never ran.
    bool Submit(uint32_t code, t_command* record, bool wait);

    k_PlotraManager* Worker() { return m_pWorker; }

protected:
    void closeAllAndStop(bool pump);

    k_PlotraManager* m_pWorker = nullptr;
};
