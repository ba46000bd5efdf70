// The job element text format: golden text of every item kind, reading every
// kind back, separators, key search and the 4096-byte capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ElmDefinition.h"
#include "testing/Golden.h"
#include "testing/Paths.h"

namespace {

// Leaves out the terminating zero: "AB" gives two bytes.
std::vector<uint8_t> Bytes(const char* text) {
  return std::vector<uint8_t>(text, text + strlen(text));
}

// One element with every item kind the format knows.
k_RWElmDefinition EveryItem() {
  // The golden test and the read-back test share this element, so a value changed here needs the
  // fixture and the expected values changed with it.
  k_RWElmDefinition d;
  d.WriteText("ELEMENT", "Rotation ramp");
  d.WriteUnsigned("MODE", 3);
  d.WriteReal("ROTSTART", 0.5f);
  d.WriteReal("ROTSTART_RHEO", 1.5f);
  d.WriteInt("SETDIST", -2);
  d.WriteUnsigned("SETSTEP", 3);
  const float table[] = {1.0f, 2.5f, -4.0f};
  d.WriteSetTable(table, 3);
  d.WriteUnsigned("DATACOUNT", 40);
  d.WriteStepCriteria(0.25f, 7, 1.5f, 2.0f);
  d.WriteTrigger(1, -1, 0.5f, 3.0f);
  d.WriteDeltaTemp(0.125f, 1);
  d.WriteText("SENSORNAME", "CP 50-1");
  d.WriteReal("SENSORGAP", 5e-5f);
  d.WriteInt("SENSORCLASS", 2);
  d.WriteSensorAM(2.5e4f, 12.0f);
  d.WriteSensorRadii(0.025f, 0.0f);
  const uint16_t actions[] = {1, 0, 65535, 3};
  d.WriteFourShorts("LIFTACTIONS", actions);
  d.WriteLiftRotOptions(2, 0.5f, -3, 1.25f);
  d.WriteRealAndShort("LIFTTENSION", 2.0f, 1);
  d.WriteRangeX(0.0f, 100.0f);
  const int16_t methods[] = {4, 9};
  d.WriteMethodList(methods, 2, false);
  d.WriteOptions(0x8001);
  const bool segments[] = {true, false, false, true};
  d.WriteSegments(segments, 4);
  d.WriteCondition(2, 1, 0.75f);
  d.WriteAxisDef("Y1", 14, 1, 0.1f, 1000.0f);
  d.WriteItem("NOTE", "free text");
  d.WriteFourValues("BLOCK", 1, 2, 3, 4000000000u);
  const float reals[] = {0.5f, 1.0f};
  d.WriteRealList("POINTS", reals, 2);
  d.Finish();
  return d;
}

}  // namespace

TEST(ElmDefinition, EveryItemKindHasItsGoldenText) {
  k_RWElmDefinition d = EveryItem();
  // Reading back alone cannot notice a format change that writer and reader share; the fixture
  // pins the text itself.
  EXPECT_TRUE(testing_golden::matchesFixture(
      Bytes(d.Text()),
      testing_paths::sourcePath("drivers/rheometer/jobs/tests/fixtures/every_item.txt")));
}

