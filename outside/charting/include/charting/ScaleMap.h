// Scale arithmetic of the charting library: value <-> device maps for linear and logarithmic
// axes, tick placement and tick texts. Pure functions of their arguments, tested on their own.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace wct {

// One rule for "no value" in the whole graph layer: NaN (the stored no-value marks of the data
// are NaNs) and the infinities are not real numbers and are never drawn or counted.
inline bool IsRealNumber(double v) { return std::isfinite(v); }

// Maps the value range [v0, v1] onto the device interval [p0, p1] (p1 may be below p0, as for a
// Y axis). A logarithmic map needs v0 > 0 and v1 > 0; an invalid map refuses every conversion
// and leaves the value as it was.
struct ScaleMap {
  double v0 = 0, v1 = 1;
  double p0 = 0, p1 = 1;
  bool log = false;

  bool valid() const;
  // Value -> device. False (value untouched) for an invalid map, a value that is not a real
  // number, or a value <= 0 on a logarithmic map.
  bool toDevice(double& v) const;
  // Device -> value. False (value untouched) for an invalid map.
  bool toValue(double& p) const;
};

// ScaleMap::toDevice for the many values of one map: the map's checks and constant parts are
// worked out once, the arithmetic per value is the same (and so are the results). Inline, as a
// curve's paint runs it twice per point.
class DeviceMapper {
 public:
  explicit DeviceMapper(const ScaleMap& m)
      : valid_(m.valid()), log_(m.log), flat_(m.p1 == m.p0), p0_(m.p0), dp_(m.p1 - m.p0) {
    if (!log_) {
      // Halves: no difference of two finite doubles overflows (-1e308 to 1e308 is finite so).
      a_ = m.v0 / 2, span_ = m.v1 / 2 - m.v0 / 2;
    } else if (valid_) {
      a_ = std::log10(m.v0), span_ = std::log10(m.v1) - a_;
    }
  }
  bool operator()(double& v) const {
    if (!valid_ || !IsRealNumber(v)) return false;
    double t;
    if (log_) {
      if (v <= 0) return false;
      t = (std::log10(v) - a_) / span_;
    } else {
      t = (v / 2 - a_) / span_;
    }
    // p0 + t (p1 - p0) with t possibly huge: saturated, never NaN; a device range of no width
    // maps everything onto p0.
    v = flat_ ? p0_ : Saturate(p0_ + Saturate(t) * dp_);
    return true;
  }

 private:
  // Device coordinates are kept within this distance: far enough that a line towards such a
  // point keeps its direction where it crosses any graph, near enough that differences stay
  // exact.
  static double Saturate(double p) {
    constexpr double kFarDevice = 1e15;
    if (std::isnan(p)) return 0;
    return p < -kFarDevice ? -kFarDevice : (p > kFarDevice ? kFarDevice : p);
  }

  bool valid_, log_, flat_;
  double p0_, dp_, a_ = 0, span_ = 1;
};

// The major tick values of [min, max] (either order). step > 0 asks for that step on a linear
// axis when it gives 2 to 50 ticks; otherwise a "nice" step (1, 2 or 5 times a power of ten) for
// about `target` intervals is chosen. A logarithmic range gives the powers of ten inside it
// (every n-th decade when there are many), or the nice linear ticks when it spans less than a
// decade. Empty for a degenerate or invalid range.
std::vector<double> MajorTicks(double min, double max, bool log, double step, int target = 6);

// Minor ticks between the major ticks: `perMajor` subdivisions on a linear axis (0: 5 for a
// 1- or 5-step, 4 for a 2-step), the values 2..9 of each decade on a logarithmic one.
std::vector<double> MinorTicks(double min, double max, bool log, const std::vector<double>& major,
                               int perMajor);

// 1, 2 or 5 times a power of ten, the smallest such step >= range / target.
double NiceStep(double range, int target);

// Text of one tick value. format 1: exponential ("1.5e+03"); format 3: a time of day from
// seconds (TimeTickText); otherwise the shortest fixed or exponential form that tells
// neighbouring ticks `step` apart (zero shown as "0").
std::string TickText(double v, double step, int format);
// Seconds as "hh:mm:ss" the way the library's time texts read: whole hours (more than two
// digits when needed), minutes, seconds cut toward zero; hours and minutes are taken off only
// while they are positive, so a negative time shows negative parts.
std::string TimeTickText(double seconds);

}  // namespace wct
