// What the simulated rheometer's exchanges tell of the instrument: the speed
// of a speed reply, and the mode the instrument was in at each exchange, so a
// test can see which set values it took and which it was sent in another mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/RheometerSimulator.h"

namespace rheotest {

// The speed (rad/s) of an "R DZ" reply: mantissa, signed exponent, direction.
double SpeedOfReply(const std::string& reply);

// Index of the first exchange from `from` on whose command begins with
// `command`; waits up to 5 s for it. SIZE_MAX when none came.
size_t WaitForExchange(const sim::RheometerSimulator& s, const char* command, size_t from);

// The instrument's mode before each exchange ('S' stress, 'R' rate, 0
// stopped), from `start` (the mode then) through the mode commands.
std::vector<char> ModesBefore(const std::vector<sim::Exchange>& exchanges, char start);

// A set value sent in a mode that ignores it: "W DZ" or "W DN" outside
// controlled rate, "W IM" outside controlled stress. The description of the
// first such exchange, empty when there is none.
std::string SetValueSentInAnotherMode(const std::vector<sim::Exchange>& exchanges,
                                      const std::vector<char>& modes, size_t from = 0);

// The first exchange of `command` that began after `at` (system time,
// 100 ns); nullptr when none.
const sim::Exchange* FirstAfter(const std::vector<sim::Exchange>& log, const char* command,
                                int64_t at);

// Milliseconds of a span of system time (100 ns).
double Ms(int64_t ticks);

// The commands `s` has had so far that begin with `prefix`.
int CountOf(const sim::RheometerSimulator& s, const char* prefix);

}  // namespace rheotest
