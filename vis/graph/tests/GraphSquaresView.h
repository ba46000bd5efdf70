// A graph view drawing point i of its file as a red filled square of 8 at (time 10 + 4 i, stress
// 25 + 2 (i mod 3)) on fixed axes 0..200 s and 0..100, refreshed every 200 ms: far enough apart
// that the squares of two points never meet, so a picture shows point by point what the view
// holds.
#pragma once

#include "GraphShownView.h"

#include <deredi/ZoFilter.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace graph_squares {

using graph_shown::whiteLayout;
using testing_raster::Raster;

constexpr uint16_t kTime = 7, kStress = 2;  // units without offset or factor
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr double kXMax = 200, kYMax = 100;  // fixed axes from 0
constexpr DWORD kPeriod = 200;              // the view's refresh period, ms

inline float timeOf(int i) { return float(10 + 4 * i); }
inline float stressOf(int i) { return float(25 + 2 * (i % 3)); }

// The plot of a picture, found by its axis lines, and where a value pair lies on it.
struct Plot {
  int left = 0, top = 0, right = 0, bottom = 0;
  explicit Plot(const Raster& r) {
    using namespace testing_raster;
    if (r.empty()) return;
    const PixelTest dark = Near(RGB(0, 0, 0), 184);
    const Run xAxis = LongestRow(r, dark, RECT{0, 0, r.width, r.height});
    const Run yAxis = LongestColumn(r, dark, RECT{0, 0, (xAxis.from + xAxis.to) / 2, r.height});
    left = yAxis.fixed, top = yAxis.from, right = xAxis.to, bottom = xAxis.fixed;
  }
  POINT at(double x, double y) const {
    return POINT{LONG(std::lround(left + x / kXMax * (right - left))),
                 LONG(std::lround(bottom - y / kYMax * (bottom - top)))};
  }
};

// Whether a pixel of the curve's colour lies within `radius` of `p`.
inline bool redNear(const Raster& r, POINT p, int radius) {
  const RECT box{std::max(0L, p.x - radius), std::max(0L, p.y - radius),
                 std::min(LONG(r.width), p.x + radius + 1),
                 std::min(LONG(r.height), p.y + radius + 1)};
  return !testing_raster::Pixels(r, testing_raster::Near(kRed), box).empty();
}

struct FilterKind {
  const char* name;
  ZoFilterMode mode;
  uint16_t step;
};
inline const FilterKind kFilters[] = {{"none", ZoFilterNone, 1}, {"Log5", ZoFilterLog, 5}};
inline void PrintTo(const FilterKind& k, std::ostream* out) { *out << k.name; }

// Stress over time on the fixed axes, red filled squares of 8 without a line (one per point),
// the curve thinned by `filter`.
inline k_ZoGraphBeschFlop squaresLayout(const char* title, const FilterKind& filter) {
  k_ZoGraphBeschFlop d =
      whiteLayout(title, kTime, {0, kXMax, false}, kStress, {0, kYMax, false}, kRed);
  d.m_bShowLegend = false;
  d.m_nTextFontSize = 10;
  k_FileDef& def = d.m_Curves(0).m_FileDefs[0];
  def.m_Filter.SetMode(filter.mode, filter.step, 1);
  def.m_Style.m_nStyle1 = 4;
  def.m_Style.m_nStyle2 = 8;
  def.m_Style.m_nStyle3 = 0;
  def.m_Style.m_nStyle4 = 5;
  return d;
}

}  // namespace graph_squares
