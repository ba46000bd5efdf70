// The three driver libraries driven end to end by a test host against the
// simulated rheometer: identification, rotation, controlled stress, creep,
// oscillation with amplitude control, lift procedures, error replies, a
// silent instrument, and the lock order under load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "CounterReadings.h"
#include "RheometerHost.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/UiDriver.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

const char* DriverFile(RheometerModel m) {
  switch (m) {
    case RheometerModel::Mv61:
      return "Mv61.dll";
    case RheometerModel::Mv65:
      return "Mv65.dll";
    default:
      return "Mv30.dll";
  }
}

constexpr uint32_t kTorqueBit = 0x4, kSpeedBit = 0x2, kTimeBit = 0x10, kAngleBit = 0x1;
constexpr double kPi = 3.14159265358979323846;

// The simulator's reading that an angle handed over reports: the first one
// from `from` on whose true angle, counted from `origin`, it equals within
// float precision and a pulse (the counter's and the origin's rounding);
// -1 when none does.
int ReadingOf(float angle, const std::vector<double>& readings, size_t from, double origin) {
  for (size_t j = from; j < readings.size(); ++j) {
    const double expected = readings[j] - origin;
    if (std::fabs(angle - expected) <= std::fabs(expected) * 1.2e-7 + 7e-6)
      return static_cast<int>(j);
  }
  return -1;
}

float Median(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0f : values[values.size() / 2];
}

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

// What the host took through DevGetData, and when it asked for it (system
// time, 100 ns).
struct HostSet {
  float angle, speed;
  int64_t asked;
};

// A poll's data set that the host never saw is the host's when it asked for
// the next one only after the poll that replaced it had read its angle time
// (the host lagged a whole poll behind); otherwise the driver held it back.
bool HostAskedTooLate(const std::vector<CounterReading>& readings, int replacedBy,
                      const HostSet& next) {
  return replacedBy >= 0 && next.asked > readings[replacedBy].timeRead;
}

}  // namespace

TEST_F(SimulatedRheometer, EachDriverAcceptsItsOwnInstrumentOnly) {
  const RheometerModel models[] = {RheometerModel::Mv61, RheometerModel::Mv65,
                                   RheometerModel::Mv30};
  for (RheometerModel driver : models) {
    for (RheometerModel instrument : models) {
      Start(DriverFile(driver), sim::DefaultConfig(instrument));
      const bool same = driver == instrument;
      EXPECT_EQ(OpenDevice(), same)
          << DriverFile(driver) << " on instrument " << static_cast<int>(instrument);
      if (device) {
        EXPECT_TRUE(lib->Init(device, 0));
        uint32_t version = 0;
        ASSERT_TRUE(lib->GetVersion(device, 3, &version));
        EXPECT_EQ(version, instrument == RheometerModel::Mv61   ? 28u
                           : instrument == RheometerModel::Mv65 ? 35u
                                                                : 75u);
        char info[1024] = {};
        ASSERT_TRUE(lib->GetValue(device, 18, info, sizeof info));
        if (driver != RheometerModel::Mv61)
          EXPECT_NE(strstr(info, "Serial number: SIM-4711 "), nullptr) << info;
        EXPECT_NE(strstr(info, "Inertia:"), nullptr);
        EXPECT_TRUE(lib->GetState(device) & 0x200);
      }
      TearDown();
    }
  }
}

TEST_F(SimulatedRheometer, SetSpeedGivesTheSampleTorque) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.viscous = 1e-4;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetOmega(device, 10.0f));
  StartPolling();
  Sleep(500);
  DevGetDataRecord r;
  float lastTime = -1.0f;
  int samples = 0;
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(NextData(&r, kTorqueBit | kSpeedBit | kTimeBit));
    ASSERT_EQ(r.answer[0] & (kTorqueBit | kSpeedBit | kTimeBit), kTorqueBit | kSpeedBit | kTimeBit);
    EXPECT_GT(r.time, lastTime);
    lastTime = r.time;
    EXPECT_NEAR(r.speed, 10.0f, 0.1f);
    // Viscosity (torque per speed) of the simulated sample, noise 0.2 %.
    EXPECT_NEAR(r.torque / r.speed, 1e-4, 1e-4 * 0.015);
    ++samples;
  }
  EXPECT_EQ(samples, 15);
  EXPECT_EQ(r.state & 0x0F, 0x1u) << "controlled rate";
}

