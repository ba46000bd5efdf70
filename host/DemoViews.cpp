// The run's views through the view library, as the application opens them:
// a table of both segments and graph views of the flow curve and the sweep.
// Each view leaves its products in the output folder: the table as ASCII and
// its layout, graphs as EMF and PNG and their layouts, a printout of every
// view on the PDF printer and a screenshot of every view window. A view kind
// the library does not make (VisCreate answers 0) is left out and named in
// the summary.
#include <windows.h>

#include <descriptors/DescriptorExports.h>
#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <owl/printer.h>
#include <units/Units.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoSteps.h"
#include "VisExports.h"

namespace demo {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

namespace {

constexpr uint16_t kGraphView = 1, kTableView = 2;
constexpr unsigned short kQStress = 2, kQRate = 3, kQTemperature = 4, kQTime = 7, kQOmega = 13,
                         kQViscosity = 17, kQStorage = 18, kQLoss = 19, kQLossFactor = 22;
constexpr unsigned int kMeasuredClass = 4;
constexpr DWORD kViewWaitMs = 15000;

// Waits until `done` holds, pumping this thread's messages; false after `ms`.
template <class F>
bool WaitFor(F done, DWORD ms = kViewWaitMs) {
  for (const DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
    if (done()) return true;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  return done();
}

// A word that names this run's print jobs and nothing else: the printer's
// output folder is shared and keeps its files, and Wine hands out the same
// small process ids again in every session, so the id alone would find an
// earlier run's printout.
const std::string& RunToken() {
  static const std::string token = [] {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    char text[40];
    std::snprintf(text, sizeof text, "%lu-%08lx%08lx", GetCurrentProcessId(), now.dwHighDateTime,
                  now.dwLowDateTime);
    return std::string(text);
  }();
  return token;
}

int AsciiRows(uint16_t view) {
  int32_t rows = 0;
  char** table = nullptr;
  if (!VisGetASCIITable(view, &rows, &table)) return -1;
  VisClearASCIITable(rows, table);
  return rows;
}

// The PDF the printer made of a job titled `title`, copied into `folder` as
// `name`. The printer's output folder is named by KANDOR_PDF_DIR.
bool CollectPdf(const std::string& title, const std::string& folder, const std::string& name,
                std::string& why) {
  const char* dir = std::getenv("KANDOR_PDF_DIR");
  if (!dir || !*dir) {
    why = "no PDF printer output folder (KANDOR_PDF_DIR)";
    return false;
  }
  std::string pdfFolder = std::string("Z:") + dir;
  for (char& c : pdfFolder)
    if (c == '/') c = '\\';
  // The printer writes the job title into the file name with its blanks as underscores.
  std::string pattern = title;
  for (char& c : pattern)
    if (c == ' ') c = '?';
  std::string found;
  const bool made = WaitFor(
      [&] {
        WIN32_FIND_DATAA fd;
        HANDLE f = FindFirstFileA((pdfFolder + "\\*" + pattern + "*.pdf").c_str(), &fd);
        if (f == INVALID_HANDLE_VALUE) return false;
        FindClose(f);
        if (fd.nFileSizeLow == 0) return false;
        found = pdfFolder + "\\" + fd.cFileName;
        return true;
      },
      30000);
  if (!made) {
    why = "the printer made no PDF titled " + title;
    return false;
  }
  // The printer's back end may still be writing: copy once the size holds still.
  LARGE_INTEGER last{}, now{};
  for (int i = 0; i < 50; ++i) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (GetFileAttributesExA(found.c_str(), GetFileExInfoStandard, &a)) {
      now.HighPart = LONG(a.nFileSizeHigh);
      now.LowPart = a.nFileSizeLow;
    }
    if (i > 0 && now.QuadPart == last.QuadPart) break;
    last = now;
    Sleep(200);
  }
  if (!CopyFileA(found.c_str(), (folder + "\\" + name).c_str(), FALSE)) {
    why = "copying " + found + " failed";
    return false;
  }
  return true;
}

bool Print(uint16_t view, const std::string& title, const std::string& folder,
           const std::string& name, RunData& run) {
  TPrinter printer;
  if (printer.GetDevice().empty()) {
    run.skipped.push_back(name + ": no printer installed");
    std::printf("   no printer: %s left out\n", name.c_str());
    return true;
  }
  if (!VisPrint(view, &printer)) {
    std::printf("   printing %s failed\n", title.c_str());
    return false;
  }
  std::string why;
  if (!CollectPdf(title, folder, name, why)) {
    std::printf("   %s\n", why.c_str());
    return false;
  }
  run.products.push_back(name);
  std::printf("   printed to %s\n", name.c_str());
  return true;
}

bool Screenshot(uint16_t view, const std::string& folder, const std::string& name, RunData& run) {
  HWND window = VisGetWndPtr(view);
  // The frame the user sees, when the view sits in one.
  for (HWND parent = window ? GetParent(window) : nullptr; parent; parent = GetParent(parent))
    window = parent;
  // In front with its frame drawn, as the user has it when looking at it.
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  if (!WriteWindowPng(window, folder + "\\" + name)) {
    std::printf("   the screenshot %s could not be made\n", name.c_str());
    return false;
  }
  run.products.push_back(name);
  std::printf("   screenshot %s\n", name.c_str());
  return true;
}

// The view's picture as an enhanced metafile and, played into a bitmap, as PNG.
bool Pictures(uint16_t view, const std::string& folder, const std::string& base, RunData& run) {
  HENHMETAFILE emf = VisGetEnhMetaFileHandle(view);
  if (!emf) {
    std::printf("   the view gave no picture\n");
    return false;
  }
  const std::string emfName = base + ".emf", pngName = base + ".png";
  HENHMETAFILE copy = CopyEnhMetaFileA(emf, (folder + "\\" + emfName).c_str());
  ENHMETAHEADER header = {};
  GetEnhMetaFileHeader(emf, sizeof header, &header);
  const int width = 1000, height = 700;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = copy && bitmap;
  if (bitmap) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    RECT r = {0, 0, width, height};
    ok = ok && PlayEnhMetaFile(dc, emf, &r);
    GdiFlush();
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      rgb[3 * i] = p[4 * i + 2];
      rgb[3 * i + 1] = p[4 * i + 1];
      rgb[3 * i + 2] = p[4 * i];
    }
    ok = ok && WritePng(folder + "\\" + pngName, width, height, rgb);
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (copy) DeleteEnhMetaFile(copy);
  if (ok) {
    run.products.push_back(emfName);
    run.products.push_back(pngName);
    std::printf("   picture %s and %s\n", emfName.c_str(), pngName.c_str());
  }
  return ok;
}

k_Column Column(unsigned short quantity) {
  k_Column c;
  c.m_Channel = ZoChannelId(quantity, 0, kMeasuredClass);
  c.SetStyle(0, 6, 1, false);  // six digits, exponential: the ASCII keeps the values
  return c;
}

bool TableView(const std::string& folder, RunData& run) {
  k_ZoTabBeschFlop descriptor;
  descriptor.DataPointColumn(true);
  for (unsigned short q : {kQTime, kQTemperature, kQRate, kQStress, kQViscosity, kQOmega, kQStorage,
                           kQLoss, kQLossFactor})
    descriptor.InsertColumn(Column(q));
  const std::string title = "DemoTable " + RunToken();
  const uint16_t view = VisCreate(kTableView, &run.measApp, 1, 0, title.c_str(), false);
  if (!view) {
    run.skipped.push_back("table view: the view library makes no table view");
    std::printf("   the view library makes no table view: left out\n");
    return true;
  }
  bool ok = VisSetDefinition(view, &descriptor, true, false) && VisRun(view, true, false);
  VisSetWndDim(view, 20, 20, 1020, 620);
  const int rows = 1 + int(run.shearRate.size() + run.omega.size());
  ok = ok && WaitFor([&] { return AsciiRows(view) == rows; });
  if (!ok) std::printf("   the table did not show the %d rows of the run\n", rows - 1);
  if (ok) {
    ok = VisWriteToFile(view, (folder + "\\demo_table.txt").c_str(), false) &&
         VisSetTabDefinitionToFile((folder + "\\demo_table.tds").c_str(), &descriptor);
    if (ok) {
      run.products.push_back("demo_table.txt");
      run.products.push_back("demo_table.tds");
      std::printf("   table of %d rows written to demo_table.txt, layout demo_table.tds\n",
                  rows - 1);
    }
  }
  ok = ok && Screenshot(view, folder, "demo_table_window.png", run);
  ok = ok && Print(view, title, folder, "demo_table.pdf", run);
  VisClose(view);
  return ok;
}

// How an axis scales: automatic, a fixed range, or a range that grows only
// when the data leave it.
struct AxisScale {
  int32_t mode = 1;  // 0 fixed, 1 automatic, 3 semi-automatic
  double min = 0.0, max = 1.0;
};
constexpr AxisScale kAutomatic{};

struct GraphPlan {
  const char* base;
  const char* title;
  unsigned short x;
  std::vector<unsigned short> ys;  // one curve and one Y axis each
  long segment;
  AxisScale xScale = kAutomatic;
  std::vector<AxisScale> yScales = {};  // by Y axis; automatic where missing
  std::string text = {};                // a free text in the graph, none when empty
};

constexpr int32_t kCurveColours[] = {0x0000C0, 0xC00000, 0x008000};
// Free texts: dark green, low in the plot below the stress curve (window
// fractions from the top left).
constexpr int32_t kTextColour = 0x006000;
constexpr float kTextX = 0.3f, kTextY = 0.76f;
// The flow curve's view refreshes this often (ms) while the ramp runs.
constexpr int32_t kLiveRefreshMs = 200;

// The flow curve in a frame set in advance (log-log, 1 to 1000 1/s), so the
// curve is seen growing into it while the ramp runs. The X range is fixed: a
// first point measured a hair below 1 1/s would otherwise widen it by a
// decade. The Y axes still widen for data outside them.
GraphPlan FlowCurvePlan(const RunData& run) {
  char text[96];
  std::snprintf(text, sizeof text, "Newtonian sample at 25 C, true viscosity %.3f Pa s",
                run.trueViscosity);
  return {"demo_flow_curve",
          "Flow curve",
          kQRate,
          {kQStress, kQViscosity},
          0,
          {0, 1.0, 1000.0},
          {{3, 0.1, 1000.0}, {3, 0.1, 1.0}},
          text};
}

// G' and G'' on axes of one range, so their crossing is where the two
// curves cross; the range widens for moduli outside it.
GraphPlan SweepPlan() {
  return {"demo_sweep",
          "Frequency sweep",
          kQOmega,
          {kQStorage, kQLoss},
          1,
          kAutomatic,
          {{3, 10.0, 10000.0}, {3, 10.0, 10000.0}}};
}

// The graph descriptor of a plan; the caller deletes it (VISDeleteZoGraphBeschFlop).
k_ZoGraphBeschFlop* GraphDescriptor(const GraphPlan& plan) {
  k_ZoGraphBeschFlop* descriptor = VISCreateZoGraphBeschFlop();
  VISSetGraphTitle(descriptor, plan.title);
  VISSetDefaultPlotArea(descriptor);
  VISSetDefaultGrid(descriptor);
  descriptor->DefaultGrid(1);  // show this grid: a new descriptor would reset it to none
  VISSetDefaultLegend(descriptor);
  VISSetNumberOfAxis(descriptor, 1, 1);
  VISSetNumberOfAxis(descriptor, 2, int32_t(plan.ys.size()));
  VISSetAxis(descriptor, 1, 0, plan.x, 1, 0, plan.xScale.mode, plan.xScale.min, plan.xScale.max, 0,
             true);  // logarithmic
  for (size_t i = 0; i < plan.ys.size(); ++i) {
    const int32_t colour = kCurveColours[i % 3];
    const AxisScale scale = i < plan.yScales.size() ? plan.yScales[i] : kAutomatic;
    VISSetAxis(descriptor, 2, int32_t(i), plan.ys[i], 1, 0, scale.mode, scale.min, scale.max,
               colour, true);
    k_Curve* curve = VISCreateCurve();
    VISSetCurveSegments(curve, uint16_t(plan.segment + 1));
    VISSetCurveQuantity(curve, 1, plan.x, 0, kMeasuredClass);
    VISSetCurveQuantity(curve, 2, plan.ys[i], 0, kMeasuredClass);
    VISSetCurveAxisNumber(curve, 1, 1);  // axes count from 1
    VISSetCurveAxisNumber(curve, 2, int32_t(i) + 1);
    VISSetCurveStyle(curve, colour, 1, 1);
    // The graph draws each file with the curve's style for that file.
    VISSetCurveDefaultDependToFile(curve, colour, colour, 1, 0);
    VISInsertCurve(descriptor, curve);
    VISDeleteCurve(curve);
  }
  if (!plan.text.empty()) {
    // The first text definition styles the title (as the graph draws it
    // without one); the free texts follow it.
    k_TextDef title;
    title.m_FontName = "Arial";
    title.m_nFontSize = 14;
    descriptor->m_Texts.insert(title);
    k_TextDef text;
    text.m_Text = plan.text.c_str();
    text.m_FontName = "Arial";
    text.m_nFontSize = 12;
    text.m_TextColor = kTextColour;
    text.m_X = kTextX;
    text.m_Y = kTextY;
    descriptor->m_Texts.insert(text);
  }
  return descriptor;
}

std::string GraphCaption(const GraphPlan& plan) {
  return std::string(plan.title) + " " + RunToken();
}

// A graph view of the plan, shown; 0 when the library makes no graph view
// (noted as left out) or the view cannot show it (`failed` set).
uint16_t OpenGraph(const GraphPlan& plan, RunData& run, bool& failed) {
  failed = false;
  const uint16_t view =
      VisCreate(kGraphView, &run.measApp, 1, 0, GraphCaption(plan).c_str(), false);
  if (!view) {
    run.skipped.push_back(std::string(plan.base) + ": the view library makes no graph view yet");
    std::printf("   the view library makes no graph view: %s left out\n", plan.base);
    return 0;
  }
  k_ZoGraphBeschFlop* descriptor = GraphDescriptor(plan);
  const bool ok = VisSetDefinition(view, descriptor, true, false) && VisRun(view, true, false);
  VISDeleteZoGraphBeschFlop(descriptor);
  VisSetWndDim(view, 40, 40, 1040, 740);
  if (!ok) {
    std::printf("   the graph view did not take the %s layout\n", plan.base);
    VisClose(view);
    failed = true;
    return 0;
  }
  return view;
}

// The products of an open graph view: layout, pictures, window, printout. Closes the view.
bool GraphProducts(uint16_t view, const std::string& folder, const GraphPlan& plan, RunData& run) {
  k_ZoGraphBeschFlop* descriptor = GraphDescriptor(plan);
  bool ok = VisSetGraficDefinitionToFile((folder + "\\" + plan.base + ".gds").c_str(), descriptor);
  VISDeleteZoGraphBeschFlop(descriptor);
  if (ok) run.products.push_back(std::string(plan.base) + ".gds");
  ok = ok && Pictures(view, folder, plan.base, run);
  ok = ok && Screenshot(view, folder, std::string(plan.base) + "_window.png", run);
  ok = ok && Print(view, GraphCaption(plan), folder, std::string(plan.base) + ".pdf", run);
  VisClose(view);
  return ok;
}

bool GraphView(const std::string& folder, const GraphPlan& plan, RunData& run) {
  bool failed = false;
  const uint16_t view = OpenGraph(plan, run, failed);
  if (!view) return !failed;
  return GraphProducts(view, folder, plan, run);
}

}  // namespace

