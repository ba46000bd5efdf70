/*
 * Saves measurements through the manager from Norax(0), alters the stored bytes where a test needs
 * damage, and loads them again. A load that gives handle 0 has failed, and LastErrorNumber then
 * tells the reason; a load that must have kept the data of BuildSample goes to ExpectSample. The
 * bytes on disk pass through a TempFile, which has to outlive the saves and loads that use its
 * name. Handles of measurements, channels and markers are closed by the code that opened them.
 */
#include "SampleData.h"
#include "TempFile.h"

#include <rw/rwfile.h>
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// The unique_ptr takes ownership of the error object and frees it. No recorded error gives 0. Ask
// directly after the call under test, before another manager call can record an error of its own.
unsigned short LastErrorNumber(ZoNoraxMan& man) {
  std::unique_ptr<ZoError> error(man.GetError(0));
  return error ? error->GetNumber() : 0;
}

// Reads the sample back exactly as the views call the manager.
void ExpectSample(ZoNoraxMan& man, unsigned short app) {
  // Everything below goes through a second handle to the same data, which is closed separately
  // from app. A failing ASSERT returns only from this helper, so the calling test still goes on to
  // its own closes.
  unsigned short view = man.DuplicateHandle(app);
  ASSERT_NE(view, 0);
  EXPECT_TRUE(man.IsEqual(view, app));
  EXPECT_FALSE(man.IsModified(view));
  RWCString text;
  man.GetOperator(view, text);
  EXPECT_STREQ(text, "Ada");
  ASSERT_EQ(man.GetSegmentCount(view), 3);
  EXPECT_EQ(man.GetSegmentTypeIndex(view, 2), 1);

  // Mask 0x2E leaves out bit 0x01, so the index is not compared. Quantity 3 was added third by
  // BuildSample, hence channel number 3.
  ZoChannelId rate(3, 0, 4);
  rate.m_nMask = 0x2E;
  unsigned short channel = man.OpenChannel(view, rate);
  ASSERT_EQ(channel, 3);
  ZoRange range;
  // Segments count from 0, so this drops the middle one with its values 210 to 213. What stays is
  // 200 to 202 from segment 0 (3 rows) and 220 to 224 from segment 2 (5 rows), joined without a
  // gap.
  range.LeaveOut(1);
  std::unique_ptr<ZoDataBlockBase> block(man.GetData(view, channel, range));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(BlockValues(block.get()), (std::vector<float>{200, 201, 202, 220, 221, 222, 223, 224}));
  man.CloseChannel(view, channel);

  ASSERT_EQ(man.GetMarkerCount(view), 2);
  // Here 1 is a position counted from 0, not an id: it has to give "Point", which
  // MarkerIdsStayUnique finds stored with id 2.
  unsigned char marker = man.OpenMarker(view, 1);
  ASSERT_NE(marker, 0);
  // The marker pointer is used only between lock and unlock; unlocking and closing then follow in
  // reverse order of opening.
  ASSERT_TRUE(man.LockMarker(view, marker));
  ZoMarker* m = man.GetMarker(view, marker);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetType(), 52);
  EXPECT_STREQ(m->GetName(), "Point");
  EXPECT_EQ(m->GetXEntry(0), 1.5f);
  EXPECT_EQ(m->GetYEntry(0, 0), 2000.f);
  EXPECT_EQ(m->GetYChannel(0).m_nQuantity, 2);
  man.UnlockMarker(view, marker);
  man.CloseMarker(view, marker);
  man.CloseMeasApp(view);
}

// Runs only in the second process started by SavedFileReadsBackInASecondProcess.
TEST(SecondProcess, ReadsTheSavedFile) {
  // In an ordinary run of all tests the variable is not set and the test skips itself; the first
  // process sets it just for its child.
  const char* path = std::getenv("NORAX_SECOND_PROCESS_FILE");
  if (!path) GTEST_SKIP() << "started by the first process only";
  ZoNoraxMan& man = *Norax(0);
  unsigned short app = man.LoadMeasApp(path);
  ASSERT_NE(app, 0);
  RWCString legend;
  EXPECT_TRUE(man.GetLegendText(app, legend));
  // A loaded measurement takes the path it came from as its legend, not the "sample.nrx" it was
  // created with.
  EXPECT_STREQ(legend, path);
  ExpectSample(man, app);
  man.CloseMeasApp(app);
}

