// rw::WholeFile: a file written whole or not at all, under the failures a user's save meets.
#include <gtest/gtest.h>
#include <rw/rwfile.h>
#include <rw/wholefile.h>
#include <testing/ChildProcess.h>
#include <testing/Golden.h>
#include <testing/Paths.h>
#include <testing/PlainFileCalls.h>
#include <testing/UiDriver.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_paths::endProcess;
using testing_paths::largestFile;
using testing_paths::namesIn;

constexpr char kTargetVariable[] = "RW_WHOLEFILE_TARGET";

std::string folder(const std::string& name) {
  const std::string f = testing_paths::scratchFolder("rw_wholefile") + "\\" + name;
  CreateDirectoryA(f.c_str(), nullptr);
  return f;
}

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

// Makes every WholeFile of the process fail past `bytes` while it lives.
struct FullDisk {
  explicit FullDisk(long long bytes) { rw::WholeFile::FailWritesAfter(bytes); }
  ~FullDisk() { rw::WholeFile::FailWritesAfter(-1); }
};

bool writeWhole(const std::string& path, const std::vector<uint8_t>& bytes, size_t piece) {
  rw::WholeFile out(path.c_str());
  for (size_t at = 0; at < bytes.size(); at += piece)
    out.Write(bytes.data() + at, std::min(piece, bytes.size() - at));
  return out.Commit();
}

// The id of a process of this program that has come and gone.
DWORD endedProcessId() {
  PROCESS_INFORMATION ended = testing_paths::startThisProgram("None", kTargetVariable, "");
  if (!ended.hProcess) return 0;
  WaitForSingleObject(ended.hProcess, 30000);
  const DWORD id = ended.dwProcessId;
  endProcess(ended);
  return id;
}

std::string leftoverName(DWORD process, const char* n) {
  char text[64];
  std::snprintf(text, sizeof text, "~wf%lx-%s.tmp", process, n);
  return text;
}

}  // namespace

// Run by the tests below as a process of its own: one small save into the target.
TEST(WholeFileChild, DISABLED_SavesOnce) {
  const char* target = std::getenv(kTargetVariable);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(writeWhole(target, pattern(20, 6), 20));
}

// Run by the test below as a process of its own: a save that has written 3 MB (all but its last
// buffer on the disk) and waits to be ended before its commit.
TEST(WholeFileChild, DISABLED_WritesAndWaits) {
  const char* target = std::getenv(kTargetVariable);
  ASSERT_NE(target, nullptr);
  rw::WholeFile out(target);
  const auto bytes = pattern(3 << 20, 1);
  ASSERT_TRUE(out.Write(bytes.data(), bytes.size()));
  Sleep(60000);
}

TEST(WholeFile, AProcessEndedPartWayKeepsTheOldFileAndLeavesNothingBesideIt) {
  const std::string dir = folder("ended");
  const std::string path = dir + "\\t.bin";
  const auto old = pattern(2800, 4);
  ASSERT_TRUE(testing_golden::writeFile(path, old));
  PROCESS_INFORMATION child = testing_paths::startThisProgram(
      "WholeFileChild.DISABLED_WritesAndWaits", kTargetVariable, path);
  ASSERT_NE(child.hProcess, nullptr);
  const bool written =
      testing_ui::waitUntil([&] { return largestFile(dir, "~wf*.tmp") >= 2u << 20; });
  const unsigned long long partial = largestFile(dir, "~wf*.tmp");
  endProcess(child);
  ASSERT_TRUE(written) << partial;
  EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(path)));
  EXPECT_EQ(std::set<std::string>{"t.bin"}, namesIn(dir))
      << "a file of " << largestFile(dir, "~wf*.tmp");
}

