/*
 * Exercises the Norax manager through its handles: reading by range, handle sharing, error
 * numbers, markers, cell edits, locks and concurrent appends. The fixture opens the sample data
 * set before a test and closes it afterwards, while the manager itself is borrowed and stays alive
 * between tests. Failing calls return zero, null, false or a no-value, and the reason is then
 * fetched as the calling thread's last error. The picture test at the end builds its own data set
 * with a block class registered from here, to show that range reads also work for foreign records.
 */
#include "SampleData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Returns 0 when no error is pending. The caller owns the ZoError that GetError returns, so the
// unique_ptr deletes it.
unsigned short LastErrorNumber(ZoNoraxMan& man) {
  std::unique_ptr<ZoError> error(man.GetError(0));
  return error ? error->GetNumber() : 0;
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    man = Norax(0);
    ASSERT_NE(man, nullptr);
    app = BuildSample(*man);
    ASSERT_NE(app, 0);
    // Takes over an error object left by building the sample, if there is one; deleting null is
    // harmless.
    delete man->GetError(0);
  }
  void TearDown() override { man->CloseMeasApp(app); }

  ZoNoraxMan* man = nullptr;
  unsigned short app = 0;
};

TEST_F(ManagerTest, ReadsChannelsAndSegmentsThroughRanges) {
  EXPECT_EQ(Norax(1), nullptr);
  // The three segments hold 3, 4 and 5 values in the channel read below, which is where the
  // expected lists get their lengths.
  EXPECT_EQ(man->GetSegmentCount(app), 3);
  EXPECT_EQ(man->GetSegmentTypeIndex(app, 1), 2);
  ZoChannelId stress(2, 0, 4);
  unsigned short channel = man->OpenChannel(app, stress);
  ASSERT_EQ(channel, 2);
  EXPECT_EQ(man->GetChannelType(app, channel), 1103);

  // OpenSegment takes a zero-based index and returns a nonzero handle. GetDataCount and GetValue
  // want that handle, whereas ranges work with the index.
  unsigned short seg = man->OpenSegment(app, 2);
  ASSERT_NE(seg, 0);
  EXPECT_EQ(man->GetDataCount(app, channel, seg), 5);
  // Sample values encode their place: 100 for this channel, plus 10 times the segment, plus the
  // index, so this one is 124.
  EXPECT_EQ(man->GetValue(app, channel, seg, 4), SampleValue(1, 2, 4));
  EXPECT_TRUE(man->CloseSegment(app, seg));

  struct Case {
    const char* name;
    std::vector<int> leftOut;
    int firstSegment, firstValue;
    std::vector<float> expected;
  };
  // The start position applies to the first segment only. Starting at segment 1, value 2 skips
  // segment 0 and the values 110 and 111, then takes 112, 113 and segment 2 from its beginning. In
  // the last case only segment 1 is selected, and its 4 values end before index 9, so nothing is
  // left.
  const std::vector<Case> cases = {
      {"everything", {}, 0, 0, {100, 101, 102, 110, 111, 112, 113, 120, 121, 122, 123, 124}},
      {"middle segment left out", {1}, 0, 0, {100, 101, 102, 120, 121, 122, 123, 124}},
      {"only the last segment", {0, 1}, 0, 0, {120, 121, 122, 123, 124}},
      {"resume inside segment 1", {}, 1, 2, {112, 113, 120, 121, 122, 123, 124}},
      {"start past the segment's values", {0, 2}, 1, 9, {}},
  };
  for (const Case& c : cases) {
    ZoRange range;
    for (int s : c.leftOut) range.LeaveOut(s);
    range.SetStart(c.firstSegment, c.firstValue);
    // The caller owns the returned block. An empty selection gives null, not a block without
    // entries.
    std::unique_ptr<ZoDataBlockBase> block(man->GetData(app, channel, range));
    if (c.expected.empty()) {
      EXPECT_EQ(block, nullptr) << c.name;
    } else {
      ASSERT_NE(block, nullptr) << c.name;
      EXPECT_EQ(BlockValues(block.get()), c.expected) << c.name;
    }
    // The same values copied straight into doubles; a short target takes what fits and
    // nothing beyond it.
    const long n = long(c.expected.size());
    // A null target with room for 0 values works as a size query: the result is the number
    // selected, not the number written.
    EXPECT_EQ(man->CopyValues(app, channel, range, nullptr, 0), n) << c.name;
    // The extra element keeps its -1.0 only if the copy stops at n values.
    std::vector<double> copied(c.expected.size() + 1, -1.0);
    EXPECT_EQ(man->CopyValues(app, channel, range, copied.data(), n), n) << c.name;
    EXPECT_EQ(std::vector<double>(copied.begin(), copied.begin() + n),
              std::vector<double>(c.expected.begin(), c.expected.end()))
        << c.name;
    EXPECT_EQ(copied[size_t(n)], -1.0) << c.name;
    // Needs two expected values: one that fits and one whose slot must stay untouched. The call
    // still returns the full n, so a caller can detect a short target by comparing the result with
    // its capacity.
    if (n > 1) {
      std::vector<double> part(size_t(n), -1.0);
      EXPECT_EQ(man->CopyValues(app, channel, range, part.data(), 1), n) << c.name;
      EXPECT_EQ(part[0], c.expected[0]) << c.name;
      EXPECT_EQ(part[1], -1.0) << c.name;
    }
  }
  ZoRange none;
  none.LeaveOutAll();
  EXPECT_EQ(man->GetData(app, channel, none), nullptr);
  EXPECT_TRUE(man->CloseChannel(app, channel));
}

