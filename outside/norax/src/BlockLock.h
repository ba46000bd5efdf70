// A lock owned by one thread at a time, taken recursively, with a bounded wait;
// unlike std::mutex an unlock from a thread that does not hold it is refused.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class OwnerLock {
 public:
  bool Lock(unsigned long timeoutMs) {
    std::unique_lock<std::mutex> guard(m_Mutex);
    auto self = std::this_thread::get_id();
    if (m_nDepth > 0 && m_Owner == self) {
      ++m_nDepth;
      return true;
    }
    if (!m_Free.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_nDepth == 0; }))
      return false;
    m_Owner = self;
    m_nDepth = 1;
    return true;
  }

  bool Unlock() {
    std::lock_guard<std::mutex> guard(m_Mutex);
    if (m_nDepth == 0 || m_Owner != std::this_thread::get_id()) return false;
    if (--m_nDepth == 0) m_Free.notify_all();
    return true;
  }

  // Not held by another thread.
  bool IsFreeForMe() const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_nDepth == 0 || m_Owner == std::this_thread::get_id();
  }

  bool IsLocked() const {
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_nDepth > 0;
  }

 private:
  mutable std::mutex m_Mutex;
  std::condition_variable m_Free;
  std::thread::id m_Owner;
  int m_nDepth = 0;
};
