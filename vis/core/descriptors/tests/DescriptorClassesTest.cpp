// Construction, copying, cloning, assignment, comparison and the element list.
#include <gtest/gtest.h>
#include <rw/rwerr.h>

#include <cstring>
#include <new>

#include "TestSupport.h"

using dtest::saved;
using testing_golden::sameBytes;

// Pins the constructor values of each descriptor class and of a curve. For arrays mostly a high
// index is probed, such as m_YAxis[3] or m_FileDefs[31], so an initialisation that stops after the
// first elements is noticed.
TEST(Descriptors, NewDescriptorsHoldTheirDefaults) {
  const k_ZoGraphBeschFlop g(nullptr);
  EXPECT_EQ(1, g.m_Kind);
  EXPECT_EQ(111, g.GetVersion());
  EXPECT_EQ(-1, g.m_nDefaultAxisColor);
  EXPECT_EQ(-1, g.m_nDefaultGrid);
  EXPECT_EQ(22, g.m_nTextFontSize);
  EXPECT_EQ(8, g.m_nTextScaleMode);
  EXPECT_EQ(0xFFFFFF, g.m_GrafColor);
  EXPECT_TRUE(g.m_XAxis[0].m_bShow);
  EXPECT_EQ(1, g.m_XAxis[0].m_nScaleMode);
  EXPECT_EQ(10.0, g.m_YAxis[3].m_Max);
  EXPECT_EQ(0.01f, g.m_LegendX);
  EXPECT_EQ(0.15f, g.m_MarginBelow);
  // Left uninitialised on purpose of the call below: the values checked afterwards can only come
  // from GetGrid.
  int gx, gy, cx, cy, style;
  bool mx, my;
  g.GetGrid(&gx, &gy, &cx, &cy, &style, &mx,
            &my);  // the otherwise unset grid gets the default grid
  EXPECT_EQ(0, gx);
  EXPECT_EQ(1, gy);
  EXPECT_EQ(0xC0C0C0, cx);
  EXPECT_EQ(2, style);
  EXPECT_FALSE(g.IsOldZoomPosible());

  const k_ZoTabBeschFlop t(nullptr);
  EXPECT_EQ(2, t.m_Kind);
  EXPECT_EQ(1, t.m_nTabOption);
  // The system colour depends on the user's Windows settings, so the expected value is queried at
  // run time and not written as a number.
  EXPECT_EQ(static_cast<std::int32_t>(GetSysColor(COLOR_3DFACE)), t.m_TabFixColor);
  EXPECT_EQ(0x101, t.m_FileDefs[31].m_Filter.GetMode());
  EXPECT_EQ(1, t.m_FileDefs[31].m_Style.m_nStyle3);

  const k_ZoStatViewBeschFlop s("x.sds");
  EXPECT_EQ(64, s.m_Kind);
  EXPECT_STREQ("x.sds", s.GetFileName().data());
  // The high bit is set, so the stored signed value is negative; the cast gives both sides the
  // same type.
  EXPECT_EQ(static_cast<std::int32_t>(0x80000008u), s.m_Colors[0]);
  EXPECT_EQ(0xFFFFFF, s.m_Colors[14]);
  EXPECT_EQ(1, s.m_StatColumns[19].m_nColFlag);

  const k_Curve c;
  EXPECT_EQ(0xFFFFFFFFu, c.m_dwFileMask);
  EXPECT_EQ(7, c.m_XChannel.m_nQuantity);
  EXPECT_EQ(0x204u, c.m_YChannel.m_nClass);
  EXPECT_EQ(0x2F, c.m_YChannel.m_nMask);
  EXPECT_EQ(6, c.m_Style.m_nStyle2);
}

