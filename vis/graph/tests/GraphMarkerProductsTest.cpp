// Stored markers and host marker labels in a graph view's window and in every product: the
// enhanced and standard metafiles, the saved metafile files and the printout each show every
// marker's symbol and label text, with the label where the window puts it; the small bitmap
// graphs show none; a marker stored while the view is open shows after the next refresh.
#include "GraphShownView.h"

#include "VisObject.h"
#include "VisObjectExports.h"

#include <charting/wct32d.h>
#include <testing/Paths.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using graph_shown::ShownGraph;
using testing_raster::Raster;

constexpr uint16_t kTime = 7, kStress = 2;  // units without offset or factor
constexpr double kXMax = 14, kYMax = 3000;
constexpr int kPdfDpi = 100;

// Each label in a colour nothing else in the graph has.
constexpr COLORREF kEdgeColour = RGB(255, 0, 255);    // type 3 at x = 10.5
constexpr COLORREF kPairColour = RGB(0, 150, 0);      // type 52 at (1.5, 2000): its text
constexpr COLORREF kSymbolColour = RGB(255, 140, 0);  // its symbol
constexpr COLORREF kArrowColour = RGB(150, 150, 0);   // and its arrow
constexpr COLORREF kPeakColour = RGB(0, 150, 150);    // the host's labelled point at (7, 1401)
constexpr COLORREF kLateColour = RGB(150, 0, 0);      // type 3 stored later at x = 6.25

std::vector<float> xs() {
  std::vector<float> v;
  for (int i = 0; i <= 28; ++i) v.push_back(0.5f * float(i));
  return v;
}
std::vector<float> ys() {
  std::vector<float> v;
  for (float x : xs()) v.push_back(200 * x + 1);
  return v;
}

ZoMarker storedMarker(uint16_t type, float x, float y, const char* text, COLORREF colour) {
  ZoMarker m;
  m.SetType(type);
  m.SetText(text);
  m.SetVisible(true);
  m.SetXChannel(graph_shown::channelId(kTime));
  m.AddYChannel(graph_shown::channelId(kStress));
  m.AddRow(x, &y);
  m.SetTextSize(14);
  m.SetTextColor(colour);
  m.SetLineColor(type == 52 ? kArrowColour : colour);
  m.SetSymbolColor(type == 52 ? kSymbolColour : colour);
  m.SetSymbolSize(12);
  return m;
}

// y = 200 x + 1 on fixed axes 0..14 and 0..3000, white, no legend.
k_ZoGraphBeschFlop layout(k_VisObjectMarker* peak) {
  k_ZoGraphBeschFlop d = graph_shown::whiteLayout("Markers", kTime, {0, kXMax, false}, kStress,
                                                  {0, kYMax, false}, RGB(0, 0, 255));
  d.m_bShowLegend = false;
  if (peak) d.InsertVisObject(peak);
  return d;
}