TEST_F(ManagerTest, HandlesShareOneDataSetUntilTheLastCloses) {
  // The duplicate is a different number that refers to the same data set, so IsEqual compares data
  // sets, not handle values.
  unsigned short copy = man->DuplicateHandle(app);
  ASSERT_NE(copy, 0);
  EXPECT_NE(copy, app);
  EXPECT_TRUE(man->IsEqual(app, copy));
  unsigned short other = man->CreateMeasApp();
  EXPECT_FALSE(man->IsEqual(app, other));
  man->CloseMeasApp(other);

  RWCString text;
  EXPECT_TRUE(man->GetCompany(copy, text));
  EXPECT_STREQ(text, "Kandor");
  EXPECT_TRUE(man->GetTime(copy, text));
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(man->GetLegendText(copy, text));
  EXPECT_STREQ(text, "sample.nrx");

  EXPECT_TRUE(man->CloseMeasApp(copy));
  // A count of 0 could also come from an empty data set; only the error number tells that the
  // handle is closed.
  EXPECT_EQ(man->GetSegmentCount(copy), 0);
  EXPECT_EQ(LastErrorNumber(*man), ZoNoraxBadHandle);
  EXPECT_EQ(man->GetSegmentCount(app), 3);  // the first handle still works
}

TEST_F(ManagerTest, BadHandlesAndIdsGiveTheirErrors) {
  // Each call returns true when it saw the failure value of its method. The error number is read
  // straight afterwards, before another manager call can replace it.
  struct Case {
    const char* name;
    std::function<bool()> call;
    unsigned short error;
  };
  // The literal type matters for OpenMarker: a plain int is an index, while the unsigned 999u is
  // looked up as a marker id. The sample has two markers, so index 2 is the first one out of
  // range.
  const std::vector<Case> cases = {
      {"no application", [&] { return man->GetSegmentCount(0) == 0; }, ZoNoraxBadHandle},
      {"unknown application", [&] { return man->DuplicateHandle(60000) == 0; }, ZoNoraxBadHandle},
      {"no such channel", [&] { return man->OpenChannel(app, ZoChannelId(99, 0, 4)) == 0; },
       ZoNoraxBadChannel},
      {"bad channel handle", [&] { return man->GetChannelType(app, 17) == 0; }, ZoNoraxBadChannel},
      {"segment out of range", [&] { return man->OpenSegment(app, 3) == 0; }, ZoNoraxBadSegment},
      {"bad segment handle", [&] { return man->GetDataCount(app, 1, 0) == 0; }, ZoNoraxBadSegment},
      {"index out of range",
       [&] {
         // Zero would be a legitimate reading, so a failed GetValue reports the special no-value
         // instead.
         double v = man->GetValue(app, 1, 1, 3);
         return ZoIsNoValueDouble(&v);
       },
       ZoNoraxBadIndex},
      {"marker index", [&] { return man->OpenMarker(app, 2) == 0; }, ZoNoraxBadMarker},
      {"marker id", [&] { return man->OpenMarker(app, 999u) == 0; }, ZoNoraxBadMarker},
      {"marker handle", [&] { return man->GetMarker(app, 200) == nullptr; }, ZoNoraxBadMarker},
      {"unlock without lock", [&] { return !man->UnlockDataBlock(app, 1, 1); }, ZoNoraxNotLocked},
      {"foreign channel list",
       [&] {
         // This array was not handed out by OpenChannelList, so the manager must refuse it rather
         // than try to release it.
         unsigned short l[1] = {0};
         return !man->CloseChannelList(app, l);
       },
       ZoNoraxBadArgument},
      {"unknown block class", [&] { return man->AddChannel(app, ZoChannelId(5, 0, 4), 4711) == 0; },
       ZoNoraxWrongBlockType},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call()) << c.name;
    EXPECT_EQ(LastErrorNumber(*man), c.error) << c.name;
  }
}

