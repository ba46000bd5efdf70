/*
 * Rebuilds the counter's readings from the recorded exchanges, then matches angles and times a
 * host saw against them. The first pass parses replies and unwraps positions; a second sets the
 * angles, since only then is it known which readings got an angle time. The searches return an
 * index into that list, or -1.
 */
#include "CounterReadings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace rheotest {

std::vector<CounterReading> CounterReadings(const std::vector<sim::Exchange>& exchanges) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<CounterReading> readings;
  long long raw = 0;
  bool waiting = false;  // the newest reading may still get its angle time
  for (size_t i = 0; i < exchanges.size(); ++i) {
    const sim::Exchange& e = exchanges[i];
    if (e.command == "R WK" && e.reply.size() >= 11) {
      long long p = 0;
      // Characters 2 to 7 are pulses within a turn, character 9 the whole turns: 250000 with 3 and
      // 'L' gives -3250000.
      for (int k = 2; k < 8; ++k) p = p * 10 + (e.reply[k] - '0');
      p += (e.reply[9] - '0') * 1000000LL;
      if (toupper(static_cast<unsigned char>(e.reply[10])) == 'L') p = -p;
      CounterReading r;
      r.position = r.raw = p;
      r.exchange = i;
      if (!readings.empty()) {
        long long change = p - raw;
        // The turn digit wraps after ten turns: from 9999990 to 10 the change is -9999980,
        // corrected to 20. This needs less than five turns between two readings.
        if (change > 5000000) change -= 10000000;
        if (change < -5000000) change += 10000000;
        r.position = readings.back().position + change;
      }
      raw = p;
      readings.push_back(r);
      waiting = true;
    } else if (e.command == "R WZ" && waiting) {
      readings.back().angleTime = atof(e.reply.c_str() + 2) * 0.01;
      readings.back().timeRead = e.replyEnd;
      waiting = false;
    } else if (e.command == "R WK") {
      // A reply too short to parse adds no reading, and the angle time after it must not go to the
      // reading before.
      waiting = false;
    }
  }
  long long base = 0;
  for (size_t j = 0; j < readings.size(); ++j) {
    CounterReading& r = readings[j];
    // A reading no angle time followed is an angle reset's (the newest one
    // may still be waiting for its angle time: taken as a poll's).
    if (!r.Polled() && j + 1 < readings.size()) base = r.position;
    r.angle = static_cast<double>(r.position - base) * 2.0 * kPi * 1e-6;
  }
  return readings;
}

int PollReadingOf(float angle, const std::vector<CounterReading>& readings, size_t from) {
  for (size_t j = from; j < readings.size(); ++j)
    if (readings[j].Polled() && static_cast<float>(readings[j].angle) == angle)
      return static_cast<int>(j);
  return -1;
}

int ReadingOf(float angle, const std::vector<double>& readings, size_t from, double origin) {
  for (size_t j = from; j < readings.size(); ++j) {
    const double expected = readings[j] - origin;
    if (std::fabs(angle - expected) <= std::fabs(expected) * 1.2e-7 + 7e-6)
      return static_cast<int>(j);
  }
  return -1;
}

bool HostAskedTooLate(const std::vector<CounterReading>& readings, int replacedBy,
                      int64_t nextAsked) {
  return replacedBy >= 0 && nextAsked > readings[replacedBy].timeRead;
}

float Median(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  // An even count gives the upper middle value: 1, 2, 3, 4 give 3.
  return values.empty() ? 0.0f : values[values.size() / 2];
}

}  // namespace rheotest