// Where a picture has its plot (the axis lines) and the ink of a colour, in its own pixels.
struct Plot {
  double left = 0, top = 0, right = 0, bottom = 0;
  double px(double x) const { return left + x / kXMax * (right - left); }
  double py(double y) const { return bottom - y / kYMax * (bottom - top); }
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

Plot findPlot(const Raster& r, const RECT& area) {
  using namespace testing_raster;
  const PixelTest dark = Near(RGB(0, 0, 0), 184);
  // The X axis line: the longest dark row, with the pieces of it that a label drawn across it
  // leaves.
  Run xAxis = LongestRow(r, dark, area);
  for (const Run& piece :
       RowRuns(r, dark, RECT{area.left, xAxis.fixed, area.right, xAxis.fixed + 1}, 10))
    xAxis.from = std::min(xAxis.from, piece.from), xAxis.to = std::max(xAxis.to, piece.to);
  Run yAxis =
      LongestColumn(r, dark, RECT{area.left, area.top, (xAxis.from + xAxis.to) / 2, area.bottom});
  EXPECT_GT(xAxis.length(), (area.right - area.left) / 3) << "no X axis line";
  EXPECT_GT(yAxis.length(), (area.bottom - area.top) / 3) << "no Y axis line";
  return Plot{double(yAxis.fixed), double(yAxis.from), double(xAxis.to), double(xAxis.fixed)};
}

// The bounding box of a colour's ink; right < left when there is none.
RECT inkOf(const Raster& r, COLORREF colour, const RECT& area) {
  RECT box{area.right, area.bottom, -1, -1};
  for (const POINT& p : testing_raster::Pixels(r, testing_raster::Near(colour, 40), area)) {
    box.left = std::min(box.left, p.x), box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x), box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}
bool has(const RECT& box) { return box.right >= box.left; }

// The frame of the host's label: the lowest long horizontal run of its colour and where it
// starts (the arrow to the point ends at that corner).
POINT frameCorner(const Raster& r, COLORREF colour, const RECT& area, int minLength) {
  POINT corner{-1, -1};
  for (const auto& run :
       testing_raster::RowRuns(r, testing_raster::Near(colour, 40), area, minLength))
    if (run.fixed > corner.y) corner = POINT{run.from, run.fixed};
  return corner;
}

// The texts a metafile draws.
int CALLBACK enhancedText(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM lp) {
  if (rec->iType == EMR_EXTTEXTOUTW) {
    auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
    auto* chars =
        reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) + r->emrtext.offString);
    std::string text;
    for (DWORD i = 0; i < r->emrtext.nChars; ++i) text.push_back(char(chars[i]));
    reinterpret_cast<std::string*>(lp)->append(text + "\n");
  }
  return 1;
}
std::string textsOf(HENHMETAFILE emf) {
  std::string all;
  EnumEnhMetaFile(nullptr, emf, enhancedText, &all, nullptr);
  return all;
}
int CALLBACK standardText(HDC, HANDLETABLE*, METARECORD* rec, int, LPARAM lp) {
  if (rec->rdFunction == META_EXTTEXTOUT) {
    // y, x, count, options, [clip rectangle], the characters
    const WORD count = rec->rdParm[2], options = rec->rdParm[3];
    const char* chars = reinterpret_cast<const char*>(
        &rec->rdParm[(options & ETO_CLIPPED) || (options & ETO_OPAQUE) ? 8 : 4]);
    reinterpret_cast<std::string*>(lp)->append(std::string(chars, count) + "\n");
  }
  return 1;
}
std::string textsOf(HMETAFILE wmf) {
  std::string all;
  EnumMetaFile(nullptr, wmf, standardText, reinterpret_cast<LPARAM>(&all));
  return all;
}

class GraphMarkerProducts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peak = VISMarkerCreate();
    VISMarkerSetQuantities(peak, kTime, kStress, 0, 0);
    VISMarkerFlags(peak, VisFlagLabelA);
    VISMarkerSetData(peak, 7, 1401);
    VISMarkerSetInfo(peak, "Peak");
    t_linedef style = peak->GetLineDef();
    style.m_Color2 = int32_t(kPeakColour);  // label colour
    style.m_nStyle2 = 14;                   // label font size
    style.m_nStyle3 = 0;
    peak->SetLineDef(style);
  }
  static void TearDownTestSuite() { VisDestroyVisObject(peak); }

  // The view on a file that holds the markers of types 3 and 52 and the host's labelled point,
  // once its stored-marker labels are built.
  bool openMarked(const std::string& name) {
    const bool up = shown.open(name, {{kTime, xs()}, {kStress, ys()}}, layout(peak),
                               {storedMarker(3, 10.5f, 2101, "edge", kEdgeColour),
                                storedMarker(52, 1.5f, 2000, "pair", kPairColour)});
    return up && testing_ui::waitUntil([&] { return storedLabels() == 2; }, graph_shown::kWait);
  }
  int storedLabels() {
    int n = 0;
    shown.with([&](k_VisGraph2D&, k_GraphWin2D& f) {
      for (auto* node = f.FileMarkerList; node; node = node->next) ++n;
    });
    return n;
  }
  std::string scratch(const std::string& file) {
    std::string path = testing_paths::scratchFolder("graph_marker_products") + "\\" + file;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path.size() > 1 && path[1] == ':' ? path : "Z:" + path;
  }

  static k_VisObjectMarker* peak;
  ShownGraph shown;
};
k_VisObjectMarker* GraphMarkerProducts::peak = nullptr;

struct Picture {
  std::string name;
  Raster raster;
  RECT area;
  std::string texts;  // empty where the product's texts are not read
};