// The leftovers a save removes: its own pattern's files of a process that has ended, unless
// someone holds them open; never a file of a running process or of another name.
TEST(WholeFile, ASaveRemovesOnlyTheLeftoversOfEndedProcesses) {
  const std::string dir = folder("leftovers");
  const DWORD endedId = endedProcessId();
  ASSERT_NE(endedId, 0u);
  PROCESS_INFORMATION running =
      testing_paths::startThisProgram("None", kTargetVariable, "", CREATE_SUSPENDED);
  ASSERT_NE(running.hProcess, nullptr);
  const auto name = leftoverName;
  const std::string gone = name(endedId, "1"), held = name(endedId, "2"),
                    notOurs = name(endedId, "01"), live = name(running.dwProcessId, "1");
  for (const std::string& n : {gone, held, notOurs, live, std::string("~wfnotes.tmp")})
    ASSERT_TRUE(testing_golden::writeFile(dir + "\\" + n, pattern(10, 1)));
  HANDLE open = CreateFileA((dir + "\\" + held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(writeWhole(dir + "\\a.bin", pattern(100, 2), 100));
  CloseHandle(open);
  endProcess(running);
  EXPECT_EQ((std::set<std::string>{"a.bin", held, notOurs, live, "~wfnotes.tmp"}), namesIn(dir));
}

// A process looks through a folder for leftovers once, at its first save there, whatever the
// folder holds: saves from several threads at once pay for one look between them, and what a
// process ending part way leaves later is removed by the next process that saves in the folder.
TEST(WholeFile, AProcessLooksForLeftoversOnceAFolderAndTheNextProcessRemovesThem) {
  const std::string dir = folder("once");
  const DWORD endedId = endedProcessId();
  ASSERT_NE(endedId, 0u);
  const std::string early = leftoverName(endedId, "1"), late = leftoverName(endedId, "2");
  ASSERT_TRUE(testing_golden::writeFile(dir + "\\" + early, pattern(10, 1)));
  std::vector<std::thread> savers;
  std::vector<char> saved(8, 0);
  for (size_t i = 0; i < saved.size(); ++i)
    savers.emplace_back([&, i] {
      saved[i] = writeWhole(dir + "\\s" + std::to_string(i) + ".bin", pattern(1000, 3), 100);
    });
  for (std::thread& t : savers) t.join();
  EXPECT_EQ(std::vector<char>(saved.size(), 1), saved);
  EXPECT_EQ(0u, namesIn(dir).count(early));

  // Left after this process's look: the folder, also spelled in other case and with other
  // separators, is not looked through again.
  ASSERT_TRUE(testing_golden::writeFile(dir + "\\" + late, pattern(10, 1)));
  std::string otherSpelling = dir + "/./S0.BIN";
  for (char& c : otherSpelling) c = char(toupper(static_cast<unsigned char>(c)));
  for (const std::string& path : {dir + "\\s0.bin", otherSpelling})
    EXPECT_TRUE(writeWhole(path, pattern(1000, 4), 1000)) << path;
  EXPECT_EQ(1u, namesIn(dir).count(late));

  PROCESS_INFORMATION next = testing_paths::startThisProgram("WholeFileChild.DISABLED_SavesOnce",
                                                             kTargetVariable, dir + "\\s1.bin");
  ASSERT_NE(next.hProcess, nullptr);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(next.hProcess, 60000));
  DWORD code = 1;
  GetExitCodeProcess(next.hProcess, &code);
  endProcess(next);
  EXPECT_EQ(0u, code);
  std::set<std::string> expected;
  for (size_t i = 0; i < saved.size(); ++i) expected.insert("s" + std::to_string(i) + ".bin");
  EXPECT_EQ(expected, namesIn(dir));
}

// A narrow name is read in the code page of the process's file calls: the ANSI one, or the OEM
// one once a host has asked for it. A save over a file, in the folder's name as in the file's,
// reaches the file that the plain calls reach by the same name, and makes no other.
TEST(WholeFile, ANarrowNameReachesTheFileThePlainCallsReachInEitherCodePage) {
  const char name[] = "caf\x82";  // 0x82: e acute in the OEM code pages 437 and 850
  ASSERT_FALSE(testing_paths::sameInBothCodePages(name));
  for (bool oem : {false, true}) {
    SCOPED_TRACE(oem ? "OEM" : "ANSI");
    testing_paths::FileCallsCodePage codePage(oem);
    const std::string dir = folder(oem ? "oem" : "ansi"), sub = dir + "\\" + name;
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string path = sub + "\\" + name + ".bin";
    ASSERT_TRUE(testing_paths::writeByPlainCalls(path, pattern(50, 5)));
    const auto bytes = pattern(3000, 8);
    EXPECT_TRUE(writeWhole(path, bytes, 1000)) << GetLastError();
    EXPECT_TRUE(testing_golden::sameBytes(bytes, testing_paths::readByPlainCalls(path)));
    EXPECT_EQ(std::set<std::string>{name}, namesIn(dir));
    EXPECT_EQ(std::set<std::string>{std::string(name) + ".bin"}, namesIn(sub));
  }
}

// A target close to the longest path gets a temporary name longer than its own beside it: every
// target the plain calls can write in place is saved whole, a longer one is refused.
TEST(WholeFile, TargetsUpToTheLongestPathAreSavedWhole) {
  struct Case {
    size_t length;
    bool saved;
  };
  const Case cases[] = {{250, true}, {252, true}, {256, true}, {259, true}, {260, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string path =
        testing_paths::pathOfLength(folder("long" + std::to_string(c.length)), c.length, "a.x");
    ASSERT_EQ(c.length, path.size());
    const std::string dir = path.substr(0, path.rfind('\\'));
    for (uint8_t seed : {1, 2}) {  // new, then over the file
      const auto bytes = pattern(100000, seed);
      rw::WholeFile out(path.c_str());
      out.Write(bytes.data(), bytes.size());
      const bool saved = out.Commit();
      const DWORD error = GetLastError();
      EXPECT_EQ(c.saved, saved) << error;
      if (!c.saved) {
        EXPECT_EQ(DWORD(ERROR_FILENAME_EXCED_RANGE), error);
        EXPECT_TRUE(namesIn(dir).empty());
        break;
      }
      EXPECT_TRUE(testing_golden::sameBytes(bytes, testing_golden::readFile(path)));
      EXPECT_EQ(std::set<std::string>{"a.x"}, namesIn(dir));
    }
  }
}

TEST(WholeFile, GoodSaveWritesTheBytesNewOrOverAnExistingFileAndLeavesNothingElse) {
  const std::string dir = folder("good");
  const std::string path = dir + "\\a.bin";
  DeleteFileA(path.c_str());
  // Small pieces, pieces larger than the buffer, and one piece.
  for (size_t piece : {size_t(3), size_t(100000), size_t(300000)}) {
    const auto bytes = pattern(300000, uint8_t(piece));
    ASSERT_TRUE(writeWhole(path, bytes, piece)) << piece;
    EXPECT_TRUE(testing_golden::sameBytes(bytes, testing_golden::readFile(path))) << piece;
    EXPECT_EQ(std::set<std::string>{"a.bin"}, namesIn(dir)) << piece;
  }
  // An empty file replaces a full one.
  ASSERT_TRUE(writeWhole(path, {}, 1));
  EXPECT_TRUE(testing_golden::readFile(path).empty());
}

// Each way a save can fail: the call reports it, the file is as it was and nothing is left beside.
TEST(WholeFile, FailedSaveKeepsTheFileAsItWasAndLeavesNoPartialFile) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& dir)> target;  // path to save to
    long long failAfter;                                        // -1: the disk has room
  };
  const std::vector<uint8_t> old = pattern(2800, 1), fresh = pattern(200000, 9);
  auto existing = [&](const std::string& dir) {
    const std::string p = dir + "\\old.bin";
    EXPECT_TRUE(testing_golden::writeFile(p, old));
    return p;
  };
  HANDLE holder = nullptr;  // the other program's handle on the target
  const Case cases[] = {
      {"missing folder", [](const std::string& d) { return d + "\\none\\a.bin"; }, -1},
      {"path is a folder",
       [](const std::string& d) {
         CreateDirectoryA((d + "\\sub.bin").c_str(), nullptr);
         return d + "\\sub.bin";
       },
       -1},
      {"read-only file",
       [&](const std::string& d) {
         const std::string p = existing(d);
         SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_READONLY);
         return p;
       },
       -1},
      {"file another program holds open",
       [&](const std::string& d) {
         const std::string p = existing(d);
         holder = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(holder, INVALID_HANDLE_VALUE);
         return p;
       },
       -1},
      {"full disk, new file", [](const std::string& d) { return d + "\\new.bin"; }, 0},
      {"disk fills at once over a file", existing, 0},
      {"disk fills in the buffer over a file", existing, 1000},
      {"disk fills in a large piece over a file", existing, 150000},
      {"disk fills at the last byte over a file", existing, 199999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = folder(std::string("fail_") + std::to_string(&c - cases));
    const std::string path = c.target(dir);
    const std::set<std::string> before = namesIn(dir);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    {
      FullDisk disk(c.failAfter);
      rw::WholeFile out(path.c_str());
      out.Write(fresh.data(), 1000);
      out.Write(fresh.data() + 1000, fresh.size() - 1000);
      EXPECT_FALSE(out.Commit());
      EXPECT_FALSE(out.ok());
    }
    EXPECT_EQ(before, namesIn(dir));
    EXPECT_EQ(attributes, GetFileAttributesA(path.c_str()));
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(path)));
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    if (holder) CloseHandle(holder);
    holder = nullptr;
  }
}

