// The graph view driven as a host drives it: measurement files built through
// Norax, the view made with VisCreate, fed with VisSetDefinition and shown with
// VisRun; what it built is read back from the frame's objects under the view's
// use lock and from the pixels of the real window.
#include "GrafikDaten.h"
#include "GrafikLinie.h"
#include "GrafikText.h"
#include "GraphWin2D.h"
#include "LibrarySettings.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisGraph2D.h"

#include <charting/wct32d.h>
#include <descriptors/GraphDescriptor.h>
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <testing/MessageBoxWatcher.h>
#include <testing/Raster.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kGraph = 1;
constexpr uint16_t kTime = 7, kTemperature = 4, kViscosity = 17;

ZoNoraxMan& norax() { return *Norax(0); }

ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

std::string symbol(uint16_t quantity) { return UnitGetSymbol(quantity, 0, 4, 0, 0, 0); }

std::string curveName(uint16_t y, uint16_t x) { return symbol(y) + " = f (" + symbol(x) + ")"; }

// A data file: per segment, per channel, the values appended.
struct FileContent {
  std::string legend;
  std::vector<uint16_t> quantities;
  std::vector<std::vector<std::vector<float>>> segments;  // [segment][channel][point]
};

k_Curve curve(uint16_t x, uint16_t y, int yAxis, COLORREF colour = 0, int xAxis = 1) {
  k_Curve c;
  c.m_XChannel = channelId(x);
  c.m_YChannel = channelId(y);
  c.m_nXAxis = xAxis;
  c.m_nYAxis = yAxis;
  for (k_FileDef& def : c.m_FileDefs) {
    def.m_Style.m_Color1 = def.m_Style.m_Color2 = int32_t(colour);
    def.m_Style.m_nStyle5 = 3;  // line width
  }
  return c;
}

// One X axis and `yAxes` Y axes, all with their ranges kept as given.
void axes(k_ZoGraphBeschFlop& d, int yAxes) {
  d.SetNumberOfAxis(1, 1);
  d.SetNumberOfAxis(2, yAxes);
  d.DefaultGrid(1);
}

template <typename F>
void withGraph(uint16_t h, F f) {
  ViewAccess access(h);
  auto* view = dynamic_cast<k_VisGraph2D*>(access.View());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GraphWin(), nullptr);
  f(*view, *view->GraphWin());
}

std::vector<k_Kurve*> curvesOf(k_GraphWin2D& frame) {
  std::vector<k_Kurve*> out;
  for (auto* n = frame.CurveList; n; n = n->next) out.push_back(static_cast<k_Kurve*>(n->object));
  return out;
}

std::vector<int32_t> tagsOf(k_GraphWin2D& frame) {
  std::vector<int32_t> tags;
  for (k_Kurve* c : curvesOf(frame)) tags.push_back(c->GetTag());
  return tags;
}

k_Legend* legendOf(k_GraphWin2D& frame) {
  for (auto* n = frame.ObjectList; n; n = n->next)
    if (auto* l = dynamic_cast<k_Legend*>(static_cast<k_GrafikObjekt*>(n->object))) return l;
  return nullptr;
}

std::vector<std::string> legendNames(k_Legend* legend, int count) {
  std::vector<std::string> names;
  const char* block = static_cast<const char*>(GlobalLock(legend->GetLegendData()));
  for (int i = 0; i < count; ++i) names.emplace_back(block + 42 * i);
  GlobalUnlock(legend->GetLegendData());
  return names;
}

std::vector<std::string> textsOf(k_GraphWin2D& frame) {
  std::vector<std::string> texts;
  for (auto* n = frame.GetTextObjects(); n; n = n->next)
    if (auto* t = dynamic_cast<k_Text*>(static_cast<k_GrafikObjekt*>(n->object)))
      texts.push_back(t->text);
  return texts;
}

std::vector<double> values(const Mem<double>& m) {
  return std::vector<double>(m.Data(), m.Data() + m.GetCount());
}

// Pixels of exactly this colour in the window's client area (its upper half
// only with `upperHalf`).
int countPixels(HWND window, COLORREF colour, bool upperHalf = false) {
  const testing_raster::Raster r = testing_raster::FromWindow(window);
  const size_t rows = size_t(upperHalf ? r.height / 2 : r.height);
  return int(std::count(r.pixels.begin(), r.pixels.begin() + rows * size_t(r.width), colour));
}

// A window's picture, pixel by pixel.
struct Screenshot : testing_raster::Raster {
  COLORREF at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    return Raster::at(x, y);
  }
  // The colour within one pixel of (x, y).
  bool colourNear(int x, int y, COLORREF colour) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (at(x + dx, y + dy) == colour) return true;
    return false;
  }
};

// True once the window and its children have nothing left to paint.
bool painted(HWND window) {
  if (!window || !IsWindowVisible(window) || GetUpdateRect(window, nullptr, FALSE)) return false;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child) && !painted(child)) return false;
  return true;
}

// The graph window's own paint drawn into a bitmap of the window's size: what the window
// shows, whatever other windows of the session lie over it.
Screenshot windowPaint(uint16_t h, HWND w) {
  Screenshot shot;
  RECT client{};
  if (!GetClientRect(w, &client)) return shot;
  withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
    static_cast<testing_raster::Raster&>(shot) = testing_raster::FromDrawing(
        client.right, client.bottom,
        [&](HDC dc) { ObjectInterpreter(frame.m_pGraph->GetGraphHandle(), dc); });
  });
  return shot;
}

