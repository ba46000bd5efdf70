// The graph view's printout, pictures and files, and the object menu commands, driven as a host
// drives them: measurement files built through Norax, views made with VisCreate, products read
// back as metafiles, PDF text and clipboard contents.
#include "LayoutDialogs.h"
#include "LibrarySettings.h"
#include "ObjectMenu.h"
#include "TPlotra.h"
#include "ViewTable.h"
#include "VisBaseObject.h"
#include "VisExports.h"
#include "graph/GraphPrintout.h"
#include "graph/GraphProductLayout.h"

#include <descriptors/ClassIds.h>
#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>

#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kTable = 2;
constexpr uint16_t kTime = 7, kTemperature = 4;
constexpr DWORD kWait = 10000;

ZoNoraxMan& norax() { return *Norax(0); }
ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// ---- printout lines ----------------------------------------------------------------------

TEST(PrintoutLines, FileBlocksFollowTheHeaderTexts) {
  struct Case {
    const char* name;
    int number;
    PrintoutFileTexts texts;
    std::vector<std::string> lines;
  };
  PrintoutFileTexts modified;
  modified.legend = "run.mes";
  modified.modified = true;
  PrintoutFileTexts companyOnly;
  companyOnly.legend = "a.mes";
  companyOnly.company = "Acme";
  PrintoutFileTexts noProgram;
  noProgram.legend = "b.mes";
  noProgram.date = "12.03.2026";
  noProgram.time = "10:15";
  PrintoutFileTexts full;
  full.legend = "c.mes";
  full.operatorName = "Anna";
  full.date = "d";
  full.time = "t";
  full.programName = "Tarvel";
  full.programVersion = "3.1";
  full.substanceNumber = "S-7";
  const Case cases[] = {
      {"modified file", 1, modified, {"1: run.mes (Mod)"}},
      {"empty legend", 2, PrintoutFileTexts{}, {"2: Data File"}},
      {"company without operator", 1, companyOnly, {"1: a.mes", "Company / Operator: Acme / "}},
      {"date without program", 1, noProgram, {"1: b.mes", "Date / Time: 12.03.2026 / 10:15"}},
      {"every line",
       3,
       full,
       {"3: c.mes", "Company / Operator:  / Anna", "Date / Time / Version: d / t / Tarvel 3.1",
        "Substance / Sample no:  / S-7"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintoutFileLines(c.number, c.texts), c.lines) << c.name;
}

TEST(PrintoutLines, LongHostTextsAreCutToTheLineBounds) {
  PrintoutFileTexts t;
  t.legend = std::string(5000, 'L');
  t.company = std::string(5000, 'C');
  t.date = std::string(5000, 'D');
  t.substanceName = std::string(5000, 'S');
  std::vector<std::string> lines = PrintoutFileLines(1, t);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].size(), kPrintoutShortLine);
  EXPECT_EQ(lines[0].substr(0, 4), "1: L");
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(lines[i].size(), kPrintoutLongLine) << i;
  EXPECT_EQ(PrintoutHeaderLine(std::string(1000, 'P'), "d", "t").size(), kPrintoutShortLine);
  EXPECT_EQ(PrintoutHeaderLine("Kandor Tarvel", "d", "t"), "Kandor Tarvel   d / t");
}

TEST(PrintoutLines, TextsComeFromTheMeasurementFile) {
  uint16_t app = norax().CreateMeasApp("C:\\runs\\flow.mes");
  norax().SetHeaderText(app, ZoHeaderCompany, "Acme Labs");
  norax().SetHeaderText(app, ZoHeaderSubstNumber, "42");
  norax().SetModified(app, true);
  PrintoutFileTexts t = ReadPrintoutFileTexts(app);
  EXPECT_EQ(t.legend, "C:\\runs\\flow.mes");
  EXPECT_TRUE(t.modified);
  EXPECT_EQ(t.company, "Acme Labs");
  EXPECT_EQ(t.substanceNumber, "42");
  EXPECT_TRUE(t.operatorName.empty());
  norax().CloseMeasApp(app);
  EXPECT_TRUE(ReadPrintoutFileTexts(0).legend.empty());
}

// ---- product layouts ----------------------------------------------------------------------

k_ZoGraphBeschFlop decoratedLayout(int curves) {
  k_ZoGraphBeschFlop d;
  d.m_GraphTitle = "Flow curve";
  d.m_bShowLegend = true;
  d.m_bShowVersionLine = true;
  d.m_bAuxFlag = true;
  d.m_nTextFontSize = 12;
  d.m_MarginLeft = d.m_MarginTop = d.m_MarginRight = d.m_MarginBelow = 0.1f;
  d.m_nGridX = d.m_nGridYAxis = 1;
  d.m_GrafColor = d.m_GrafWinColor = 0x123456;
  for (int c = 0; c < curves; ++c) {
    k_Curve curve;
    curve.m_Style = t_linedef{0x00FF00, 0x00FF00, 3, 6, 1, 2, 3, 0};
    for (k_FileDef& f : curve.m_FileDefs)
      f.m_Style = t_linedef{0x00FF00, 0x00FF00, 3, 6, 1, 2, 3, 0};
    d.m_Curves.insert(curve);
  }
  return d;
}