// Members the original left unset are written with defined values: two new
// descriptors built over different garbage write the same bytes.
TEST(Descriptors, NothingUnsetReachesTheFile) {
  // Builds an object by placement new in memory filled with one byte value and returns its saved
  // record. Any member that the constructor leaves alone keeps the fill, so if it is written to
  // the file the 0x00 and 0xCD runs differ.
  auto over = [](unsigned char fill, auto make) {
    // Has to be large enough for whichever object make builds and aligned for it. The buffer is
    // static within the lambda's instantiation, so both runs with one factory use the same address
    // and only the fill differs.
    alignas(16) static unsigned char
        buffer[sizeof(k_ZoGraphBeschFlop) + sizeof(k_ZoTabBeschFlop) + 4096];
    std::memset(buffer, fill, sizeof buffer);
    auto* object = make(buffer);
    auto bytes = saved(*object);
    using T = std::remove_pointer_t<decltype(object)>;
    // Placement new has no matching delete, so the destructor is called by hand. This must come
    // after saved() has taken the bytes and before the next call refills the buffer.
    object->~T();
    return bytes;
  };
  auto graph = [](void* p) { return new (p) k_ZoGraphBeschFlop(nullptr); };
  auto table = [](void* p) { return new (p) k_ZoTabBeschFlop(nullptr); };
  auto stat = [](void* p) { return new (p) k_ZoStatViewBeschFlop(nullptr); };
  auto text = [](void* p) { return new (p) k_TextDef(); };
  auto curve = [](void* p) { return new (p) k_Curve(); };
  EXPECT_TRUE(sameBytes(over(0x00, graph), over(0xCD, graph)));
  EXPECT_TRUE(sameBytes(over(0x00, table), over(0xCD, table)));
  EXPECT_TRUE(sameBytes(over(0x00, stat), over(0xCD, stat)));
  EXPECT_TRUE(sameBytes(over(0x00, text), over(0xCD, text)));
  EXPECT_TRUE(sameBytes(over(0x00, curve), over(0xCD, curve)));
}

// Covers three ways of copying: Clone keeps the real class and its content, assignment through the
// base touches only base members, and assignment between statistics descriptors copies the colours
// and columns but not m_nStatValue.
TEST(Descriptors, CopyCloneAndAssignmentAcrossKinds) {
  k_ZoGraphBeschFlop graph = dtest::richGraph();
  // The zoom range, the version line flag and the object list are checked one by one on the clone,
  // in addition to the comparison of the saved bytes.
  graph.SetZoomAxesRange(2, 3, -1.0f, 1.0f);
  graph.m_bShowVersionLine = false;
  int overlay1 = 0, overlay2 = 0;
  // Only the addresses matter here. They point to plain ints, so nothing in this test may follow
  // them as k_VisObject.
  graph.InsertVisObject(reinterpret_cast<k_VisObject*>(&overlay1));
  graph.InsertVisObject(reinterpret_cast<k_VisObject*>(&overlay2));

  // Clone returns a new object through the base pointer and the caller owns it; the cast below
  // proves that the full graph class was created.
  std::unique_ptr<k_ZoVisDataFlop> clone(graph.Clone());
  auto* g2 = dynamic_cast<k_ZoGraphBeschFlop*>(clone.get());
  ASSERT_NE(nullptr, g2);
  EXPECT_EQ(2100, clone->isA());
  EXPECT_TRUE(sameBytes(saved(graph), saved(*g2)));
  EXPECT_FALSE(g2->m_bShowVersionLine);
  float lo = 0, hi = 0;
  EXPECT_TRUE(g2->GetZoomAxesRange(2, 3, &lo, &hi));
  EXPECT_EQ(1.0f, hi);
  ASSERT_EQ(2u, g2->m_VisObjects.entries());  // shared, not copied
  EXPECT_EQ(reinterpret_cast<k_VisObject*>(&overlay2), g2->m_VisObjects(1));
  // The copy owns its own elements.
  g2->m_Curves[0].m_nCurveTag = 999;
  EXPECT_EQ(0x100u, graph.m_Curves[0].m_nCurveTag);

  // A table assigned to a graph copies only the base members, kind byte included.
  k_ZoTabBeschFlop table = dtest::richTable();
  table.m_nVersion = 108;
  k_ZoGraphBeschFlop target = dtest::richGraph();
  const auto graphPart = saved(target);
  // The base reference makes overload resolution choose the base class assignment, which accepts a
  // table as its source.
  k_ZoVisDataFlop& asBase = target;
  asBase = table;
  EXPECT_EQ(2, target.m_Kind);
  EXPECT_EQ(108, target.GetVersion());
  std::vector<std::uint8_t> expected = graphPart;
  // Byte 8 is the last of the 9-byte base part. The copied version 108 does not appear in the
  // record, so the writer does not take the version from that member.
  expected[8] = 2;  // only the kind byte differs in the record
  EXPECT_TRUE(sameBytes(expected, saved(target)));

  // Statistics: every colour lands in its own place; the hidden value is not carried.
  const k_ZoStatViewBeschFlop stat = dtest::richStat();
  k_ZoStatViewBeschFlop statCopy(nullptr);
  statCopy = stat;
  for (int i = 0; i < 15; ++i) EXPECT_EQ(stat.m_Colors[i], statCopy.m_Colors[i]);
  EXPECT_EQ(0, statCopy.m_nStatValue);
  EXPECT_EQ(0x513u, statCopy.m_StatColumns[19].m_Channel.m_nClass);
}

