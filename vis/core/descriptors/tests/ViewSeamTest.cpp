// The exports that act on open views, against a stand-in view interface, and
// the bookkeeping of host-held descriptors.
#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>

#include <map>
#include <memory>

#include "LibrarySettings.h"
#include "TestSupport.h"
#include "descriptors/DescriptorExports.h"
#include "descriptors/ViewDefinitionAccess.h"

// The library's host-held tables live with the library settings; this test
// program has its own.
k_ZoVisDataFlop* HostGraphDescriptors[kHostDescriptorSlots] = {};
k_ZoVisDataFlop* HostTableDescriptors[kHostDescriptorSlots] = {};
k_ZoVisDataFlop* HostStatisticDescriptors[kHostDescriptorSlots] = {};

namespace {

// Open "views" by handle, each with its descriptor.
std::map<std::uint16_t, std::unique_ptr<k_ZoVisDataFlop>> g_views;
// SetUp puts this back to 0, so a test can tell a change that was refused early from one that was
// written to the view.
int g_setCalls = 0;

// Gives 0 for a handle that is not open, 32 for an open view without a descriptor, and otherwise
// the descriptor's own kind. Handle 99 gives 0 and handle 6 gives 32.
std::uint32_t fakeType(std::uint16_t handle) {
  auto it = g_views.find(handle);
  return it == g_views.end() ? 0 : (it->second ? it->second->m_Kind : 32);
}

bool fakeGet(std::uint16_t handle, k_ZoVisDataFlop* d) {
  auto it = g_views.find(handle);
  // The kind of the caller's descriptor decides too: a graph descriptor offered for table view 4
  // is refused and left untouched.
  if (it == g_views.end() || !it->second || it->second->m_Kind != d->m_Kind) return false;
  d->Copy(it->second.get());
  return true;
}

// The handle must belong to a view with a descriptor. The answer is true only if the caller asked
// for both wait and show.
bool fakeSet(std::uint16_t handle, k_ZoVisDataFlop* d, bool wait, bool show) {
  ++g_setCalls;
  g_views[handle]->Copy(d);
  return wait && show;
}

class ViewSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because its address is handed over and has to stay valid after SetUp has returned.
    static const ViewDefinitionAccess access{fakeType, fakeGet, fakeSet};
    SetViewDefinitionAccess(&access);
    g_views.clear();
    g_setCalls = 0;
    // The tests count on these handles: 3 is a filled graph, 4 a table, 5 a statistics view, and
    // 99 stays unused.
    auto graph = std::make_unique<k_ZoGraphBeschFlop>(dtest::richGraph());
    g_views[3] = std::move(graph);
    g_views[4] = std::make_unique<k_ZoTabBeschFlop>(dtest::richTable());
    g_views[5] = std::make_unique<k_ZoStatViewBeschFlop>(dtest::richStat());
    g_views[6] = nullptr;  // a picture view: no descriptor
    // Has no curves and no X axis in use, which the position layout and axis range tests need.
    auto empty = std::make_unique<k_ZoGraphBeschFlop>(nullptr);
    g_views[7] = std::move(empty);
  }
  // Without this the tests outside the fixture would still run against these views.
  void TearDown() override { SetViewDefinitionAccess(nullptr); }
  // Refers to the view's own descriptor, so a change made through it is what the exports see next.
  k_ZoGraphBeschFlop& graph() { return static_cast<k_ZoGraphBeschFlop&>(*g_views[3]); }
};

}  // namespace

