// One communication log, two host processes, two names of the log's folder:
// this process writes the log from several threads through the folder's own
// name, a second process (driver_log_starter) starts a device through another
// name each time the log is past its limit. Whatever the name, it is one file
// and one lock: no start may leave the log past the limit or with a hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DriverApi.h"
#include "DriverLibrary.h"
#include "DriverWindowsHost.h"
#include "FrameworkFixture.h"
#include "SharedLogStarts.h"
#include "testing/MessageBoxWatcher.h"

namespace {

constexpr DWORD kWaitMs = 10000;

// Waits until `holds` is true, at most `ms`.
template <class Condition>
bool WaitFor(Condition holds, DWORD ms = kWaitMs) {
  const DWORD begin = GetTickCount();
  while (!holds()) {
    if (GetTickCount() - begin > ms) return false;
    Sleep(5);
  }
  return true;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// `folder` + `name`, the folder with or without its closing backslash.
std::string In(const std::string& folder, const std::string& name) {
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

// Two more names of a folder in the Wine prefix: a symbolic link beside it and
// a drive letter (a link in the prefix's "dosdevices"). A Wine process may
// start the system's own programs, so `ln` makes them and `rm` removes them
// again when the object goes.
class FolderLinks {
 public:
  explicit FolderLinks(const std::string& folder) {
    typedef char*(CDECL * UnixName)(const WCHAR*);
    auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) {
      error = "not under Wine";
      return;
    }
    const std::string target = Unix(unixName, folder), drives = Unix(unixName, "C:\\");
    const std::string driveC = "/dosdevices/c:/";
    if (target.empty() || drives.size() < driveC.size() ||
        drives.compare(drives.size() - driveC.size(), driveC.size(), driveC) != 0) {
      error = "no Unix names for the folder and the prefix";
      return;
    }

    link = folder.substr(0, folder.find_last_of('\\')) + "\\LinkToTheLogFolder";
    if (!Make(target, target.substr(0, target.find_last_of('/')) + "/LinkToTheLogFolder", link))
      return;
    const DWORD used = GetLogicalDrives();
    for (char letter = 'Y'; letter >= 'M' && drive.empty(); --letter) {
      const std::string root = std::string(1, letter) + ":\\";
      // A letter that shows this folder was left by a run that did not end: it is taken again.
      const bool leftOver = Exists(In(root, kMark));
      if (!leftOver && (used & (1u << (letter - 'A')) || Exists(root))) continue;
      const std::string entry =
          drives.substr(0, drives.size() - 3) + static_cast<char>(letter - 'A' + 'a') + ":";
      if (!Make(target, entry, root)) return;
      drive = root;
    }
    if (drive.empty()) error = "no free drive letter";
  }
  ~FolderLinks() {
    for (const auto& made : m_made) {
      Run("rm -f \"" + made.first + "\"");
      if (!WaitFor([&] { return !Exists(made.second); }))
        ADD_FAILURE() << made.first << " is left in the prefix";
    }
  }
  FolderLinks(const FolderLinks&) = delete;
  FolderLinks& operator=(const FolderLinks&) = delete;

  std::string error;
  std::string link;   // the link's Windows name
  std::string drive;  // "X:\"

 private:
  template <class UnixName>
  static std::string Unix(UnixName unixName, const std::string& path) {
    std::wstring wide(path.begin(), path.end());
    char* name = unixName(wide.c_str());
    if (!name) return std::string();
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    if (result.size() > 1 && result.back() == '/' && path.back() != '\\') result.pop_back();
    return result;
  }

  static bool Run(const std::string& command) {
    std::string line = command;
    const std::string program = "Z:\\bin\\" + command.substr(0, command.find(' '));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
      return false;
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    return true;
  }

  // Links `unixLink` to `target`; done when `windowsName` shows the folder.
  bool Make(const std::string& target, const std::string& unixLink,
            const std::string& windowsName) {
    if (!Run("ln -sfn \"" + target + "\" \"" + unixLink + "\"")) {
      error = "ln cannot be started";
      return false;
    }
    m_made.emplace_back(unixLink, windowsName);
    if (!WaitFor([&] { return Exists(In(windowsName, kMark)); })) {
      error = windowsName + " does not show the folder";
      return false;
    }
    return true;
  }

  std::vector<std::pair<std::string, std::string>> m_made;  // Unix link, Windows name

 public:
  static constexpr const char* kMark = "mark.txt";  // a file of the folder, to know it by
};

// The second host process, starting one device with the log on per Start(),
// or starting devices one after the other until it is ended (`loop`).
class Starter {
 public:
  Starter(const std::string& folder, const std::string& currentFolder, bool loop = false) {
    static int count = 0;
    const std::string prefix =
        "KandorLogStarter." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++count);
    m_go = CreateEventA(nullptr, FALSE, FALSE, (prefix + ".go").c_str());
    m_done = CreateEventA(nullptr, FALSE, FALSE, (prefix + ".done").c_str());
    m_quit = CreateEventA(nullptr, TRUE, FALSE, (prefix + ".quit").c_str());
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string program = self;
    program = program.substr(0, program.find_last_of("\\/") + 1) + "driver_log_starter.exe";
    // A backslash before a closing quote would escape it: it is doubled.
    const std::string argument = folder.back() == '\\' ? folder + '\\' : folder;
    std::string line = "\"" + program + "\" \"" + argument + "\" " + prefix + (loop ? " loop" : "");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       currentFolder.empty() ? nullptr : currentFolder.c_str(), &si, &pi)) {
      m_process = pi.hProcess;
      CloseHandle(pi.hThread);
    }
  }
  ~Starter() {
    if (m_process) {
      SetEvent(m_quit);
      if (WaitForSingleObject(m_process, kWaitMs) != WAIT_OBJECT_0) TerminateProcess(m_process, 9);
      CloseHandle(m_process);
    }
    for (HANDLE event : {m_go, m_done, m_quit}) CloseHandle(event);
  }
  Starter(const Starter&) = delete;
  Starter& operator=(const Starter&) = delete;

  bool Running() const { return m_process != nullptr; }

  // One start, done when the process says so; false when it failed or ended.
  bool Start() {
    SetEvent(m_go);
    return WaitDone();
  }
  bool WaitDone() {
    HANDLE waits[] = {m_done, m_process};
    return WaitForMultipleObjects(2, waits, FALSE, kWaitMs) == WAIT_OBJECT_0;
  }
  // Ends the process where it stands, as a crash or the task manager would.
  void Kill() {
    TerminateProcess(m_process, 9);
    WaitForSingleObject(m_process, kWaitMs);
  }

 private:
  HANDLE m_process = nullptr;
  HANDLE m_go, m_done, m_quit;
};