// The texts of an enhanced metafile's text records.
std::vector<std::string> metafileTexts(HENHMETAFILE emf) {
  std::vector<std::string> texts;
  auto collect = [](HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM data) -> int {
    auto& out = *reinterpret_cast<std::vector<std::string>*>(data);
    if (r->iType == EMR_EXTTEXTOUTW) {
      auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(r);
      auto* w =
          reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(r) + t->emrtext.offString);
      std::string s;
      for (DWORD i = 0; i < t->emrtext.nChars; ++i) s += char(w[i]);
      out.push_back(s);
    } else if (r->iType == EMR_EXTTEXTOUTA) {
      auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(r);
      out.emplace_back(reinterpret_cast<const char*>(r) + t->emrtext.offString, t->emrtext.nChars);
    }
    return 1;
  };
  EnumEnhMetaFile(nullptr, emf, collect, &texts, nullptr);
  return texts;
}

class GraphView : public ::testing::Test {
 protected:
  void SetUp() override {
    uint32_t all = 0xFFFFFFFF;
    VisSetValue(0, 1251, &all, 4, true);
    VisChangeUserInfo(nullptr, nullptr, 1000);
    UnitSetCurrentUnit(kTemperature, 1);  // degrees C
  }
  void TearDown() override {
    for (uint16_t h : views) VisClose(h);
    for (uint16_t app : apps) norax().CloseMeasApp(app);
  }

  uint16_t file(const FileContent& content) {
    uint16_t app = norax().CreateMeasApp(content.legend.c_str());
    std::vector<uint16_t> channels;
    for (uint16_t q : content.quantities) channels.push_back(norax().AddChannel(app, channelId(q)));
    for (const auto& segment : content.segments) {
      long s = norax().AddSegment(app, 0);
      for (size_t c = 0; c < channels.size(); ++c)
        norax().AppendValues(app, channels[c], s, segment[c].data(), long(segment[c].size()));
    }
    apps.push_back(app);
    return app;
  }

  // A small file of time and temperature, one segment of three points.
  uint16_t smallFile(const std::string& name) {
    return file({name, {kTime, kTemperature}, {{{1, 2, 3}, {300, 310, 320}}}});
  }

  // Opens, defines and shows a graph view; waits for its first paint when shown.
  uint16_t open(const std::vector<uint16_t>& files, k_ZoGraphBeschFlop& d, bool show = false) {
    uint16_t h =
        VisCreate(kGraph, files.data(), int32_t(files.size()), 0, "graph view test", false);
    EXPECT_NE(h, 0);
    if (!h) return 0;
    views.push_back(h);
    EXPECT_TRUE(VisSetDefinition(h, &d, true, false));
    EXPECT_TRUE(VisRun(h, show, false));
    if (show) EXPECT_TRUE(waitForGraph(h));
    return h;
  }

  bool waitForGraph(uint16_t h) {
    return testing_ui::waitUntil([&] {
      bool ready = false;
      withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
        ready = frame.m_pGraph && frame.m_pGraph->GetGraphHandle();
      });
      return ready;
    });
  }

  HWND graphWindow(uint16_t h) {
    HWND w = nullptr;
    withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
      if (frame.m_pGraph) w = frame.m_pGraph->GetGraphWindow();
    });
    return w;
  }

  std::vector<uint16_t> views, apps;
};

