// The picture data block: its stored form, what readers of damaged blocks
// get, file ownership, swapping out, and a measurement file written here and
// read back by another process.
#include "PictureDataBlock.h"
#include "MakePic.h"
#include "PictureFixtures.h"

#include <norax/ZoNoraxMan.h>
#include <rw/collect.h>
#include <rw/rwfile.h>
#include <testing/Golden.h>
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

namespace fx = picture_fixtures;

// The block comes from the class factory by number, the same number the channel tests below pass
// to AddChannel. When the factory gives nothing or an object of another class, that object is
// deleted and the result is an empty pointer, so a missing registration shows up as a failed
// assertion in the golden test.
std::unique_ptr<pictureZoDataBlock> NewBlock() {
  RWCollectable* made = rwCreateFromFactory(RWClassID(1160));
  auto* block = dynamic_cast<pictureZoDataBlock*>(made);
  if (!block) delete made;
  return std::unique_ptr<pictureZoDataBlock>(block);
}

// Sets up a record whose bytes are in memory; flags and path are left alone, so a caller that
// needs them sets them itself. Empty bytes become a null pointer with size 0. The text is cut to
// fit with its terminator, which means 43 characters at most in the 44-byte field; a text that
// fills all 44 bytes has to come from a fixture file.
void Fill(t_picture& r, const std::vector<uint8_t>& bytes, int32_t format, const char* text = "") {
  r.valid = 1;
  r.format = format;
  r.width = 8;
  r.height = 6;
  r.SetData(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()));
  r.pixelWidth = 1e-6f;
  r.pixelHeight = 2e-6f;
  r.extra = 0.5f;
  std::snprintf(r.text, sizeof r.text, "%s", text);
}

// Bytes that depend on seed and position, wrapping at 256: Pattern(5, 1) is 1, 8, 15, 22, 29.
// Reading from a wrong offset or from another picture then gives different bytes, which a constant
// fill would hide.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

// The stored form of a block, written to a file and read back.
std::vector<uint8_t> Stored(const pictureZoDataBlock& block, const std::string& path) {
  {
    // The inner scope closes the file before it is read back; without it, bytes still in the write
    // buffer could be missing from the result.
    RWFile file(path.c_str(), "wb");
    block.saveGuts(file);
  }
  return fx::ReadFile(path);
}

// Restores `bytes` into `block`; false when the file reports an error.
bool Restore(pictureZoDataBlock& block, const std::string& path,
             const std::vector<uint8_t>& bytes) {
  // The file stays on disk after this returns, because restored records name it and read their
  // picture bytes from it later. Overwriting the same path with another block changes what the
  // earlier records would read.
  fx::WriteFile(path, bytes);
  RWFile file(path.c_str(), "rb");
  block.restoreGuts(file);
  return !file.Error();
}

