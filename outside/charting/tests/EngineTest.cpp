#include "Pictures.h"
#include "TestHost.h"
#include <testing/PdfPrinter.h>

#include <charting/ScaleMap.h>
#include <gtest/gtest.h>
#include <testing/UiDriver.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace testpic;
using testhost::Window;

const COLORREF kRed = RGB(255, 0, 0);

// One window for the whole program: a graph with an X axis 0..100, a Y axis 0..10, a curve
// y = x / 10 in red, and a NaN in the middle of a second curve.
struct Scene {
  Window w;
  int xAxis = 0, yAxis = 0, curve = 0, gapCurve = 0, text = 0, dataSet = 0, gapSet = 0;
  std::vector<double> xs, ys, gx, gy;
  bool open() {
    for (int i = 0; i <= 100; ++i) {
      xs.push_back(i);
      ys.push_back(i / 10.0);
    }
    gx = {10, 20, 30, 40, 50};
    gy = {9, 9, std::nan(""), 9, 9};
    dataSet = WGDefineDataSetPtr("line", xs.data(), ys.data(), int(xs.size()));
    gapSet = WGDefineDataSetPtr("gap", gx.data(), gy.data(), int(gx.size()));
    return w.open(600, 400, "Engine test page", [this](WGGraphDesc* g, HDC dc) {
      WGSetPlotArea(g, dc, 0.1, 0.1, 0.9, 0.9, 7);
      WGScalePlotArea(g, 0, 0, 100, 10);
      WGSetLineStyle(g, dc, 0, 1, 0);
      xAxis = WGDrawXAxis(g, dc, 10, 0, 0);
      yAxis = WGDrawYAxis(g, dc, 2, 0, 0);
      WGLabelAxis(g, dc, xAxis, 0, 0, 0, 0, 0);
      WGLabelAxis(g, dc, yAxis, 0, 0, 0, 0, 0);
      WGTitleAxis(g, dc, xAxis, 0, "Shear rate [1/s]");
      WGSetLineStyle(g, dc, 0, 1, 12);
      curve = WGLineMarkerPlot(g, dc, dataSet, 1, 9, 6, 1);
      WGSetLineStyle(g, dc, 0, 1, 2);
      gapCurve = WGLineMarkerPlot(g, dc, gapSet, 1, 0, 6, 1);
      WGSetTextByName(0, "Arial", 10, 0);
      text = WGMultiTextNorm(g, dc, "Engine", 0.5, 0.02, 6, 0);
    });
  }
};

Scene* scene() {
  static Scene* s = [] {
    auto* s = new Scene;
    EXPECT_TRUE(s->open());
    return s;
  }();
  return s;
}

struct EmfRecords {
  std::vector<DWORD> types;
  std::vector<std::vector<POINTL>> polylines;  // EMR_POLYLINE / POLYLINE16 point lists
  SIZEL windowExt{0, 0};                       // logical units of the page
};

int CALLBACK collectEmf(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM lp) {
  auto* out = reinterpret_cast<EmfRecords*>(lp);
  out->types.push_back(rec->iType);
  if (rec->iType == EMR_SETWINDOWEXTEX)
    out->windowExt = reinterpret_cast<const EMRSETWINDOWEXTEX*>(rec)->szlExtent;
  if (rec->iType == EMR_POLYLINE) {
    auto* p = reinterpret_cast<const EMRPOLYLINE*>(rec);
    out->polylines.emplace_back(p->aptl, p->aptl + p->cptl);
  } else if (rec->iType == EMR_POLYLINE16) {
    auto* p = reinterpret_cast<const EMRPOLYLINE16*>(rec);
    std::vector<POINTL> pts;
    for (DWORD i = 0; i < p->cpts; ++i) pts.push_back(POINTL{p->apts[i].x, p->apts[i].y});
    out->polylines.push_back(pts);
  }
  return 1;
}

}  // namespace

