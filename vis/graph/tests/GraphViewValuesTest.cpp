// The graph view kept current as a host keeps it: measurement files built
// through Norax, views opened and fed through the Plotra.dll exports, values,
// segments and stored markers appended while the worker refreshes, overlay
// objects hung in through their exports; results read from the view's value
// arrays and the frame's objects under the view's use lock. The value codes
// run on a view built on the test's own thread, so every answer is seen.
#include "GraphWin2D.h"
#include "ChartingHost.h"
#include "ExtendedZoMarker.h"
#include "GrafikDaten.h"
#include "GraphLabelHooks.h"
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "ViewTable.h"
#include "VisExports.h"
#include "VisGraph2D.h"
#include "VisObject.h"
#include "VisObjectExports.h"

#include <charting/wct32d.h>
#include <descriptors/GraphDescriptor.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <testing/GdiObjects.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kGraph = 1;
constexpr uint16_t kTime = 7, kStress = 2, kViscosity = 17, kTemperature = 4;

ZoNoraxMan& norax() { return *Norax(0); }
ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

double current(uint16_t quantity, double base) {
  double value = base;
  UnitGetCurrent(quantity, base, &value);
  return value;
}

// A measurement file with time, stress and viscosity channels.
struct File {
  uint16_t app = 0;
  uint16_t time = 0, stress = 0, viscosity = 0;

  long addSegment() { return norax().AddSegment(app, 0); }
  void append(long segment, std::vector<float> t, std::vector<float> s, std::vector<float> v) {
    if (!t.empty()) norax().AppendValues(app, time, segment, t.data(), long(t.size()));
    if (!s.empty()) norax().AppendValues(app, stress, segment, s.data(), long(s.size()));
    if (!v.empty()) norax().AppendValues(app, viscosity, segment, v.data(), long(v.size()));
  }
  void set(uint16_t channel, long segment, long index, float value) {
    uint16_t seg = norax().OpenSegment(app, segment);
    norax().SetValue(app, channel, seg, index, &value);
    norax().CloseSegment(app, seg);
  }
};

k_Curve curveOf(uint16_t xQuantity, uint16_t yQuantity, int yAxis, uint32_t fileMask = ~0u) {
  k_Curve c;
  c.m_XChannel = channelId(xQuantity);
  c.m_YChannel = channelId(yQuantity);
  c.m_nXAxis = 1;
  c.m_nYAxis = yAxis;
  c.m_nSegment = 1;  // all segments
  c.m_dwFileMask = fileMask;
  return c;
}

// One X axis, `yAxes` Y axes, fixed ranges X 0..10, Y1 0..100, Y2 0..10.
void layout(k_ZoGraphBeschFlop& d, int yAxes) {
  d.m_nNumXAxes = 1;
  d.m_nNumYAxes = yAxes;
  d.m_bAuxFlag = false;
  auto fixed = [](t_AxisDef& a, double lo, double hi) {
    a.m_nScaleMode = 0;
    a.m_Min = lo;
    a.m_Max = hi;
  };
  fixed(d.m_XAxis[0], 0, 10);
  fixed(d.m_YAxis[0], 0, 100);
  fixed(d.m_YAxis[1], 0, 10);
}

std::vector<double> values(const Mem<double>& m) {
  return std::vector<double>(m.Data(), m.Data() + m.GetCount());
}

std::vector<double> curveYs(k_GraphWin2D& frame, int32_t id) {
  k_Kurve* c = frame.FindCurve(id);
  if (!c || !c->GetData()) return {};
  const double *x = nullptr, *y = nullptr;
  int32_t n = 0;
  c->GetData()->GetArrays(x, y, n);
  return y ? std::vector<double>(y, y + n) : std::vector<double>();
}

std::vector<double> currentOf(uint16_t quantity, std::vector<double> base) {
  for (double& v : base) v = current(quantity, v);
  return base;
}

// A curve object survives a refresh only when the graph was not rebuilt: a
// rebuilt one may reuse the address, but not the mark.
constexpr int32_t kMark = 4242;
k_Kurve* mark(k_Kurve* c) {
  if (c) c->secondIndex = kMark;
  return c;
}
bool marked(k_Kurve* c, k_Kurve* before) { return c && c == before && c->secondIndex == kMark; }

// ---- marker labels that remember where the frame anchored them ----

struct Anchor {
  double x, y;
  int32_t channel;
  std::string text;
  int32_t special;
};

struct RecordingDataLabel : k_DataMarkerLabel {
  explicit RecordingDataLabel(k_VisObjectMarkerExtended* o) : overlay(o) {}
  void Attach(k_Graph*, WGGraphDesc*, HDC) override {}
  void BeginDrag(const POINT*) override {}
  void Arrange(const POINT*) override {}
  bool HitTest(const POINT&) override { return false; }
  void ResetLabelPosition() override {}
  void GetDragRect(int& ox, int& oy, int& w, int& h) const override { ox = oy = w = h = 0; }
  void SetAnchor(double x, double y, k_Achse*, k_Achse*, const char* text,
                 int32_t channel) override {
    anchor = {x, y, channel, text ? text : "", overlay->GetSpecialType()};
  }
  void LoadLabelSettings() override {}
  void CreateObjects(const char*) override {}
  int32_t GetSpecialType() const override { return overlay->GetSpecialType(); }
  k_VisObjectMarkerExtended* overlay;
  Anchor anchor{};
};

struct RecordingPointLabel : k_GraphMarkerLabel {
  void Attach(k_Graph*, WGGraphDesc*, HDC) override {}
  void BeginDrag(const POINT*) override {}
  void Arrange(const POINT*) override {}
  bool HitTest(const POINT&) override { return false; }
  void ResetLabelPosition() override {}
  void GetDragRect(int& ox, int& oy, int& w, int& h) const override { ox = oy = w = h = 0; }
  void SetAnchor(double x, double y, k_Achse*, k_Achse*, const char* text) override {
    anchor = {x, y, -1, text ? text : "", 0};
  }
  void SetLabelStyle(int32_t, int32_t, int32_t) override {}
  void SetFontName(const char*) override {}
  void CreateArrow() override {}
  void CreateFrame() override {}
  void CreateText(const char*) override {}
  Anchor anchor{};
};

k_DataMarkerLabel* makeDataLabel(k_VisObjectMarkerExtended* o) { return new RecordingDataLabel(o); }
k_GraphMarkerLabel* makePointLabel(k_VisObjectMarker*) { return new RecordingPointLabel; }

