// How the worker comes to the window system.
//
// The library is often loaded while the host is still loading libraries. A
// library whose entry registers a window class (the common controls, the
// rich edit controls) waits there, holding the loader lock, for the window
// system's one-time set-up of the process; a worker that ran that set-up
// itself would wait in it for the loader lock, and neither thread would go
// on. And many hosts load the library only to look at it (a plug-in scan, a
// version query) and unload it again. So the worker's thread does not exist
// until the host's first command: the thread that gives it, a host thread
// outside the loader lock, touches the display and loads the system images
// itself, then makes the worker's thread and waits until the worker has set
// up its own side. A library that never had a command has no thread to end.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

class WorkerStart {
 public:
  // `body` is the worker thread's function, called with `argument`.
  WorkerStart(LPTHREAD_START_ROUTINE body, void* argument);
  // The thread must have ended (or never been made) before destruction.
  ~WorkerStart();
  WorkerStart(const WorkerStart&) = delete;
  WorkerStart& operator=(const WorkerStart&) = delete;

  // On a thread that is about to give the worker a command (never the
  // worker): the first time, makes the display ready, makes the worker's
  // thread and waits, serving the caller's messages, until the worker has
  // set up its windows side; later at once. Of callers that come at once,
  // one makes the thread and the others wait with it. False when the worker
  // takes no commands: it was stopped first, its thread could not be made
  // (a later command tries again) or it ended.
  bool OpenForCommands();

  // On the worker, once it can run commands: the waiting callers go on.
  void Opened();

  // On the thread that stops the worker: from here on no thread is made.
  // Returns the worker's thread, null when none was made.
  HANDLE Close();

  // The worker's thread; null until the first command has made it.
  HANDLE Thread() const { return m_thread.load(); }

 private:
  enum State : int { Closed, Opening, Open, Stopped };

  LPTHREAD_START_ROUTINE m_body;
  void* m_argument;
  std::atomic<int> m_state{Closed};
  std::atomic<HANDLE> m_thread{nullptr};
  std::mutex m_opening;       // the first caller makes the thread; the others wait for it
  HANDLE m_opened = nullptr;  // manual reset: set by the worker
};
