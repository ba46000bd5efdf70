// Refresh of a running measurement in a big graph: a view of 10^6 points
// whose file grows by 10^3 points between refreshes. Each refresh should read
// only the new points; the reference is the data update of the same view,
// which empties the arrays and reads all of them again. A value changed in
// place (as the table's edit does it) is read again with the whole curve. A file with pictures
// whose third channel ended before X and Y shows every point and is not read while it is quiet.
// A file with pictures whose first segment is short of third values refreshes at the cost of the
// same file with its third channel whole: the RESULT line compares the two.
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

  auto shownBy = [](k_VisGraph2D* v) {
    k_Kurve* curve = v->GraphWin() ? v->GraphWin()->FindCurve(0) : nullptr;
    return curve && curve->GetData() ? long(curve->GetData()->GetCount()) : -1L;
  };
  auto shown = [&] { return shownBy(view); };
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

  // A file with pictures whose third channel ended kThirdShort values before X and Y, and
  // nothing more comes: every point is shown, and a refresh costs what it costs without pictures,
  // also after a change to the file that leaves its channels as they were.
  constexpr long kThirdShort = 15;
  const uint16_t pictured = norax.CreateMeasApp("C:\\bench\\pictured.mes");
  const uint16_t picturedTime = norax.AddChannel(pictured, ZoChannelId(7, 0, 4));
  const uint16_t picturedStress = norax.AddChannel(pictured, ZoChannelId(2, 0, 4));
  norax.AddChannel(pictured, ZoChannelId(65, 0, 4));
  const uint16_t picturedThird = norax.AddChannel(pictured, ZoChannelId(7, 4));
  norax.AddSegment(pictured, 0);
  {
    std::vector<float> t(static_cast<size_t>(kPoints));
    for (long k = 0; k < kPoints; ++k) t[size_t(k)] = float(k) * 0.01f;
    norax.AppendValues(pictured, picturedTime, 0, t.data(), kPoints);
    norax.AppendValues(pictured, picturedStress, 0, t.data(), kPoints);
    norax.AppendValues(pictured, picturedThird, 0, t.data(), kPoints - kThirdShort);
  }
  auto* picturedList = new uint16_t[2]{1, norax.DuplicateHandle(pictured)};
  auto* picturedView =
      new k_VisGraph2D(picturedList, nullptr, nullptr, 96, "Pictured refresh bench");
  picturedView->CopyData(&d);
  picturedView->ShowObjekt();
  pump();
  std::vector<double> picturedIdle, picturedTouched, plainTouched;
  for (int round = 0; round < kRounds; ++round) {
    t0 = now();
    picturedView->ReconnectData();
    picturedIdle.push_back(now() - t0);
  }
  const uint32_t picturedRead = picturedView->m_pSegInfo[0].m_nChanges;
  for (int round = 0; round < kRounds; ++round) {
    norax.SetModified(pictured);  // a change to the file, not to its channels
    norax.SetModified(app);
    t0 = now();
    picturedView->ReconnectData();
    picturedTouched.push_back(now() - t0);
    t0 = now();
    view->ReconnectData();
    plainTouched.push_back(now() - t0);
  }
  const bool picturedReadAgain = picturedView->m_pSegInfo[0].m_nChanges != picturedRead;
  const long picturedShown = shownBy(picturedView);
  // X and Y go on past the third channel's end: the view follows them.
  const float more[kThirdShort] = {};
  norax.AppendValues(pictured, picturedTime, 0, more, kThirdShort);
  norax.AppendValues(pictured, picturedStress, 0, more, kThirdShort);
  picturedView->ReconnectData();
  pump();
  const long picturedFollowed = shownBy(picturedView);
  delete picturedView;
  pump();
  norax.CloseMeasApp(pictured);
  if (picturedShown != kPoints || picturedReadAgain || picturedFollowed != kPoints + kThirdShort) {
    std::printf("the view of the file with pictures shows %ld points of %ld, then %ld of %ld%s\n",
                picturedShown, kPoints, picturedFollowed, kPoints + kThirdShort,
                picturedReadAgain ? ", and read its quiet file again" : "");
    return 1;
  }

  // Two files with pictures of kPoints points in two segments, the first of kShortFirst points:
  // in one the third channel is whole, in the other the first segment holds only half of its
  // third values. A refresh after kFewMore more points of the last segment should cost the same
  // in both: it reads the new points, and of the short segment only third values that came.
  constexpr long kShortFirst = 1000, kFewMore = 100;
  struct TwoSegments {
    uint16_t app = 0, time = 0, stress = 0, third = 0;
    long written = 0;  // points of the last segment
    k_VisGraph2D* view = nullptr;
  };
  auto twoSegments = [&](const char* name, long firstThirds, int handle) {
    TwoSegments f;
    f.app = norax.CreateMeasApp(name);
    f.time = norax.AddChannel(f.app, ZoChannelId(7, 0, 4));
    f.stress = norax.AddChannel(f.app, ZoChannelId(2, 0, 4));
    norax.AddChannel(f.app, ZoChannelId(65, 0, 4));
    f.third = norax.AddChannel(f.app, ZoChannelId(7, 4));
    std::vector<float> t(static_cast<size_t>(kPoints));
    for (long k = 0; k < kPoints; ++k) t[size_t(k)] = float(k) * 0.01f;
    norax.AddSegment(f.app, 0);
    norax.AppendValues(f.app, f.time, 0, t.data(), kShortFirst);
    norax.AppendValues(f.app, f.stress, 0, t.data(), kShortFirst);
    norax.AppendValues(f.app, f.third, 0, t.data(), firstThirds);
    norax.AddSegment(f.app, 0);
    f.written = kPoints - kShortFirst;
    const float* rest = t.data() + kShortFirst;
    norax.AppendValues(f.app, f.time, 1, rest, f.written);
    norax.AppendValues(f.app, f.stress, 1, rest, f.written);
    norax.AppendValues(f.app, f.third, 1, rest, f.written);
    auto* handles = new uint16_t[2]{1, norax.DuplicateHandle(f.app)};
    f.view = new k_VisGraph2D(handles, nullptr, nullptr, handle, name);
    f.view->CopyData(&d);
    f.view->ShowObjekt();
    pump();
    return f;
  };
  auto growLast = [&](TwoSegments& f) {
    std::vector<float> t(static_cast<size_t>(kFewMore));
    for (long k = 0; k < kFewMore; ++k) t[size_t(k)] = float(kShortFirst + f.written + k) * 0.01f;
    norax.AppendValues(f.app, f.time, 1, t.data(), kFewMore);
    norax.AppendValues(f.app, f.stress, 1, t.data(), kFewMore);
    norax.AppendValues(f.app, f.third, 1, t.data(), kFewMore);
    f.written += kFewMore;
  };
  // The third value the view's curve carries for point `index`; NaN when none.
  auto shownThird = [](const TwoSegments& f, long index) {
    k_Kurve* curve = f.view->GraphWin() ? f.view->GraphWin()->FindCurve(0) : nullptr;
    const k_Daten* data = curve ? curve->GetData() : nullptr;
    return data && index < data->GetZCount() ? data->GetZData()[index] : std::nan("");
  };
  TwoSegments whole = twoSegments("C:\\bench\\whole.mes", kShortFirst, 95);
  TwoSegments shortFirst = twoSegments("C:\\bench\\short.mes", kShortFirst / 2, 94);
  std::vector<double> wholeRefresh, shortRefresh;
  for (int round = 0; round < kRounds; ++round) {
    for (TwoSegments* f : {&whole, &shortFirst}) {
      growLast(*f);
      t0 = now();
      f->view->ReconnectData();
      (f == &whole ? wholeRefresh : shortRefresh).push_back(now() - t0);
      pump();
    }
  }
  const long twoSegmentPoints = kShortFirst + whole.written;
  const bool twoSegmentsShown = shownBy(whole.view) == twoSegmentPoints &&
                                shownBy(shortFirst.view) == twoSegmentPoints &&
                                std::isnan(shownThird(shortFirst, kShortFirst - 1));
  // The short segment's other third values come: the next refresh shows them.
  {
    std::vector<float> t(static_cast<size_t>(kShortFirst));
    for (long k = 0; k < kShortFirst; ++k) t[size_t(k)] = float(k) * 0.01f;
    norax.AppendValues(shortFirst.app, shortFirst.third, 0, t.data() + kShortFirst / 2,
                       kShortFirst / 2);
  }
  t0 = now();
  shortFirst.view->ReconnectData();
  const double lateThirds = now() - t0;
  pump();
  const bool lateThirdsShown =
      shownThird(shortFirst, kShortFirst - 1) == double(float(kShortFirst - 1) * 0.01f);
  const long wholeShown = shownBy(whole.view), shortShown = shownBy(shortFirst.view);
  for (TwoSegments* f : {&whole, &shortFirst}) {
    delete f->view;
    pump();
    norax.CloseMeasApp(f->app);
  }
  if (!twoSegmentsShown || !lateThirdsShown) {
    std::printf("the views of two segments show %ld and %ld points of %ld%s%s\n", wholeShown,
                shortShown, twoSegmentPoints,
                twoSegmentsShown ? "" : " (or a third value the file lacks)",
                lateThirdsShown ? "" : ", and not the third values that came late");
    return 1;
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
  std::printf(
      "pictured file, third channel %ld values short, refresh with nothing new: median "
      "%.2f ms (without pictures %.2f ms)\n",
      kThirdShort, median(picturedIdle) * 1e3, i * 1e3);
  std::printf(
      "pictured file, refresh after a change to the file but not its channels: median "
      "%.2f ms (without pictures %.2f ms)\n",
      median(picturedTouched) * 1e3, median(plainTouched) * 1e3);
  const double shortMs = median(shortRefresh) * 1e3, wholeMs = median(wholeRefresh) * 1e3;
  std::printf(
      "pictured file of two segments, refresh appending %ld points at %ld: median %.2f ms with "
      "the first segment's third channel %ld values short, %.2f ms with it whole (ratio %.2f)\n",
      kFewMore, kPoints, shortMs, kShortFirst / 2, wholeMs, shortMs / wholeMs);
  std::printf(
      "pictured file of two segments, refresh after the short segment's %ld third values "
      "came: %.2f ms\n",
      kShortFirst / 2, lateThirds * 1e3);
  std::printf(
      "RESULT | refresh after %ld more points at %ld points, first segment short of third values "
      "| short first segment | %.2f ms | third channel whole | %.2f ms | - | - | 1.5\n",
      kFewMore, kPoints, shortMs, wholeMs);
  delete thinnedView;
  delete view;
  pump();
  norax.CloseMeasApp(app);
  return 0;
}