// The whole build of two files with two curves each: curves, axes with their
// ranges and scales, grids, legend, title, texts, axis titles, and what the
// window shows of it.
TEST_F(GraphView, TwoFilesTwoCurvesBuildTheWholeGraph) {
  uint16_t first =
      file({"C:\\measure\\run\\first.mes",
            {kTime, kTemperature, kViscosity},
            {{{1, 2, 3}, {300, 310, 320}, {1, 10, 100}}, {{4, 5}, {330, 340}, {200, 300}}}});
  uint16_t second = file({"D:\\second.dat",
                          {kTime, kTemperature, kViscosity},
                          {{{1, 3, 5, 7}, {280, 290, 300, 295}, {2, 4, 8, 16}}}});
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 160, 0),
                 orange = RGB(255, 128, 0);
  k_ZoGraphBeschFlop d;
  axes(d, 2);
  d.DefaultAxisColor(1);
  d.SetAxis(1, 0, kTime, 0, 0, 0, 0.0, 10.0, int(green), true);
  d.SetAxis(2, 0, kTemperature, 0, 0, 0, 0.0, 100.0, 0, true);
  d.SetAxis(2, 1, kViscosity, 1, 0, 0, 0.5, 1000.0, 0, true);
  d.InsertCurve(curve(kTime, kTemperature, 1, red));
  d.InsertCurve(curve(kTime, kViscosity, 2, blue));
  d.m_nGridX = 1;
  d.m_nGridYAxis = 2;
  d.m_bMinorGridY = true;
  d.m_GridXColor = int32_t(orange);
  d.m_nGridStyle = 0;
  d.SetGraphTitle("Flow curve");
  k_TextDef titleStyle, note;
  titleStyle.m_FontName = "Arial";
  titleStyle.m_nFontSize = 16;
  note.m_Text = "Sample 7";
  note.m_FontName = "Arial";
  note.m_X = 0.5f;
  note.m_Y = 0.5f;
  note.m_nFontSize = 12;
  d.m_Texts.insert(titleStyle);
  d.m_Texts.insert(note);
  uint16_t h = open({first, second}, d, true);

  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
    // Slots: curve c of file f is nCurves * f + c; identifiers in build order.
    EXPECT_EQ(tagsOf(frame), (std::vector<int32_t>{0, 1, 2, 3}));
    std::vector<int32_t> counts;
    for (k_Kurve* c : curvesOf(frame)) counts.push_back(c->GetData()->GetCount());
    EXPECT_EQ(counts, (std::vector<int32_t>{5, 5, 4, 4}));
    const std::vector<double> celsius = values(view.m_pYData[2]);
    ASSERT_EQ(celsius.size(), 4u);
    EXPECT_NEAR(celsius[0], 280 - 273.15, 1e-4);  // converted into the current unit
    EXPECT_NEAR(celsius[3], 295 - 273.15, 1e-4);
    for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(view.m_bDataSetShown[slot]) << slot;
    EXPECT_EQ(frame.FindCurve(1)->GetYAxis()->GetKind(), 2);

    k_Achse* x = frame.FindAxis(0);
    k_Achse* y1 = frame.FindAxis(1);
    k_Achse* y2 = frame.FindAxis(2);
    ASSERT_TRUE(x && y1 && y2);
    EXPECT_EQ(x->scaleType, 0);
    EXPECT_EQ(y2->scaleType, 1);
    EXPECT_EQ(frame.FindAxis(3), nullptr);
    EXPECT_DOUBLE_EQ(x->frameLow, 0.0);
    EXPECT_DOUBLE_EQ(x->frameHigh, 10.0);
    EXPECT_DOUBLE_EQ(y1->frameHigh, 100.0);
    EXPECT_DOUBLE_EQ(y2->frameLow, 0.5);
    EXPECT_DOUBLE_EQ(y2->frameHigh, 1000.0);
    EXPECT_EQ(x->GetGrid()->gridKind, 0);
    EXPECT_EQ(y2->GetGrid()->gridKind, 2);
    EXPECT_EQ(y1->GetGrid()->gridKind, 80);  // no grid asked for Y1

    EXPECT_EQ(x->GetTitle()->text, symbol(kTime) + " " + UnitGetUnitTextEx(kTime));
    EXPECT_EQ(y1->GetTitle()->text, symbol(kTemperature) + " " + UnitGetUnitTextEx(kTemperature));
    EXPECT_EQ(y2->GetTitle()->text, symbol(kViscosity) + " " + UnitGetUnitTextEx(kViscosity));

    k_Legend* legend = legendOf(frame);
    ASSERT_NE(legend, nullptr);
    const std::string a = curveName(kTemperature, kTime), b = curveName(kViscosity, kTime);
    EXPECT_EQ(legendNames(legend, 5), (std::vector<std::string>{a, b, a, b, ""}));
    EXPECT_STREQ(legend->names[0], "first");
    EXPECT_STREQ(legend->names[1], "second");
    EXPECT_EQ(legend->values[0], 0);
    EXPECT_EQ(legend->values[1], 2);

    std::vector<std::string> texts = textsOf(frame);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Flow curve");
    EXPECT_EQ(texts[2], "Sample 7");
  });

  // The curves in their colours; the X grid crosses the upper half of the
  // plot in its own colour, not its axis's.
  HWND w = graphWindow(h);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(testing_ui::waitUntil([&] {
    return countPixels(w, red) > 50 && countPixels(w, blue) > 50 &&
           countPixels(w, orange, true) > 50 && countPixels(w, green, true) == 0;
  })) << "red "
      << countPixels(w, red) << " blue " << countPixels(w, blue) << " grid "
      << countPixels(w, orange, true) << " axis colour above the axis "
      << countPixels(w, green, true);
}

// The file definition's range leaves a segment out and its filter thins the
// values; neither touches the other file.
TEST_F(GraphView, FileDefinitionsLeaveOutSegmentsAndFilter) {
  uint16_t first =
      file({"first",
            {kTime, kTemperature},
            {{{1, 2, 3}, {300, 301, 302}}, {{4, 5, 6, 7, 8}, {303, 304, 305, 306, 307}}}});
  uint16_t second = file(
      {"second", {kTime, kTemperature}, {{{1, 2, 3, 4, 5, 6}, {300, 300, 300, 300, 300, 300}}}});
  k_ZoGraphBeschFlop d;
  axes(d, 1);
  k_Curve c = curve(kTime, kTemperature, 1);
  c.m_FileDefs[0].m_Range.LeaveOut(0);
  c.m_FileDefs[1].m_Filter = ZoFilter(ZoFilterLin, 2, 0);
  d.InsertCurve(c);
  uint16_t h = open({first, second}, d);
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
    EXPECT_EQ(values(view.m_pXData[0]), (std::vector<double>{4, 5, 6, 7, 8}));
    EXPECT_EQ(values(view.m_pXData[1]), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(curvesOf(frame).size(), 2u);
  });
}

// A curve without data takes an identifier but makes no curve and no legend
// entry; a curve that leaves the file out takes no identifier for it.
TEST_F(GraphView, IdentifiersOfCurvesWithoutData) {
  uint16_t first = smallFile("first");
  k_ZoGraphBeschFlop d;
  axes(d, 1);
  k_Curve onlySecond = curve(kTime, kTemperature, 1);
  onlySecond.m_dwFileMask = 0x2;
  d.InsertCurve(curve(kTime, kTemperature, 1));
  d.InsertCurve(curve(kTime, kViscosity, 1));  // the file has no viscosity
  d.InsertCurve(onlySecond);
  d.InsertCurve(curve(kTime, kTemperature, 1));
  uint16_t h = open({first}, d);
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
    EXPECT_EQ(tagsOf(frame), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(view.m_nCurveCount, 3);
    EXPECT_EQ(view.m_nDataSetCount, 2);
    EXPECT_STREQ(view.m_szFileLegend[0], "first");
  });
}

