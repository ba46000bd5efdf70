// RWCString: memory form, stored form (file and stream), defensive reading, operations.
#include <gtest/gtest.h>
#include <rw/cstring.h>
#include <rw/rwerr.h>
#include <rw/rwfile.h>
#include <rw/vstream.h>
#include <testing/Golden.h>
#include <testing/Paths.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string scratch(const char* file) {
  return testing_paths::scratchFolder("rw_cstring") + "\\" + file;
}
std::string fixture(const char* file) {
  return testing_paths::sourcePath(std::string("platform/rw/tests/fixtures/") + file);
}

// Copies the first pointer-sized bytes out of the object and expects the address of its characters
// there, so the object's first word can be read as a C string.
TEST(RWCStringTest, OneWordHoldingTheCharacterAddress) {
  RWCString s("symbolic");
  const char* word = nullptr;
  std::memcpy(&word, &s, sizeof(word));
  EXPECT_EQ(word, s.data());
  EXPECT_STREQ(word, "symbolic");

  RWCString empty;
  std::memcpy(&word, &empty, sizeof(word));
  ASSERT_NE(word, nullptr);
  EXPECT_STREQ(word, "");
  EXPECT_TRUE(RWCString(nullptr).isNull());
}

TEST(RWCStringTest, StoredFormIsLengthThenBytes) {
  const std::string path = scratch("strings.bin");
  // The explicit length keeps the zero in the middle; measured as a C string this would be just
  // "a".
  const RWCString withZeros("a\0b", 3);
  {
    // The block ends the writer's life before the file is read back below.
    RWFile f(path.c_str(), "wb");
    RWCString().saveOn(f);
    RWCString("ab").saveOn(f);
    withZeros.saveOn(f);
    EXPECT_FALSE(f.Error());
  }
  EXPECT_TRUE(
      testing_golden::matchesFixture(testing_golden::readFile(path), fixture("strings.bin")));
  // Four length bytes plus the contents: 4 + 0 for the empty string, 4 + 3 = 7 with the inner zero
  // counted.
  EXPECT_EQ(RWCString().binaryStoreSize(), 4u);
  EXPECT_EQ(withZeros.binaryStoreSize(), 7u);

  RWFile f(path.c_str(), "rb");
  // Starts non-empty, so reading the empty record has to clear it rather than leave it alone.
  RWCString a("old"), b, c;
  a.restoreFrom(f);
  b.restoreFrom(f);
  c.restoreFrom(f);
  EXPECT_FALSE(f.Error());
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(b, "ab");
  EXPECT_EQ(c.length(), 3u);
  EXPECT_EQ(c, withZeros);
  EXPECT_EQ(c.data()[3], '\0') << "read strings are zero-terminated";
}

TEST(RWCStringTest, LongStringRoundTripsThroughFileAndStream) {
  std::string big(300000, '\0');
  // As 7 is odd, the products run through all 256 byte values, zeros and bytes above 0x7F
  // included. The length, 300000 or 0x493E0, needs three of the four length bytes.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const RWCString s(big.data(), big.size());
  const std::string path = scratch("long.bin");
  {
    RWFile f(path.c_str(), "wb");
    f << s;
  }
  RWFile f(path.c_str(), "rb");
  RWCString back;
  f >> back;
  EXPECT_FALSE(f.Error());
  EXPECT_EQ(back, s);

  rw::MemoryOutStream out;
  out << s;
  EXPECT_EQ(out.bytes().size(), big.size() + 4);
  const auto fileBytes = testing_golden::readFile(path);
  EXPECT_EQ(out.bytes(), std::string(fileBytes.begin(), fileBytes.end()))
      << "stream and file forms are the same bytes";
  rw::MemoryInStream in(out.bytes());
  RWCString fromStream;
  in >> fromStream;
  EXPECT_TRUE(in.good());
  EXPECT_EQ(fromStream, s);
}

