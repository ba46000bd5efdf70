// The angle the drivers hand over against the simulated rheometer: readings
// turns apart, angle resets at random moments and inside the poll's cycle,
// creep after a long run. Every angle handed over is matched to the
// simulator's reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "CounterReadings.h"
#include "RheometerHost.h"

using namespace rheotest;

namespace {

constexpr uint32_t kSpeedBit = 0x2, kTimeBit = 0x10, kAngleBit = 0x1;
constexpr double kPi = 3.14159265358979323846;

// What the host took through DevGetData, and when it asked for it (system
// time, 100 ns).
struct HostSet {
  float angle, speed;
  int64_t asked;
};

// The most that angle times in whole 10 ms steps can move a least-squares
// slope over readings at these times, relative to the slope: a rounding of up
// to 5 ms on each time.
double TimeStepBound(const std::vector<double>& times) {
  double mean = 0.0;
  for (double t : times) mean += t;
  mean /= static_cast<double>(times.size());
  double spread = 0.0, squares = 0.0;
  for (double t : times) {
    spread += std::fabs(t - mean);
    squares += (t - mean) * (t - mean);
  }
  return squares > 0.0 ? 0.005 * spread / squares : 1.0;
}

}  // namespace

// Creep after an angle reset, the rotor starting 0.3 turns before the turn
// digit wraps from 9 to 0, and the instrument holding its angle replies back
// so that its readings lie 2 to 4 turns apart: the angles from the reset are
// the simulator's, and the speed is the rotor's.
TEST_F(SimulatedRheometer, AngleFromAResetWithReadingsTurnsApart) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const double viscous = kNewtonianViscous;
  const double turn = 2 * kPi;
  sim->ParkRotor(9.7 * turn);
  ASSERT_TRUE(lib->SetTorque(device, 25.0f * 1e-4f));
  const double speed = sim->AppliedTorque() / viscous;
  ASSERT_TRUE(lib->ResetAngle(device));  // still at rest for the driver: reads the counter
  std::vector<double> readings = sim->AngleReadings();
  ASSERT_EQ(readings.size(), 1u) << "the reset read the counter";
  const double origin = readings[0];
  sim->HoldBackReplies("R WK", {500, 650, 800});
  StartPolling();
  size_t next = 1;
  std::vector<float> speeds;
  while (next < 12) {
    DevGetDataRecord r;
    ASSERT_TRUE(NextData(&r, kSpeedBit | kAngleBit | kTimeBit));
    readings = sim->AngleReadings();
    const int j = ReadingOf(r.angle, readings, next, origin);
    ASSERT_GE(j, 0) << "angle " << r.angle << ", the simulator's last reading "
                    << readings.back() - origin << ": "
                    << (r.angle - (readings.back() - origin)) / turn << " turns off";
    next = j + 1;
    if (j >= 4) speeds.push_back(r.speed);  // the fit holds three readings past the run-up
  }
  StopPolling();
  double closest = 10.0, farthest = 0.0;
  for (size_t j = 2; j < readings.size(); ++j) {
    closest = std::min(closest, (readings[j] - readings[j - 1]) / turn);
    farthest = std::max(farthest, (readings[j] - readings[j - 1]) / turn);
  }
  EXPECT_GT(closest, 1.9) << "turns between two readings";
  EXPECT_LT(farthest, 4.5);
  EXPECT_NEAR(Median(speeds), speed, speed * 0.02);
}