TEST(ElmDefinition, EveryItemKindReadsBack) {
  k_RWElmDefinition d;
  // EveryItem() is a temporary that dies at the end of this statement, so the reads below depend
  // on SetText having copied the text.
  d.SetText(EveryItem().Text());

  std::string text;
  ASSERT_TRUE(d.ReadText("ELEMENT", &text));
  EXPECT_EQ(text, "Rotation ramp");
  uint32_t u = 0;
  ASSERT_TRUE(d.ReadUnsigned("MODE", &u));
  EXPECT_EQ(u, 3u);
  float f = 0;
  ASSERT_TRUE(d.ReadReal("ROTSTART", &f));
  EXPECT_FLOAT_EQ(f, 0.5f);  // not the value of ROTSTART_RHEO
  ASSERT_TRUE(d.ReadReal("ROTSTART_RHEO", &f));
  EXPECT_FLOAT_EQ(f, 1.5f);
  int32_t i = 0;
  ASSERT_TRUE(d.ReadInt("SETDIST", &i));
  EXPECT_EQ(i, -2);
  int16_t s = 0;
  // Written by WriteUnsigned and read as a short: the text holds only the digits, so the reader
  // may choose another width while the value fits.
  ASSERT_TRUE(d.ReadShort("DATACOUNT", &s));
  EXPECT_EQ(s, 40);

  // Filled with 9 so that slots the reader leaves alone stay visible: three values go into five
  // slots, and table[3] must still be 9.
  float table[5] = {9, 9, 9, 9, 9};
  int count = 0;
  ASSERT_TRUE(d.ReadSetTable(table, 5, &count));
  ASSERT_EQ(count, 3);
  EXPECT_FLOAT_EQ(table[1], 2.5f);
  EXPECT_FLOAT_EQ(table[2], -4.0f);
  EXPECT_FLOAT_EQ(table[3], 9.0f);

  float a = 0, c = 0, e = 0;
  int16_t b = 0;
  ASSERT_TRUE(d.ReadStepCriteria(&a, &b, &c, &e));
  EXPECT_FLOAT_EQ(a, 0.25f);
  EXPECT_EQ(b, 7);
  EXPECT_FLOAT_EQ(e, 2.0f);
  int32_t t1 = 0, t2 = 0;
  ASSERT_TRUE(d.ReadTrigger(&t1, &t2, &a, &c));
  EXPECT_EQ(t2, -1);
  EXPECT_FLOAT_EQ(c, 3.0f);
  int32_t use = 0;
  ASSERT_TRUE(d.ReadDeltaTemp(&f, &use));
  EXPECT_FLOAT_EQ(f, 0.125f);
  EXPECT_EQ(use, 1);
  ASSERT_TRUE(d.ReadText("SENSORNAME", &text));
  EXPECT_EQ(text, "CP 50-1");
  ASSERT_TRUE(d.ReadReal("SENSORGAP", &f));
  EXPECT_FLOAT_EQ(f, 5e-5f);
  float sa = 0, sm = 0;
  ASSERT_TRUE(d.ReadSensorAM(&sa, &sm));
  EXPECT_FLOAT_EQ(sa, 2.5e4f);
  EXPECT_FLOAT_EQ(sm, 12.0f);
  ASSERT_TRUE(d.ReadSensorRadii(&a, &c));
  EXPECT_FLOAT_EQ(a, 0.025f);

  int16_t actions[4] = {};
  ASSERT_TRUE(d.ReadFourShorts("LIFTACTIONS", actions));
  EXPECT_EQ(actions[2], -1);  // 65535 read back as a 16-bit value
  EXPECT_EQ(actions[3], 3);
  int16_t r1 = 0, r3 = 0;
  ASSERT_TRUE(d.ReadLiftRotOptions(&r1, &a, &r3, &c));
  EXPECT_EQ(r1, 2);
  EXPECT_EQ(r3, -3);
  EXPECT_FLOAT_EQ(c, 1.25f);
  ASSERT_TRUE(d.ReadRealAndShort("LIFTTENSION", &f, &s));
  EXPECT_FLOAT_EQ(f, 2.0f);
  EXPECT_EQ(s, 1);
  ASSERT_TRUE(d.ReadRangeX(&a, &c));
  EXPECT_FLOAT_EQ(c, 100.0f);
  // Unlike the set table above, the slot behind the last value does not keep its old content:
  // methods[2] goes from 5 to 0.
  int16_t methods[4] = {5, 5, 5, 5};
  ASSERT_TRUE(d.ReadMethodList(methods, 4, true));
  EXPECT_EQ(methods[0], 4);
  EXPECT_EQ(methods[1], 9);
  EXPECT_EQ(methods[2], 0);
  ASSERT_TRUE(d.ReadOptions(&s));
  // 0x8001 has the top bit set and is -32767 as a 16-bit signed value; the cast compares the bit
  // pattern.
  EXPECT_EQ(static_cast<uint16_t>(s), 0x8001);
  bool segments[4] = {};
  ASSERT_TRUE(d.ReadSegments(segments, 4));
  EXPECT_TRUE(segments[0] && segments[3] && !segments[1] && !segments[2]);
  ASSERT_TRUE(d.ReadCondition(&t1, &t2, &f));
  EXPECT_EQ(t1, 2);
  EXPECT_FLOAT_EQ(f, 0.75f);
  int16_t ax1 = 0, ax2 = 0;
  ASSERT_TRUE(d.ReadAxisDef("Y1", &ax1, &ax2, &a, &c));
  EXPECT_EQ(ax1, 14);
  EXPECT_FLOAT_EQ(a, 0.1f);
  EXPECT_FLOAT_EQ(c, 1000.0f);
  ASSERT_TRUE(d.ReadText("NOTE", &text));
  EXPECT_EQ(text, "free text");
  int16_t v1 = 0, v2 = 0, v3 = 0;
  int32_t v4 = 0;
  ASSERT_TRUE(d.ReadFourValues("BLOCK", &v1, &v2, &v3, &v4));
  EXPECT_EQ(v3, 3);
  // 4000000000 is above the largest int32_t, 2147483647, and arrives as -294967296; the cast gives
  // the written number back.
  EXPECT_EQ(static_cast<uint32_t>(v4), 4000000000u);
  float reals[3] = {};
  ASSERT_TRUE(d.ReadRealList("POINTS", reals, 3, &count));
  EXPECT_EQ(count, 2);
  EXPECT_FLOAT_EQ(reals[1], 1.0f);
}