// Every kind of object: made with a non-zero id unique in its graph, changed, read back and
// deleted; id 0 and unknown ids are refused without effect.
TEST(Objects, LifecycleOfEveryKind) {
  Scene* s = scene();
  WGGraphDesc* g = s->w.graph;
  HWND gw = WGGetGraphWindow(g);
  HDC dc = GetDC(gw);
  const double px[] = {10, 50, 90}, py[] = {1, 5, 9};
  HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 42 * 60);
  char fileNames[32][256] = {"File"};
  int32_t first[32] = {0};
  struct Made {
    int id, type;
  };
  std::vector<Made> made = {
      {WGMultiText(g, dc, s->xAxis, s->yAxis, "on axes", 50, 5, 0, 0), WG_TEXT},
      {WGMultiTextNorm(g, dc, "norm", 0.2, 0.2, 0, 0), WG_TEXT},
      {WGPolylineX(g, dc, s->xAxis, s->yAxis, px, py, 3, 0, 2, 1, 4, 2, 1, 1, 0, 15), WG_POLYLINE},
      {WGPolylineNormX(g, dc, px, py, 1, 0, 2, 1, 4, 2, 1, 1, 0, 15), WG_POLYLINE},
      {WGAutoLegendX(g, dc, 0.7, 0.1, 0, 1, 0, 15, 0, names, &fileNames[0][0], first), WG_LEGEND},
      {WGEllipse(g, dc, s->xAxis, s->yAxis, 10, 1, 20, 2, 4, 1, 0, 0), WG_ELLIPSE},
      {WGEllipseNorm(g, dc, 0.4, 0.4, 0.42, 0.43, 12, 1, 0, 0), WG_ELLIPSE},
      {WGRectangle(g, dc, s->xAxis, s->yAxis, 60, 6, 70, 8, 0, 2, 1, 0xFFFFFF), WG_RECTANGLE},
      {WGArrow(g, dc, s->xAxis, s->yAxis, 30, 3, 40, 6, 3, 6, 1, 0, 1), WG_ARROW},
      {WGLine(g, dc, s->xAxis, s->yAxis, 0, 0, 100, 10), WG_LINE},
      {WGLineMarkerPlot(g, dc, s->dataSet, 1, 0, 6, 1), WG_CURVE},
      {WGDrawYAxis(g, dc, 10, 0, 0), WG_YAXIS},
  };
  made.push_back({WGLabelAxis(g, dc, made.back().id, 0, 1, 0, 0, 0), WG_LABELS});
  made.push_back({WGTitleAxis(g, dc, made[made.size() - 2].id, 0, "Second"), WG_TITLE});
  ReleaseDC(gw, dc);
  std::set<int> ids = {s->xAxis, s->yAxis, s->curve, s->gapCurve, s->text};
  for (const Made& m : made) {
    EXPECT_GT(m.id, 0) << m.type;
    EXPECT_TRUE(ids.insert(m.id).second) << "duplicate id " << m.id;
    EXPECT_EQ(WGGetObjectType(g, m.id), m.type);
  }
  // Changes and read-back by kind.
  int textId = made[0].id, curveId = made[10].id, axisId = made[11].id, labelsId = made[12].id;
  EXPECT_TRUE(WGChangeFont(g, textId, "Courier New", 14, 900, 700, 1, 0));
  char face[33] = {};
  EXPECT_TRUE(WGGetFontName(g, textId, face));
  EXPECT_STREQ(face, "Courier New");
  EXPECT_EQ(WGGetFontSize(g, textId), 14);
  EXPECT_EQ(WGGetFontOrient(g, textId), 900);
  EXPECT_EQ(WGGetFontWeight(g, textId), 700);
  EXPECT_EQ(WGGetFontItal(g, textId), 1);
  EXPECT_TRUE(WGChangeString(g, textId, "changed", 0));
  EXPECT_TRUE(WGChangeLineColor(g, curveId, 4, 0));
  EXPECT_TRUE(WGChangeLineWidth(g, curveId, 3, 0));
  EXPECT_TRUE(WGChangeLineStyle(g, curveId, 1, 0));
  EXPECT_EQ(WGGetLineColor(g, curveId, 0), 4);
  EXPECT_EQ(WGGetLineWidth(g, curveId, 0), 3);
  EXPECT_EQ(WGGetLineStyle(g, curveId, 0), 1);
  EXPECT_TRUE(WGChangeMarkerType(g, curveId, 2, 8, 0));
  EXPECT_TRUE(WGChangeMarkerColor(g, curveId, 13));
  int type = 0, param = -1, size = 0;
  EXPECT_TRUE(WGGetMarkerType(g, curveId, &type, &param, &size));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(param, 0);
  EXPECT_EQ(size, 8);
  EXPECT_EQ(WGGetMarkerColor(g, curveId), 13);
  EXPECT_TRUE(WGChangePlotType(g, curveId, 4));
  EXPECT_FALSE(WGChangePlotType(g, curveId, 7));
  EXPECT_TRUE(WGChangeAxisRange(g, axisId, 1, 1000, 0));
  EXPECT_TRUE(WGChangeAxisScale(g, axisId, 1, 0));
  EXPECT_TRUE(WGChangeAxisTicks(g, axisId, 5, 2, 1));
  EXPECT_TRUE(WGChangeAxisIntercept(g, axisId, 100, 0));
  double mn = 0, mx = 0, ic = 0, step = 0;
  int a = 0, b = 0;
  EXPECT_TRUE(WGGetAxisRange(g, axisId, &mn, &mx, &ic));
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(mx, 1000);
  EXPECT_EQ(ic, 100);
  EXPECT_EQ(WGGetAxisScale(g, axisId), 1);
  EXPECT_TRUE(WGGetAxisTicks(g, axisId, &step, &a, &b));
  EXPECT_EQ(step, 5);
  EXPECT_EQ(a, 2);
  EXPECT_FALSE(WGChangeAxisRange(g, axisId, 5, 5, 0));  // empty range refused
  EXPECT_FALSE(WGChangeAxisRange(g, axisId, 0, std::nan(""), 0));
  EXPECT_TRUE(WGChangeLabelsFormat(g, labelsId, 0));
  EXPECT_TRUE(WGChangeObjectCoord(g, made[7].id, 50, 5, 60, 6, 0));
  double x1, y1, x2, y2;
  EXPECT_TRUE(WGChangeObjectCoordNorm(g, made[6].id, 0.1, 0.2, 0.3, 0.4, 0));
  EXPECT_TRUE(WGGetObjectCoordNorm(g, made[6].id, &x1, &y1, &x2, &y2));
  EXPECT_DOUBLE_EQ(x1, 0.1);
  EXPECT_DOUBLE_EQ(y2, 0.4);
  EXPECT_TRUE(WGShowObject(g, made[5].id, 0));
  testhost::Pump();

  // Id 0 and unknown ids: refused, nothing changes.
  for (int bad : {0, 99999}) {
    EXPECT_EQ(WGGetObjectType(g, bad), 0);
    EXPECT_FALSE(WGChangeTextColor(g, bad, 4));
    EXPECT_FALSE(WGChangeLineColor(g, bad, 4, 1));
    EXPECT_FALSE(WGChangeAxisRange(g, bad, 0, 1, 1));
    EXPECT_FALSE(WGDeleteObject(g, bad));
    EXPECT_FALSE(WGChangeObjectCoordNorm(g, bad, 0, 0, 1, 1, 1));
  }
  EXPECT_EQ(WGGetLineColor(g, curveId, 0), 4);

  // Deleting: each object once; an axis takes its labels and title with it.
  EXPECT_TRUE(WGDeleteObject(g, axisId));
  EXPECT_EQ(WGGetObjectType(g, labelsId), 0);
  EXPECT_EQ(WGGetObjectType(g, made[13].id), 0);
  for (size_t i = 0; i + 3 < made.size(); ++i) {
    EXPECT_TRUE(WGDeleteObject(g, made[i].id)) << i;
    EXPECT_FALSE(WGDeleteObject(g, made[i].id)) << i;
  }
  GlobalFree(names);
  testhost::Pump();
}

