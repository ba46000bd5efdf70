#include "testing/MessageBoxWatcher.h"

#include <algorithm>
#include <cstring>

#include "testing/UiDriver.h"

namespace testing_ui {
namespace {

// Control ids of the system message box: the text and the icon.
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxIconId = 0x0440;

struct Scan {
  std::vector<HWND> boxes;
};

// The text of a box's window, or false while its thread does not answer in time (a busy machine):
// the box is then read again on a later scan rather than recorded with an empty text.
bool readText(HWND hwnd, std::string& text) {
  char buf[4096] = {};
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf),
                           SMTO_ABORTIFHUNG, 2000, &len))
    return false;
  text.assign(buf, strnlen(buf, sizeof buf));
  return true;
}

BOOL CALLBACK collect(HWND hwnd, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId()) reinterpret_cast<Scan*>(lp)->boxes.push_back(hwnd);
  return TRUE;
}

}  // namespace

MessageBoxWatcher::MessageBoxWatcher(int answer) : answer_(answer) {
  thread_ = std::thread([this] { run(); });
}

MessageBoxWatcher::~MessageBoxWatcher() {
  stop_ = true;
  thread_.join();
}

bool MessageBoxWatcher::isMessageBox(HWND hwnd) {
  return className(hwnd) == "#32770" && GetDlgItem(hwnd, kBoxTextId) != nullptr &&
         GetDlgItem(hwnd, kBoxIconId) != nullptr && IsWindowVisible(hwnd);
}

void MessageBoxWatcher::run() {
  while (!stop_) {
    Scan scan;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&scan));
    for (HWND hwnd : scan.boxes) {
      if (!isMessageBox(hwnd)) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(answered_.begin(), answered_.end(), hwnd) != answered_.end()) continue;
      }
      // A box is read on the scan after the one that found it, once its initialisation (caption,
      // text, z-order) is complete.
      if (std::find(pending_.begin(), pending_.end(), hwnd) == pending_.end()) {
        pending_.push_back(hwnd);
        continue;
      }
      MessageBoxRecord rec;
      if (!readText(hwnd, rec.caption) || !readText(GetDlgItem(hwnd, kBoxTextId), rec.text))
        continue;
      pending_.erase(std::find(pending_.begin(), pending_.end(), hwnd));
      int id = answer_;
      if (!GetDlgItem(hwnd, id)) id = GetDlgItem(hwnd, IDOK) ? IDOK : IDCANCEL;
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answered_.push_back(hwnd);
        seen_.push_back(rec);
      }
      changed_.notify_all();
    }
    // Forget handles that are gone: Windows reuses handle values.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto gone = [](HWND h) { return !IsWindow(h); };
      answered_.erase(std::remove_if(answered_.begin(), answered_.end(), gone), answered_.end());
      pending_.erase(std::remove_if(pending_.begin(), pending_.end(), gone), pending_.end());
    }
    Sleep(20);
  }
}

std::vector<MessageBoxRecord> MessageBoxWatcher::seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

bool MessageBoxWatcher::waitFor(size_t count, DWORD timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return seen_.size() >= count; });
}

void MessageBoxWatcher::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  seen_.clear();
}

}  // namespace testing_ui
