// Every file the library writes for the user, saved where a user's save fails: into a folder that
// does not exist, over a folder, on a full disk and over an existing file on a disk that fills
// part way (the full disk is the shared file writer made to fail after a number of bytes). Each
// such save reports the failure, leaves the existing file byte for byte as it was and leaves no
// partial file beside it; a good save writes the same bytes as before.
#include "AVIFile.h"
#include "ChartPage.h"
#include "GraphWin2D.h"
#include "MakePic.h"
#include "PictureFixtures.h"
#include "PictureRecord.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisGraph2D.h"

#include <charting/wct32d.h>
#include <descriptors/DescriptorExports.h>
#include <descriptors/GraphDescriptor.h>
#include <descriptors/StatDescriptor.h>
#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>
#include <rw/wholefile.h>
#include <testing/ChildProcess.h>
#include <testing/Golden.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/PlainFileCalls.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_paths::namesIn;

constexpr char kTargetVariable[] = "VIS_SAVE_TARGET";

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kGraph = 1, kTable = 2;
constexpr uint16_t kTime = 7, kTemperature = 6;

ZoNoraxMan& norax() { return *Norax(0); }
ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

// A table of two columns: the time and the temperature.
k_ZoTabBeschFlop timeAndTemperatureColumns() {
  k_ZoTabBeschFlop columns;
  k_Column time, temperature;
  time.m_Channel = channelId(kTime);
  temperature.m_Channel = channelId(kTemperature);
  columns.InsertColumn(time);
  columns.InsertColumn(temperature);
  return columns;
}

std::string fixture(const char* name) {
  return testing_paths::sourcePath(std::string("vis/core/descriptors/tests/fixtures/") + name);
}

// A fresh, empty folder for one case.
std::string freshFolder(const std::string& name) {
  return testing_paths::scratchFolder("vis_file_saves_" + name);
}

// Every save of the process fails once its file would pass `bytes`, while this lives.
struct FullDisk {
  explicit FullDisk(long long bytes) { rw::WholeFile::FailWritesAfter(bytes); }
  ~FullDisk() { rw::WholeFile::FailWritesAfter(-1); }
};

Bytes oldFile() {
  Bytes b(2800);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t('A' + i % 26);
  return b;
}

template <typename F>
void withGraph(uint16_t h, F f) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisGraph2D*>(access.View());
  ASSERT_NE(view, nullptr);
  f(*view);
}