// A curve is bound only to an X axis and a Y axis of its graph; anything else is refused.
TEST(Objects, CurveAxesBinding) {
  Scene* s = scene();
  WGGraphDesc* g = s->w.graph;
  const struct {
    int id, x, y, result;
  } cases[] = {
      {s->curve, s->xAxis, s->yAxis, 1}, {s->curve, s->yAxis, s->xAxis, 0},
      {s->curve, s->xAxis, 9999, 0},     {s->text, s->xAxis, s->yAxis, 0},
      {0, s->xAxis, s->yAxis, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WGConnectCurveAxes(g, c.id, c.x, c.y), c.result) << c.id << " " << c.x << " " << c.y;
  EXPECT_EQ(WGConnectCurveAxes(nullptr, s->curve, s->xAxis, s->yAxis), 0);
}

// A text made on the page is placed in axis values once it is bound to an X and a Y axis.
TEST(Objects, TextAxesBinding) {
  Scene* s = scene();
  WGGraphDesc* g = s->w.graph;
  HDC dc = GetDC(WGGetGraphWindow(g));
  const int text = WGMultiTextNorm(g, dc, "moved", 0.5, 0.5, 0, 0);
  ReleaseDC(WGGetGraphWindow(g), dc);
  ASSERT_NE(text, 0);
  EXPECT_EQ(WGChangeObjectCoord(g, text, 50, 5, 0, 0, 0), 0) << "no axes to place it on";
  EXPECT_EQ(WGConnectObjectAxes(g, text, s->yAxis, s->xAxis), 0);
  EXPECT_EQ(WGConnectObjectAxes(g, s->curve, s->xAxis, s->yAxis), 0);
  ASSERT_EQ(WGConnectObjectAxes(g, text, s->xAxis, s->yAxis), 1);
  ASSERT_EQ(WGChangeObjectCoord(g, text, 25, 7.5, 0, 0, 0), 1);
  // Drawn with its top left corner there: the box of its last paint starts at that point.
  WGRedrawGraph(g, 0);
  testhost::Pump();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_TRUE(WGGetObjectCoordNorm(g, text, &x1, &y1, &x2, &y2));
  EXPECT_NEAR(x1, 0.1 + 0.25 * 0.8, 0.01);
  EXPECT_NEAR(y1, 0.9 - 0.75 * 0.8, 0.01);
  EXPECT_TRUE(WGDeleteObject(g, text));
}

TEST(DataSets, IdsAndBlocks) {
  const double x[] = {1, 2, 3}, y[] = {4, 5, 6};
  int a = WGDefineDataSetPtr("a", x, y, 3);
  int b = WGDefineDataSetPtr("b", x, y, 3);
  EXPECT_GT(a, 0);
  EXPECT_LE(a, 65535);
  EXPECT_NE(a, b);
  HGLOBAL hx = nullptr, hy = nullptr;
  int count = 0;
  ASSERT_TRUE(WGGetDataSetArrays(a, &hx, &hy, &count, nullptr));
  EXPECT_EQ(count, 3);
  auto* px = static_cast<double*>(GlobalLock(hx));
  EXPECT_EQ(px[2], 3);
  GlobalUnlock(hx);
  // A block that holds fewer values than the count is refused.
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 2 * sizeof(double));
  EXPECT_EQ(WGDefineDataSet("short", small, small, 3), 0);
  EXPECT_GT(WGDefineDataSet("ok", small, small, 2), 0);
  GlobalFree(small);
  EXPECT_TRUE(WGFreeDataSet(a, 0));
  EXPECT_FALSE(WGFreeDataSet(a, 0));
  EXPECT_FALSE(WGGetDataSetArrays(a, &hx, &hy, &count, nullptr));
  EXPECT_TRUE(WGFreeDataSet(b, 0));
}