template <class Label>
std::vector<Anchor> anchorsOf(k_GraphWin2D::ListNode* list) {
  std::vector<Anchor> out;
  for (auto* n = list; n; n = n->next)
    if (auto* l = dynamic_cast<Label*>(static_cast<k_MarkerLabel*>(n->object)))
      out.push_back(l->anchor);
  return out;
}

std::vector<k_Polyline*> polylines(k_GraphWin2D& frame) {
  std::vector<k_Polyline*> out;
  for (auto* n = frame.ObjectList; n; n = n->next)
    if (auto* p = dynamic_cast<k_Polyline*>(static_cast<k_GrafikObjekt*>(n->object)))
      out.push_back(p);
  return out;
}

std::vector<std::pair<double, double>> pointsOf(const k_Kurve* c) {
  std::vector<std::pair<double, double>> out;
  const double *x = nullptr, *y = nullptr;
  int32_t n = 0;
  if (c && c->GetData() && c->GetData()->GetArrays(x, y, n))
    for (int32_t i = 0; i < n; ++i) out.emplace_back(x[i], y[i]);
  return out;
}

// ---- views through the exports ----

class GraphViewValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    saved = GetGraphFrameHooks();
    GraphFrameHooks hooks = saved;
    hooks.CreateDataMarkerLabel = makeDataLabel;
    hooks.CreateGraphMarkerLabel = makePointLabel;
    SetGraphFrameHooks(hooks);
  }
  static void TearDownTestSuite() { SetGraphFrameHooks(saved); }

  void SetUp() override {
    RightsGraph = 0xFFFFFFFFu;
    ProductId = 2;  // kept stored-marker objects are not dropped by the rebuild itself
  }
  void TearDown() override {
    for (uint16_t h : views) VisClose(h);
    for (uint16_t app : apps) norax().CloseMeasApp(app);
  }

  File file(const char* legend) {
    File f;
    f.app = norax().CreateMeasApp(legend);
    f.time = norax().AddChannel(f.app, channelId(kTime));
    f.stress = norax().AddChannel(f.app, channelId(kStress));
    f.viscosity = norax().AddChannel(f.app, channelId(kViscosity));
    apps.push_back(f.app);
    return f;
  }

  uint16_t open(const std::vector<uint16_t>& files, k_ZoGraphBeschFlop& d) {
    uint16_t h = VisCreate(kGraph, files.data(), int32_t(files.size()), 0, "refresh test", false);
    EXPECT_NE(h, 0);
    if (!h) return 0;
    views.push_back(h);
    EXPECT_TRUE(VisSetDefinition(h, &d, true, false));
    EXPECT_TRUE(VisRun(h, false, false));
    EXPECT_TRUE(until(h, [](k_VisGraph2D& v, k_GraphWin2D& f) {
      return !v.m_bFirstInit && f.GetHandle() != nullptr;
    }));
    return h;
  }

  // Runs f on the view and its frame while the worker cannot touch them.
  static bool with(uint16_t h, const std::function<void(k_VisGraph2D&, k_GraphWin2D&)>& f) {
    ViewAccess access(h);
    auto* view = dynamic_cast<k_VisGraph2D*>(access.View());
    if (!view || !view->GraphWin()) return false;
    f(*view, *view->GraphWin());
    return true;
  }

  static bool until(uint16_t h, const std::function<bool(k_VisGraph2D&, k_GraphWin2D&)>& f,
                    DWORD timeoutMs = 10000) {
    return testing_ui::waitUntil(
        [&] {
          bool done = false;
          with(h, [&](k_VisGraph2D& v, k_GraphWin2D& fr) { done = f(v, fr); });
          return done;
        },
        timeoutMs);
  }

  // Waits until the worker has refreshed the view `passes` more times.
  static bool refreshes(uint16_t h, int passes) {
    uint32_t last = 0;
    with(h, [&](k_VisGraph2D& v, k_GraphWin2D&) { last = v.m_nLastUpdate; });
    for (int i = 0; i < passes; ++i) {
      if (!until(h, [&](k_VisGraph2D& v, k_GraphWin2D&) { return v.m_nLastUpdate != last; }))
        return false;
      with(h, [&](k_VisGraph2D& v, k_GraphWin2D&) { last = v.m_nLastUpdate; });
    }
    return true;
  }

  std::vector<uint16_t> views, apps;
  static GraphFrameHooks saved;
};
GraphFrameHooks GraphViewValues::saved;

