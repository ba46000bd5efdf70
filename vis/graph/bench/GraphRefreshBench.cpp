// Refresh of a running measurement in a big graph: a view of 10^6 points
// whose file grows by 10^3 points between refreshes. Each refresh should read
// only the new points; the reference is the data update of the same view,
// which empties the arrays and reads all of them again. A value changed in
// place (as the table's edit does it) is read again with the whole curve.
//
// Run by hand: scripts/wine-session wine bin/graphview_refresh_bench.exe
#include "ChartingHost.h"
#include "GrafikDaten.h"
#include "GraphWin2D.h"
#include "VisGraph2D.h"

#include <deredi/ZoFilter.h>
#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr long kPoints = 1000000;
constexpr long kAppend = 1000;
constexpr int kRounds = 15;
constexpr int kFullReads = 5;

double now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  WGInit(GetModuleHandleA("Plotra.dll"), 0);
  ZoNoraxMan& norax = *Norax(0);
  const uint16_t app = norax.CreateMeasApp("C:\\bench\\refresh.mes");
  const uint16_t time = norax.AddChannel(app, ZoChannelId(7, 0, 4));
  const uint16_t stress = norax.AddChannel(app, ZoChannelId(2, 0, 4));
  const long segment = norax.AddSegment(app, 0);
  long written = 0;
  auto append = [&](long n) {
    std::vector<float> t(static_cast<size_t>(n)), s(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
      t[size_t(i)] = float(written + i) * 0.01f;
      s[size_t(i)] = float((written + i) % 997);
    }
    norax.AppendValues(app, time, segment, t.data(), n);
    norax.AppendValues(app, stress, segment, s.data(), n);
    written += n;
  };
  append(kPoints);

  k_ZoGraphBeschFlop d;
  d.m_nNumXAxes = 1;
  d.m_nNumYAxes = 1;
  k_Curve c;
  c.m_XChannel = ZoChannelId(7, 0, 4);
  c.m_YChannel = ZoChannelId(2, 0, 4);
  c.m_nXAxis = 1;
  c.m_nYAxis = 1;
  c.m_nSegment = 1;
  d.m_Curves.insert(c);

  auto* list = new uint16_t[2]{1, norax.DuplicateHandle(app)};
  auto* view = new k_VisGraph2D(list, nullptr, nullptr, 97, "Refresh bench");
  view->CopyData(&d);
  double t0 = now();
  view->ShowObjekt();
  pump();
  const double open = now() - t0;

  auto shown = [&] {
    k_Kurve* curve = view->GraphWin() ? view->GraphWin()->FindCurve(0) : nullptr;
    return curve && curve->GetData() ? long(curve->GetData()->GetCount()) : -1L;
  };
  // The stress the view's curve shows at `index`; NaN when it has no such point.
  auto shownStress = [&](long index) {
    k_Kurve* curve = view->GraphWin() ? view->GraphWin()->FindCurve(0) : nullptr;
    const k_Daten* data = curve ? curve->GetData() : nullptr;
    return data && data->yData && index < data->GetCount() ? data->yData[index] : std::nan("");
  };
  // One stored stress changed in place, in the middle of the curve.
  auto edit = [&](long index, float value) {
    const uint16_t handle = norax.OpenSegment(app, segment);
    norax.SetValue(app, stress, handle, index, &value);
    norax.CloseSegment(app, handle);
  };
  if (shown() != kPoints) {
    std::printf("the view shows %ld points instead of %ld\n", shown(), kPoints);
    return 1;
  }

  std::vector<double> refresh, idle, full;
  for (int round = 0; round < kRounds; ++round) {
    append(kAppend);
    t0 = now();
    view->ReconnectData();
    refresh.push_back(now() - t0);
    pump();
    if (shown() != written) {
      std::printf("after a refresh the view shows %ld points instead of %ld\n", shown(), written);
      return 1;
    }
    t0 = now();
    view->ReconnectData();  // nothing arrived
    idle.push_back(now() - t0);
  }
  for (int round = 0; round < kFullReads; ++round) {
    t0 = now();
    view->UpdateData();
    full.push_back(now() - t0);
    pump();
  }
  if (shown() != written) {
    std::printf("after the data update the view shows %ld points instead of %ld\n", shown(),
                written);
    return 1;
  }

  std::vector<double> edited, editedIdle;
  bool editShown = true;
  for (int round = 0; round < kFullReads; ++round) {
    const long index = kPoints / 2 + round;
    const float value = 2000.0f + float(round);
    edit(index, value);
    t0 = now();
    view->ReconnectData();
    edited.push_back(now() - t0);
    pump();
    editShown = editShown && shownStress(index) == double(value);
    t0 = now();
    view->ReconnectData();  // nothing changed since
    editedIdle.push_back(now() - t0);
  }

  // A thinned curve of the same file: read whole and thinned again when its channels grow, not
  // read at all when nothing arrived.
  k_ZoGraphBeschFlop thinned = d;
  thinned.m_Curves(0).m_FileDefs[0].m_Filter.SetMode(ZoFilterLog, 5, 1);
  auto* thinnedList = new uint16_t[2]{1, norax.DuplicateHandle(app)};
  auto* thinnedView = new k_VisGraph2D(thinnedList, nullptr, nullptr, 98, "Thinned refresh bench");
  thinnedView->CopyData(&thinned);
  thinnedView->ShowObjekt();
  pump();
  std::vector<double> thinnedRefresh, thinnedIdle, thinnedEdited;
  for (int round = 0; round < kFullReads; ++round) {
    append(kAppend);
    t0 = now();
    thinnedView->ReconnectData();
    thinnedRefresh.push_back(now() - t0);
    pump();
    t0 = now();
    thinnedView->ReconnectData();  // nothing arrived
    thinnedIdle.push_back(now() - t0);
  }
  for (int round = 0; round < kFullReads; ++round) {
    edit(kPoints / 3 + round, 3000.0f + float(round));
    t0 = now();
    thinnedView->ReconnectData();
    thinnedEdited.push_back(now() - t0);
    pump();
  }

  const double r = median(refresh), i = median(idle), f = median(full);
  std::printf("view of %ld points opened (build and first show): %.1f ms\n", kPoints, open * 1e3);
  std::printf("refresh appending %ld points: median %.2f ms over %d rounds\n", kAppend, r * 1e3,
              kRounds);
  std::printf("refresh with nothing new: median %.2f ms\n", i * 1e3);
  std::printf("data update reading all %ld points again: median %.1f ms\n", written, f * 1e3);
  std::printf("ratio refresh / full re-read: %.3f\n", r / f);
  std::printf("refresh after one value edited in place: median %.2f ms (%s)\n",
              median(edited) * 1e3,
              editShown ? "the view shows the new value" : "the view still shows the old value");
  std::printf("refresh with nothing new after the edit: median %.2f ms\n",
              median(editedIdle) * 1e3);
  std::printf("Log-thinned curve, refresh appending %ld points: median %.1f ms\n", kAppend,
              median(thinnedRefresh) * 1e3);
  std::printf("Log-thinned curve, refresh with nothing new: median %.2f ms\n",
              median(thinnedIdle) * 1e3);
  std::printf("Log-thinned curve, refresh after one value edited in place: median %.2f ms\n",
              median(thinnedEdited) * 1e3);
  delete thinnedView;
  delete view;
  pump();
  norax.CloseMeasApp(app);
  return 0;
}