// Angle resets at random moments while creeping at 0.5 rad/s, 4800 baud:
// every reading of the poll comes to the host as a data set, a set measured
// before a reset too, but for the two after each reset that the fit needs
// before its first speed.
TEST_F(SimulatedRheometer, AngleResetsAtRandomMoments) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  ASSERT_TRUE(lib->SetTorque(device, static_cast<float>(0.5 * kNewtonianViscous)));
  StartPolling();
  std::mt19937 random(73);
  std::vector<HostSet> sets;
  auto take = [&](int count) {
    for (int i = 0; i < count; ++i) {
      DevGetDataRecord r{};
      const DWORD start = GetTickCount();
      do {
        r = DevGetDataRecord{};
        r.request[0] = kSpeedBit | kAngleBit | kTimeBit;
        const int64_t asked = sim::Now100ns();
        lib->GetData(device, &r);
        if (r.answer[0] & kAngleBit) sets.push_back({r.angle, r.speed, asked});
      } while (!(r.answer[0] & kAngleBit) && GetTickCount() - start < 20000);
      ASSERT_TRUE(r.answer[0] & kAngleBit) << "no data set";
    }
  };
  for (int reset = 0; reset < 20; ++reset) {
    ASSERT_NO_FATAL_FAILURE(take(4));
    Sleep(std::uniform_int_distribution<DWORD>(0, 150)(random));
    ASSERT_TRUE(lib->ResetAngle(device));
  }
  ASSERT_NO_FATAL_FAILURE(take(4));
  StopPolling();
  const std::vector<CounterReading> readings = CounterReadings(*sim);
  // Readings since the fit started anew, each; the fit's first speed comes
  // with the third.
  std::vector<int> sinceRestart(readings.size(), 0);
  for (size_t j = 0, n = 0; j < readings.size(); ++j) {
    n = readings[j].Polled() ? n + 1 : 0;
    sinceRestart[j] = static_cast<int>(n);
  }
  auto replacedBy = [&](size_t j) {  // the next reading that hands a data set over
    for (size_t k = j + 1; k < readings.size(); ++k)
      if (sinceRestart[k] >= 3) return static_cast<int>(k);
    return -1;
  };
  size_t s = 0;
  int resets = 0, late = 0, unexpected = 0;
  for (size_t j = 0; j < readings.size() && s < sets.size(); ++j) {
    if (!readings[j].Polled()) {
      ++resets;
      continue;
    }
    const bool handedOver = static_cast<float>(readings[j].angle) == sets[s].angle;
    if (handedOver) ++s;
    if (sinceRestart[j] < 3) {
      if (handedOver) ++unexpected;
    } else if (!handedOver) {
      if (HostAskedTooLate(readings, replacedBy(j), sets[s].asked))
        ++late;
      else
        ADD_FAILURE() << "reading " << j << " (" << sinceRestart[j]
                      << " since the reset) not handed over";
    }
  }
  RecordProperty("sets_the_host_was_late_for", late);
  EXPECT_EQ(resets, 20);
  EXPECT_EQ(s, sets.size()) << "data sets that are no reading's";
  EXPECT_EQ(unexpected, 0) << "speeds over fewer than three readings";
}

namespace {

// Controlled stress with the speed from the angle on the Newtonian sample,
// each data set judged against the simulator: its angle is the true angle of
// one of the simulator's readings, counted from the origin, and its speed
// the rotor's.
class AngleRun : public SimulatedRheometer {
 protected:
  // Sets the torque for `rad/s` and starts polling; false when refused.
  bool Turn(double radPerSecond) {
    if (!lib->SetTorque(device, static_cast<float>(radPerSecond * kNewtonianViscous))) return false;
    speed = sim->AppliedTorque() / kNewtonianViscous;
    if (!polling) StartPolling();
    return true;
  }
  // The next data set, its angle matched to a reading from `next` on (next
  // then moves past it); the reading's index, -1 on a failure.
  int NextReading(DevGetDataRecord* r) {
    if (!NextData(r, kSpeedBit | kAngleBit | kTimeBit) || !(r->answer[0] & kAngleBit)) {
      ADD_FAILURE() << "no data set with an angle";
      return -1;
    }
    const std::vector<double> readings = sim->AngleReadings();
    int j = ReadingOf(r->angle, readings, next, origin);
    // The data set the poll measured before the reset may still come, with
    // the angle counted from before the reset.
    if (j < 0 && measuredBefore >= 0 &&
        ReadingOf(r->angle, readings, measuredBefore, previousOrigin) == measuredBefore)
      j = measuredBefore;
    else if (j >= 0)
      next = j + 1;
    measuredBefore = -1;
    if (j < 0)
      ADD_FAILURE() << "angle " << r->angle << ", the simulator's last reading "
                    << readings.back() - origin << " from the origin";
    return j;
  }
  // `count` data sets, each angle a reading's and each speed within
  // `tolerance` (relative) of the rotor's; while the fit holds fewer than ten
  // readings since the reset, within what whole 10 ms steps of their angle
  // times can make of it.
  void ExpectDataSets(int count, double tolerance) {
    for (int i = 0; i < count; ++i) {
      DevGetDataRecord r;
      const int j = NextReading(&r);
      if (j < 0) return;
      ASSERT_TRUE(r.answer[0] & kSpeedBit);
      double allowed = tolerance;
      if (static_cast<size_t>(j) >= restart && static_cast<size_t>(j) < restart + 9) {
        const std::vector<CounterReading> readings = CounterReadings(*sim);
        std::vector<double> times;
        for (size_t k = restart; k <= static_cast<size_t>(j); ++k)
          times.push_back(readings[k].angleTime);
        allowed = std::max(tolerance, TimeStepBound(times) + 0.002);
      }
      EXPECT_NEAR(r.speed, speed, std::fabs(speed) * allowed)
          << "data set " << i << ", reading " << j << " of " << sim->AngleReadings().size();
    }
  }
  // Data sets until the fit's window of 15 holds only readings from `from` on.
  void SkipWhileTheFitHoldsReadingsBefore(size_t from) {
    DevGetDataRecord r;
    for (int j = 0; j >= 0 && static_cast<size_t>(j) < from + 14;) j = NextReading(&r);
  }
  // An angle reset placed inside the poll's cycle: while the instrument
  // holds back the poll's angle reply. The origin becomes the reading that
  // the reset takes (the last one when it returns: the next is held back).
  void ResetWhileThePollsAngleReplyIsHeld() {
    const int held = sim->HeldReplies();
    sim->HoldBackReplies("R WK", {300});
    const DWORD start = GetTickCount();
    while (sim->HeldReplies() == held && GetTickCount() - start < 5000) Sleep(1);
    ASSERT_GT(sim->HeldReplies(), held) << "no angle reading came";
    ASSERT_TRUE(lib->ResetAngle(device));
    const std::vector<double> readings = sim->AngleReadings();
    sim->HoldBackReplies("R WK", {});
    previousOrigin = origin;
    measuredBefore = static_cast<int>(readings.size()) - 2;
    origin = readings.back();
    next = restart = readings.size();
  }

