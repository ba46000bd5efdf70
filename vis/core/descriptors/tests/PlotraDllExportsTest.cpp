// The descriptor exports of the real Plotra.dll, found by name: files, host-held
// descriptors, position layouts, the host-misuse answers, and the factory
// registrations that live exactly as long as the library is loaded.
#include <gtest/gtest.h>
#include <rw/collect.h>
#include <rw/rwfile.h>
#include <testing/Golden.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Descriptor = void*;
using FileFn = bool(WINAPI*)(const char*, Descriptor);
using CreateFn = Descriptor(WINAPI*)();
using DeleteFn = bool(WINAPI*)(Descriptor);
using StoreFn = bool(WINAPI*)(Descriptor, RWFile*);

// Returns an empty vector for a file that cannot be opened, so two missing files would compare
// equal; callers need a separate check of size or existence.
std::vector<std::uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Loads the library afresh for each test and calls it purely through exported names and opaque
// handles, as a host would. The function types are written out at each call and must match the
// export's parameters and calling convention exactly, because the compiler cannot check them.
class PlotraDll : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("Plotra.dll");
    // A failure here skips the test body but TearDown still runs, which is why it tests module_
    // before freeing.
    ASSERT_NE(nullptr, module_);
    folder_ = testing_paths::scratchFolder("descriptor_exports");
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // Looks up an export by name and casts it to F. A missing name is reported with EXPECT, since
  // the ASSERT macros cannot be used in a function that returns a value.
  template <class F>
  F fn(const char* name) {
    auto p = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    EXPECT_NE(nullptr, reinterpret_cast<void*>(p)) << name;
    return p;
  }
  std::string path(const char* name) const { return folder_ + "\\" + name; }

  // A graph descriptor filled through the setter exports.
  Descriptor filledGraph() {
    // The caller owns the returned graph and must release it with VISDeleteZoGraphBeschFlop while
    // the library is still loaded.
    Descriptor g = fn<CreateFn>("VISCreateZoGraphBeschFlop")();
    fn<bool(WINAPI*)(Descriptor, const char*)>("VISSetGraphTitle")(g, "Flow curve");
    fn<bool(WINAPI*)(Descriptor, std::int32_t)>("VISSetGrafColor")(g, 0x102030);
    fn<bool(WINAPI*)(Descriptor, std::int32_t, std::int32_t)>("VISSetNumberOfAxis")(g, 2, 2);
    fn<bool(WINAPI*)(Descriptor)>("VISSetDefaultGrid")(g);
    fn<bool(WINAPI*)(Descriptor, std::int32_t, std::int32_t, std::uint16_t, std::int32_t,
                     std::int32_t, std::int32_t, double, double, std::int32_t, bool)>("VISSetAxis")(
        g, 1, 0, 12, 1, 0, 0, 0.1, 100.0, 0xFF, true);
    Descriptor curve = fn<CreateFn>("VISCreateCurve")();
    fn<bool(WINAPI*)(Descriptor, std::int32_t, std::uint16_t, std::uint8_t, std::uint32_t)>(
        "VISSetCurveQuantity")(curve, 2, 40, 1, 0x300);
    fn<bool(WINAPI*)(Descriptor, std::int32_t, std::int32_t)>("VISSetCurveAxisNumber")(curve, 2, 3);
    fn<bool(WINAPI*)(Descriptor, std::int32_t, std::int16_t, std::int16_t)>("VISSetCurveStyle")(
        curve, 0xFF0000, 2, 5);
    fn<bool(WINAPI*)(Descriptor, std::int32_t, std::int32_t, std::int16_t, std::int16_t)>(
        "VISSetCurveDefaultDependToFile")(curve, 1, 2, 3, 4);
    fn<bool(WINAPI*)(Descriptor, std::uint16_t)>("VISSetCurveSegments")(curve, 7);
    fn<bool(WINAPI*)(Descriptor, Descriptor)>("VISInsertCurve")(g, curve);
    // Inserting the same curve twice is allowed because the graph takes copies; for the same
    // reason the curve can be deleted below while the graph lives on.
    fn<bool(WINAPI*)(Descriptor, Descriptor)>("VISInsertCurve")(g, curve);
    EXPECT_TRUE(fn<DeleteFn>("VISDeleteCurve")(curve));
    return g;
  }
  // Follows the same pattern as the graph: the column is copied in and then deleted, and the
  // caller releases the table with VISDeleteZoTabBeschFlop.
  Descriptor filledTable() {
    Descriptor t = fn<CreateFn>("VISCreateZoTabBeschFlop")();
    Descriptor column = fn<CreateFn>("VISCreateColumn")();
    fn<bool(WINAPI*)(Descriptor, std::uint16_t, std::uint8_t, std::uint32_t)>(
        "VISSetColumnQuantity")(column, 9, 1, 0x10);
    fn<bool(WINAPI*)(Descriptor, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t)>(
        "VISSetColumnStyle")(column, 4, 5, 6, 0);
    fn<bool(WINAPI*)(Descriptor, Descriptor)>("VISInsertColumn")(t, column);
    fn<bool(WINAPI*)(Descriptor, std::int32_t)>("VISSetTabColor")(t, 0xEEEEEE);
    fn<bool(WINAPI*)(Descriptor, std::int16_t)>("VISSetTabTextColor")(t, -1);
    fn<bool(WINAPI*)(Descriptor)>("VISSetTabDefault")(t);
    fn<DeleteFn>("VISDeleteColumn")(column);
    return t;
  }

  HMODULE module_ = nullptr;
  std::string folder_;
};

}  // namespace