// Two files; curve 0 (stress) applies to both, curve 1 (viscosity, Y2) only
// to the second. So the frame knows the curve of file 1 as identifier 1 (slot
// 2) and the viscosity curve of file 1 as identifier 2 (slot 3).
TEST_F(GraphViewValues, RunningMeasurementReadsOnlyWhatArrivedIntoTheRightCurves) {
  File a = file("C:\\runs\\first.mes"), b = file("C:\\runs\\second.mes");
  long a0 = a.addSegment(), a1 = a.addSegment();
  a.append(a0, {1, 2, 3}, {10, 20, 30}, {0.1f, 0.2f, 0.3f});
  a.append(a1, {4, 5}, {40, 50}, {0.4f, 0.5f});
  long b0 = b.addSegment();
  b.append(b0, {1, 2}, {5, 6}, {7, 8});

  k_ZoGraphBeschFlop d;
  layout(d, 2);
  d.m_Curves.insert(curveOf(kTime, kStress, 1));
  d.m_Curves.insert(curveOf(kTime, kViscosity, 2, 0x2));
  uint16_t h = open({a.app, b.app}, d);
  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) {
    return f.HasCurve(0) && f.HasCurve(1) && f.HasCurve(2) && !f.HasCurve(3);
  }));
  k_Kurve* before[3] = {};
  with(h, [&](k_VisGraph2D&, k_GraphWin2D& f) {
    for (int id = 0; id < 3; ++id) before[id] = mark(f.FindCurve(id));
    EXPECT_EQ(curveYs(f, 2), currentOf(kViscosity, {7, 8}));
  });

  // The first file's last segment grows by three and the second file starts
  // a new segment of four.
  ASSERT_TRUE(VisSetResolution(h, 10));
  a.append(a1, {6, 7, 8}, {60, 70, 80}, {0.6f, 0.7f, 0.8f});
  long b1 = b.addSegment();
  b.append(b1, {3, 4, 5, 6}, {7, 8, 9, 10}, {9, 10, 11, 12});

  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) {
    return curveYs(f, 0).size() == 8 && curveYs(f, 1).size() == 6 && curveYs(f, 2).size() == 6;
  }));
  with(h, [&](k_VisGraph2D& v, k_GraphWin2D& f) {
    ASSERT_TRUE(v.m_pYData && v.m_pSegInfo && v.m_nSlotCount == 4);
    EXPECT_EQ(values(v.m_pYData[0]), currentOf(kStress, {10, 20, 30, 40, 50, 60, 70, 80}));
    EXPECT_EQ(curveYs(f, 0), values(v.m_pYData[0]));
    EXPECT_EQ(curveYs(f, 1), currentOf(kStress, {5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(curveYs(f, 2), currentOf(kViscosity, {7, 8, 9, 10, 11, 12}));
    for (int id = 0; id < 3; ++id) EXPECT_TRUE(marked(f.FindCurve(id), before[id])) << id;
    EXPECT_EQ(v.m_pSegInfo[0].m_nLastSegment, 1);
    EXPECT_EQ(v.m_pSegInfo[0].m_nSegmentValues, 5);
    EXPECT_EQ(v.m_pSegInfo[0].m_nArrayValues, 8);
    EXPECT_EQ(v.m_pSegInfo[3].m_nArrayValues, 6);
  });

  // A value already read changes in the file: the next refresh reads that
  // file's curve again from the start and replaces its values in the curve
  // already drawn.
  a.set(a.stress, a0, 1, 999);
  ASSERT_TRUE(until(h, [](k_VisGraph2D& v, k_GraphWin2D& f) {
    return v.m_pYData && v.m_pYData[0].GetCount() == 8 &&
           v.m_pYData[0].Data()[1] == current(kStress, 999) &&
           curveYs(f, 0) == values(v.m_pYData[0]);
  }));
  with(h, [&](k_VisGraph2D& v, k_GraphWin2D& f) {
    EXPECT_EQ(values(v.m_pYData[0]), currentOf(kStress, {10, 999, 30, 40, 50, 60, 70, 80}));
    for (int id = 0; id < 3; ++id) EXPECT_TRUE(marked(f.FindCurve(id), before[id])) << id;
    EXPECT_EQ(v.m_pSegInfo[0].m_nLastSegment, 1);
    EXPECT_EQ(v.m_pSegInfo[0].m_nSegmentValues, 5);
    EXPECT_EQ(v.m_pSegInfo[0].m_nArrayValues, 8);
    EXPECT_EQ(curveYs(f, 2), currentOf(kViscosity, {7, 8, 9, 10, 11, 12}));
  });

  // The data update (code 1205) reads everything again, the changed value too.
  ASSERT_TRUE(VisSetValue(h, 1205, nullptr, 0, true));
  ASSERT_TRUE(until(h, [](k_VisGraph2D& v, k_GraphWin2D& f) {
    return v.m_pYData && v.m_pYData[0].GetCount() == 8 &&
           v.m_pYData[0].Data()[1] == current(kStress, 999) &&
           curveYs(f, 0) == values(v.m_pYData[0]);
  }));
  with(h, [&](k_VisGraph2D&, k_GraphWin2D& f) {
    EXPECT_EQ(curveYs(f, 2), currentOf(kViscosity, {7, 8, 9, 10, 11, 12}));
  });
}

// Counts the paints of a window through a subclass, for as long as it lives.
class PaintCounter {
 public:
  explicit PaintCounter(HWND window) : m_window(window) {
    s_paints = 0;
    s_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&count)));
  }
  ~PaintCounter() {
    if (s_previous)
      SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_previous));
  }
  PaintCounter(const PaintCounter&) = delete;
  PaintCounter& operator=(const PaintCounter&) = delete;
  int Paints() const { return s_paints; }

 private:
  static LRESULT CALLBACK count(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) ++s_paints;
    return CallWindowProcA(s_previous, w, message, wParam, lParam);
  }
  HWND m_window;
  static inline std::atomic<int> s_paints{0};
  static inline WNDPROC s_previous = nullptr;
};

// A refresh that finds nothing new leaves the graph as it is drawn (scaling
// and drawing a long curve again at every period would keep the worker busy);
// one that finds new values draws it again. A thinned curve, whose values may
// change while its count stays, is not even read again while its channels
// hold nothing new, also when the segment it leaves out holds values that it
// never reads. A value changed in place is drawn.
TEST_F(GraphViewValues, ARefreshWithNothingNewDoesNotDrawTheGraphAgain) {
  struct Case {
    ZoFilterMode mode;
    bool lastLeftOut;
  };
  for (const Case& c : {Case{ZoFilterNone, false}, Case{ZoFilterLog, false},
                        Case{ZoFilterLog, true}, Case{ZoFilterNone, true}}) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.lastLeftOut ? " last segment left out" : ""));
    File a = file("C:\\runs\\idle.mes");
    long s = a.addSegment();
    a.append(s, {1, 2, 3}, {10, 20, 30}, {});
    k_ZoGraphBeschFlop d;
    layout(d, 1);
    d.m_Curves.insert(curveOf(kTime, kStress, 1));
    d.m_Curves(0).m_FileDefs[0].m_Filter.SetMode(c.mode, 5, 1);
    if (c.lastLeftOut) {
      const long t = a.addSegment();
      a.append(t, {4, 5}, {40, 50}, {});
      d.m_Curves(0).m_FileDefs[0].m_Range.LeaveOut(int(t));
    }
    uint16_t h = open({a.app}, d);
    ASSERT_TRUE(VisSetResolution(h, 10));
    ASSERT_TRUE(refreshes(h, 2));
    HWND graph = nullptr;
    with(h, [&](k_VisGraph2D&, k_GraphWin2D& f) {
      if (f.Page && f.Page->GetGraph()) graph = f.Page->GetGraph()->GetGraphWindow();
    });
    ASSERT_NE(graph, nullptr);
    PaintCounter counter(graph);
    ASSERT_TRUE(refreshes(h, 5));
    EXPECT_EQ(counter.Paints(), 0);

    if (c.lastLeftOut) {
      a.set(a.stress, s, 1, 25);
      ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) {
        return curveYs(f, 0) == currentOf(kStress, {10, 25, 30});
      }));
    } else {
      a.append(s, {4}, {40}, {});
      ASSERT_TRUE(
          until(h, [](k_VisGraph2D&, k_GraphWin2D& f) { return curveYs(f, 0).size() == 4; }));
    }
    ASSERT_TRUE(testing_ui::waitUntil([&] { return counter.Paints() > 0; }, 10000));
  }
}

