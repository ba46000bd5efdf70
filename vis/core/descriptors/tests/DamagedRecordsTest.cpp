// Damaged and hostile descriptor files: every truncation, foreign class ids,
// impossible counts and indexes, and a seeded random mutator. A bad file fails
// to load and leaves the descriptor exactly as it was.
#include <gtest/gtest.h>
#include <rw/rwerr.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "TestSupport.h"
#include "descriptors/Extraction.h"

using dtest::saved;
using testing_golden::sameBytes;

namespace {

// Loads bytes as a whole file into a descriptor of class D that starts as
// `start`; returns whether Load succeeded and whether the descriptor kept its
// exact state when it did not.
template <class D>
struct LoadOutcome {
  bool loaded;
  // Also true when the load succeeded, so a test can assert it without looking at loaded first.
  bool unchangedOnFailure;
};

// Writes the bytes to a scratch file and loads them through the public Load path. State is
// compared by serialising the target before and after, so "unchanged" covers what saved() emits. D
// in the result type only tags which class was loaded.
template <class D>
LoadOutcome<D> loadInto(const std::vector<std::uint8_t>& bytes, const D& start) {
  const std::string path = dtest::scratch("damaged.bin");
  dtest::writeBytes(path, bytes);
  // Load changes its object, so it works on a copy and start can be reused by the caller.
  D target(start);
  const auto before = saved(target);
  const bool loaded = target.Load(path.c_str());
  const bool unchanged = loaded || saved(target) == before;
  return {loaded, unchanged};
}

// Overwrites bytes in place without changing the length, so later offsets stay valid. The vector
// is taken by value and the caller's record is untouched. The patch must fit: at plus its length
// may not exceed v.size(), as the indexing is unchecked.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> v, std::size_t at, const Bytes& with) {
  for (std::size_t i = 0; i < with.v.size(); ++i) v[at + i] = with.v[i];
  return v;
}

}  // namespace