class FileSaves : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app = norax().CreateMeasApp("saves.mes");
    const uint16_t t = norax().AddChannel(app, channelId(kTime));
    const uint16_t temp = norax().AddChannel(app, channelId(kTemperature));
    const long segment = norax().AddSegment(app, 0);
    const float times[] = {1, 2, 3, 4, 5, 6}, temps[] = {300, 320, 310, 340, 330, 360};
    norax().AppendValues(app, t, segment, times, 6);
    norax().AppendValues(app, temp, segment, temps, 6);

    // The graph view shows the layout of the graph fixture, on its own axes and curve.
    ASSERT_TRUE(VisGetGraficDefinitionFromFile(fixture("graph_v111.gds").c_str(), &graphLayout));
    k_ZoGraphBeschFlop shown;
    shown.SetNumberOfAxis(1, 1);
    shown.SetNumberOfAxis(2, 1);
    shown.SetAxis(1, 0, kTime, 0, 0, 0, 0.0, 7.0, 0, true);
    shown.SetAxis(2, 0, kTemperature, 0, 0, 0, 250.0, 400.0, 0, true);
    k_Curve curve;
    curve.m_XChannel = channelId(kTime);
    curve.m_YChannel = channelId(kTemperature);
    curve.m_nXAxis = curve.m_nYAxis = 1;
    shown.InsertCurve(curve);
    shown.InsertCurve(curve);
    shown.SetGraphTitle("Saves");
    graph = VisCreate(kGraph, &app, 1, 0, "saves graph", false);
    ASSERT_NE(graph, 0);
    ASSERT_TRUE(VisSetDefinition(graph, &shown, true, false));
    ASSERT_TRUE(VisRun(graph, true, false));
    ASSERT_TRUE(testing_ui::waitUntil([] {
      bool ready = false;
      withGraph(graph, [&](k_VisGraph2D& v) {
        ready = v.GraphWin() && v.GraphWin()->m_pGraph && v.GraphWin()->CurveList;
      });
      return ready;
    }));

    ASSERT_TRUE(VisGetTabDefinitionFromFile(fixture("table_v111.tds").c_str(), &tableLayout));
    k_ZoTabBeschFlop columns = timeAndTemperatureColumns();
    table = VisCreate(kTable, &app, 1, 0, "saves table", false);
    ASSERT_NE(table, 0);
    ASSERT_TRUE(VisSetDefinition(table, &columns, true, false));
    ASSERT_TRUE(VisRun(table, false, false));

    ASSERT_TRUE(VisGetStatDefinitionFromFile(fixture("stat_v111.sds").c_str(), &statLayout));
    const Bytes tiff = picture_fixtures::Tiff(40, 30, 1, picture_fixtures::Solid(RGB(0, 0, 255)));
    picture.format = kPictureTIFF;
    picture.valid = 1;
    picture.SetData(tiff.data(), uint32_t(tiff.size()));
  }
  static void TearDownTestSuite() {
    VisClose(graph);
    VisClose(table);
    norax().CloseMeasApp(app);
  }

  static uint16_t app, graph, table;
  static k_ZoGraphBeschFlop graphLayout;
  static k_ZoTabBeschFlop tableLayout;
  static k_ZoStatViewBeschFlop statLayout;
  static t_picture picture;
};

uint16_t FileSaves::app = 0, FileSaves::graph = 0, FileSaves::table = 0;
k_ZoGraphBeschFlop FileSaves::graphLayout;
k_ZoTabBeschFlop FileSaves::tableLayout;
k_ZoStatViewBeschFlop FileSaves::statLayout;
t_picture FileSaves::picture;

bool setValue(uint16_t view, uint16_t code, const std::string& path) {
  return VisSetValue(view, code, const_cast<char*>(path.c_str()), uint32_t(path.size() + 1), true);
}

struct Product {
  const char* name;
  const char* extension;
  std::function<bool(const std::string& path)> save;
  // The bytes a good save must write; empty when another test pins them.
  std::function<Bytes()> expected;
  bool failureBox;  // the save says so in a box of its own
};

// The records of an enhanced metafile file, as type and size each.
std::vector<std::pair<DWORD, DWORD>> emfRecords(const std::string& path) {
  std::vector<std::pair<DWORD, DWORD>> records;
  HENHMETAFILE emf = GetEnhMetaFileA(path.c_str());
  if (!emf) return records;
  EnumEnhMetaFile(
      nullptr, emf,
      [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM list) -> int {
        reinterpret_cast<std::vector<std::pair<DWORD, DWORD>>*>(list)->emplace_back(r->iType,
                                                                                    r->nSize);
        return 1;
      },
      &records, nullptr);
  DeleteEnhMetaFile(emf);
  return records;
}

// What each save product writes equals: the bytes, or for an enhanced metafile its records (the
// charting library's files of one page differ in unused bytes).
void expectSameFile(const std::string& expected, const std::string& actual) {
  const Bytes a = testing_golden::readFile(expected), b = testing_golden::readFile(actual);
  ASSERT_GT(a.size(), 1u);
  if (expected.size() > 4 && expected.substr(expected.size() - 4) == ".emf") {
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(emfRecords(expected), emfRecords(actual));
  } else {
    EXPECT_TRUE(testing_golden::sameBytes(a, b));
  }
}

}  // namespace

