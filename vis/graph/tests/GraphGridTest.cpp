// The grids of a graph view as a user sees them, in the window, both metafiles and the
// printout: drawn only where the layout asks for them, each in its own colour and line style, at
// the major ticks and, on request, at the minor ticks; switched on and off on the layout sheet's
// "Grid + Graph" page.
#include "GraphShownView.h"

#include "DlgRunner.h"

#include <descriptors/DescriptorExports.h>
#include <testing/Paths.h>
#include <testing/UserInput.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using graph_shown::Channel;
using graph_shown::ShownGraph;
using testing_raster::PixelTest;
using testing_raster::Raster;

constexpr uint16_t kTime = 7, kStress = 2;  // units without offset or factor
constexpr COLORREF kCurve = RGB(0, 0, 255);
constexpr int kPdfDpi = 150;
constexpr int32_t kSolid = 0, kDotted = 2;

using Axis = graph_shown::AxisRange;

// The two graphs: y = 2x + 1 on linear axes, y = 3 x^0.5 on log-log axes.
struct Graph {
  Axis x, y;
  std::vector<float> xs, ys;
};

Graph linearGraph() {
  Graph g{{0, 40, false}, {0, 100, false}, {}, {}};
  for (int i = 0; i <= 40; ++i) g.xs.push_back(float(i)), g.ys.push_back(float(2 * i + 1));
  return g;
}

Graph logGraph() {
  Graph g{{1, 1000, true}, {1, 100, true}, {}, {}};
  for (double x = 1; x <= 1000.5; x *= 1.25)
    g.xs.push_back(float(x)), g.ys.push_back(float(3 * std::sqrt(x)));
  return g;
}

// A layout of `g` with its grid record, through the descriptor file as a host keeps it.
k_ZoGraphBeschFlop layoutOf(const Graph& g, const std::function<void(k_ZoGraphBeschFlop&)>& grid) {
  k_ZoGraphBeschFlop d = graph_shown::whiteLayout("Grid test", kTime, g.x, kStress, g.y, kCurve);
  d.m_LegendX = 0.01f;  // below the plot
  d.m_LegendY = 0.9f;
  d.m_nTextFontSize = 14;
  d.m_nLegendFontSize = 10;
  d.DefaultGrid(1);
  grid(d);
  const std::string path = testing_paths::scratchFolder("graph_grid_layout") + "\\layout.gds";
  EXPECT_TRUE(VisSetGraficDefinitionToFile(path.c_str(), &d));
  k_ZoGraphBeschFlop stored;
  EXPECT_TRUE(VisGetGraficDefinitionFromFile(path.c_str(), &stored));
  DeleteFileA(path.c_str());
  return stored;
}

// What the pictures must show of the grids.
struct Expected {
  int32_t xColour = -1, yColour = -1;  // -1: no grid of that axis
  int32_t style = kDotted;
  bool minorX = false, minorY = false;
};

struct Plot {
  double pl = 0, pt = 0, pr = 0, pb = 0, scale = 1;
};

// The plot of a picture: the X axis line, the lowest of the longest rows of black ink, and the
// Y axis line, the left-most of the longest columns left of its middle; a grid line as long as
// an axis line lies above or right of it.
Plot findPlot(const Raster& r, const RECT& area, double windowWidth) {
  using namespace testing_raster;
  const PixelTest dark = Near(RGB(0, 0, 0), 120);
  Run xAxis = LongestRow(r, dark, area);
  for (LONG y = area.bottom - 1; y >= area.top; --y) {
    Run row = LongestRow(r, dark, RECT{area.left, y, area.right, y + 1});
    if (row.length() >= xAxis.length() - 2) {
      xAxis = row;
      break;
    }
  }
  const RECT left{area.left, area.top, (xAxis.from + xAxis.to) / 2, area.bottom};
  Run yAxis = LongestColumn(r, dark, left);
  for (LONG x = left.left; x < left.right; ++x) {
    Run column = LongestColumn(r, dark, RECT{x, left.top, x + 1, left.bottom});
    if (column.length() >= yAxis.length() - 2) {
      yAxis = column;
      break;
    }
  }
  EXPECT_GT(xAxis.length(), (area.right - area.left) / 3) << "no X axis line";
  EXPECT_GT(yAxis.length(), (area.bottom - area.top) / 3) << "no Y axis line";
  Plot p{double(yAxis.fixed), double(yAxis.from), double(xAxis.to), double(xAxis.fixed), 1};
  p.scale = windowWidth > 0 ? (p.pr - p.pl) / windowWidth : 1;
  return p;
}

struct Line {
  double at;        // centre column (vertical) or row (horizontal)
  double coverage;  // share of the plot's height (width) that the line's best column covers
};