// A curve whose channel was empty at the build is drawn once values arrive; a
// curve that has values but no Y axis (so is never drawn) causes no rebuild; a
// thinned curve shows what the filter keeps of all its values.
TEST_F(GraphViewValues, CurvesFollowTheirChannelsEmptyUndrawableAndThinned) {
  File a = file("C:\\runs\\late.mes");
  long s = a.addSegment();
  a.append(s, {1, 2, 3}, {1, 2, 3}, {});

  k_ZoGraphBeschFlop d;
  layout(d, 2);
  d.m_Curves.insert(curveOf(kTime, kStress, 1));
  d.m_Curves.insert(curveOf(kTime, kViscosity, 2));
  d.m_Curves.insert(curveOf(kTime, kStress, 0));  // no Y axis: never drawn
  k_Curve thinned = curveOf(kTime, kStress, 1);
  thinned.m_FileDefs[0].m_Filter.SetMode(ZoFilterLin, 2, 0);  // every second value
  d.m_Curves.insert(thinned);
  uint16_t h = open({a.app}, d);
  ASSERT_TRUE(VisSetResolution(h, 10));
  ASSERT_TRUE(refreshes(h, 3));
  k_Kurve* first = nullptr;
  with(h, [&](k_VisGraph2D& v, k_GraphWin2D& f) {
    first = mark(f.FindCurve(0));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(v.m_pYData && v.m_nSlotCount == 4);
    EXPECT_EQ(curveYs(f, 3), currentOf(kStress, {1, 3}));
    EXPECT_FALSE(f.HasCurve(1));
    EXPECT_FALSE(f.HasCurve(2));
    EXPECT_EQ(v.m_pYData[2].GetCount(), 3);
  });
  ASSERT_TRUE(refreshes(h, 3));
  with(h, [&](k_VisGraph2D&, k_GraphWin2D& f) { EXPECT_TRUE(marked(f.FindCurve(0), first)); });

  a.append(s, {}, {}, {4, 5, 6});
  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) { return f.HasCurve(1); }));
  with(h, [&](k_VisGraph2D& v, k_GraphWin2D& f) {
    EXPECT_EQ(curveYs(f, 1), currentOf(kViscosity, {4, 5, 6}));
    EXPECT_TRUE(v.m_bDataSetShown[1]);
    EXPECT_FALSE(f.HasCurve(2));
  });

  // A thinned curve holds fewer values than were read: it grows by what the
  // filter keeps of all values, never by values behind its end.
  a.append(s, {4, 5, 6, 7}, {4, 5, 6, 7}, {});
  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) { return curveYs(f, 0).size() == 7; }));
  ASSERT_TRUE(refreshes(h, 2));
  with(h, [&](k_VisGraph2D& v, k_GraphWin2D& f) {
    EXPECT_EQ(curveYs(f, 3), currentOf(kStress, {1, 3, 5, 7}));
    EXPECT_EQ(values(v.m_pXData[3]), currentOf(kTime, {1, 3, 5, 7}));
  });
}

ZoMarker storedMarker(uint16_t type, const char* text, float x, std::vector<uint16_t> yQuantities,
                      std::vector<float> ys, bool visible = true) {
  ZoMarker m;
  m.SetType(type);
  m.SetText(text);
  m.SetVisible(visible);
  m.SetXChannel(channelId(kTime));
  for (uint16_t q : yQuantities) m.AddYChannel(channelId(q));
  m.AddRow(x, ys.empty() ? nullptr : ys.data());
  return m;
}

// Stored markers of the file become the view's own overlay objects and data
// markers of the frame, each placed as its type says; a marker added later
// makes the refresh rebuild them, and the objects it replaced are released.
TEST_F(GraphViewValues, StoredMarkersArePlacedByTypeAndRebuiltWhenOneIsAdded) {
  File a = file("C:\\runs\\marked.mes");
  long s = a.addSegment();
  a.append(s, {1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, {1, 2, 3, 4, 5});
  norax().AddMarker(a.app, storedMarker(1, "start", 2.5f, {kStress}, {25}));
  norax().AddMarker(a.app, storedMarker(51, "point", 3, {kStress}, {30}));
  norax().AddMarker(a.app, storedMarker(100, "level", 4, {kViscosity}, {4}));
  norax().AddMarker(a.app,
                    storedMarker(150, "all", 5, {kStress, kViscosity, kTemperature}, {50, 5, 300}));
  norax().AddMarker(a.app, storedMarker(4, "not a graph type", 1, {kStress}, {1}));
  norax().AddMarker(a.app, storedMarker(51, "hidden", 1, {kStress}, {1}, false));

  k_ZoGraphBeschFlop d;
  layout(d, 2);
  d.m_Curves.insert(curveOf(kTime, kStress, 1));
  d.m_Curves.insert(curveOf(kTime, kViscosity, 2));
  uint16_t h = open({a.app}, d);
  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) {
    return anchorsOf<RecordingDataLabel>(f.FileMarkerList).size() == 5;
  }));
  with(h, [&](k_VisGraph2D& v, k_GraphWin2D& f) {
    ASSERT_EQ(v.m_ObjList.entries(), 4u);
    EXPECT_EQ(v.m_nMarkerCount, 6);
    EXPECT_TRUE(v.HasMarkers());
    double x0, x1, y0, y1;
    ASSERT_TRUE(f.GetAxisRange(0, 1, x0, x1, y0, y1));
    double v0, v1, w0, w1;
    ASSERT_TRUE(f.GetAxisRange(0, 2, v0, v1, w0, w1));
    auto anchors = anchorsOf<RecordingDataLabel>(f.FileMarkerList);
    ASSERT_EQ(anchors.size(), 5u);
    // Abscissa: at its x on the lower edge of the first linear Y axis.
    EXPECT_EQ(anchors[0].special, 1);
    EXPECT_NEAR(anchors[0].x, current(kTime, 2.5), 1e-5);
    EXPECT_DOUBLE_EQ(anchors[0].y, y0);
    EXPECT_EQ(anchors[0].text, "start");
    // Point: at its own values.
    EXPECT_NEAR(anchors[1].x, current(kTime, 3), 1e-5);
    EXPECT_NEAR(anchors[1].y, current(kStress, 30), 1e-4);
    EXPECT_EQ(anchors[1].channel, -1);
    // Ordinate: its own y on the right edge of the plot.
    EXPECT_DOUBLE_EQ(anchors[2].x, v1);
    EXPECT_NEAR(anchors[2].y, current(kViscosity, 4), 1e-5);
    // All values: one per y channel that a curve shows, by channel index.
    EXPECT_EQ(anchors[3].special, 250);
    EXPECT_EQ(anchors[3].channel, 0);
    EXPECT_EQ(anchors[4].channel, 1);
  });

  ASSERT_TRUE(VisSetResolution(h, 10));
  norax().AddMarker(a.app, storedMarker(52, "late", 4.5f, {kStress}, {45}));
  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) {
    return anchorsOf<RecordingDataLabel>(f.FileMarkerList).size() == 6;
  }));
  ASSERT_TRUE(refreshes(h, 2));
  with(h, [&](k_VisGraph2D& v, k_GraphWin2D& f) {
    EXPECT_EQ(v.m_ObjList.entries(), 5u);
    EXPECT_EQ(v.m_nMarkerCount, 7);
    EXPECT_TRUE(v.m_KeptObjList.isEmpty()) << v.m_KeptObjList.entries() << " replaced objects kept";
    // Every label points at an object the view still holds.
    for (auto* n = f.FileMarkerList; n; n = n->next) {
      auto* label = dynamic_cast<RecordingDataLabel*>(static_cast<k_MarkerLabel*>(n->object));
      ASSERT_NE(label, nullptr);
      EXPECT_NE(v.m_ObjList.index(label->overlay), t_VisObjectPtrRWGOrderedVector::npos);
    }
  });
}