TEST(DamagedFiles, EveryTruncationFailsAndChangesNothing) {
  const k_ZoGraphBeschFlop graph = dtest::richGraph();
  const k_ZoTabBeschFlop table = dtest::richTable();
  const k_ZoStatViewBeschFlop stat = dtest::richStat();
  // Erases the descriptor class behind std::function, so that one loop can drive three different
  // types.
  struct Kind {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::function<LoadOutcome<int>(const std::vector<std::uint8_t>&)> load;
  };
  // Turns LoadOutcome<D> into LoadOutcome<int>, the single return type that Kind::load can hold.
  auto wrap = [](auto outcome) {
    return LoadOutcome<int>{outcome.loaded, outcome.unchangedOnFailure};
  };
  const Kind kinds[] = {
      {"graph", saved(graph),
       [&](const auto& b) { return wrap(loadInto(b, k_ZoGraphBeschFlop(nullptr))); }},
      {"table", saved(table),
       [&](const auto& b) { return wrap(loadInto(b, k_ZoTabBeschFlop(nullptr))); }},
      {"stat", saved(stat),
       [&](const auto& b) { return wrap(loadInto(b, k_ZoStatViewBeschFlop(nullptr))); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // The uncut record has to load first; otherwise the failures below could come from a bad
    // record and prove nothing about truncation.
    ASSERT_TRUE(k.load(k.bytes).loaded);
    // Every byte boundary through the fixed fields and the first elements, then every 23rd.
    for (std::size_t n = 0; n < k.bytes.size(); n += (n < 400 ? 1 : 23)) {
      const std::vector<std::uint8_t> cut(k.bytes.begin(),
                                          k.bytes.begin() + static_cast<std::ptrdiff_t>(n));
      const auto outcome = k.load(cut);
      EXPECT_FALSE(outcome.loaded) << "cut at " << n;
      EXPECT_TRUE(outcome.unchangedOnFailure) << "cut at " << n;
    }
  }
}

TEST(DamagedFiles, ForeignClassIdIsRefusedAndTheFileLeftAlone) {
  const std::string path = dtest::scratch("table.tds");
  k_ZoTabBeschFlop table = dtest::richTable();
  ASSERT_TRUE(table.Save(path.c_str()));
  const auto before = dtest::readBytes(path);
  k_ZoGraphBeschFlop graph(nullptr);
  // The graph has to keep its state as well as the file: both are captured before the refused load
  // and compared after it.
  const auto graphBefore = saved(graph);
  EXPECT_FALSE(graph.Load(path.c_str()));
  EXPECT_EQ(before, dtest::readBytes(path));
  EXPECT_TRUE(sameBytes(graphBefore, saved(graph)));
}

// Patches one field at a time in an otherwise valid record, so a refusal can be traced to that
// field. The offsets are summed by hand from the field sizes and must follow any change of the
// record layout; the asserts on known counts catch a sum that has drifted.
TEST(DamagedFiles, ImpossibleCountsAndIndexesFailCleanly) {
  const k_ZoGraphBeschFlop graph = dtest::richGraph();
  const auto g = saved(graph);
  // Offsets inside the graph record: base part 9 bytes, then fields 1..8 (32 bytes), the title.
  const std::size_t numXAxes = 9, numYAxes = 13;
  // The title has variable length, so everything behind it moves with it. For a title of 10
  // characters titleEnd is 9 + 32 + 4 + 10 = 55, gridYAxis is 55 + 337 = 392 and curveCount is 392
  // + 37 = 429.
  const std::size_t titleEnd = 9 + 32 + 4 + graph.m_GraphTitle.length();
  const std::size_t gridYAxis = titleEnd + 8 + 6 * 45 + 4 + 4 + 2 + 16 + 8 + 20 + 1 + 4;
  const std::size_t curveCount = gridYAxis + 4 + 4 + 4 + 4 + 2 + 2 + 2 + 2 + 4 + 1 + 4 + 4;
  // Compares a single byte, the low one of a little-endian count, which is enough while the graph
  // has fewer than 256 curves.
  ASSERT_EQ(graph.m_Curves.entries(), g[curveCount]);
  const std::size_t firstCurve = curveCount + 4;
  const std::size_t curveYAxis = firstCurve + 8 + 4 + 4;
  // Counted back from the end of the record, because the curves in between vary in size. Behind
  // this count lie 24 fixed bytes and the two texts, whose stored sizes are asked from the
  // objects.
  const std::size_t freehandCount =
      g.size() - 4 * 4 - 4 - 2 * 0 - 4 -
      (graph.m_Texts[0].binaryStoreSize() + graph.m_Texts[1].binaryStoreSize());
  ASSERT_EQ(2u, g[freehandCount]);

  // The offset at is where the first byte of the patch lands in the saved graph.
  struct Case {
    const char* what;
    std::size_t at;
    Bytes with;
  };
  // The counts cover a value with all bits set, one merely larger than the data left, and a
  // negative one. The axis cases go past the four Y axes in both directions. Offset 4 holds the
  // version; 112 is one above the 111 that a new graph reports.
  const Case graphCases[] = {
      {"curve count 0xFFFFFFFF", curveCount, Bytes{}.u32(0xFFFFFFFFu)},
      {"curve count past the end", curveCount, Bytes{}.u32(1000)},
      {"freehand count of a billion", freehandCount, Bytes{}.u32(1000000000u)},
      {"negative X axis count", numXAxes, Bytes{}.i32(-1)},
      {"five Y axes", numYAxes, Bytes{}.i32(5)},
      {"grid on Y axis 9", gridYAxis, Bytes{}.i32(9)},
      {"switched-off grid on Y axis -5", gridYAxis, Bytes{}.i32(-5)},
      {"curve on Y axis 7", curveYAxis, Bytes{}.i32(7)},
      {"unknown descriptor version", 4, Bytes{}.i32(112)},
  };
  for (const Case& c : graphCases) {
    SCOPED_TRACE(c.what);
    const auto outcome = loadInto(patched(g, c.at, c.with), k_ZoGraphBeschFlop(nullptr));
    EXPECT_FALSE(outcome.loaded);
    EXPECT_TRUE(outcome.unchangedOnFailure);
  }

  // The Grid page keeps a switched-off Y grid's axis as its negative: such a layout loads.
  {
    // Counterpart to the -5 case above: the sign alone must not cause a refusal, only a magnitude
    // beyond the axes. The value is set through the member, so the normal writer produces the
    // record.
    k_ZoGraphBeschFlop offGrid(graph);
    offGrid.m_nGridYAxis = -3;
    const std::string path = dtest::scratch("grid_off.bin");
    dtest::writeBytes(path, saved(offGrid));
    k_ZoGraphBeschFlop reader(nullptr);
    ASSERT_TRUE(reader.Load(path.c_str()));
    EXPECT_EQ(-3, reader.m_nGridYAxis);
  }

  // Counts inside elements: a curve's 16-bit file-definition count, a file
  // definition's segment-filter count, a table's column count.
  const k_Curve curve = dtest::richCurve(0);
  const auto cr = curveRecord(curve, 102).v;
  const std::size_t channels =
      2 * 22 + curve.m_XChannel.m_Name.length() + curve.m_YChannel.m_Name.length();
  const std::size_t defCount = 8 + 4 + 8 + 8 + 10 + 1 + channels + 140 + 6 + 4 + 4;
  ASSERT_EQ(32, cr[defCount]) << "file definition count offset";
  std::vector<std::uint8_t> negative = patched(cr, defCount, Bytes{}.i16(-1));
  k_Curve reader;
  // Single elements are restored without a descriptor's Load around them, so the error arrives as
  // an exception and not as a false return.
  EXPECT_THROW(dtest::restore(negative, reader), RWExternalErr);

  // This definition is picked because it carries two segment filters, which lets the assert below
  // confirm the offset 4 + 6 + 140 + 6 + 19 = 175.
  k_FileDef def = curve.m_FileDefs[2];
  auto dr = fileDefRecord(def, 3).v;
  const std::size_t segCount = 4 + 6 + 140 + 6 + 19;
  ASSERT_EQ(2, dr[segCount]);
  k_FileDef defReader;
  // The largest signed 32-bit count passes a plain test for negative values, so it has to be
  // refused for a different reason than the -2 below.
  EXPECT_THROW(dtest::restore(patched(dr, segCount, Bytes{}.i32(0x7FFFFFFF)), defReader),
               RWExternalErr);
  EXPECT_THROW(dtest::restore(patched(dr, segCount, Bytes{}.i32(-2)), defReader), RWExternalErr);

  const auto t = saved(dtest::richTable());
  // Gives 9 + 4 + 4 + 2 + 24 = 43; the assert checks that the two columns are counted there.
  const std::size_t columnCount = 9 + 4 + 4 + 2 + 6 * 4;
  ASSERT_EQ(2, t[columnCount]);
  for (std::int32_t bad : {-1, 0x7FFFFFFF}) {
    const auto outcome =
        loadInto(patched(t, columnCount, Bytes{}.i32(bad)), k_ZoTabBeschFlop(nullptr));
    EXPECT_FALSE(outcome.loaded);
    EXPECT_TRUE(outcome.unchangedOnFailure);
  }
}

// Tries the ids of a graph, the base descriptor and a curve, which the factory can create but
// which are not columns, and then 0x9999, which is none of the descriptor ids. Only 2201 is a
// column.
TEST(DamagedFiles, OldTableRecordAcceptsOnlyColumnObjects) {
  const k_ZoTabBeschFlop table = dtest::richTable();
  for (std::uint16_t classId :
       {std::uint16_t{2100}, std::uint16_t{2001}, std::uint16_t{2101}, std::uint16_t{0x9999}}) {
    SCOPED_TRACE(classId);
    const Bytes record = tableRecord(table, 103, 101, classId);
    const auto outcome = loadInto(record.v, k_ZoTabBeschFlop(nullptr));
    EXPECT_FALSE(outcome.loaded);
    EXPECT_TRUE(outcome.unchangedOnFailure);
  }
}

// Extraction through a pointer either yields a complete object that the caller must delete, or
// throws and leaves the pointer null. The writing file object sits in its own block so that it is
// closed before the reader opens the same path.
TEST(DamagedFiles, ExtractionHandsOutNoHalfReadOrForeignObject) {
  const std::string path = dtest::scratch("objects.bin");
  {
    RWFile file(path.c_str(), "wb");
    dtest::richCurve(0).recursiveSaveOn(file);  // a whole curve
    k_Marker().recursiveSaveOn(file);
    RWCollectable::saveNil(file);
  }
  {
    RWFile file(path.c_str(), "rb");
    k_Curve* curve = nullptr;
    file >> curve;
    ASSERT_NE(nullptr, curve);
    EXPECT_EQ(0x100u, curve->m_nCurveTag);
    delete curve;
    // Starts from a non-null value that must not be dereferenced, so finding null afterwards shows
    // that the operator itself cleared the pointer.
    k_Curve* wrong = reinterpret_cast<k_Curve*>(1);
    EXPECT_THROW(file >> wrong, RWExternalErr);  // a marker where a curve is expected
    EXPECT_EQ(nullptr, wrong);
  }
  // A curve cut short: nothing is handed out.
  auto bytes = dtest::readBytes(path);
  // Keeps only the beginning of the first curve, so extraction starts normally and then runs out
  // of data.
  bytes.resize(300);
  dtest::writeBytes(path, bytes);
  RWFile file(path.c_str(), "rb");
  k_Curve* cut = reinterpret_cast<k_Curve*>(1);
  EXPECT_THROW(file >> cut, RWExternalErr);
  EXPECT_EQ(nullptr, cut);
}

// Seeded random mutations of valid records of every kind: no crash, no hang,
// and every refused file leaves the descriptor as it was.
TEST(DamagedFiles, RandomMutationsNeverCrashOrHalfLoad) {
  // The fixed seed makes a failing round repeatable. The raw generator output is used with a
  // remainder because its sequence is laid down by the C++ standard, while the results of the
  // library distributions are not.
  std::mt19937 random(20261214);
  const std::vector<std::uint8_t> seeds[] = {
      saved(dtest::richGraph()), saved(dtest::richTable()), saved(dtest::richStat()),
      tableRecord(dtest::richTable(), 103, 0).v, graphRecord(dtest::richGraph(), 104, 0, 0).v};
  const int rounds = 600;
  int tried = 0, loaded = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& seed : seeds) {
      std::vector<std::uint8_t> v = seed;
      // One to six edits are stacked on a fresh copy of the seed record.
      const int edits = 1 + static_cast<int>(random() % 6);
      // A truncation to length 0 ends the edits early; the remainder by v.size() below would
      // otherwise divide by zero.
      for (int e = 0; e < edits && !v.empty(); ++e) {
        const std::size_t at = random() % v.size();
        switch (random() % 5) {
          case 0:
            v[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
          case 1:
            v[at] = static_cast<std::uint8_t>(random());
            break;
          case 2:
            // Extreme bytes readily turn a count or index into a huge, negative or zero value.
            v[at] = (random() % 2) ? 0xFF : 0x00;
            break;
          case 3:
            // Since at is below the size, this drops at least one byte and may empty the record.
            v.resize(at);
            break;
          default:
            // Moves everything behind it by one byte, so the later fields are read out of step.
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(at),
                     static_cast<std::uint8_t>(random()));
            break;
        }
      }
      if (v.size() >= 2) {  // keep the class id so the readers run
        v[0] = seed[0];
        v[1] = seed[1];
      }
      // Taken from the seed, as the mutated record may be shorter than two bytes. The low byte
      // comes first: 0x34 | 0x08 << 8 is 2100.
      const std::uint16_t id = static_cast<std::uint16_t>(seed[0] | seed[1] << 8);
      LoadOutcome<int> outcome{};
      if (id == 2100) {
        auto o = loadInto(v, k_ZoGraphBeschFlop(nullptr));
        outcome = {o.loaded, o.unchangedOnFailure};
      } else if (id == 2200) {
        auto o = loadInto(v, k_ZoTabBeschFlop(nullptr));
        outcome = {o.loaded, o.unchangedOnFailure};
      } else {
        auto o = loadInto(v, k_ZoStatViewBeschFlop(nullptr));
        outcome = {o.loaded, o.unchangedOnFailure};
      }
      ++tried;
      // A successful load is no failure: an edit may hit a plain value and leave a valid record.
      // The number is only reported.
      loaded += outcome.loaded ? 1 : 0;
      // Stops at the first violation and names the round, which together with the fixed seed is
      // enough to find it again.
      ASSERT_TRUE(outcome.unchangedOnFailure) << "round " << round;
    }
  }
  // A complete run tries 600 rounds of 5 seeds, 3000 files; the loaded count shows whether the
  // mutations still reach beyond the first checks.
  std::printf("mutated descriptor files tried: %d, loaded: %d\n", tried, loaded);
}
