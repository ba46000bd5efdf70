// What a graph view shows in its window, its enhanced and standard metafiles and its printout,
// compared on pixels: each curve where its axes put it, every tick label centred on its tick and
// outside the plot, title and legend where the window has them.
#include "GraphWin2D.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisGraph2D.h"

#include <descriptors/GraphDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>

#include <owl/printer.h>
#include <testing/Paths.h>
#include <testing/PdfPrinter.h>
#include <testing/Raster.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_raster::Raster;

constexpr uint16_t kGraph = 1;
constexpr uint16_t kTime = 7, kStress = 2, kModulus = 18;  // units without offset or factor
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
constexpr DWORD kWait = 10000;
constexpr int kPdfDpi = 100;

ZoNoraxMan& norax() { return *Norax(0); }
ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

struct Axis {
  double min, max;
  bool log;
  double toFraction(double v) const {
    return log ? std::log(v / min) / std::log(max / min) : (v - min) / (max - min);
  }
};

struct Curve {
  uint16_t quantity;
  COLORREF colour;
  Axis y;
  std::vector<float> values;
};

struct GraphCase {
  const char* name;
  Axis x;
  std::vector<float> xs;
  std::vector<Curve> curves;  // curve k on Y axis k + 1
  bool storedMarker = false;  // the file holds a marker on point 3 of curve 1
};

const GraphCase kCases[] = {
    {"two Y axes",
     {0, 10, false},
     {1, 2, 3, 4, 5, 6, 7, 8, 9},
     {{kStress, kRed, {0, 100, false}, {10, 25, 20, 45, 40, 70, 55, 85, 90}},
      {kModulus, kBlue, {0, 1000, false}, {900, 700, 750, 400, 500, 200, 300, 100, 150}}}},
    {"log-log",
     {1, 1000, true},
     {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000},
     {{kStress, kRed, {1, 10000, true}, {2, 3, 9, 20, 35, 110, 200, 450, 1200, 2500}}},
     true},
    {"negative values",
     {-10, 10, false},
     {-9, -6, -3, 0, 3, 6, 9},
     {{kStress, kRed, {-50, 50, false}, {-40, -10, -35, 5, 30, -20, 45}}}},
};

k_ZoGraphBeschFlop layoutOf(const GraphCase& c) {
  k_ZoGraphBeschFlop d;
  d.SetNumberOfAxis(1, 1);
  d.SetNumberOfAxis(2, int(c.curves.size()));
  d.SetAxis(1, 0, kTime, c.x.log ? 1 : 0, 0, 0, c.x.min, c.x.max, 0, true);
  for (size_t k = 0; k < c.curves.size(); ++k) {
    const Curve& cv = c.curves[k];
    d.SetAxis(2, int(k), cv.quantity, cv.y.log ? 1 : 0, 0, 0, cv.y.min, cv.y.max, 0, true);
    k_Curve curve;
    curve.m_XChannel = channelId(kTime);
    curve.m_YChannel = channelId(cv.quantity);
    curve.m_nXAxis = 1;
    curve.m_nYAxis = int16_t(k + 1);
    for (k_FileDef& def : curve.m_FileDefs) {
      def.m_Style.m_Color1 = def.m_Style.m_Color2 = int32_t(cv.colour);
      def.m_Style.m_nStyle1 = 0;
      def.m_Style.m_nStyle5 = 1;
    }
    d.InsertCurve(curve);
  }
  d.SetGraphTitle("Picture test");
  // White as the products have it, so that thin anti-aliased strokes count as ink everywhere.
  d.m_nDefaultGrafColor = 1;
  d.m_GrafColor = d.m_GrafWinColor = 0xFFFFFF;
  d.m_bShowLegend = true;
  // Below the plot on the left, clear of the axes and their labels.
  d.m_LegendX = 0.01f;
  d.m_LegendY = 0.9f;
  d.m_nTextFontSize = 14;
  d.m_nLegendFontSize = 10;
  // Texts at their point size: proportional text would shrink these small sizes to a few pixels
  // in a window of this size, too small to tell the labels apart.
  d.m_nTextScaleMode = 10;
  return d;
}

