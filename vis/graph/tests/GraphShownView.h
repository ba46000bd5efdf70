// A graph view on a measurement file of its own, opened and shown as a host does it, and its
// pictures as a user sees them: the window, the enhanced and the standard metafile and the
// printout from the PDF printer.
#pragma once

#include "GraphWin2D.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisGraph2D.h"

#include <descriptors/GraphDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>

#include <owl/printer.h>
#include <testing/PdfPrinter.h>
#include <testing/Raster.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace graph_shown {

constexpr uint16_t kGraph = 1;
constexpr DWORD kWait = 10000;

inline ZoNoraxMan& norax() { return *Norax(0); }
inline ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

struct Channel {
  uint16_t quantity;
  std::vector<float> values;
  uint8_t selector = 0;  // first selector and kind of the channel's id
  uint32_t kind = 4;
};

// One curve of `y` against `x` on Y axis `yAxis`, a line of width 1 in `colour`.
inline k_Curve curveOf(uint16_t x, uint16_t y, int yAxis, COLORREF colour) {
  k_Curve c;
  c.m_XChannel = channelId(x);
  c.m_YChannel = channelId(y);
  c.m_nXAxis = 1;
  c.m_nYAxis = int16_t(yAxis);
  for (k_FileDef& def : c.m_FileDefs) {
    def.m_Style.m_Color1 = def.m_Style.m_Color2 = int32_t(colour);
    def.m_Style.m_nStyle1 = 0;
    def.m_Style.m_nStyle5 = 1;
  }
  return c;
}

struct AxisRange {
  double min, max;
  bool log;
};

// The layout the graph tests start from: `y` against `x` as one curve in `colour` on one pair of
// fixed axes, plot and frame white as the products have them, texts at their point size.
inline k_ZoGraphBeschFlop whiteLayout(const char* title, uint16_t x, AxisRange xRange, uint16_t y,
                                      AxisRange yRange, COLORREF colour) {
  k_ZoGraphBeschFlop d;
  d.SetNumberOfAxis(1, 1);
  d.SetNumberOfAxis(2, 1);
  d.SetAxis(1, 0, x, xRange.log ? 1 : 0, 0, 0, xRange.min, xRange.max, 0, true);
  d.SetAxis(2, 0, y, yRange.log ? 1 : 0, 0, 0, yRange.min, yRange.max, 0, true);
  d.InsertCurve(curveOf(x, y, 1, colour));
  d.SetGraphTitle(title);
  d.m_nDefaultGrafColor = 1;
  d.m_GrafColor = d.m_GrafWinColor = 0xFFFFFF;
  d.m_nTextScaleMode = 10;
  return d;
}

class ShownGraph {
 public:
  ShownGraph() = default;
  ShownGraph(const ShownGraph&) = delete;
  ShownGraph& operator=(const ShownGraph&) = delete;
  ~ShownGraph() { close(); }

  void close() {
    if (view) VisClose(view);
    if (app) norax().CloseMeasApp(app);
    view = app = 0;
  }

  // A file with one segment of these channels and these stored markers, and a view of it with
  // layout `d`, shown at 800 x 600 and built; false (with a failure recorded) when it did not
  // come up.
  bool open(const std::string& name, const std::vector<Channel>& channels, k_ZoGraphBeschFlop d,
            const std::vector<ZoMarker>& markers = {}) {
    return openSegments(name, {channels}, std::move(d), markers);
  }

  // The same with a file of one segment per entry of `segments`.
  bool openSegments(const std::string& name, const std::vector<std::vector<Channel>>& segments,
                    k_ZoGraphBeschFlop d, const std::vector<ZoMarker>& markers = {}) {
    title = name;
    app = norax().CreateMeasApp((name + ".mes").c_str());
    std::vector<uint16_t> handles;
    for (const std::vector<Channel>& channels : segments) {
      const long segment = norax().AddSegment(app, 0);
      for (size_t c = 0; c < channels.size(); ++c) {
        if (handles.size() <= c)
          handles.push_back(norax().AddChannel(
              app, ZoChannelId(channels[c].quantity, channels[c].selector, channels[c].kind)));
        norax().AppendValues(app, handles[c], segment, channels[c].values.data(),
                             long(channels[c].values.size()));
      }
    }
    for (const ZoMarker& m : markers) EXPECT_NE(norax().AddMarker(app, m), 0u);
    view = VisCreate(kGraph, &app, 1, 0, name.c_str(), false);
    EXPECT_NE(view, 0);
    if (!view) return false;
    EXPECT_TRUE(VisSetDefinition(view, &d, true, false));
    EXPECT_TRUE(VisRun(view, true, false));
    VisSetWndDim(view, 20, 20, 820, 620);
    // Rebuilt once shown, so the window has its descriptor's plot area.
    VisSetValue(view, 1200, nullptr, 0, true);
    bool up = testing_ui::waitUntil(
        [&] {
          HWND page = pageWindow();
          return page && IsWindowVisible(page) && built();
        },
        kWait);
    EXPECT_TRUE(up) << name << " did not come up";
    return up;
  }