  double speed = 0.0;   // the rotor's, rad/s
  double origin = 0.0;  // true angle where the driver's angle is 0
  size_t next = 0;      // the first reading the next data set may report
  size_t restart = 0;   // the first reading of the fit since the last reset
  // Before the last reset: the origin, and the reading the poll took then.
  double previousOrigin = 0.0;
  int measuredBefore = -1;
};

}  // namespace

// A long run (16,500 rad, no reset) and then a creep at 0.005 rad/s: the
// creep speed from the angle is as precise as after a short run. The run is
// a time lapse: before each of its readings the rotor turns 4.5 turns more
// (as far as the counter can be followed), on an unpaced line without the
// pause after each reply; the creep is read at 4800 baud.
TEST_F(AngleRun, CreepAfterALongRun) {
  ASSERT_TRUE(StartNewtonianLowRpm(0, "[Mv61]\nComWait=1\n"));
  sim->LapseOnAngleReadings(28.0);
  ASSERT_TRUE(Turn(0.005));
  DevGetDataRecord r;
  do ASSERT_GE(NextReading(&r), 0);
  while (r.angle < 16500.0f);
  sim->LapseOnAngleReadings(0.0);
  sim->SetLineBaud(4800);
  SkipWhileTheFitHoldsReadingsBefore(sim->AngleReadings().size());
  EXPECT_NEAR(sim->Speed(), speed, speed * 1e-3) << "the rotor creeps";
  ExpectDataSets(20, 0.02);
}

// An angle reset while turning at 40 rad/s, 4800 baud: the angle counts from
// the reset, and the speed from the angle stays the rotor's.
TEST_F(AngleRun, ResetWhileTurning) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  ASSERT_TRUE(Turn(40.0));
  SkipWhileTheFitHoldsReadingsBefore(15);
  ResetWhileThePollsAngleReplyIsHeld();
  ExpectDataSets(20, 0.02);
}

// Creep at 0.5 rad/s (at rest for the angle reset, which reads the counter),
// angle resets inside the poll's cycle, between its angle reading and the
// fit that takes it: no reading from before a reset reaches a data set after
// it (the data set measured before it still comes, as it was), and the speed
// stays the rotor's.
TEST_F(AngleRun, ResetsInsideThePollCycle) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  ASSERT_TRUE(Turn(0.5));
  SkipWhileTheFitHoldsReadingsBefore(15);
  for (int reset = 0; reset < 3; ++reset) {
    SCOPED_TRACE(testing::Message() << "reset " << reset);
    ResetWhileThePollsAngleReplyIsHeld();
    ExpectDataSets(5, 0.05);
  }
}