// Appends raw bytes in the machine's own order, which is little-endian here. The source must not
// lie inside v, since the insert may move its storage.
void Put(std::vector<uint8_t>& v, const void* p, size_t n) {
  v.insert(v.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}
// The type of the argument decides how many bytes are written, so literals need it spelled out:
// Put<uint16_t>(v, 1) adds 2 bytes, while a plain Put(v, 1) would add 4 and shift everything after
// it.
template <class T>
void Put(std::vector<uint8_t>& v, T value) {
  Put(v, &value, sizeof value);
}

// The 24 bytes in front of the picture words: 2 + 2 + 8 + 8 + 4. The pending count is the last
// field, at offset 20, which is where the damage test patches it.
std::vector<uint8_t> BasePart(uint32_t pending = 0) {
  std::vector<uint8_t> v;
  Put<uint16_t>(v, 1);
  Put<uint16_t>(v, 0);
  Put<double>(v, 0);
  Put<double>(v, 0);
  Put<uint32_t>(v, pending);
  return v;
}

class PictureBlock : public ::testing::Test {
 protected:
  // The folder name is the same for all tests of this fixture, so each test uses file names of its
  // own.
  void SetUp() override { folder = testing_paths::scratchFolder("picture_block"); }
  std::string File(const char* name) { return folder + "\\" + name; }
  std::string folder;
};

// Compares against bytes kept in the source tree, so a change of the stored form is noticed even
// when saving and restoring still agree with each other.
TEST_F(PictureBlock, StoredFormMatchesTheGoldenBytes) {
  auto block = NewBlock();
  ASSERT_TRUE(block) << "class 1160 is not registered with the factory";
  t_picture records[2];
  Fill(records[0], Pattern(5, 1), kPictureTIFF, "first");
  Fill(records[1], Pattern(3, 9), kPictureJPEG, "second");
  records[1].flags = 0x11;  // bit 0 is never stored; bit 4 is carried
  ASSERT_TRUE(block->AppendPictures(records, 2));
  std::vector<uint8_t> bytes = Stored(*block, File("golden.bin"));
  EXPECT_TRUE(testing_golden::matchesFixture(
      bytes, testing_paths::sourcePath("vis/picture/tests/fixtures/picture_block.bin")));
  // The size the block announces must equal what it writes: 36 bytes in front, then 79 + 5 and 79
  // + 3 for the two records, 202 in all.
  EXPECT_EQ(bytes.size(), block->binaryStoreSize());
}

TEST_F(PictureBlock, HeaderWordsAndRecordLengths) {
  auto block = NewBlock();
  t_picture records[3];
  Fill(records[0], Pattern(1000, 3), kPictureBMP);
  Fill(records[1], {}, kPictureBMP);
  Fill(records[2], Pattern(20, 5), kPictureBMP);
  block->AppendPictures(records, 3);
  std::vector<uint8_t> bytes = Stored(*block, File("words.bin"));
  // After the 24 base bytes and three 4-byte words, a record takes 79 fixed bytes plus its picture
  // bytes: 1000 + 79, 0 + 79 and 20 + 79. A record without a picture still takes its 79.
  ASSERT_EQ(bytes.size(), 24u + 12 + 1079 + 79 + 99);
  uint32_t words[3];
  std::memcpy(words, bytes.data() + 24, 12);
  // The words are a marker, the summed length of the records with their fixed parts (1079 + 79 +
  // 99 = 1257) and the record count.
  EXPECT_EQ(words[0], 0xFFFFFFFFu);
  EXPECT_EQ(words[1], 1257u);
  EXPECT_EQ(words[2], 3u);
  EXPECT_EQ(block->GetEntrySize(), 353u);
}

// The block is put together by hand, since saving is not a way to get the older record versions.
// Picture bytes are checked last, through ReadPictureBytes, because restoring keeps only the
// file's path and the place in it.
TEST_F(PictureBlock, ReadsEveryRecordVersionLazilyFromTheFile) {
  std::vector<uint8_t> v = BasePart();
  Put<uint32_t>(v, 0xFFFFFFFF);
  // The total is stored as 0 although the records below take 266 bytes; the restore must succeed
  // all the same, so it cannot depend on this word.
  Put<uint32_t>(v, 0);
  Put<uint32_t>(v, 4);
  // The 23 bytes that start a record of any version: version at 0, valid at 2, flags at 3, format
  // at 7, width at 11, height at 15 and size at 19. The parameter types set the field widths, so
  // changing one moves the fields behind it.
  auto header = [&](uint16_t version, uint8_t valid, uint32_t flags, uint32_t size) {
    Put(v, version);
    Put(v, valid);
    Put(v, flags);
    Put<int32_t>(v, kPictureTIFF);
    Put<int32_t>(v, 10);
    Put<int32_t>(v, 20);
    Put(v, size);
  };
  header(1, 1, 1, 3);  // version 1: 23 bytes, bit 0 stored set
  Put(v, "abc", 3);
  header(2, 1, 0, 2);  // version 2: pixel sizes and 48 text bytes
  Put<float>(v, 1e-6f);
  Put<float>(v, 2e-6f);
  // There is no terminator in these 48 bytes, so the cut to the record's 44-byte field can be seen
  // exactly. Eight bytes of pixel sizes and 48 of text make the same 79-byte fixed part as version
  // 3, divided differently.
  char text48[48];
  std::memset(text48, 'x', sizeof text48);
  Put(v, text48, 48);
  Put(v, "de", 2);
  header(3, 1, 0, 0);  // stored valid, but no bytes: read back invalid
  Put<float>(v, 0);
  Put<float>(v, 0);
  Put<float>(v, 7.5f);
  char text44[44] = "third";
  Put(v, text44, 44);
  header(9, 1, 0, 1);  // a newer version reads as version 3
  Put<float>(v, 3e-6f);
  Put<float>(v, 4e-6f);
  Put<float>(v, 1.25f);
  Put(v, text44, 44);
  Put(v, "f", 1);

  auto block = NewBlock();
  const std::string path = File("versions.bin");
  ASSERT_TRUE(Restore(*block, path, v));
  ASSERT_EQ(block->GetEntryCount(), 4u);
  const t_picture& a = block->Record(0);
  // Version 1 stores no pixel sizes and no text, so these must come back as zero and an empty
  // string.
  EXPECT_EQ(a.pixelWidth, 0.0f);
  EXPECT_EQ(a.text[0], 0);
  EXPECT_EQ(a.flags & 1u, 0u) << "the measurement file is never owned";
  EXPECT_STREQ(a.path, path.c_str());
  const t_picture& b = block->Record(1);
  EXPECT_EQ(b.pixelHeight, 2e-6f);
  EXPECT_EQ(b.extra, 0.0f);
  // Compared by length, because the 44 characters fill the field and leave no terminator to stop
  // at.
  EXPECT_EQ(std::string(b.text, sizeof b.text), std::string(44, 'x')) << "the first 44 bytes";
  const t_picture& c = block->Record(2);
  // Size 0 overrides the stored valid byte and clears the format as well, but the other values of
  // the record are kept.
  EXPECT_EQ(c.valid, 0);
  EXPECT_EQ(c.format, 0);
  EXPECT_EQ(c.extra, 7.5f);
  EXPECT_EQ(block->Record(3).extra, 1.25f);
  // The null entry stands for the record without bytes and is skipped in the loop.
  const char* expected[] = {"abc", "de", nullptr, "f"};
  for (unsigned long i = 0; i < 4; ++i) {
    std::vector<uint8_t> got;
    if (!expected[i]) continue;
    ASSERT_TRUE(pictureZoDataBlock::ReadPictureBytes(block->Record(i), got)) << i;
    EXPECT_EQ(std::string(got.begin(), got.end()), expected[i]);
  }
}

// A good block is restored first, so that each refused input has two entries it could wrongly drop
// or replace. Only the entry count is checked afterwards: the picture bytes are read from
// damaged.bin, and every attempt overwrites that file.
TEST_F(PictureBlock, DamagedBlocksAreRefusedAndLeaveTheBlockAsItWas) {
  auto source = NewBlock();
  t_picture records[2];
  Fill(records[0], Pattern(40, 2), kPictureBMP);
  Fill(records[1], Pattern(10, 4), kPictureBMP);
  source->AppendPictures(records, 2);
  const std::vector<uint8_t> good = Stored(*source, File("good.bin"));
  const std::string path = File("damaged.bin");

  auto block = NewBlock();
  ASSERT_TRUE(Restore(*block, path, good));
  ASSERT_EQ(block->GetEntryCount(), 2u);

  // Every truncation.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    EXPECT_FALSE(Restore(*block, path, cut)) << "truncated to " << n;
    ASSERT_EQ(block->GetEntryCount(), 2u) << "truncated to " << n;
  }
  // Counts and sizes the file cannot hold.
  struct Patch {
    // Offsets into the stored block: the pending count at 20, the record count at 32, the first
    // record at 36 with its size field 19 bytes further on. Four bytes are replaced and the length
    // of the file stays the same.
    const char* what;
    size_t at;
    uint32_t value;
  } patches[] = {
      {"count 0x7FFFFFFF", 32, 0x7FFFFFFF},
      {"count one too many", 32, 3},
      {"first size 4 GiB - 1", 36 + 19, 0xFFFFFFFF},
      {"first size one too many", 36 + 19, 40 + 10 + 79 + 1},
      {"pending entries beyond the count", 20, 3},
      {"one pending entry", 20, 1},
  };
  // The first size is the closest call. Behind the first record's fixed part lie its 40 bytes and
  // the second record's 79 + 10, so 129 would still end inside the file and 130 is the smallest
  // size that cannot. A single pending entry is refused too, although the count of 2 could hold
  // it.
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = good;
    std::memcpy(bad.data() + p.at, &p.value, 4);
    EXPECT_FALSE(Restore(*block, path, bad)) << p.what;
    EXPECT_EQ(block->GetEntryCount(), 2u) << p.what;
  }
}

