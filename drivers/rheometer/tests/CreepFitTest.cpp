// The speed from the angle (the low-rpm option in controlled stress) against
// the simulated rheometer: creep, the fit's window over the angle readings,
// stress changes and ramps while the fit runs. Every angle handed over is
// matched to the simulator's reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "CounterReadings.h"
#include "RheometerHost.h"

using namespace rheotest;

namespace {

constexpr uint32_t kTorqueBit = 0x4, kSpeedBit = 0x2, kTimeBit = 0x10, kAngleBit = 0x1;
constexpr double kPi = 3.14159265358979323846;

// What the host took through DevGetData, and when it asked for it (system
// time, 100 ns).
struct HostSet {
  float angle, speed;
  int64_t asked;
};

}  // namespace

TEST_F(SimulatedRheometer, CreepSpeedIsDerivedFromTheAngle) {
  ASSERT_TRUE(StartNewtonianLowRpm());
  ASSERT_TRUE(lib->SetTorque(device, 2e-6f));  // 0.02 rad/s
  StartPolling();
  Sleep(1500);
  DevGetDataRecord r;
  std::vector<float> speeds;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(NextData(&r, kSpeedBit | kAngleBit | kTimeBit));
    ASSERT_TRUE(r.answer[0] & kAngleBit);
    speeds.push_back(r.speed);
  }
  std::sort(speeds.begin(), speeds.end());
  EXPECT_NEAR(speeds[speeds.size() / 2], 0.02f, 0.02f * 0.05f);
  EXPECT_GT(r.angle, 0.0f);
  bool readsAngle = false;
  for (const std::string& command : sim->Commands()) readsAngle = readsAngle || command == "R WK";
  EXPECT_TRUE(readsAngle);
}

// Creeping backwards across a whole turn at a positive position (the letter
// stays 'R'): the speed from the angle stays the creep speed.
TEST_F(SimulatedRheometer, CreepSpeedFromTheAngleAcrossATurn) {
  ASSERT_TRUE(StartNewtonianLowRpm());
  sim->ParkRotor(5 * 2 * kPi + 0.03);  // 1.5 s before the turn at -0.02 rad/s
  ASSERT_TRUE(lib->SetTorque(device, -2e-6f));
  StartPolling();
  DevGetDataRecord r;
  std::vector<float> speeds;
  for (double at = 0; (at = sim->RotorAngle()) > 5 * 2 * kPi - 0.01;) {
    ASSERT_TRUE(NextData(&r, kSpeedBit | kAngleBit | kTimeBit));
    if (at < 5 * 2 * kPi + 0.015) speeds.push_back(r.speed);  // run-up done, the fit filled
  }
  ASSERT_GT(speeds.size(), 10u);
  const auto [fastest, slowest] = std::minmax_element(speeds.begin(), speeds.end());
  EXPECT_NEAR(*fastest, -0.02f, 0.02f * 0.25f);
  EXPECT_NEAR(*slowest, -0.02f, 0.02f * 0.25f);
}

// Controlled stress with the speed from the angle (the low-rpm option, on in
// an unconfigured descriptor), the line paced at 4800 baud: a reading takes
// about a tenth of a second, so at high speed the rotor turns most of a turn
// or more from one reading to the next. Backwards from rest into negative
// positions, then forwards through zero at speed: every angle handed over is
// the simulator's at its reading, and the speed handed over is the rotor's.
TEST_F(SimulatedRheometer, ControlledStressAngleAndSpeedAtAnySpeed) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const double viscous = kNewtonianViscous;
  size_t next = 0;  // the first reading the next data set may report
  for (const double target : {-45.0, 5.0, 25.0, 45.0, 52.0}) {
    SCOPED_TRACE(testing::Message() << target << " rad/s");
    ASSERT_TRUE(lib->SetTorque(device, static_cast<float>(target * viscous)));
    const double speed = sim->AppliedTorque() / viscous;
    if (!polling) StartPolling();
    size_t settled = SIZE_MAX;  // the first reading at the steady speed
    std::vector<float> speeds;
    while (speeds.size() < 10) {
      DevGetDataRecord r;
      ASSERT_TRUE(NextData(&r, kSpeedBit | kAngleBit | kTimeBit));
      ASSERT_TRUE(r.answer[0] & kAngleBit);
      const std::vector<double> readings = sim->AngleReadings();
      const int j = ReadingOf(r.angle, readings, next, 0.0);
      ASSERT_GE(j, 0) << "angle " << r.angle << ", the simulator's last reading " << readings.back()
                      << ": " << (r.angle - readings.back()) / (2 * kPi) << " turns off";
      next = j + 1;
      if (settled == SIZE_MAX && std::fabs(sim->Speed() - speed) < std::fabs(speed) * 0.002)
        settled = readings.size();
      // The fit's window of 15 readings lies at the steady speed.
      if (settled != SIZE_MAX && static_cast<size_t>(j) >= settled + 15) speeds.push_back(r.speed);
    }
    EXPECT_NEAR(Median(speeds), speed, std::fabs(speed) * 0.02);
    if (std::fabs(target) >= 45.0) {  // the paced line leaves the rotor most of a turn
      const std::vector<double> readings = sim->AngleReadings();
      std::vector<float> turns;
      for (size_t k = settled; k < readings.size(); ++k)
        turns.push_back(static_cast<float>(std::fabs(readings[k] - readings[k - 1]) / (2 * kPi)));
      EXPECT_GT(Median(turns), 0.5f) << "turns between two readings";
    }
  }
}