// A curve the frame refuses (its axis pair does not exist) gets no legend
// entry: the names stay in step with the curves shown.
TEST_F(GraphView, RefusedCurveGetsNoLegendEntry) {
  uint16_t first = smallFile("C:\\data\\first.mes");
  k_ZoGraphBeschFlop d;
  axes(d, 3);
  d.InsertCurve(curve(kTime, kTemperature, 3, 0, 2));  // X axis 2: no axis is made for it
  d.InsertCurve(curve(kTime, kTemperature, 1));
  uint16_t h = open({first}, d, true);
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
    EXPECT_FALSE(view.m_bDataSetShown[0]);
    EXPECT_TRUE(view.m_bDataSetShown[1]);
    EXPECT_EQ(tagsOf(frame), (std::vector<int32_t>{1}));
    k_Legend* legend = legendOf(frame);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legendNames(legend, 2),
              (std::vector<std::string>{curveName(kTemperature, kTime), ""}));
    EXPECT_STREQ(legend->names[0], "first");
    EXPECT_EQ(legend->values[0], 0);
  });
}

// 31 files and 59 slots are drawn; 32 files or 60 slots draw no curve, read
// no values and show their box, which does not hold up the worker: the build
// has finished before anyone answers it.
TEST_F(GraphView, FileAndSlotLimits) {
  struct Case {
    int files, curves;
    const char* box;  // null: accepted
  } cases[] = {
      {31, 1, nullptr},
      {32, 1, "Max-File-Number is passed over"},
      {1, 59, nullptr},
      {6, 10, "Max-Curve-Number is passed over"},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> files;
    for (int f = 0; f < c.files; ++f) files.push_back(smallFile("f" + std::to_string(f)));
    k_ZoGraphBeschFlop d;
    axes(d, 1);
    for (int k = 0; k < c.curves; ++k) d.InsertCurve(curve(kTime, kTemperature, 1));
    uint16_t h = open(files, d);
    withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
      const size_t slots = size_t(c.files * c.curves);
      EXPECT_EQ(curvesOf(frame).size(), c.box ? 0u : slots) << c.files << "x" << c.curves;
      int loaded = 0;
      for (size_t s = 0; s < slots; ++s) loaded += view.m_pXData[s].GetCount() > 0;
      EXPECT_EQ(loaded, c.box ? 0 : int(slots)) << c.files << "x" << c.curves;
    });
    testing_ui::MessageBoxWatcher boxes;
    if (c.box) {
      ASSERT_TRUE(boxes.waitFor(1)) << c.files << "x" << c.curves;
      EXPECT_EQ(boxes.seen()[0].text, c.box);
      EXPECT_EQ(boxes.seen()[0].caption, "");
    } else {
      EXPECT_TRUE(boxes.seen().empty()) << c.files << "x" << c.curves;
    }
    VisClose(h);
    views.pop_back();
  }
}

// More X than Y axes builds nothing and shows no box; the next definition
// with as many Y as X axes builds the graph.
TEST_F(GraphView, MoreXThanYAxesBuildsNothing) {
  testing_ui::MessageBoxWatcher boxes;
  uint16_t first = smallFile("first");
  k_ZoGraphBeschFlop d;
  d.SetNumberOfAxis(1, 2);
  d.SetNumberOfAxis(2, 1);
  d.InsertCurve(curve(kTime, kTemperature, 1));
  uint16_t h = open({first}, d, true);
  withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
    EXPECT_EQ(frame.CurveList, nullptr);
    EXPECT_EQ(frame.AxisPairList, nullptr);
    EXPECT_EQ(frame.GetTextObjects(), nullptr);
  });
  d.SetNumberOfAxis(1, 1);
  ASSERT_TRUE(VisSetDefinition(h, &d, true, true));
  EXPECT_TRUE(testing_ui::waitUntil([&] {
    size_t n = 0;
    withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) { n = curvesOf(frame).size(); });
    return n == 1;
  }));
  EXPECT_TRUE(boxes.seen().empty());
}

// With the stored zoom in use, Y axis y takes the zoom range stored for it
// (Y1 and Y4 are the ends of the table) and every axis scales by hand.
TEST_F(GraphView, StoredZoomRangesOfY1AndY4) {
  uint16_t first = smallFile("first");
  k_ZoGraphBeschFlop d;
  axes(d, 4);
  d.InsertCurve(curve(kTime, kTemperature, 1));
  d.InsertCurve(curve(kTime, kTemperature, 4));
  d.SetZoomAxesRange(1, 0, 1.5f, 2.5f);
  d.SetZoomAxesRange(2, 0, 10.0f, 20.0f);
  d.SetZoomAxesRange(2, 1, 30.0f, 40.0f);
  d.SetZoomAxesRange(2, 2, 50.0f, 60.0f);
  d.SetZoomAxesRange(2, 3, 70.0f, 80.0f);
  uint16_t h = open({first}, d, true);
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D&) { view.m_bUseZoomRange = true; });
  ASSERT_TRUE(VisSetDefinition(h, &d, true, true));
  EXPECT_TRUE(testing_ui::waitUntil([&] {
    bool zoomed = false;
    withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
      k_Achse* y1 = frame.FindAxis(1);
      k_Achse* y4 = frame.FindAxis(4);
      zoomed = y1 && y4 && y1->frameLow == 10.0 && y1->frameHigh == 20.0 && y4->frameLow == 70.0 &&
               y4->frameHigh == 80.0;
    });
    return zoomed;
  }));
  withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
    EXPECT_DOUBLE_EQ(frame.FindAxis(0)->frameLow, 1.5);
    EXPECT_DOUBLE_EQ(frame.FindAxis(0)->frameHigh, 2.5);
    for (int axis : {0, 1, 4}) EXPECT_EQ(frame.FindAxis(axis)->axisNumber, 0) << axis;
  });
}