TEST_F(ManagerTest, ErrorsBelongToTheThreadThatCausedThem) {
  // Leaves a bad-channel error on the main thread. The other thread must start without one, and
  // its own bad-handle error must not replace this one.
  man->OpenChannel(app, ZoChannelId(99, 0, 4));
  std::thread other([&] {
    EXPECT_FALSE(man->IsErrorSet());
    man->GetSegmentCount(0);
  });
  other.join();
  EXPECT_EQ(LastErrorNumber(*man), ZoNoraxBadChannel);
}

TEST_F(ManagerTest, MarkersAreReadAndChangedUnderTheirLock) {
  EXPECT_EQ(man->GetMarkerCount(app), 2);
  unsigned char first = man->OpenMarker(app, 0);
  unsigned char second = man->OpenMarker(app, 1);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  // The lock is taken before GetMarker because the pointer gives direct access to the shared
  // marker, and SetVisible changes it in place.
  ASSERT_TRUE(man->LockMarker(app, second));
  ZoMarker* marker = man->GetMarker(app, second);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->GetType(), 52);
  EXPECT_EQ(marker->GetYEntry(0, 0), 2000.f);
  marker->SetVisible(false);
  // The id is read while the lock is held and identifies the marker independently of any handle,
  // so the other thread can open its own.
  uint32_t id = marker->GetId();

  // Another thread can neither lock nor remove it meanwhile.
  std::thread other([&] {
    unsigned char mine = man->OpenMarker(app, id);
    EXPECT_NE(mine, 0);
    EXPECT_FALSE(man->RemoveMarker(app, mine));
    man->CloseMarker(app, mine);
  });
  other.join();
  ASSERT_TRUE(man->UnlockMarker(app, second));
  // The lock is already released, so a second unlock fails instead of being ignored.
  EXPECT_FALSE(man->UnlockMarker(app, second));

  // Opened by id this time, which gives a further handle to the same marker and shows that the
  // visibility change was kept.
  unsigned char again = man->OpenMarker(app, static_cast<unsigned long>(id));
  ASSERT_TRUE(man->LockMarker(app, again));
  EXPECT_FALSE(man->GetMarker(app, again)->IsVisible());
  man->UnlockMarker(app, again);

  // Removing the marker does not close its handle: lookups and a second removal fail from then on,
  // but the handle must still be closed, and that succeeds.
  EXPECT_TRUE(man->RemoveMarker(app, first));
  EXPECT_EQ(man->GetMarkerCount(app), 1);
  EXPECT_EQ(man->GetMarker(app, first), nullptr);
  EXPECT_FALSE(man->RemoveMarker(app, first));
  EXPECT_TRUE(man->CloseMarker(app, first));
  EXPECT_TRUE(man->CloseMarker(app, second));
  EXPECT_TRUE(man->CloseMarker(app, again));
  // Unlike a removed marker's handle, a handle that was already closed is refused.
  EXPECT_FALSE(man->CloseMarker(app, again));
  EXPECT_TRUE(man->IsModified(app));
}