// Run by ExportEndedPartWay... as a process of its own: the ASCII export of a table of
// 3,000,000 rows into the target.
TEST(FileSavesChild, DISABLED_LargeExport) {
  const char* target = std::getenv(kTargetVariable);
  ASSERT_NE(target, nullptr);
  uint16_t app = norax().CreateMeasApp("large.mes");
  const uint16_t t = norax().AddChannel(app, channelId(kTime));
  const uint16_t temp = norax().AddChannel(app, channelId(kTemperature));
  const long segment = norax().AddSegment(app, 0);
  std::vector<float> times(3000000), temps(times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    times[i] = float(i) * 0.125f;
    temps[i] = 300.0f + float(i % 1000) * 0.01f;
  }
  norax().AppendValues(app, t, segment, times.data(), long(times.size()));
  norax().AppendValues(app, temp, segment, temps.data(), long(temps.size()));
  k_ZoTabBeschFlop columns = timeAndTemperatureColumns();
  const uint16_t table = VisCreate(kTable, &app, 1, 0, "large table", false);
  ASSERT_NE(table, 0);
  ASSERT_TRUE(VisSetDefinition(table, &columns, true, false));
  ASSERT_TRUE(VisRun(table, false, false));
  VisWriteToFile(table, target, true);
}

// A host that ends part way through a large export over the user's file keeps that file byte for
// byte, and the next save in the folder leaves nothing beside the files saved.
TEST_F(FileSaves, ExportEndedPartWayKeepsTheOldFileAndLeavesNothing) {
  const std::string dir = freshFolder("ended");
  const std::string target = dir + "\\export.txt";
  const Bytes old = oldFile();
  ASSERT_TRUE(testing_golden::writeFile(target, old));
  PROCESS_INFORMATION child = testing_paths::startThisProgram("FileSavesChild.DISABLED_LargeExport",
                                                              kTargetVariable, target);
  ASSERT_NE(child.hProcess, nullptr);
  const bool partWay = testing_ui::waitUntil(
      [&] { return testing_paths::largestFile(dir, "~wf*.tmp") >= (4u << 20); }, 60000);
  testing_paths::endProcess(child);
  ASSERT_TRUE(partWay);
  EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(target)));
  const unsigned long long left = testing_paths::largestFile(dir, "~wf*.tmp");
  const std::string saved = dir + "\\layout.gds";
  EXPECT_TRUE(VisSetGraficDefinitionToFile(saved.c_str(), &graphLayout));
  EXPECT_EQ((std::set<std::string>{"export.txt", "layout.gds"}), namesIn(dir))
      << "the largest file left at the end: " << left << " bytes";
  EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(target)));
}

// A host whose file calls read narrow names in the OEM code page (a console-era host) saves a
// layout over its own file of a name with a character that the ANSI code page reads otherwise:
// the save reaches that file, as the host's own CreateFileA of the name does, and makes no other.
TEST_F(FileSaves, AHostOnTheOemCodePageSavesOverTheFileItNames) {
  const std::string name = "caf\x82.gds";  // 0x82: e acute in the OEM code pages 437 and 850
  ASSERT_FALSE(testing_paths::sameInBothCodePages(name));
  const std::string dir = freshFolder("oem");
  testing_paths::FileCallsCodePage oem(true);
  const std::string target = dir + "\\" + name;
  ASSERT_TRUE(testing_paths::writeByPlainCalls(target, oldFile()));
  EXPECT_TRUE(VisSetGraficDefinitionToFile(target.c_str(), &graphLayout));
  EXPECT_TRUE(testing_golden::sameBytes(testing_golden::readFile(fixture("graph_v111.gds")),
                                        testing_paths::readByPlainCalls(target)));
  EXPECT_EQ(std::set<std::string>{name}, namesIn(dir));
}

