// The graph view's printout, pictures and files, and the object menu commands, driven as a host
// drives them: measurement files built through Norax, views made with VisCreate, products read
// back as metafiles, PDF text and clipboard contents.
#include "GraphWin2D.h"
#include "LayoutDialogs.h"
#include "LibrarySettings.h"
#include "ObjectMenu.h"
#include "TemplateFolder.h"
#include "TPlotra.h"
#include "ViewTable.h"
#include "VisBaseObject.h"
#include "VisExports.h"
#include "VisGraph2D.h"
#include "graph/GraphPrintout.h"
#include "graph/GraphProductLayout.h"

#include <descriptors/ClassIds.h>
#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>

#include <charting/wct32d.h>
#include <owl/metafile.h>
#include <owl/printer.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/PdfPrinter.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// View kinds for the first argument of VisCreate. withGraph() depends on a kGraph view being a
// k_VisGraph2D.
constexpr uint16_t kGraph = 1;
constexpr uint16_t kTable = 2;
// Quantity numbers used in two forms: bare in SetAxis, and wrapped by channelId() wherever a
// channel is added, opened or named by a curve or column.
constexpr uint16_t kTime = 7, kTemperature = 4;
// Milliseconds. An upper bound for waits on work done by other threads; a poll ends as soon as its
// condition holds.
constexpr DWORD kWait = 10000;

ZoNoraxMan& norax() { return *Norax(0); }
// Measurements and layouts both build their ids here with the same fixed second and third
// arguments, so the channel a curve or column names is the one that measurement() added.
ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

// Binary mode keeps the bytes as they are on disk. A file that does not exist gives an empty
// string, which the polling callers use to mean "not written yet".
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The folder of Plotra.dll, ending in a backslash.
std::string libraryFolder() {
  char path[MAX_PATH] = {};
  // The DLL must already be loaded in this process: for a null module handle Windows returns the
  // path of the executable instead.
  GetModuleFileNameA(GetModuleHandleA("Plotra.dll"), path, MAX_PATH);
  std::string folder = path;
  // The + 1 keeps the backslash: for C:\app\Plotra.dll it stands at index 6, so seven characters
  // remain, C:\app\. Without a backslash, npos + 1 wraps to 0 and the result is empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// Replaces what the file held before. Empty bytes still create a file, which the layout test needs
// for its zero-length case.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The scratch folders are Unix paths; the file dialogs and the products want a drive.
std::string dosPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  // A path that already has a drive keeps it, so a second conversion changes nothing: /tmp/a
  // becomes Z:\tmp\a, and C:/a becomes C:\a.
  return path.size() > 1 && path[1] == ':' ? path : "Z:" + path;
}

// What a metafile draws: the polylines with their point counts and pen colours, the texts.
struct Drawing {
  // One polyline record. Those read from a standard metafile carry only the point count, with
  // colour 0 and an empty point list.
  struct Line {
    size_t points;
    COLORREF colour;
    std::vector<POINT> at = {};  // the points of enhanced-metafile polylines
  };
  std::vector<Line> polylines;
  std::vector<std::string> texts;
  SIZE size{};  // of the picture, in pixels
  // Counts polylines that match in both point count and colour. For a Drawing from readWmf() the
  // colour passed must be 0, because that reader does not track pens.
  size_t polylinesOf(size_t points, COLORREF colour) const {
    size_t n = 0;
    for (const Line& l : polylines) n += l.points == points && l.colour == colour;
    return n;
  }
  // Looks for the part inside one text record at a time, so a phrase the drawing code puts out in
  // several pieces is not found.
  bool hasText(const std::string& part) const {
    for (const std::string& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
};

// What has to be remembered from record to record: a polyline record names no colour, so the pen
// selected last must be known when it arrives.
struct EmfState {
  Drawing* out;
  // Indexed by the handle number the metafile gives its objects. CLR_INVALID marks a number under
  // which no pen has been created; numbers of 512 and above are ignored.
  std::vector<COLORREF> pens = std::vector<COLORREF>(512, CLR_INVALID);
  COLORREF pen = 0;
};

// Called by EnumEnhMetaFile once per record, in drawing order. It only inspects the records and
// plays none, so no device context is needed.
int CALLBACK readEmfRecord(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM lp) {
  auto& st = *reinterpret_cast<EmfState*>(lp);
  switch (rec->iType) {
    case EMR_HEADER: {
      // The picture frame (0.01 mm) in pixels of the reference device.
      auto* h = reinterpret_cast<const ENHMETAHEADER*>(rec);
      // The frame is in hundredths of a millimetre, hence mm * 100. With a device of 1000 pixels
      // over 250 mm, a frame width of 5000 (50 mm) gives 5000 * 1000 / 25000 = 200 pixels.
      auto px = [&](LONG v, LONG device, LONG mm) {
        return LONG(double(v) * device / (mm * 100.0));
      };
      st.out->size =
          SIZE{px(h->rclFrame.right - h->rclFrame.left, h->szlDevice.cx, h->szlMillimeters.cx),
               px(h->rclFrame.bottom - h->rclFrame.top, h->szlDevice.cy, h->szlMillimeters.cy)};
      break;
    }
    case EMR_CREATEPEN: {
      auto* r = reinterpret_cast<const EMRCREATEPEN*>(rec);
      // Creating a pen only fills its slot. The current pen changes when a select record names
      // that slot.
      if (r->ihPen < st.pens.size()) st.pens[r->ihPen] = r->lopn.lopnColor;
      break;
    }
    case EMR_EXTCREATEPEN: {
      auto* r = reinterpret_cast<const EMREXTCREATEPEN*>(rec);
      if (r->ihPen < st.pens.size()) st.pens[r->ihPen] = r->elp.elpColor;
      break;
    }
    case EMR_SELECTOBJECT: {
      DWORD i = reinterpret_cast<const EMRSELECTOBJECT*>(rec)->ihObject;
      // Brushes and fonts are selected through this same record. Their slots hold CLR_INVALID, so
      // the current pen stays. Stock objects have the top bit set in their number, fail the bounds
      // test and leave the pen alone too.
      if (i < st.pens.size() && st.pens[i] != CLR_INVALID) st.pen = st.pens[i];
      break;
    }
    case EMR_POLYLINE: {
      auto* r = reinterpret_cast<const EMRPOLYLINE*>(rec);
      Drawing::Line line{r->cptl, st.pen};
      for (DWORD i = 0; i < r->cptl; ++i) line.at.push_back(POINT{r->aptl[i].x, r->aptl[i].y});
      st.out->polylines.push_back(line);
      break;
    }
    // GDI writes this short form when the coordinates fit in 16 bits. The points are widened to
    // POINT so that both forms can be compared alike.
    case EMR_POLYLINE16: {
      auto* r = reinterpret_cast<const EMRPOLYLINE16*>(rec);
      Drawing::Line line{r->cpts, st.pen};
      for (DWORD i = 0; i < r->cpts; ++i) line.at.push_back(POINT{r->apts[i].x, r->apts[i].y});
      st.out->polylines.push_back(line);
      break;
    }
    case EMR_EXTTEXTOUTW: {
      auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
      // offString counts bytes from the start of the record, not from the text structure, so the
      // addition has to be done on a BYTE pointer.
      const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) +
                                                           r->emrtext.offString);
      std::string text;
      // Keeps the low byte of each UTF-16 unit, which is exact for the plain ASCII texts the tests
      // look for.
      for (DWORD i = 0; i < r->emrtext.nChars; ++i) text.push_back(char(chars[i]));
      st.out->texts.push_back(text);
      break;
    }
    default:
      break;
  }
  // A nonzero result asks for the next record; returning 0 would end the enumeration early.
  return 1;
}