// Axis titles: a symbol once per title, the time axis without unit, short
// titles, and the connected left titles.
TEST_F(GraphView, AxisTitles) {
  uint16_t first =
      file({"first", {kTime, kTemperature, kViscosity}, {{{1, 2}, {300, 301}, {5, 6}}}});
  k_ZoGraphBeschFlop d;
  axes(d, 3);
  d.SetAxis(1, 0, kTime, 0, 3, 1, 0, 10, 0, true);  // time notation
  d.InsertCurve(curve(kTime, kTemperature, 1));
  d.InsertCurve(curve(kTime, kViscosity, 1));
  d.InsertCurve(curve(kTime, kViscosity, 3));
  d.m_bConnectLeft = 1;
  uint16_t h = open({first}, d);
  const std::string t = symbol(kTemperature) + " " + UnitGetUnitTextEx(kTemperature);
  const std::string eta = symbol(kViscosity) + " " + UnitGetUnitTextEx(kViscosity);
  withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
    EXPECT_EQ(frame.FindAxis(0)->GetTitle()->text, symbol(kTime) + " ");
    EXPECT_EQ(frame.FindAxis(1)->GetTitle()->text, t + "," + eta + "  |  " + eta);
    EXPECT_EQ(frame.FindAxis(3)->GetTitle()->text, "");
  });
  // No curve: every title reads "none".
  d.m_Curves.clearAndDestroy();
  d.m_bConnectLeft = 0;
  d.SetNumberOfAxis(2, 1);
  ASSERT_TRUE(VisSetDefinition(h, &d, true, true));
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
    EXPECT_EQ(frame.CurveList, nullptr);
    EXPECT_STREQ(view.m_szXAxisText[0], LangGetText("none", 1));
  });
}

// The version line is made even when it is off (a blank), two points larger
// when the version text has a line break; an empty title shows two blanks.
TEST_F(GraphView, VersionLineAndEmptyTitle) {
  const std::string savedVersion = VersionText;
  VersionText = "Kandor 4.2\nlab 3";
  uint16_t first = smallFile("first");
  struct Case {
    bool shown;
    const char* text;
  } cases[] = {{true, "Kandor 4.2\nlab 3"}, {false, " "}};
  for (const Case& c : cases) {
    k_ZoGraphBeschFlop d;
    axes(d, 1);
    d.InsertCurve(curve(kTime, kTemperature, 1));
    d.m_bShowVersionLine = c.shown;
    d.m_nTextScaleMode = 8;
    uint16_t h = open({first}, d);
    withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
      std::vector<std::string> texts = textsOf(frame);
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[0], c.text);
      EXPECT_EQ(texts[1], "  ");
      auto* version =
          static_cast<k_Text*>(static_cast<k_GrafikObjekt*>(frame.GetTextObjects()->object));
      EXPECT_EQ(version->fontSize, 14);
    });
    VisClose(h);
    views.pop_back();
  }
  VersionText = savedVersion;
}

// Texts moved or edited in the window go back into both descriptors: the
// title into the title, every text from the title on into the definitions.
TEST_F(GraphView, TextsGoBackIntoBothDescriptors) {
  uint16_t first = smallFile("first");
  k_ZoGraphBeschFlop d;
  axes(d, 2);
  d.InsertCurve(curve(kTime, kTemperature, 1));
  d.InsertCurve(curve(kTime, kTemperature, 2));
  d.SetGraphTitle("Before");
  k_TextDef titleStyle, onAxis;
  titleStyle.m_FontName = "Arial";
  titleStyle.m_nFontSize = 18;
  onAxis.m_Text = "on Y2";
  onAxis.m_FontName = "Arial";
  onAxis.m_X = 2.0f;
  onAxis.m_Y = 15.0f;
  onAxis.m_nTextValue1 = 0;
  onAxis.m_nTextValue2 = 2;
  d.m_Texts.insert(titleStyle);
  d.m_Texts.insert(onAxis);
  uint16_t h = open({first}, d, true);
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
    for (auto* n = frame.GetTextObjects(); n; n = n->next) {
      auto* t = static_cast<k_Text*>(static_cast<k_GrafikObjekt*>(n->object));
      if (t->tag == 1) t->text = "After";
    }
    ASSERT_TRUE(view.StoreTextObjects());
    for (k_ZoGraphBeschFlop* g : {view.GraphData(), view.GraphDataRef()}) {
      EXPECT_STREQ(g->m_GraphTitle.data(), "After");
      ASSERT_EQ(g->m_Texts.entries(), 2u);
      EXPECT_STREQ(g->m_Texts[0].m_Text.data(), "After");
      EXPECT_EQ(g->m_Texts[0].m_nFontSize, 18);
      EXPECT_STREQ(g->m_Texts[1].m_Text.data(), "on Y2");
      EXPECT_EQ(g->m_Texts[1].m_nTextMode, 1);
      EXPECT_EQ(g->m_Texts[1].m_nTextValue2, 2);
      EXPECT_FLOAT_EQ(g->m_Texts[1].m_Y, 15.0f);
    }
  });
}