// Targets close to the longest path, with a short name in a deep folder: the temporary file beside
// one has a longer name than the target, yet each save writes the whole file at the target, as at
// a short path, and nothing beside it. A longer path is refused whole, never cut to another file.
TEST_F(FileSaves, SavesToTargetsCloseToTheLongestPath) {
  const Product products[] = {
      {"graph descriptor file", ".gds",
       [&](const std::string& p) { return VisSetGraficDefinitionToFile(p.c_str(), &graphLayout); },
       nullptr, false},
      {"ASCII export", ".txt",
       [&](const std::string& p) { return VisWriteToFile(table, p.c_str(), true); }, nullptr, true},
      {"enhanced metafile", ".emf", [&](const std::string& p) { return setValue(graph, 1453, p); },
       nullptr, false},
      {"position layout", ".lay",
       [&](const std::string& p) { return VISSavePosLayout(2, graph, p.c_str()) == 1; }, nullptr,
       false},
  };
  testing_ui::MessageBoxWatcher boxes;
  size_t boxesSeen = 0;
  for (const Product& product : products) {
    SCOPED_TRACE(product.name);
    const std::string dir = freshFolder(std::string("long") + std::to_string(&product - products));
    const std::string shortPath = dir + "\\short" + product.extension;
    ASSERT_TRUE(product.save(shortPath));
    for (size_t length : {252, 256, 259, 260}) {
      SCOPED_TRACE(length);
      const bool fits = length < MAX_PATH;
      const std::string deep = dir + "\\" + std::to_string(length);
      CreateDirectoryA(deep.c_str(), nullptr);
      const std::string name = "a" + std::string(product.extension).substr(0, 2);
      const std::string target = testing_paths::pathOfLength(deep, length, name);
      ASSERT_EQ(length, target.size());
      const std::string folder = target.substr(0, target.size() - name.size() - 1);
      EXPECT_EQ(fits, product.save(target));
      if (fits) {
        expectSameFile(shortPath, target);
        EXPECT_EQ(std::set<std::string>{name}, namesIn(folder));
      } else {
        if (product.failureBox) EXPECT_TRUE(boxes.waitFor(++boxesSeen));
        EXPECT_TRUE(namesIn(folder).empty());
      }
    }
  }
  EXPECT_EQ(boxesSeen, boxes.seen().size());
}

