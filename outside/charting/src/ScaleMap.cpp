/*
 * Converts device positions back to axis values and chooses the tick values and tick texts of an
 * axis. A ScaleMap ties the values v0 and v1 to the positions p0 and p1 and interpolates between
 * them, in logarithms on a log axis. The tick functions keep no state, but on a linear axis the
 * major ticks must come first, since MinorTicks reads its spacing from them. Ticks come out
 * ascending even for a reversed range, and unusable limits give an empty list.
 */
#include "charting/ScaleMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wct {

// Logarithms are compared as well as signs, because two close but different values can have the
// same logarithm. Equal positions pass here, so toValue tests for them itself.
bool ScaleMap::valid() const {
  if (!IsRealNumber(v0) || !IsRealNumber(v1) || !IsRealNumber(p0) || !IsRealNumber(p1))
    return false;
  if (log) return v0 > 0 && v1 > 0 && std::log10(v0) != std::log10(v1);
  return v0 != v1;
}

bool ScaleMap::toDevice(double& v) const { return DeviceMapper(*this)(v); }

// p is input and result, and keeps its old value on failure. Positions outside p0..p1 are
// extrapolated, not clamped.
bool ScaleMap::toValue(double& p) const {
  if (!valid() || !IsRealNumber(p) || p0 == p1) return false;
  double t = (p - p0) / (p1 - p0), v;
  if (log) {
    double l0 = std::log10(v0), l1 = std::log10(v1);
    v = std::pow(10.0, l0 + t * (l1 - l0));
  } else {
    // Worked in halves because v1 - v0 can overflow: for -1e308 and 1e308 the difference is
    // infinite, that of the halves is 1e308.
    v = 2 * (v0 / 2 + t * (v1 / 2 - v0 / 2));
  }
  if (!IsRealNumber(v)) return false;
  p = v;
  return true;
}

namespace {

// The nice step for [lo, hi]: the width may exceed the largest double, its share per interval
// does not.
double niceStepOf(double lo, double hi, int target) {
  if (!IsRealNumber(lo) || !IsRealNumber(hi) || lo == hi || target < 1) return 0;
  double raw = std::fabs(hi / target - lo / target);
  if (!(raw > 0) || !IsRealNumber(raw)) return 0;
  // Rounds up to 1, 2, 5 or 10 times a power of ten: 0..100 with target 6 gives raw 16.7, mag 10
  // and step 20.
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0})
    if (f * mag >= raw * (1 - 1e-9)) return f * mag;
  return 10 * mag;
}

// Tick loops are bounded by a count and by progress: each value must lie above the one before,
// so a step below the spacing of doubles near the axis values ends the loop.
constexpr int kMaxTicks = 1000;

std::vector<double> linearTicks(double lo, double hi, double step) {
  std::vector<double> ticks;
  if (!(step > 0) || !IsRealNumber(step)) return ticks;
  // The first multiple of step not below lo: lo = 3, hi = 21 and step 5 give 5, 10, 15, 20. The
  // small tolerance keeps a tick that rounding puts just outside.
  double first = std::ceil(lo / step - 1e-9) * step;
  if (!IsRealNumber(first)) return ticks;
  for (int i = 0; i <= kMaxTicks; ++i) {
    double v = 2 * (first / 2 + i * (step / 2));  // in halves: no overflow on the way to max
    if (!IsRealNumber(v) || v > hi + step * 1e-9) break;
    if (std::fabs(v) < step * 1e-9) v = 0;  // no "-1.3e-17" for zero
    if (!ticks.empty() && v <= ticks.back()) continue;
    ticks.push_back(v);
  }
  return ticks;
}

}  // namespace

double NiceStep(double range, int target) {
  range = std::fabs(range);
  if (!IsRealNumber(range)) return 0;
  return niceStepOf(0, range, target);
}