// The curve symbols as the layout page stores them (the symbol list's index and the fill 0
// filled, 1 empty, 2 empty with a dot), each drawn in the window: the shape is read from the
// pixels round a point, not from the values handed on.
TEST_F(GraphView, CurveSymbolsAndFillsDrawTheShapesTheLayoutNames) {
  // Thirty curves, one per symbol and fill, each on a segment of its own with one point: six
  // to a row at x 1..6, five rows at 10, 25, .. 70 degrees C.
  const COLORREF symbolColour = RGB(0, 170, 60), lineColour = RGB(20, 20, 200);
  auto placeOf = [](int c) { return std::make_pair(1.0 + c % 6, 10.0 + 15.0 * (c / 6)); };
  FileContent content{"symbols", {kTime, kTemperature}, {}};
  k_ZoGraphBeschFlop d;
  axes(d, 1);
  d.SetAxis(1, 0, kTime, 0, 0, 0, 0.0, 7.0, 0, true);
  d.SetAxis(2, 0, kTemperature, 0, 0, 0, 0.0, 85.0, 0, true);
  d.m_bShowLegend = false;
  for (int16_t c = 0; c < 30; ++c) {
    const auto [x, celsius] = placeOf(c);
    content.segments.push_back({{float(x)}, {float(celsius + 273.15)}});
    k_Curve k = curve(kTime, kTemperature, 1);
    for (int16_t other = 0; other < 30; ++other)
      if (other != c) k.m_FileDefs[0].m_Range.LeaveOut(other);
    for (k_FileDef& def : k.m_FileDefs) {
      def.m_Style.m_nStyle1 = int16_t(c / 3);  // the symbol list's index
      def.m_Style.m_nStyle3 = int16_t(c % 3);  // filled, empty, empty with a dot
      def.m_Style.m_nStyle2 = 20;
      def.m_Style.m_Color2 = int32_t(symbolColour);
      def.m_Style.m_Color1 = int32_t(lineColour);
      def.m_Style.m_bSameColor = 0;
      def.m_Style.m_nStyle4 = 5;  // no line
    }
    d.InsertCurve(k);
  }
  uint16_t h = open({file(content)}, d, true);

  // Offsets from a point's centre (symbol size 20: ten pixels to each side) where the symbol
  // colour is looked for: centre, top, bottom, left, right, the corners (upper left, upper
  // right, lower left, lower right), the upper right diagonal at 7/7, and 4 below the centre.
  const POINT where[] = {{0, 0},    {0, -10},  {0, 10},  {-10, 0}, {10, 0}, {-10, -10},
                         {10, -10}, {-10, 10}, {10, 10}, {7, -7},  {0, 4}};
  // What each shape shows there: 1 the colour, 0 not, - either; for the outlined shapes the
  // centre and the inner point come from the fill.
  struct Shape {
    const char* name;
    const char* seen;
    bool outlined;
  } shapes[] = {
      {"none", "00000000000", false},     {"cross", "10000111110", false},
      {"triangle", "-110000110-", true},  {"triangle down", "-11001100--", true},
      {"rectangle", "-11111111--", true}, {"plus", "11111000001", false},
      {"asterisk", "11111000011", false}, {"diamond", "-111100000-", true},
      {"circle", "-111100001-", true},    {"point", "1000000000-", false},
  };
  // Centre and inner point of an outlined shape: filled, empty, empty with a dot.
  const char* fills[] = {"11", "00", "10"};

  HWND w = graphWindow(h);
  ASSERT_NE(w, nullptr);
  HWND frameWindow = nullptr;
  withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) { frameWindow = frame.GetHandle(); });
  ASSERT_TRUE(testing_ui::waitUntil([&] { return painted(frameWindow); }));
  Screenshot shot = windowPaint(h, w);
  for (int c = 0; c < 30; ++c) {
    const Shape& shape = shapes[c / 3];
    SCOPED_TRACE(std::string(shape.name) + " fill " + std::to_string(c % 3));
    POINT centre{0, 0};
    withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
      auto [x, y] = placeOf(c);
      ASSERT_TRUE(frame.FindCurve(c) && frame.m_pGraph->ValueToDevice(x, y, frame.FindCurve(c)));
      centre = POINT{LONG(std::lround(x)), LONG(std::lround(y))};
    });
    std::string seen;
    for (const POINT& p : where)
      seen += shot.colourNear(centre.x + p.x, centre.y + p.y, symbolColour) ? '1' : '0';
    std::string want = shape.seen;
    if (shape.outlined) want[0] = fills[c % 3][0], want[10] = fills[c % 3][1];
    for (size_t i = 0; i < want.size(); ++i)
      if (want[i] != '-')
        EXPECT_EQ(seen[i], want[i]) << "at " << where[i].x << "," << where[i].y << ": " << seen;
  }
}