// Where things are in one picture, in its own pixels.
struct Found {
  double pl = 0, pt = 0, pr = 0, pb = 0;  // plot: the X axis line and the Y axis lines
  double scale = 1;                       // pixels per pixel of the window
  std::vector<RECT> xLabels, yLabels, y2Labels;
  RECT title{};
  std::vector<testing_raster::Run> legendSamples;  // per curve, in curve order
  double nx(double x) const { return (x - pl) / (pr - pl); }
  double ny(double y) const { return (y - pt) / (pb - pt); }
};

std::vector<double> clusterCentres(const std::vector<int>& positions) {
  std::vector<double> centres;
  for (size_t i = 0; i < positions.size();) {
    size_t j = i;
    while (j + 1 < positions.size() && positions[j + 1] <= positions[j] + 1) ++j;
    centres.push_back((positions[i] + positions[j]) / 2.0);
    i = j + 1;
  }
  return centres;
}

// Ticks crossing a row (X axis) or a column (Y axes) just outside the plot.
std::vector<double> ticksInRow(const Raster& r, int y, int from, int to) {
  std::vector<int> xs;
  for (int x = std::max(0, from); x <= std::min(r.width - 1, to); ++x)
    if (testing_raster::IsDark(r.at(x, y))) xs.push_back(x);
  return clusterCentres(xs);
}
std::vector<double> ticksInColumn(const Raster& r, int x, int from, int to) {
  std::vector<int> ys;
  for (int y = std::max(0, from); y <= std::min(r.height - 1, to); ++y)
    if (testing_raster::IsDark(r.at(x, y))) ys.push_back(y);
  return clusterCentres(ys);
}

double nearest(const std::vector<double>& values, double v) {
  double best = 1e9;
  for (double t : values)
    if (std::fabs(t - v) < std::fabs(best - v)) best = t;
  return best;
}

// Boxes whose edge on `side` lies within `slack` of the outermost one: the labels of an axis,
// which align there, without the axis title further out.
std::vector<RECT> alignedBoxes(const std::vector<RECT>& boxes, char side, double slack) {
  std::vector<RECT> out;
  if (boxes.empty()) return out;
  auto edge = [side](const RECT& b) {
    return side == 't' ? -double(b.top) : side == 'r' ? double(b.right) : -double(b.left);
  };
  double best = -1e9;
  for (const RECT& b : boxes) best = std::max(best, edge(b));
  for (const RECT& b : boxes)
    if (edge(b) >= best - slack) out.push_back(b);
  return out;
}

