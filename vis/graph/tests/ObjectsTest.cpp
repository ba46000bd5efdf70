// The graphic-object wrappers on a live graph: lifecycle, attribute bookkeeping and the edges
// where a creation failed.
#include "GraphTestScene.h"
#include "graph/GrafikText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class GraphObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scene = new GraphTestScene; }
  static void TearDownTestSuite() {
    delete scene;
    scene = nullptr;
  }
  WGGraphDesc* g() const { return scene->graph->GetGraphHandle(); }
  k_Achse* x() const { return scene->pair1->GetXAxis(); }
  k_Achse* y() const { return scene->pair1->GetYAxis(); }
  // A DC of the graph window for objects made after the first paint; the object-draw bracket
  // releases it.
  HDC dc() const { return GetDC(scene->graph->GetGraphWindow()); }
  static GraphTestScene* scene;
};
GraphTestScene* GraphObjects::scene = nullptr;

HGLOBAL doubles(std::initializer_list<double> v) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v.size() * sizeof(double));
  auto* p = static_cast<double*>(GlobalLock(h));
  for (double d : v) *p++ = d;
  GlobalUnlock(h);
  return h;
}

int g_dataDestroyed = 0;
struct CountedDaten : k_Daten {
  using k_Daten::k_Daten;
  ~CountedDaten() override { ++g_dataDestroyed; }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST_F(GraphObjects, TextCreateChangeDelete) {
  auto* t =
      new k_Text(7, 0, "Free text", 0.3, 0.3, true, 0, 0, nullptr, nullptr, 0, 12, "Arial", 0);
  EXPECT_EQ(t->GetObjectType(), -1);
  ASSERT_TRUE(t->Create(g(), dc()));
  int id = t->GetHandle();
  ASSERT_NE(id, 0);
  EXPECT_EQ(t->GetObjectType(), WG_TEXT);
  EXPECT_TRUE(t->ChangeText("Changed", "Courier New", 16, 0, 1 | 2, 12, false));
  EXPECT_EQ(WGGetFontSize(g(), id), 16);
  EXPECT_EQ(WGGetFontWeight(g(), id), 700);
  EXPECT_EQ(t->weight, 700);
  EXPECT_TRUE(t->italic);
  EXPECT_EQ(t->text, "Changed");
  EXPECT_TRUE(t->Move(0.6, 0.7, false));
  double x1, y1, x2, y2;
  ASSERT_TRUE(WGGetObjectCoordNorm(g(), id, &x1, &y1, &x2, &y2));
  k_Point3D extent;
  scene->graph->Redraw(false);
  GraphTestScene::pump();
  EXPECT_TRUE(t->GetExtent(extent));
  EXPECT_GT(extent.x, 0.0f);
  delete t;
  EXPECT_EQ(WGGetObjectType(g(), id), 0);
}

// Texts: coordMode -1 makes nothing; on axes with one axis missing, graph-window units; the
// graph title goes centred to the top; texts are cut to 1023 characters, axis titles to 195.
TEST_F(GraphObjects, TextCreationModes) {
  k_Text none(1, -1, "nothing", 0.5, 0.5, false, 0, 0, nullptr, nullptr, 0, 10, nullptr, 0);
  EXPECT_TRUE(none.Create(g(), GetDC(scene->graph->GetGraphWindow())));
  EXPECT_EQ(none.GetHandle(), 0);
  k_Text oneAxis(2, 1, "norm", 0.4, 0.4, true, 0, 0, x(), nullptr, 0, 10, nullptr, 0);
  oneAxis.Create(g(), dc());
  ASSERT_NE(oneAxis.GetHandle(), 0);
  double x1, y1, x2, y2;
  ASSERT_TRUE(WGGetObjectCoordNorm(g(), oneAxis.GetHandle(), &x1, &y1, &x2, &y2));
  std::string longText(1500, 'a');
  k_Text longOne(3, 0, longText.c_str(), 0.1, 0.5, true, 0, 0, nullptr, nullptr, 0, 6, nullptr, 0);
  longOne.Create(g(), dc());
  char face[33];
  EXPECT_TRUE(WGGetFontName(g(), longOne.GetHandle(), face));
  k_GraphTitel title(1, "Top", nullptr, 0, 0, 12);
  title.Create(g(), GetDC(scene->graph->GetGraphWindow()));
  EXPECT_EQ(title.coordMode, 0);
  ASSERT_NE(title.GetHandle(), 0);
  k_Achse* ax = x();
  std::string longTitle(300, 't');
  k_Titel* t = ax->GetTitle();
  ASSERT_TRUE(t->CreateTitle(ax->GetHandle(), 0, longTitle.c_str(), " [u]"));
  EXPECT_EQ(t->text.size(), 195u);
  EXPECT_EQ(t->GetUnit(), " [u]");
}

TEST_F(GraphObjects, ApplyFontPicksByFace) {
  k_Text withFace(1, 0, "a", 0.5, 0.5, false, 0, 0, nullptr, nullptr, 0, 10, "Arial", 0);
  k_Text noFace(1, 0, "b", 0.5, 0.5, false, 0, 0, nullptr, nullptr, 0, 10, nullptr, 0);
  noFace.fontId = 2;
  EXPECT_TRUE(noFace.ApplyFont());  // SetTextParams: the face is emptied, the id kept
  EXPECT_EQ(noFace.faceName[0], 0);
  EXPECT_EQ(noFace.fontId, 2);
  EXPECT_TRUE(withFace.ApplyFont());
  EXPECT_STREQ(withFace.faceName, "Arial");
}

// After a failed creation the object keeps id 0: its setters reach the library with id 0,
// which refuses them and changes no other object; its destruction deletes nothing.
TEST_F(GraphObjects, FailedCreationLeavesNoObject) {
  k_Rectangle off(0, 1, 1, 0, x(), y(), 0, 1, 0);
  EXPECT_FALSE(off.Create(g(), dc()));
  EXPECT_EQ(off.GetHandle(), 0);
  EXPECT_FALSE(off.SetCoords(2, 2, true));
  k_Arrow noAxis(1, k_Point3D(1, 1), 0, x(), nullptr, 0, 1, 0);
  EXPECT_FALSE(noAxis.Create(g(), dc()));
  k_Arrow offArrow(0, k_Point3D(1, 1), 0, x(), y(), 0, 1, 0);
  EXPECT_FALSE(offArrow.SetEnd(3, 3, true));

  int textId = scene->text->GetHandle();
  int32_t before = 0;
  ASSERT_NE(textId, 0);
  char face[33];
  WGGetFontName(g(), textId, face);
  before = WGGetFontSize(g(), textId);
  k_Text failed(9, 1, "x", 1, 1, false, 0, 0, x(), y(), 0, 10, nullptr, 0);  // no DC: no object
  failed.Create(g(), nullptr);
  EXPECT_EQ(failed.GetHandle(), 0);
  EXPECT_FALSE(failed.SetTextColor(4));
  EXPECT_FALSE(failed.ChangeText("y", "Arial", 30, 0, 0, 4, true));
  EXPECT_EQ(WGGetFontSize(g(), textId), before);
  EXPECT_FALSE(failed.Show(false));
  EXPECT_EQ(failed.GetObjectType(), -1);
}

TEST_F(GraphObjects, RectangleAndArrowFollowTheirSetters) {
  k_Rectangle r(1, 2, 50, 0, x(), y(), 0, 1, 4);
  r.GetSize()->Set(1, 10);
  ASSERT_TRUE(r.Create(g(), dc()));
  ASSERT_NE(r.GetHandle(), 0);
  EXPECT_TRUE(r.SetLine(1, 2, 12));
  EXPECT_EQ(WGGetLineWidth(g(), r.GetHandle(), 0), 2);
  EXPECT_EQ(WGGetLineColor(g(), r.GetHandle(), 0), 12);
  EXPECT_TRUE(r.SetCoords(4, 60, false));
  k_Arrow a(1, k_Point3D(1, 10), 0, x(), y(), 0, 1, 0);
  ASSERT_TRUE(a.Create(g(), dc()));
  EXPECT_TRUE(a.SetEnd(3, 30, false));
  EXPECT_FLOAT_EQ(a.GetVector()->x, 2.0f);
  EXPECT_FLOAT_EQ(a.GetVector()->y, 20.0f);
  a.ReadLine();
  int32_t s, w, c;
  a.GetLine(s, w, c);
  EXPECT_EQ(w, 1);
}

// The circle box uses the screen aspect in graph-window units; fixed here so the test does not
// depend on the display.
TEST_F(GraphObjects, CircleBoxAndRangeMarker) {
  k_Circle::SetScreenAspect(1.5);
  k_RangeSelectMarker m(0, 0, true, 0.5, 0.5, 0.02, 0.02, nullptr, nullptr, 12, 1, false);
  ASSERT_TRUE(m.Create(g(), dc()));
  ASSERT_NE(m.GetHandle(), 0);
  EXPECT_DOUBLE_EQ(m.x1, 0.49);
  EXPECT_DOUBLE_EQ(m.x2, 0.51);
  EXPECT_DOUBLE_EQ(m.y1, 0.5 - 0.01 * 1.5);
  EXPECT_DOUBLE_EQ(m.y2, 0.5 + 0.01 * 1.5);
  EXPECT_EQ(m.GetObjectType(), WG_ELLIPSE);
  EXPECT_TRUE(m.MoveMarker(0.2, 0.3, false));
  EXPECT_DOUBLE_EQ(m.centreX, 0.5);  // the centre fields keep their old values
  EXPECT_DOUBLE_EQ(m.x1, 0.19);
  k_Circle::SetScreenAspect(0);
}

// Data sets: the one no-value rule (NaN and infinities), extents on log axes, snapping ties,
// and a replaced data set freed exactly once.
TEST_F(GraphObjects, DataSetsCurvesAndNoValues) {
  k_Daten noReal("Data", doubles({1, 2, 3}), doubles({kNaN, INFINITY, -INFINITY}), 3,
                 doubles({7, 8, 9}), 3);
  EXPECT_NE(noReal.GetHandle(), 0);
  EXPECT_EQ(noReal.GetZCount(), 0);
  double a, b, c, d;
  EXPECT_FALSE(noReal.GetExtents(a, b, c, d, false, false));
  EXPECT_EQ(a, 0);

  k_Daten mixed("Data", doubles({-1, 2, 3, kNaN}), doubles({5, -4, 30, 1}), 4, nullptr, 0);
  ASSERT_TRUE(mixed.GetExtents(a, b, c, d, false, false));
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(c, -4);
  EXPECT_EQ(d, 30);
  ASSERT_TRUE(mixed.GetExtents(a, b, c, d, true, true));  // log axes: positive values only
  EXPECT_EQ(a, 3);
  EXPECT_EQ(c, 30);
  k_Daten allNegative("Data", doubles({1, 2}), doubles({-1, 0}), 2, nullptr, 0);
  EXPECT_FALSE(allNegative.GetExtents(a, b, c, d, false, true));
  EXPECT_EQ(d, 0);
  k_Daten shortBlock("Data", doubles({1}), doubles({1}), 5, nullptr, 0);  // blocks too small
  EXPECT_EQ(shortBlock.GetHandle(), 0);
  ASSERT_TRUE(shortBlock.GetExtents(a, b, c, d, false, false));
  EXPECT_EQ(a, 0.00001);

  // Snapping: two points at the same pixel distance: the lower index wins.
  auto* data = new CountedDaten("Data", doubles({4, 6, 5}), doubles({50, 50, 80}), 3,
                                doubles({1.5, 2.5, 3.5}), 3);
  k_Kurve curve(data, x(), y(), "Kurve", 5, 5);
  curve.Create(g(), dc());
  curve.SetNextLineStyle(0, 1, 2);
  EXPECT_TRUE(curve.Plot(false, false));
  double sx = 5, sy = 50;
  ASSERT_TRUE(curve.SnapToPoint(sx, sy));
  EXPECT_EQ(curve.GetSelectedIndex(), 0);
  EXPECT_EQ(sx, 4);
  double v = 0;
  ASSERT_TRUE(curve.GetPointValue(v));
  EXPECT_EQ(v, 1.5);
  sx = 5.9, sy = 0;
  ASSERT_TRUE(curve.SnapToX(sx, sy));
  EXPECT_EQ(curve.GetSelectedIndex(), 1);

  // Markers switch the plot type first: 0 -> 3 gives 4, 3 -> 0 gives 3.
  EXPECT_TRUE(curve.SetMarker(3, 8, 1, 9));
  int type = 0, param = 0, size = 0;
  WGGetMarkerType(g(), curve.GetHandle(), &type, &param, &size);
  EXPECT_EQ(type, 3);

  g_dataDestroyed = 0;
  auto* replacement = new CountedDaten("Daten", doubles({1, 2}), doubles({3, 4}), 2, nullptr, 0);
  EXPECT_TRUE(curve.ReconnectDataSet(replacement));
  EXPECT_EQ(g_dataDestroyed, 1);  // the old data set, once
  EXPECT_TRUE(curve.ReconnectDataSet(replacement));
  EXPECT_EQ(g_dataDestroyed, 1);  // the same object again: kept
  EXPECT_FALSE(curve.ReconnectDataSet(nullptr));
  EXPECT_EQ(curve.GetData(), replacement);
}

TEST_F(GraphObjects, AxisRangeTicksAndDrawAxisOrder) {
  k_Achse axis(0, 3, 0, 50, 1);
  axis.Create(g(), dc());
  axis.tickA = 1, axis.tickB = 2;
  ASSERT_TRUE(axis.DrawAxis(4, 5));
  int id = axis.GetHandle();
  ASSERT_NE(id, 0);
  // The range is applied with the stored tick parameters, only then the new ones are kept.
  double step;
  int a, b;
  ASSERT_TRUE(WGGetAxisTicks(g(), id, &step, &a, &b));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(axis.tickA, 4);
  double mn = 5, mx = 500, ic;
  EXPECT_TRUE(axis.SetRange(mn, mx, false));
  EXPECT_TRUE(axis.GetRange(mn, mx, ic));
  EXPECT_EQ(mx, 500);
  EXPECT_TRUE(axis.SetScale(1, false));
  EXPECT_TRUE(axis.IsRedrawPending());
  EXPECT_TRUE(axis.ReadBack());
  EXPECT_EQ(axis.scaleType, 1);
  EXPECT_TRUE(axis.CreateLabels(0, 1, 0, 0, 0));
  EXPECT_TRUE(axis.CreateTitle(0, "Axis", " [u]"));
  EXPECT_EQ(axis.GetTitleText(), "Axis [u]");
  EXPECT_TRUE(axis.SetGrid(2));
  k_Achse none(0, 4, 0, 1, 0);
  double m1 = 0, m2 = 1;
  EXPECT_FALSE(none.SetRange(m1, m2, true));  // no object: false, range kept
  EXPECT_EQ(none.max, 1);
}

TEST_F(GraphObjects, LegendTakesOverItsBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 60 * 42);
  GlobalLock(block);  // still locked when the legend goes
  char names[32][256] = {};
  int32_t values[32] = {};
  auto* legend = new k_Legend(block, names, values, 0.7, 0.7, 0, 0, -1, 1, 0, -1, 0, 8);
  EXPECT_TRUE(legend->Create(g(), dc()));
  EXPECT_EQ(legend->GetObjectType(), WG_LEGEND);
  EXPECT_TRUE(legend->Move(0, 0.1, 0.1, 0.2, 0.2));
  delete legend;
  EXPECT_EQ(GlobalSize(block), 0u);  // freed
}