TEST(ProductLayout, BitmapCodesDrawABareSingleColourGraph) {
  const struct {
    uint16_t code;
    bool bitmap;
    COLORREF colour;
  } codes[] = {{1450, true, 0x0000FF}, {1451, true, 0xFF0000}, {1501, true, 0x0000FF},
               {1502, true, 0xFF0000}, {1452, false, 0},       {1503, false, 0}};
  for (const auto& c : codes) {
    EXPECT_EQ(IsBitmapProductCode(c.code), c.bitmap) << c.code;
    if (c.bitmap) EXPECT_EQ(BitmapProductColour(c.code), c.colour) << c.code;
  }

  k_ZoGraphBeschFlop d = decoratedLayout(2);
  ApplyBitmapStyle(d, 0x0000FF);
  EXPECT_STREQ(d.m_GraphTitle.data(), "");
  EXPECT_FALSE(d.m_bShowLegend || d.m_bShowVersionLine || d.m_bAuxFlag);
  EXPECT_EQ(d.m_nTextFontSize, 0);
  EXPECT_EQ(d.m_MarginLeft + d.m_MarginTop + d.m_MarginRight + d.m_MarginBelow, 0.0f);
  EXPECT_EQ(d.m_nGridX + d.m_nGridYAxis, 0);
  EXPECT_EQ(d.m_GrafColor, 0xFFFFFF);
  EXPECT_EQ(d.m_GrafWinColor, 0xFFFFFF);
  for (size_t c = 0; c < d.m_Curves.entries(); ++c) {
    const k_Curve& curve = d.m_Curves[c];
    EXPECT_EQ(curve.m_Style.m_Color1, 0x0000FF);
    EXPECT_EQ(curve.m_Style.m_nStyle1, 0);
    EXPECT_EQ(curve.m_Style.m_nStyle3, 0);
    EXPECT_EQ(curve.m_Style.m_nStyle4, 4);
    for (const k_FileDef& f : curve.m_FileDefs) {
      EXPECT_EQ(f.m_Style.m_Color1, 0x0000FF);
      EXPECT_EQ(f.m_Style.m_Color2, 0x0000FF);
      EXPECT_EQ(f.m_Style.m_nStyle1, 0);  // no symbols
      EXPECT_EQ(f.m_Style.m_nStyle4, 0);  // solid
      EXPECT_EQ(f.m_Style.m_nStyle5, 4);  // the curve's fourth style word as width
    }
  }
}

TEST(ProductLayout, LayoutFileMustBeAGraphLayout) {
  std::string folder = testing_paths::scratchFolder("products_layout");
  k_ZoGraphBeschFlop saved = decoratedLayout(1);
  saved.m_GraphTitle = "From the file";
  std::string graphFile = folder + "/layout.gds";
  ASSERT_TRUE(saved.Save(graphFile.c_str()));
  k_ZoTabBeschFlop table;
  std::string tableFile = folder + "/layout.tds";
  ASSERT_TRUE(table.Save(tableFile.c_str()));
  std::string bytes = readFile(graphFile);
  std::string truncated = folder + "/truncated.gds";
  writeFile(truncated, bytes.substr(0, bytes.size() / 2));
  std::string empty = folder + "/empty.gds";
  writeFile(empty, "");

  k_ZoGraphBeschFlop read;
  read.m_GraphTitle = "unchanged";
  for (const std::string& bad :
       {tableFile, truncated, empty, folder + "/missing.gds", std::string()}) {
    EXPECT_FALSE(ReadProductLayoutFile(bad.c_str(), read)) << bad;
    EXPECT_STREQ(read.m_GraphTitle.data(), "unchanged") << bad;
  }
  ASSERT_TRUE(ReadProductLayoutFile(graphFile.c_str(), read));
  EXPECT_STREQ(read.m_GraphTitle.data(), "From the file");
  EXPECT_EQ(read.m_Curves.entries(), 1u);
}

// ---- object menu ---------------------------------------------------------------------------

// Records what the layout dialog seam was asked to open.
struct DialogSeam {
  static inline int runs = 0;
  static inline int page = -1;
  static uint16_t run(k_ZoVisDataFlop* d, uint16_t*, int32_t) {
    ++runs;
    page = d ? d->m_nDlgPage : -1;
    return 7;
  }
  static int finished(uint16_t) { return 2; }  // cancelled at once
  static bool data(uint16_t, k_ZoVisDataFlop*) { return false; }
  static bool finish(uint16_t, int) { return true; }
  static bool close(uint16_t) { return true; }
  static int show(uint16_t) { return 0; }
};

class ObjectMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDialogs = LayoutDialogs();
    savedTable = RightsTable;
    savedGraph = RightsGraph;
    RightsGraph = 0xFFFFFFFF;
    RightsTable = 0xFFFFFFFF;
    SetLayoutDialogServices({&DialogSeam::run, &DialogSeam::finished, &DialogSeam::data,
                             &DialogSeam::finish, &DialogSeam::close, &DialogSeam::show});
    DialogSeam::runs = 0;
    DialogSeam::page = -1;
  }
  void TearDown() override {
    for (uint16_t h : views) VisClose(h);
    for (uint16_t app : apps) norax().CloseMeasApp(app);
    SetLayoutDialogServices(savedDialogs);
    RightsTable = savedTable;
    RightsGraph = savedGraph;
  }
  uint16_t measurement() {
    uint16_t app = norax().CreateMeasApp("menu.mes");
    uint16_t t = norax().AddChannel(app, channelId(kTime));
    uint16_t temp = norax().AddChannel(app, channelId(kTemperature));
    long segment = norax().AddSegment(app, 0);
    const float times[] = {1, 2, 3, 4}, temps[] = {293, 294, 295, 296};
    norax().AppendValues(app, t, segment, times, 4);
    norax().AppendValues(app, temp, segment, temps, 4);
    apps.push_back(app);
    return app;
  }
  uint16_t tableView() {
    uint16_t app = measurement();
    uint16_t h = VisCreate(kTable, &app, 1, 0, "menu table", false);
    EXPECT_NE(h, 0);
    if (!h) return 0;
    views.push_back(h);
    k_ZoTabBeschFlop d;
    k_Column c;
    c.m_Channel = channelId(kTemperature);
    d.InsertColumn(c);
    EXPECT_TRUE(VisSetDefinition(h, &d, true, false));
    EXPECT_TRUE(VisRun(h, false, false));
    return h;
  }
  LayoutDialogServices savedDialogs;
  uint32_t savedTable = 0, savedGraph = 0;
  std::vector<uint16_t> views, apps;
};

TEST_F(ObjectMenu, TemplateRightsOfATableView) {
  uint16_t h = tableView();
  ASSERT_NE(h, 0);
  testing_ui::MessageBoxWatcher boxes;
  struct Case {
    uint32_t rights;
    uint16_t command;
    int result;
    const char* refusal;  // caption of the refusal box, null when allowed
  };
  // An allowed command would open its file dialog; only the refusals are run here.
  const Case cases[] = {
      {0x0000, ObjectMenuLoadTemplate, 2, "Load template"},
      {0x1000, ObjectMenuLoadTemplate, 2, "Load template"},
      {0x4000, ObjectMenuSaveTemplate, 2, "Save as template"},
      {0x0000, ObjectMenuSaveTemplate, 2, "Save as template"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    RightsTable = c.rights | 1;
    EXPECT_EQ(OnObjectMenuCommand(Manager, h, c.command), c.result) << c.rights;
    ASSERT_TRUE(boxes.waitFor(1)) << c.rights;
    EXPECT_EQ(boxes.seen()[0].caption, c.refusal);
    EXPECT_EQ(boxes.seen()[0].text, "Access denied");
  }
  // No file dialog was opened for any of them.
  EXPECT_EQ(testing_ui::findWindow("Open", "#32770", 200), nullptr);
  EXPECT_EQ(testing_ui::findWindow("Save As", "#32770", 200), nullptr);
}

TEST_F(ObjectMenu, LayoutDialogOpensAtTheChosenPage) {
  uint16_t h = tableView();
  ASSERT_NE(h, 0);
  EXPECT_EQ(OnObjectMenuCommand(Manager, h, ObjectMenuLayoutAtPage | (3u << 16)), 1);
  EXPECT_EQ(DialogSeam::runs, 1);
  EXPECT_EQ(DialogSeam::page, 3);
  // The worker polls the dialog, which the seam reports cancelled, and frees the slot.
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    ViewAccess access(h);
    return access && access->m_nDlgHandle == 0;
  }));
  EXPECT_EQ(OnObjectMenuCommand(Manager, h, ObjectMenuLayout), 1);
  EXPECT_EQ(DialogSeam::runs, 2);
  EXPECT_EQ(DialogSeam::page, 0);
}

TEST_F(ObjectMenu, TemplateFolderFollowsTheUserSetting) {
  EXPECT_EQ(TemplateFolder(), LibraryFolder + "TEMPLATES");
  std::string key = PerUserRegistryKey("Path");
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(RegistryRoot, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  const char folder[] = "C:\\layouts";
  RegSetValueExA(k, "Template", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
  EXPECT_EQ(TemplateFolder(), "C:\\layouts");
  RegDeleteValueA(k, "Template");
  RegCloseKey(k);
  EXPECT_EQ(TemplateFolder(), LibraryFolder + "TEMPLATES");
}

}  // namespace