// The second process shares no memory with this one, so the sample it checks can only come from
// the file. The TempFile lives to the end of the test and so covers the child's whole run.
TEST(MeasurementFile, SavedFileReadsBackInASecondProcess) {
  ZoNoraxMan& man = *Norax(0);
  TempFile file("second");
  unsigned short app = BuildSample(man);
  ASSERT_TRUE(man.SaveMeasApp(app, file.c_str()));
  EXPECT_FALSE(man.IsModified(app));
  auto bytes = file.Bytes();
  // Guards the accesses below: four bytes of magic, the version at 4 and 5, and the four bytes at
  // the end.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "NRXM");
  EXPECT_EQ(bytes[4], 1);  // format version, little-endian
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "END.");
  man.CloseMeasApp(app);

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // Has to be set before CreateProcessA, because the child gets a copy of this environment when it
  // is created.
  SetEnvironmentVariableA("NORAX_SECOND_PROCESS_FILE", file.c_str());
  // The quotes keep a program path with spaces in one piece, and the filter limits the child to
  // the one test that reads the file.
  std::string command = std::string("\"") + self + "\" --gtest_filter=SecondProcess.*";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  SetEnvironmentVariableA("NORAX_SECOND_PROCESS_FILE", nullptr);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  // Starts as a failure, so the check below cannot pass on an exit code that was never fetched.
  // The child's exit code is nonzero when one of its expectations failed.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u);
}

TEST(MeasurementFile, SaveReplacesTheFileAndLoadSeesTheSameData) {
  ZoNoraxMan& man = *Norax(0);
  TempFile file("replace");
  // Puts 5000 foreign bytes in place first, so the save meets an existing file instead of creating
  // a new one.
  file.Write(std::vector<unsigned char>(5000, 0xEE));
  unsigned short app = BuildSample(man);
  ASSERT_TRUE(man.SaveMeasApp(app, file.c_str()));
  unsigned short loaded = man.LoadMeasApp(file.c_str());
  ASSERT_NE(loaded, 0);
  ExpectSample(man, loaded);
  // A load makes a measurement of its own even when the data agree; only handles to the same one,
  // as from DuplicateHandle, count as equal.
  EXPECT_FALSE(man.IsEqual(app, loaded));
  man.CloseMeasApp(loaded);
  man.CloseMeasApp(app);
}

// Every cut of a valid file, and files with wrong heads or absurd counts,
// fail with a file error and never crash.
TEST(MeasurementFile, DamagedFilesGiveErrorsNotCrashes) {
  ZoNoraxMan& man = *Norax(0);
  TempFile file("damaged");
  unsigned short app = BuildSample(man);
  ASSERT_TRUE(man.SaveMeasApp(app, file.c_str()));
  man.CloseMeasApp(app);
  const auto good = file.Bytes();

  // Runs from the empty file to one byte short of the whole; the full length is left out because
  // that file is valid.
  for (size_t length = 0; length < good.size(); ++length) {
    file.Write(std::vector<unsigned char>(good.begin(), good.begin() + length));
    EXPECT_EQ(man.LoadMeasApp(file.c_str()), 0) << "cut at " << length;
    unsigned short number = LastErrorNumber(man);
    EXPECT_TRUE(number == ZoNoraxFileCorrupt || number == ZoNoraxFileFormat) << "cut at " << length;
  }

  // The bytes overwrite the valid file from offset on, without changing its length, and error is
  // the exact number expected. For example {2, 0} at offset 4 makes the little-endian version 2
  // where a save writes 1, and the four bytes at 14 make a text length of 0x7FFFFFFF.
  struct Case {
    const char* name;
    size_t offset;
    std::vector<unsigned char> bytes;
    unsigned short error;
  };
  const std::vector<Case> cases = {
      {"other magic", 0, {'N', 'R', 'X', 'X'}, ZoNoraxFileFormat},
      {"newer format", 4, {2, 0}, ZoNoraxFileFormat},
      {"format 0", 4, {0, 0}, ZoNoraxFileFormat},
      {"absurd header text length", 14, {0xFF, 0xFF, 0xFF, 0x7F}, ZoNoraxFileCorrupt},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so the damage of one case does not reach the next.
    auto bytes = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
    file.Write(bytes);
    EXPECT_EQ(man.LoadMeasApp(file.c_str()), 0) << c.name;
    EXPECT_EQ(LastErrorNumber(man), c.error) << c.name;
  }

  // The constructor creates no file and deletes any leftover of that name, so the load finds
  // nothing to open.
  TempFile missing("missing");
  EXPECT_EQ(man.LoadMeasApp(missing.c_str()), 0);
  EXPECT_EQ(LastErrorNumber(man), ZoNoraxFileOpen);
  EXPECT_EQ(man.LoadMeasApp(nullptr), 0);
  EXPECT_EQ(LastErrorNumber(man), ZoNoraxBadArgument);
}