TEST_F(ViewSeam, LayoutSaveWritesTheViewsDescriptorOrNothingForOtherViews) {
  const std::string gds = dtest::scratch("view.gds"), tds = dtest::scratch("view.tds"),
                    pic = dtest::scratch("view.pic");
  // A file left by an earlier run would break the check below that nothing is written.
  DeleteFileA(pic.c_str());
  EXPECT_TRUE(SaveViewLayoutToFile(3, gds.c_str()));
  EXPECT_TRUE(testing_golden::sameBytes(dtest::saved(graph()), dtest::readBytes(gds)));
  EXPECT_TRUE(SaveViewLayoutToFile(4, tds.c_str()));
  EXPECT_TRUE(testing_golden::sameBytes(dtest::saved(*g_views[4]), dtest::readBytes(tds)));
  // Success is reported for the picture view although there is nothing to save.
  EXPECT_TRUE(SaveViewLayoutToFile(6, pic.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(pic.c_str()));
  EXPECT_FALSE(SaveViewLayoutToFile(3, nullptr));

  testing_ui::MessageBoxWatcher boxes;
  // A read-only file makes the save fail, which must be told in a message box as well as by the
  // result.
  SetFileAttributesA(gds.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(SaveViewLayoutToFile(3, gds.c_str()));
  // Set back before the assertion that may leave the test, so that the next run can write the file
  // again.
  SetFileAttributesA(gds.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ("Save Layout definition", boxes.seen()[0].caption);
  EXPECT_EQ(gds + "\n\nREADONLY", boxes.seen()[0].text);
}

TEST_F(ViewSeam, PositionLayoutSavesOneFilePositionOfEveryCurve) {
  const std::string path = dtest::scratch("pos.lay");
  // Eight different values, so a wrong position or a swapped field changes the bytes.
  graph().m_Curves[1].m_FileDefs[5].m_Style = t_linedef{1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(1, VISSavePosLayout(5, 3, path.c_str()));
  Bytes expected;
  // The file is a 16-bit 1, a 32-bit curve count and 19 bytes of style per curve; two curves make
  // 2 + 4 + 2 * 19 = 44 bytes.
  expected.u16(1).i32(2);
  expected.raw(&graph().m_Curves[0].m_FileDefs[5].m_Style, 19)
      .raw(&graph().m_Curves[1].m_FileDefs[5].m_Style, 19);
  EXPECT_TRUE(testing_golden::sameBytes(expected.v, dtest::readBytes(path)));
  EXPECT_TRUE(
      testing_golden::matchesFixture(dtest::readBytes(path), dtest::fixture("poslayout.bin")));

  // Loaded into another position of a held descriptor.
  k_ZoGraphBeschFlop held = dtest::richGraph();
  // A third curve, one more than the file has records for.
  held.InsertCurve(k_Curve());
  // Saved from position 5 and loaded into position 0: the target comes from the argument.
  ASSERT_EQ(1, VISLoadPosLayout(0, &held, path.c_str()));
  EXPECT_TRUE(held.m_Curves[1].m_FileDefs[0].m_Style == (t_linedef{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(held.m_Curves[2].m_FileDefs[0].m_Style ==
              k_Curve().m_FileDefs[0].m_Style);  // beyond the count

  // An empty graph writes a 6-byte file; bad positions and other views give 0.
  ASSERT_EQ(1, VISSavePosLayout(0, 7, path.c_str()));
  EXPECT_EQ(6u, dtest::readBytes(path).size());
  const std::string none = dtest::scratch("none.lay");
  // The four refused calls must also leave no file behind.
  DeleteFileA(none.c_str());
  EXPECT_EQ(0, VISSavePosLayout(32, 3, none.c_str()));
  EXPECT_EQ(0, VISSavePosLayout(-1, 3, none.c_str()));
  EXPECT_EQ(0, VISSavePosLayout(0, 4, none.c_str()));  // a table view
  EXPECT_EQ(0, VISSavePosLayout(0, 99, none.c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(none.c_str()));
}

TEST(PositionLayout, LoadCutsTheCountAndFillsMissingBytesWithDefaults) {
  const std::string path = dtest::scratch("load.lay");
  k_ZoGraphBeschFlop held(nullptr);
  for (int i = 0; i < 4; ++i) held.InsertCurve(k_Curve());
  // Marks the curves a load has not touched.
  const t_linedef marked{9, 9, 9, 9, 9, 9, 9, 9};
  for (std::size_t i = 0; i < 4; ++i) held.m_Curves[i].m_FileDefs[2].m_Style = marked;

  struct Case {
    const char* what;
    Bytes file;
    int changed;
  };
  const t_linedef style{5, 6, 7, 8, 9, 10, 11, 12};
  Bytes five, two, negative;
  five.u16(1).i32(5);
  // The fifth record has no curve to go to and is dropped.
  for (int i = 0; i < 5; ++i) five.raw(&style, 19);
  two.u16(1).i32(2).raw(&style, 19).raw(&style, 19);
  // A count of -1 does not stop the load: all four curves still take their records.
  negative.u16(1).i32(-1);
  for (int i = 0; i < 4; ++i) negative.raw(&style, 19);
  const Case cases[] = {
      {"count above the curves", five, 4}, {"count 2", two, 2}, {"negative count", negative, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for every case, so no case sees the styles loaded by the one before.
    k_ZoGraphBeschFlop d(held);
    dtest::writeBytes(path, c.file.v);
    ASSERT_EQ(1, VISLoadPosLayout(2, &d, path.c_str()));
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(d.m_Curves[i].m_FileDefs[2].m_Style == (i < c.changed ? style : marked)) << i;
  }
  // Six bytes with count 1: curve 0 gets the defaults; a short record keeps the defaults past its
  // end.
  k_ZoGraphBeschFlop d(held);
  dtest::writeBytes(path, Bytes{}.u16(1).i32(1).v);
  ASSERT_EQ(1, VISLoadPosLayout(2, &d, path.c_str()));
  // The missing record replaces the marked style by defaults; it does not leave the nines
  // standing.
  EXPECT_TRUE(d.m_Curves[0].m_FileDefs[2].m_Style == (t_linedef{0, 0, 0, 6, 1, 0, 1, 1}));
  // This record has 4 + 4 + 2 = 10 of its 19 bytes, enough for the first three fields; the other
  // five stay at their defaults.
  dtest::writeBytes(path, Bytes{}.u16(1).i32(1).i32(77).i32(88).i16(3).v);
  ASSERT_EQ(1, VISLoadPosLayout(2, &d, path.c_str()));
  EXPECT_TRUE(d.m_Curves[0].m_FileDefs[2].m_Style == (t_linedef{77, 88, 3, 6, 1, 0, 1, 1}));

  EXPECT_EQ(0, VISLoadPosLayout(32, &d, path.c_str()));
  EXPECT_EQ(0, VISLoadPosLayout(0, nullptr, path.c_str()));
  EXPECT_EQ(0, VISLoadPosLayout(0, &d, dtest::scratch("missing.lay").c_str()));
}

TEST_F(ViewSeam, XAxisRangeIsSetOnlyForTheMatchingQuantity) {
  // Starts at 1 so that the 0 checked below proves the export changed the mode.
  graph().m_XAxis[0].m_nScaleMode = 1;
  EXPECT_FALSE(VISSetXAxisMinMax(3, 6, 1.0, 2.0));  // X axis 0 shows quantity 5
  EXPECT_EQ(0, g_setCalls);
  EXPECT_TRUE(VISSetXAxisMinMax(3, 5, -3.0, 4.0));
  // The export gets at the view through the fake get and set, so the new range is seen in the view
  // because this one call copied it back.
  EXPECT_EQ(1, g_setCalls);
  EXPECT_EQ(0, graph().m_XAxis[0].m_nScaleMode);
  EXPECT_EQ(-3.0, graph().m_XAxis[0].m_Min);
  EXPECT_EQ(4.0, graph().m_XAxis[0].m_Max);
  EXPECT_FALSE(VISSetXAxisMinMax(0, 5, 0, 1));
  EXPECT_FALSE(VISSetXAxisMinMax(4, 5, 0, 1));  // table view: the fetch fails
  EXPECT_FALSE(VISSetXAxisMinMax(7, 0, 0, 1));  // no X axis in use
}

TEST(HostHeldDescriptors, TablesRegisterUpTo500AndDeletingFreesTheEntry) {
  std::vector<k_ZoGraphBeschFlop*> made;
  // One more than the table holds; the last is created all the same, but without an entry.
  for (int i = 0; i < 501; ++i) made.push_back(VISCreateZoGraphBeschFlop());
  int registered = 0;
  for (k_ZoVisDataFlop* p : HostGraphDescriptors) registered += p != nullptr;
  EXPECT_EQ(500, registered);
  EXPECT_TRUE(VISDeleteZoGraphBeschFlop(made[500]));  // the unregistered one
  EXPECT_TRUE(VISDeleteZoGraphBeschFlop(made[10]));
  EXPECT_EQ(nullptr, HostGraphDescriptors[10]);
  // Entry 10 is the only gap in the table, so the new descriptor has to land there.
  k_ZoGraphBeschFlop* next = VISCreateZoGraphBeschFlop();
  EXPECT_EQ(next, HostGraphDescriptors[10]);
  // The old pointer is already deleted; without this the loop below would delete it again and miss
  // the new one.
  made[10] = next;
  for (int i = 0; i < 500; ++i) EXPECT_TRUE(VISDeleteZoGraphBeschFlop(made[i]));
  for (k_ZoVisDataFlop* p : HostGraphDescriptors) EXPECT_EQ(nullptr, p);
  EXPECT_FALSE(VISDeleteZoGraphBeschFlop(nullptr));

  k_ZoTabBeschFlop* table = VISCreateZoTabBeschFlop();
  EXPECT_EQ(table, HostTableDescriptors[0]);
  k_Column* column = VISCreateColumn();
  EXPECT_TRUE(VISInsertColumn(table, column));
  // The same column may be inserted twice and counts twice; the host still deletes its own column
  // below.
  EXPECT_TRUE(VISInsertColumn(table, column));
  EXPECT_EQ(2, table->m_nNumberOfColums);
  EXPECT_TRUE(VISSetTabTextColor(table, 0x00FF));
  EXPECT_EQ(255, table->m_TextColor);
  // The colour arrives as a signed 16-bit number and keeps its sign: 0xFFFF becomes -1, not 65535.
  EXPECT_TRUE(VISSetTabTextColor(table, static_cast<std::int16_t>(0xFFFF)));
  EXPECT_EQ(-1, table->m_TextColor);
  EXPECT_TRUE(VISDeleteColumn(column));
  EXPECT_TRUE(VISDeleteZoTabBeschFlop(table));
  EXPECT_EQ(nullptr, HostTableDescriptors[0]);
}
