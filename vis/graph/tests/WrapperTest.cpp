#include "GraphTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);

class GraphWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene = new GraphTestScene; }
  static void TearDownTestSuite() {
    delete scene;
    scene = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(scene->graph, nullptr);
    scene->graph->Redraw(false);
    GraphTestScene::pump();
  }
  static GraphTestScene* scene;
};
GraphTestScene* GraphWindow::scene = nullptr;

std::string temp(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}

}  // namespace

TEST_F(GraphWindow, FirstPaintBuildsTheGraphOnce) {
  for (int i = 0; i < 3; ++i) {
    InvalidateRect(scene->graph->GetGraphWindow(), nullptr, TRUE);
    InvalidateRect(scene->page->GetPageWindow(), nullptr, TRUE);
    GraphTestScene::pump();
  }
  EXPECT_EQ(scene->initCalls, 1);
  EXPECT_GT(scene->endPaints, 0);  // every page paint ends with "WM_EndPaint" to the frame
  EXPECT_EQ(scene->page->GetGraph(), scene->graph);
}

// The curve is drawn where the transform puts its values: its line between two vertices, its
// markers on them, and nothing of it far away.
TEST_F(GraphWindow, CurvePassesWhereTheTransformPutsIt) {
  for (int i : {3, 8, 12, 16}) {
    double x0 = scene->xs[i], y0 = scene->ys[i], x1 = scene->xs[i + 1], y1 = scene->ys[i + 1];
    ASSERT_TRUE(scene->graph->ValueToDevice(x0, y0, scene->curve));
    ASSERT_TRUE(scene->graph->ValueToDevice(x1, y1, scene->curve));
    EXPECT_TRUE(scene->pixelNear(int(std::lround(x0)), int(std::lround(y0)), kBlue, 0)) << i;
    EXPECT_TRUE(
        scene->pixelNear(int(std::lround((x0 + x1) / 2)), int(std::lround((y0 + y1) / 2)), kRed))
        << i;
  }
  double x = 9.0, y = 10.0;  // far below the parabola
  ASSERT_TRUE(scene->graph->ValueToDevice(x, y, scene->curve));
  EXPECT_FALSE(scene->pixelNear(int(x), int(y), kRed, 3));
}

TEST_F(GraphWindow, PolylineOnTheLogarithmicAxis) {
  k_Achse* x = scene->pair2->GetXAxis();
  k_Achse* y = scene->pair2->GetYAxis();
  double px = 5, py = 100;  // the middle vertex, one third up the log axis from 10
  ASSERT_TRUE(scene->graph->AxisValueToDevice(px, x));
  ASSERT_TRUE(scene->graph->AxisValueToDevice(py, y));
  EXPECT_TRUE(scene->pixelNear(int(std::lround(px)), int(std::lround(py)), kGreen));
  double l, t, r, b;
  scene->graph->GetPlotArea(l, t, r, b);
  RECT rc;
  GetClientRect(scene->graph->GetGraphWindow(), &rc);
  double top = rc.bottom * t, bottom = rc.bottom * b;
  EXPECT_NEAR(py, bottom - (2.0 / 3.0) * (bottom - top), 1e-9);
}

// The wrappers' transforms (3.160's formulas over the plot fractions) and the library's
// conversions agree; log axes refuse values <= 0 and leave them.
TEST_F(GraphWindow, TransformsAgreeWithTheLibrary) {
  WGGraphDesc* g = scene->graph->GetGraphHandle();
  k_Achse* x = scene->curve->GetXAxis();
  k_Achse* y1 = scene->curve->GetYAxis();
  k_Achse* y2 = scene->pair2->GetYAxis();
  struct Case {
    k_Achse* yAxis;
    double vx, vy;
  } cases[] = {{y1, 0, 0}, {y1, 2.5, 40}, {y1, 10, 100}, {y2, 7, 1}, {y2, 3, 31.6}, {y2, 10, 1000}};
  for (const Case& c : cases) {
    double dx = c.vx, dy = c.vy;
    ASSERT_TRUE(scene->graph->AxisValueToDevice(dx, x));
    ASSERT_TRUE(scene->graph->AxisValueToDevice(dy, c.yAxis));
    int px = 0, py = 0;
    ASSERT_TRUE(WGPhysicalUnitsToDevicePixels(g, x->GetHandle(), c.yAxis->GetHandle(), c.vx, c.vy,
                                              &px, &py));
    EXPECT_LE(std::fabs(px - dx), 0.5);
    EXPECT_LE(std::fabs(py - dy), 0.5);
    ASSERT_TRUE(scene->graph->DeviceToAxisValue(dx, x));
    ASSERT_TRUE(scene->graph->DeviceToAxisValue(dy, c.yAxis));
    EXPECT_NEAR(dx, c.vx, 1e-9);
    EXPECT_NEAR(dy, c.vy, 1e-9 * c.vy + 1e-9);
  }
  for (double bad : {0.0, -5.0, std::nan("")}) {
    double v = bad;
    EXPECT_FALSE(scene->graph->AxisValueToDevice(v, y2));
    if (!std::isnan(bad)) EXPECT_EQ(v, bad);
  }
  // A log axis whose range has an end <= 0 refuses everything.
  k_Achse broken(0, 3, -1, 100, 0);
  broken.scaleType = 1;
  double v = 10;
  EXPECT_FALSE(scene->graph->AxisValueToDevice(v, &broken));
  EXPECT_EQ(v, 10);
  EXPECT_FALSE(scene->graph->DeviceToAxisValue(v, &broken));
  EXPECT_EQ(v, 10);
}

TEST_F(GraphWindow, ClicksReachTheFrameKeysAreSwallowed) {
  HWND w = scene->graph->GetGraphWindow();
  scene->mouse.clear();
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(123, 234));
  PostMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(700, 5));
  GraphTestScene::pump();
  ASSERT_EQ(scene->mouse.size(), 2u);
  EXPECT_EQ(scene->mouse[0].message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(scene->mouse[0].x, 123u);
  EXPECT_EQ(scene->mouse[0].y, 234u);
  EXPECT_EQ(scene->mouse[0].keyFlags, uint32_t(MK_LBUTTON));
  EXPECT_EQ(scene->mouse[0].blockKeyFlags, uint32_t(MK_LBUTTON));
  EXPECT_EQ(scene->mouse[1].message, UINT(WM_RBUTTONUP));
  EXPECT_EQ(scene->mouse[1].x, 700u);
  EXPECT_EQ(scene->mouse[1].y, 5u);
  for (UINT key : {UINT(WM_KEYDOWN), UINT(WM_CHAR), UINT(WM_KEYUP)})
    EXPECT_EQ(SendMessageA(w, key, 'A', 0), 0);
  EXPECT_EQ(scene->mouse.size(), 2u);
}

TEST_F(GraphWindow, ClickOnTheTextSelectsIt) {
  HWND w = scene->graph->GetGraphWindow();
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  scene->text->GetDeviceRect(x1, y1, x2, y2);
  ASSERT_LT(x1, x2);
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((x1 + x2) / 2, (y1 + y2) / 2));
  GraphTestScene::pump();
  int type = 0;
  EXPECT_EQ(scene->graph->GetSelectedObject(type), scene->text->GetHandle());
  EXPECT_EQ(type, WG_TEXT);
}
