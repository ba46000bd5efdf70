// The communication log in the hands of another program: a viewer that locks
// the whole file while it reads, or one that maps it into memory. The device
// goes on with a bounded wait for the log; what could not be written is left
// out whole and counted in the log afterwards, and a log that cannot be
// emptied at a start is reported.
#include <string>
#include <thread>

#include "DevLog.h"
#include "FrameworkFixture.h"
#include "testing/MessageBoxWatcher.h"

using namespace fwtest;

namespace {

// Another handle on the log that locks all of it, from byte 0 to the end of
// the range, until it is let go or for `holdMs` at most.
class ForeignLock {
 public:
  ForeignLock(const std::string& path, bool exclusive, DWORD holdMs) {
    m_file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    m_letGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED at{};
    locked =
        m_file != INVALID_HANDLE_VALUE &&
        LockFileEx(m_file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &at);
    if (locked)
      m_release = std::thread([this, holdMs] {
        WaitForSingleObject(m_letGo, holdMs);
        OVERLAPPED from{};
        UnlockFileEx(m_file, 0, MAXDWORD, MAXDWORD, &from);
      });
  }
  ~ForeignLock() {
    SetEvent(m_letGo);
    if (m_release.joinable()) m_release.join();
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    CloseHandle(m_letGo);
  }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;

  bool locked = false;

 private:
  HANDLE m_file;
  HANDLE m_letGo;
  std::thread m_release;
};

constexpr DWORD kHoldMs = 3000;
// What a call may take beyond its time without the lock and the log's wait:
// the machine's noise.
constexpr DWORD kNoiseMs = 100;

// Milliseconds that `call` takes.
template <class Call>
DWORD Took(Call call) {
  const DWORD begin = GetTickCount();
  call();
  return GetTickCount() - begin;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void WritePresetLog(const std::string& path, int64_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << std::string(static_cast<size_t>(size), 'x');
}

int64_t SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

// A device starts, sets a value, polls and closes, each call while another
// handle holds a shared or an exclusive lock over the whole log (for up to
// 3 s): each call takes no longer than without the lock and the log's bounded
// wait. The lines of the locked rounds are left out, and the next line
// written says how many.
TEST_F(FrameworkTest, ALockedLogHoldsUpNoCallAndIsToldWhatWasLeftOut) {
  instrument->On("W SP 25.0", "OK");
  instrument->On("R ZC", "ZC 1234");
  builder.log();
  const std::string path = driverlib::LogPath();
  testing_ui::MessageBoxWatcher boxes;

  // Each call runs while the log is locked; the lock is let go when it returns.
  struct Round {
    const char* lock;  // "" for none
    DWORD start = 0, set = 0, poll = 0, close = 0;
  };
  Round rounds[] = {{""}, {"shared"}, {"exclusive"}};
  for (Round& round : rounds) {
    SCOPED_TRACE(round.lock);
    auto locked = [&](auto call) {
      std::unique_ptr<ForeignLock> lock;
      if (*round.lock) {
        lock = std::make_unique<ForeignLock>(path, std::string(round.lock) == "exclusive", kHoldMs);
        EXPECT_TRUE(lock->locked);
      }
      return Took(call);
    };
    TestDevice* d = nullptr;
    round.start = locked([&] { d = Open(); });
    ASSERT_TRUE(d);
    d->pollCommand = "R ZC";
    char reply[32];
    round.set = locked([&] { EXPECT_TRUE(DevCommand(handle, "W SP 25.0", reply, sizeof reply)); });
    round.poll = locked([&] { DevSupervisor(handle); });
    round.close = locked([&] { EXPECT_TRUE(DevClose(handle)); });
    handle = nullptr;
    printf("%-9s lock: start %lu ms, set %lu ms, poll %lu ms, close %lu ms\n",
           *round.lock ? round.lock : "no", round.start, round.set, round.poll, round.close);
  }
  // Each call writes one line: the start its header and the close its last
  // line on their own, the set and the poll theirs holding "TvlCommunic".
  // Beyond the call's own time without the lock, the line's wait at most, and
  // the machine's noise.
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.lock);
    EXPECT_LE(round.start, rounds[0].start + devlog::kWaitMs + kNoiseMs);
    EXPECT_LE(round.set, rounds[0].set + devlog::kWaitHoldingLineMs + kNoiseMs);
    EXPECT_LE(round.poll, rounds[0].poll + devlog::kWaitHoldingLineMs + kNoiseMs);
    EXPECT_LE(round.close, rounds[0].close + devlog::kWaitMs + kNoiseMs);
  }