class LogNames : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string scratch = FullPath(testing_paths::scratchFolder(
        ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A long name, so that its short name differs.
    folder = scratch + "\\TheDriversLogFolder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    FILE* mark = fopen(In(folder, FolderLinks::kMark).c_str(), "w");
    ASSERT_TRUE(mark);
    fclose(mark);
    logPath = folder + "\\Fwtest.log";
    driverlib::SetFolder(folder);
    driverwindows::CreateLibraryWindows(GetModuleHandleA(nullptr));
    ASSERT_TRUE(DLLSetRemoteFunctions(&host.table()));
    descriptor = testing_devices::DescriptorBuilder().name("Writer").linkKind(2).log().build();
  }

  std::string ShortName() const {
    char name[MAX_PATH];
    DWORD length = GetShortPathNameA(folder.c_str(), name, sizeof name);
    return length > 0 && length < sizeof name ? std::string(name, length) : std::string();
  }

  std::string folder, logPath;
  testing_devices::RecordingRemoteTable host;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor;
};

TEST_F(LogNames, EveryNameOfTheFolderTakesTheSameLock) {
  const std::string shortName = ShortName();
  ASSERT_NE(shortName, "");
  ASSERT_NE(shortName, folder);
  FolderLinks links(folder);
  ASSERT_EQ(links.error, "");
  std::string upper = folder;
  CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  std::replace(upper.begin(), upper.end(), '\\', '/');

  struct Name {
    const char* what;
    std::string folder, currentFolder;
  };
  const Name names[] = {
      {"upper case and forward slashes", upper, ""},
      {"the \\\\?\\ prefix", "\\\\?\\" + folder, ""},
      {"its short name", shortName, ""},
      {"a link to it", links.link, ""},
      {"a second drive letter", links.drive, ""},
      {"a relative path through that drive letter", ".", links.drive},
  };

  DevHandle writer = DevOpen(descriptor.get(), 0);
  ASSERT_TRUE(writer);
  for (const Name& name : names) {
    SCOPED_TRACE(name.what);
    Starter starter(name.folder, name.currentFolder);
    ASSERT_TRUE(starter.Running());
    fwtest::SharedLogStarts run = fwtest::RunSharedLogStarts(
        logPath, 300, 8000,
        [&] {
          float seconds;
          DevGetTime(writer, &seconds);
        },
        [&] { return starter.Start(); });
    printf("%s: %i starts, %i bad\n", name.what, run.starts, run.bad);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.bad, 0) << "starts of " << run.starts
                          << " that left the log past the limit or with NUL bytes; the first at "
                          << run.first;
  }
  EXPECT_TRUE(DevClose(writer));
}