// A stress set from rest and then changed every 0.5 s, 4800 baud (a reading
// about every tenth of a second): each stress starts the speed fit anew, and
// the data sets come from the fit's third reading after the stress on. The
// host's wait for a data set stays short.
TEST_F(SimulatedRheometer, StressChangedEveryHalfSecond) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const double speeds[] = {0.05, 0.45, 0.15, 0.35, 0.25, 0.4,  0.1, 0.3,  0.2,  0.45,
                           0.05, 0.25, 0.35, 0.15, 0.45, 0.05, 0.3, 0.15, 0.35, 0.2};
  constexpr size_t kSteps = sizeof speeds / sizeof speeds[0];
  size_t before[kSteps] = {};  // angle readings answered before the stress was set
  std::atomic<bool> done{false};
  StartPolling();
  std::thread stepper([&] {
    const DWORD start = GetTickCount();
    for (size_t i = 0; i < kSteps; ++i) {
      while (GetTickCount() - start < i * 500) Sleep(1);
      before[i] = sim->AngleReadings().size();
      EXPECT_TRUE(lib->SetTorque(device, static_cast<float>(speeds[i] * kNewtonianViscous)));
    }
    while (GetTickCount() - start < kSteps * 500) Sleep(1);
    done = true;
  });
  std::vector<HostSet> sets;
  DWORD longestWait = 0;
  while (!done) {
    DevGetDataRecord r{};
    r.request[0] = kSpeedBit | kAngleBit | kTimeBit;
    const DWORD asked = GetTickCount();
    const int64_t at = sim::Now100ns();
    lib->GetData(device, &r);
    longestWait = std::max(longestWait, GetTickCount() - asked);
    if (r.answer[0] & kAngleBit) sets.push_back({r.angle, r.speed, at});
  }
  stepper.join();
  StopPolling();
  EXPECT_LT(longestWait, 1000u) << "ms a DevGetData waited";
  const std::vector<CounterReading> readings = CounterReadings(*sim);
  std::vector<int> firstOfStep(kSteps, -1);  // reading of each step's first data set
  size_t next = 0, step = 0;
  for (const HostSet& set : sets) {
    // The poll that read the instrument's speed as the first stress came
    // hands that speed over, with no angle: the first stress's first set.
    if (set.angle == 0.0f && next == 0) {
      if (firstOfStep[0] < 0) firstOfStep[0] = static_cast<int>(before[0]);
      continue;
    }
    const int j = PollReadingOf(set.angle, readings, next);
    ASSERT_GE(j, 0) << "a data set's angle " << set.angle << " is no reading's";
    next = j + 1;
    while (step + 1 < kSteps && static_cast<size_t>(j) >= before[step + 1]) ++step;
    if (static_cast<size_t>(j) >= before[step] && firstOfStep[step] < 0) firstOfStep[step] = j;
  }
  for (size_t i = 0; i < kSteps; ++i) {
    SCOPED_TRACE(testing::Message() << "stress " << i << " (" << speeds[i] << " rad/s)");
    ASSERT_GE(firstOfStep[i], 0) << "no data set";
    EXPECT_LE(firstOfStep[i], static_cast<int>(before[i]) + 2)
        << "readings before the first data set";
  }
}

