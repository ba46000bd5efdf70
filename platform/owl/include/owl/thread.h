// TThread: a thread running the virtual Run. Start it, ask it to stop with
// Terminate (Run polls ShouldTerminate), and wait for it with WaitForExit.
// Windows created inside Run belong to this thread; Run must pump their messages.
#pragma once

#include <owl/defs.h>

#include <atomic>

class TThread {
 public:
  enum TStatus { Created, Running, Suspended, Finished, Invalid };

  TThread();
  // Waits for a running thread to finish (after asking it to terminate).
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Run on a new thread; returns its handle, null when it could not start
  // or was started before.
  HANDLE Start();
  DWORD Suspend();
  DWORD Resume();
  // Asks Run to stop: ShouldTerminate becomes true.
  virtual void Terminate();
  // Waits at most timeoutMs (INFINITE to wait); returns WAIT_OBJECT_0 when the
  // thread has finished, WAIT_TIMEOUT otherwise.
  DWORD WaitForExit(DWORD timeoutMs = INFINITE);
  DWORD TerminateAndWait(DWORD timeoutMs = INFINITE);
  // The recorded status; a running thread is checked against the system (it
  // runs while its exit code is STILL_ACTIVE).
  TStatus GetStatus() const;
  // Run's return value once the thread has finished.
  int GetExitCode() const { return ExitCode; }
  HANDLE GetHandle() const { return Handle; }
  DWORD GetId() const { return Id; }

 protected:
  virtual int Run() = 0;
  bool ShouldTerminate() const { return TerminationRequested; }

 private:
  static unsigned __stdcall Execute(void* self);
  HANDLE Handle = nullptr;
  DWORD Id = 0;
  mutable std::atomic<TStatus> Status{Created};
  std::atomic<bool> TerminationRequested{false};
  std::atomic<int> ExitCode{0};
};