// How far from the plot's edges lines are looked for: clear of the axis lines and the frame.
int insetOf(const Plot& p) { return int(std::ceil(4 * p.scale)) + 1; }

// Lines of pixels passing `test` across the plot's inside, away from its edges: vertical ones
// (columns) or horizontal ones (rows) covering at least a fifth of the plot.
std::vector<Line> linesIn(const Raster& r, const Plot& p, const PixelTest& test, bool vertical) {
  const int inset = insetOf(p);
  const int a0 = int(vertical ? p.pl : p.pt) + inset, a1 = int(vertical ? p.pr : p.pb) - inset;
  const int b0 = int(vertical ? p.pt : p.pl) + inset, b1 = int(vertical ? p.pb : p.pr) - inset;
  std::vector<Line> lines;
  int runStart = -1;
  double best = 0;
  for (int a = a0; a <= a1 + 1; ++a) {
    double share = 0;
    if (a <= a1) {
      int n = 0;
      for (int b = b0; b <= b1; ++b) n += test(vertical ? r.at(a, b) : r.at(b, a));
      share = double(n) / std::max(1, b1 - b0 + 1);
    }
    if (share >= 0.2) {
      if (runStart < 0) runStart = a, best = 0;
      best = std::max(best, share);
    } else if (runStart >= 0) {
      lines.push_back({(runStart + a - 1) / 2.0, best});
      runStart = -1;
    }
  }
  return lines;
}

// The tick marks of the X axis (below it) or the Y axis (left of it) that lie inside the plot, away
// from its edges: where they cross the row or column `offset` pixels out from the axis line
// (minor ticks are shorter than major ones).
std::vector<double> tickMarks(const Raster& r, const Plot& p, bool xAxis, double offset) {
  const PixelTest dark = testing_raster::Near(RGB(0, 0, 0), 120);
  const int inset = insetOf(p);
  const int from = int(xAxis ? p.pl : p.pt) + inset, to = int(xAxis ? p.pr : p.pb) - inset;
  const int fixed = int(std::lround(xAxis ? p.pb + offset : p.pl - offset));
  std::vector<double> ticks;
  int runStart = -1;
  for (int a = from; a <= to + 1; ++a) {
    bool ink = a <= to && dark(xAxis ? r.at(a, fixed) : r.at(fixed, a));
    if (ink && runStart < 0) runStart = a;
    if (!ink && runStart >= 0) {
      ticks.push_back((runStart + a - 1) / 2.0);
      runStart = -1;
    }
  }
  return ticks;
}

// Ink that is not the paper and not the curve (nor the curve's anti-aliased edges).
bool isInk(COLORREF c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  const bool bluish = b - std::max(r, g) > 40;
  return std::min({r, g, b}) < 235 && !bluish;
}

// The axis lines keep the axes' own colour: black.
void checkAxesBlack(const std::string& what, const Raster& r, const Plot& p) {
  SCOPED_TRACE(what);
  const PixelTest black = testing_raster::Near(RGB(0, 0, 0), 120);
  int xInk = 0, yInk = 0;
  for (int x = int(p.pl) + 2; x < int(p.pr) - 2; ++x) xInk += black(r.at(x, int(p.pb)));
  for (int y = int(p.pt) + 2; y < int(p.pb) - 2; ++y) yInk += black(r.at(int(p.pl), y));
  EXPECT_GT(xInk, 0.9 * (p.pr - p.pl - 4)) << "X axis line";
  EXPECT_GT(yInk, 0.9 * (p.pb - p.pt - 4)) << "Y axis line";
}

// Checks the grids of one picture against `e`; `area` is where the graph lies in it.
void checkGrids(const std::string& what, const Raster& r, const RECT& area, const Expected& e,
                double windowWidth, Plot* found = nullptr) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(r.empty());
  const Plot p = findPlot(r, area, windowWidth);
  if (found) *found = p;
  checkAxesBlack(what, r, p);
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "X grid" : "Y grid");
    const int32_t colour = vertical ? e.xColour : e.yColour;
    // At the axis's major ticks, and at its minor ones too with the minor grid.
    const bool minor = vertical ? e.minorX : e.minorY;
    std::vector<double> want;
    if (colour >= 0) want = tickMarks(r, p, vertical, (minor ? 2 : 4) * p.scale);
    EXPECT_TRUE(colour < 0 || want.size() >= 3) << "tick marks";
    // Every line of ink is a grid line where one belongs, and every grid line is there.
    std::vector<Line> ink = linesIn(r, p, isInk, vertical);
    std::vector<double> at;
    for (const Line& l : ink) at.push_back(l.at);
    ASSERT_EQ(at.size(), want.size()) << "lines of ink across the plot";
    const double slack = 2 * p.scale + 1;
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_NEAR(at[i], want[i], slack) << "grid line " << i;
    if (colour < 0) continue;
    // In the grid's colour, in its style.
    const int tolerance = colour == 0xC0C0C0 ? 40 : 110;
    std::vector<Line> coloured =
        linesIn(r, p, testing_raster::Near(COLORREF(colour), tolerance), vertical);
    ASSERT_EQ(coloured.size(), want.size()) << "lines in the colour " << std::hex << colour;
    for (const Line& l : coloured) {
      if (e.style == kSolid)
        EXPECT_GT(l.coverage, 0.9) << "solid line at " << l.at;
      else
        EXPECT_LT(l.coverage, 0.85) << "dotted line at " << l.at;
    }
  }
}