TEST_F(FileSaves, EveryProductFailsWholeWhereAUsersSaveFails) {
  k_ZoGraphBeschFlop tmpl(nullptr);
  ASSERT_TRUE(tmpl.Load(fixture("graph_v111.gds").c_str()));
  k_ZoGraphBeschFlop viewLayout;
  ASSERT_TRUE(VisGetDefinition(graph, &viewLayout));
  const auto layoutOfView = [&] {
    const std::string p = freshFolder("expected") + "\\view.gds";
    EXPECT_TRUE(VisSetGraficDefinitionToFile(p.c_str(), &viewLayout));
    return testing_golden::readFile(p);
  };
  const auto positionLayout = [&] {
    Bytes b = {1, 0};
    const int32_t count = int32_t(viewLayout.m_Curves.entries());
    b.insert(b.end(), reinterpret_cast<const uint8_t*>(&count),
             reinterpret_cast<const uint8_t*>(&count) + 4);
    for (int32_t i = 0; i < count; ++i) {
      const auto* s =
          reinterpret_cast<const uint8_t*>(&viewLayout.m_Curves(i).m_FileDefs[2].m_Style);
      b.insert(b.end(), s, s + 19);
    }
    return b;
  };
  const Product products[] = {
      {"graph descriptor file", ".gds",
       [&](const std::string& p) { return VisSetGraficDefinitionToFile(p.c_str(), &graphLayout); },
       [] { return testing_golden::readFile(fixture("graph_v111.gds")); }, false},
      {"table descriptor file", ".tds",
       [&](const std::string& p) { return VisSetTabDefinitionToFile(p.c_str(), &tableLayout); },
       [] { return testing_golden::readFile(fixture("table_v111.tds")); }, false},
      {"statistics descriptor file", ".sds",
       [&](const std::string& p) { return VisSetStatDefinitionToFile(p.c_str(), &statLayout); },
       [] { return Bytes(); }, false},
      {"layout of a view", ".gds", [&](const std::string& p) { return setValue(graph, 1414, p); },
       layoutOfView, false},
      {"template", ".gds", [&](const std::string& p) { return tmpl.Save(p.c_str()); },
       [] { return testing_golden::readFile(fixture("graph_v111.gds")); }, false},
      {"position layout", ".lay",
       [&](const std::string& p) { return VISSavePosLayout(2, graph, p.c_str()) == 1; },
       positionLayout, false},
      {"ASCII export", ".txt",
       [&](const std::string& p) { return VisWriteToFile(table, p.c_str(), true); },
       [] { return Bytes(); }, true},
      {"enhanced metafile", ".emf", [&](const std::string& p) { return setValue(graph, 1453, p); },
       [] { return Bytes(); }, false},
      {"metafile", ".wmf", [&](const std::string& p) { return setValue(graph, 1454, p); },
       [] { return Bytes(); }, false},
      {"picture as stored", ".tif",
       [&](const std::string& p) { return CMakePic().Export(p.c_str(), picture); },
       [&] { return Bytes(picture.data, picture.data + picture.size); }, false},
      {"picture as bitmap", ".bmp",
       [&](const std::string& p) { return CMakePic().Export(p.c_str(), picture); },
       [] { return Bytes(); }, false},
  };
  const Bytes old = oldFile();
  testing_ui::MessageBoxWatcher boxes;
  for (const Product& product : products) {
    SCOPED_TRACE(product.name);
    const std::string dir = freshFolder(std::string("p") + std::to_string(&product - products));
    const std::string target = dir + "\\saved" + product.extension;

    // A good save, new and over an existing file, writes the same bytes.
    ASSERT_TRUE(product.save(target));
    const Bytes good = testing_golden::readFile(target);
    ASSERT_GT(good.size(), 1u);
    const Bytes expected = product.expected();
    if (!expected.empty()) EXPECT_TRUE(testing_golden::sameBytes(expected, good));
    ASSERT_TRUE(testing_golden::writeFile(target, old));
    ASSERT_TRUE(product.save(target));
    if (std::string(product.extension) == ".emf") {
      // The charting library's enhanced metafiles of one page differ in unused bytes.
      const std::string first = dir + "\\first.emf";
      ASSERT_TRUE(testing_golden::writeFile(first, good));
      EXPECT_EQ(good.size(), testing_golden::readFile(target).size());
      EXPECT_EQ(emfRecords(first), emfRecords(target));
      DeleteFileA(first.c_str());
    } else {
      EXPECT_TRUE(testing_golden::sameBytes(good, testing_golden::readFile(target)));
    }
    DeleteFileA(target.c_str());
    boxes.clear();

    struct Failure {
      const char* name;
      std::string path;
      long long failAfter;  // bytes the disk takes; -1: room enough
      bool overOldFile;
    };
    const std::string folderTarget = dir + "\\folder" + product.extension;
    CreateDirectoryA(folderTarget.c_str(), nullptr);
    const long long half = (long long)good.size() / 2, last = (long long)good.size() - 1;
    const Failure failures[] = {
        {"folder that does not exist", dir + "\\missing\\saved" + product.extension, -1, false},
        {"path that is a folder", folderTarget, -1, false},
        {"full disk, new file", target, 0, false},
        {"disk full half way, new file", target, half, false},
        {"disk full at once, over a file", target, 0, true},
        {"disk full half way, over a file", target, half, true},
        {"disk full at the last byte, over a file", target, last, true},
    };
    size_t boxesSeen = 0;
    for (const Failure& f : failures) {
      SCOPED_TRACE(f.name);
      if (f.overOldFile) ASSERT_TRUE(testing_golden::writeFile(f.path, old));
      const std::set<std::string> before = namesIn(dir);
      const DWORD attributes = GetFileAttributesA(f.path.c_str());
      bool saved;
      {
        FullDisk disk(f.failAfter);
        saved = product.save(f.path);
      }
      EXPECT_FALSE(saved);
      if (product.failureBox) EXPECT_TRUE(boxes.waitFor(++boxesSeen));
      // Nothing partial beside it, and whatever was at the path is as it was.
      EXPECT_EQ(before, namesIn(dir));
      EXPECT_EQ(attributes, GetFileAttributesA(f.path.c_str()));
      if (f.overOldFile)
        EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(f.path)));
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) EXPECT_TRUE(namesIn(f.path).empty());
      DeleteFileA(target.c_str());
    }
    if (!product.failureBox) EXPECT_TRUE(boxes.seen().empty());
  }
}