// Sends each descriptor along the chain made, first, back, second, again, third, where the files
// alternate with descriptors read from them. Then the same record goes through an RWFile owned by
// the test, and the result must match again.
TEST_F(PlotraDll, DescriptorsRoundTripThroughTheirFilesAndTheHostsFileObject) {
  // Holds a ready descriptor and the export names for one kind, so that the loop below can treat
  // all three alike.
  struct Kind {
    const char* name;
    Descriptor made;
    const char* write;
    const char* read;
    const char* create;
    const char* save;
    const char* restore;
    const char* destroy;
  };
  Kind kinds[] = {
      {"a.gds", filledGraph(), "VisSetGraficDefinitionToFile", "VisGetGraficDefinitionFromFile",
       "VISCreateZoGraphBeschFlop", "VISSaveZoGraphBeschFlop", "VISRestoreZoGraphBeschFlop",
       "VISDeleteZoGraphBeschFlop"},
      {"a.tds", filledTable(), "VisSetTabDefinitionToFile", "VisGetTabDefinitionFromFile",
       "VISCreateZoTabBeschFlop", "VISSaveZoTabBeschFlop", "VISRestoreZoTabBeschFlop",
       "VISDeleteZoTabBeschFlop"},
      {"a.sds", fn<CreateFn>("VISCreateZoStatBeschFlop")(), "VisSetStatDefinitionToFile",
       "VisGetStatDefinitionFromFile", "VISCreateZoStatBeschFlop", "VISSaveZoStatBeschFlop",
       "VISRestoreZoStatBeschFlop", "VISDeleteZoStatBeschFlop"},
  };
  for (Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // A curve made by the host keeps line style 0, which reading raises to 1;
    // from the first read on the record is stable.
    const std::string first = path(k.name), second = path("second.bin"), third = path("third.bin"),
                      host = path("host.bin");
    // A failed step ends the test, as each later file depends on the one before.
    ASSERT_TRUE(fn<FileFn>(k.write)(first.c_str(), k.made));
    Descriptor back = fn<CreateFn>(k.create)();
    ASSERT_TRUE(fn<FileFn>(k.read)(first.c_str(), back));
    ASSERT_TRUE(fn<FileFn>(k.write)(second.c_str(), back));
    // Only the sizes can be compared here: raising the line style changes a value in the record
    // but not its length.
    EXPECT_EQ(bytesOf(first).size(), bytesOf(second).size());
    // Also rules out that the comparisons below succeed on empty vectors from files that could not
    // be read.
    EXPECT_GT(bytesOf(first).size(), 400u);
    Descriptor again = fn<CreateFn>(k.create)();
    ASSERT_TRUE(fn<FileFn>(k.read)(second.c_str(), again));
    ASSERT_TRUE(fn<FileFn>(k.write)(third.c_str(), again));
    EXPECT_TRUE(testing_golden::sameBytes(bytesOf(second), bytesOf(third)));

    // The host's own file object: save, then restore at the same position.
    {
      // Opened for writing and reading, so one object serves both calls. It is created by the test
      // and used inside the library, so both sides must be built with the same RWFile layout.
      RWFile file(host.c_str(), "wb+");
      ASSERT_TRUE(fn<StoreFn>(k.save)(back, &file));
      // Restoring reads from the current position, which is the end of the record after the save.
      // C file streams also require a reposition between writing and reading.
      file.SeekToBegin();
      Descriptor viaHost = fn<CreateFn>(k.create)();
      ASSERT_TRUE(fn<StoreFn>(k.restore)(viaHost, &file));
      // Reuses third.bin; its earlier content has already been compared.
      ASSERT_TRUE(fn<FileFn>(k.write)(third.c_str(), viaHost));
      EXPECT_TRUE(testing_golden::sameBytes(bytesOf(second), bytesOf(third)));
      fn<DeleteFn>(k.destroy)(viaHost);
    }
    EXPECT_TRUE(fn<DeleteFn>(k.destroy)(again));
    EXPECT_TRUE(fn<DeleteFn>(k.destroy)(back));
    EXPECT_TRUE(fn<DeleteFn>(k.destroy)(k.made));
  }
}