// Every prefix of a valid record, and records whose length field lies, fail with the error
// state set and leave the target as it was.
TEST(RWCStringTest, TruncatedOrCorruptRecordsFailCleanly) {
  const std::vector<uint8_t> valid = {0x05, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'};
  std::vector<std::vector<uint8_t>> bad;
  // Lengths 0 to 3 cut the length field itself; 4 to 8 keep it whole but hold fewer than the 5
  // characters it promises. The full 9 bytes are left out because they are valid.
  for (size_t n = 0; n < valid.size(); ++n) bad.emplace_back(valid.begin(), valid.begin() + n);
  bad.push_back({0x06, 0x00, 0x00, 0x00, 'h', 'e', 'l', 'l', 'o'});  // one byte too long
  bad.push_back({0xFF, 0xFF, 0xFF, 0xFF, 'h', 'e', 'l', 'l', 'o'});  // 4 GiB claimed
  bad.push_back({0x00, 0x00, 0x00, 0x80});                           // 2 GiB claimed, no bytes

  const std::string path = scratch("bad.bin");
  for (size_t k = 0; k < bad.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    ASSERT_TRUE(testing_golden::writeFile(path, bad[k]));
    RWFile f(path.c_str(), "rb");
    // The old contents show whether a failed read touched the target before it found the input
    // short.
    RWCString s("keep");
    s.restoreFrom(f);
    EXPECT_TRUE(f.Error());
    EXPECT_EQ(s, "keep");

    rw::MemoryInStream in(std::string(bad[k].begin(), bad[k].end()));
    RWCString t("keep");
    in >> t;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(t, "keep");
  }
  // The control case: the same record undamaged is accepted, so the failures above come from the
  // damage.
  ASSERT_TRUE(testing_golden::writeFile(path, valid));
  RWFile f(path.c_str(), "rb");
  RWCString s;
  s.restoreFrom(f);
  EXPECT_FALSE(f.Error());
  EXPECT_EQ(s, "hello");
}

TEST(RWCStringTest, EditingAndComparing) {
  RWCString s("Device");
  s += " ";
  s += RWCString("COM1");
  s += '!';
  EXPECT_EQ(s, "Device COM1!");
  s.prepend("My ", 3);
  EXPECT_EQ(s, "My Device COM1!");
  // "COM" begins at 10, after "My Device "; a search from 11 starts past its first letter and
  // finds nothing.
  EXPECT_EQ(s.index("COM"), 10u);
  EXPECT_EQ(s.index("COM", 11), RW_NPOS);
  EXPECT_EQ(s.index(""), 0u);
  EXPECT_TRUE(s.contains("Dev"));
  // Without a count, everything from the position to the end goes, here "1!".
  s.remove(13);
  EXPECT_EQ(s, "My Device COM");
  s.remove(0, 3);
  EXPECT_EQ(s, "Device COM");
  // The string is 10 characters long, so 11 lies beyond even its end position.
  EXPECT_THROW(s.remove(11), RWBoundsErr);
  s.toUpper();
  EXPECT_EQ(s, "DEVICE COM");
  s.toLower();
  EXPECT_EQ(s, "device com");

  s.append(s);  // appending itself across a reallocation
  EXPECT_EQ(s, "device comdevice com");
  // Offset 7 skips "device ". The source lies in the string's own buffer, so its characters must
  // be copied before that buffer is overwritten or released.
  s = s.data() + 7;  // assigning a part of itself
  EXPECT_EQ(s, "comdevice com");

  EXPECT_EQ(s[0], 'c');
  s[0] = 'C';
  EXPECT_EQ(s(0), 'C');
  // An index equal to the length is out of bounds, although data() has a terminating zero at that
  // place.
  EXPECT_THROW(s[s.length()], RWBoundsErr);
  EXPECT_THROW(s[-1], RWBoundsErr);

  EXPECT_LT(RWCString("ab").compareTo("abc"), 0);
  // As unsigned bytes 255 is above 97; as signed ones it would be -1 and sort first.
  EXPECT_GT(RWCString("\xff").compareTo("a"), 0) << "bytes compare unsigned";
  // The strings differ only after the zero, so a comparison that stopped there would call them
  // equal.
  EXPECT_EQ(RWCString("a\0b", 3) == RWCString("a\0c", 3), false);
  EXPECT_EQ(RWCString("x") + "y" + RWCString("z"), "xyz");
  EXPECT_EQ(RWCString("same").hash(), RWCString("same").hash());

  RWCString moved(std::move(s));
  EXPECT_EQ(moved, "Comdevice com");
  EXPECT_TRUE(s.isNull());  // NOLINT: a moved-from string is empty and usable
  s = "again";
  EXPECT_EQ(s, "again");
}

}  // namespace