TEST(WholeFile, AbandonedWriteAndOtherWritersFile) {
  const std::string dir = folder("handover");
  const std::string path = dir + "\\v.bin";
  const std::vector<uint8_t> old = pattern(50, 3);
  ASSERT_TRUE(testing_golden::writeFile(path, old));
  {
    rw::WholeFile out(path.c_str());  // never committed
    out.Write("abc", 3);
  }
  EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(path)));
  EXPECT_EQ(std::set<std::string>{"v.bin"}, namesIn(dir));

  // A writer of its own fills the temporary file; the commit puts it in place.
  rw::WholeFile out(path.c_str());
  const std::string temp = out.TemporaryPathForOtherWriter();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(dir, temp.substr(0, dir.size()));  // beside the target
  const auto made = pattern(70000, 5);
  ASSERT_TRUE(testing_golden::writeFile(temp, made));
  EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(path)));
  EXPECT_FALSE(out.Write("x", 1));  // handed over
  ASSERT_TRUE(out.Commit());
  EXPECT_TRUE(testing_golden::sameBytes(made, testing_golden::readFile(path)));
  EXPECT_EQ(std::set<std::string>{"v.bin"}, namesIn(dir));
}

TEST(WholeFile, CopyWholeReplacesOnlyWithTheWholeSource) {
  const std::string dir = folder("copy");
  const std::string from = dir + "\\from.bin", to = dir + "\\to.bin";
  const auto source = pattern(100000, 2), old = pattern(2800, 4);
  ASSERT_TRUE(testing_golden::writeFile(from, source));
  ASSERT_TRUE(testing_golden::writeFile(to, old));
  {
    FullDisk disk(50000);
    EXPECT_FALSE(rw::WholeFile::CopyWhole(from.c_str(), to.c_str()));
  }
  EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(to)));
  EXPECT_FALSE(rw::WholeFile::CopyWhole((dir + "\\missing.bin").c_str(), to.c_str()));
  EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(to)));
  EXPECT_EQ((std::set<std::string>{"from.bin", "to.bin"}), namesIn(dir));
  ASSERT_TRUE(rw::WholeFile::CopyWhole(from.c_str(), to.c_str()));
  EXPECT_TRUE(testing_golden::sameBytes(source, testing_golden::readFile(to)));
}