// The metafile files are the page's metafiles as the charting library writes them itself: the
// standard one byte for byte, the enhanced one record for record (the library's own files of
// the same page differ in the unused bytes of their font records).
TEST_F(FileSaves, MetafileFilesAreTheChartingLibrarysOwnFiles) {
  const std::string dir = freshFolder("metafiles");
  for (int kind : {0, 2}) {
    SCOPED_TRACE(kind);
    const std::string ours = dir + "\\ours" + (kind ? ".emf" : ".wmf");
    const std::string theirs = dir + "\\theirs" + (kind ? ".emf" : ".wmf");
    withGraph(graph, [&](k_VisGraph2D& v) {
      k_GraphWin2D* frame = v.GraphWin();
      ASSERT_TRUE(kind ? frame->SavePageEnhMetaFile(ours.c_str())
                       : frame->SavePageMetaFile(ours.c_str()));
      ASSERT_TRUE(WGSavePageMeta(frame->Page->GetPageHandle(), kind, theirs.c_str()));
    });
    const Bytes a = testing_golden::readFile(ours), b = testing_golden::readFile(theirs);
    ASSERT_GT(a.size(), 100u);
    if (kind == 0) {
      EXPECT_TRUE(testing_golden::sameBytes(b, a));
    } else {
      EXPECT_EQ(b.size(), a.size());
      const auto records = emfRecords(ours);
      EXPECT_GT(records.size(), 10u);
      EXPECT_EQ(emfRecords(theirs), records);
    }
  }
}

// The video file is written by the system's video library beside the target and put in place when
// it is closed: a video that cannot be made leaves no file, and one that can replaces the old file.
TEST_F(FileSaves, VideoIsPutInPlaceWholeWhenItIsClosed) {
  const std::string dir = freshFolder("video");
  const std::string folderTarget = dir + "\\folder.avi";
  CreateDirectoryA(folderTarget.c_str(), nullptr);
  for (const std::string& path : {dir + "\\missing\\v.avi", folderTarget}) {
    SCOPED_TRACE(path);
    CPictureToAVI avi(path.c_str(), -1, -1);
    avi.AddPicture(picture);
    EXPECT_FALSE(avi.LastAdded());
    EXPECT_FALSE(avi.Close());
    EXPECT_EQ((std::set<std::string>{"folder.avi"}), namesIn(dir));
    EXPECT_TRUE(namesIn(folderTarget).empty());
  }
  const std::string target = dir + "\\v.avi";
  const Bytes old = oldFile();
  ASSERT_TRUE(testing_golden::writeFile(target, old));
  {
    CPictureToAVI avi(target.c_str(), -1, -1);
    avi.AddPicture(picture);
    avi.AddPicture(picture);
    EXPECT_TRUE(avi.LastAdded());
    // Until it is closed, the old file is the user's.
    EXPECT_TRUE(testing_golden::sameBytes(old, testing_golden::readFile(target)));
    EXPECT_TRUE(avi.Close());
  }
  const Bytes video = testing_golden::readFile(target);
  ASSERT_GT(video.size(), 12u);
  EXPECT_EQ("RIFF", std::string(video.begin(), video.begin() + 4));
  EXPECT_EQ("AVI ", std::string(video.begin() + 8, video.begin() + 12));
  EXPECT_EQ((std::set<std::string>{"folder.avi", "v.avi"}), namesIn(dir));
}