// The same with the library's own stored-marker labels: each label belongs to
// an object the view holds, also after a marker added later rebuilt them all
// (the labels write their settings back into their objects when they go).
TEST_F(GraphViewValues, StoredMarkersGetTheLibrarysLabels) {
  struct LibraryLabels {
    LibraryLabels() { SetGraphFrameHooks(saved); }
    ~LibraryLabels() { SetUpTestSuite(); }
  } labels;
  File a = file("C:\\runs\\labelled.mes");
  long s = a.addSegment();
  a.append(s, {1, 2, 3}, {10, 20, 30}, {1, 2, 3});
  norax().AddMarker(a.app, storedMarker(51, "point", 2, {kStress}, {20}));
  norax().AddMarker(a.app, storedMarker(150, "all", 3, {kStress, kViscosity}, {30, 3}));

  k_ZoGraphBeschFlop d;
  layout(d, 2);
  d.m_Curves.insert(curveOf(kTime, kStress, 1));
  d.m_Curves.insert(curveOf(kTime, kViscosity, 2));
  uint16_t h = open({a.app}, d);
  auto labelsOwnedByTheView = [](size_t count) {
    return [count](k_VisGraph2D& v, k_GraphWin2D& f) {
      size_t n = 0;
      for (auto* node = f.FileMarkerList; node; node = node->next, ++n) {
        auto* label = dynamic_cast<k_ExtendedZoMarker*>(static_cast<k_MarkerLabel*>(node->object));
        if (!label || v.m_ObjList.index(label->owner) == t_VisObjectPtrRWGOrderedVector::npos)
          return false;
      }
      return n == count;
    };
  };
  ASSERT_TRUE(until(h, labelsOwnedByTheView(3)));
  ASSERT_TRUE(VisSetResolution(h, 10));
  norax().AddMarker(a.app, storedMarker(51, "late", 2.5f, {kStress}, {25}));
  ASSERT_TRUE(until(h, labelsOwnedByTheView(4)));
  ASSERT_TRUE(refreshes(h, 2));
  with(h, [](k_VisGraph2D& v, k_GraphWin2D&) { EXPECT_TRUE(v.m_KeptObjList.isEmpty()); });
}

bool WINAPI doubled(void*, float x, float* y) {
  *y = 2 * x;
  return true;
}

