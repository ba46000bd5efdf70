#include "CommLock.h"

#include <vector>

namespace {

struct PendingBox {
  std::string text;
  std::string caption;
  UINT style;
};

// Plain thread-local words only: for a thread-local object with a destructor
// this runtime pins the library until the thread ends, so a host could not
// unload the driver while a thread that used it lives on.
thread_local int t_depth = 0;
thread_local std::vector<PendingBox>* t_pending = nullptr;

void ShowPending() {
  std::vector<PendingBox> boxes;
  boxes.swap(*t_pending);
  delete t_pending;
  t_pending = nullptr;
  for (const PendingBox& box : boxes)
    MessageBoxA(nullptr, box.text.c_str(), box.caption.c_str(), box.style);
}

}  // namespace

CommLock::CommLock(HANDLE mutex, HANDLE line)
    : m_mutex(mutex), m_line(line), m_owned(false), m_lineOwned(false) {
  TakeLineAndComm(line, mutex, &m_lineOwned, &m_owned);
  ++t_depth;
}

CommLock::~CommLock() {
  if (m_owned) ReleaseMutex(m_mutex);
  if (m_lineOwned) ReleaseMutex(m_line);
  if (--t_depth == 0 && t_pending) ShowPending();
}

void TakeLineAndComm(HANDLE line, HANDLE comm, bool* lineOwned, bool* commOwned) {
  HANDLE both[2];
  DWORD n = 0;
  if (line) both[n++] = line;
  if (comm) both[n++] = comm;
  *lineOwned = *commOwned = false;
  if (n == 0) return;
  // Both at once or neither: a thread that holds TvlCommunic and asks for this
  // device's line (a device relaying through this one) never waits for a
  // thread that holds the line and asks for TvlCommunic. An abandoned mutex
  // is owned all the same.
  const DWORD result = WaitForMultipleObjects(n, both, TRUE, INFINITE);
  const bool owned =
      result < WAIT_OBJECT_0 + n || (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + n);
  *lineOwned = owned && line;
  *commOwned = owned && comm;
}

bool CommLock::Held() { return t_depth > 0; }

void ShowMessageBoxOutsideLock(const std::string& text, const std::string& caption, UINT style) {
  if (t_depth > 0) {
    if (!t_pending) t_pending = new std::vector<PendingBox>;
    t_pending->push_back({text, caption, style});
    return;
  }
  MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
}