// Finds the plot, checks the curves, labels and ticks of one picture; `area` is where the graph
// lies in it. `window` is the window's picture, for the scale (null for the window itself).
Found examine(const std::string& what, const Raster& r, const RECT& area, const GraphCase& c,
              const Found* window) {
  SCOPED_TRACE(what);
  using namespace testing_raster;
  Found f;
  EXPECT_FALSE(r.empty());
  if (r.empty()) return f;
  // Black ink and its anti-aliased edges; not the pure colours of the curves, nor the light grey
  // that the window keeps behind its graph.
  const PixelTest dark = Near(RGB(0, 0, 0), 184);
  // The plot: the X axis line, the Y axis line left of its middle, a second one right of it.
  Run xAxis = LongestRow(r, dark, area);
  EXPECT_GT(xAxis.length(), (area.right - area.left) / 3) << "no X axis line";
  const LONG middle = (xAxis.from + xAxis.to) / 2;
  Run yAxis = LongestColumn(r, dark, RECT{area.left, area.top, middle, area.bottom});
  EXPECT_GT(yAxis.length(), (area.bottom - area.top) / 3) << "no Y axis line";
  f.pl = yAxis.fixed, f.pt = yAxis.from, f.pb = xAxis.fixed, f.pr = xAxis.to;
  if (c.curves.size() > 1) {
    Run y2Axis = LongestColumn(r, dark, RECT{middle, area.top, area.right, area.bottom});
    EXPECT_GT(y2Axis.length(), (area.bottom - area.top) / 3) << "no second Y axis line";
    f.pr = y2Axis.fixed;
  }
  const double s = window ? (f.pr - f.pl) / (window->pr - window->pl) : 1.0;
  f.scale = s;
  const int tick = int(std::lround(2 * s)) + 1;  // within the ticks' 3 to 5 pixels
  const int gap = std::max(3, int(std::lround(3 * s)));

  // Curves: every point where its axes put it, and nothing of the curve outside the plot but
  // the legend's sample lines.
  for (size_t k = 0; k < c.curves.size(); ++k) {
    const Curve& cv = c.curves[k];
    PixelTest colour = Near(cv.colour, 90);
    std::vector<Run> samples = RowRuns(r, colour, area, int(10 * s));
    for (size_t i = 0; i < c.xs.size(); ++i) {
      const double ex = f.pl + c.x.toFraction(c.xs[i]) * (f.pr - f.pl);
      const double ey = f.pb - cv.y.toFraction(cv.values[i]) * (f.pb - f.pt);
      RECT around{LONG(std::floor(ex - 2)), LONG(std::floor(ey - 2)), LONG(std::ceil(ex + 2)) + 1,
                  LONG(std::ceil(ey + 2)) + 1};
      EXPECT_FALSE(Pixels(r, colour, around).empty())
          << "curve " << k + 1 << " misses point " << i << " at (" << ex << ", " << ey << ")";
    }
    size_t outside = 0;
    for (const POINT& p : Pixels(r, colour, area)) {
      if (p.x >= f.pl - 3 && p.x <= f.pr + 3 && p.y >= f.pt - 3 && p.y <= f.pb + 3) continue;
      bool sample = false;
      for (const Run& run : samples) sample |= run.fixed == p.y && p.x >= run.from && p.x <= run.to;
      outside += !sample;
    }
    EXPECT_EQ(outside, 0u) << "curve " << k + 1 << " runs out of the plot";
    // The legend's sample: the longest run of the curve's colour outside the plot.
    Run best{0, 0, -1};
    for (const Run& run : samples)
      if ((run.fixed < f.pt - 3 || run.fixed > f.pb + 3 || run.to < f.pl - 3 ||
           run.from > f.pr + 3) &&
          run.length() > best.length())
        best = run;
    EXPECT_GT(best.length(), 0) << "no legend sample of curve " << k + 1;
    f.legendSamples.push_back(best);
  }

  // X labels: below the ticks, centred on them.
  std::vector<double> xTicks = ticksInRow(r, int(f.pb) + tick, int(f.pl) - 2, int(f.pr) + 2);
  // Boxes wholly below the axis and its ticks: not the Y labels at the origin.
  RECT below{LONG(f.pl - 60 * s), LONG(f.pb - 20 * s), LONG(f.pr + 60 * s), LONG(f.pb + 45 * s)};
  std::vector<RECT> candidates;
  for (const RECT& b : InkBoxes(r, dark, below, gap))
    if (b.top > f.pb + 3 * s) candidates.push_back(b);
  f.xLabels = alignedBoxes(candidates, 't', 3 * s);
  EXPECT_GE(f.xLabels.size(), 2u) << "X labels";
  for (const RECT& b : f.xLabels) {
    const double cx = (b.left + b.right) / 2.0;
    EXPECT_NEAR(cx, nearest(xTicks, cx), 2.0) << "X label at " << b.left << ".." << b.right;
    EXPECT_GT(b.top, f.pb) << "X label inside the plot";
  }
  // Y labels: left of the ticks, centred on them vertically.
  auto checkY = [&](bool left, std::vector<RECT>& labels) {
    const double axis = left ? f.pl : f.pr;
    std::vector<double> ticks =
        ticksInColumn(r, int(axis) + (left ? -tick : tick), int(f.pt) - 2, int(f.pb) + 2);
    RECT side = left ? RECT{LONG(axis - 90 * s), LONG(f.pt - 20 * s), LONG(axis - 5.5 * s),
                            LONG(f.pb + 20 * s)}
                     : RECT{LONG(axis + 5.5 * s + 1), LONG(f.pt - 20 * s), LONG(axis + 90 * s),
                            LONG(f.pb + 20 * s)};
    // Boxes centred above the X axis: not an X label at the origin.
    std::vector<RECT> candidates;
    for (const RECT& b : InkBoxes(r, dark, side, gap))
      if ((b.top + b.bottom) / 2.0 <= f.pb + 3 * s) candidates.push_back(b);
    labels = alignedBoxes(candidates, left ? 'r' : 'l', 3 * s);
    EXPECT_GE(labels.size(), 3u) << (left ? "Y labels" : "Y2 labels");
    for (const RECT& b : labels) {
      const double cy = (b.top + b.bottom) / 2.0;
      EXPECT_NEAR(cy, nearest(ticks, cy), 2.0) << "Y label at " << b.top << ".." << b.bottom;
      if (left)
        EXPECT_LT(b.right, f.pl) << "Y label inside the plot";
      else
        EXPECT_GT(b.left, f.pr) << "Y2 label inside the plot";
    }
  };
  checkY(true, f.yLabels);
  if (c.curves.size() > 1) checkY(false, f.y2Labels);

  // The title: the ink above the plot nearest to its middle.
  RECT above{area.left, area.top, area.right, LONG(f.pt - 3 * s)};
  double centre = (f.pl + f.pr) / 2, best = 1e9;
  for (const RECT& b : testing_raster::InkBoxes(r, dark, above, int(6 * s))) {
    double d = std::fabs((b.left + b.right) / 2.0 - centre);
    if (d < best) best = d, f.title = b;
  }
  EXPECT_LT(best, 1e9) << "no title";
  return f;
}