TEST_F(SimulatedRheometer, ControlledStressGivesTheExpectedShearRate) {
  // The 5 Ncm model converts torque through its calibration table.
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv65);
  c.viscous = 1e-4;
  Start("Mv65.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetTorque(device, 2e-3f));
  EXPECT_NEAR(sim->AppliedTorque(), 2e-3, 2e-3 * 0.002) << "torque reached the sample";
  StartPolling();
  Sleep(1000);
  DevGetDataRecord r;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(NextData(&r, kTorqueBit | kSpeedBit | kTimeBit));
    EXPECT_EQ(r.torque, 2e-3f);
    EXPECT_NEAR(r.speed, 20.0f, 20.0f * 0.015f) << "shear rate = stress / viscosity";
  }
}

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
// fed with the same angle readings and changed by the same speeds, says what
// every poll hands over: a data set once the window holds three readings,
// its speed the least-squares slope over exactly those readings.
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
    void Clear() {
      points.clear();
      spacing = 0.0;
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
      ASSERT_TRUE(HostAskedTooLate(readings, next, sets[s]))
          << "the window holds " << window.points.size() << " readings, no data set came";
      ++late;
    }
    const float v = std::fabs(speed);
    const size_t capacity = v > 0.002f ? 15 : (v >= 0.00055f ? 25 : 100);
    window.spacing = 0.0;
    if (capacity != window.capacity) {
      window.capacity = capacity;
      window.Clear();
      ++changes;
    }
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
      if (HostAskedTooLate(readings, replacedBy(j), sets[s]))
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

TEST_F(SimulatedRheometer, OscillationGivesTheSampleModuli) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.storageModulus = 1000.0;
  c.lossModulus = 500.0;
  c.stressFactor = 1e4;
  c.strainFactor = 1.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
  ASSERT_TRUE(lib->SetOscCSFrequency(device, 2.0f, 3, 0, 1e-3f));
  bool interval = false;
  for (const std::string& command : sim->Commands())
    interval = interval || command == "W OI 01-002500";
  EXPECT_TRUE(interval) << "200 points per period at 2 Hz";
  ASSERT_TRUE(lib->StartOscillation(device));
  StartPolling();
  DevGetDataRecord r;
  const uint32_t w1 = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x2000;
  ASSERT_TRUE(NextData(&r, kTorqueBit | kAngleBit, w1));
  ASSERT_EQ(r.answer[1], w1);
  EXPECT_FLOAT_EQ(r.frequency, 2.0f);
  EXPECT_NEAR(r.storageModulus, 1000.0f, 15.0f);
  EXPECT_NEAR(r.lossModulus, 500.0f, 10.0f);
  EXPECT_NEAR(r.phaseAngle, std::atan2(500.0, 1000.0), 0.01);
  EXPECT_NEAR(r.stressAmplitude, 10.0f, 0.1f);
  EXPECT_NEAR(r.torque, 1e-3f, 1e-5f);
  EXPECT_GE(r.scatterRawPhase, 0.0f) << "three blocks averaged";
  EXPECT_LT(r.scatterRawPhase, 0.01f);
  ASSERT_EQ(r.blockCount, 3);
  ASSERT_EQ(r.pointsPerBlock, 200);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(r.firstArrays[i], nullptr);
    lib->DelArray(device, r.firstArrays[i]);
    lib->DelArray(device, r.secondArrays[i]);
  }
  // The excitation of one period, for the host.
  float* wave = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(lib->GetCurrentWave(device, &wave, &count));
  ASSERT_EQ(count, 200);
  EXPECT_NEAR(*std::max_element(wave, wave + count), 1e-3f, 1e-6f);
  lib->DelArray(device, wave);
  // A restart of the averaging is taken by the poll.
  EXPECT_TRUE(lib->StartOscAcquisition(device));
  ASSERT_TRUE(NextData(&r, kTorqueBit, 0x10));
  EXPECT_NEAR(r.storageModulus, 1000.0f, 15.0f);
  StopPolling();
  EXPECT_TRUE(lib->StopOscillation(device, 0));
  EXPECT_FALSE(lib->GetState(device) & 0x40);
  EXPECT_FALSE(lib->StartOscAcquisition(device)) << "not oscillating";
}