// Collects the drawing without playing it. The handle stays with the caller, who must still delete
// it.
Drawing readEmf(HENHMETAFILE emf) {
  Drawing d;
  EmfState st{&d};
  EnumEnhMetaFile(nullptr, emf, readEmfRecord, &st, nullptr);
  return d;
}

// In a polyline record of a standard metafile the first parameter word is the point count. Pen and
// coordinates are not read, so the colour is entered as 0.
int CALLBACK readWmfRecord(HDC, HANDLETABLE*, METARECORD* rec, int, LPARAM lp) {
  auto& d = *reinterpret_cast<Drawing*>(lp);
  if (rec->rdFunction == META_POLYLINE) d.polylines.push_back({size_t(rec->rdParm[0]), 0});
  return 1;
}

// Counterpart of readEmf() for 16-bit metafiles. Here too the caller keeps the handle.
Drawing readWmf(HMETAFILE wmf) {
  Drawing d;
  EnumMetaFile(nullptr, wmf, readWmfRecord, reinterpret_cast<LPARAM>(&d));
  return d;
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
  // The rows fix when a line appears: one filled field of a pair is enough, and the separator
  // stays beside the empty one, as in "Acme / ". In the row without a program name the date line
  // carries neither the version nor the word Version in its label.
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

// The texts come from the host and may have any length. One filled field per line is enough to
// produce all four lines, each far longer than its bound.
TEST(PrintoutLines, LongHostTextsAreCutToTheLineBounds) {
  PrintoutFileTexts t;
  t.legend = std::string(5000, 'L');
  t.company = std::string(5000, 'C');
  t.date = std::string(5000, 'D');
  t.substanceName = std::string(5000, 'S');
  std::vector<std::string> lines = PrintoutFileLines(1, t);
  ASSERT_EQ(lines.size(), 4u);
  // Exact sizes are checked, so a line must be cut at the bound rather than dropped. The "1: " in
  // front counts towards the bound.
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
  // Sets the flag that the printout shows as "(Mod)" behind the legend.
  norax().SetModified(app, true);
  PrintoutFileTexts t = ReadPrintoutFileTexts(app);
  EXPECT_EQ(t.legend, "C:\\runs\\flow.mes");
  EXPECT_TRUE(t.modified);
  EXPECT_EQ(t.company, "Acme Labs");
  EXPECT_EQ(t.substanceNumber, "42");
  // The operator was never set, and a header text that is missing must read as empty.
  EXPECT_TRUE(t.operatorName.empty());
  norax().CloseMeasApp(app);
  // A measurement number of 0 must give empty texts instead of failing.
  EXPECT_TRUE(ReadPrintoutFileTexts(0).legend.empty());
}

// ---- product layouts ----------------------------------------------------------------------

k_ZoGraphBeschFlop decoratedLayout(int curves) {
  // Gives the settings that ApplyBitmapStyle() must clear a visible value first, so that a setting
  // it leaves out shows up in the test.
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
    // Each curve also holds one style per measurement file, apart from its own style, so both
    // levels are decorated.
    for (k_FileDef& f : curve.m_FileDefs)
      f.m_Style = t_linedef{0x00FF00, 0x00FF00, 3, 6, 1, 2, 3, 0};
    d.m_Curves.insert(curve);
  }
  return d;
}