// The axis setters return nothing, so a refusal is shown by an unchanged record; the zoom setters
// report it as false. Kind 1 refuses index 2 and kind 2 accepts 0 to 3 only.
TEST(Descriptors, SettersRejectKindsAndIndexesOutOfRange) {
  k_ZoGraphBeschFlop g(nullptr);
  const auto before = saved(g);
  g.SetAxis(4, 0, 9, 1, 1, 0, 0, 1, 5, false);
  g.SetAxis(1, 2, 9, 1, 1, 0, 0, 1, 5, false);
  g.SetAxis(2, -1, 9, 1, 1, 0, 0, 1, 5, false);
  g.SetAxis(2, 4, 9, 1, 1, 0, 0, 1, 5, false);
  g.SetNumberOfAxis(3, 7);
  EXPECT_TRUE(sameBytes(before, saved(g)));
  EXPECT_EQ(0, g.GetNumberOfAxis(3));
  // Kinds differ between the setters: 4 is refused by SetAxis but is valid for zoom ranges, where
  // its last index is 3.
  EXPECT_FALSE(g.SetZoomAxesRange(3, 0, 0, 1));
  EXPECT_FALSE(g.SetZoomAxesRange(1, 1, 0, 1));
  EXPECT_FALSE(g.SetZoomAxesRange(4, 4, 0, 1));
  EXPECT_TRUE(g.SetZoomAxesRange(4, 3, 0, 1));
  // The refusal has to come before any output is touched, as every output pointer is null.
  EXPECT_FALSE(
      g.GetXAxis(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

  g.SetAxisDefault(2, 1, 33);
  std::uint16_t q = 0;
  int scaleMode = 0;
  // The start values differ from the expected 0.0 and 1.0, so the getter must have written both.
  // It accepts null for outputs the caller does not want.
  double mn = -1, mx = -1;
  ASSERT_TRUE(g.GetYAxis(1, &q, nullptr, nullptr, &scaleMode, &mn, &mx, nullptr, nullptr));
  EXPECT_EQ(33, q);
  EXPECT_EQ(1, scaleMode);
  EXPECT_EQ(0.0, mn);
  EXPECT_EQ(1.0, mx);

  k_Curve c;
  // Kind 4 for a quantity and kind 3 for an axis number are both ignored, so the curve still saves
  // like a new one.
  c.SetQuantity(4, 1, 1, 1);
  c.SetAxisNumber(3, 2);
  EXPECT_TRUE(sameBytes(saved(k_Curve()), saved(c)));
}

// Equality here is not identity of content: several visible fields are left out of it. Each block
// first changes fields that must not count and then one that must, so a change to an operator==
// shows up in either direction.
TEST(Elements, EqualityComparesOnlyTheNamedFields) {
  k_Curve a = dtest::richCurve(0), b = dtest::richCurve(0);
  b.m_Style.m_Color1 = 1;
  b.m_nXAxis = 2;
  b.m_XChannel.m_Name = "other name";
  b.m_FileDefs[0].m_bUsed = false;
  EXPECT_TRUE(a == b);
  b.m_nSegment2 = 1;
  EXPECT_FALSE(a == b);

  // The text decides, with case respected; font and position do not.
  k_TextDef t1, t2;
  t1.m_Text = t2.m_Text = "same";
  t2.m_FontName = "Symbol";
  t2.m_X = 3;
  EXPECT_TRUE(t1 == t2);
  t2.m_Text = "samE";
  EXPECT_FALSE(t1 == t2);

  // A different filter mode leaves segment filters equal.
  k_SegFilter s1, s2;
  s2.m_Filter.SetMode(ZoFilterLog, 9, 0);
  EXPECT_TRUE(s1 == s2);
  EXPECT_EQ(-1, s1.m_nSegment);

  k_Marker m1, m2;
  m2.m_nIntC = 5;  // not compared
  EXPECT_TRUE(m1 == m2);
  m2.m_nShortA = 11;
  EXPECT_FALSE(m1 == m2);

  k_Band b1, b2;
  b2.m_nIntB = 5;  // not compared
  EXPECT_TRUE(b1 == b2);
  b2.m_nShortC = 1;
  EXPECT_FALSE(b1 == b2);

  // File definitions compare by their members.
  k_FileDef f1, f2;
  EXPECT_TRUE(f1 == f2);
  // Leaving one number out of the range is enough to make definitions differ, and the assignment
  // below carries the range over.
  f2.m_Range.LeaveOut(7);
  EXPECT_FALSE(f1 == f2);
  f1 = f2;
  EXPECT_TRUE(f1 == f2);

  k_Column c1, c2;
  // Channel name and filter are ignored for columns; the style is what separates them.
  c2.m_Channel.m_Name = "n";
  c2.m_Filter.SetMode(ZoFilterLin, 2, 1);
  EXPECT_TRUE(c1 == c2);
  c2.SetStyle(0, -1, 0, 0);
  EXPECT_FALSE(c1 == c2);
}

// A copy in memory keeps value arrays and style, whereas a save and restore brings back the number
// of freehands but with empty X values and colour 0. Code that needs those after loading has to
// fill them again.
TEST(Elements, FreehandValueArraysAreCopiedButNotStored) {
  k_Freehand f;
  f.SetStyle(0xFF, 2, 3);
  f.m_XValues.Resize(4);
  f.m_XValues[2] = 1.5;
  const k_Freehand copy(f);
  EXPECT_EQ(4, copy.m_XValues.GetCount());
  EXPECT_EQ(1.5, copy.m_XValues[2]);
  EXPECT_EQ(0xFF, copy.m_Style.m_Color1);

  k_ZoGraphBeschFlop g(nullptr);
  // The same object can be inserted repeatedly because the list stores a copy each time.
  g.m_Freehands.insert(f);
  g.m_Freehands.insert(f);
  g.m_Freehands.insert(f);
  k_ZoGraphBeschFlop back(nullptr);
  dtest::restore(saved(g), back, true);
  ASSERT_EQ(3u, back.m_Freehands.entries());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(0, back.m_Freehands[i].m_XValues.GetCount());
    EXPECT_EQ(0, back.m_Freehands[i].m_Style.m_Color1);
  }
}

namespace {
// Global, so a test that uses it must reset it before creating its objects.
int g_destroyed = 0;
// Counts destructions. The destructor overrides a virtual one, so deletion through a k_Marker
// pointer is counted too.
struct CountedMarker : k_Marker {
  ~CountedMarker() override { ++g_destroyed; }
};
}  // namespace

// Two ways of adding are exercised: insert copies its argument, while append, prepend and insertAt
// take over the pointer. The inner block ends the life of the list so that the deletions can be
// counted afterwards.
TEST(ElementList, CopiesOnInsertOwnsWhatItHoldsAndChecksIndexes) {
  {
    k_Vector<k_Marker> list;
    EXPECT_EQ(0u, list.entries());
    // An empty list still hands out a usable non-null pointer.
    EXPECT_NE(nullptr, list.data());

    k_Marker m;
    m.m_nIntA = 1;
    list.insert(m);
    m.m_nIntA = 2;
    list.insert(m);
    EXPECT_EQ(1, list[0].m_nIntA);  // a copy was stored

    // Each call returns a different array, so an earlier pointer does not follow later calls. The
    // elements lie next to each other, which is why second[1] works.
    k_Marker* first = list.data();
    k_Marker* second = list.data();
    EXPECT_NE(first, second);
    EXPECT_EQ(2, second[1].m_nIntA);

    m.m_nIntA = 7;
    // The return value is the index that was written. With two entries, index 1 replaces, 2 equals
    // the count and appends, and -1 appends at 3, which leaves four entries.
    EXPECT_EQ(1, list.SetData(1, m));
    EXPECT_EQ(7, list[1].m_nIntA);
    EXPECT_EQ(2, list.SetData(2, m));   // the count appends
    EXPECT_EQ(3, list.SetData(-1, m));  // negative appends too
    EXPECT_EQ(4u, list.entries());
    EXPECT_THROW(list[4], RWBoundsErr);

    // Collectable equality is identity: a copy is not found, the element is.
    EXPECT_EQ(1u, list.index(list[1]));
    EXPECT_EQ(1u, list.index(static_cast<const RWCollectable*>(&list[1])));
    const k_Marker copy(list[1]);
    EXPECT_EQ(RW_NPOS, list.index(copy));

    k_Band band;
    // The pointer overload checks the class: a band and null are refused with a null result. A
    // marker is copied and the passed pointer returned, so the count becomes 5 and element 4 is
    // not m itself.
    EXPECT_EQ(nullptr, list.insert(static_cast<RWCollectable*>(&band)));
    EXPECT_EQ(nullptr, list.insert(static_cast<RWCollectable*>(nullptr)));
    EXPECT_EQ(&m, list.insert(static_cast<RWCollectable*>(&m)));
    EXPECT_EQ(5u, list.entries());
    EXPECT_NE(&m, &list[4]);

    // Markers destroyed before this point must not count, only the three handed over below.
    g_destroyed = 0;
    list.append(new CountedMarker);
    list.prepend(new CountedMarker);
    list.insertAt(2, new CountedMarker);
  }
  EXPECT_EQ(3, g_destroyed);  // taken-over elements are deleted with the list
}

// Checks that id, name and factory agree for each descriptor and element class. An object from the
// factory, from newSpecies or from copy must report the same id, since stored records are
// recognised by it.
TEST(ClassIds, EveryClassReportsItsIdAndIsKnownToTheFactory) {
  struct Case {
    const char* name;
    std::unique_ptr<RWCollectable> object;
    RWClassID id;
  };
  Case cases[] = {
      {"k_ZoVisDataFlop", std::make_unique<k_ZoVisDataFlop>(nullptr), 2001},
      {"k_ZoGraphBeschFlop", std::make_unique<k_ZoGraphBeschFlop>(nullptr), 2100},
      {"k_Curve", std::make_unique<k_Curve>(), 2101},
      {"k_Marker", std::make_unique<k_Marker>(), 2102},
      {"k_Band", std::make_unique<k_Band>(), 2103},
      {"k_Freehand", std::make_unique<k_Freehand>(), 2104},
      {"k_SegFilter", std::make_unique<k_SegFilter>(), 2105},
      {"k_TextDef", std::make_unique<k_TextDef>(), 2106},
      {"k_ZoStatViewBeschFlop", std::make_unique<k_ZoStatViewBeschFlop>(nullptr), 2107},
      {"k_ZoTabBeschFlop", std::make_unique<k_ZoTabBeschFlop>(nullptr), 2200},
      {"k_Column", std::make_unique<k_Column>(), 2201},
  };
  // By reference, as a Case holds a unique_ptr and cannot be copied.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.id, c.object->isA());
    // Both newSpecies and copy return new objects that the caller has to delete, hence the owning
    // pointers.
    std::unique_ptr<RWCollectable> fresh(c.object->newSpecies());
    std::unique_ptr<RWCollectable> copy(c.object->copy());
    EXPECT_EQ(c.id, fresh->isA());
    EXPECT_EQ(c.id, copy->isA());
    EXPECT_TRUE(rwFactoryKnows(c.id));
    EXPECT_TRUE(rwFactoryKnows(RWStringID(c.name)));
    std::unique_ptr<RWCollectable> made(rwCreateFromFactory(c.id));
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(c.id, made->isA());
  }
  // The id can also be had from the class alone, without an object.
  EXPECT_EQ(2100, k_ZoGraphBeschFlop::classIsA());
  EXPECT_EQ(2201, k_Column::myAtom);
}