// Creep on a sample whose viscosity changes, so that the speed crosses
// 0.002 and 0.00055 rad/s, where the fit's window changes from 15 to 25 and
// to 100 readings, that one spaced by 0.1 and 0.3 s. A model of the window,
// fed with the same angle readings and changed by the same speeds (a change
// empties it, but for the first choice of a fit just begun, which keeps its
// readings), says what every poll hands over: a data set once the window holds three readings, its
// speed the least-squares slope over exactly those readings.
TEST_F(SimulatedRheometer, LowRpmSpeedIsTheFitOverTheWindowsReadings) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const double torque = 2e-6;
  const struct {
    double speed;  // rad/s
    DWORD ms;
  } creep[] = {{0.02, 1500},   {0.0024, 2000}, {0.0016, 1500}, {0.0024, 1500}, {0.0016, 1500},
               {0.0008, 1500}, {0.0004, 2500}, {0.0007, 1500}, {0.0004, 1500}, {0.00015, 3500}};
  ASSERT_TRUE(lib->SetTorque(device, static_cast<float>(torque)));
  sim->SetViscous(torque / creep[0].speed);
  std::atomic<bool> done{false};
  StartPolling();
  std::thread sample([&] {
    for (const auto& c : creep) {
      sim->SetViscous(torque / c.speed);
      Sleep(c.ms);
    }
    done = true;
  });
  std::vector<HostSet> sets;
  while (!done) {
    DevGetDataRecord r{};
    r.request[0] = kSpeedBit | kAngleBit | kTimeBit;
    const int64_t asked = sim::Now100ns();
    lib->GetData(device, &r);
    if (r.answer[0] & kAngleBit) sets.push_back({r.angle, r.speed, asked});
  }
  sample.join();
  StopPolling();

  // The fit's window as the poll keeps it (15 readings after the set-up).
  struct Window {
    size_t capacity = 15;
    double spacing = 0.0;
    std::vector<std::pair<double, double>> points;
    bool fresh = true;  // emptied (by the stress's start) since the last window choice
    void Clear() {
      points.clear();
      spacing = 0.0;
      fresh = true;
    }
    void Add(double x, double y) {
      if (spacing != 0.0 && !points.empty() && std::fabs(x - points.back().first) < spacing) return;
      if (points.size() == capacity) points.erase(points.begin());
      points.emplace_back(x, y);
    }
    double Slope() const {
      double mx = 0.0, my = 0.0;
      for (const auto& p : points) mx += p.first, my += p.second;
      mx /= points.size();
      my /= points.size();
      double sxy = 0.0, sxx = 0.0;
      for (const auto& p : points) {
        sxy += (p.first - mx) * (p.second - my);
        sxx += (p.first - mx) * (p.first - mx);
      }
      return sxx != 0.0 ? sxy / sxx : 0.0;
    }
  } window;
  const std::vector<CounterReading> readings = CounterReadings(*sim);
  size_t s = 0;  // the next data set
  int checked = 0, gap = 0, longestGap = 0, late = 0, changes = 0;
  bool spaced[2] = {};  // windows of 100 spaced by 0.1 and 0.3 s seen
  for (size_t j = 0; j < readings.size() && s < sets.size(); ++j) {
    SCOPED_TRACE(testing::Message() << "reading " << j << " at " << readings[j].angleTime << " s");
    ASSERT_TRUE(readings[j].Polled()) << "no angle reset here";
    window.Add(readings[j].angleTime, readings[j].angle);
    const bool handedOver = static_cast<float>(readings[j].angle) == sets[s].angle;
    if (window.points.size() < 3) {
      ASSERT_FALSE(handedOver) << "a speed over " << window.points.size() << " readings";
      longestGap = std::max(longestGap, ++gap);
      continue;
    }
    gap = 0;
    const double expected = window.Slope();
    float speed = static_cast<float>(expected);
    if (handedOver) {
      speed = sets[s++].speed;
      ASSERT_NEAR(speed, expected, std::fabs(expected) * 1e-5)
          << "window " << window.capacity << ", spacing " << window.spacing;
      ++checked;
    } else {
      const int next = j + 1 < readings.size() ? static_cast<int>(j + 1) : -1;
      ASSERT_TRUE(HostAskedTooLate(readings, next, sets[s].asked))
          << "the window holds " << window.points.size() << " readings, no data set came";
      ++late;
    }
    const float v = std::fabs(speed);
    const size_t capacity = v > 0.002f ? 15 : (v >= 0.00055f ? 25 : 100);
    window.spacing = 0.0;
    if (capacity != window.capacity) {
      // A change starts the window anew, but for the first after it was
      // emptied: a fit that has just begun keeps its readings if they fit.
      if (!window.fresh || window.points.size() > capacity) window.Clear();
      window.capacity = capacity;
      ++changes;
    }
    window.fresh = window.points.empty();
    if (capacity == 100) {  // the spacing is a float
      window.spacing = v < 0.0002f ? 0.3f : 0.1f;
      spaced[v < 0.0002f ? 1 : 0] = true;
    }
  }
  RecordProperty("sets_the_host_was_late_for", late);
  EXPECT_EQ(s, sets.size()) << "data sets left over";
  EXPECT_GT(checked, 80);
  EXPECT_GE(changes, 6) << "window changes";
  EXPECT_TRUE(spaced[0] && spaced[1]);
  RecordProperty("longest_gap_in_polls", longestGap);
}