// Blocks read from stored fixtures are written back byte for byte: a text
// that fills all 44 bytes keeps its last character. A block with pending
// entries (which every save would drop from the count) is refused.
TEST_F(PictureBlock, RestoredBlocksAreWrittenBackUnchanged) {
  const struct {
    const char* fixture;
    bool reads;
    // A refused fixture is restored into a new block, so its entry count has to remain 0.
    unsigned long entries;
  } cases[] = {
      {"picture_block.bin", true, 2},
      {"picture_block_text44.bin", true, 2},
      {"picture_block_pending.bin", false, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> stored = fx::ReadFile(
        testing_paths::sourcePath(std::string("vis/picture/tests/fixtures/") + c.fixture));
    ASSERT_FALSE(stored.empty()) << c.fixture;
    auto block = NewBlock();
    ASSERT_EQ(Restore(*block, File("fixture.bin"), stored), c.reads) << c.fixture;
    EXPECT_EQ(block->GetEntryCount(), c.entries) << c.fixture;
    if (!c.reads) continue;
    // Written to a different file than the one restored from: the records still read their
    // pictures from fixture.bin, and opening that for writing would empty it first.
    const std::vector<uint8_t> again = Stored(*block, File("again.bin"));
    EXPECT_EQ(again, stored) << c.fixture;
    auto back = NewBlock();
    ASSERT_TRUE(Restore(*back, File("again_read.bin"), again)) << c.fixture;
    ASSERT_EQ(back->GetEntryCount(), c.entries) << c.fixture;
    // All 44 bytes are compared, as a string comparison would run past a text that has no
    // terminator.
    for (unsigned long i = 0; i < c.entries; ++i)
      EXPECT_EQ(std::memcmp(back->Record(i).text, block->Record(i).text, 44), 0) << c.fixture;
  }
  auto text = NewBlock();
  ASSERT_TRUE(Restore(*text, File("text44.bin"),
                      fx::ReadFile(testing_paths::sourcePath(
                          "vis/picture/tests/fixtures/picture_block_text44.bin"))));
  // The text is exactly 44 characters long, so the final exclamation mark is the one that is lost
  // if a terminator is forced into the field.
  EXPECT_EQ(std::string(text->Record(0).text, 44), "Sample 7, 200 um gap, 25 C, shear rate 10/s!");
}

TEST_F(PictureBlock, SeededFuzzNeverCrashesAndNeverPointsPastTheFile) {
  auto source = NewBlock();
  t_picture records[3];
  Fill(records[0], Pattern(30, 2), kPictureTIFF, "a");
  Fill(records[1], {}, kPictureTIFF);
  Fill(records[2], Pattern(12, 4), kPictureJPEG, "c");
  source->AppendPictures(records, 3);
  const std::vector<uint8_t> good = Stored(*source, File("fuzz_source.bin"));
  const std::string path = File("fuzz.bin");
  auto block = NewBlock();
  // A fixed seed gives the same inputs on every run, so the batch and input numbers in a failure
  // message are enough to find the input again.
  std::mt19937 random(20261214);
  // Damaged blocks go into files a thousand at a time, each read from its own
  // start: opening a file per input would take minutes under Wine.
  constexpr int kBatches = 100, kPerBatch = 1000;
  // Values around the limits where counts and sizes change meaning: none, one, the fixed record
  // length, and both sides of the signed and unsigned 32-bit ranges.
  static const uint32_t edges[] = {0,          1,          2,          79,        1000,
                                   0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  for (int batch = 0; batch < kBatches; ++batch) {
    std::vector<uint8_t> file;
    std::vector<size_t> starts;
    for (int k = 0; k < kPerBatch; ++k) {
      std::vector<uint8_t> bytes = good;
      // Three kinds of damage: one to four bytes altered by XOR, a 32-bit word replaced by a limit
      // value, or a run of up to 16 random bytes.
      const int kind = int(random() % 3);
      if (kind == 0) {
        for (int n = int(random() % 4) + 1; n > 0; --n)
          bytes[random() % bytes.size()] ^= uint8_t(random());
      } else if (kind == 1) {
        // Leaves room for the whole word: with 315 bytes the last start is 311, and 311 + 4 ends
        // exactly at the end.
        const size_t at = random() % (bytes.size() - 3);
        const uint32_t v = edges[random() % std::size(edges)];
        std::memcpy(bytes.data() + at, &v, 4);
      } else {
        const size_t at = random() % bytes.size();
        for (size_t i = at; i < bytes.size() && i < at + 16; ++i) bytes[i] = uint8_t(random());
      }
      starts.push_back(file.size());
      file.insert(file.end(), bytes.begin(), bytes.end());
    }
    // The last input of each batch is cut short, so reads also run into the end.
    file.resize(file.size() - 1 - random() % (good.size() - 1));
    fx::WriteFile(path, file);
    RWFile in(path.c_str(), "rb");
    for (size_t k = 0; k < starts.size(); ++k) {
      if (starts[k] >= file.size()) break;
      // The error state belongs to the file, not to the input. Left set by one refused block, it
      // would make the following ones count as refused and skip their checks.
      in.ClearErr();
      // A damaged block can stop reading anywhere, so the position is set anew for each input.
      ASSERT_TRUE(in.SeekTo(long(starts[k])));
      block->restoreGuts(in);
      // Refusing an input is a correct outcome. The accepted ones are checked below, where the
      // same block is reused throughout and may still have held entries from an earlier input.
      if (in.Error()) continue;
      for (unsigned long i = 0; i < block->GetEntryCount(); ++i) {
        const t_picture& r = block->Record(i);
        // Added in 64 bits, so a size near 4 GiB cannot wrap around to a small sum. The limit is
        // the whole batch file, since a damaged size may reach into the next input without leaving
        // the file.
        ASSERT_LE(uint64_t(r.offset) + r.size, file.size()) << "batch " << batch << " input " << k;
      }
    }
  }
}

TEST_F(PictureBlock, EntryValuesAndDeletion) {
  auto block = NewBlock();
  t_picture records[2];
  Fill(records[0], Pattern(4, 1), kPictureBMP);
  Fill(records[1], Pattern(4, 1), kPictureBMP);
  block->AppendPictures(records, 2);
  const float zero = 0.0f;
  const float noValue = ZoNoValueFloat();
  const double noValueDouble = ZoNoValueDouble(true);
  // Zero is an ordinary number and leaves the picture valid; the special no-value number is what
  // deletes an entry, along with its size.
  EXPECT_TRUE(block->SetEntryValue(0, &zero));
  EXPECT_TRUE(block->IsValid(0));
  EXPECT_TRUE(block->SetEntryValue(0, &noValue));
  EXPECT_FALSE(block->IsValid(0));
  EXPECT_EQ(block->Record(0).size, 0u);
  // The no-value number is recognised as a double as well as a float.
  EXPECT_TRUE(block->SetEntryValue(1, &noValueDouble));
  EXPECT_FALSE(block->IsValid(1));
  EXPECT_EQ(block->GetEntryValue(0), 0.0);
  // Index 5 lies beyond the two entries and gives 0 instead of failing.
  EXPECT_EQ(block->GetEntryValue(5), 0.0);
}

TEST_F(PictureBlock, Navigation) {
  // valid:        0  1  2  3  4  5  6
  const int valid[] = {0, 0, 0, 1, 0, 1, 0};
  auto block = NewBlock();
  t_picture records[7];
  for (int i = 0; i < 7; ++i) {
    Fill(records[i], Pattern(4, 1), kPictureBMP);
    // Set after Fill, which marks each record valid. The invalid ones keep their four bytes, so
    // navigation has to go by the valid mark and not by the size.
    records[i].valid = uint8_t(valid[i]);
  }
  block->AppendPictures(records, 7);
  EXPECT_EQ(block->FirstValid(), 3u);
  EXPECT_EQ(block->LastValid(), 5u);
  // Next and previous look strictly past the start: from 3 they give 5 and 0. With nothing further
  // on, next stays at the last valid entry (5 from both 5 and 6), while previous falls back to 0
  // even though entry 0 is invalid. The third search accepts its start, and returns it unchanged
  // when nothing from there on is valid, as for 6.
  struct Step {
    unsigned long from, next, prev, atOrAfter;
  } steps[] = {
      {0, 3, 0, 3}, {3, 5, 0, 3}, {4, 5, 3, 5}, {5, 5, 3, 5}, {6, 5, 5, 6},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(block->NextValid(s.from), s.next) << s.from;
    EXPECT_EQ(block->PrevValid(s.from), s.prev) << s.from;
    EXPECT_EQ(block->ValidAtOrAfter(s.from), s.atOrAfter) << s.from;
  }
  auto empty = NewBlock();
  // An empty block also answers 0, so the result alone does not prove that there is a valid entry.
  EXPECT_EQ(empty->FirstValid(), 0u);
  EXPECT_EQ(empty->LastValid(), 0u);
  EXPECT_EQ(empty->ValidAtOrAfter(0), 0u);
}

TEST_F(PictureBlock, OwnedFilesAreDeletedOnceAndNeverByReaders) {
  const std::string owned = File("owned.bin");
  const std::vector<uint8_t> bytes = Pattern(64, 3);
  fx::WriteFile(owned, bytes);
  {
    auto block = NewBlock();
    t_picture r;
    r.valid = 1;
    r.format = kPictureBMP;
    r.size = uint32_t(bytes.size());
    // The record names a file instead of holding bytes, and this flag says that whoever holds the
    // record must delete the file.
    r.flags = t_picture::kOwnsFile;
    std::snprintf(r.path, sizeof r.path, "%s", owned.c_str());
    block->AppendPictures(&r, 1);
    EXPECT_FALSE(r.OwnsFile()) << "the ownership moved to the block";
    {
      // What GetPicture hands out carries no ownership, while the block's own record, checked
      // further down, keeps it.
      t_picture& shown = block->GetPicture(0);
      EXPECT_FALSE(shown.OwnsFile());
      // The copy is destroyed at the end of this inner scope, before the file is looked for, so a
      // copy that took ownership along would be caught.
      std::unique_ptr<pictureZoDataBlock> copy(static_cast<pictureZoDataBlock*>(block->copy()));
      EXPECT_FALSE(copy->Record(0).OwnsFile());
      block->GetRecordArray();
    }
    EXPECT_TRUE(block->Record(0).OwnsFile());
    EXPECT_TRUE(RWFile::Exists(owned.c_str())) << "a reader or copy deleted the file";
  }
  EXPECT_FALSE(RWFile::Exists(owned.c_str())) << "destroying the block must delete its file";
}

// One record is backed by an owned file and the other by memory, so both ways into the swap file
// are covered: 50 + 30 = 80 bytes.
TEST_F(PictureBlock, SwapOutMovesBytesOnceAndReleasesOwnedFiles) {
  const std::string owned = File("swap_owned.bin");
  const std::vector<uint8_t> fromFile = Pattern(50, 6), inMemory = Pattern(30, 8);
  fx::WriteFile(owned, fromFile);
  auto block = NewBlock();
  t_picture records[2];
  records[0].valid = 1;
  records[0].size = uint32_t(fromFile.size());
  records[0].flags = t_picture::kOwnsFile;
  std::snprintf(records[0].path, sizeof records[0].path, "%s", owned.c_str());
  Fill(records[1], inMemory, kPictureBMP);
  block->AppendPictures(records, 2);
  ASSERT_TRUE(block->SwapOut());
  const auto size1 = fx::ReadFile(block->GetSwapFileName()).size();
  EXPECT_EQ(size1, fromFile.size() + inMemory.size());
  EXPECT_FALSE(RWFile::Exists(owned.c_str())) << "its bytes are in the swap file now";
  // A second call must succeed without writing anything, as the bytes are already there; appending
  // them again would let the file grow with each call.
  ASSERT_TRUE(block->SwapOut());
  EXPECT_EQ(fx::ReadFile(block->GetSwapFileName()).size(), size1) << "swapped twice";
  std::vector<uint8_t> got;
  ASSERT_TRUE(pictureZoDataBlock::ReadPictureBytes(block->Record(0), got));
  EXPECT_EQ(got, fromFile);
  ASSERT_TRUE(pictureZoDataBlock::ReadPictureBytes(block->Record(1), got));
  EXPECT_EQ(got, inMemory);

  // A copy still reads the swap file after its source is gone.
  std::unique_ptr<pictureZoDataBlock> copy(static_cast<pictureZoDataBlock*>(block->copy()));
  // The name is taken while the block still exists, to look for the file after both holders are
  // gone. The swap file is shared: it must survive the block and disappear with the last copy.
  const std::string swap = block->GetSwapFileName();
  block.reset();
  ASSERT_TRUE(pictureZoDataBlock::ReadPictureBytes(copy->Record(1), got));
  EXPECT_EQ(got, inMemory);
  copy.reset();
  EXPECT_FALSE(RWFile::Exists(swap.c_str()));
}

TEST_F(PictureBlock, UnreadableBytesAreStoredAsAnEmptyPicture) {
  auto block = NewBlock();
  t_picture records[2];
  records[0].valid = 1;
  records[0].format = kPictureTIFF;
  // The record promises 500 bytes from a file that no test creates, so the failure comes only when
  // saving tries to read them.
  records[0].size = 500;
  std::snprintf(records[0].path, sizeof records[0].path, "%s", File("missing.tif").c_str());
  Fill(records[1], Pattern(7, 1), kPictureBMP);
  block->AppendPictures(records, 2);
  const std::vector<uint8_t> bytes = Stored(*block, File("unreadable.bin"));
  ASSERT_EQ(bytes.size(), 24u + 12 + 79 + 79 + 7);
  uint32_t total;
  std::memcpy(&total, bytes.data() + 28, 4);
  // The total is that of the bytes really written, 165, and not the 665 that the promised size
  // would give. A wrong total or size here would misplace the record that follows.
  EXPECT_EQ(total, 79u + 79 + 7);
  // The save still completes and the lost picture is reported through the block's error state.
  EXPECT_TRUE(block->IsErrorSet());
  auto back = NewBlock();
  ASSERT_TRUE(Restore(*back, File("unreadable_back.bin"), bytes));
  EXPECT_FALSE(back->IsValid(0));
  EXPECT_TRUE(back->IsValid(1));
}

// Copies of a picture channel's data (GetData, as the picture view holds
// them) read the bytes they were made from after the measurement file has
// been saved over (its pictures moved) and after the files the records
// owned are gone.
TEST_F(PictureBlock, CopiesReadTheirPicturesAfterTheFileIsSavedOver) {
  ZoNoraxMan* norax = Norax(0);
  const uint16_t app = norax->CreateMeasApp("copies");
  ASSERT_EQ(norax->AddSegment(app, 0, "one"), 0);
  ASSERT_EQ(norax->AddSegment(app, 0, "two"), 1);
  const uint16_t channel = norax->AddChannel(app, ZoChannelId(65, 0, 4), 1160);
  ASSERT_NE(channel, 0);
  // Different lengths and seeds, so a copy that reads at an old offset after the pictures have
  // moved gets bytes that do not match.
  const std::vector<uint8_t> pictures[] = {Pattern(300, 1), Pattern(200, 50), Pattern(100, 99)};
  t_picture first[2];
  Fill(first[0], pictures[0], kPictureBMP);
  Fill(first[1], pictures[1], kPictureBMP);
  // Two pictures go to segment 0 and one, in an owned file, to segment 1; GetData with a default
  // range is expected to return all three in this order.
  ASSERT_TRUE(norax->AppendPictures(app, channel, 0, first, 2));
  const std::string owned = File("owned_by_the_host.bmp");
  ASSERT_TRUE(fx::WriteFile(owned, pictures[2]));
  t_picture second;
  second.valid = 1;
  second.format = kPictureBMP;
  second.size = uint32_t(pictures[2].size());
  second.flags = t_picture::kOwnsFile;
  std::snprintf(second.path, sizeof second.path, "%s", owned.c_str());
  ASSERT_TRUE(norax->AppendPictures(app, channel, 1, &second, 1));

  // Returns a gtest result instead of asserting, so that it can be used on each copy and name the
  // picture that failed. A null pointer fails the cast and is reported as "no copy".
  auto readsAll = [&](ZoDataBlockBase* data) {
    auto* block = dynamic_cast<pictureZoDataBlock*>(data);
    if (!block || block->GetEntryCount() != 3) return ::testing::AssertionFailure() << "no copy";
    for (unsigned long i = 0; i < 3; ++i) {
      std::vector<uint8_t> bytes;
      if (!pictureZoDataBlock::ReadPictureBytes(block->GetPicture(i), bytes) ||
          bytes != pictures[i])
        return ::testing::AssertionFailure() << "picture " << i << " reads other bytes";
    }
    return ::testing::AssertionSuccess();
  };

  // The first save moves the owned file's bytes away and deletes the file.
  std::unique_ptr<ZoDataBlockBase> built(norax->GetData(app, channel, ZoRange()));
  const std::string path = File("copies.nrx");
  ASSERT_TRUE(norax->SaveMeasApp(app, path.c_str()));
  EXPECT_FALSE(RWFile::Exists(owned.c_str()));
  EXPECT_TRUE(readsAll(built.get())) << "a copy of the data set as built";

  // A loaded data set reads from the file; saving it with a longer header
  // moves every picture in the file that replaces it.
  const uint16_t loaded = norax->LoadMeasApp(path.c_str());
  ASSERT_NE(loaded, 0);
  // The channel number from the data set as built is used for the loaded one too, so loading has
  // to keep channel numbers.
  std::unique_ptr<ZoDataBlockBase> read(norax->GetData(loaded, channel, ZoRange()));
  ASSERT_TRUE(readsAll(read.get()));
  ASSERT_TRUE(norax->SetHeaderText(loaded, ZoHeaderCompany, std::string(500, 'c').c_str()));
  // Saved over the very file that the copy in `read` takes its pictures from, which is the case
  // this test is about.
  ASSERT_TRUE(norax->SaveMeasApp(loaded, path.c_str()));
  EXPECT_TRUE(readsAll(read.get())) << "a copy of the data set as loaded";
  std::unique_ptr<ZoDataBlockBase> after(norax->GetData(loaded, channel, ZoRange()));
  EXPECT_TRUE(readsAll(after.get()));

  // Copies outlive the data sets they were made from.
  norax->CloseMeasApp(app);
  norax->CloseMeasApp(loaded);
  EXPECT_TRUE(readsAll(built.get()));
  EXPECT_TRUE(readsAll(read.get()));
}

// ---- a measurement file across processes ----

struct StoredPicture {
  // The maker is a plain function pointer, so the lambdas in the table cannot capture anything;
  // size and compression are written into each of them. The tolerance is the permitted difference
  // per colour channel.
  const char* name;
  int32_t format;
  std::vector<uint8_t> (*make)(COLORREF);
  COLORREF colour;
  int tolerance;
};

// Both processes go through this table in the same order, the parent to store and the child to
// compare, so a new row is covered on both sides. JPEG is lossy and is the one row with a
// tolerance.
const StoredPicture kStored[] = {
    {"tiff none", kPictureTIFF, [](COLORREF c) { return fx::Tiff(24, 16, 1, fx::Solid(c)); },
     RGB(200, 30, 40), 0},
    {"tiff lzw", kPictureTIFF, [](COLORREF c) { return fx::Tiff(24, 16, 5, fx::Solid(c)); },
     RGB(20, 190, 40), 0},
    {"tiff packbits", kPictureTIFF,
     [](COLORREF c) { return fx::Tiff(24, 16, 32773, fx::Solid(c)); }, RGB(20, 30, 180), 0},
    {"jpeg", kPictureJPEG, [](COLORREF c) { return fx::Jpeg(24, 16, fx::Solid(c)); },
     RGB(220, 220, 30), 12},
    {"bmp", kPictureBMP, [](COLORREF c) { return fx::Bmp24(24, 16, fx::Solid(c)); },
     RGB(30, 200, 200), 0},
};

// The channel values are bytes that widen to int before subtracting, so a smaller minus a larger
// one gives a negative number for abs and does not wrap. With tolerance 12, 220 against 208 passes
// and 207 does not.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST_F(PictureBlock, MeasurementFileIsReadAndDecodedByAnotherProcess) {
  ZoNoraxMan* norax = Norax(0);
  const uint16_t app = norax->CreateMeasApp("pictures");
  ASSERT_NE(app, 0);
  ASSERT_EQ(norax->AddSegment(app, 0, "run"), 0);
  const uint16_t pictures = norax->AddChannel(app, ZoChannelId(65, 0, 4), 1160);
  ASSERT_NE(pictures, 0);
  t_picture records[std::size(kStored)];
  for (size_t i = 0; i < std::size(kStored); ++i)
    Fill(records[i], kStored[i].make(kStored[i].colour), kStored[i].format);
  ASSERT_TRUE(norax->AppendPictures(app, pictures, 0, records, std::size(kStored)));
  const std::string path = File("pictures.nrx");
  ASSERT_TRUE(norax->SaveMeasApp(app, path.c_str()));
  // Closed before the child starts, which then has just the saved file to work from.
  norax->CloseMeasApp(app);

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // The child inherits the environment, and this variable is how it learns the path. It is removed
  // afterwards so that PictureChild skips itself when its turn comes in this process.
  SetEnvironmentVariableA("KANDOR_PICTURE_FILE", path.c_str());
  // The program starts itself again, limited to the child test; the quotes keep a path with spaces
  // in one piece. The exit code is nonzero when a test failed there.
  const int code = fx::Run(std::string("\"") + self + "\" --gtest_filter=PictureChild.*");
  SetEnvironmentVariableA("KANDOR_PICTURE_FILE", nullptr);
  EXPECT_EQ(code, 0) << "the reading process failed";
}

// Runs only in the child process started above.
TEST(PictureChild, DecodesEveryStoredPicture) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("KANDOR_PICTURE_FILE", path, MAX_PATH)) GTEST_SKIP();
  ZoNoraxMan* norax = Norax(0);
  const uint16_t app = norax->LoadMeasApp(path);
  ASSERT_NE(app, 0);
  // The channel is looked up by its id, because the number the parent was given is not passed on.
  const uint16_t channel = norax->OpenChannel(app, ZoChannelId(65, 0, 4));
  ASSERT_NE(channel, 0);
  std::unique_ptr<ZoDataBlockBase> data(norax->GetData(app, channel, ZoRange()));
  auto* block = dynamic_cast<pictureZoDataBlock*>(data.get());
  ASSERT_TRUE(block);
  ASSERT_EQ(block->GetEntryCount(), std::size(kStored));
  for (size_t i = 0; i < std::size(kStored); ++i) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(pictureZoDataBlock::ReadPictureBytes(block->GetPicture(i), bytes))
        << kStored[i].name;
    CWinBmp bmp;
    ASSERT_TRUE(DecodePicture(bytes.data(), uint32_t(bytes.size()), kStored[i].format, bmp))
        << kStored[i].name;
    EXPECT_EQ(bmp.GetWidth(), 24);
    EXPECT_EQ(bmp.GetHeight(), 16);
    EXPECT_TRUE(Near(bmp.GetPixel(12, 10), kStored[i].colour, kStored[i].tolerance))
        << kStored[i].name;
    // The fixtures have a black pixel here, so a bitmap filled with one colour would not pass.
    // Lossy pictures are left out, as their black need not be exact.
    if (kStored[i].tolerance == 0) EXPECT_EQ(bmp.GetPixel(1, 1), RGB(0, 0, 0)) << kStored[i].name;
    // Drawn 1:1 into a bitmap the size of a window's client area.
    HWND window =
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 24, 16, nullptr, nullptr, nullptr, nullptr);
    // The bitmap is made from the screen's context because a new memory context holds a monochrome
    // one, and a bitmap compatible with that would lose the colours.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 24, 16);
    HGDIOBJ old = SelectObject(dc, target);
    CMakePic().Draw(window, dc, bytes.data(), uint32_t(bytes.size()), kStored[i].format,
                    kDrawActualSize, false);
    EXPECT_TRUE(Near(GetPixel(dc, 12, 10), kStored[i].colour, kStored[i].tolerance))
        << kStored[i].name;
    // The old bitmap goes back first, since one that is still selected into a context cannot be
    // deleted. The screen context came from GetDC and is released, while the memory context was
    // created and is deleted.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyWindow(window);
  }
  norax->CloseChannel(app, channel);
  norax->CloseMeasApp(app);
}

}  // namespace