TEST(ProductLayout, BitmapCodesDrawABareSingleColourGraph) {
  // COLORREF keeps red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. For the two
  // codes that are no bitmap codes the colour is not checked.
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

  // Two curves, so that restyling the first one alone would not pass.
  k_ZoGraphBeschFlop d = decoratedLayout(2);
  ApplyBitmapStyle(d, 0x0000FF);
  EXPECT_STREQ(d.m_GraphTitle.data(), "");
  EXPECT_FALSE(d.m_bShowLegend || d.m_bShowVersionLine || d.m_bAuxFlag);
  EXPECT_EQ(d.m_nTextFontSize, 0);
  // The four margins start at 0.1 each, so one that was missed would leave the sum at 0.1 instead
  // of 0.
  EXPECT_EQ(d.m_MarginLeft + d.m_MarginTop + d.m_MarginRight + d.m_MarginBelow, 0.0f);
  EXPECT_EQ(d.m_nGridX + d.m_nGridYAxis, 0);
  EXPECT_EQ(d.m_GrafColor, 0xFFFFFF);
  EXPECT_EQ(d.m_GrafWinColor, 0xFFFFFF);
  for (size_t c = 0; c < d.m_Curves.entries(); ++c) {
    const k_Curve& curve = d.m_Curves[c];
    EXPECT_EQ(curve.m_Style.m_Color1, 0x0000FF);
    EXPECT_EQ(curve.m_Style.m_nStyle1, 0);
    EXPECT_EQ(curve.m_Style.m_nStyle3, 0);
    // This word of the curve style is the line width that the file styles below must take over in
    // their fifth word.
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

// ReadProductLayoutFile() has to tell a graph layout from other files and must leave the caller's
// layout as it was when it refuses one.
TEST(ProductLayout, LayoutFileMustBeAGraphLayout) {
  std::string folder = testing_paths::scratchFolder("products_layout");
  k_ZoGraphBeschFlop saved = decoratedLayout(1);
  saved.m_GraphTitle = "From the file";
  std::string graphFile = folder + "/layout.gds";
  ASSERT_TRUE(saved.Save(graphFile.c_str()));
  // A valid file of the wrong kind: it is a saved layout, but for a table.
  k_ZoTabBeschFlop table;
  std::string tableFile = folder + "/layout.tds";
  ASSERT_TRUE(table.Save(tableFile.c_str()));
  std::string bytes = readFile(graphFile);
  std::string truncated = folder + "/truncated.gds";
  // Half of a real graph layout starts correctly and breaks off later, so the failure comes only
  // after reading has begun.
  writeFile(truncated, bytes.substr(0, bytes.size() / 2));
  std::string empty = folder + "/empty.gds";
  writeFile(empty, "");

  k_ZoGraphBeschFlop read;
  // A marker value: if it is still there after a refused file, nothing of the failed read reached
  // the title.
  read.m_GraphTitle = "unchanged";
  for (const std::string& bad :
       {tableFile, truncated, empty, folder + "/missing.gds", std::string()}) {
    EXPECT_FALSE(ReadProductLayoutFile(bad.c_str(), read)) << bad;
    EXPECT_STREQ(read.m_GraphTitle.data(), "unchanged") << bad;
  }
  ASSERT_TRUE(ReadProductLayoutFile(graphFile.c_str(), read));
  EXPECT_STREQ(read.m_GraphTitle.data(), "From the file");
  // The one curve of decoratedLayout(1) shows that more than the title was read.
  EXPECT_EQ(read.m_Curves.entries(), 1u);
}

// Colour and point count together pick the data curve out of a metafile that may also hold axis
// and grid lines.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr size_t kPoints = 6;

// A graph of temperature over time: one red curve of six points, with title and legend.
k_ZoGraphBeschFlop graphLayout() {
  // Layout shared by the graph tests. Several of them rely on its exact title, font sizes, colour
  // and axis ranges, so a change here has to be carried over to their expectations.
  k_ZoGraphBeschFlop d;
  d.SetNumberOfAxis(1, 1);
  d.SetNumberOfAxis(2, 1);
  d.DefaultGrid(1);
  // Time runs from 0 to 7, which holds the samples at 1 to 6 and also the ones up to 6.9 that a
  // later test appends. The range is fixed, so new samples do not move the old points.
  d.SetAxis(1, 0, kTime, 0, 0, 0, 0.0, 7.0, 0, true);
  d.SetAxis(2, 0, kTemperature, 0, 0, 0, 250.0, 400.0, 0, true);
  k_Curve c;
  c.m_XChannel = channelId(kTime);
  c.m_YChannel = channelId(kTemperature);
  c.m_nXAxis = 1;
  c.m_nYAxis = 1;
  // The style is set in every file slot, so a curve is red whichever of the view's files it is
  // drawn from.
  for (k_FileDef& def : c.m_FileDefs) {
    def.m_Style.m_Color1 = def.m_Style.m_Color2 = int32_t(kRed);
    def.m_Style.m_nStyle1 = 0;
    def.m_Style.m_nStyle5 = 2;
  }
  d.InsertCurve(c);
  d.SetGraphTitle("Flow curve");
  d.m_bShowLegend = true;
  d.m_nTextFontSize = 12;
  d.m_nLegendFontSize = 9;
  return d;
}

// ---- object menu ---------------------------------------------------------------------------

// Records what the layout dialog seam was asked to open.
struct DialogSeam {
  // The dialog services are plain function pointers and carry no object, so the record has to be
  // static. It therefore outlives a test and is reset in SetUp().
  static inline int runs = 0;
  static inline int page = -1;
  static uint16_t run(k_ZoVisDataFlop* d, uint16_t*, int32_t) {
    ++runs;
    // -1 means that no layout was passed, which keeps that case apart from page 0.
    page = d ? d->m_nDlgPage : -1;
    // The handle must not be 0, because 0 in m_nDlgHandle means that the view has no dialog open.
    return 7;
  }
  static int finished(uint16_t) { return 2; }  // cancelled at once
  static bool data(uint16_t, k_ZoVisDataFlop*) { return false; }
  static bool finish(uint16_t, int) { return true; }
  static bool close(uint16_t) { return true; }
  static int show(uint16_t) { return 0; }
};

// Runs menu commands with the layout dialogs replaced by DialogSeam. Rights and dialog services
// are global to the process, so they are saved before each test and put back after it.
class ObjectMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDialogs = LayoutDialogs();
    savedTable = RightsTable;
    savedGraph = RightsGraph;
    // All right bits are set, so a command is refused only where a test takes rights away.
    RightsGraph = 0xFFFFFFFF;
    RightsTable = 0xFFFFFFFF;
    SetLayoutDialogServices({&DialogSeam::run, &DialogSeam::finished, &DialogSeam::data,
                             &DialogSeam::finish, &DialogSeam::close, &DialogSeam::show});
    DialogSeam::runs = 0;
    DialogSeam::page = -1;
  }
  void TearDown() override {
    // Views are closed before the measurements they draw from, and while the replaced dialog
    // services are still in place.
    for (uint16_t h : views) VisClose(h);
    for (uint16_t app : apps) norax().CloseMeasApp(app);
    SetLayoutDialogServices(savedDialogs);
    RightsTable = savedTable;
    RightsGraph = savedGraph;
  }
  uint16_t measurement() {
    // Four samples in one segment. Time and temperature belong together by position, so both
    // channels need the same number of values.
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
    // VisCreate takes an array of measurements and a count; the address of a single number serves
    // as an array of one.
    uint16_t h = VisCreate(kTable, &app, 1, 0, "menu table", false);
    EXPECT_NE(h, 0);
    // ASSERT macros cannot be used in a function that returns a value, so a failure is reported as
    // 0 and the tests assert on that.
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
  uint16_t graphView() {
    uint16_t app = measurement();
    uint16_t h = VisCreate(kGraph, &app, 1, 0, "menu graph", false);
    EXPECT_NE(h, 0);
    if (!h) return 0;
    // Noted before the layout is set and the view is run, so TearDown() closes the view even if
    // one of those steps fails.
    views.push_back(h);
    k_ZoGraphBeschFlop d = graphLayout();
    EXPECT_TRUE(VisSetDefinition(h, &d, true, false));
    EXPECT_TRUE(VisRun(h, false, false));
    return h;
  }
  LayoutDialogServices savedDialogs;
  uint32_t savedTable = 0, savedGraph = 0;
  std::vector<uint16_t> views, apps;
};

// A refused template command must return 2, show a box named after the command and open no file
// dialog.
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
    // Drops the box of the previous row, so that seen()[0] below belongs to this one.
    boxes.clear();
    // Bit 0 is set in every row, so only the listed bit varies. With 0x1000 alone loading is still
    // refused, and with 0x4000 alone saving is.
    RightsTable = c.rights | 1;
    EXPECT_EQ(OnObjectMenuCommand(Manager, h, c.command), c.result) << c.rights;
    ASSERT_TRUE(boxes.waitFor(1)) << c.rights;
    EXPECT_EQ(boxes.seen()[0].caption, c.refusal);
    EXPECT_EQ(boxes.seen()[0].text, "Access denied");
  }
  // No file dialog was opened for any of them.
  EXPECT_EQ(testing_ui::findWindow("Open", "#32770", 200), nullptr);
  // Nothing should appear, so a short wait of 200 ms is enough.
  EXPECT_EQ(testing_ui::findWindow("Save As", "#32770", 200), nullptr);
}

