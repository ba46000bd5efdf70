// k_PlotraManager: the worker thread that owns every view. It takes command
// records from its queue, runs at most six per pass, refreshes the shown
// views by their period, polls their layout dialogs and serves its windows,
// then waits up to 5 ms for the next command or message. Its thread is made
// by the host's first command (see WorkerStart.h).
#pragma once

#include "PlotraExport.h"
#include "VisStack.h"
#include "WorkerEntry.h"
#include "WorkerStart.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class PLOTRA_API k_PlotraManager {
 public:
  enum TStatus { Created, Running, Suspended, Finished, Invalid };

  static constexpr uint16_t kQueueSlots = 200;
  static constexpr int kCommandsPerPass = 6;
  static constexpr DWORD kPassSleepMs = 5;

  k_PlotraManager();
  // Asks the thread to leave its loop after the current pass; a thread not
  // made yet never will be.
  virtual void TerminateRequest();
  // The thread must have ended (or never been made) before destruction.
  virtual ~k_PlotraManager();
  // The thread body: passes until the terminate request; 0.
  virtual int Run();

  k_PlotraManager(const k_PlotraManager&) = delete;
  k_PlotraManager& operator=(const k_PlotraManager&) = delete;

  void Suspend();
  void Resume();
  TStatus GetStatus() const { return TStatus(m_status.load()); }
  bool IsWorkerThread() const { return GetCurrentThreadId() == m_threadId.load(); }
  DWORD ThreadId() const { return m_threadId.load(); }
  // Signalled when the thread has ended; null before the first command.
  HANDLE ThreadHandle() const { return m_start.Thread(); }
  // Waits for the thread's end; true when it ended within the time.
  bool WaitForExit(DWORD timeoutMs = INFINITE);

  // How the worker's thread ended at unload; its exit code says which.
  enum TUnloadEnd : DWORD {
    EndedItself = 0,          // closed its views, left its loop and ended
    EndedBeforeStart = 0xB5,  // unloaded before the thread reached the library
    EndedByForce = 0xF0,      // stuck outside the library's reach: ended by force
    NeverMade = 0x100,        // no command came: there was no thread (no exit code)
  };

  // Stops the worker from the library's unload, under the loader lock. The
  // worker closes every view on its own thread, leaves its loop and reports
  // that it has finished, pumping the caller's messages meanwhile; it
  // reports that as it leaves the library's code (WorkerEntry.h), and the
  // thread's end (which needs the loader lock) completes once the unload has
  // returned. A worker
  // that cannot finish in time is parked and ended by force. Without a
  // command there is no thread: nothing is ended, nothing waited for, and no
  // thread is made afterwards. Never hangs.
  TUnloadEnd StopForUnload();

  k_VisStack& Stack() { return m_stack; }

  // The worker thread's body (see WorkerEntry.h): runs the worker until it
  // is stopped; returns the event to signal on the way out at unload.
  HANDLE RunThread();

  // Before a thread other than the worker pushes a command: the first time
  // the worker's thread is made, and the caller waits until it can take
  // commands. False when the worker takes no commands (it was stopped).
  bool OpenForCommands();

  // One pass of the worker: up to six commands, then the periodic work for
  // every shown view. Returns the number of commands run.
  int ProcessCommandQueue();
  // The wait between passes: ends when a command is pushed, a message
  // arrives, the worker is asked to stop, or after kPassSleepMs.
  void WaitBetweenPasses();

  // Refresh rule of the periodic pass, safe across the wrap of the 32-bit
  // millisecond tick: -1 never, 0 or less every pass, else when at least
  // `period` ms have passed since `last`.
  static bool IsRefreshDue(uint32_t last, uint32_t now, int32_t period) {
    if (period == -1) return false;
    if (period <= 0) return true;
    return uint32_t(now - last) >= uint32_t(period);
  }

  // Runs one record at once on the calling thread (the worker's own waiting
  // calls, which nobody else would run), finishes and releases it.
  void RunNow(uint32_t code, t_command* record);

  // Destroys one view on the worker thread (close handler and unload).
  void CloseViewHere(uint16_t handle);

 private:
  void runHandler(uint32_t code, t_command* record);
  void ExecObjTrace(int phase, const t_command* record, uint32_t code);

  void ExecObjCREATE(t_command* r);
  void ExecObjEXECUTE(t_command* r);
  void ExecObjCLOSEANDREMOVE(t_command* r);
  void ExecObjSETNEWDATA(t_command* r);
  void ExecObjSETDIMENSION(t_command* r);
  void ExecObjSETRESOLUTION(t_command* r);
  void ExecObjADDMEASAPP(t_command* r);
  void ExecObjCALLBACK(t_command* r);
  void ExecObjSETVALUE(t_command* r);
  void ExecObjPRINT(t_command* r);
  void ExecObjSETVISUPDATEDATA(t_command* r);
  void ExecObjGETVALUE(t_command* r);

  k_VisStack m_stack{kQueueSlots};
  WorkerStart m_start{&PlotraWorkerEntry, this};
  std::atomic<DWORD> m_threadId{0};
  std::atomic<int> m_status{Created};
  std::atomic<bool> m_terminate{false};
  std::atomic<bool> m_unloading{false};  // the unload asks the worker to finish
  HANDLE m_entered = nullptr;            // manual reset: set by the thread in the library
  HANDLE m_stopRequest = nullptr;        // wakes the worker's waits for a stop or the unload
  HANDLE m_finished = nullptr;           // set by the worker as it ends at unload
  HANDLE m_parked = nullptr;             // set by the worker when it parks at unload
  HANDLE m_parkRequest = nullptr;        // set by the unloading thread when it gives up
  bool m_quitSeen = false;               // worker only: a WM_QUIT waits in its queue
};
