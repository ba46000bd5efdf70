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

namespace {

bool Take(HANDLE mutex) {
  if (!mutex) return false;
  const DWORD result = WaitForSingleObject(mutex, INFINITE);
  // An abandoned mutex is owned all the same.
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

}  // namespace

CommLock::CommLock(HANDLE mutex, HANDLE line)
    : m_mutex(mutex), m_line(line), m_owned(false), m_lineOwned(Take(line)) {
  m_owned = Take(m_mutex);
  ++t_depth;
}

CommLock::~CommLock() {
  if (m_owned) ReleaseMutex(m_mutex);
  if (m_lineOwned) ReleaseMutex(m_line);
  if (--t_depth == 0 && t_pending) ShowPending();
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