TEST_F(ObjectMenu, LayoutDialogOpensAtTheChosenPage) {
  uint16_t h = graphView();
  ASSERT_NE(h, 0);
  // The page travels in the upper 16 bits of the command: 3 << 16 is 0x30000, and the layout
  // handed to the dialog must then hold page 3.
  EXPECT_EQ(OnObjectMenuCommand(Manager, h, ObjectMenuLayoutAtPage | (3u << 16)), 1);
  EXPECT_EQ(DialogSeam::runs, 1);
  EXPECT_EQ(DialogSeam::page, 3);
  // The worker polls the dialog, which the seam reports cancelled, and frees the slot.
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    ViewAccess access(h);
    return access && access->m_nDlgHandle == 0;
  }));
  // Without a page in the command the dialog must open at page 0, so the 3 from the first call may
  // not linger. The wait above is needed first, because the view has a single dialog slot.
  EXPECT_EQ(OnObjectMenuCommand(Manager, h, ObjectMenuLayout), 1);
  EXPECT_EQ(DialogSeam::runs, 2);
  EXPECT_EQ(DialogSeam::page, 0);
}

TEST_F(ObjectMenu, TemplateFolderFollowsTheUserSetting) {
  // With no user setting, the folder lies beside the library.
  EXPECT_EQ(TemplateFolder(), libraryFolder() + "TEMPLATES\\");
  std::string key = PerUserRegistryKey("Path");
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  const char folder[] = "C:\\layouts";
  // The stored size has to include the closing zero; sizeof of the array does, giving 11 bytes for
  // the 10 characters.
  RegSetValueExA(k, "Template", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
  // The setting has no backslash at its end, so one must be added: callers append a file name
  // directly.
  EXPECT_EQ(TemplateFolder(), "C:\\layouts\\");
  RegDeleteValueA(k, "Template");
  RegCloseKey(k);
  EXPECT_EQ(TemplateFolder(), libraryFolder() + "TEMPLATES\\");

  // A user without settings: the key is only read, never created.
  ChangeUserInfo(nullptr, "NobodyWithSettings", UserLevel);
  EXPECT_EQ(TemplateFolder(), libraryFolder() + "TEMPLATES\\");
  HKEY none = nullptr;
  // PerUserRegistryKey() is asked again because its answer depends on the current user. That the
  // key cannot be opened shows that the lookup just before did not create it.
  EXPECT_NE(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, PerUserRegistryKey("Path").c_str(), 0, KEY_READ, &none),
      ERROR_SUCCESS);
  // The user setting outlives the test, so the made-up user must not stay current for the tests
  // that follow.
  ChangeUserInfo(nullptr, "", UserLevel);
}

// ---- graph view products -------------------------------------------------------------------

template <typename F>
void withGraph(uint16_t h, F f) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisGraph2D*>(access.View());
  ASSERT_NE(view, nullptr);
  f(*view);
}

// Opens graph views on real measurements and closes them afterwards. Tests go through open(),
// which hands back a view that is ready to make products.
class GraphProducts : public ::testing::Test {
 protected:
  void SetUp() override {
    savedGraph = RightsGraph;
    RightsGraph = 0xFFFFFFFF;
  }
  void TearDown() override {
    // The views go first, since they still refer to the measurements closed on the next line.
    for (uint16_t h : views) VisClose(h);
    for (uint16_t app : apps) norax().CloseMeasApp(app);
    RightsGraph = savedGraph;
  }
  uint16_t measurement(const char* legend) {
    uint16_t app = norax().CreateMeasApp(legend);
    uint16_t t = norax().AddChannel(app, channelId(kTime));
    uint16_t temp = norax().AddChannel(app, channelId(kTemperature));
    long segment = norax().AddSegment(app, 0);
    const float times[kPoints] = {1, 2, 3, 4, 5, 6};
    // One value per time, giving a curve of kPoints points. The values rise and fall, but the last
    // lies above the first, which the log axis test needs for its height check.
    const float temps[kPoints] = {300, 320, 310, 340, 330, 360};
    norax().AppendValues(app, t, segment, times, long(kPoints));
    norax().AppendValues(app, temp, segment, temps, long(kPoints));
    apps.push_back(app);
    return app;
  }
  uint16_t open(std::vector<uint16_t> files, const char* title, bool show = true,
                const k_ZoGraphBeschFlop* layout = nullptr) {
    // Without a layout of its own a test gets graphLayout(). The copy is needed because
    // VisSetDefinition is handed a modifiable object.
    k_ZoGraphBeschFlop d = layout ? *layout : graphLayout();
    uint16_t h = VisCreate(kGraph, files.data(), int32_t(files.size()), 0, title, false);
    EXPECT_NE(h, 0);
    if (!h) return 0;
    views.push_back(h);
    EXPECT_TRUE(VisSetDefinition(h, &d, true, false));
    EXPECT_TRUE(VisRun(h, show, false));
    if (show)
      EXPECT_TRUE(testing_ui::waitUntil(
          [&] {
            bool ready = false;
            withGraph(h, [&](k_VisGraph2D& v) {
              // The window comes up after VisRun has returned, so the view is polled until it has
              // a window, a graph with a handle, and its curves. The order matters: each pointer
              // is tested before it is followed.
              ready = v.GraphWin() && v.GraphWin()->m_pGraph &&
                      v.GraphWin()->m_pGraph->GetGraphHandle() && v.GraphWin()->CurveList;
            });
            return ready;
          },
          kWait));
    return h;
  }
  HWND frameWindow(uint16_t h) {
    HWND w = nullptr;
    // Null as long as the view has no window, so the view must have been opened with show set.
    withGraph(h, [&](k_VisGraph2D& v) { w = v.GraphWin() ? v.GraphWin()->GetHandle() : nullptr; });
    return w;
  }
  // Text and legend font size as a host sees them, read from a copy of the definition and not from
  // the view's own data.
  std::pair<int, int> fontSizes(uint16_t h) {
    k_ZoGraphBeschFlop d;
    EXPECT_TRUE(VisGetDefinition(h, &d));
    return {d.m_nTextFontSize, d.m_nLegendFontSize};
  }
  uint32_t savedGraph = 0;
  std::vector<uint16_t> views, apps;
};