// A flow curve leaves the rotor anywhere. Resting within one oscillation
// amplitude of a whole turn, every block crosses the turn boundary back and
// forth; the moduli stay those of the sample at low and high frequency, just
// past and just before a turn, at several turns, where the turn digit wraps
// from 9 to 0, and at a negative position.
TEST_F(SimulatedRheometer, OscillationModuliWhereverTheRotorRests) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.storageModulus = 1000.0;
  c.lossModulus = 500.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
  // 1e-3 N m strains the sample by 8.9e-3 rad, more than the distance to the turn.
  const double turn = 2 * kPi;
  const double rests[] = {7 * turn + 0.001, 7 * turn - 0.001, 3 * turn + 0.004, 10 * turn - 0.002,
                          -4 * turn + 0.001};
  const float frequencies[] = {0.5f, 15.9f};
  const uint32_t w1 = 0x8 | 0x10 | 0x20;  // G', G'', phase
  for (double rest : rests) {
    for (float f : frequencies) {
      SCOPED_TRACE(testing::Message() << "rotor at " << rest << " rad, " << f << " Hz");
      sim->ParkRotor(rest);
      ASSERT_TRUE(lib->SetOscCSFrequency(device, f, 1, 0, 1e-3f));
      ASSERT_TRUE(lib->StartOscillation(device));
      StartPolling();
      DevGetDataRecord r;
      ASSERT_TRUE(NextData(&r, kTorqueBit, w1));
      StopPolling();
      EXPECT_TRUE(lib->StopOscillation(device, 0));
      for (int i = 0; i < r.blockCount && i < kRawDataArrays; ++i) {
        lib->DelArray(device, r.firstArrays[i]);
        lib->DelArray(device, r.secondArrays[i]);
      }
      ASSERT_EQ(r.answer[1] & w1, w1);
      EXPECT_NEAR(r.storageModulus, 1000.0f, 10.0f);
      EXPECT_NEAR(r.lossModulus, 500.0f, 5.0f);
    }
  }
}

TEST_F(SimulatedRheometer, AmplitudeControlReachesTheSetStrain) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
  // With 1e-3 N m the sample strains by 8.94e-3; the set strain is 0.02.
  ASSERT_TRUE(lib->SetOscCDFrequency(device, 2.0f, 1, 0, 0.02f, 0.002f, 1e-3f));
  ASSERT_TRUE(lib->StartOscillation(device));
  StartPolling();
  DevGetDataRecord r;
  ASSERT_TRUE(NextData(&r, kTorqueBit, 0x8 | 0x10 | 0x20));
  EXPECT_NEAR(r.strainAmplitude, 0.02f, 0.0015f);
  EXPECT_NEAR(sim->OscTorqueAmplitude(), 1e-3 * 0.02 / 8.944e-3, 1e-4);
  EXPECT_GE(sim->OscStarts(), 2) << "the torque was changed by a restart";
  EXPECT_NEAR(r.storageModulus, 1000.0f, 20.0f);
  StopPolling();
  EXPECT_TRUE(lib->StopOscillation(device, 0));
}