// A fixed range gets the step of the rounding rule, as an automatic one does: 0..10 in steps
// of 2, 0..100 in steps of 20, in the chart that draws the ticks and grid lines.
TEST_F(GraphView, FixedRangesTickByTheRoundedStep) {
  uint16_t first = smallFile("ticks");
  k_ZoGraphBeschFlop d;
  axes(d, 1);
  d.SetAxis(1, 0, kTime, 0, 0, 0, 0.0, 10.0, 0, true);
  d.SetAxis(2, 0, kTemperature, 0, 0, 0, 0.0, 100.0, 0, true);
  d.InsertCurve(curve(kTime, kTemperature, 1));
  uint16_t h = open({first}, d, true);
  double xStep = 0, yStep = 0;
  EXPECT_TRUE(testing_ui::waitUntil([&] {
    withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
      int a = 0, b = 0;
      k_Achse* x = frame.FindAxis(0);
      k_Achse* y = frame.FindAxis(1);
      if (!x || !y || !x->GetHandle() || !y->GetHandle()) return;
      WGGetAxisTicks(x->GetGraph(), x->GetHandle(), &xStep, &a, &b);
      WGGetAxisTicks(y->GetGraph(), y->GetHandle(), &yStep, &a, &b);
    });
    return xStep == 2 && yStep == 20;
  })) << "x step "
      << xStep << ", y step " << yStep;
  // The labels the user reads: every second value of 0..10.
  HENHMETAFILE emf = nullptr;
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D&) { emf = view.GetCurrentEnhMetaFile(); });
  ASSERT_NE(emf, nullptr);
  std::vector<std::string> texts = metafileTexts(emf);
  DeleteEnhMetaFile(emf);
  for (const char* label : {"2", "4", "6", "8", "20", "40", "60", "80"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
}

// A time-format axis labels its ticks as hours, minutes and seconds, and its title leaves out
// the unit.
TEST_F(GraphView, TimeFormatAxisLabelsHoursMinutesSeconds) {
  uint16_t first =
      file({"time", {kTime, kTemperature}, {{{0, 1800, 3600, 7200}, {300, 310, 320, 330}}}});
  k_ZoGraphBeschFlop d;
  axes(d, 1);
  d.SetAxis(1, 0, kTime, 0, 3, 0, 0.0, 7200.0, 0, true);
  d.InsertCurve(curve(kTime, kTemperature, 1));
  uint16_t h = open({first}, d, true);
  // The axes are made at the first paint.
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    bool made = false;
    withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) {
      made = frame.FindAxis(0) && frame.FindAxis(0)->GetHandle() && painted(frame.GetHandle());
    });
    return made;
  }));
  HENHMETAFILE emf = nullptr;
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D& frame) {
    EXPECT_EQ(frame.FindAxis(0)->GetTitle()->text, symbol(kTime) + " ");
    emf = view.GetCurrentEnhMetaFile();
  });
  ASSERT_NE(emf, nullptr);
  std::vector<std::string> texts = metafileTexts(emf);
  DeleteEnhMetaFile(emf);
  // 0..7200 s in steps of 1000 s.
  for (const char* label : {"00:00:00", "00:16:40", "00:33:20", "01:06:40", "01:56:40"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "1000"), texts.end());
}

// A new view shows its layout's plot area and both colours on its first paint, without a
// rebuild: the plot colour inside the plot area, the frame-area colour round it; the same in
// the picture of the view's window size (code 1503, drawn without the export settings).
TEST_F(GraphView, FirstOpenShowsTheLayoutsPlotAreaAndBothColours) {
  uint16_t first = smallFile("first open");
  const COLORREF plot = RGB(200, 230, 255), frameArea = RGB(255, 220, 180);
  k_ZoGraphBeschFlop d;
  axes(d, 1);
  d.InsertCurve(curve(kTime, kTemperature, 1));
  d.DefaultGrafColor(1);
  d.m_GrafColor = int32_t(plot);
  d.m_GrafWinColor = int32_t(frameArea);
  d.m_MarginLeft = 0.30f, d.m_MarginTop = 0.20f, d.m_MarginRight = 0.10f, d.m_MarginBelow = 0.25f;
  uint16_t h = open({first}, d, true);
  HWND w = graphWindow(h);
  ASSERT_NE(w, nullptr);
  HWND frameWindow = nullptr;
  withGraph(h, [&](k_VisGraph2D&, k_GraphWin2D& frame) { frameWindow = frame.GetHandle(); });
  ASSERT_TRUE(testing_ui::waitUntil([&] { return painted(frameWindow); }));
  // Where a colour starts and ends along a row or a column of the window.
  auto span = [](const Screenshot& s, COLORREF c, bool row, int at, int& from, int& to) {
    from = -1, to = -1;
    const int n = row ? s.width : s.height;
    for (int i = 0; i < n; ++i)
      if ((row ? s.at(i, at) : s.at(at, i)) == c) {
        if (from < 0) from = i;
        to = i;
      }
  };
  Screenshot shot = windowPaint(h, w);
  ASSERT_GT(shot.width, 100);
  EXPECT_EQ(shot.at(2, 2), frameArea);
  EXPECT_EQ(shot.at(shot.width - 3, shot.height - 3), frameArea);
  int from = 0, to = 0;
  span(shot, plot, true, int(shot.height * 0.5), from, to);
  EXPECT_NEAR(from, 0.30 * shot.width, 3);
  EXPECT_NEAR(to, 0.90 * shot.width, 3);
  span(shot, plot, false, int(shot.width * 0.6), from, to);
  EXPECT_NEAR(from, 0.20 * shot.height, 3);
  EXPECT_NEAR(to, 0.75 * shot.height, 3);

  // The picture of the window's size: both colours, the plot colour in its area.
  WGMetaFileRecord* record = nullptr;
  withGraph(h, [&](k_VisGraph2D& view, k_GraphWin2D&) { record = view.MakeGraphMetaFile(1503); });
  ASSERT_NE(record, nullptr);
  auto emf = static_cast<HENHMETAFILE>(record->metafile);
  ASSERT_NE(emf, nullptr);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, shot.width, shot.height);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, shot.width, shot.height};
  PlayEnhMetaFile(mem, emf, &all);
  EXPECT_EQ(GetPixel(mem, 2, 2), frameArea);
  EXPECT_EQ(GetPixel(mem, int(shot.width * 0.6), int(shot.height * 0.5)), plot);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  DeleteEnhMetaFile(emf);
  HGLOBAL block = record->block;
  GlobalUnlock(block);
  GlobalFree(block);
}