  // Runs `f` on the view and its frame under the view's use lock.
  template <typename F>
  void with(F f) {
    ViewAccess access(view);
    auto* v = dynamic_cast<k_VisGraph2D*>(access.View());
    if (v && v->GraphWin()) f(*v, *v->GraphWin());
  }

  bool built() {
    bool yes = false;
    with([&](k_VisGraph2D&, k_GraphWin2D& f) { yes = f.CurveList != nullptr; });
    return yes;
  }
  HWND pageWindow() {
    HWND page = nullptr;
    with(
        [&](k_VisGraph2D&, k_GraphWin2D& f) { page = f.Page ? f.Page->GetPageWindow() : nullptr; });
    return page;
  }
  HWND graphWindow() {
    HWND graph = nullptr;
    with([&](k_VisGraph2D&, k_GraphWin2D& f) {
      graph = f.m_pGraph ? f.m_pGraph->GetGraphWindow() : nullptr;
    });
    return graph;
  }

  // A user's double click at `at` (page window coordinates) on the graph window, with the
  // presses and moves that come before it.
  void doubleClickGraph(POINT at) {
    HWND graph = graphWindow();
    ClientToScreen(pageWindow(), &at);
    ScreenToClient(graph, &at);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    PostMessageA(graph, WM_MOUSEMOVE, 0, where);
    PostMessageA(graph, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(graph, WM_LBUTTONUP, 0, where);
    PostMessageA(graph, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
    PostMessageA(graph, WM_LBUTTONUP, 0, where);
  }

  // The window as the screen shows it, once its paint has settled.
  testing_raster::Raster windowPicture() {
    HWND page = pageWindow();
    testing_raster::Raster r;
    testing_ui::waitUntil(
        [&] {
          RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          testing_raster::Raster now = testing_raster::FromWindow(page);
          bool same = !now.empty() && now.pixels == r.pixels;
          r = std::move(now);
          return same;
        },
        kWait);
    return r;
  }

  testing_raster::Raster enhancedPicture(int width, int height) {
    HENHMETAFILE emf = VisGetEnhMetaFileHandle(view);
    EXPECT_NE(emf, nullptr);
    if (!emf) return {};
    testing_raster::Raster r = testing_raster::FromEnhMetaFile(emf, width, height);
    DeleteEnhMetaFile(emf);
    return r;
  }

  testing_raster::Raster standardPicture(int width, int height) {
    HMETAFILE wmf = VisGetMetaFileHandle(view);
    EXPECT_NE(wmf, nullptr);
    if (!wmf) return {};
    return testing_raster::FromMetaFile(wmf, width, height);
  }

  // The printout's page at `dpi`, with its text in `text` when asked; empty without a PDF
  // printer (a failure where one is required).
  testing_raster::Raster printoutPicture(int dpi, std::string* text = nullptr) {
    TPrinter printer;
    const char* pdfDir = std::getenv("KANDOR_PDF_DIR");
    if (printer.GetDevice().empty() || !pdfDir || !*pdfDir) {
      if (testing_pdf::Required()) ADD_FAILURE() << "the PDF printer is missing";
      return {};
    }
    EXPECT_TRUE(VisPrint(view, &printer));
    const std::string pdf = testing_pdf::WaitForPdf(title);
    EXPECT_FALSE(pdf.empty()) << "no PDF named after " << title;
    if (pdf.empty()) return {};
    testing_raster::Raster r = testing_raster::FromPdf(pdf, dpi);
    if (text) *text = testing_pdf::PdfText(pdf);
    DeleteFileA(pdf.c_str());
    EXPECT_FALSE(r.empty());
    return r;
  }

  std::string title;
  uint16_t view = 0;
  uint16_t app = 0;
};

}  // namespace graph_shown