// Title and legend of a product where the window has them, relative to the plot.
void compareLayout(const std::string& what, const Found& p, const Found& w) {
  SCOPED_TRACE(what);
  auto cx = [](const Found& f, const RECT& b) { return f.nx((b.left + b.right) / 2.0); };
  auto cy = [](const Found& f, const RECT& b) { return f.ny((b.top + b.bottom) / 2.0); };
  EXPECT_NEAR(cx(p, p.title), cx(w, w.title), 0.02) << "title across";
  EXPECT_NEAR(cy(p, p.title), cy(w, w.title), 0.02) << "title up and down";
  const double ph = (p.title.bottom - p.title.top) / (p.pb - p.pt);
  const double wh = (w.title.bottom - w.title.top) / (w.pb - w.pt);
  EXPECT_NEAR(ph, wh, 0.2 * wh) << "title size";
  std::printf("%s: title %ld px high (window %ld), plot %g x %g (window %g x %g)\n", what.c_str(),
              p.title.bottom - p.title.top, w.title.bottom - w.title.top, p.pr - p.pl, p.pb - p.pt,
              w.pr - w.pl, w.pb - w.pt);
  EXPECT_EQ(p.xLabels.size(), w.xLabels.size()) << "X labels";
  EXPECT_EQ(p.yLabels.size(), w.yLabels.size()) << "Y labels";
  EXPECT_EQ(p.y2Labels.size(), w.y2Labels.size()) << "Y2 labels";
  // The legend's font is a third smaller in the products: its entries lie closer together.
  ASSERT_EQ(p.legendSamples.size(), w.legendSamples.size());
  for (size_t k = 0; k < p.legendSamples.size(); ++k) {
    const auto& a = p.legendSamples[k];
    const auto& b = w.legendSamples[k];
    EXPECT_NEAR(p.nx(a.from), w.nx(b.from), 0.02) << "legend entry " << k + 1 << " across";
    if (k == 0) {
      EXPECT_NEAR(p.ny(a.fixed), w.ny(b.fixed), 0.03) << "legend up and down";
      continue;
    }
    const double pd = p.ny(a.fixed) - p.ny(p.legendSamples[k - 1].fixed);
    const double wd = w.ny(b.fixed) - w.ny(w.legendSamples[k - 1].fixed);
    EXPECT_GT(pd, 0.5 * wd) << "legend entry " << k + 1 << " on the one before";
    EXPECT_LT(pd, 1.1 * wd) << "legend entry " << k + 1 << " apart";
  }
}