// The curve lies where the library's own conversion puts it; a NaN breaks the line.
TEST(Window, CurveAndGapAtKnownPixels) {
  Scene* s = scene();
  WGGraphDesc* g = s->w.graph;
  HWND gw = WGGetGraphWindow(g);
  WGRedrawGraph(g, 0);
  testhost::Pump();
  for (double v : {15.0, 42.5, 77.0}) {
    int px = 0, py = 0;
    ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(g, s->xAxis, s->yAxis, v, v / 10, &px, &py));
    bool found = false;
    for (int d = -1; d <= 1 && !found; ++d) found = testing_ui::windowPixel(gw, px, py + d) == kRed;
    EXPECT_TRUE(found) << v;
  }
  int px = 0, py = 0;
  ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(g, s->xAxis, s->yAxis, 15, 9, &px, &py));
  EXPECT_EQ(testing_ui::windowPixel(gw, px, py), RGB(0, 128, 0));  // the gap curve before its NaN
  ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(g, s->xAxis, s->yAxis, 30, 9, &px, &py));
  EXPECT_NE(testing_ui::windowPixel(gw, px, py), RGB(0, 128, 0));  // no line across the NaN
  // Conversions both ways agree with each other.
  double vx = 0, vy = 0;
  ASSERT_TRUE(WGDevicePixelsToPhysicalUnits(g, s->xAxis, s->yAxis, px, py, &vx, &vy));
  EXPECT_NEAR(vx, 30, 0.25);
  EXPECT_NEAR(vy, 9, 0.05);
  double nx = 0, ny = 0;
  ASSERT_TRUE(WGPhysicalUnitsToNormalizedUnits(g, s->xAxis, s->yAxis, 0, 0, &nx, &ny));
  EXPECT_NEAR(nx, 0.1, 1e-9);
  EXPECT_NEAR(ny, 0.9, 1e-9);
  ASSERT_TRUE(WGNormalizedUnitsToPhysicalUnits(g, s->xAxis, s->yAxis, 0.9, 0.1, &vx, &vy));
  EXPECT_NEAR(vx, 100, 1e-9);
  EXPECT_NEAR(vy, 10, 1e-9);
}