// A creep, a speed ramp and then a torque ramp, as a test program chains
// them; ramp steps set their value without the reset flag. The speed fit in
// controlled stress starts anew with the torque ramp: its first data set with
// an angle comes from its third angle reading, not before (a fit that still
// held the creep's readings would hand over at once, a speed from both
// stretches of the angle; a poll reading the speed as the torque is set hands
// that speed over, without an angle), and once the rotor has followed the
// ramp every speed is the ramp's. The torque is set between two polls, and
// while a poll reads.
TEST_F(SimulatedRheometer, TorqueRampAfterASpeedRampAfterACreep) {
  ASSERT_TRUE(StartNewtonianLowRpm());
  auto ramp = [&](float start, float end, float seconds, uint32_t quantity) {
    RampSegment segment{};
    segment.start = start;
    segment.end = end;
    segment.duration = seconds;
    segment.flags = kRampLinear | quantity;
    return lib->SetRampParms(device, &segment, 1) && lib->InitRamp(device, 1) &&
           lib->ExecuteRamp(device) != 0;
  };
  for (const bool betweenPolls : {true, false}) {
    SCOPED_TRACE(betweenPolls ? "torque set between two polls" : "torque set while polling");
    ASSERT_TRUE(lib->SetTorque(device, static_cast<float>(0.02 * kNewtonianViscous)));
    StartPolling();
    DevGetDataRecord r;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(NextData(&r, kSpeedBit | kAngleBit | kTimeBit));
    ASSERT_TRUE(ramp(0.2f, 0.3f, 1.0f, kRampSpeed));
    const size_t exchangesBefore = sim->Exchanges().size();
    const float low = static_cast<float>(0.05 * kNewtonianViscous);
    const float high = static_cast<float>(0.06 * kNewtonianViscous);
    if (betweenPolls) StopPolling();
    const DWORD rampStart = GetTickCount();
    std::thread torqueRamp([&] { EXPECT_TRUE(ramp(low, high, 3.0f, kRampTorque)); });
    auto torqueSet = [&] {
      const std::vector<sim::Exchange> e = sim->Exchanges();
      for (size_t i = exchangesBefore; i < e.size(); ++i)
        if (e[i].command.rfind("W IM", 0) == 0) return true;
      return false;
    };
    if (betweenPolls) {
      while (!torqueSet() && GetTickCount() - rampStart < 2000) Sleep(5);
      StartPolling();
    }
    struct Set {
      float angle, speed, torque;
      DWORD at;
    };
    std::vector<Set> sets;
    while (GetTickCount() - rampStart < 3000) {
      DevGetDataRecord d{};
      d.request[0] = kSpeedBit | kAngleBit | kTorqueBit;
      lib->GetData(device, &d);
      if ((d.answer[0] & kAngleBit) && (d.answer[0] & kTorqueBit) && d.torque >= low * 0.999f &&
          d.torque <= high * 1.001f)
        sets.push_back({d.angle, d.speed, d.torque, GetTickCount() - rampStart});
    }
    torqueRamp.join();
    StopPolling();
    ASSERT_GE(sets.size(), 10u) << "data sets in the torque ramp";

    // The angle readings in controlled stress again: those after its "W CS".
    const std::vector<sim::Exchange> exchanges = sim->Exchanges();
    size_t modeChange = exchanges.size(), readingsBefore = 0;
    for (size_t i = exchangesBefore; i < exchanges.size() && modeChange == exchanges.size(); ++i)
      if (exchanges[i].command == "W CS") modeChange = i;
    ASSERT_LT(modeChange, exchanges.size()) << "the torque ramp set controlled stress";
    for (size_t i = 0; i < modeChange; ++i)
      if (exchanges[i].command == "R WK" && exchanges[i].reply.size() >= 11) ++readingsBefore;
    const std::vector<CounterReading> readings = CounterReadings(*sim);
    int first = -1;
    for (size_t k = 0; k < sets.size() && first < 0; ++k)
      first = PollReadingOf(sets[k].angle, readings, readingsBefore);
    ASSERT_GE(first, 0) << "no data set has an angle read in stress";
    int firstPolled = -1;
    for (size_t j = readingsBefore; j < readings.size() && firstPolled < 0; ++j)
      if (readings[j].Polled()) firstPolled = static_cast<int>(j);
    EXPECT_GE(first, firstPolled + 2) << "the fit's first speed in stress";

    for (const Set& set : sets) {
      if (set.at < 1000) continue;  // the rotor slows from the speed ramp to the torque's speed
      SCOPED_TRACE(testing::Message() << "at " << set.at << " ms of the torque ramp");
      EXPECT_NEAR(set.speed, set.torque / kNewtonianViscous, 0.1 * set.torque / kNewtonianViscous);
    }
  }
}
