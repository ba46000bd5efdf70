// Channel loading of one graph slot: the first read of 10^6 values, then a
// refresh after 10^3 values arrived, against reading all 10^6 + 10^3 again.
// Run by hand: scripts/wine-session wine bin/visgraph_loading_bench.exe
#include "ChannelLoading.h"

#include <norax/ZoNoraxMan.h>

#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// The cast to double before dividing keeps the fraction: 5000 ticks at 10000000 per second give
// 0.0005.
double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

}  // namespace

int main() {
  const long total = 1000000, added = 1000;
  ZoNoraxMan* n = Norax(0);
  uint16_t app = n->CreateMeasApp("bench");
  uint16_t xh = n->AddChannel(app, ZoChannelId(7, 0));
  uint16_t yh = n->AddChannel(app, ZoChannelId(17, 0));
  n->AddSegment(app, 0);
  std::vector<float> v(total);
  // Every index below 2^24 is exact as a float, so the 10^6 values are all distinct.
  for (long i = 0; i < total; ++i) v[i] = float(i);
  n->AppendValues(app, xh, 0, v.data(), total);
  n->AppendValues(app, yh, 0, v.data(), total);

  // The quantities have to match the channels added above, 7 for x and 17 for y.
  t_CurveChannel xc, yc;
  xc.quantity = 7;
  yc.quantity = 17;
  Mem<double> x, y, z;
  t_SegInfo info;
  LARGE_INTEGER t0, t1, t2, t3;
  QueryPerformanceCounter(&t0);
  LoadChannelData(app, xc, x, true, yc, y, true, 1, info, nullptr, nullptr, z);
  QueryPerformanceCounter(&t1);
  n->AppendValues(app, xh, 0, v.data(), added);
  n->AppendValues(app, yh, 0, v.data(), added);
  // Passes the same x, y, z and info as the first read, so the loader can build on what they hold;
  // the full read below starts from new ones.
  LoadChannelData(app, xc, x, true, yc, y, true, 1, info, nullptr, nullptr, z);
  QueryPerformanceCounter(&t2);
  t_SegInfo fresh;
  Mem<double> x2, y2, z2;
  LoadChannelData(app, xc, x2, true, yc, y2, true, 1, fresh, nullptr, nullptr, z2);
  QueryPerformanceCounter(&t3);

  std::printf("first read of %ld values: %.3f s\n", total, Seconds(t0, t1));
  std::printf("refresh after %ld more:   %.4f s\n", added, Seconds(t1, t2));
  std::printf("full read of %ld values: %.3f s (ratio full/refresh %.1f)\n", long(x2.GetCount()),
              Seconds(t2, t3), Seconds(t2, t3) / Seconds(t1, t2));
  n->CloseMeasApp(app);
  // Exit code 0 means the refreshed and the freshly read x hold equally many values; the values
  // themselves are not compared.
  return x.GetCount() == x2.GetCount() ? 0 : 1;
}