// A grid is drawn in the line set for it, apart from its axis's line; kind 80 draws none.
TEST(Window, GridInItsOwnLineAndKind80DrawsNone) {
  Scene* s = scene();
  WGGraphDesc* g = s->w.graph;
  HWND gw = WGGetGraphWindow(g);
  const COLORREF lime = RGB(0, 255, 0);
  int px = 0, py = 0, axisX = 0, axisY = 0;
  ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(g, s->xAxis, s->yAxis, 35, 4, &px, &py));
  ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(g, s->xAxis, s->yAxis, 35, 0, &axisX, &axisY));
  auto limeAt = [&] {
    WGRedrawGraph(g, 0);
    testhost::Pump();
    return testing_ui::windowPixel(gw, px, py) == lime;
  };
  HDC dc = GetDC(gw);
  WGSetLineStyle(g, dc, 0, 1, int32_t(lime));
  ASSERT_TRUE(WGDrawGrid(g, s->yAxis, 0));
  WGSetLineStyle(g, dc, 0, 1, 0);
  ReleaseDC(gw, dc);
  EXPECT_TRUE(limeAt()) << "solid grid line at y = 4";
  EXPECT_EQ(testing_ui::windowPixel(gw, axisX, axisY), RGB(0, 0, 0)) << "the axis stays black";
  ASSERT_TRUE(WGDrawGrid(g, s->yAxis, WG_GRID_NONE));
  EXPECT_FALSE(limeAt());
  ASSERT_TRUE(WGToggleGrid(g, s->yAxis, WG_GRID_NONE, 1));
  EXPECT_FALSE(limeAt());
}

TEST(Window, FirstPaintCallbacksOnce) {
  Scene* s = scene();
  for (int i = 0; i < 3; ++i) {
    InvalidateRect(WGGetPageWindow(s->w.page), nullptr, TRUE);
    WGRedrawGraph(s->w.graph, 1);
    testhost::Pump();
  }
  EXPECT_EQ(s->w.pageInits, 1);
  EXPECT_EQ(s->w.graphInits, 1);
}

// The page as an enhanced metafile, in logical units finer than the page's pixels: a curve with
// one point per column keeps every point where the conversion puts it, and the text and axes are
// there.
TEST(Exports, EnhancedMetafileHoldsEveryDistinctColumn) {
  Scene* s = scene();
  WGMetaFileRecord* rec = WGConvertPageToMeta(s->w.page, 2);
  ASSERT_NE(rec, nullptr);
  EXPECT_NE(rec->enhancedExists, 0u);
  auto emf = HENHMETAFILE(rec->metafile);
  EmfRecords out;
  RECT frame{0, 0, 600, 400};
  ASSERT_TRUE(EnumEnhMetaFile(nullptr, emf, collectEmf, &out, &frame));
  EXPECT_EQ(out.types.front(), DWORD(EMR_HEADER));
  EXPECT_EQ(out.types.back(), DWORD(EMR_EOF));
  EXPECT_TRUE(std::count(out.types.begin(), out.types.end(), DWORD(EMR_EXTTEXTOUTW)) +
                  std::count(out.types.begin(), out.types.end(), DWORD(EMR_EXTTEXTOUTA)) >
              3);
  size_t longest = 0;
  std::vector<POINTL> curve;
  for (auto& p : out.polylines)
    if (p.size() > longest) longest = p.size(), curve = p;
  ASSERT_EQ(curve.size(), s->xs.size());  // 101 distinct points, none dropped
  ASSERT_EQ(out.windowExt.cx % 600, 0);
  const int k = out.windowExt.cx / 600;  // logical units per page pixel
  EXPECT_GE(k, 4);
  int px = 0, py = 0;
  ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(s->w.graph, s->xAxis, s->yAxis, 37, 3.7, &px, &py));
  EXPECT_NEAR(curve[37].x, px * k, k);
  EXPECT_NEAR(curve[37].y, py * k, k);
  DeleteEnhMetaFile(emf);
  HGLOBAL block = rec->block;
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(Exports, FilesReadBack) {
  Scene* s = scene();
  std::string emfPath = TempPath("wct_engine.emf"), wmfPath = TempPath("wct_engine.wmf"),
              dibPath = TempPath("wct_engine.dib");
  ASSERT_TRUE(WGSavePageMeta(s->w.page, 2, emfPath.c_str()));
  ASSERT_TRUE(WGSavePageMeta(s->w.page, 0, wmfPath.c_str()));
  ASSERT_TRUE(WGSavePageDIB(s->w.page, 2, dibPath.c_str()));
  HENHMETAFILE emf = GetEnhMetaFileA(emfPath.c_str());
  ASSERT_NE(emf, nullptr);
  DeleteEnhMetaFile(emf);
  HMETAFILE wmf = GetMetaFileA(wmfPath.c_str());
  ASSERT_NE(wmf, nullptr);
  int polylines = 0;
  EnumMetaFile(
      nullptr, wmf,
      [](HDC, HANDLETABLE*, METARECORD* r, int, LPARAM lp) -> int {
        if (r->rdFunction == META_POLYLINE) ++*reinterpret_cast<int*>(lp);
        return 1;
      },
      LPARAM(&polylines));
  DeleteMetaFile(wmf);
  EXPECT_GE(polylines, 2);

  // The DIB file: a 24-bit BMP of the page, the curve in red where the conversion puts it.
  std::ifstream f(dibPath, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  memcpy(&fh, bytes.data(), sizeof fh);
  memcpy(&ih, bytes.data() + sizeof fh, sizeof ih);
  EXPECT_EQ(fh.bfType, 0x4D42);
  EXPECT_EQ(ih.biWidth, 600);
  EXPECT_EQ(ih.biHeight, 400);
  EXPECT_EQ(ih.biBitCount, 24);
  ASSERT_EQ(bytes.size(), fh.bfOffBits + size_t((600 * 3 + 3) & ~3) * 400);
  auto at = [&](int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data()) + fh.bfOffBits +
                             size_t(399 - y) * ((600 * 3 + 3) & ~3) + x * 3;
    return RGB(p[2], p[1], p[0]);
  };
  int px = 0, py = 0;
  ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(s->w.graph, s->xAxis, s->yAxis, 60, 6, &px, &py));
  EXPECT_TRUE(at(px, py) == kRed || at(px, py - 1) == kRed || at(px, py + 1) == kRed);
  EXPECT_EQ(at(px, py - 40), RGB(255, 255, 255));
  DeleteFileA(emfPath.c_str());
  DeleteFileA(wmfPath.c_str());
  DeleteFileA(dibPath.c_str());
}