TEST_F(SimulatedRheometer, LiftProceduresRunAndStopFromAnotherThread) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.liftSpeed = 4.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));

  // A move to maximum distance (15 mm at 4 mm/s) stopped after half a second.
  std::atomic<int> result{-1};
  std::thread mover([&] { result = lib->LiftToMaxDistCtrl(device, 30) ? 1 : 0; });
  Sleep(500);
  DWORD stopAt = GetTickCount();
  EXPECT_TRUE(lib->LiftStop(device));
  mover.join();
  EXPECT_EQ(result, 0);
  EXPECT_LT(GetTickCount() - stopAt, 3000u);
  EXPECT_LT(sim->Gap(), 19.0);

  ASSERT_TRUE(lib->LiftToContactCtrl(device, 30));
  EXPECT_EQ(sim->Gap(), 0.0);
  uint32_t status = 0;
  ASSERT_TRUE(lib->LiftGetStatus(device, &status));
  EXPECT_TRUE(status & 0x1) << "contact";

  ASSERT_TRUE(lib->LiftSetGap(device, 1.0f));
  ASSERT_TRUE(lib->LiftToMeasurePosCtrl(device, 2, 2e-5f, 30, 0, 0.0f));
  EXPECT_TRUE(lib->GetState(device) & 0x100000) << "in measuring position";
  float gap = 0;
  ASSERT_TRUE(lib->LiftGetCurrentGap(device, &gap));
  EXPECT_NEAR(gap, 1.0f, 1e-3f);

  // The lift controller reports an abort: the procedure fails at once.
  sim->SetLiftAbort(true);
  DWORD start = GetTickCount();
  EXPECT_FALSE(lib->LiftToContactCtrl(device, 30));
  EXPECT_LT(GetTickCount() - start, 5000u);
  sim->SetLiftAbort(false);
}

TEST_F(SimulatedRheometer, LiftCommandsDilvexAndGapCondition) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.pt100Celsius = 30.0;  // 303.15 K
  c.liftSpeed = 2.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));

  struct {
    float speed;
    const char* command;
  } speeds[] = {{0.0f, "L=W LH"}, {2e-5f, "L=W LG 03"}, {1e-6f, "L=W LG 06"}, {5e-5f, "L=W LG 02"}};
  for (auto s : speeds) {
    sim->ClearLog();
    EXPECT_TRUE(lib->LiftSetSpeed(device, s.speed));
    EXPECT_EQ(sim->Commands(), std::vector<std::string>{s.command}) << s.speed;
  }

  // Dilvex: reference 293.15 K, sample at 303.15 K, 1.1e-6 m/K: +11 um.
  rheo::Put<uint16_t>(*descriptor, rheo::kDilvexFlags, rheo::kDilvexReferenceValid);
  rheo::Put<float>(*descriptor, rheo::kReferenceTemperature, 293.15f);
  rheo::SensorRecord s{};
  rheo::SetSensorDefaults(s);
  s.expansion = 1.1e-6f;
  s.measuringGap = 1.0f;
  lib->SetValue(device, 1, &s, sizeof s);
  ASSERT_TRUE(lib->SetOmega(device, 1.0f));
  DevGetDataRecord r;
  StartPolling();
  ASSERT_TRUE(NextData(&r, 0x8));
  StopPolling();
  EXPECT_NEAR(r.temperature0, 303.15f, 0.01f) << "the PT100 stands in for temperature 0";
  sim->ClearLog();
  ASSERT_TRUE(lib->SetDilvex(device, 1));
  ASSERT_TRUE(lib->LiftSetGap(device, 1.0f));
  std::vector<std::string> commands = sim->Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "L=W SP 001011");
  EXPECT_TRUE(lib->SetDilvex(device, 0));

  // Asking before the reference is used again: cancel sends nothing, yes
  // switches Dilvex on for good.
  rheo::Put<uint16_t>(*descriptor, rheo::kDilvexFlags,
                      rheo::kDilvexReferenceValid | rheo::kDilvexAsk);
  {
    testing_ui::MessageBoxWatcher boxes(IDCANCEL);
    sim->ClearLog();
    EXPECT_FALSE(lib->SetDilvex(device, 1));
    EXPECT_TRUE(sim->Commands().empty());
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].caption, "Dilvex Verification");
    EXPECT_NE(boxes.seen()[0].text.find("Last reference temperature: "), std::string::npos);
    boxes.setAnswer(IDYES);
    EXPECT_TRUE(lib->SetDilvex(device, 1));
  }
  EXPECT_EQ(rheo::Get<uint16_t>(*descriptor, rheo::kDilvexFlags),
            rheo::kDilvexReferenceValid | rheo::kDilvexOn);
  EXPECT_TRUE(lib->SetDilvex(device, 0));

  // Gap condition: the lift is stopped once the gap is within 0.01 mm of 2 mm.
  sim->ClearLog();
  ASSERT_TRUE(lib->SetGapCond(device, 0.002f, 3, 0.00001f));
  StartPolling();
  uint32_t state = 0;
  float time = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000 &&
         !(lib->GetGapCondTime(device, &state, &time) && state != 1))
    Sleep(20);
  StopPolling();
  EXPECT_EQ(state, 2u);
  EXPECT_NEAR(sim->Gap(), 2.0, 0.02);
  commands = sim->Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "L=W LM"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "L=W LH"), commands.end())
      << "stopped at the gap";
}