TEST_F(GraphProducts, SavedEnhancedAndStandardFilesHoldTheCurve) {
  uint16_t h = open({measurement("files.mes")}, "files");
  std::string folder = dosPath(testing_paths::scratchFolder("graph_products_files"));
  std::string emfPath = folder + "\\graph.emf", wmfPath = folder + "\\graph.wmf";
  withGraph(h, [&](k_VisGraph2D& v) {
    // Code 1453 writes an enhanced metafile and 1454 a standard one; each is read back below with
    // the matching Windows call.
    EXPECT_TRUE(v.SaveGraphFile(emfPath.c_str(), 1453));
    EXPECT_TRUE(v.SaveGraphFile(wmfPath.c_str(), 1454));
    EXPECT_TRUE(v.SaveGraphFile(nullptr, 1453));  // no path: nothing written
  });

  HENHMETAFILE emf = GetEnhMetaFileA(emfPath.c_str());
  ASSERT_NE(emf, nullptr);
  Drawing e = readEmf(emf);
  // Frees the handle only; the file on disk stays.
  DeleteEnhMetaFile(emf);
  EXPECT_EQ(e.polylinesOf(kPoints, kRed), 1u);
  EXPECT_TRUE(e.hasText("Flow curve"));

  HMETAFILE wmf = GetMetaFileA(wmfPath.c_str());
  ASSERT_NE(wmf, nullptr);
  // Colour 0 matches because readWmf() does not read pens. The point count alone identifies the
  // curve here.
  EXPECT_EQ(readWmf(wmf).polylinesOf(kPoints, 0), 1u);
  DeleteMetaFile(wmf);
}

// A product draws the values the measurement holds when it is made: those the view has read, and
// those that arrived after its last refresh.
TEST_F(GraphProducts, MetafileHoldsValuesThatArrivedAfterTheViewsLastRefresh) {
  const uint16_t app = measurement("growing.mes");
  uint16_t h = open({app}, "growing");
  VisSetResolution(h, -1);  // no periodic refresh
  // Makes a fresh metafile and returns the points of its red polylines in drawing order. Joining
  // them means a curve drawn in several pieces still yields the full list.
  auto productPoints = [&] {
    HENHMETAFILE emf = VisGetEnhMetaFileHandle(h);
    EXPECT_NE(emf, nullptr);
    if (!emf) return std::vector<POINT>();
    Drawing d = readEmf(emf);
    // The metafile belongs to the caller, so each round has to delete its own.
    DeleteEnhMetaFile(emf);
    std::vector<POINT> red;
    for (const Drawing::Line& l : d.polylines)
      if (l.colour == kRed) red.insert(red.end(), l.at.begin(), l.at.end());
    return red;
  };
  const std::vector<POINT> before = productPoints();
  // An ASSERT, because the loops below index both lists up to kPoints.
  ASSERT_EQ(before.size(), kPoints);

  ZoChannelId time = channelId(kTime), temperature = channelId(kTemperature);
  // AppendValues wants the measurement's channel number, not the id, so the channels are opened
  // for it and closed again after writing.
  const uint16_t t = norax().OpenChannel(app, time), temp = norax().OpenChannel(app, temperature);
  // These times follow the last sample at 6 and stay below the axis end at 7, so the new points
  // fall inside the plot.
  const float times[] = {6.3f, 6.6f, 6.9f}, temps[] = {350, 320, 340};
  ASSERT_TRUE(norax().AppendValues(app, t, 0, times, 3));
  ASSERT_TRUE(norax().AppendValues(app, temp, 0, temps, 3));
  norax().CloseChannel(app, t);
  norax().CloseChannel(app, temp);

  const std::vector<POINT> after = productPoints();
  // Six old points and three new ones, so nine in all, although the view itself has not refreshed.
  ASSERT_EQ(after.size(), kPoints + 3);
  for (size_t i = 0; i < kPoints; ++i) {
    // The axis ranges are fixed, so the old points must stay on the same pixel.
    EXPECT_EQ(after[i].x, before[i].x) << i;
    EXPECT_EQ(after[i].y, before[i].y) << i;
  }
  // The appended times are later, so the curve has to end further to the right than before.
  EXPECT_GT(after.back().x, before.back().x);
  // Once the view has read them too, the product is the same.
  VisSetValue(h, 1205, nullptr, 0, true);
  const std::vector<POINT> refreshed = productPoints();
  ASSERT_EQ(refreshed.size(), after.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(refreshed[i].x, after[i].x) << i;
    EXPECT_EQ(refreshed[i].y, after[i].y) << i;
  }
}