// A page with a million points: the enhanced metafile holds the curve reduced per column of its
// logical units, a few thousand points, and drawn at twice the page's size it shows what drawing
// every point at that size shows: in each pixel column the same highest and lowest pixel.
TEST(Exports, MillionPointsReducedInMetafileLookExact) {
  const int n = 1000000;
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {  // six slow periods, and noise that every column shows whole
    x[i] = i;
    y[i] = std::sin(i * 3.7e-5) + ((int64_t(i) * 7919) % 101) * 0.002;
  }
  int set = WGDefineDataSetPtr("million", x.data(), y.data(), n);
  Window w;
  int curve = 0, xa = 0, ya = 0;
  ASSERT_TRUE(w.open(400, 300, "Million", [&](WGGraphDesc* g, HDC dc) {
    WGScalePlotArea(g, 0, -1.2, n, 1.3);
    xa = WGDrawXAxis(g, dc, 0, 0, 0);
    ya = WGDrawYAxis(g, dc, 0, 0, 0);
    WGSetLineStyle(g, dc, 0, 1, 12);
    curve = WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
  }));
  ASSERT_GT(curve, 0);
  WGMetaFileRecord* rec = WGConvertPageToMeta(w.page, 2);
  ASSERT_NE(rec, nullptr);
  EmfRecords out;
  RECT frame{0, 0, 400, 300};
  EnumEnhMetaFile(nullptr, HENHMETAFILE(rec->metafile), collectEmf, &out, &frame);
  size_t total = 0;
  for (auto& p : out.polylines) total += p.size();
  EXPECT_LT(total, 4u * 4 * 400);  // at most 4 points per logical column
  EXPECT_GT(total, 400u);
  DeleteEnhMetaFile(HENHMETAFILE(rec->metafile));
  HGLOBAL block = rec->block;
  GlobalUnlock(block);
  GlobalFree(block);

  // At 800 x 600: the metafile played, against every point drawn with GDI where the library's
  // conversion puts it (graph-window units scaled to the bitmap), with the line as wide.
  Picture played = Render(w.page, Device::Emf, 800, 600);
  Picture exact = PaintBitmap(800, 600, [&](HDC dc) {
    std::vector<POINT> pts;
    for (int i = 0; i < n; ++i) {
      double nx = 0, ny = 0;
      WGPhysicalUnitsToNormalizedUnits(w.graph, xa, ya, x[i], y[i], &nx, &ny);
      pts.push_back(POINT{LONG(std::floor(nx * 800 + 0.5)), LONG(std::floor(ny * 600 + 0.5))});
    }
    HPEN pen = CreatePen(PS_SOLID, 2, kRed);  // the page's 1-pixel line at twice the size
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, pts.data(), int(pts.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
  });
  ASSERT_EQ(played.width, 800);
  // Inside the plot (0.2..0.8 x 0.1..0.85 of the graph), away from the axes.
  ColumnSpan a = SpanOf(played, kRed, 165, 62, 635, 508),
             b = SpanOf(exact, kRed, 165, 62, 635, 508);
  // Sub-pixel placement differs (the metafile's units, the scaling of its frame): on a steep
  // flank a quarter pixel moves a column's ends by several rows, so each end must lie within
  // what the exact drawing shows in the column or its neighbours.
  int columns = 0, off = 0;
  for (size_t i = 1; i + 1 < a.top.size(); ++i) {
    if (b.top[i] < 0) continue;
    ++columns;
    auto within = [&](const std::vector<int>& mine, const std::vector<int>& ref) {
      int lo = std::min({ref[i - 1], ref[i], ref[i + 1]}),
          hi = std::max({ref[i - 1], ref[i], ref[i + 1]});
      return mine[i] >= lo - 1 && mine[i] <= hi + 1;
    };
    off += !within(a.top, b.top) || !within(a.bottom, b.bottom);
  }
  EXPECT_GT(columns, 400);
  EXPECT_LE(off, columns / 100) << "of " << columns << " columns";
  w.close();
  WGFreeDataSet(set, 0);
}

// The per-column reduction on a raster device lights exactly the pixels that drawing every
// point lights: the library's DIB of a 200 000-point curve against GDI drawing all of them.
TEST(Exports, ReducedCurveIsExactToThePixel) {
  const int n = 200000;
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    x[size_t(i)] = i;
    y[size_t(i)] = std::sin(i * 0.0002) + 0.3 * std::sin(i * 1.7);
  }
  int set = WGDefineDataSetPtr("reduced", x.data(), y.data(), n);
  Window w;
  int xa = 0, ya = 0;
  ASSERT_TRUE(w.open(500, 300, "Reduction", [&](WGGraphDesc* g, HDC dc) {
    WGScalePlotArea(g, 0, -1.5, n, 1.5);
    xa = WGDrawXAxis(g, dc, 0, 0, 0);
    ya = WGDrawYAxis(g, dc, 0, 0, 0);
    WGSetLineStyle(g, dc, 0, 1, 12);
    WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
  }));
  Picture lib = Render(w.page, Device::Dib, 500, 300);
  ASSERT_EQ(lib.width, 500);

  // Reference: every point through the library's own conversion, drawn with GDI.
  std::vector<POINT> pts;
  for (int i = 0; i < n; ++i) {
    int px = 0, py = 0;
    ASSERT_TRUE(
        WGPhysicalUnitsToDevicePixels(w.graph, xa, ya, x[size_t(i)], y[size_t(i)], &px, &py));
    pts.push_back(POINT{px, py});
  }
  Picture ref = PaintBitmap(lib.width, lib.height, [&](HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polyline(dc, pts.data(), int(pts.size()));
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  });
  int curvePixels = 0, mismatches = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  WGCalcNormToDevice(w.graph, 0.2, 0.1, &x0, &y0);
  WGCalcNormToDevice(w.graph, 0.8, 0.85, &x1, &y1);
  for (int yy = y0 + 1; yy < y1 - 1; ++yy)
    for (int xx = x0 + 1; xx < x1 - 1; ++xx) {
      bool inRef = ref.at(xx, yy) == kRed;
      bool inLib = lib.at(xx, yy) == kRed;
      curvePixels += inRef;
      mismatches += inRef != inLib;
    }
  w.close();
  WGFreeDataSet(set, 0);
  EXPECT_GT(curvePixels, 5000);
  EXPECT_LE(mismatches, 2) << "of " << curvePixels << " curve pixels";
}

