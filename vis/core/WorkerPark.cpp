/*
 * Lets the unloading thread stop the worker inside a library wait: LibraryWait adds the request
 * event to the handles, and its signal leads to ParkWorker, which doesn't return.
 */
#include "WorkerPark.h"

#include "PumpMessages.h"
#include "WorkerMessageBox.h"

#include <atomic>
#include <vector>

namespace {

std::atomic<HANDLE> g_request{nullptr};
std::atomic<HANDLE> g_parked{nullptr};

}  // namespace

void SetWorkerParkEvents(HANDLE request, HANDLE parked) {
  // Stored first, so a worker that sees the request also finds the event to answer with.
  g_parked = parked;
  g_request = request;
}

bool WorkerParkRequested() {
  HANDLE request = g_request.load();
  return request && IsWorkerThread() && WaitForSingleObject(request, 0) == WAIT_OBJECT_0;
}

void ParkWorker() {
  // Whatever this thread holds stays held: the library that owns it is going.
  HANDLE parked = g_parked.load();
  if (parked) SetEvent(parked);
  for (;;) Sleep(INFINITE);
}

DWORD LibraryWait(DWORD count, const HANDLE* handles, DWORD timeoutMs) {
  HANDLE request = g_request.load();
  if (!request || !IsWorkerThread()) return WaitPumping(count, handles, timeoutMs);
  std::vector<HANDLE> all(handles, handles + count);
  all.push_back(request);
  DWORD r = WaitPumping(count + 1, all.data(), timeoutMs);
  // The request sits last, so the caller's handle indexes keep their meaning.
  if (r == WAIT_OBJECT_0 + count) ParkWorker();
  return r;
}
