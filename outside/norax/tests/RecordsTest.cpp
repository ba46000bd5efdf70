/*
 * Tests the small records on their own, without the manager: channel id, range, marker, the marks
 * for missing values and the ZoFlop base. A record is typically written through an RWFile in an
 * inner scope, whose end closes the file before its bytes are compared or a second RWFile restores
 * them. Records cut short must set the file's error and leave the target object as it was.
 */
#include "TempFile.h"

#include <norax/Norax.h>

#include <rw/rwfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(ZoChannelId, MatchesTheFieldsItsMaskNames) {
  ZoChannelId stored(7, 4, 4, 2, 1);
  stored.m_Name = "Time";
  stored.m_nSecond = 9;

  // Each case changes a copy of the stored id and names the fields to compare. The bits are 0x01
  // index, 0x02 quantity, 0x04 sub-quantity, 0x08 class, 0x10 name, 0x20 qualifier and 0x40 second
  // number; a difference in a field whose bit is clear does not count.
  struct Case {
    const char* name;
    uint16_t mask;
    void (*change)(ZoChannelId&);
    bool matches;
  };
  const Case cases[] = {
      {"same fields", 0x7F, [](ZoChannelId&) {}, true},
      {"other index, index unmasked", 0x2E, [](ZoChannelId& id) { id.m_nIndex = 5; }, true},
      {"other index, index masked", 0x01, [](ZoChannelId& id) { id.m_nIndex = 5; }, false},
      {"other quantity", 0x02, [](ZoChannelId& id) { id.m_nQuantity = 8; }, false},
      {"other sub-quantity", 0x04, [](ZoChannelId& id) { id.m_nSubQuantity = 0; }, false},
      {"other class", 0x08, [](ZoChannelId& id) { id.m_nClass = 0x204; }, false},
      {"name without regard to case", 0x10, [](ZoChannelId& id) { id.m_Name = "TIME"; }, true},
      {"other name", 0x10, [](ZoChannelId& id) { id.m_Name = "Torque"; }, false},
      {"other qualifier byte", 0x20, [](ZoChannelId& id) { id.m_nQualifier = 0; }, false},
      {"other second number", 0x40, [](ZoChannelId& id) { id.m_nSecond = 0; }, false},
      {"class only, as a row read asks", 0x08,
       [](ZoChannelId& id) {
         id = ZoChannelId();
         id.m_nClass = 4;
       },
       true},
  };
  for (const Case& c : cases) {
    ZoChannelId asked = stored;
    c.change(asked);
    // Set after the change, because the last case replaces the whole id and its mask with it. The
    // mask of the asking id decides, not that of the stored one.
    asked.m_nMask = c.mask;
    EXPECT_EQ(asked.Matches(stored), c.matches) << c.name;
  }
  ZoChannelId fresh;
  EXPECT_EQ(fresh.m_nMask, 0x2E);
  EXPECT_EQ(fresh.m_nQuantity, 0);
}

TEST(ZoChannelId, StoredFormIsPinnedAndReadsBack) {
  TempFile file("channel");
  ZoChannelId id(7, 4, 4, 2, 1);
  id.m_nSecond = 9;
  id.m_nMask = 0x2F;
  id.m_Name = "ab";
  {
    RWFile f(file.c_str(), "wb+");
    id.saveOn(f);
    // The announced size must equal the bytes really written, 24 for this id.
    EXPECT_EQ(id.binaryStoreSize(), RWspace(f.CurOffset()));
  }
  // Numbers stand low byte first: 07 00 is the quantity, 09 00 00 00 the second number and 2F 00
  // the mask. The name follows as its length 02 00 00 00 and the letters 61 62, without a closing
  // zero.
  const std::vector<unsigned char> golden = {0x01, 0x00, 0x02, 0x00, 0x07, 0x00, 0x04, 0x01,
                                             0x04, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
                                             0x2F, 0x00, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62};
  EXPECT_EQ(file.Bytes(), golden);

  ZoChannelId back;
  {
    RWFile f(file.c_str(), "rb");
    back.restoreFrom(f);
    EXPECT_FALSE(f.Error());
  }
  EXPECT_EQ(back, id);

  // A cut record sets the file's error and leaves the id alone.
  file.Write(std::vector<unsigned char>(golden.begin(), golden.end() - 3));
  ZoChannelId untouched;
  // Cutting 3 of 24 bytes takes both letters and the last byte of the name length. As f is
  // declared after file, it is closed before TempFile deletes the file.
  RWFile f(file.c_str(), "rb");
  untouched.restoreFrom(f);
  EXPECT_TRUE(f.Error());
  EXPECT_EQ(untouched, ZoChannelId());
}

TEST(ZoRange, MaskLiesAtByte46AndRoundTrips) {
  ZoRange range;
  EXPECT_TRUE(range.IsSelected(0));
  range.LeaveOut(3);
  range.LeaveOut(1023);
  range.LeaveOut(1024);  // beyond the mask: ignored, never selected
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&range);
  // A set bit leaves its segment out. Segment 3 is bit 3 of the first mask byte, 0x08; segment
  // 1023 is 127 * 8 + 7, so bit 7 of byte 127, 0x80.
  EXPECT_EQ(bytes[46], 0x08);
  EXPECT_EQ(bytes[46 + 127], 0x80);
  EXPECT_TRUE(range.IsLeftOut(1024));
  EXPECT_TRUE(range.IsLeftOut(-1));

  range.SetStart(2, 17);
  range.SetStatus(0x100, 1);
  TempFile file("range");
  {
    RWFile f(file.c_str(), "wb+");
    range.saveOn(f);
  }
  EXPECT_EQ(file.Bytes().size(), range.binaryStoreSize());
  ZoRange back;
  RWFile f(file.c_str(), "rb");
  back.restoreFrom(f);
  ASSERT_FALSE(f.Error());
  EXPECT_EQ(back.GetFirstSegment(), 2);
  EXPECT_EQ(back.GetFirstValue(), 17);
  EXPECT_EQ(back.GetStatus(), 0x100);
  EXPECT_TRUE(back.IsLeftOut(3));
  EXPECT_TRUE(back.IsSelected(4));
  EXPECT_TRUE(back.IsLeftOut(1023));
}