TEST_F(GraphProducts, MetafileOfAutomaticLogAxesHoldsTheCurveWhereTheAxesPutIt) {
  // Both axes logarithmic and automatic with a range that does not hold the data: the product's
  // own graph must be scaled after its objects exist, as the window on the screen is.
  k_ZoGraphBeschFlop d = graphLayout();
  // Compared with graphLayout() the fourth and sixth arguments change from 0 to 1: logarithmic and
  // automatic. The range 0 to 1 is the one that does not fit the data.
  d.SetAxis(1, 0, kTime, 1, 0, 1, 0.0, 1.0, 0, true);
  d.SetAxis(2, 0, kTemperature, 1, 0, 1, 0.0, 1.0, 0, true);
  uint16_t h = open({measurement("log.mes")}, "log axes", true, &d);
  std::string path = dosPath(testing_paths::scratchFolder("graph_products_log")) + "\\log_axes.emf";
  withGraph(h, [&](k_VisGraph2D& v) { EXPECT_TRUE(v.SaveGraphFile(path.c_str(), 1453)); });
  HENHMETAFILE emf = GetEnhMetaFileA(path.c_str());
  ASSERT_NE(emf, nullptr);
  Drawing e = readEmf(emf);
  DeleteEnhMetaFile(emf);
  const Drawing::Line* curve = nullptr;
  // The pointer refers into e.polylines, so e must stay alive and unchanged while curve is used.
  for (const Drawing::Line& l : e.polylines)
    if (l.colour == kRed && l.at.size() == kPoints) curve = &l;
  ASSERT_NE(curve, nullptr);
  // On logarithmic axes a point's position is linear in the logarithm of its value: placed by
  // the first and the last point, every other point lies where its logarithm says.
  const double times[kPoints] = {1, 2, 3, 4, 5, 6};
  // The temperatures are shown in the current unit, degrees Celsius.
  double temps[kPoints] = {300, 320, 310, 340, 330, 360};
  // The conversion has to come before the logarithm: subtracting 273.15 changes the ratios, and
  // those decide the position. 300 becomes 26.85 and 360 becomes 86.85.
  for (double& t : temps) t -= 273.15;
  const POINT first = curve->at.front(), last = curve->at.back();
  ASSERT_GT(last.x - first.x, 20) << "the curve has no width";
  // Pixel rows count downwards, so a curve that ends higher has the smaller y at its last point.
  ASSERT_GT(first.y - last.y, 3) << "the curve has no height";
  for (size_t i = 0; i < kPoints; ++i) {
    // For the second point this is log 2 / log 6, about 0.39 of the width. On a linear axis it
    // would be 1/5, so the two scalings are easily told apart.
    double fx = std::log(times[i] / times[0]) / std::log(times[kPoints - 1] / times[0]);
    double fy = std::log(temps[i] / temps[0]) / std::log(temps[kPoints - 1] / temps[0]);
    // 1.5 pixels leave room for rounding, both of the point itself and of the two end points it is
    // measured from.
    EXPECT_NEAR(curve->at[i].x, first.x + fx * (last.x - first.x), 1.5) << "point " << i;
    EXPECT_NEAR(curve->at[i].y, first.y + fy * (last.y - first.y), 1.5) << "point " << i;
  }
  // The axes were rounded to whole decades round the data (time 1..10, temperature 10..100).
  EXPECT_TRUE(e.hasText("100")) << "no decade label";
}

TEST_F(GraphProducts, BitmapCodeDrawsTheSmallRedPicture) {
  // The view is run without being shown, so the picture has to be made without waiting for a graph
  // window.
  uint16_t h = open({measurement("bitmap.mes")}, "bitmap", false);
  WGMetaFileRecord* record = nullptr;
  withGraph(h, [&](k_VisGraph2D& v) { record = v.MakeGraphMetaFile(1501); });
  ASSERT_NE(record, nullptr);
  // The flag says which kind of handle the record holds, so it is checked before the cast to an
  // enhanced metafile.
  ASSERT_TRUE(record->enhancedExists);
  auto emf = static_cast<HENHMETAFILE>(record->metafile);
  Drawing d = readEmf(emf);
  EXPECT_EQ(d.polylinesOf(kPoints, kRed), 1u);
  for (const Drawing::Line& l : d.polylines)
    if (l.points == kPoints) EXPECT_EQ(l.colour, kRed);
  EXPECT_FALSE(d.hasText("Flow curve"));  // no title
  // The page of a 200 x 100 window: its client area.
  EXPECT_LE(d.size.cx, 200);
  EXPECT_LE(d.size.cy, 100);
  EXPECT_GT(d.size.cx, 150);
  EXPECT_GT(d.size.cy, 40);
  DeleteEnhMetaFile(emf);
  // The block handle is copied out first, since the record may not be read any more once its
  // memory is unlocked and freed. The metafile is a separate object and is deleted on its own.
  HGLOBAL block = record->block;  // the record lives in it
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(GraphProducts, LayoutFileIsDrawnOnlyWhenItHoldsAGraphLayout) {
  uint16_t h = open({measurement("layout.mes")}, "layout", false);
  std::string folder = dosPath(testing_paths::scratchFolder("graph_products_layout"));
  k_ZoGraphBeschFlop fromFile = graphLayout();
  // Only the title differs from the view's own layout, so the title in the picture tells which of
  // the two was drawn.
  fromFile.SetGraphTitle("From the template");
  const std::string graphFile = folder + "\\template.gds", tableFile = folder + "\\table.tds";
  ASSERT_TRUE(fromFile.Save(graphFile.c_str()));
  k_ZoTabBeschFlop table;
  ASSERT_TRUE(table.Save(tableFile.c_str()));
  const struct {
    std::string path;
    const char* title;
  } cases[] = {{graphFile, "From the template"}, {tableFile, "Flow curve"}, {"", "Flow curve"}};
  for (const auto& c : cases) {
    withGraph(h, [&](k_VisGraph2D& v) {
      // The path goes into a fixed array: lstrcpynA cuts what does not fit and always ends the
      // text with a zero.
      lstrcpynA(v.m_szLayoutFile, c.path.c_str(), sizeof v.m_szLayoutFile);
      // Code 1503 draws with the layout file named in the view. If that file holds no graph
      // layout, or none is named, the view's own layout must be used.
      WGMetaFileRecord* record = v.MakeGraphMetaFile(1503);
      ASSERT_NE(record, nullptr) << c.path;
      auto emf = static_cast<HENHMETAFILE>(record->metafile);
      Drawing d = readEmf(emf);
      EXPECT_TRUE(d.hasText(c.title)) << c.path;
      EXPECT_EQ(d.polylinesOf(kPoints, kRed), 1u) << c.path;
      DeleteEnhMetaFile(emf);
      HGLOBAL block = record->block;
      GlobalUnlock(block);
      GlobalFree(block);
    });
  }
}

TEST_F(GraphProducts, FontSizesSurviveTenProducts) {
  uint16_t h = open({measurement("fonts.mes")}, "fonts");
  const auto before = fontSizes(h);
  ASSERT_EQ(before, std::make_pair(12, 9));
  std::string folder = dosPath(testing_paths::scratchFolder("graph_products_fonts"));
  // Two rounds of five products: two through the exported functions, two through the manager and
  // one file. If making a product scaled the view's fonts, the change would add up over the
  // rounds.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(VisGetMetaFilePtr(h), nullptr);
    HENHMETAFILE emf = VisGetEnhMetaFileHandle(h);
    EXPECT_NE(emf, nullptr);
    DeleteEnhMetaFile(emf);
    EXPECT_NE(Manager->GetCurrentMetaFilePtr(h), nullptr);
    emf = Manager->GetCurrentEnhMetaFile(h);
    EXPECT_NE(emf, nullptr);
    DeleteEnhMetaFile(emf);
    std::string path = folder + "\\f" + std::to_string(i) + ".emf";
    withGraph(h, [&](k_VisGraph2D& v) { EXPECT_TRUE(v.SaveGraphFile(path.c_str(), 1453)); });
  }
  EXPECT_EQ(fontSizes(h), before);
  // The view itself still builds with its own sizes.
  withGraph(h, [&](k_VisGraph2D& v) {
    // Looks at the view's own data as well, since the check above saw only the copy given to
    // hosts.
    EXPECT_EQ(v.GraphData()->m_nTextFontSize, 12);
    EXPECT_EQ(v.GraphData()->m_nLegendFontSize, 9);
  });
}