// Runs four misuse cases in a fixed order and then compares the recorded boxes by index, so a new
// or moved call must be matched in the list of expectations. The second half shows that unusable
// files fail without a box.
TEST_F(PlotraDll, HostMisuseIsAnsweredWithTheDefinedBoxes) {
  testing_ui::MessageBoxWatcher boxes;
  Descriptor graph = filledGraph();
  Descriptor table = filledTable();
  const auto writeGraph = fn<FileFn>("VisSetGraficDefinitionToFile");
  const auto readGraph = fn<FileFn>("VisGetGraficDefinitionFromFile");
  const auto writeTable = fn<FileFn>("VisSetTabDefinitionToFile");
  const auto writeStat = fn<FileFn>("VisSetStatDefinitionToFile");

  // Read-only target: path, two line breaks, READONLY; the file stays as it was.
  const std::string locked = path("locked.gds");
  // Holds a table on purpose: the bytes would differ if the graph were written over it, and the
  // file serves further down as the wrong kind to read.
  ASSERT_TRUE(writeTable(locked.c_str(), table));
  const auto lockedBytes = bytesOf(locked);
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(writeGraph(locked.c_str(), graph));
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(lockedBytes, bytesOf(locked));

  // Wrong kind and null descriptor: nothing created.
  const std::string fresh = path("fresh.gds");
  // Removes a file left by an earlier run; otherwise the check that nothing was created would fail
  // wrongly.
  DeleteFileA(fresh.c_str());
  EXPECT_FALSE(writeGraph(fresh.c_str(), table));
  EXPECT_FALSE(writeStat(fresh.c_str(), nullptr));
  EXPECT_FALSE(exists(fresh));

  // A table file read as a graph file: refused (the class id is checked).
  const std::string graphBefore = path("graph_before.gds"), graphAfter = path("graph_after.gds");
  // The descriptor is opaque to the host, so its state is compared by writing it out before and
  // after the refused read.
  ASSERT_TRUE(writeGraph(graphBefore.c_str(), graph));
  EXPECT_FALSE(readGraph(locked.c_str(), graph));
  ASSERT_TRUE(writeGraph(graphAfter.c_str(), graph));
  EXPECT_EQ(bytesOf(graphBefore), bytesOf(graphAfter));

  ASSERT_TRUE(boxes.waitFor(4));
  const auto seen = boxes.seen();
  // The exact number matters as well: a case that raised two boxes would shift the entries below.
  ASSERT_EQ(4u, seen.size());
  EXPECT_EQ("Save graphic definition", seen[0].caption);
  EXPECT_EQ(locked + "\n\nREADONLY", seen[0].text);
  EXPECT_EQ("VisSetGraficDefinitionToFile", seen[1].caption);
  EXPECT_EQ("keine VisGraficDefinition !!!!!!!!", seen[1].text);
  EXPECT_EQ("VisSetStatDefinitionToFile", seen[2].caption);
  // The text is in the Windows single-byte code page, where 0xFC is the u with umlaut. The escape
  // ends there because the following l is not a hex digit.
  EXPECT_EQ("ung\xFCltiger Zeiger!!!!!!!!", seen[2].text);
  EXPECT_EQ("VisGetGraficDefinitionFromFile", seen[3].caption);
  EXPECT_EQ("keine VisGraficDefinition !!!!!!!!", seen[3].text);

  // Empty, missing and damaged files: false, no box, the descriptor unchanged.
  boxes.clear();
  const std::string empty = path("empty.gds"), damaged = path("damaged.gds");
  std::ofstream(empty, std::ios::binary).close();
  auto cut = bytesOf(graphBefore);
  // Half of a valid file keeps the correct class id, so the failure comes from the missing data
  // and not from the wrong kind.
  cut.resize(cut.size() / 2);
  std::ofstream(damaged, std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
  EXPECT_FALSE(readGraph(empty.c_str(), graph));
  EXPECT_FALSE(readGraph(path("missing.gds").c_str(), graph));
  EXPECT_FALSE(readGraph(damaged.c_str(), graph));
  ASSERT_TRUE(writeGraph(graphAfter.c_str(), graph));
  EXPECT_EQ(bytesOf(graphBefore), bytesOf(graphAfter));
  EXPECT_TRUE(boxes.seen().empty());

  fn<DeleteFn>("VISDeleteZoGraphBeschFlop")(graph);
  fn<DeleteFn>("VISDeleteZoTabBeschFlop")(table);
}

// Position 3 loads and answers 1, while 32 and -1 answer 0 although descriptor and file are the
// same, so the position alone causes the refusal.
TEST_F(PlotraDll, PositionLayoutLoadsIntoAHeldDescriptor) {
  Descriptor graph = filledGraph();
  const std::string layout = path("pos.lay");
  std::vector<std::uint8_t> file = {1, 0, 1, 0, 0, 0, 0x11, 0x22, 0x33, 0x00};
  std::ofstream(layout, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const auto load =
      fn<std::int32_t(WINAPI*)(std::int32_t, Descriptor, const char*)>("VISLoadPosLayout");
  EXPECT_EQ(1, load(3, graph, layout.c_str()));
  EXPECT_EQ(0, load(32, graph, layout.c_str()));
  EXPECT_EQ(0, load(-1, graph, layout.c_str()));
  const auto save =
      fn<std::int32_t(WINAPI*)(std::int32_t, std::uint16_t, const char*)>("VISSavePosLayout");
  // The position is checked before the file is opened, as no file may appear for the refused save.
  EXPECT_EQ(0, save(40, 1, path("never.lay").c_str()));
  EXPECT_FALSE(exists(path("never.lay")));
  fn<DeleteFn>("VISDeleteZoGraphBeschFlop")(graph);
}

TEST(PlotraLoad, ClassIdsAreKnownExactlyWhileTheLibraryIsLoaded) {
  const RWClassID ids[] = {2001, 2200, 2201, 2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107};
  // Runs parallel to ids: the same index must mean the same class, and both lengths must match the
  // 11 in the loops.
  const char* names[] = {"k_ZoVisDataFlop",
                         "k_ZoTabBeschFlop",
                         "k_Column",
                         "k_ZoGraphBeschFlop",
                         "k_Curve",
                         "k_Marker",
                         "k_Band",
                         "k_Freehand",
                         "k_SegFilter",
                         "k_TextDef",
                         "k_ZoStatViewBeschFlop"};
  // The second round shows that the registrations come back after an unload and do not depend on
  // the first load in the process.
  for (int round = 0; round < 2; ++round) {
    HMODULE plotra = LoadLibraryA("Plotra.dll");
    ASSERT_NE(nullptr, plotra);
    for (int i = 0; i < 11; ++i) {
      EXPECT_TRUE(rwFactoryKnows(ids[i])) << ids[i];
      EXPECT_TRUE(rwFactoryKnows(RWStringID(names[i]))) << names[i];
    }
    // Dropping the last reference unloads the library. The factory queried below is still usable,
    // so it does not live in Plotra.dll itself.
    ASSERT_TRUE(FreeLibrary(plotra));
    for (int i = 0; i < 11; ++i) {
      EXPECT_FALSE(rwFactoryKnows(ids[i])) << ids[i];
      EXPECT_FALSE(rwFactoryKnows(RWStringID(names[i]))) << names[i];
    }
  }
}
