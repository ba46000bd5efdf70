// RWFile: byte form of every primitive, open modes, positions and the error state.
#include <gtest/gtest.h>
#include <rw/rwfile.h>
#include <testing/Golden.h>
#include <testing/Paths.h>
#include <windows.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string scratch(const char* file) {
  return testing_paths::scratchFolder("rw_file") + "\\" + file;
}

std::vector<uint8_t> bytesOf(const std::string& path) { return testing_golden::readFile(path); }

// ASSERT_TRUE needs a void function and, when it fails, returns only from this helper; the calling
// test goes on with whatever file is there.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(testing_golden::writeFile(path, bytes));
}

// One value of every width, with bit patterns that show byte order and sign handling.
void writeAllPrimitives(RWFile& f) {
  // The type of the argument picks the overload, hence the casts below: 'A' is a plain char, a
  // type of its own beside signed and unsigned char.
  EXPECT_TRUE(f.Write('A'));
  // -2 in one byte is 0xFE, the same byte as the unsigned value that follows, so only the read
  // back can tell the two signs apart.
  EXPECT_TRUE(f.Write(static_cast<signed char>(-2)));
  EXPECT_TRUE(f.Write(static_cast<unsigned char>(0xFE)));
  EXPECT_TRUE(f.Write(static_cast<short>(-2)));
  EXPECT_TRUE(f.Write(static_cast<unsigned short>(0x1234)));
  EXPECT_TRUE(f.Write(-2));
  EXPECT_TRUE(f.Write(0x12345678u));
  // A long has 4 bytes on Windows: -100000 is 0xFFFE7960, stored as 60 79 FE FF.
  EXPECT_TRUE(f.Write(static_cast<long>(-100000)));
  EXPECT_TRUE(f.Write(static_cast<unsigned long>(0xFFFFFFFFul)));
  EXPECT_TRUE(f.Write(1.5f));
  EXPECT_TRUE(f.Write(-0.1));
  // The zero in the middle shows that the count sets the length, not a terminator.
  const char block[] = {'x', '\0', 'y'};
  EXPECT_TRUE(f.Write(block, 3));
  const short shorts[] = {1, -1};
  EXPECT_TRUE(f.Write(shorts, 2));
  const double doubles[] = {FLT_MAX, -DBL_MIN};
  EXPECT_TRUE(f.Write(doubles, 2));
}

TEST(RWFileTest, PrimitivesHaveFixedLittleEndianFormAndReadBack) {
  const std::string path = scratch("primitives.bin");
  {
    // The block ends this object's life before the file is read through another handle.
    RWFile f(path.c_str(), "wb");
    ASSERT_TRUE(f.isValid());
    writeAllPrimitives(f);
    EXPECT_FALSE(f.Error());
  }
  // 1+1+1+2+2+4+4+4+4+4+8 scalars, 3 bytes, 2 shorts, 2 doubles
  EXPECT_TRUE(testing_golden::matchesFixture(
      bytesOf(path), testing_paths::sourcePath("platform/rw/tests/fixtures/primitives.bin")));

  RWFile f(path.c_str(), "rb");
  char c = 0;
  signed char sc = 0;
  unsigned char uc = 0;
  short s = 0;
  unsigned short us = 0;
  int i = 0;
  unsigned u = 0;
  long l = 0;
  unsigned long ul = 0;
  float fl = 0;
  double d = 0;
  // The file holds no type marks, so the reads must follow the order of the writes; && stops at
  // the first that fails, before a shifted value could be compared.
  ASSERT_TRUE(f.Read(c) && f.Read(sc) && f.Read(uc) && f.Read(s) && f.Read(us) && f.Read(i) &&
              f.Read(u) && f.Read(l) && f.Read(ul) && f.Read(fl) && f.Read(d));
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(sc, -2);
  EXPECT_EQ(uc, 0xFE);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(us, 0x1234);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(u, 0x12345678u);
  EXPECT_EQ(l, -100000);
  EXPECT_EQ(ul, 0xFFFFFFFFul);
  EXPECT_EQ(fl, 1.5f);
  // Exact equality holds because the 8 bytes of the double are stored as they are, with no text
  // form between.
  EXPECT_EQ(d, -0.1);
  char block[3];
  short shorts[2];
  double doubles[2];
  ASSERT_TRUE(f.Read(block, 3) && f.Read(shorts, 2) && f.Read(doubles, 2));
  EXPECT_EQ(0, std::memcmp(block, "x\0y", 3));
  EXPECT_EQ(shorts[1], -1);
  EXPECT_EQ(doubles[0], FLT_MAX);
  EXPECT_EQ(doubles[1], -DBL_MIN);
  // Eof is already true once the last of the 58 bytes is consumed, without a failed read first,
  // unlike feof in C.
  EXPECT_TRUE(f.Eof());
  EXPECT_FALSE(f.Error());
}