TEST(MeasurementFile, FailedSaveKeepsTheOldFile) {
  ZoNoraxMan& man = *Norax(0);
  unsigned short app = BuildSample(man);
  // Needs a folder that does not exist. Either the open or the write error is accepted, and the
  // measurement must keep its legend instead of taking the failed path.
  EXPECT_FALSE(man.SaveMeasApp(app, "Z:\\no\\such\\folder\\x.nrx"));
  unsigned short number = LastErrorNumber(man);
  EXPECT_TRUE(number == ZoNoraxFileOpen || number == ZoNoraxFileWrite);
  RWCString legend;
  man.GetLegendText(app, legend);
  EXPECT_STREQ(legend, "sample.nrx");
  man.CloseMeasApp(app);
}

// A block class the factory does not know (its library is not loaded) is
// carried through load and save unchanged.
class TaggedBlock : public ZoDataBlockBase {
 public:
  RWCollectable* newSpecies() const override { return new TaggedBlock; }
  RWCollectable* copy() const override { return new TaggedBlock(*this); }
  RWClassID isA() const override { return 4242; }
  // Base part first, then the tag; restoreGuts has to read in the same order.
  void saveGuts(RWFile& f) const override {
    ZoDataBlockBase::saveGuts(f);
    f.Write(tag);
  }
  void restoreGuts(RWFile& f) override {
    ZoDataBlockBase::restoreGuts(f);
    f.Read(tag);
  }
  unsigned long GetEntryCount() const override { return 1; }
  double GetEntryValue(unsigned long) const override { return tag; }
  int tag = 0;
};

// Blocks made by this creator already carry 31337, so the channel below gets that value without
// any data being appended.
RWCollectable* MakeTagged() {
  auto* block = new TaggedBlock;
  block->tag = 31337;
  return block;
}

TEST(MeasurementFile, UnknownBlockClassesSurviveLoadAndSave) {
  ZoNoraxMan& man = *Norax(0);
  TempFile first("opaque1"), second("opaque2");
  {
    // The class is registered only inside this block, so the load and save that follow must carry
    // its data without being able to create a TaggedBlock.
    RWFactoryRegistration registration(MakeTagged, 4242, "TaggedBlock");
    unsigned short app = man.CreateMeasApp();
    unsigned short channel = man.AddChannel(app, ZoChannelId(65, 0, 4), 4242);
    ASSERT_NE(channel, 0);
    man.AddSegment(app, 0);
    EXPECT_EQ(man.GetChannelType(app, channel), 4242);
    ASSERT_TRUE(man.SaveMeasApp(app, first.c_str()));
    man.CloseMeasApp(app);
  }
  unsigned short blind = man.LoadMeasApp(first.c_str());
  ASSERT_NE(blind, 0);
  ASSERT_TRUE(man.SaveMeasApp(blind, second.c_str()));
  man.CloseMeasApp(blind);
  EXPECT_EQ(first.Bytes().size(), second.Bytes().size());

  // This creator leaves the tag at 0, unlike MakeTagged, so the 31337 expected below can only have
  // been read from the file. The plus sign turns the lambda into a plain function pointer.
  RWFactoryRegistration registration(
      +[]() -> RWCollectable* { return new TaggedBlock; }, 4242, "TaggedBlock");
  unsigned short app = man.LoadMeasApp(second.c_str());
  ASSERT_NE(app, 0);
  std::unique_ptr<ZoDataBlockBase> block(man.GetData(app, 1, ZoRange()));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->isA(), 4242);
  EXPECT_EQ(block->GetEntryValue(0), 31337.0);
  man.CloseMeasApp(app);
}

}  // namespace

// A channel declared as pictures (class 1160) whose two blocks are of class
// 1170: readers would take them for pictures and find none. Such a file is
// refused; with the blocks of the channel's class it reads.
TEST(MeasurementFile, BlocksOfAnotherClassThanTheirChannelAreRefused) {
  ZoNoraxMan& man = *Norax(0);
  const std::vector<unsigned char> foreign = [] {
    std::ifstream in(
        testing_paths::sourcePath("outside/norax/tests/fixtures/picture_channel_foreign_block.nrx"),
        std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }();
  // Without the fixture the load below would fail as well, for a reason this test is not about.
  ASSERT_FALSE(foreign.empty());
  TempFile file("foreign");
  file.Write(foreign);
  EXPECT_EQ(man.LoadMeasApp(file.c_str()), 0);
  EXPECT_EQ(LastErrorNumber(man), ZoNoraxFileCorrupt);

  std::vector<unsigned char> same = foreign;
  // Low byte first: 1170 is 0x92 0x04 and 1160 is 0x88 0x04. The high bytes agree, so the loop
  // replaces only the low one and searches on from the byte after it.
  const unsigned char foreignClass[2] = {1170 & 0xFF, 1170 >> 8};
  int blocks = 0;
  for (auto at = same.begin();
       (at = std::search(at, same.end(), foreignClass, foreignClass + 2)) != same.end(); ++blocks)
    *at++ = 1160 & 0xFF;
  // Exactly two hits show that the byte pair occurs nowhere but in the two blocks, so nothing else
  // was changed.
  ASSERT_EQ(blocks, 2);
  file.Write(same);
  const unsigned short app = man.LoadMeasApp(file.c_str());
  ASSERT_NE(app, 0);
  EXPECT_EQ(man.GetChannelType(app, 1), 1160);
  man.CloseMeasApp(app);
}

namespace {

// Offset of the stored id of the sample marker named `name` with type `type`:
// the id (4 bytes) and the type (2 bytes) stand shortly before the name.
size_t MarkerIdOffset(const std::vector<unsigned char>& bytes, const std::string& name, uint32_t id,
                      uint16_t type) {
  // Low byte first, as in the file: id 2 with type 52 gives 02 00 00 00 34 00.
  const unsigned char head[6] = {uint8_t(id),       uint8_t(id >> 8), uint8_t(id >> 16),
                                 uint8_t(id >> 24), uint8_t(type),    uint8_t(type >> 8)};
  auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  if (at == bytes.end()) return 0;
  size_t nameAt = size_t(at - bytes.begin());
  // Starts at 6, the length of head, and goes back at most 23 bytes without passing the start of
  // the file. A result of 0 can mean "not found" because the file begins with its magic.
  for (size_t back = 6; back < 24 && back <= nameAt; ++back)
    if (std::equal(head, head + 6, bytes.begin() + (nameAt - back))) return nameAt - back;
  return 0;
}

void PutId(std::vector<unsigned char>& bytes, size_t offset, uint32_t id) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(id >> (8 * i));
}

}  // namespace

