/*
 * Runs the virtual-style Run method of an object on a Windows thread and tracks its state. Start
 * hands the object to Execute, which stores the exit code and marks the thread finished. Stopping
 * is cooperative, through a flag that the running code has to look at; the destructor sets it and
 * waits without limit before closing the handle.
 */
#include <owl/thread.h>

#include <exception>
#include <process.h>

TThread::TThread() = default;

TThread::~TThread() {
  if (Handle) {
    if (GetStatus() == Running || GetStatus() == Suspended) {
      TerminationRequested = true;
      if (Status == Suspended) ::ResumeThread(Handle);
      ::WaitForSingleObject(Handle, INFINITE);
    }
    ::CloseHandle(Handle);
  }
}

unsigned __stdcall TThread::Execute(void* self) {
  auto* thread = static_cast<TThread*>(self);
  int result = -1;
  try {
    result = thread->Run();
  } catch (const std::exception& e) {
    ::OutputDebugStringA(e.what());
  } catch (...) {
    ::OutputDebugStringA("unknown exception in a thread");
  }
  thread->ExitCode = result;
  thread->Status = Finished;
  return unsigned(result);
}

HANDLE TThread::Start() {
  if (Handle) return nullptr;
  // Set before the thread exists, so a thread that ends at once cannot have its Finished
  // overwritten here.
  Status = Running;
  unsigned id = 0;
  Handle = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &TThread::Execute, this, 0, &id));
  if (!Handle) {
    Status = Invalid;
    return nullptr;
  }
  Id = id;
  return Handle;
}

DWORD TThread::Suspend() {
  if (!Handle || GetStatus() != Running) return DWORD(-1);
  DWORD n = ::SuspendThread(Handle);
  if (n != DWORD(-1)) Status = Suspended;
  return n;
}

DWORD TThread::Resume() {
  if (!Handle || Status != Suspended) return DWORD(-1);
  DWORD n = ::ResumeThread(Handle);
  // ResumeThread returns the previous suspend count: 1 means the thread runs now, 2 that one
  // suspension remains.
  if (n == 1) Status = Running;
  return n;
}

void TThread::Terminate() { TerminationRequested = true; }

DWORD TThread::WaitForExit(DWORD timeoutMs) {
  if (!Handle) return WAIT_OBJECT_0;
  return ::WaitForSingleObject(Handle, timeoutMs);
}

DWORD TThread::TerminateAndWait(DWORD timeoutMs) {
  Terminate();
  return WaitForExit(timeoutMs);
}

TThread::TStatus TThread::GetStatus() const {
  if (Status == Running && Handle) {
    DWORD code = 0;
    if (::GetExitCodeThread(Handle, &code) && code != STILL_ACTIVE) Status = Finished;
  }
  return Status;
}