TEST(RWFileTest, ReadPastEndFailsLeavesTargetAndSetsStickyError) {
  const std::string path = scratch("short.bin");
  // Three bytes are too few for an int, but hold one whole short and one byte over.
  writeBytes(path, {0x01, 0x02, 0x03});
  RWFile f(path.c_str(), "rb");
  int v = 77;
  EXPECT_FALSE(f.Read(v));
  EXPECT_EQ(v, 77);
  EXPECT_TRUE(f.Error());
  EXPECT_TRUE(f.SeekTo(0));
  EXPECT_TRUE(f.Error()) << "the error stays until ClearErr";
  f.ClearErr();
  short s = 0;
  EXPECT_TRUE(f.Read(s));
  EXPECT_EQ(s, 0x0201);
  EXPECT_FALSE(f.Error());

  // An array read stores the whole elements that exist and fails for the rest.
  ASSERT_TRUE(f.SeekTo(0));
  // The 9s mark untouched elements. Three shorts need 6 bytes and 3 exist: 01 02 fills words[0],
  // and the lone 03 must not reach words[1].
  unsigned short words[3] = {9, 9, 9};
  EXPECT_FALSE(f.Read(words, 3));
  EXPECT_EQ(words[0], 0x0201);
  EXPECT_EQ(words[1], 9);
  EXPECT_TRUE(f.Error());
}

TEST(RWFileTest, OpenModes) {
  const std::string path = scratch("modes.bin");
  // The steps below build on each other and start from a missing file: "rb" must fail on it and
  // null mode must create it.
  ASSERT_FALSE(RWFile::Exists(path.c_str()));

  {  // "rb" on a missing file: not valid, in error, every operation fails
    RWFile f(path.c_str(), "rb");
    EXPECT_FALSE(f.isValid());
    EXPECT_TRUE(f.Error());
    EXPECT_TRUE(f.IsEmpty());
    int v = 0;
    EXPECT_FALSE(f.Read(v));
    EXPECT_FALSE(f.Write(v));
    EXPECT_EQ(f.CurOffset(), -1);
  }
  // The failed open must not have created the file as a side effect.
  EXPECT_FALSE(RWFile::Exists(path.c_str()));

  {  // null mode creates a missing file for reading and writing
    RWFile f(path.c_str());
    ASSERT_TRUE(f.isValid());
    EXPECT_TRUE(f.Exists());
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_TRUE(f.Write(0x11223344));
    EXPECT_TRUE(f.SeekToBegin());
    int v = 0;
    EXPECT_TRUE(f.Read(v));
    EXPECT_EQ(v, 0x11223344);
    // C streams require a seek between a read and a write; here the short must land straight after
    // the int, at offset 4.
    EXPECT_TRUE(f.Write(static_cast<short>(5)));  // read then write without an explicit seek
    EXPECT_FALSE(f.Error());
  }
  EXPECT_EQ(bytesOf(path), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0x05, 0x00}));

  {  // null mode keeps an existing file's content
    RWFile f(path.c_str());
    EXPECT_EQ(f.Size(), 6u);
    EXPECT_EQ(f.RemainingBytes(), 6u);
    EXPECT_FALSE(f.IsEmpty());
  }
  {  // "rb" refuses writes
    RWFile f(path.c_str(), "rb");
    EXPECT_FALSE(f.Write('x'));
    EXPECT_TRUE(f.Error());
  }
  {  // "wb" empties
    RWFile f(path.c_str(), "wb");
    EXPECT_TRUE(f.IsEmpty());
  }
  EXPECT_TRUE(bytesOf(path).empty());
  {  // "ab" appends whatever the position
    {
      RWFile f(path.c_str(), "wb");
      f.Write('a');
    }
    RWFile f(path.c_str(), "ab+");
    // The position starts at the end, after the 'a', yet reads may still go anywhere.
    EXPECT_EQ(f.CurOffset(), 1);
    EXPECT_TRUE(f.SeekTo(0));
    char c = 0;
    EXPECT_TRUE(f.Read(c));
    EXPECT_EQ(c, 'a');
    EXPECT_TRUE(f.SeekTo(0));
    EXPECT_TRUE(f.Write('b'));
    // The write ignored the seek to 0: 'b' went to offset 1, which leaves the position at 2.
    EXPECT_EQ(f.CurOffset(), 2);
  }
  EXPECT_EQ(bytesOf(path), (std::vector<uint8_t>{'a', 'b'}));
  {  // a mode that is not fopen-style gives an invalid object
    RWFile f(path.c_str(), "x");
    EXPECT_FALSE(f.isValid());
    // A good first letter is not enough; an unknown one after it is refused too.
    RWFile g(path.c_str(), "rq");
    EXPECT_FALSE(g.isValid());
  }
  EXPECT_FALSE(RWFile::Exists(testing_paths::scratchFolder("rw_file_dir").c_str()))
      << "a folder is no file";
  RWFile none(nullptr);
  EXPECT_FALSE(none.isValid());
}