// A marker, array pairs and functions hung in through the exports are drawn on
// the axes of the curves with the same quantities; ones whose axis has no
// usable range draw nothing.
// Every product has one owner that deletes it: two hundred of each kind leave the process with
// no more GDI objects than before (the view's own picture, the caller's metafiles and bitmaps
// deleted by the test, the bitmap codes' records and metafiles by the view).
TEST_F(GraphViewValues, TwoHundredProductsOfEachKindLeaveNoGdiObjectBehind) {
  // The count sees a deliberate leak.
  const size_t base = testing_ui::LiveGdiObjects();
  std::vector<HBRUSH> leaked;
  for (int i = 0; i < 25; ++i) leaked.push_back(CreateSolidBrush(RGB(i, 0, 0)));
  EXPECT_EQ(testing_ui::LiveGdiObjects(), base + 25);
  for (HBRUSH b : leaked) DeleteObject(b);
  EXPECT_EQ(testing_ui::LiveGdiObjects(), base);

  File a = file("C:\\runs\\products.mes");
  a.append(a.addSegment(), {1, 2, 3, 4}, {10, 20, 15, 30}, {});
  k_ZoGraphBeschFlop d;
  layout(d, 1);
  d.m_Curves.insert(curveOf(kTime, kStress, 1));
  uint16_t h = open({a.app}, d);
  VisSetResolution(h, -1);  // no periodic refresh painting meanwhile
  const uint16_t app = a.app;
  // The worker thread may hold a pen or a font of a paint for a moment: the count of a quiet
  // moment is the smallest of a few.
  auto settledCount = [] {
    size_t n = testing_ui::LiveGdiObjects();
    for (int i = 0; i < 4; ++i) {
      Sleep(20);
      n = std::min(n, testing_ui::LiveGdiObjects());
    }
    return n;
  };
  const struct {
    const char* name;
    std::function<bool()> make;
  } kinds[] = {
      {"metafile picture", [&] { return VisGetMetaFilePtr(h) != nullptr; }},
      {"current metafile picture", [&] { return Manager->GetCurrentMetaFilePtr(h) != nullptr; }},
      {"enhanced metafile",
       [&] {
         HENHMETAFILE emf = VisGetEnhMetaFileHandle(h);
         return emf && DeleteEnhMetaFile(emf);
       }},
      {"current enhanced metafile",
       [&] {
         HENHMETAFILE emf = Manager->GetCurrentEnhMetaFile(h);
         return emf && DeleteEnhMetaFile(emf);
       }},
      {"bitmap into the measurement (1450)",
       [&] { return VisSetValue(h, 1450, const_cast<uint16_t*>(&app), sizeof app, true); }},
      {"bitmap handle (1501)",
       [&] {
         HBITMAP bitmap = nullptr;
         return VisGetValue(h, 1501, &bitmap, sizeof bitmap) && bitmap && DeleteObject(bitmap);
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The first ones may set up what stays for the view's life.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(kind.make());
    const size_t before = settledCount();
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(kind.make()) << "product " << i;
    const size_t after = settledCount();
    EXPECT_LE(after, before) << before << " GDI objects before, " << after << " after";
  }
}

TEST_F(GraphViewValues, OverlaysInsertedThroughTheExportsAppearInTheGraph) {
  File a = file("C:\\runs\\overlay.mes");
  long s = a.addSegment();
  a.append(s, {1, 2, 4, 8}, {10, 20, 40, 80}, {});

  k_ZoGraphBeschFlop d;
  layout(d, 2);
  d.m_XAxis[0].m_nScaleType = 1;  // logarithmic, 0.1 .. 100
  d.m_XAxis[0].m_Min = 0.1;
  d.m_XAxis[0].m_Max = 100;
  d.m_YAxis[1].m_nScaleMode = 1;  // Y2 takes its range from data, and has none
  d.m_Curves.insert(curveOf(kTime, kStress, 1));
  d.m_Curves.insert(curveOf(kTime, kViscosity, 2));
  uint16_t h = open({a.app}, d);

  auto quantities = [](k_VisObject* o, uint16_t y) {
    ZoChannelId xq(kTime, 0), yq(y, 0);
    o->SetQuantities(xq, yq);
  };
  k_VisObjectArrayPair* named = VISArrayPairCreate();  // with a legend entry
  double nx[] = {1, 2, 3}, ny[] = {10, 20, 30};
  named->SetData(nx, ny, 3);
  named->SetText("reference");
  quantities(named, kStress);
  k_VisObjectArrayPair* plain = VISArrayPairCreate();
  float px[] = {1, 5}, py[] = {50, 60};
  plain->SetData(px, py, 2);
  plain->ClearFlag(VisFlagLegend);
  quantities(plain, kStress);
  k_VisObjectFunction* function = VISFunctionCreate();
  VISFunctionSetQuantities(function, kTime, kStress, 0, 0);
  VISFunctionSetFlags(function, VisFlagFunctionOfX);
  VISFunctionSetCallCount(function, 3);
  VISFunctionSetFnucPointer(function, doubled, nullptr);
  k_VisObjectMarker* tick = VISMarkerCreate();
  VISMarkerSetQuantities(tick, kTime, kStress, 0, 0);
  VISMarkerFlags(tick, VisFlagVerticalLine | VisFlagTick);
  VISMarkerSetData(tick, 5, 50);
  k_VisObjectMarker* point = VISMarkerCreate();
  VISMarkerSetQuantities(point, kTime, kStress, 0, 0);
  VISMarkerFlags(point, VisFlagLabelA);
  VISMarkerSetData(point, 2, 20);
  VISMarkerSetInfo(point, "peak");
  k_VisObjectMarker* noRange = VISMarkerCreate();
  VISMarkerSetQuantities(noRange, kTime, kViscosity, 0, 0);
  VISMarkerFlags(noRange, VisFlagVerticalLine);
  VISMarkerSetData(noRange, 3, 3);
  k_VisObjectFunction* noRangeFunction = VISFunctionCreate();
  VISFunctionSetQuantities(noRangeFunction, kTime, kViscosity, 0, 0);
  VISFunctionSetFlags(noRangeFunction, VisFlagFunctionOfX);
  VISFunctionSetFnucPointer(noRangeFunction, doubled, nullptr);
  k_VisObject* objects[] = {named, plain, function, tick, nullptr, point, noRange, noRangeFunction};
  VisInsertVisObjectInGrafic(objects, int16_t(std::size(objects)), h, true);

  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) {
    return f.HasCurve(3) && anchorsOf<RecordingPointLabel>(f.MarkerList).size() == 1;
  }));
  with(h, [&](k_VisGraph2D&, k_GraphWin2D& f) {
    // Curves 0 and 1 are the descriptor's; the overlays with legend entries follow.
    auto ref = pointsOf(f.FindCurve(2));
    ASSERT_EQ(ref.size(), 3u);
    EXPECT_DOUBLE_EQ(ref[2].first, current(kTime, 3));
    EXPECT_DOUBLE_EQ(ref[2].second, current(kStress, 30));
    EXPECT_EQ(f.FindCurve(2)->GetYAxis(), f.FindCurve(0)->GetYAxis());

    double x0, x1, y0, y1;
    ASSERT_TRUE(f.GetAxisRange(0, 1, x0, x1, y0, y1));
    auto sampled = pointsOf(f.FindCurve(3));
    ASSERT_EQ(sampled.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      double x = std::pow(10.0, std::log10(x0) + i * (std::log10(x1) - std::log10(x0)) / 3);
      EXPECT_NEAR(sampled[size_t(i)].first, x, 1e-9 * x) << i;
      EXPECT_NEAR(sampled[size_t(i)].second, 2 * float(x), 1e-5 * x) << i;
    }
    EXPECT_FALSE(f.HasCurve(4));  // the function on the empty axis

    auto lines = polylines(f);
    ASSERT_EQ(lines.size(), 2u);  // the plain pair and the tick; the marker without range: none
    auto pair = pointsOf(lines[0]);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_DOUBLE_EQ(pair[1].second, current(kStress, 60));
    auto tickPoints = pointsOf(lines[1]);
    ASSERT_EQ(tickPoints.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(tickPoints[size_t(i)].first, current(kTime, 5), 1e-5);
      EXPECT_NEAR(tickPoints[size_t(i)].second, y0 + i * 0.015 * (y1 - y0), 1e-9 * (y1 - y0));
    }

    auto marked = anchorsOf<RecordingPointLabel>(f.MarkerList);
    EXPECT_NEAR(marked[0].x, current(kTime, 2), 1e-5);
    EXPECT_NEAR(marked[0].y, current(kStress, 20), 1e-4);
    EXPECT_EQ(marked[0].text, "peak");
  });

  VisInsertVisObjectInGrafic(nullptr, 0, h, true);
  ASSERT_TRUE(until(h, [](k_VisGraph2D&, k_GraphWin2D& f) {
    return !f.HasCurve(2) && polylines(f).empty() && !f.MarkerList;
  }));
  for (k_VisObject* o : objects) VisDestroyVisObject(o);
}