TEST_F(ManagerTest, EditsCellsAsTheTableDoes) {
  ASSERT_EQ(man->GetSecurityStatus(app) & 1, 0);
  ZoChannelId rowId;
  rowId.m_nClass = 4;
  rowId.m_nMask = 0x08;
  // The list holds the matching channel handles and ends with a 0, which the loop below relies on
  // to stop. It has to go back through CloseChannelList.
  unsigned short* list = man->OpenChannelList(app, rowId);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[2], 3);
  EXPECT_EQ(list[3], 0);

  man->SetModified(app, false);
  // Only values changed in place count as edits: appends, markers and flags do not.
  const unsigned long editsBefore = man->GetEditCount(app);
  const float appended = 1.f;
  // AppendValues addresses the segment by zero-based index, while SetValue below takes a handle
  // from OpenSegment.
  ASSERT_TRUE(man->AppendValues(app, 2, 0, &appended, 1));
  EXPECT_NE(man->AddMarker(app, ZoMarker()), 0u);
  // Clears the flag again after the append and the new marker, so that IsModified further down can
  // only reflect the cell edits.
  EXPECT_TRUE(man->SetModified(app, false));
  EXPECT_EQ(man->GetEditCount(app), editsBefore);
  unsigned short seg = man->OpenSegment(app, 0);
  for (int i = 0; list[i]; ++i) {
    ASSERT_EQ(man->CanLockDataBlock(app, list[i], seg), 1);
    ASSERT_TRUE(man->LockDataBlock(app, list[i], seg));
    // SetValue takes a pointer, and writing the float no-value blanks the cell. GetValue later
    // returns it as the double no-value.
    float none = ZoNoValueFloat();
    EXPECT_TRUE(man->SetValue(app, list[i], seg, 1, &none));
    EXPECT_TRUE(man->SetDirtyFlag(app, 1, 1));
    EXPECT_TRUE(man->UnlockDataBlock(app, list[i], seg));
  }
  EXPECT_TRUE(man->CloseChannelList(app, list));
  EXPECT_TRUE(man->IsModified(app));
  // Three channels with one SetValue each give 3; the SetDirtyFlag calls in the same loop add
  // nothing.
  EXPECT_EQ(man->GetEditCount(app), editsBefore + 3);
  const unsigned short other = man->DuplicateHandle(app);
  EXPECT_EQ(man->GetEditCount(other), editsBefore + 3);  // counted per data set
  man->CloseMeasApp(other);
  double value = man->GetValue(app, 2, seg, 1);
  EXPECT_TRUE(ZoIsNoValueDouble(&value));
  // The neighbouring cell keeps its sample value, 102, so only index 1 was overwritten.
  EXPECT_EQ(man->GetValue(app, 2, seg, 2), SampleValue(1, 0, 2));

  // While another thread holds the block, writes from here are refused.
  std::atomic<int> stage{0};
  std::thread holder([&] {
    man->LockDataBlock(app, 2, seg);
    stage = 1;
    while (stage != 2) std::this_thread::yield();
    man->UnlockDataBlock(app, 2, seg);
  });
  while (stage != 1) std::this_thread::yield();
  EXPECT_EQ(man->CanLockDataBlock(app, 2, seg), 0);
  float v = 5.f;
  EXPECT_FALSE(man->SetValue(app, 2, seg, 0, &v));
  EXPECT_EQ(LastErrorNumber(*man), ZoNoraxLocked);
  EXPECT_EQ(man->GetEditCount(app), editsBefore + 3);  // a refused write changed nothing
  stage = 2;
  holder.join();
  // Once the holder is joined the block is free, and SetValue succeeds even though this thread has
  // not locked it.
  EXPECT_TRUE(man->SetValue(app, 2, seg, 0, &v));
  EXPECT_EQ(man->GetValue(app, 2, seg, 0), 5.0);
}

