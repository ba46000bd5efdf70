#pragma once
// Answers message boxes raised on any thread of the test process and records what they said,
// so that a box on a worker thread neither hangs the suite nor goes unnoticed.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_ui {

struct MessageBoxRecord {
  std::string caption;
  std::string text;
  // No top-most flag: Wine's message box does not carry WS_EX_TOPMOST for MB_TOPMOST.
};

class MessageBoxWatcher {
 public:
  // `answer` is the button id pressed on each box (IDOK, IDYES, IDCANCEL...); when the box lacks
  // it, the box is closed with IDCANCEL.
  explicit MessageBoxWatcher(int answer = IDOK);
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  void setAnswer(int answer) { answer_ = answer; }
  std::vector<MessageBoxRecord> seen() const;
  // Waits until at least `count` boxes have been answered; false on time-out.
  bool waitFor(size_t count, DWORD timeoutMs = 5000) const;
  void clear();

 private:
  void run();
  static bool isMessageBox(HWND hwnd);

  std::atomic<int> answer_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<MessageBoxRecord> seen_;
  std::vector<HWND> answered_;
  std::vector<HWND> pending_;  // seen once, read on the next scan (watcher thread only)
  std::thread thread_;
};

}  // namespace testing_ui