// What each picture shows of the markers, against the window: the texts, the symbol on its
// point, the labels 15 % of each axis range up and to the right of their points, and every
// label where the window has it relative to the plot.
void judge(const Picture& p, const Plot& windowPlot, const Raster& window) {
  SCOPED_TRACE(p.name);
  ASSERT_FALSE(p.raster.empty());
  for (const char* text : {"10.50", "1.500", "2000.", "Peak"})
    if (!p.texts.empty()) {
      EXPECT_NE(p.texts.find(text), std::string::npos) << "no " << text;
    }
  const Plot plot = findPlot(p.raster, p.area);
  // The printout stretches the graph to its own proportions: each direction has its scale.
  const double sx = plot.width() / windowPlot.width(), sy = plot.height() / windowPlot.height();
  const double across = 3 * std::max(1.0, sx), up = 3 * std::max(1.0, sy);

  const RECT symbol = inkOf(p.raster, kSymbolColour, p.area);
  ASSERT_TRUE(has(symbol)) << "no symbol of the pair";
  EXPECT_NEAR((symbol.left + symbol.right) / 2.0, plot.px(1.5), across) << "symbol across";
  EXPECT_NEAR((symbol.top + symbol.bottom) / 2.0, plot.py(2000), up) << "symbol up";

  // Without a frame the pair's text hangs centred from the top edge of its box, whose lower
  // edge is the corner's row: the text's ink ends there, above the glyphs' descent.
  const RECT pair = inkOf(p.raster, kPairColour, p.area);
  ASSERT_TRUE(has(pair)) << "no label of the pair";
  const double cornerX = plot.px(1.5 + 0.15 * kXMax), cornerY = plot.py(2000 + 0.15 * kYMax);
  EXPECT_NEAR((pair.left + pair.right) / 2.0, cornerX, across) << "pair label across";
  EXPECT_NEAR(pair.bottom, cornerY, up + 5 * sy) << "pair label up";

  const POINT frame = frameCorner(p.raster, kPeakColour, p.area, int(15 * sx));
  ASSERT_GE(frame.x, 0) << "no frame of the host's label";
  EXPECT_NEAR(frame.x, plot.px(7 + 0.15 * kXMax), across) << "Peak frame across";
  EXPECT_NEAR(frame.y, plot.py(1401 + 0.15 * kYMax), up) << "Peak frame up";

  // Every label relative to the plot as in the window, in the window's pixels.
  const Plot w = windowPlot;
  const RECT whole{0, 0, window.width, window.height};
  for (COLORREF colour : {kEdgeColour, kPairColour, kPeakColour}) {
    const RECT here = inkOf(p.raster, colour, p.area), there = inkOf(window, colour, whole);
    ASSERT_TRUE(has(here) && has(there));
    const double left = (here.left - plot.left) / sx, right = (here.right - plot.left) / sx;
    const double top = (here.top - plot.top) / sy, bottom = (here.bottom - plot.top) / sy;
    EXPECT_NEAR(left, there.left - w.left, 3) << std::hex << colour;
    EXPECT_NEAR(right, there.right - w.left, 3) << std::hex << colour;
    EXPECT_NEAR(top, there.top - w.top, 3) << std::hex << colour;
    EXPECT_NEAR(bottom, there.bottom - w.top, 3) << std::hex << colour;
    std::printf("%s %06lx: (%g, %g) .. (%g, %g), window (%g, %g) .. (%g, %g)\n", p.name.c_str(),
                colour, left, top, right, bottom, there.left - w.left, there.top - w.top,
                there.right - w.left, there.bottom - w.top);
  }
}