TEST(DescriptorFiles, SaveReplacesTheFileAndLoadReadsItBack) {
  const std::string path = dtest::scratch("round.gds");
  // The old content is much longer than the record, so a save that did not shorten the file would
  // leave 0xEE bytes at the end and fail the comparison below.
  dtest::writeBytes(path, std::vector<std::uint8_t>(100000, 0xEE));
  k_ZoGraphBeschFlop graph = dtest::richGraph();
  ASSERT_TRUE(graph.Save(path.c_str()));
  // A successful save makes the path the descriptor's file name.
  EXPECT_STREQ(path.c_str(), graph.GetFileName().data());
  EXPECT_TRUE(sameBytes(saved(graph), dtest::readBytes(path)));

  k_ZoGraphBeschFlop back(nullptr);
  ASSERT_TRUE(back.Load(path.c_str()));
  EXPECT_TRUE(sameBytes(saved(graph), saved(back)));

  // A read-only file loads, but cannot be saved.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  k_ZoGraphBeschFlop again(nullptr);
  EXPECT_TRUE(again.Load(path.c_str()));
  EXPECT_FALSE(again.Save(path.c_str()));
  // Clears the attribute so that a later run can write to the same scratch path again.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(again.Load(dtest::scratch("missing.gds").c_str()));
}