// A host ended while it starts a device (and so may hold the log's lock):
// the next start in this process takes the lock, and its lines reach the log.
TEST_F(LogNames, AHostEndedWhileItStartsLeavesTheLogToTheNext) {
  const std::string shortName = ShortName();
  ASSERT_NE(shortName, "");
  for (int round = 0; round < 9; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      Starter starter(shortName, "", true);
      ASSERT_TRUE(starter.Running());
      ASSERT_TRUE(starter.WaitDone());
      Sleep(round);  // a different moment of its start each round
      starter.Kill();
    }
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread next([&] {
      DevHandle device = DevOpen(descriptor.get(), 0);
      float seconds;
      if (device && DevGetTime(device, &seconds) && DevClose(device)) SetEvent(finished);
    });
    if (WaitForSingleObject(finished, kWaitMs) != WAIT_OBJECT_0) {
      // The lock is held for good: the start would never come back.
      next.detach();
      FAIL() << "the next start still waits after " << kWaitMs << " ms";
    }
    next.join();
    CloseHandle(finished);
    const std::string log = fwtest::ReadFile(logPath);
    const size_t opened = log.rfind("Log opened at");
    ASSERT_NE(opened, std::string::npos);
    EXPECT_NE(log.find("--- DevGetTime", opened), std::string::npos);
  }
}

// Two hosts starting at once on a log that does not exist yet: one creates it,
// the other opens what was created, and both headers are in it whole.
TEST_F(LogNames, TwoHostsCreateTheLogAtOnce) {
  Starter starter(ShortName(), "");
  ASSERT_TRUE(starter.Running());
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(DeleteFileA(logPath.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND);
    std::thread here([&] {
      DevHandle device = DevOpen(descriptor.get(), 0);
      EXPECT_TRUE(device && DevClose(device));
    });
    EXPECT_TRUE(starter.Start());
    here.join();
    const std::string log = fwtest::ReadFile(logPath);
    int headers = 0;
    for (size_t at = log.find("Log opened at"); at != std::string::npos;
         at = log.find("Log opened at", at + 1))
      ++headers;
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(log.find('\0'), std::string::npos);
  }
}

// A log folder that is missing: the start says so in a box and goes on, and
// the lines are skipped without creating anything.
TEST_F(LogNames, AMissingFolderIsReportedAndTheDeviceStillStarts) {
  const std::string missing = folder + "\\Missing";
  driverlib::SetFolder(missing);
  testing_ui::MessageBoxWatcher boxes;
  DevHandle device = DevOpen(descriptor.get(), 0);
  ASSERT_TRUE(device);
  int16_t messages = 0;
  DevSetValue(device, 15, &messages, 2);
  float seconds;
  EXPECT_TRUE(DevGetTime(device, &seconds));
  EXPECT_TRUE(DevClose(device));
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].caption, "Writer");
  EXPECT_EQ(boxes.seen()[0].text, "Error 3 occurred while trying to open the log file.");
  EXPECT_FALSE(Exists(missing));
}

}  // namespace