// ---- value codes on a view of the test's own thread ----

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

bool pumpUntil(const std::function<bool()>& condition) {
  return testing_ui::waitUntil([&] {
    pump();
    return condition();
  });
}

// The graph view with its products replaced: the metafile comes from the
// test, and files are recorded instead of written.
class ProbeGraph : public k_VisGraph2D {
 public:
  using k_VisGraph2D::k_VisGraph2D;
  // A record of its own in a global block with a copy of the metafile, as the charting library
  // hands one out: the caller owns both.
  WGMetaFileRecord* MakeGraphMetaFile(uint16_t code) override {
    ++metaCalls;
    lastMetaCode = code;
    if (!giveRecord) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(WGMetaFileRecord));
    auto* given = static_cast<WGMetaFileRecord*>(GlobalLock(block));
    *given = record;
    given->block = block;
    given->metafile = record.metafile
                          ? CopyEnhMetaFileA(static_cast<HENHMETAFILE>(record.metafile), nullptr)
                          : nullptr;
    return given;
  }
  bool SaveGraphFile(const char* path, uint16_t code) override {
    savedPath = path ? path : "<null>";
    savedCode = code;
    return true;
  }
  WGMetaFileRecord record{};
  bool giveRecord = true;
  int metaCalls = 0;
  uint16_t lastMetaCode = 0, savedCode = 0;
  std::string savedPath;
};

HENHMETAFILE redSquare() {
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 100, 100};
  FillRect(dc, &r, red);
  DeleteObject(red);
  return CloseEnhMetaFile(dc);
}

// A copy of the block in the form the worker hands it over (the view releases it).
uint8_t* block(const std::vector<uint8_t>& bytes) {
  auto* p = new uint8_t[bytes.size() + 1];
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  p[bytes.size()] = 0;
  return p;
}

template <class T>
std::vector<uint8_t> bytesOf(const T& value) {
  std::vector<uint8_t> b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}

class GraphValueCodes : public ::testing::Test {
 protected:
  // The views live in a host window, as in a multi-view: a top-level frame
  // takes seconds to go under the X server.
  static void SetUpTestSuite() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ValueCodesHost";
    RegisterClassA(&wc);
    hostWindow = CreateWindowExA(0, wc.lpszClassName, "Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                 0, 0, 800, 600, nullptr, nullptr, wc.hInstance, nullptr);
    host = new TWindow(hostWindow);
  }
  static void TearDownTestSuite() {
    delete host;
    DestroyWindow(hostWindow);
    pump();
  }

  void SetUp() override {
    RightsGraph = 0xFFFFFFFFu;
    WGInit(GetModuleHandleA("Plotra.dll"), 0);
    app = norax().CreateMeasApp("C:\\runs\\codes.mes");
    uint16_t t = norax().AddChannel(app, channelId(kTime));
    uint16_t s = norax().AddChannel(app, channelId(kStress));
    long seg = norax().AddSegment(app, 0);
    float ts[] = {1, 2, 3}, ss[] = {10, 20, 30};
    norax().AppendValues(app, t, seg, ts, 3);
    norax().AppendValues(app, s, seg, ss, 3);
    auto* list = new uint16_t[2]{1, norax().DuplicateHandle(app)};
    view = new ProbeGraph(list, host, nullptr, 98, "Value codes");
    view->record.metafile = emf = redSquare();
    view->record.kind = 2;
    view->record.enhancedExists = 1;
    k_ZoGraphBeschFlop d;
    layout(d, 2);
    d.m_Curves.insert(curveOf(kTime, kStress, 1));
    ASSERT_TRUE(view->CopyData(&d));
    view->ShowObjekt();
    ASSERT_TRUE(pumpUntil([&] { return view->GraphWin() && view->GraphWin()->GetHandle(); }));
  }
  void TearDown() override {
    delete view;
    pump();
    DeleteEnhMetaFile(emf);
    norax().CloseMeasApp(app);
  }
  bool set(uint16_t code, const std::vector<uint8_t>& bytes) {
    return view->SetValue(code, block(bytes), uint32_t(bytes.size()));
  }

  uint16_t app = 0;
  HENHMETAFILE emf = nullptr;
  ProbeGraph* view = nullptr;
  static HWND hostWindow;
  static TWindow* host;
};
HWND GraphValueCodes::hostWindow = nullptr;
TWindow* GraphValueCodes::host = nullptr;