class GraphGrids : public ::testing::Test {
 protected:
  std::string name(const std::string& what) {
    return "GraphGrid" + std::to_string(GetCurrentProcessId()) + "_" + what;
  }
  // Checks the grids of the window of `shown`, both its metafiles and its printout.
  void checkAllProducts(ShownGraph& shown, const Expected& e) {
    Raster window = shown.windowPicture();
    ASSERT_FALSE(window.empty());
    const RECT whole{0, 0, window.width, window.height};
    Plot w;
    checkGrids("window", window, whole, e, 0, &w);
    const double width = w.pr - w.pl;
    Raster enhanced = shown.enhancedPicture(window.width, window.height);
    checkGrids("enhanced metafile", enhanced, whole, e, width);
    Raster standard = shown.standardPicture(window.width, window.height);
    checkGrids("standard metafile", standard, whole, e, width);
    Raster printout = shown.printoutPicture(kPdfDpi);
    std::printf("%s: window %d x %d, printout %d x %d\n", shown.title.c_str(), window.width,
                window.height, printout.width, printout.height);
    if (!printout.empty()) {
      // The graph lies in the upper half of the page, below the header line.
      checkGrids("printout", printout, RECT{0, 0, printout.width, printout.height / 2}, e, width);
    }
    if (HasFailure()) {
      const std::string folder = testing_paths::scratchFolder("graph_grid_" + shown.title);
      testing_raster::WritePpm(window, folder + "\\" + shown.title + "_window.ppm");
      testing_raster::WritePpm(enhanced, folder + "\\" + shown.title + "_emf.ppm");
      testing_raster::WritePpm(standard, folder + "\\" + shown.title + "_wmf.ppm");
      if (!printout.empty())
        testing_raster::WritePpm(printout, folder + "\\" + shown.title + "_print.ppm");
    }
  }
  std::vector<Channel> channels(const Graph& g) { return {{kTime, g.xs}, {kStress, g.ys}}; }
};

