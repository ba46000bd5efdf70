// A log shared by two devices: the first writes lines from several threads
// without pause while the second starts its communication again and again,
// each time with the log past the limit. A start empties the log; afterwards
// it must be small and hold text only.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DevLog.h"

namespace fwtest {

struct SharedLogStarts {
  std::string error;  // the run could not be made
  int starts = 0;     // starts made
  int bad = 0;        // starts after which the log was past the limit or held a NUL byte
  std::string first;  // the first of them: its number, size and NUL bytes
};

// `writeLine` writes one line through the first device; `startSecond` opens
// the second device (starting its communication) and closes it again. Each
// start rewrites 25 MiB, so on a slow machine the run ends after `budgetMs`
// with fewer starts rather than outrun the test program's time.
inline SharedLogStarts RunSharedLogStarts(const std::string& logPath, int starts, DWORD budgetMs,
                                          const std::function<void()>& writeLine,
                                          const std::function<bool()>& startSecond) {
  SharedLogStarts run;
  HANDLE log =
      CreateFileA(logPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) {
    run.error = "the log cannot be opened";
    return run;
  }

  constexpr int kWriters = 4;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> begun[kWriters] = {}, ended[kWriters] = {};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      while (!stop) {
        ++begun[w];
        writeLine();
        ++ended[w];
      }
    });

  // Past the limit, and text only, so a NUL byte afterwards comes of the start.
  const std::string preset(static_cast<size_t>(devlog::kLogLimit) + 101, 'x');
  std::string content;
  const DWORD begin = GetTickCount();
  for (; run.starts < starts && GetTickCount() - begin < budgetMs; ++run.starts) {
    DWORD done = 0;
    SetFilePointer(log, 0, nullptr, FILE_BEGIN);
    if (!::WriteFile(log, preset.data(), static_cast<DWORD>(preset.size()), &done, nullptr) ||
        !SetEndOfFile(log) || !startSecond()) {
      run.error = "start " + std::to_string(run.starts) + " could not be made";
      break;
    }
    // Every line begun while the log was emptied has landed.
    uint64_t seen[kWriters];
    for (int w = 0; w < kWriters; ++w) seen[w] = begun[w];
    for (int w = 0; w < kWriters; ++w)
      while (ended[w] < seen[w]) std::this_thread::yield();

    LARGE_INTEGER size{};
    GetFileSizeEx(log, &size);
    content.resize(static_cast<size_t>(size.QuadPart));
    SetFilePointer(log, 0, nullptr, FILE_BEGIN);
    ::ReadFile(log, content.data(), static_cast<DWORD>(content.size()), &done, nullptr);
    content.resize(done);
    size_t nul = content.find('\0');
    if (size.QuadPart > devlog::kLogLimit || nul != std::string::npos) {
      if (!run.bad++)
        run.first = "start " + std::to_string(run.starts) + ": " + std::to_string(size.QuadPart) +
                    " bytes, " + std::to_string(std::count(content.begin(), content.end(), '\0')) +
                    " NUL bytes" +
                    (nul == std::string::npos ? "" : " from byte " + std::to_string(nul));
    }
  }

  stop = true;
  for (std::thread& t : writers) t.join();
  CloseHandle(log);
  return run;
}

}  // namespace fwtest