TEST(RWFileTest, ReadOnlyFileCannotBeOpenedForReadingAndWriting) {
  const std::string path = scratch("readonly.bin");
  writeBytes(path, {1, 2});
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    // Null mode asks for both reading and writing and does not fall back to reading alone when
    // writing is refused.
    RWFile f(path.c_str());
    EXPECT_TRUE(f.Error());
    EXPECT_FALSE(f.isValid());
    RWFile r(path.c_str(), "rb");
    EXPECT_TRUE(r.isValid());
  }
  // Windows neither deletes nor overwrites a read-only file, so the attribute would get in the way
  // of a later run.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(bytesOf(path), (std::vector<uint8_t>{1, 2}));
}

TEST(RWFileTest, EraseSeekAndOffsets) {
  const std::string path = scratch("erase.bin");
  RWFile f(path.c_str(), "wb+");
  ASSERT_TRUE(f.isValid());
  // Value i sits at offset 4 * i, so the read at offset 8 below gives 2, and ten ints make 40
  // bytes.
  for (int i = 0; i < 10; ++i) f.Write(i);
  EXPECT_EQ(f.CurOffset(), 40);
  EXPECT_EQ(f.Size(), 40u);
  EXPECT_TRUE(f.SeekTo(8));
  EXPECT_EQ(f.RemainingBytes(), 32u);
  int v = 0;
  EXPECT_TRUE(f.Read(v));
  EXPECT_EQ(v, 2);
  // Overwriting in the middle keeps the size; reading goes on after the written value.
  EXPECT_TRUE(f.SeekTo(4));
  EXPECT_TRUE(f.Write(99));
  EXPECT_EQ(f.CurOffset(), 8);
  EXPECT_EQ(f.Size(), 40u);
  EXPECT_TRUE(f.Read(v));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(f.SeekTo(4));
  EXPECT_TRUE(f.Read(v));
  EXPECT_EQ(v, 99);
  EXPECT_TRUE(f.SeekToEnd());
  EXPECT_EQ(f.CurOffset(), 40);
  EXPECT_TRUE(f.Eof());
  EXPECT_FALSE(f.SeekTo(-1));
  f.ClearErr();

  EXPECT_TRUE(f.Erase());
  EXPECT_TRUE(f.IsEmpty());
  EXPECT_EQ(f.CurOffset(), 0);
  EXPECT_TRUE(f.Write(static_cast<unsigned char>(7)));
  // f is still open when the file is read by its path, so the byte has to leave any buffer first.
  EXPECT_TRUE(f.Flush());
  EXPECT_EQ(bytesOf(path), std::vector<uint8_t>{7});

  // Seeking past the end is allowed; a read there fails.
  EXPECT_TRUE(f.SeekTo(100));
  // The count stops at 0; 1 - 100 in unsigned arithmetic would wrap to a huge number.
  EXPECT_EQ(f.RemainingBytes(), 0u);
  EXPECT_FALSE(f.Read(v));
  EXPECT_EQ(f.GetName(), path);
}

TEST(RWFileTest, LargeArraysRoundTrip) {
  const std::string path = scratch("array.bin");
  std::vector<float> values(10000);
  // Multiples of one half up to 4992.5 are exact in a float, so the vectors can be compared
  // without a tolerance.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.5f - 7.0f;
  {
    RWFile f(path.c_str(), "wb");
    ASSERT_TRUE(f.Write(values.data(), values.size()));
  }
  ASSERT_EQ(bytesOf(path).size(), values.size() * 4);
  RWFile f(path.c_str(), "rb");
  std::vector<float> back(values.size());
  ASSERT_TRUE(f.Read(back.data(), back.size()));
  EXPECT_EQ(back, values);
}

}  // namespace
