// rw::WholeFile: a file written whole or not at all, under the failures a user's save meets.
#include <gtest/gtest.h>
#include <rw/rwfile.h>
#include <rw/wholefile.h>
#include <testing/Golden.h>
#include <testing/Paths.h>
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_paths::namesIn;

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

}  // namespace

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