TEST_F(SimulatedRheometer, DiagnoseWindowShowsIdentityOnceAndValuesOnEveryRefresh) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetOmega(device, 5.0f));
  auto diagnose = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevDiagnose");
  auto cancel = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevCancelDiag");
  sim->ClearLog();
  std::thread window([&] { diagnose(device); });
  HWND dialog = testing_ui::findWindow("Diagnose for 'Rheometer'", {}, 10000);
  ASSERT_NE(dialog, nullptr);
  Sleep(1500);
  EXPECT_EQ(testing_ui::controlText(dialog, 102), "Mv60 1Ncm (S)");
  EXPECT_EQ(testing_ui::controlText(dialog, 302), "RV1 2.5-01");
  EXPECT_EQ(testing_ui::controlText(dialog, 502), "900000");
  EXPECT_EQ(testing_ui::controlText(dialog, 202), "5.000");
  EXPECT_EQ(testing_ui::controlText(dialog, 602),
            "25.00 \xB0"
            "C");
  cancel(device);
  window.join();
  std::vector<std::string> commands = sim->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "R V1"), 1) << "identity once within 10 s";
  EXPECT_GT(std::count(commands.begin(), commands.end(), "R DZ"), 1) << "speed on every refresh";
}

TEST_F(SimulatedRheometer, DeviceErrorRepliesMapToResultCodes) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  while (lib->GetError(device) != 0) {
  }
  ASSERT_TRUE(lib->SetOmega(device, 1.0f));

  sim->InjectDeviceError("W DZ", 1);
  EXPECT_FALSE(lib->SetOmega(device, 2.0f));
  EXPECT_EQ(lib->GetError(device), 0x20210001u);

  // Lost speed measurement: restarted, the read repeated, nothing reported.
  sim->ClearLog();
  sim->InjectDeviceError("R DZ", 26);
  float speed = 0;
  EXPECT_TRUE(lib->GetOmega(device, &speed));
  std::vector<std::string> commands = sim->Commands();
  std::vector<std::string> expected = {"R DZ", "W DB", "W DI", "R DZ"};
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(lib->GetError(device), 0u);

  sim->InjectDeviceError("R DZ", 99, 3);
  EXPECT_FALSE(lib->GetOmega(device, &speed));
  EXPECT_EQ(lib->GetError(device), 0x28018063u);
}

// The instrument falls silent after the device was opened: the read fails
// after its retries, communication is marked failed, and DevInit brings it back.
TEST_F(SimulatedRheometer, SilentInstrumentMarksFailedCommunicationAndInitRecovers) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  sim->InjectFault(sim::Fault::Silence, -1);
  float torque = 0;
  EXPECT_FALSE(lib->GetTorque(device, &torque));
  EXPECT_TRUE(lib->GetState(device) & 0x01000000);
  // Blocked until the next initialisation: nothing reaches the wire.
  size_t sent = sim->Commands().size();
  EXPECT_FALSE(lib->GetTorque(device, &torque));
  EXPECT_EQ(sim->Commands().size(), sent);

  sim->InjectFault(sim::Fault::None, 0);
  ASSERT_TRUE(lib->Init(device, 0));
  EXPECT_FALSE(lib->GetState(device) & 0x01000000);
  EXPECT_TRUE(lib->GetTorque(device, &torque));
}