  // Released: the next start says what the two locked rounds left out, four lines each.
  ASSERT_TRUE(Open());
  ASSERT_TRUE(DevClose(handle));
  handle = nullptr;
  const std::string log = ReadFile(path);
  EXPECT_EQ(log.find('\0'), std::string::npos);
  EXPECT_EQ(Count(log, "Log opened at"), 2u);
  EXPECT_EQ(Count(log, "Log closed at"), 2u);
  EXPECT_EQ(Count(log, "--- Poll "), 1u);
  EXPECT_EQ(Count(log, "--- User command "), 1u);
  EXPECT_NE(log.find(Crlf("05:06:07.089 --- *****   8 lines left out while the log file was "
                          "locked   *****\n\n\n*****   Log opened at")),
            std::string::npos)
      << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_TRUE(boxes.seen().empty());
}

// A start that finds the log past the limit and cannot empty it, because
// another handle maps it or locks it: the device starts all the same, and the
// failure is reported as a failure to open the log is. The log is emptied at
// the first start after the other handle lets go.
TEST_F(FrameworkTest, ALogThatCannotBeEmptiedAtAStartIsReported) {
  builder.log();
  const std::string path = driverlib::LogPath();
  struct Case {
    const char* what;
    int error;
  };
  const Case cases[] = {{"mapped", ERROR_USER_MAPPED_FILE}, {"locked", ERROR_LOCK_VIOLATION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WritePresetLog(path, devlog::kLogLimit + 101);
    testing_ui::MessageBoxWatcher boxes;
    DWORD took = 0;
    {
      HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      HANDLE mapping = nullptr;
      const void* view = nullptr;
      std::unique_ptr<ForeignLock> lock;
      if (std::string(c.what) == "mapped") {
        mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        ASSERT_TRUE(mapping);
        view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        ASSERT_TRUE(view);
      } else {
        lock = std::make_unique<ForeignLock>(path, true, kHoldMs);
        ASSERT_TRUE(lock->locked);
      }
      took = Took([&] { ASSERT_TRUE(Open()); });
      EXPECT_TRUE(boxes.waitFor(1));
      ASSERT_TRUE(DevClose(handle));
      handle = nullptr;
      if (view) UnmapViewOfFile(view);
      if (mapping) CloseHandle(mapping);
      CloseHandle(file);
    }
    printf("%s: the start took %lu ms with its box; the log is %lli bytes\n", c.what, took,
           static_cast<long long>(SizeOf(path)));
    EXPECT_EQ(boxes.seen().size(), 1u);
    for (const testing_ui::MessageBoxRecord& box : boxes.seen()) {
      EXPECT_EQ(box.caption, "Rheo 1");
      EXPECT_EQ(box.text, "Error " + std::to_string(c.error) +
                              " occurred while trying to empty the log file.");
    }
    EXPECT_GT(SizeOf(path), devlog::kLogLimit);

    ASSERT_TRUE(Open());
    EXPECT_LT(SizeOf(path), 4096);
    ASSERT_TRUE(DevClose(handle));
    handle = nullptr;
    EXPECT_LE(boxes.seen().size(), 1u);
  }
}

// The error file locked by another handle while a transaction fails: the
// report, made holding "TvlCommunic", waits no longer than such a line may;
// its line is left out, and the next report's line follows a note of it.
TEST_F(FrameworkTest, ALockedErrorFileHoldsUpNoReportAndIsToldWhatWasLeftOut) {
  host.errorSource = "Rheometer";
  host.errorText = "No answer";
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  d->SetModuleText(1, "V2.05");
  d->SetRetries(0);
  auto fail = [&] {
    DevInit(handle, 1);
    char reply[32];
    return Took([&] { EXPECT_FALSE(d->Communicate("R NONE", reply, sizeof reply, "GetNone", 0)); });
  };
  const DWORD unlocked = fail();
  DWORD locked = 0;
  {
    ForeignLock lock(driverlib::ErrorPath(), true, kHoldMs);
    ASSERT_TRUE(lock.locked);
    locked = fail();
  }
  fail();
  printf("a failed transaction: %lu ms, %lu ms with the error file locked\n", unlocked, locked);
  EXPECT_LE(locked, unlocked + devlog::kWaitHoldingLineMs + kNoiseMs);
  const std::string line =
      "04.03.2026 / 05:06:07.089 --- V1:V2.05 \tError 48010021: Fatal / Rheometer / No answer\n";
  EXPECT_EQ(ReadFile(driverlib::ErrorPath()),
            Crlf(line +
                 "04.03.2026 / 05:06:07.089 --- 1 line left out while the error file was "
                 "locked\n" +
                 line));
}
