// How the worker comes to the window system.
//
// The worker thread starts with the library, often while the host is still
// loading libraries. A library whose entry registers a window class (the
// common controls, the rich edit controls) waits there, holding the loader
// lock, for the window system's one-time set-up of the process; a worker that
// ran that set-up itself would wait in it for the loader lock, and neither
// thread would go on. So until the host's first command the worker makes no
// window-system or graphics call at all and loads nothing: it sleeps in a
// kernel wait. The thread that gives the first command, a host thread outside
// the loader lock, touches the display and loads the system images itself,
// then lets the worker in and waits until the worker has set up its own side.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

class WorkerStart {
 public:
  WorkerStart();
  ~WorkerStart();
  WorkerStart(const WorkerStart&) = delete;
  WorkerStart& operator=(const WorkerStart&) = delete;

  // On a thread that is about to give the worker a command (never the
  // worker): the first time, makes the display ready, lets the worker in and
  // waits, serving the caller's messages, until the worker has set up its
  // windows side; later at once. False when the worker takes no commands:
  // it stopped before the first one, or its thread `worker` ended.
  bool OpenForCommands(HANDLE worker);

  // On the worker: sleeps in a kernel wait until the first command's caller
  // lets it in (true) or `stop` is set first (false).
  bool WaitForFirstCommand(HANDLE stop);
  // On the worker, once it can run commands: the waiting callers go on.
  void Opened();

  // On the thread that stops the worker: true when the worker never came to
  // the window system and now never will; false when it did.
  bool CloseUnopened();

 private:
  enum State : int { Closed, Opening, Open, Stopped };

  std::atomic<int> m_state{Closed};
  std::mutex m_opening;       // the first caller opens; the others wait for it
  HANDLE m_letIn = nullptr;   // manual reset: set by the first caller
  HANDLE m_opened = nullptr;  // manual reset: set by the worker
};