// Poll, data, command, ramp and break threads at once, many rounds; the
// over-temperature alarm breaks the ramp from the supervisor thread too.
TEST_F(SimulatedRheometer, LockOrderHoldsUnderPollCommandsAndBreaks) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.motorCelsius = 70.0;  // above the 65 degC limit: the alarm fires
  Start("Mv61.dll", c, 0, rheo::kDevMotorTemperature);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetOmega(device, 1.0f));

  std::atomic<bool> stop{false};
  std::atomic<int> done{0};
  std::atomic<long> samples{0}, commands{0}, ramps{0}, breaks{0};
  std::atomic<long> timeErrors{0};
  std::atomic<DWORD> longestGap{0};
  std::vector<std::thread> threads;
  std::atomic<const char*> where[5] = {"", "", "", "", ""};

  threads.emplace_back([&] {  // poll
    while (!stop) {
      where[0] = "supervisor";
      lib->Supervisor(device);
      where[0] = "-";
    }
    ++done;
  });
  threads.emplace_back([&] {  // data
    float last = -1.0f;
    DWORD lastSample = GetTickCount();
    while (!stop) {
      DevGetDataRecord r{};
      r.request[0] = kTorqueBit | kSpeedBit | kTimeBit;
      where[1] = "getdata";
      lib->GetData(device, &r);
      where[1] = "-";
      if (r.answer[0] & kTimeBit) {
        if (r.time < last) ++timeErrors;
        last = r.time;
        ++samples;
        DWORD now = GetTickCount();
        longestGap = std::max<DWORD>(longestGap, now - lastSample);
        lastSample = now;
      }
    }
    ++done;
  });
  threads.emplace_back([&] {  // commands, with measurement restarts inside transactions
    for (int round = 0; !stop; ++round) {
      if (round % 7 == 0) sim->InjectDeviceError("R DZ", 26);
      where[2] = "setomega";
      lib->SetOmega(device, round % 2 ? 2.0f : -1.5f);
      float v;
      where[2] = "gettorque";
      lib->GetTorque(device, &v);
      where[2] = "getomega";
      lib->GetOmega(device, &v);
      where[2] = "-";
      ++commands;
    }
    ++done;
  });
  threads.emplace_back([&] {  // ramps
    RampSegment s{};
    s.start = 0.5f;
    s.end = 4.0f;
    s.duration = 1.0f;
    s.flags = kRampLinear | kRampSpeed;
    while (!stop) {
      where[3] = "setramp";
      if (lib->SetRampParms(device, &s, 1) && lib->InitRamp(device, 1)) {
        where[3] = "execute";
        lib->ExecuteRamp(device);
        ++ramps;
        // A break spins until the ramp-running bit clears: leave it
        // a moment to see that before the next ramp sets it again.
        Sleep(50);
      } else {
        Sleep(5);
      }
    }
    ++done;
  });
  threads.emplace_back([&] {  // breaks
    for (int i = 0; !stop; ++i) {
      Sleep(150 + (i * 37) % 300);
      where[4] = "break";
      lib->BreakExecute(device);
      where[4] = "-";
      ++breaks;
    }
    ++done;
  });

  // Long enough for the supervisor's tenth pass (one a second) to read the
  // motor temperature and raise the alarm.
  Sleep(13000);
  stop = true;
  DWORD start = GetTickCount();
  while (done < static_cast<int>(threads.size()) && GetTickCount() - start < 30000) Sleep(10);
  if (done < static_cast<int>(threads.size())) {
    // Say where each thread hangs, then end: the threads cannot be joined.
    for (auto& w : where) fprintf(stderr, "thread at %s\n", w.load());
    fprintf(stderr, "deadlock: state %08X\n", lib->GetState(device));
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  for (std::thread& t : threads) t.join();

  EXPECT_GT(samples, 100);
  EXPECT_GT(commands, 20);
  EXPECT_GT(ramps, 5);
  EXPECT_GT(breaks, 20);
  EXPECT_EQ(timeErrors, 0);
  EXPECT_LT(longestGap, 5000u) << "data sets kept coming";
  bool alarmHandled = false;
  for (const std::string& command : sim->Commands())
    alarmHandled = alarmHandled || command == "L=W LD";
  EXPECT_TRUE(alarmHandled)
      << "the over-temperature alarm stopped the motor and moved the lift away";

  // Still in working order.
  ASSERT_TRUE(lib->SetOmega(device, 3.0f));
  StartPolling();
  DevGetDataRecord r;
  EXPECT_TRUE(NextData(&r, kSpeedBit));
}