class GraphPictures : public ::testing::TestWithParam<GraphCase> {
 protected:
  void TearDown() override {
    if (view) VisClose(view);
    if (app) norax().CloseMeasApp(app);
  }
  void open(const GraphCase& c, const std::string& title) { openWith(c, title, layoutOf(c)); }
  void openWith(const GraphCase& c, const std::string& title, k_ZoGraphBeschFlop d) {
    app = norax().CreateMeasApp((title + ".mes").c_str());
    long segment = norax().AddSegment(app, 0);
    norax().AppendValues(app, norax().AddChannel(app, channelId(kTime)), segment, c.xs.data(),
                         long(c.xs.size()));
    for (const Curve& cv : c.curves)
      norax().AppendValues(app, norax().AddChannel(app, channelId(cv.quantity)), segment,
                           cv.values.data(), long(cv.values.size()));
    if (c.storedMarker) {
      // The products of a view with markers settle off screen before they are drawn.
      ZoMarker m;
      m.SetType(51);
      m.SetText("marked");
      m.SetVisible(true);
      m.SetXChannel(channelId(kTime));
      m.AddYChannel(channelId(c.curves[0].quantity));
      float y = c.curves[0].values[3];
      m.AddRow(c.xs[3], &y);
      norax().AddMarker(app, m);
    }
    view = VisCreate(kGraph, &app, 1, 0, title.c_str(), false);
    ASSERT_NE(view, 0);
    ASSERT_TRUE(VisSetDefinition(view, &d, true, false));
    ASSERT_TRUE(VisRun(view, true, false));
    VisSetWndDim(view, 20, 20, 820, 620);
    // Rebuilt once shown, so the window has its descriptor's plot area.
    VisSetValue(view, 1200, nullptr, 0, true);
    ASSERT_TRUE(testing_ui::waitUntil(
        [&] {
          HWND page = pageWindow();
          return page && IsWindowVisible(page) && curvesBuilt();
        },
        kWait));
  }
  bool curvesBuilt() {
    ViewAccess access(view);
    auto* v = dynamic_cast<k_VisGraph2D*>(access.View());
    return v && v->GraphWin() && v->GraphWin()->CurveList;
  }
  HWND pageWindow() {
    ViewAccess access(view);
    auto* v = dynamic_cast<k_VisGraph2D*>(access.View());
    k_GraphWin2D* frame = v ? v->GraphWin() : nullptr;
    return frame && frame->Page ? frame->Page->GetPageWindow() : nullptr;
  }
  // The window as the screen shows it, once its paint has settled.
  Raster windowPicture() {
    HWND page = pageWindow();
    Raster r;
    testing_ui::waitUntil(
        [&] {
          RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
          Raster now = testing_raster::FromWindow(page);
          bool same = !now.empty() && now.pixels == r.pixels;
          r = std::move(now);
          return same;
        },
        kWait);
    return r;
  }
  uint16_t view = 0;
  uint16_t app = 0;
};

TEST_P(GraphPictures, ProductsShowWhatTheWindowShows) {
  const GraphCase& c = GetParam();
  const std::string title = "GraphPictures" + std::to_string(GetCurrentProcessId()) + "_" +
                            std::string(c.name).substr(0, 3);
  open(c, title);
  std::string id = c.name;
  for (char& ch : id)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  const std::string folder = testing_paths::scratchFolder("graph_pictures_" + id);

  if (c.storedMarker)
    ASSERT_TRUE(testing_ui::waitUntil(
        [&] {
          ViewAccess access(view);
          auto* v = dynamic_cast<k_VisGraph2D*>(access.View());
          return v && v->HasMarkers();
        },
        kWait));
  Raster window = windowPicture();
  ASSERT_FALSE(window.empty());
  const RECT whole{0, 0, window.width, window.height};
  Found w = examine("window", window, whole, c, nullptr);

  HENHMETAFILE emf = VisGetEnhMetaFileHandle(view);
  ASSERT_NE(emf, nullptr);
  Raster enhanced = testing_raster::FromEnhMetaFile(emf, window.width, window.height);
  DeleteEnhMetaFile(emf);
  compareLayout("enhanced metafile", examine("enhanced metafile", enhanced, whole, c, &w), w);

  HMETAFILE wmf = VisGetMetaFileHandle(view);
  ASSERT_NE(wmf, nullptr);
  Raster standard = testing_raster::FromMetaFile(wmf, window.width, window.height);
  compareLayout("standard metafile", examine("standard metafile", standard, whole, c, &w), w);

  TPrinter printer;
  const char* pdfDir = std::getenv("KANDOR_PDF_DIR");
  if (printer.GetDevice().empty() || !pdfDir || !*pdfDir) {
    if (testing_pdf::Required()) FAIL() << "the PDF printer is missing";
    return;  // the other pictures were checked
  }
  ASSERT_TRUE(VisPrint(view, &printer));
  const std::string pdf = testing_pdf::WaitForPdf(title);
  ASSERT_FALSE(pdf.empty()) << "no PDF named after " << title;
  Raster printout = testing_raster::FromPdf(pdf, kPdfDpi);
  ASSERT_FALSE(printout.empty());
  // The graph lies in the upper half of the page, below the header line.
  const RECT upper{0, 0, printout.width, printout.height / 2};
  Found p = examine("printout", printout, upper, c, &w);
  compareLayout("printout", p, w);
  // Inside the paper's margins: the graph keeps clear of the paper's right edge.
  EXPECT_LT(p.pr + (w.pr > 0 ? (window.width - w.pr) * p.scale : 0), printout.width - 5);
  if (HasFailure()) {
    testing_raster::WritePpm(window, folder + "\\" + title + "_window.ppm");
    testing_raster::WritePpm(enhanced, folder + "\\" + title + "_emf.ppm");
    testing_raster::WritePpm(standard, folder + "\\" + title + "_wmf.ppm");
    testing_raster::WritePpm(printout, folder + "\\" + title + "_print.ppm");
  }
  DeleteFileA(pdf.c_str());
}