// Marker ids stay unique: a file with two markers of one id is refused, and a
// new marker gets an id no marker has, also after the highest id of all.
TEST(MeasurementFile, MarkerIdsStayUnique) {
  ZoNoraxMan& man = *Norax(0);
  TempFile file("markerids");
  unsigned short app = BuildSample(man);  // markers "Start" (id 1) and "Point" (id 2)
  ASSERT_TRUE(man.SaveMeasApp(app, file.c_str()));
  man.CloseMeasApp(app);
  const auto good = file.Bytes();
  const size_t startId = MarkerIdOffset(good, "Start", 1, 1);
  const size_t pointId = MarkerIdOffset(good, "Point", 2, 52);
  ASSERT_NE(startId, 0u);
  ASSERT_NE(pointId, 0u);

  struct Case {
    const char* name;
    uint32_t start, point;
    bool loads;
  };
  // With 0xFFFFFFFF in use, counting on from the highest id would wrap to 0, which is no valid id.
  // The two loading cases then have id 1 or id 2 taken, so simply starting again from 1 would
  // clash at the first or the second new marker.
  const Case cases[] = {
      {"two markers with id 1", 1, 1, false},
      {"two markers with the last id", 0xFFFFFFFFu, 0xFFFFFFFFu, false},
      {"the last id and id 1", 1, 0xFFFFFFFFu, true},
      {"the last id and id 2", 0xFFFFFFFFu, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    PutId(bytes, startId, c.start);
    PutId(bytes, pointId, c.point);
    file.Write(bytes);
    unsigned short loaded = man.LoadMeasApp(file.c_str());
    if (!c.loads) {
      EXPECT_EQ(loaded, 0);
      EXPECT_EQ(LastErrorNumber(man), ZoNoraxFileCorrupt);
      continue;
    }
    ASSERT_NE(loaded, 0);
    ZoMarker extra;
    extra.SetType(7);
    extra.SetName("Extra");
    extra.SetXChannel(ZoChannelId(7, 0, 4));
    // Three markers, so that the search for a free id also has to get past an old id 2 and not
    // just past the wrap.
    for (int added = 0; added < 3; ++added) {
      uint32_t id = man.AddMarker(loaded, extra);
      EXPECT_NE(id, 0u);
      EXPECT_NE(id, c.start);
      EXPECT_NE(id, c.point);
      // Opening by the new id finds the new marker, not an old one.
      unsigned char opened = man.OpenMarker(loaded, id);
      ASSERT_NE(opened, 0);
      ASSERT_TRUE(man.LockMarker(loaded, opened));
      EXPECT_STREQ(man.GetMarker(loaded, opened)->GetName(), "Extra");
      man.UnlockMarker(loaded, opened);
      man.CloseMarker(loaded, opened);
    }
    // The old markers are found by their ids as before.
    for (uint32_t id : {c.start, c.point}) {
      unsigned char opened = man.OpenMarker(loaded, id);
      ASSERT_NE(opened, 0);
      ASSERT_TRUE(man.LockMarker(loaded, opened));
      EXPECT_STRNE(man.GetMarker(loaded, opened)->GetName(), "Extra");
      man.UnlockMarker(loaded, opened);
      man.CloseMarker(loaded, opened);
    }
    man.CloseMeasApp(loaded);
  }
}