TEST(ElmDefinition, SeparatorsAndKeySearch) {
  k_RWElmDefinition d;
  d.WriteText("ELEMENT", "A");
  d.WriteUnsigned("MODE", 3);
  // The separator stands between items, with none behind the last; the text does not name it until
  // Finish adds the item.
  EXPECT_STREQ(d.Text(), "ELEMENT:A|MODE:3");
  EXPECT_STREQ(d.Finish(), "ELEMENT:A|MODE:3|SEPARATOR:|");
  EXPECT_STREQ(d.Finish(), "ELEMENT:A|MODE:3|SEPARATOR:|");  // named once

  k_RWElmDefinition semi;
  // The result tells whether the text names a separator, not whether it was taken: "ELEMENT:C"
  // further down gives null and still replaces the text.
  EXPECT_NE(semi.SetText("SEPARATOR:;ELEMENT:B;MODE:7"), nullptr);
  EXPECT_EQ(semi.Separator(), ';');
  std::string element;
  ASSERT_TRUE(semi.ReadText("ELEMENT", &element));
  EXPECT_EQ(element, "B");  // a text value ends at the named separator
  semi.WriteInt("REPEAT", 2);
  EXPECT_STREQ(semi.Text(), "SEPARATOR:;ELEMENT:B;MODE:7;REPEAT:2");

  // Returns the separator it replaces, here the initial '|'.
  EXPECT_EQ(d.SetSeparator('#'), '|');
  EXPECT_EQ(d.SetText("ELEMENT:C"), nullptr);
  EXPECT_EQ(d.Separator(), '#');  // a text without a separator item keeps the current one
  EXPECT_STREQ(d.Finish(), "ELEMENT:C#SEPARATOR:#");

  k_RWElmDefinition r;
  r.SetText("ROTSTART_RHEO:1.0|SENSORM:3.0|SEGMENTS:1 4 5 ");
  // A failed read must leave its outputs alone, also when only one of two needed keys is there; 42
  // shows any stray write.
  float f = 42.0f, m = 42.0f;
  EXPECT_FALSE(r.ReadReal("ROTSTART", &f));  // no match inside ROTSTART_RHEO
  EXPECT_FLOAT_EQ(f, 42.0f);
  uint32_t mode = 9;
  EXPECT_FALSE(r.ReadUnsigned("MODE", &mode));
  EXPECT_EQ(mode, 9u);
  EXPECT_FALSE(r.ReadSensorAM(&f, &m));  // SENSORM only with SENSORA
  EXPECT_FLOAT_EQ(m, 42.0f);
  // Each flag starts as the opposite of what is expected, so the reader must clear as well as set.
  // Segments count from 1: "1 4 5" sets index 0 and index 3.
  bool flags[4] = {false, true, true, false};
  ASSERT_TRUE(r.ReadSegments(flags, 4));
  EXPECT_TRUE(flags[0] && !flags[1] && !flags[2] && flags[3]);  // 5 is ignored
  EXPECT_TRUE(r.ReadReal("ROTSTART_RHEO:", &f));                // a key may bring its colon
  EXPECT_FLOAT_EQ(f, 1.0f);
}