TEST_F(ManagerTest, ReadersSeeWholeAppendsWhileTheHostWrites) {
  unsigned short channel = man->OpenChannel(app, ZoChannelId(7, 0, 4));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<float> chunk(64, 1.f);
    for (int i = 0; i < 200; ++i)
      man->AppendValues(app, channel, 2, chunk.data(), long(chunk.size()));
    done = true;
  });
  // Selects segment 2 alone, the one the writer appends to.
  ZoRange lastOnly;
  lastOnly.LeaveOut(0);
  lastOnly.LeaveOut(1);
  while (!done) {
    std::unique_ptr<ZoDataBlockBase> block(man->GetData(app, channel, lastOnly));
    ASSERT_NE(block, nullptr);
    // The segment starts with 5 values and grows by 64, so valid counts are 5, 69, 133 and so on.
    // Any other remainder would mean that a reader saw part of an append.
    EXPECT_EQ((block->GetEntryCount() - 5) % 64, 0u);
  }
  writer.join();
  // Counted after the join, when all 200 appends are in: 5 + 12800 = 12805.
  EXPECT_EQ(man->GetDataCount(app, channel, man->OpenSegment(app, 2)), 5 + 200 * 64);
}

}  // namespace

// Picture records are the data library's only window into a block class of
// another library: GetData over several segments hands the other segments'
// records to the first block's copy, so pictures stay aligned with the time channel.
class t_picture {
 public:
  // Being the only member, public and without a constructor, it lets the test fill records with
  // plain braces such as {10}.
  int frame = 0;
};

namespace {

// Minimal block class for picture records. Its class id must match the one used for registration
// and AddChannel, because the manager creates blocks by that number.
class PictureBlock : public ZoDataBlockBase {
 public:
  RWCollectable* newSpecies() const override { return new PictureBlock; }
  RWCollectable* copy() const override { return new PictureBlock(*this); }
  RWClassID isA() const override { return 4343; }
  bool AppendPictures(t_picture* records, unsigned long count) override {
    frames.insert(frames.end(), records, records + count);
    return true;
  }
  unsigned long GetEntryCount() const override { return static_cast<unsigned long>(frames.size()); }
  t_picture* GetRecordArray() override {
    // Hands out a separate copy, so the pointer stays valid when frames later grows and
    // reallocates. The next call refreshes the copy and may invalidate the earlier pointer.
    copies = frames;
    return copies.data();
  }
  double GetEntryValue(unsigned long i) const override {
    return i < frames.size() ? frames[i].frame : -1;
  }
  std::vector<t_picture> frames, copies;
};

TEST(PictureChannel, GetDataJoinsTheRecordsOfEverySelectedSegment) {
  // Must exist before AddChannel asks for class 4343. The plus sign turns the lambda into a plain
  // function pointer.
  RWFactoryRegistration registration(
      +[]() -> RWCollectable* { return new PictureBlock; }, 4343, "PictureBlock");
  ZoNoraxMan& man = *Norax(0);
  unsigned short app = man.CreateMeasApp();
  unsigned short channel = man.AddChannel(app, ZoChannelId(65, 0, 4), 4343);
  ASSERT_NE(channel, 0);
  for (int s = 0; s < 3; ++s) {
    man.AddSegment(app, 0);
    // Segments get the frames 0 and 1, 10 and 11, 20 and 21. Leaving out segment 1 therefore has
    // to yield 0, 1, 20, 21.
    t_picture records[2] = {{10 * s}, {10 * s + 1}};
    ASSERT_TRUE(man.AppendPictures(app, channel, s, records, 2));
  }
  float value = 1.f;
  EXPECT_FALSE(man.AppendValues(app, channel, 0, &value, 1));  // not a float channel
  ZoRange range;
  range.LeaveOut(1);
  std::unique_ptr<ZoDataBlockBase> block(man.GetData(app, channel, range));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->isA(), 4343);
  EXPECT_EQ(BlockValues(block.get()), (std::vector<float>{0, 1, 20, 21}));
  double target[4] = {};
  // Returns -1 rather than 0, since 0 is the normal result for a selection without values.
  EXPECT_EQ(man.CopyValues(app, channel, range, target, 4), -1);  // only float values copy
  EXPECT_EQ(LastErrorNumber(man), ZoNoraxWrongBlockType);
  man.CloseMeasApp(app);
}

}  // namespace