// Each code with its block, then with a block one byte short of what the code
// reads: the short block is refused and changes nothing.
TEST_F(GraphValueCodes, EachCodeTakesItsBlockAndRefusesAShortOne) {
  const float legend[2] = {0.25f, 0.75f};
  const double axis[6] = {2, 1, 0, 0.5, 500, 1};
  auto* ref = view->GraphDataRef();
  auto* work = view->GraphData();
  struct Case {
    uint16_t code;
    std::vector<uint8_t> good;
    std::function<bool()> done;
  };
  std::vector<uint8_t> app16 = bytesOf(app);
  const Case cases[] = {
      {1202, bytesOf(legend), [&] { return ref->m_LegendX == 0.25f && work->m_LegendY == 0.75f; }},
      {1204, bytesOf(axis),
       [&] {
         return ref->m_YAxis[1].m_nScaleType == 1 && work->m_YAxis[1].m_Max == 500 &&
                ref->m_YAxis[1].m_nNotation == 1;
       }},
      {1408, {1}, [&] { return view->GraphWin()->GetStatusBar() != nullptr; }},
      {1412, {1}, [&] { return view->m_bRedrawOnAppend; }},
      {1450, app16, [&] { return view->lastMetaCode == 1450; }},
      {1451, app16, [&] { return view->lastMetaCode == 1451; }},
      {1452, app16, [&] { return view->lastMetaCode == 1452; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int calls = view->metaCalls;
    std::vector<uint8_t> shortBlock(c.good.begin(), c.good.end() - 1);
    EXPECT_FALSE(set(c.code, shortBlock));
    EXPECT_FALSE(view->SetValue(c.code, nullptr, 0));
    EXPECT_FALSE(c.done());
    EXPECT_EQ(view->metaCalls, calls);
    EXPECT_TRUE(set(c.code, c.good));
    EXPECT_TRUE(c.done());
  }
  // An axis the descriptor does not have is left alone.
  const double noAxis[6] = {7, 1, 0, 0, 1, 0};
  set(1204, bytesOf(noAxis));
  EXPECT_EQ(ref->m_YAxis[3].m_nScaleType, 0);

  EXPECT_TRUE(set(1408, {0}));
  EXPECT_EQ(view->GraphWin()->GetStatusBar(), nullptr);
  EXPECT_TRUE(set(1412, {0}));
  EXPECT_FALSE(view->m_bRedrawOnAppend);
  for (uint16_t code : {1200, 1201, 1203, 1205, 1413}) EXPECT_TRUE(set(code, {})) << code;
  EXPECT_FALSE(set(1299, {1, 2, 3, 4}));

  // Texts: cut at their length, and never read beyond the block.
  EXPECT_TRUE(set(1449, std::vector<uint8_t>(300, 'L')));
  EXPECT_EQ(std::strlen(view->m_szLayoutFile), 259u);
  EXPECT_TRUE(set(1449, {'a', 'b', 'c'}));
  EXPECT_STREQ(view->m_szLayoutFile, "abc");
  // A graph file's path is taken whole up to the longest path; a longer one is refused, never cut
  // to the name of a file the host did not ask for.
  EXPECT_TRUE(set(1454, std::vector<uint8_t>(259, 'P')));
  EXPECT_EQ(view->savedPath, std::string(259, 'P'));
  EXPECT_EQ(view->savedCode, 1454);
  EXPECT_FALSE(set(1453, std::vector<uint8_t>(300, 'Q')));
  EXPECT_EQ(view->savedPath, std::string(259, 'P'));
  EXPECT_EQ(view->savedCode, 1454);

  // No metafile: the bitmap codes fail.
  view->giveRecord = false;
  EXPECT_FALSE(set(1450, app16));
  view->record.enhancedExists = 0;
  view->giveRecord = true;
  EXPECT_FALSE(set(1452, app16));
}

// The bitmap codes write a whole (pointer-sized) bitmap handle of the size
// their code names into the caller's buffer, and refuse a buffer too small.
TEST_F(GraphValueCodes, BitmapCodesHandOutAWholeHandleOfTheirSize) {
  struct Case {
    uint16_t code;
    LONG width, height;
  };
  for (const Case c : {Case{1501, 250, 200}, Case{1502, 250, 200}, Case{1503, 800, 600}}) {
    SCOPED_TRACE(c.code);
    uint8_t small[4];
    std::memset(small, 0xAB, sizeof small);
    const int calls = view->metaCalls;
    EXPECT_FALSE(view->GetValue(c.code, small, sizeof small));
    EXPECT_EQ(small[0], 0xAB);
    EXPECT_EQ(view->metaCalls, calls);

    uint8_t buffer[sizeof(HBITMAP) + 4];
    std::memset(buffer, 0, sizeof buffer);
    ASSERT_TRUE(view->GetValue(c.code, buffer, sizeof(HBITMAP)));
    HBITMAP bitmap;
    std::memcpy(&bitmap, buffer, sizeof bitmap);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, c.width);
    EXPECT_EQ(info.bmHeight, c.height);
    DeleteObject(bitmap);
  }
  EXPECT_FALSE(view->GetValue(1500, nullptr, 0));
  view->giveRecord = false;
  HBITMAP none = nullptr;
  EXPECT_FALSE(view->GetValue(1501, &none, sizeof none));
}

// Host entries of the context menu: what the system refuses is reported;
// a disabled entry is not greyed.
TEST_F(GraphValueCodes, ContextMenuEntriesFollowTheSystemsAnswer) {
  HMENU menu = view->GraphWin()->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(view->AddToContextMenu(MF_STRING, "Host entry", 32105));
  char text[64] = {};
  GetMenuStringA(menu, 32105, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Host entry");
  EXPECT_TRUE(view->DisableContextMenuItem(32105));
  UINT state = GetMenuState(menu, 32105, MF_BYCOMMAND);
  EXPECT_TRUE(state & MF_DISABLED);
  EXPECT_FALSE(state & MF_GRAYED);
  EXPECT_TRUE(view->EnableContextMenuItem(32105));
  EXPECT_EQ(GetMenuState(menu, 32105, MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED), 0u);
  EXPECT_TRUE(view->RemoveFromContextMenu(32105));
  EXPECT_EQ(GetMenuState(menu, 32105, MF_BYCOMMAND), UINT(-1));

  // The menu as a submenu of itself: the system refuses the entry.
  EXPECT_FALSE(view->AddToContextMenu(MF_POPUP | MF_STRING, "Itself", unsigned(UINT_PTR(menu))));
}

// Without a window nothing is touched: the menu operations refuse, the codes
// that need the frame do nothing.
TEST_F(GraphValueCodes, WithoutAWindowNothingIsTouched) {
  view->Clear();
  ASSERT_EQ(view->m_pVisObjekt, nullptr);
  EXPECT_FALSE(view->AddToContextMenu(MF_STRING, "Host entry", 32105));
  EXPECT_FALSE(view->RemoveFromContextMenu(32105));
  EXPECT_FALSE(view->EnableContextMenuItem(32105));
  EXPECT_FALSE(view->DisableContextMenuItem(32105));
  EXPECT_TRUE(set(1408, {1}));
  EXPECT_TRUE(set(1413, {}));
  const float legend[2] = {0.5f, 0.5f};
  set(1202, bytesOf(legend));
  EXPECT_NE(view->GraphDataRef()->m_LegendX, 0.5f);
  const double axis[6] = {1, 1, 0, 1, 2, 0};
  set(1204, bytesOf(axis));
  EXPECT_EQ(view->GraphDataRef()->m_YAxis[0].m_nScaleType, 0);
  EXPECT_TRUE(view->UpdateData());
  EXPECT_TRUE(view->ReconnectData());
}

}  // namespace