TEST_F(GraphGrids, EachProductDrawsTheGridsTheLayoutAsksFor) {
  struct Case {
    const char* what;
    Graph graph;
    std::function<void(k_ZoGraphBeschFlop&)> grid;
    Expected expected;
  };
  const Case cases[] = {
      {"off",
       linearGraph(),
       [](k_ZoGraphBeschFlop& d) { d.SetGrid(0, 0, 0x0000FF, 0x00FF00, kSolid, true, true); },
       {}},
      {"default",
       linearGraph(),
       [](k_ZoGraphBeschFlop& d) { d.SetDefaultGrid(); },
       {-1, 0xC0C0C0, kDotted}},
      {"two colours solid",
       linearGraph(),
       [](k_ZoGraphBeschFlop& d) { d.SetGrid(1, 1, 0x0000FF, 0x00FF00, kSolid, false, false); },
       {0x0000FF, 0x00FF00, kSolid}},
      {"log minor",
       logGraph(),
       [](k_ZoGraphBeschFlop& d) { d.SetGrid(1, 1, 0x0000FF, 0x00FF00, kDotted, true, true); },
       {0x0000FF, 0x00FF00, kDotted, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string id = c.what;
    for (char& ch : id)
      if (ch == ' ') ch = '_';
    ShownGraph shown;
    if (!shown.open(name(id), channels(c.graph), layoutOf(c.graph, c.grid))) continue;
    checkAllProducts(shown, c.expected);
  }
}

TEST_F(GraphGrids, ALayoutThatResetsTheGridLeavesNoneInAShownOrANewView) {
  const Graph g = linearGraph();
  auto gridded = [](k_ZoGraphBeschFlop& d) {
    d.SetGrid(1, 1, 0x0000FF, 0x00FF00, kSolid, false, false);
  };
  auto reset = [&](k_ZoGraphBeschFlop& d) {
    gridded(d);
    d.DefaultGrid(-1);
  };
  const Expected both{0x0000FF, 0x00FF00, kSolid};
  ShownGraph first;
  ASSERT_TRUE(first.open(name("shown"), channels(g), layoutOf(g, gridded)));
  Raster before = first.windowPicture();
  checkGrids("before", before, RECT{0, 0, before.width, before.height}, both, 0);
  {
    SCOPED_TRACE("handed to the shown view");
    k_ZoGraphBeschFlop d = layoutOf(g, reset);
    ASSERT_TRUE(VisSetDefinition(first.view, &d, true, true));
    checkAllProducts(first, Expected{});
  }
  {
    SCOPED_TRACE("a second view while the first is open");
    ShownGraph second;
    ASSERT_TRUE(second.open(name("second"), channels(g), layoutOf(g, reset)));
    checkAllProducts(second, Expected{});
  }
}

// ---- the "Grid + Graph" page of the view's layout sheet ----

constexpr int kXGrid = 1403;

// The layout sheet of a view, opened as a user opens it (a double click on an empty spot of the
// graph), on the "Grid + Graph" page.
HWND openGridPage(ShownGraph& shown, const Plot& p) {
  HWND graph = shown.graphWindow();
  if (!graph) return nullptr;
  // An empty spot: inside the plot, above the line, clear of the grids.
  const POINT at{LONG(p.pl + 0.13 * (p.pr - p.pl)), LONG(p.pt + 0.06 * (p.pb - p.pt))};
  HWND sheet = nullptr;
  for (int attempt = 0; attempt < 3 && !sheet; ++attempt) {
    shown.doubleClickGraph(at);
    testing_ui::waitUntil(
        [&] {
          ViewAccess access(shown.view);
          uint16_t slot = access ? access->m_nDlgHandle : 0;
          sheet = slot ? DlgRunner::SheetWindow(slot) : nullptr;
          return sheet != nullptr && IsWindowVisible(sheet);
        },
        3000);
  }
  if (!sheet) return nullptr;
  // The page's tab, chosen as a click on it would.
  HWND tabs = FindWindowExA(sheet, nullptr, "SysTabControl32", nullptr);
  const int count = tabs ? int(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, WPARAM(i), LPARAM(&item));
    if (std::string(text) == "Grid + Graph") SendMessageA(sheet, PSM_SETCURSEL, WPARAM(i), 0);
  }
  HWND page = nullptr;
  testing_ui::waitUntil([&] {
    HWND c = testing_ui::control(sheet, kXGrid);
    page = c ? GetParent(c) : nullptr;
    return page && IsWindowVisible(page);
  });
  return page;
}

TEST_F(GraphGrids, TheGridPageSwitchesTheXGridOnAndOff) {
  const Graph g = linearGraph();
  ShownGraph shown;
  ASSERT_TRUE(shown.open(name("page"), channels(g), layoutOf(g, [](k_ZoGraphBeschFlop& d) {
                           d.SetGrid(0, 0, 0x0000FF, 0x00FF00, kSolid, false, false);
                         })));
  Raster start = shown.windowPicture();
  Plot p;
  checkGrids("before", start, RECT{0, 0, start.width, start.height}, Expected{}, 0, &p);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "switched on" : "switched off");
    HWND page = openGridPage(shown, p);
    ASSERT_NE(page, nullptr) << "no Grid + Graph page";
    HWND box = testing_ui::control(page, kXGrid);
    ASSERT_EQ(IsDlgButtonChecked(page, kXGrid) == BST_CHECKED, !on);
    // Clicked as the page tests click it: the group box around it lies above it where the helper
    // looks for what shows at its middle.
    PostMessageA(box, BM_CLICK, 0, 0);
    ASSERT_TRUE(testing_ui::waitUntil(
        [&] { return (IsDlgButtonChecked(page, kXGrid) == BST_CHECKED) == on; }));
    HWND sheet = GetAncestor(page, GA_ROOT);
    testing_ui::pressButton(sheet, IDOK);
    ASSERT_TRUE(testing_ui::waitForClose(sheet, graph_shown::kWait));
    // Taken over by the view and drawn.
    ASSERT_TRUE(testing_ui::waitUntil(
        [&] {
          int32_t gridX = -1;
          bool closed = false;
          shown.with([&](k_VisGraph2D& v, k_GraphWin2D&) {
            auto* d = dynamic_cast<k_ZoGraphBeschFlop*>(v.GetGrafStruct());
            gridX = d ? d->m_nGridX : -1;
            closed = v.m_nDlgHandle == 0;
          });
          return closed && gridX == (on ? 1 : 0);
        },
        graph_shown::kWait));
    Expected e;
    if (on) e.xColour = 0x0000FF, e.style = kSolid;
    checkAllProducts(shown, e);
  }
}

}  // namespace