bool RunViews(const std::string& folder, RunData& run) {
  if (!run.measApp) {
    std::printf("   no measurement to show\n");
    return false;
  }
  // SI units throughout, so the exported numbers are the stored ones.
  for (unsigned short q : {kQStress, kQRate, kQTemperature, kQTime, kQOmega, kQViscosity, kQStorage,
                           kQLoss, kQLossFactor})
    UnitSetCurrentUnit(q, 0);
  // The graph that watched the ramp makes its products first, while no
  // later window of the run can cover it on the screen.
  bool ok = !run.liveViewFailed;
  if (run.flowCurveView) {
    // With the marker stored after the ramp: the data update reads it; the
    // redraw queued behind it returns when both ran.
    VisSetValue(run.flowCurveView, 1205, nullptr, 0, false);
    VisSetValue(run.flowCurveView, 1413, nullptr, 0, true);
    ok = GraphProducts(run.flowCurveView, folder, FlowCurvePlan(run), run) && ok;
    run.flowCurveView = 0;
  } else if (!run.liveViewFailed) {
    ok = GraphView(folder, FlowCurvePlan(run), run) && ok;
  }
  ok = TableView(folder, run) && ok;
  ok = GraphView(folder, SweepPlan(), run) && ok;
  return ok;
}

void OpenLiveFlowCurve(RunData& run) {
  if (!run.measApp) return;
  // SI units, as in the views after the run.
  for (unsigned short q : {kQStress, kQRate, kQViscosity}) UnitSetCurrentUnit(q, 0);
  bool failed = false;
  run.flowCurveView = OpenGraph(FlowCurvePlan(run), run, failed);
  if (!run.flowCurveView) {
    run.liveViewFailed = failed;
    return;
  }
  // Refreshed often and redrawn whenever points come in.
  uint8_t redraw = 1;
  if (!VisSetResolution(run.flowCurveView, kLiveRefreshMs) ||
      !VisSetValue(run.flowCurveView, 1412, &redraw, 1, true)) {
    std::printf("   the flow-curve graph does not take its refresh settings\n");
    run.liveViewFailed = true;
    return;
  }
  std::printf("   the flow-curve graph is open and refreshes every %d ms\n", int(kLiveRefreshMs));
}

void CloseLiveFlowCurve(RunData& run) {
  if (run.flowCurveView) VisClose(run.flowCurveView);
  run.flowCurveView = 0;
}

void PictureDuringRun(const std::string& folder, RunData& run, int stored, int total) {
  if (!run.flowCurveView || stored != total / 2) return;
  // Two refresh periods: the view reads the new points by itself.
  PumpMessagesFor(2 * kLiveRefreshMs);
  if (!Screenshot(run.flowCurveView, folder, "flow_curve_during_run.png", run)) {
    run.liveViewFailed = true;
    return;
  }
  run.pointsAtMidRunPicture = stored;
}

}  // namespace demo