std::vector<double> MajorTicks(double min, double max, bool log, double step, int target) {
  if (!IsRealNumber(min) || !IsRealNumber(max) || min == max) return {};
  double lo = std::min(min, max), hi = std::max(min, max);
  if (log) {
    if (lo <= 0) return {};
    // The powers of ten inside the range: 0.5..2000 gives d0 = 0 and d1 = 3. With fewer than two
    // of them, as in 2..50, linear ticks are used instead.
    int d0 = int(std::ceil(std::log10(lo) - 1e-9)), d1 = int(std::floor(std::log10(hi) + 1e-9));
    if (d1 - d0 < 1) return linearTicks(lo, hi, niceStepOf(lo, hi, target));
    // Rounded up to hold the count down: 12 decades with target 5 give every = 3, so exponents 0,
    // 3, 6, 9, 12.
    int every = std::max(1, (d1 - d0 + target - 1) / std::max(1, target));
    std::vector<double> ticks;
    for (int d = d0; d <= d1; d += every) ticks.push_back(std::pow(10.0, d));
    return ticks;
  }
  if (step > 0) {
    // A given step is used only if it fits 1 to 50 times into the range; otherwise a nice step
    // replaces it.
    double n = hi / step - lo / step;
    if (n >= 1 && n <= 50) return linearTicks(lo, hi, step);
  }
  return linearTicks(lo, hi, niceStepOf(lo, hi, target));
}

std::vector<double> MinorTicks(double min, double max, bool log, const std::vector<double>& major,
                               int perMajor) {
  std::vector<double> minor;
  if (!IsRealNumber(min) || !IsRealNumber(max) || min == max) return minor;
  double lo = std::min(min, max), hi = std::max(min, max);
  if (log) {
    if (lo <= 0) return minor;
    int d0 = int(std::floor(std::log10(lo))), d1 = int(std::ceil(std::log10(hi)));
    if (d1 - d0 > 50) return minor;  // too many decades to subdivide
    for (int d = d0; d <= d1; ++d)
      for (int m = 2; m <= 9; ++m) {
        double v = m * std::pow(10.0, d);
        if (v > lo && v < hi) minor.push_back(v);
      }
    return minor;
  }
  if (major.size() < 2) return minor;
  double step = major[1] - major[0];
  if (!(step > 0) || !IsRealNumber(step)) return minor;
  double mant = step / std::pow(10.0, std::floor(std::log10(step)));
  // n counts the parts of a major interval, not the marks. By default a step of 20 has 4 parts of
  // 5, and a step of 50 has 5 parts of 10.
  int n = perMajor > 0 ? std::min(perMajor, 100) : (std::fabs(mant - 2) < 1e-6 ? 4 : 5);
  double sub = step / n;
  double first = major.front() - step;
  if (!IsRealNumber(first)) first = major.front();  // the major tick before would overflow
  // One interval more than there are major ticks covers the partial ones before the first and
  // after the last.
  int count = int(std::min<size_t>(major.size() + 1, 60)) * n;
  for (int k = 0; k <= count; ++k) {
    double v = 2 * (first / 2 + k * (sub / 2));
    if (!IsRealNumber(v) || v > hi + sub * 1e-9) break;
    if (v < lo - sub * 1e-9) continue;
    if (!minor.empty() && v <= minor.back()) continue;
    bool onMajor = false;
    for (double m : major)
      if (std::fabs(v - m) < sub * 1e-6) onMajor = true;
    if (!onMajor) minor.push_back(v);
  }
  return minor;
}

std::string TickText(double v, double step, int format) {
  if (format == 3) return TimeTickText(v);
  char buf[64];
  if (format == 1) {
    snprintf(buf, sizeof buf, "%.2e", v);
    return buf;
  }
  if (v == 0) return "0";
  double a = std::fabs(v);
  if (a >= 1e6 || a < 1e-4) {
    snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
  }
  int decimals = 0;
  // Step 0.01 gives 2 decimals, and the tolerance stops rounding from making it 3. Step 0.25 gives
  // 1 here and 2 after the check below.
  if (step > 0 && step < 1) decimals = std::min(10, int(std::ceil(-std::log10(step) - 1e-9)));
  // A step like 0.25 needs one more digit than its magnitude says.
  if (step > 0) {
    double scaled = step * std::pow(10.0, decimals);
    if (std::fabs(scaled - std::round(scaled)) > 1e-6 && decimals < 10) ++decimals;
  }
  snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// 3725 seconds give hour 1 with 125 left, then minute 2 with 5 left: "01:02:05".
std::string TimeTickText(double seconds) {
  // As the library's time texts are made: hours and minutes are taken off only while positive.
  float s = float(seconds);
  if (!std::isfinite(s)) return "--:--:--";
  const long long hours = (long long)std::floor(s * (1.0f / 3600.0f));
  if (hours > 0) s -= float(hours) * 3600.0f;
  const long long minutes = (long long)std::floor(s * (1.0f / 60.0f));
  if (minutes > 0) s -= float(minutes) * 60.0f;
  const long long secs = (long long)s;
  char buf[80];
  snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", hours, minutes, secs);
  return buf;
}

}  // namespace wct