// A product asked for on a host thread must wait until the view's data lock is free, and must then
// be completed.
TEST_F(GraphProducts, HostThreadProductWaitsForTheViewsDataLock) {
  uint16_t h = open({measurement("lock.mes")}, "lock", false);
  CRITICAL_SECTION* data = nullptr;
  // The pointer is used after the access has ended. It stays valid because the view is not closed
  // before TearDown().
  withGraph(h, [&](k_VisGraph2D& v) { data = &v.m_csData; });
  ASSERT_NE(data, nullptr);
  // Another thread holds the lock as the data refresh does.
  HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // A critical section lets its owner enter again, so the holder and the product have to run on
  // different threads for the wait to show.
  std::thread refresh([&] {
    EnterCriticalSection(data);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    LeaveCriticalSection(data);
  });
  // The product may start only once the lock is really held; otherwise it could finish before the
  // other thread gets there.
  ASSERT_EQ(WaitForSingleObject(held, kWait), WAIT_OBJECT_0);
  auto product = std::async(std::launch::async, [&] { return VisGetEnhMetaFileHandle(h); });
  // A timeout is the wanted result here: after 300 ms the product is still waiting.
  EXPECT_EQ(product.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  SetEvent(release);
  refresh.join();
  ASSERT_EQ(product.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  HENHMETAFILE emf = product.get();
  EXPECT_NE(emf, nullptr);
  DeleteEnhMetaFile(emf);
  CloseHandle(held);
  CloseHandle(release);
}

TEST_F(GraphProducts, CopyPutsAMetafilePictureOnTheClipboard) {
  uint16_t h = open({measurement("copy.mes")}, "copy");
  // The clipboard is emptied first, so that a picture left from earlier cannot satisfy the wait
  // below.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  // Posted, not sent: the command runs on the thread of the window while the test goes on to poll
  // the clipboard.
  PostMessageA(frameWindow(h), WM_COMMAND, ObjectMenuCopy, 0);
  ASSERT_TRUE(testing_ui::waitUntil(
      [] { return IsClipboardFormatAvailable(CF_METAFILEPICT) != FALSE; }, kWait));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The clipboard keeps ownership of this handle and of the metafile inside it, so neither is
  // freed here.
  HANDLE data = GetClipboardData(CF_METAFILEPICT);
  ASSERT_NE(data, nullptr);
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(data));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(readWmf(pict->hMF).polylinesOf(kPoints, 0), 1u);
  GlobalUnlock(data);
  CloseClipboard();
}

// Starts a Linux program through the shell and waits for `result` to appear: Wine does not wait
// for a Linux process, so the command writes a part file and renames it when it is complete.
bool runUnix(const std::string& command, const std::string& result) {
  // The command is placed in double quotes, so it may use only single quotes itself, as the
  // callers do around their paths.
  std::string cmdline = "Z:\\bin\\sh -c \"" + command + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, cmdline.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi))
    return false;
  // The outcome of this wait is not used. Success is decided by the result file, which may appear
  // after the started process has ended.
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return testing_ui::waitUntil([&] { return !readFile(dosPath(result)).empty(); }, 30000);
}

// Dark pixels per row band of a grey PGM picture: [top, bottom) in fractions of the height.
size_t darkPixels(const std::string& pgm, double top, double bottom) {
  // A binary PGM picture starts with a text header of magic word, width, height and maximum,
  // followed by one byte per pixel, row by row from the top.
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // Exactly one whitespace character separates the header from the pixels. If it were left in the
  // stream, every pixel would be shifted by one.
  in.get();
  if (magic != "P5" || w <= 0 || h <= 0) return 0;
  std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A short or foreign picture counts as 0 dark pixels, which fails a caller that expects ink.
  if (pixels.size() < size_t(w) * size_t(h)) return 0;
  size_t n = 0;
  // With a height of 585, the band 0.08 to 0.45 covers rows 46 to 262. The cast to uint8_t matters
  // where char is signed: a light pixel of 200 would become -56 and count as dark.
  for (int y = int(top * h); y < int(bottom * h); ++y)
    for (int x = 0; x < w; ++x) n += uint8_t(pixels[size_t(y) * size_t(w) + size_t(x)]) < 160;
  return n;
}

