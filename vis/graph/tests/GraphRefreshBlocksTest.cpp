// A graph view whose arrays move while a refresh runs: a curve grows so far that its blocks are
// made anew, and in the same refresh another curve gets its first values, so the graph is built
// again. The rebuild waits for a held button with messages pumped; a cross hair snapped then
// must read the points from the arrays' blocks, not from the memory they gave up. The view is
// built on the test's own thread, so the pumped messages come to the test.
#include "ChartingHost.h"
#include "GrafikDaten.h"
#include "GraphWin2D.h"
#include "LibrarySettings.h"
#include "PumpMessages.h"
#include "VisGraph2D.h"

#include <charting/wct32d.h>
#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>

#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr uint16_t kTime = 7, kStress = 2, kViscosity = 17;

ZoNoraxMan& norax() { return *Norax(0); }
ZoChannelId channelId(uint16_t quantity) { return ZoChannelId(quantity, 0, 4); }

k_Curve curveOf(uint16_t yQuantity, int yAxis) {
  k_Curve c;
  c.m_XChannel = channelId(kTime);
  c.m_YChannel = channelId(yQuantity);
  c.m_nXAxis = 1;
  c.m_nYAxis = yAxis;
  c.m_nSegment = 1;
  c.m_dwFileMask = ~0u;
  return c;
}

// Runs what it is given when its message comes, as a mouse move over the graph would.
std::function<void()> duringPump;
LRESULT CALLBACK ProbeProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP && duringPump) duringPump();
  return DefWindowProcA(w, msg, wp, lp);
}

TEST(GraphRefresh, ACrossHairDuringTheRebuildReadsTheArraysBlocksAfterTheyMoved) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "RefreshBlocksHost";
  RegisterClassA(&wc);
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = "RefreshBlocksProbe";
  RegisterClassA(&wc);
  HWND hostWindow =
      CreateWindowExA(0, "RefreshBlocksHost", "Host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                      800, 600, nullptr, nullptr, wc.hInstance, nullptr);
  HWND probe = CreateWindowExA(0, "RefreshBlocksProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
  ASSERT_TRUE(hostWindow && probe);
  TWindow host(hostWindow);
  RightsGraph = 0xFFFFFFFFu;
  WGInit(GetModuleHandleA("Plotra.dll"), 0);

  const uint16_t app = norax().CreateMeasApp("C:\\runs\\blocks.mes");
  const uint16_t time = norax().AddChannel(app, channelId(kTime));
  const uint16_t stress = norax().AddChannel(app, channelId(kStress));
  const uint16_t viscosity = norax().AddChannel(app, channelId(kViscosity));
  const long segment = norax().AddSegment(app, 0);
  std::vector<float> ts = {1, 2, 3}, ss = {10, 20, 30};
  norax().AppendValues(app, time, segment, ts.data(), 3);
  norax().AppendValues(app, stress, segment, ss.data(), 3);

  auto* list = new uint16_t[2]{1, norax().DuplicateHandle(app)};
  auto* view = new k_VisGraph2D(list, &host, nullptr, 97, "Moving blocks");
  k_ZoGraphBeschFlop d;
  d.m_nNumXAxes = 1;
  d.m_nNumYAxes = 2;
  d.m_bAuxFlag = false;
  for (t_AxisDef* a : {&d.m_XAxis[0], &d.m_YAxis[0], &d.m_YAxis[1]}) {
    a->m_nScaleMode = 0;
    a->m_Min = 0;
    a->m_Max = 100;
  }
  d.m_Curves.insert(curveOf(kStress, 1));
  d.m_Curves.insert(curveOf(kViscosity, 2));  // no values yet: not drawn
  ASSERT_TRUE(view->CopyData(&d));
  view->ShowObjekt();
  k_GraphWin2D* frame = nullptr;
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    PumpMessages();
    frame = view->GraphWin();
    return frame && frame->GetHandle() && frame->FindCurve(0) && !view->m_bFirstInit;
  }));

  // So many more points that the blocks are made anew elsewhere; the other curve's first value.
  const double* before = view->m_pXData[0].Data();
  const int more = 200000;
  ts.resize(more), ss.resize(more);
  for (int i = 0; i < more; ++i) ts[size_t(i)] = float(4 + i % 90), ss[size_t(i)] = 50;
  norax().AppendValues(app, time, segment, ts.data(), more);
  norax().AppendValues(app, stress, segment, ss.data(), more);
  const float v = 5;
  norax().AppendValues(app, viscosity, segment, &v, 1);

  bool ran = false;
  duringPump = [&] {
    frame->LeftButtonDown = 0;  // the drag ends
    k_Kurve* curve = frame->FindCurve(0);
    ASSERT_NE(curve, nullptr) << "the rebuild had deleted the curve before it pumped";
    const Mem<double>& x = view->m_pXData[0];
    const Mem<double>& y = view->m_pYData[0];
    ASSERT_NE(x.Data(), before) << "the blocks did not move: the check would show nothing";
    const double* xs = nullptr;
    const double* ys = nullptr;
    int32_t n = 0;
    ASSERT_TRUE(curve->GetData()->GetArrays(xs, ys, n));
    EXPECT_TRUE(xs >= x.Data() && xs + n <= x.Data() + x.GetCount() && ys >= y.Data() &&
                ys + n <= y.Data() + y.GetCount())
        << "the curve reads " << n << " points at " << xs << ", the arrays hold " << x.GetCount()
        << " at " << x.Data() << " (before the read at " << before << ")";
    ran = true;
    // The snap reads every point: what it reads must be the arrays' (the window is not shown,
    // so it may find no pixel to snap to).
    double cx = 3, cy = 30;
    if (curve->SnapToPoint(cx, cy)) EXPECT_EQ(cy, 30 + (cx - 3) * 10);
  };
  frame->LeftButtonDown = 1;  // the user holds the cross hair
  PostMessageA(probe, WM_APP, 0, 0);
  EXPECT_TRUE(view->ReconnectData());
  duringPump = nullptr;
  EXPECT_TRUE(ran) << "nothing was pumped while the rebuild waited";
  EXPECT_NE(view->GraphWin()->FindCurve(1), nullptr) << "the graph was not built again";

  delete view;
  PumpMessages();
  norax().CloseMeasApp(app);
  DestroyWindow(probe);
  DestroyWindow(hostWindow);
}

}  // namespace