TEST(ZoMarker, CopiesAndRoundTripsEveryProperty) {
  ZoMarker m;
  m.SetType(52);
  m.SetVisible(false);
  m.SetRemovable(true);
  m.SetName("Yield point");
  m.SetText("info");
  // Gives each label value a number of its own, so a mix-up shows: the text size reads back value
  // 0 as 100 and the symbol value 8 as 108.
  for (int i = 0; i < ZoMarker::LabelValueCount; ++i) m.SetLabelValue(i, 100 + i);
  m.SetXChannel(ZoChannelId(3, 0, 4));
  m.AddYChannel(ZoChannelId(2, 0, 4));
  m.AddYChannel(ZoChannelId(17, 0, 4));
  const float ys0[] = {10.f, 20.f};
  const float ys1[] = {11.f, 21.f};
  // A row takes one y for each Y channel, in the order the channels were added, so both channels
  // are added first.
  m.AddRow(1.5f, ys0);
  m.AddRow(2.5f, ys1);
  m.SetId(77);

  TempFile file("marker");
  {
    RWFile f(file.c_str(), "wb+");
    m.saveOn(f);
  }
  ZoMarker back;
  {
    RWFile f(file.c_str(), "rb");
    back.restoreFrom(f);
    ASSERT_FALSE(f.Error());
  }
  EXPECT_EQ(back.GetId(), 77u);
  EXPECT_EQ(back.GetType(), 52);
  EXPECT_FALSE(back.IsVisible());
  EXPECT_TRUE(back.IsRemovable());
  EXPECT_STREQ(back.GetName(), "Yield point");
  EXPECT_EQ(back.GetSymbol(), 108);
  EXPECT_EQ(back.GetTextSize(), 100);
  EXPECT_EQ(back.GetYChannelCount(), 2);
  EXPECT_EQ(back.GetYChannel(1).m_nQuantity, 17);
  EXPECT_EQ(back.GetRowCount(), 2);
  EXPECT_EQ(back.GetXEntry(1), 2.5f);
  // The arguments are channel, then row: (1, 0) is the second value of ys0, 20, and (0, 1) is the
  // first value of ys1, 11.
  EXPECT_EQ(back.GetYEntry(1, 0), 20.f);
  EXPECT_EQ(back.GetYEntry(0, 1), 11.f);
  // Channel 5 does not exist, which gives the missing-value mark. It is a NaN and equals nothing,
  // itself included, so the check needs the predicate.
  float missing = back.GetYEntry(5, 0);
  EXPECT_TRUE(ZoIsNoValueFloat(&missing));

  // A damaged record leaves the marker as it was.
  auto bytes = file.Bytes();
  bytes.resize(bytes.size() - 5);
  file.Write(bytes);
  ZoMarker untouched;
  RWFile f(file.c_str(), "rb");
  untouched.restoreFrom(f);
  EXPECT_TRUE(f.Error());
  EXPECT_EQ(untouched.GetRowCount(), 0);
  EXPECT_EQ(untouched.GetType(), 0);
}

TEST(NoValueMarks, FloatMarksWidenToTheRuntimeDoubleMarks) {
  for (const char* text : {"+NAN", "-NAN"}) {
    double parsed = std::strtod(text, nullptr);
    float narrow = ZoNoValueFloat(text[0] == '-');
    double widened = narrow;
    // Compares bits, because NaNs are never equal with == and the sign has to survive the widening
    // too.
    EXPECT_EQ(std::memcmp(&parsed, &widened, 8), 0) << text;
    EXPECT_TRUE(ZoIsNoValueDouble(&parsed));
    EXPECT_TRUE(ZoIsNoValueFloat(&narrow));
  }
  double zero = 0.0;
  EXPECT_FALSE(ZoIsNoValueDouble(&zero));
}

TEST(ZoFlop, BasePartIsTheClassIdAndDataCallsRecordErrors) {
  class Probe : public ZoFlop {
   public:
    RWClassID isA() const override { return 2001; }
    RWspace CurrentDataSize() const override { return 7; }
  };
  Probe probe;
  // 7 bytes of data as Probe reports them, plus 2 for the class id.
  EXPECT_EQ(probe.binaryStoreSize(), 9u);
  TempFile file("flop");
  {
    RWFile f(file.c_str(), "wb+");
    probe.saveGuts(f);
  }
  // saveGuts of the base writes just the class id, low byte first: 2001 is 0x07D1. The 7 data
  // bytes are left to derived classes.
  EXPECT_EQ(file.Bytes(), (std::vector<unsigned char>{0xD1, 0x07}));
  EXPECT_EQ(probe.GetDataPtr(), nullptr);
  std::unique_ptr<ZoError> error(probe.GetError());
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->GetSource(), "ZoFlop");
  EXPECT_STREQ(error->GetOperation(), "GetDataPtr");
}

}  // namespace