TEST_F(GraphMarkerProducts, EveryProductShowsTheMarkersWhereTheWindowHasThem) {
  ASSERT_TRUE(openMarked("GraphMarkerProducts" + std::to_string(GetCurrentProcessId())));
  const Raster window = shown.windowPicture();
  ASSERT_FALSE(window.empty());
  const RECT whole{0, 0, window.width, window.height};
  const Plot windowPlot = findPlot(window, whole);
  Picture own{"window", window, whole, ""};
  judge(own, windowPlot, window);

  std::vector<Picture> products;
  // Each metafile drawn at the window's size; the enhanced ones are deleted here, the view's
  // standard metafile stays its own.
  const auto addEnhanced = [&](const char* name, HENHMETAFILE emf) {
    if (!emf) {
      ADD_FAILURE() << "no " << name;
      return;
    }
    products.push_back({name, testing_raster::FromEnhMetaFile(emf, window.width, window.height),
                        whole, textsOf(emf)});
    DeleteEnhMetaFile(emf);
  };
  const auto addStandard = [&](const char* name, HMETAFILE wmf, bool owned) {
    if (!wmf) {
      ADD_FAILURE() << "no " << name;
      return;
    }
    products.push_back({name, testing_raster::FromMetaFile(wmf, window.width, window.height), whole,
                        textsOf(wmf)});
    if (owned) DeleteMetaFile(wmf);
  };
  addEnhanced("enhanced metafile", VisGetEnhMetaFileHandle(shown.view));
  addStandard("standard metafile", VisGetMetaFileHandle(shown.view), false);

  const std::string emfPath = scratch("markers.emf"), wmfPath = scratch("markers.wmf");
  DeleteFileA(emfPath.c_str());
  DeleteFileA(wmfPath.c_str());
  EXPECT_TRUE(VisSetValue(shown.view, 1453, const_cast<char*>(emfPath.c_str()),
                          uint32_t(emfPath.size() + 1), true));
  EXPECT_TRUE(VisSetValue(shown.view, 1454, const_cast<char*>(wmfPath.c_str()),
                          uint32_t(wmfPath.size() + 1), true));
  addEnhanced("saved enhanced metafile", GetEnhMetaFileA(emfPath.c_str()));
  addStandard("saved standard metafile", GetMetaFileA(wmfPath.c_str()), true);
  std::string printed;
  Raster page = shown.printoutPicture(kPdfDpi, &printed);
  // The graph lies in the upper half of the page, below the header line.
  if (!page.empty())
    products.push_back({"printout", page, RECT{0, 0, page.width, page.height / 2}, printed});

  for (const Picture& p : products) judge(p, windowPlot, window);
  if (HasFailure()) {
    const std::string folder = testing_paths::scratchFolder("graph_marker_products");
    testing_raster::WritePpm(window, folder + "\\window.ppm");
    for (const Picture& p : products) {
      std::string file = p.name;
      for (char& c : file)
        if (c == ' ') c = '_';
      testing_raster::WritePpm(p.raster, folder + "\\" + file + ".ppm");
    }
  }
}

// The small bitmap graphs of the add-on products leave the stored markers out; the large one
// keeps them.
TEST_F(GraphMarkerProducts, BitmapGraphsLeaveTheStoredMarkersOut) {
  ASSERT_TRUE(openMarked("GraphMarkerBitmaps" + std::to_string(GetCurrentProcessId())));
  for (uint16_t code : {1450, 1451, 1501, 1502, 1503}) {
    SCOPED_TRACE(code);
    const bool markers = code == 1503;
    WGMetaFileRecord* record = nullptr;
    shown.with([&](k_VisGraph2D& v, k_GraphWin2D&) { record = v.MakeGraphMetaFile(code); });
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->enhancedExists);
    auto emf = static_cast<HENHMETAFILE>(record->metafile);
    const std::string texts = textsOf(emf);
    const Raster r = testing_raster::FromEnhMetaFile(emf, markers ? 800 : 200, markers ? 600 : 100);
    const RECT whole{0, 0, r.width, r.height};
    EXPECT_EQ(texts.find("10.50") != std::string::npos, markers);
    EXPECT_EQ(texts.find("1.500") != std::string::npos, markers);
    for (COLORREF colour : {kEdgeColour, kPairColour, kSymbolColour})
      EXPECT_EQ(has(inkOf(r, colour, whole)), markers) << std::hex << colour;
    DeleteEnhMetaFile(emf);
    HGLOBAL block = record->block;  // the record lives in it
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

// A marker stored while the view is open: the next refresh builds its label, in the window and
// in the products.
TEST_F(GraphMarkerProducts, MarkerStoredWhileOpenShowsAfterTheNextRefresh) {
  ASSERT_TRUE(openMarked("GraphMarkerLate" + std::to_string(GetCurrentProcessId())));
  ASSERT_TRUE(VisSetResolution(shown.view, 200));
  ASSERT_NE(
      graph_shown::norax().AddMarker(shown.app, storedMarker(3, 6.25f, 1251, "late", kLateColour)),
      0u);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return storedLabels() == 3; }, graph_shown::kWait));
  const Raster window = shown.windowPicture();
  const RECT whole{0, 0, window.width, window.height};
  const RECT late = inkOf(window, kLateColour, whole);
  ASSERT_TRUE(has(late)) << "not in the window";
  const Plot plot = findPlot(window, whole);
  EXPECT_NEAR(late.left, plot.px(6.25), 40);
  HENHMETAFILE emf = VisGetEnhMetaFileHandle(shown.view);
  ASSERT_NE(emf, nullptr);
  EXPECT_NE(textsOf(emf).find("6.25"), std::string::npos);
  DeleteEnhMetaFile(emf);
}

}  // namespace