// On a logarithmic axis values <= 0 are not drawn: the line breaks there, nothing lands at
// made-up coordinates.
TEST(Exports, LogAxisSkipsValuesAtOrBelowZero) {
  const double x[] = {1, 2, 3, 4, 5, 6}, y[] = {10, -1, 0, 10, 100, 1000};
  int set = WGDefineDataSetPtr("log", x, y, 6);
  Window w;
  ASSERT_TRUE(w.open(300, 200, "Log", [&](WGGraphDesc* g, HDC dc) {
    WGScalePlotArea(g, 0, 1, 7, 1000);
    WGDrawXAxis(g, dc, 0, 0, 0);
    int ya = WGDrawYAxis(g, dc, 0, 0, 0);
    WGChangeAxisScale(g, ya, 1, 0);
    WGSetLineStyle(g, dc, 0, 1, 12);
    WGLineMarkerPlot(g, dc, set, 1, 0, 6, 1);
  }));
  WGMetaFileRecord* rec = WGConvertPageToMeta(w.page, 2);
  ASSERT_NE(rec, nullptr);
  EmfRecords out;
  RECT frame{0, 0, 300, 200};
  EnumEnhMetaFile(nullptr, HENHMETAFILE(rec->metafile), collectEmf, &out, &frame);
  std::vector<size_t> sizes;
  for (auto& p : out.polylines) sizes.push_back(p.size());
  // The curve is the one polyline of three points (x = 4, 5, 6); the lone first point draws no
  // line. Axis lines and ticks are two-point polylines.
  EXPECT_EQ(std::count(sizes.begin(), sizes.end(), size_t(3)), 1);
  const int k = out.windowExt.cx / 300;
  ASSERT_GE(k, 1);
  for (auto& p : out.polylines)
    for (const POINTL& pt : p) {
      EXPECT_GE(pt.x, -100 * k);
      EXPECT_LE(pt.x, 400 * k);
      EXPECT_GE(pt.y, -100 * k);
      EXPECT_LE(pt.y, 300 * k);
    }
  DeleteEnhMetaFile(HENHMETAFILE(rec->metafile));
  HGLOBAL block = rec->block;
  GlobalUnlock(block);
  GlobalFree(block);
  w.close();
  WGFreeDataSet(set, 0);
}

