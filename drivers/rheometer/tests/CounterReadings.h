// The angle counter's readings as the driver took them from the simulated
// rheometer's exchanges: what a test matches the host's data sets against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/RheometerSimulator.h"

namespace rheotest {

// One "R WK" answer as the driver took it: the counter's position (pulses,
// followed across the turn digit's wrap), the angle it hands over for it
// (counted from the last angle reset's reading) and, for a poll's reading,
// the angle time of the "R WZ" that followed it (-1: an angle reset's).
// Indexed as the simulator's AngleReadings().
struct CounterReading {
  long long position = 0;
  long long raw = 0;  // the reply's own signed position within the turn digit's ten turns
  double angle = 0.0;
  double angleTime = -1.0;
  int64_t timeRead = 0;  // system time (100 ns) the angle time was answered
  size_t exchange = 0;   // index of the "R WK" in the exchanges
  bool Polled() const { return angleTime >= 0.0; }
};

std::vector<CounterReading> CounterReadings(const std::vector<sim::Exchange>& exchanges);
inline std::vector<CounterReading> CounterReadings(const sim::RheometerSimulator& s) {
  return CounterReadings(s.Exchanges());
}

// The poll's reading whose angle a data set hands over, from `from` on; -1
// when none.
int PollReadingOf(float angle, const std::vector<CounterReading>& readings, size_t from);

// The simulator's reading (of its AngleReadings()) that an angle handed over
// reports: the first one from `from` on whose true angle, counted from
// `origin`, it equals within float precision and a pulse (the counter's and
// the origin's rounding); -1 when none does.
int ReadingOf(float angle, const std::vector<double>& readings, size_t from, double origin);

// A poll's data set that the host never saw is the host's when it asked for
// the next one (at `nextAsked`, system time in 100 ns) only after the poll
// that replaced it, reading `replacedBy`, had read its angle time (the host
// lagged a whole poll behind); otherwise the driver held it back.
bool HostAskedTooLate(const std::vector<CounterReading>& readings, int replacedBy,
                      int64_t nextAsked);

float Median(std::vector<float> values);

}  // namespace rheotest
