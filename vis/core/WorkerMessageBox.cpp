#include "WorkerMessageBox.h"

#include <atomic>
#include <string>

namespace {

std::atomic<DWORD> workerThreadId{0};

struct BoxRequest {
  std::string text;
  std::string caption;
  UINT flags;
  HMODULE self;  // keeps the library loaded while the box is open
};

DWORD WINAPI boxThread(void* p) {
  BoxRequest* request = static_cast<BoxRequest*>(p);
  MessageBoxA(nullptr, request->text.c_str(), request->caption.c_str(), request->flags);
  HMODULE self = request->self;
  delete request;
  // Drops the reference taken for this thread without returning into code
  // that the release may unload.
  if (self) FreeLibraryAndExitThread(self, 0);
  return 0;
}

}  // namespace

void SetWorkerThreadId(DWORD id) { workerThreadId.store(id); }

void ClearWorkerThreadId(DWORD id) { workerThreadId.compare_exchange_strong(id, 0); }

bool IsWorkerThread() {
  DWORD id = workerThreadId.load();
  return id != 0 && id == GetCurrentThreadId();
}

int ShowLibraryMessageBox(const char* text, const char* caption, UINT flags) {
  if (!IsWorkerThread()) return MessageBoxA(nullptr, text, caption, flags);

  auto* request = new BoxRequest{text ? text : "", caption ? caption : "", flags, nullptr};
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&boxThread),
                     &request->self);
  HANDLE thread = CreateThread(nullptr, 0, boxThread, request, 0, nullptr);
  if (!thread) {
    // No thread for the box: show it here rather than lose it.
    HMODULE self = request->self;
    delete request;
    if (self) FreeLibrary(self);
    return MessageBoxA(nullptr, text, caption, flags);
  }
  CloseHandle(thread);
  return IDOK;
}