// Fill and spline: the fill goes down to the bottom of the plot under each run of the curve and
// not under its gap; the spline is drawn as Bezier segments through the points.
TEST(Exports, FillAndSpline) {
  Scene* s = scene();
  WGGraphDesc* g = s->w.graph;
  ASSERT_TRUE(WGChangeObjFill(g, s->gapCurve, 1));
  ASSERT_TRUE(WGToggleSpline(g, s->curve, 1));
  WGMetaFileRecord* rec = WGConvertPageToMeta(s->w.page, 2);
  ASSERT_NE(rec, nullptr);
  EmfRecords out;
  RECT frame{0, 0, 600, 400};
  EnumEnhMetaFile(nullptr, HENHMETAFILE(rec->metafile), collectEmf, &out, &frame);
  EXPECT_GE(std::count(out.types.begin(), out.types.end(), DWORD(EMR_POLYBEZIER)) +
                std::count(out.types.begin(), out.types.end(), DWORD(EMR_POLYBEZIER16)),
            1);
  DeleteEnhMetaFile(HENHMETAFILE(rec->metafile));
  HGLOBAL block = rec->block;
  GlobalUnlock(block);
  GlobalFree(block);
  const COLORREF green = RGB(0, 128, 0);
  for (Device d : kDevices) {
    Picture p = Render(s->w.page, d, 600, 400);
    ASSERT_EQ(p.width, 600) << NameOf(d);
    auto filled = [&](double vx, double vy) {
      int px = 0, py = 0;
      WGPhysicalUnitsToDevicePixels(g, s->xAxis, s->yAxis, vx, vy, &px, &py);
      return p.at(px, py) == green;
    };
    EXPECT_TRUE(filled(15, 5)) << NameOf(d);
    EXPECT_TRUE(filled(45, 1)) << NameOf(d);
    EXPECT_FALSE(filled(30, 5)) << NameOf(d);    // the gap
    EXPECT_FALSE(filled(15, 9.7)) << NameOf(d);  // above the curve
  }
  WGChangeObjFill(g, s->gapCurve, 0);
  WGToggleSpline(g, s->curve, 0);
}

// A printout of the page reaches the PDF printer as one page that is not blank.
TEST(Printing, PageReachesThePdfPrinter) {
  const char* pdfDir = getenv("KANDOR_PDF_DIR");
  KANDOR_NEED_PDF_PRINTER(pdfDir && *pdfDir);
  Scene* s = scene();
  char title[64];
  snprintf(title, sizeof title, "wctprint%lu", GetTickCount());
  lstrcpynA(s->w.page->title, title, sizeof s->w.page->title);
  WGSetPrintOptions(0, 0, 0, 1, 0, 0, 0, 0, 0);
  ASSERT_TRUE(WGPrintPage(s->w.page));
  const std::string found = testing_pdf::WaitForPdf(title, 30000);
  ASSERT_FALSE(found.empty()) << "no PDF named after " << title;
  const std::string pdf = testing_pdf::ReadPdf(found);
  const size_t pages = testing_pdf::PageCount(pdf);
  EXPECT_EQ(pages, 1u);
  EXPECT_NE(pdf.find("/Font"), std::string::npos);  // texts were drawn
  EXPECT_GT(pdf.size(), 3000u);
  if (pages == 1) DeleteFileA(found.c_str());
}