// Proportional text grows and shrinks with the page window, fixed text keeps its size; the
// enhanced metafile shows the window's texts either way.
class GraphTextScale : public GraphPictures {
 protected:
  k_ZoGraphBeschFlop layout(int32_t mode) {
    k_ZoGraphBeschFlop d = layoutOf(kCases[0]);
    d.m_nTextScaleMode = mode;
    d.m_nTextFontSize = d.m_nLegendFontSize = 22;
    return d;
  }
  // The height of the title's ink: dark pixels above the plot, in the middle half of the width
  // (the axes' top labels lie at the plot's sides).
  static double titleHeight(const Raster& r) {
    using namespace testing_raster;
    const PixelTest dark = Near(RGB(0, 0, 0), 184);
    const RECT whole{0, 0, r.width, r.height};
    testing_raster::Run xAxis = LongestRow(r, dark, whole);
    testing_raster::Run yAxis =
        LongestColumn(r, dark, RECT{0, 0, (xAxis.from + xAxis.to) / 2, r.height});
    int top = -1, bottom = -1;
    for (int y = 0; y < yAxis.from - 2; ++y)
      for (int x = r.width / 4; x < 3 * r.width / 4; ++x)
        if (dark(r.at(x, y))) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
    return top < 0 ? 0 : bottom - top + 1;
  }
  // The window's title height and the page window's size, once the paint has settled.
  double windowTitle(SIZE& page) {
    Raster r = windowPicture();
    RECT rc{};
    GetClientRect(pageWindow(), &rc);
    page = SIZE{rc.right, rc.bottom};
    return titleHeight(r);
  }
};

TEST_F(GraphTextScale, ProportionalTextFollowsThePageFixedTextKeepsItsSize) {
  const double sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  for (int32_t mode : {8, 10}) {
    SCOPED_TRACE(mode == 8 ? "proportional" : "fixed");
    const std::string title =
        "GraphTextScale" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(mode);
    k_ZoGraphBeschFlop d = layout(mode);
    openWith(kCases[0], title, d);
    SIZE smallPage, largePage;
    const double small = windowTitle(smallPage);
    VisSetWndDim(view, 10, 10, 1250, 990);
    ASSERT_TRUE(testing_ui::waitUntil(
        [&] {
          RECT rc{};
          GetClientRect(pageWindow(), &rc);
          return rc.bottom > smallPage.cy + 200;
        },
        kWait));
    const double large = windowTitle(largePage);
    std::printf("%s: title %g px on a page of %ld x %ld, %g px on %ld x %ld\n",
                mode == 8 ? "proportional" : "fixed", small, smallPage.cx, smallPage.cy, large,
                largePage.cx, largePage.cy);
    ASSERT_GT(small, 0);
    if (mode == 8) {
      auto share = [&](SIZE p) { return std::min(p.cx / sw, p.cy / sh); };
      EXPECT_NEAR(large / small, share(largePage) / share(smallPage), 0.2 * large / small);
    } else {
      EXPECT_NEAR(large, small, 1.0);
    }
    // The product drawn at the window's size has the window's title.
    Raster window = windowPicture();
    HENHMETAFILE emf = VisGetEnhMetaFileHandle(view);
    ASSERT_NE(emf, nullptr);
    Raster enhanced = testing_raster::FromEnhMetaFile(emf, window.width, window.height);
    DeleteEnhMetaFile(emf);
    EXPECT_NEAR(titleHeight(enhanced), titleHeight(window), 2.0);
    VisClose(view);
    norax().CloseMeasApp(app);
    view = app = 0;
  }
}

INSTANTIATE_TEST_SUITE_P(Graphs, GraphPictures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GraphCase>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