// ---- operations on a view object without its window --------------------------------------

class GraphObject : public ::testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<k_VisGraph2D>(new uint16_t[1]{0}, nullptr, nullptr, 9, "object");
  }
  std::unique_ptr<k_VisGraph2D> view;
};

TEST_F(GraphObject, PrintRunAsksForOnePageAndTheViewStaysReady) {
  for (int run = 0; run < 2; ++run) {
    EXPECT_TRUE(view->HasPage(1));
    EXPECT_EQ(view->m_nStatus, 1);
    EXPECT_FALSE(view->HasPage(2));
    EXPECT_EQ(view->m_nStatus, 1);
  }
}

// The three selectors take colours and grid from the descriptor, from built-in
// values or from the descriptor last shown.
TEST_F(GraphObject, CopyDataSelectors) {
  k_ZoGraphBeschFlop& last = *view->GraphDataRef();
  last.m_GrafColor = 0x111111;
  last.m_GrafWinColor = 0x222222;
  last.m_nNumYAxes = 1;
  last.m_YAxis[0].m_Color = 0x333333;
  last.m_nGridX = 1;
  last.m_GridXColor = 0x444444;
  struct Case {
    int graf, axis, grid;
    int32_t grafColor, y1Color, y2Color, gridX, gridXColor;
  } cases[] = {
      {-1, -1, -1, 0xC0C0C0, 0, 0, 0, 0xFFFFFF},
      {0, 0, 0, 0x111111, 0x333333, 0, 1, 0x444444},
      {1, 1, 1, 0x555555, 0x666666, 0x777777, 0, 0x888888},
  };
  for (const Case& c : cases) {
    k_ZoGraphBeschFlop n;
    n.SetNumberOfAxis(1, 1);
    n.SetNumberOfAxis(2, 2);
    n.DefaultGrafColor(c.graf);
    n.DefaultAxisColor(c.axis);
    n.DefaultGrid(c.grid);
    n.m_GrafColor = n.m_GrafWinColor = 0x555555;
    n.m_YAxis[0].m_Color = 0x666666;
    n.m_YAxis[1].m_Color = 0x777777;
    n.m_nGridX = 0;
    n.m_GridXColor = 0x888888;
    ASSERT_TRUE(view->CopyData(&n));
    const k_ZoGraphBeschFlop& d = *view->GraphData();
    EXPECT_EQ(d.m_GrafColor, c.grafColor) << c.graf;
    EXPECT_EQ(d.m_YAxis[0].m_Color, c.y1Color) << c.axis;
    EXPECT_EQ(d.m_YAxis[1].m_Color, c.y2Color) << c.axis;
    EXPECT_EQ(d.m_nGridX, c.gridX) << c.grid;
    EXPECT_EQ(d.m_GridXColor, c.gridXColor) << c.grid;
  }
}

// The axis number comes from the host: only X (0) and Y 1..4 are changed.
TEST_F(GraphObject, SetAxisRangeChangesOnlyAxesThatExist) {
  EXPECT_TRUE(view->SetAxisRange(2, 1, 0, 0.5, 50, 1));
  EXPECT_TRUE(view->SetAxisRange(0, 0, 0, -1, 1, 3));
  for (k_ZoGraphBeschFlop* d : {view->GraphData(), view->GraphDataRef()}) {
    const t_AxisDef& y2 = d->m_YAxis[1];
    EXPECT_EQ(y2.m_nScaleType, 1);
    EXPECT_EQ(y2.m_nScaleMode, 0);
    EXPECT_DOUBLE_EQ(y2.m_Max, 50);
    EXPECT_EQ(y2.m_nNotation, 1);
    EXPECT_EQ(d->m_XAxis[0].m_nNotation, 3);
    EXPECT_DOUBLE_EQ(d->m_XAxis[0].m_Min, -1);
  }
  k_ZoGraphBeschFlop before(*view->GraphData());
  for (double axis : {5.0, -1.0, 1e9, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_FALSE(view->SetAxisRange(axis, 1, 1, 7, 8, 1)) << axis;
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(view->GraphData()->m_YAxis[k].m_Max, before.m_YAxis[k].m_Max);
}

TEST_F(GraphObject, CurveNamesAreCutAndBounded) {
  k_ZoGraphBeschFlop d;
  ASSERT_TRUE(view->AllocDataArrays(&d));
  const std::string longName(50, 'n');
  EXPECT_TRUE(view->SetCurveName(59, longName.c_str()));
  EXPECT_EQ(std::string(view->m_pCurveNames + 42 * 59), std::string(40, 'n'));
  EXPECT_FALSE(view->SetCurveName(60, "beyond"));
  EXPECT_FALSE(view->SetCurveName(-1, "before"));
}

}  // namespace