TEST_F(GraphProducts, PrintsOnePageWithTheFileTextsBelowTheGraph) {
  const char* pdfDir = std::getenv("KANDOR_PDF_DIR");
  TPrinter printer;
  // The test can run only with a default printer and with the folder known in which its PDF files
  // appear.
  KANDOR_NEED_PDF_PRINTER(!printer.GetDevice().empty() && pdfDir && *pdfDir);
  uint16_t app = measurement("C:\\runs\\printed.mes");
  norax().SetHeaderText(app, ZoHeaderCompany, "Acme Rheology");
  norax().SetHeaderText(app, ZoHeaderOperator, std::string(3000, 'O').c_str());
  norax().SetHeaderText(app, ZoHeaderSubstName, "Honey");
  norax().SetHeaderText(app, ZoHeaderSubstNumber, "S12");
  norax().SetModified(app, true);
  // An empty legend, so the second block of the printout must fall back to "Data File".
  uint16_t second = measurement("");
  // The process id makes the title unique to this run, so the PDF of another run is not picked up
  // by name.
  std::string title = "GraphPrint" + std::to_string(GetCurrentProcessId());
  uint16_t h = open({app, second}, title.c_str());
  const auto fonts = fontSizes(h);
  ASSERT_TRUE(VisPrint(h, &printer));

  const std::string found = testing_pdf::WaitForPdf(title);
  ASSERT_FALSE(found.empty()) << "no PDF named after " << title;
  // The PDF is found under a Windows path, but the shell tools need a Unix one, so only the file
  // name is kept and put behind the folder from the environment.
  const std::string name = found.substr(found.find_last_of('\\') + 1);
  std::string pdf = std::string(pdfDir) + "/" + name;
  ASSERT_TRUE(runUnix("pdftotext -layout '" + pdf + "' '" + pdf + ".part' && mv '" + pdf +
                          ".part' '" + pdf + ".txt'",
                      pdf + ".txt"));
  ASSERT_TRUE(runUnix(
      "pdfinfo '" + pdf + "' > '" + pdf + ".ipart' && mv '" + pdf + ".ipart' '" + pdf + ".info'",
      pdf + ".info"));
  // With -singlefile pdftoppm adds .pgm to the name it is given, so the unfinished picture is
  // called .p.pgm until it is renamed. 50 dots per inch are enough to count ink.
  ASSERT_TRUE(runUnix("pdftoppm -r 50 -gray -singlefile '" + pdf + "' '" + pdf + ".p' && mv '" +
                          pdf + ".p.pgm' '" + pdf + ".pgm'",
                      pdf + ".pgm"));
  std::string text = readFile(dosPath(pdf + ".txt"));
  std::string info = readFile(dosPath(pdf + ".info"));
  std::string picture = readFile(dosPath(pdf + ".pgm"));

  // The whitespace after the 1 is part of the pattern, so that a count such as 10 does not match.
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+1\\s"))) << info;
  EXPECT_NE(text.find("1: C:\\runs\\printed.mes (Mod)"), std::string::npos) << text;
  EXPECT_NE(text.find("Company / Operator: Acme Rheology / OOO"), std::string::npos);
  EXPECT_NE(text.find("Substance / Sample no: Honey / S12"), std::string::npos) << text;
  EXPECT_NE(text.find("2: Data File"), std::string::npos);
  // The operator's 3000 characters are cut: the line stays within its bound.
  EXPECT_EQ(text.find(std::string(kPrintoutLongLine, 'O')), std::string::npos);
  // The graph fills the upper half below the header; the lower half starts with the texts.
  EXPECT_GT(darkPixels(picture, 0.08, 0.45), 200u);
  // Printing, like the other products, may not change the font sizes in the view's definition.
  EXPECT_EQ(fontSizes(h), fonts);
  // The empty extension stands for the PDF itself.
  for (const char* ext : {".txt", ".info", ".pgm", ""}) DeleteFileA(dosPath(pdf + ext).c_str());
}

// Types a file name into the common file dialog of the worker thread and confirms it.
bool answerFileDialog(const char* caption, const std::string& name) {
  HWND dialog = testing_ui::findWindow(caption, "#32770", kWait);
  if (!dialog) return false;
  HWND edit = testing_ui::control(dialog, 1148);  // the explorer dialog's file name box
  // The second number is tried only when the dialog has no control with the first.
  if (!edit) edit = testing_ui::control(dialog, 1152);
  if (!edit) return false;
  // Sent, not posted, so the name is in the box before the button is pressed.
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  testing_ui::pressButton(dialog, IDOK);
  // The dialog closes only if it accepted the name, so its closing is taken as success.
  if (testing_ui::waitForClose(dialog, kWait)) return true;
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // never leave the worker in a dialog
  return false;
}

TEST_F(GraphProducts, TemplateSavedUnderANewNameLoadsBack) {
  std::string folder = dosPath(testing_paths::scratchFolder("graph_templates"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, PerUserRegistryKey("Path").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size counts the closing zero. The setting must be in place before the menu command is
  // posted, since the dialog is expected to start in this folder.
  RegSetValueExA(key, "Template", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 DWORD(folder.size() + 1));
  uint16_t h = open({measurement("template.mes")}, "template");

  // Saved in the template folder under a name that does not exist yet.
  PostMessageA(frameWindow(h), WM_COMMAND, ObjectMenuSaveTemplate, 0);
  // A bare file name without a folder: that the file then appears in the template folder shows
  // where the dialog was opened.
  ASSERT_TRUE(answerFileDialog("Save As", "fresh.gds"));
  const std::string saved = folder + "\\fresh.gds";
  // The dialog closes before the file is sure to be complete on disk, so its content is awaited
  // before the view is changed.
  ASSERT_TRUE(testing_ui::waitUntil([&] { return !readFile(saved).empty(); }, kWait));

  k_ZoGraphBeschFlop changed = graphLayout();
  // The view gets another title, so that "Flow curve" can return only by loading the saved
  // template.
  changed.SetGraphTitle("Changed");
  ASSERT_TRUE(VisSetDefinition(h, &changed, true, false));
  PostMessageA(frameWindow(h), WM_COMMAND, ObjectMenuLoadTemplate, 0);
  ASSERT_TRUE(answerFileDialog("Open", "fresh.gds"));
  EXPECT_TRUE(testing_ui::waitUntil(
      [&] {
        k_ZoGraphBeschFlop d;
        return VisGetDefinition(h, &d) && std::string(d.m_GraphTitle.data()) == "Flow curve";
      },
      kWait));
  // The setting is stored outside the process and would otherwise redirect the template folder for
  // later tests, one of which expects the default.
  RegDeleteValueA(key, "Template");
  RegCloseKey(key);
}

}  // namespace