// Records are written through RWFile into the whole file; a failure shows in the file's error
// state, and the object neither reads nor seeks.
TEST(WholeFile, RWFileWritesIntoItAndReportsItsFailure) {
  const std::string dir = folder("rwfile");
  const std::string path = dir + "\\r.bin";
  {
    rw::WholeFile out(path.c_str());
    RWFile file(out);
    ASSERT_TRUE(file.isValid());
    EXPECT_TRUE(file.Write(static_cast<short>(-2)));
    EXPECT_TRUE(file.Write(0x12345678u));
    EXPECT_EQ(6, file.CurOffset());
    unsigned char b = 0;
    EXPECT_FALSE(file.Read(b));
    EXPECT_TRUE(file.Error());
    file.ClearErr();
    EXPECT_FALSE(file.SeekTo(0));
    file.ClearErr();
    EXPECT_TRUE(file.Flush());
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_TRUE(testing_golden::sameBytes({0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12},
                                        testing_golden::readFile(path)));
  FullDisk disk(3);
  rw::WholeFile out(path.c_str());
  RWFile file(out);
  std::vector<char> big(100000, 'x');
  file.Write(big.data(), big.size());
  EXPECT_TRUE(file.Error());
  EXPECT_FALSE(out.Commit());
  EXPECT_EQ(6u, testing_golden::readFile(path).size());
}