TEST(ElmDefinition, SeparatorItemCountsOnlyAtTheStartOfAnItem) {
  std::ifstream in(testing_paths::sourcePath(
      "drivers/rheometer/jobs/tests/fixtures/separator_inside_text_value.txt"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fixture that cannot be opened gives an empty text; stopping here keeps that apart from a
  // parsing failure.
  ASSERT_FALSE(text.empty());
  k_RWElmDefinition d;
  // A plain search for the key would find it inside the value of NAME and switch to ';', and the
  // '|' before MODE would no longer end an item.
  EXPECT_EQ(d.SetText(text.c_str()), nullptr) << "the text value does not name a separator";
  EXPECT_EQ(d.Separator(), '|');
  std::string name;
  ASSERT_TRUE(d.ReadText("NAME", &name));
  EXPECT_EQ(name, "SEPARATOR:;");
  uint32_t mode = 0;
  ASSERT_TRUE(d.ReadUnsigned("MODE", &mode));
  EXPECT_EQ(mode, 15u);
  // Finish still names the separator: the one inside the value does not count.
  EXPECT_STREQ(d.Finish(), "NAME:SEPARATOR:;|MODE:15|SEPARATOR:|");

  k_RWElmDefinition named;
  // Here the item comes last, behind the very ';' that it names, so it has to be recognised while
  // the separator in force is still '|'.
  EXPECT_NE(named.SetText("MODE:15;SEPARATOR:;"), nullptr);
  EXPECT_EQ(named.Separator(), ';');
}

TEST(ElmDefinition, WritersRefuseWhatWouldNotReadBack) {
  // A separator that a number or a list would take in.
  for (char separator : {'0', '5', 'e', 'X', '-', '+', '.', ' ', ':'}) {
    k_RWElmDefinition d;
    d.SetSeparator(separator);
    // With '5' as separator, MODE:15 and SETSTEP:7 would join to MODE:155SETSTEP:7, and the end of
    // the number would be lost. Text items are refused as well, and Finish adds no separator item.
    EXPECT_FALSE(d.WriteText("ELEMENT", "A")) << separator;
    EXPECT_FALSE(d.WriteUnsigned("MODE", 15)) << separator;
    EXPECT_STREQ(d.Finish(), "") << separator;
  }
  for (char separator : {';', '#', '/', '|'}) {
    k_RWElmDefinition d;
    d.SetSeparator(separator);
    ASSERT_TRUE(d.WriteUnsigned("MODE", 15)) << separator;
    // The second item puts a separator right behind the digits of MODE; with one item, only the
    // separator item would follow them.
    ASSERT_TRUE(d.WriteUnsigned("SETSTEP", 7)) << separator;
    k_RWElmDefinition back;
    // The new object starts with '|' and learns the separator only from the item that Finish
    // added.
    back.SetText(d.Finish());
    uint32_t mode = 0;
    ASSERT_TRUE(back.ReadUnsigned("MODE", &mode)) << separator;
    EXPECT_EQ(mode, 15u) << separator;
    EXPECT_EQ(back.Separator(), separator);
  }
  // A text value with the separator or a separator item in it.
  k_RWElmDefinition d;
  // With '|' in force this value would read back as "a".
  EXPECT_FALSE(d.WriteText("USER", "a|b"));
  // No '|' in it, but the written text would have the shape of "MODE:15;SEPARATOR:;" above, and a
  // reader would switch to ';'.
  EXPECT_FALSE(d.WriteText("USER", "x;SEPARATOR:;"));
  EXPECT_STREQ(d.Text(), "");
  EXPECT_TRUE(d.WriteText("USER", "a;b"));
  EXPECT_STREQ(d.Text(), "USER:a;b");
}

TEST(ElmDefinition, WritersStayInsideTheCapacity) {
  k_RWElmDefinition d;
  const std::string value(100, 'x');
  int items = 0;
  while (d.WriteText("NAME", value.c_str())) ++items;
  // 105-character items and their separators: 38 fit into 4095 characters.
  EXPECT_EQ(items, 38);
  // That is 4027; a 39th item with its separator would need 106 more and reach 4133.
  EXPECT_EQ(d.Length(), 38u * 105u + 37u);
  const size_t full = d.Length();
  // Only 68 characters are left, too few for 200 values, so the item must be refused whole instead
  // of being cut.
  const float many[200] = {};
  EXPECT_FALSE(d.WriteSetTable(many, 200));
  EXPECT_EQ(d.Length(), full);  // a refused item leaves nothing behind
  EXPECT_EQ(std::string(d.Text() + full - 100, 100), value);
  while (d.WriteUnsigned("MODE", 1)) {
  }
  EXPECT_LE(d.Length(), 4095u);
  // Each further "|MODE:1" takes 7 characters: nine bring 4027 to 4090, and a tenth would need
  // 4097.
  EXPECT_GT(d.Length(), 4095u - 7u);

  const std::string huge(5000, 'y');
  // SetText cuts a text that is too long, where the writers refuse: 4095 of the 5000 characters
  // stay, and the zero takes the last of the 4096 bytes.
  d.SetText(huge.c_str());
  EXPECT_EQ(d.Length(), 4095u);
  EXPECT_EQ(d.Text()[4095], '\0');
  EXPECT_STREQ(d.Finish(), d.Text());  // no room for the separator item: unchanged
  EXPECT_EQ(d.Length(), 4095u);
}

TEST(ElmDefinition, HostRecordLayout) {
  k_RWElmDefinition d;
  d.SetText("SEPARATOR:;MODE:1");
  const auto* bytes = reinterpret_cast<const char*>(&d);
  // Pins the memory layout: one pointer's size, 4096 bytes of text, then the separator and a zero.
  // A member added or moved shifts these offsets and fails here.
  EXPECT_EQ(sizeof(k_RWElmDefinition), sizeof(void*) + 4106);
  EXPECT_STREQ(bytes + sizeof(void*), "SEPARATOR:;MODE:1");
  EXPECT_EQ(bytes[sizeof(void*) + 4096], ';');
  EXPECT_EQ(bytes[sizeof(void*) + 4097], '\0');
  // The separator differs from the initial '|', so a copy that took the text alone would show.
  k_RWElmDefinition copy(d);
  EXPECT_STREQ(copy.Text(), d.Text());
  EXPECT_EQ(copy.Separator(), ';');
}
