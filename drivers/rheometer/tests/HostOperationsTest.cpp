// The rheometer drivers as a host uses them, through their exports against the
// simulated rheometer: software ramps of speed and torque, a speed condition
// around 0, the pause after each reply, the lowest oscillation frequency and
// the codes of refused requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "DriverCodes.h"
#include "RheometerHost.h"
#include "testing/UiDriver.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A set point the driver sent: seconds after the first command that the
// simulator saw, and the value.
struct SetPoint {
  double t;
  double value;
};

// The commands beginning with `prefix`, decoded by `value`, timed from the
// first command of the log.
std::vector<SetPoint> SentSetPoints(const sim::RheometerSimulator& s, const std::string& prefix,
                                    const std::function<double(const std::string&)>& value) {
  std::vector<SetPoint> points;
  const std::vector<sim::Exchange> log = s.Exchanges();
  if (log.empty()) return points;
  for (const sim::Exchange& e : log)
    if (e.command.rfind(prefix, 0) == 0)
      points.push_back({(e.commandStart - log.front().commandStart) * 1e-7, value(e.command)});
  return points;
}

// Gaps in milliseconds between a reply and the next command, for exchanges
// that follow each other on one thread.
std::vector<double> PausesAfterReplies(const sim::RheometerSimulator& s) {
  std::vector<double> gaps;
  const std::vector<sim::Exchange> log = s.Exchanges();
  for (size_t i = 0; i + 1 < log.size(); ++i)
    if (log[i].replyEnd) gaps.push_back((log[i + 1].commandStart - log[i].replyEnd) * 1e-4);
  return gaps;
}

class HostOperations : public SimulatedRheometer {
 protected:
  void StartInitialised(const char* driver, RheometerModel model) {
    Start(driver, sim::DefaultConfig(model));
    ASSERT_TRUE(OpenDevice());
    ASSERT_TRUE(lib->Init(device, 0));
    while (lib->GetError(device) != 0) {
    }
  }

  // Stores segment 1 and runs it; the simulator's log holds what it sent.
  bool RunRamp(float start, float end, float duration, uint32_t flags) {
    RampSegment s{};
    s.start = start;
    s.end = end;
    s.duration = duration;
    s.flags = flags;
    if (!lib->SetRampParms(device, &s, 1) || !lib->InitRamp(device, 1)) return false;
    sim->ClearLog();
    return lib->ExecuteRamp(device) != 0;
  }

  // Every set point lies on the ramp at the time it went out (steps never
  // come early on their grid of `interval` seconds), and the ramp ends at
  // its end value.
  static void ExpectOnTheRamp(const std::vector<SetPoint>& points, double start, double rate,
                              double end, double interval, double tolerance) {
    ASSERT_GE(points.size(), 6u) << "set points at least every other step";
    EXPECT_NEAR(points.front().value, start, tolerance);
    EXPECT_NEAR(points.back().value, end, tolerance);
    for (size_t k = 1; k < points.size(); ++k) {
      const SetPoint& p = points[k];
      EXPECT_GT(p.value, points[k - 1].value) << "step " << k;
      EXPECT_GE(p.t, k * interval - 0.02) << "step " << k << " came before its time";
      const double onRamp = std::min(end, start + rate * p.t);
      EXPECT_NEAR(p.value, onRamp, tolerance + rate * 0.02) << "step " << k << " at " << p.t;
    }
  }
};

double SpeedOf(const std::string& command) {  // "W DZ %06.0f": rpm x 10 + 5000
  return (atof(command.c_str() + 5) - 5000.0) / 10.0 * kPi / 30.0;
}

}  // namespace

// The quantity of a ramp is chosen by the flags' device-class bits: 0x10000
// ramps the speed, 0x20000 the torque, with a set value every 250 ms.
TEST_F(HostOperations, SoftwareRampsOfSpeedAndTorque) {
  StartInitialised("Mv61.dll", RheometerModel::Mv61);

  RampSegment stored{};
  ASSERT_TRUE(RunRamp(1.0f, 6.0f, 2.5f, 0x10010000));
  ASSERT_TRUE(lib->Get<decltype(&DevGetRampParms)>("DevGetRampParms")(device, &stored, 1));
  EXPECT_EQ(stored.stepInterval, 250);
  EXPECT_FLOAT_EQ(stored.rate, 2.0f);
  const std::vector<SetPoint> speeds = SentSetPoints(*sim, "W DZ ", SpeedOf);
  ExpectOnTheRamp(speeds, 1.0, 2.0, 6.0, 0.25, 0.011);
  EXPECT_LE(speeds.size(), 11u) << "one set value a step";
  Sleep(300);  // the rotor follows its last set value
  EXPECT_NEAR(sim->Speed(), 6.0, 0.1);

  const auto torqueOf = [this](const std::string& command) {
    return sim->CurrentToTorque(atof(command.c_str() + 5));
  };
  ASSERT_TRUE(RunRamp(1e-4f, 1e-3f, 2.5f, 0x10020000));
  const std::vector<SetPoint> torques = SentSetPoints(*sim, "W IM ", torqueOf);
  ExpectOnTheRamp(torques, 1e-4, 3.6e-4, 1e-3, 0.25, 2e-6);
  EXPECT_NEAR(sim->AppliedTorque(), 1e-3, 2e-6);

  // Without a quantity in the device-class bits nothing is driven.
  EXPECT_FALSE(RunRamp(1.0f, 6.0f, 1.0f, 0x10000001));
  EXPECT_TRUE(sim->Commands().empty());
  EXPECT_EQ(lib->GetState(device) & 0x20000000, 0u) << "the ramp ended";
}

// A user who asks for speed 0 gets speed 0; a relative tolerance around 0
// is armed but never met.
TEST_F(HostOperations, SpeedZeroWithARelativeConditionStopsTheRotor) {
  StartInitialised("Mv61.dll", RheometerModel::Mv61);
  ASSERT_TRUE(lib->SetOmegaCond(device, 6.0f, 4, 5.0f));
  StartPolling();
  uint32_t state = 0;
  float time = 0.0f;
  ASSERT_TRUE(testing_ui::waitUntil(
      [&] { return lib->GetOmegaCondTime(device, &state, &time) && state == 2; }, 10000));

  sim->ClearLog();
  ASSERT_TRUE(lib->SetOmegaCond(device, 0.0f, 4, 5.0f));
  const std::vector<std::string> commands = sim->Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "W DZ 005000"), commands.end());
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 1500 && std::fabs(sim->Speed()) > 1e-3) Sleep(10);
  EXPECT_NEAR(sim->Speed(), 0.0, 1e-3);
  const long pollsBefore = polls;
  while (polls < pollsBefore + 20) Sleep(10);
  ASSERT_TRUE(lib->GetOmegaCondTime(device, &state, &time));
  EXPECT_EQ(state, 1u) << "armed, never reached";
  StopPolling();
}

// After each reply the driver pauses 10 ms before the next command unless
// "ComWait" asks for another pause; an explicit 0 means 10 ms in the 1 and
// 5 Ncm builds and no pause in the Mv30 build.
TEST_F(HostOperations, PauseAfterEachReply) {
  const struct {
    const char* driver;
    RheometerModel model;
    const char* ini;
    bool pause;
  } cases[] = {{"Mv61.dll", RheometerModel::Mv61, "", true},
               {"Mv61.dll", RheometerModel::Mv61, "[Mv61]\nComWait=0\n", true},
               {"Mv65.dll", RheometerModel::Mv65, "[Mv65]\nComWait=-1\n", false},
               {"Mv30.dll", RheometerModel::Mv30, "", true},
               {"Mv30.dll", RheometerModel::Mv30, "[Mv30]\nComWait=0\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " with \"" + c.ini + "\"");
    lib = std::make_unique<DriverLibrary>(c.driver);
    DriversIni ini(lib->module, c.ini);
    StartInitialised(c.driver, c.model);
    ASSERT_TRUE(lib->SetOmega(device, 1.0f));
    sim->ClearLog();
    for (int i = 0; i < 5; ++i) {
      float value = 0.0f;
      EXPECT_TRUE(lib->GetTorque(device, &value));
      EXPECT_TRUE(lib->GetOmega(device, &value));
    }
    const std::vector<double> gaps = PausesAfterReplies(*sim);
    ASSERT_GE(gaps.size(), 9u);
    int paused = 0;
    for (double g : gaps) paused += g >= 9.5 ? 1 : 0;
    if (c.pause)
      EXPECT_EQ(paused, static_cast<int>(gaps.size()));
    else
      EXPECT_LT(paused, static_cast<int>(gaps.size()) / 2);
    TearDown();
  }
}

// The lowest frequency of the range is sampled with divider 99 and more
// points a period than the point limit; its excitation is uploaded whole.
TEST_F(HostOperations, LowestOscillationFrequencies) {
  StartInitialised("Mv61.dll", RheometerModel::Mv61);
  auto getLimit = lib->Get<BOOL(WINAPI*)(DevHandle, int32_t, float*, float*)>("DevGetLimit");
  float lower = 0.0f, upper = 0.0f;
  ASSERT_TRUE(getLimit(device, 21, &lower, &upper));
  EXPECT_FLOAT_EQ(lower, 1e-4f);
  const struct {
    float frequency;
    const char* interval;
    int points;
  } cases[] = {{1e-4f, "W OI 99-065421", 1544}, {5e-4f, "W OI 99-064750", 312}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frequency);
    sim->ClearLog();
    ASSERT_TRUE(lib->SetOscCSFrequency(device, c.frequency, 1, 0, 1e-3f));
    const std::vector<std::string> commands = sim->Commands();
    int words = 0;
    bool interval = false;
    for (const std::string& command : commands) {
      interval = interval || command == c.interval;
      words += command.rfind("W OT ", 0) == 0 && command != "W OT 000000" ? 1 : 0;
    }
    EXPECT_TRUE(interval);
    EXPECT_EQ(words, c.points / 4) << "a quarter period of current words";
    EXPECT_NEAR(sim->OscFrequency(), c.frequency, c.frequency * 1e-3);
    EXPECT_EQ(lib->GetError(device), 0u);
  }
}

// Requests the driver refuses without a transaction queue their code for
// DevGetError: a device not initialised (37), a set value beyond the limit
// (34), a frequency the instrument cannot sample (14).
TEST_F(HostOperations, RefusedRequestsQueueTheirCodes) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.version1 = "RV1 1.5-01";  // firmware whose sample interval is halved
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  while (lib->GetError(device) != 0) {
  }
  EXPECT_FALSE(lib->SetTorque(device, 1e-3f));
  EXPECT_EQ(lib->GetError(device), rheo::RefusalCode(37));
  ASSERT_TRUE(lib->Init(device, 0));
  while (lib->GetError(device) != 0) {
  }
  sim->ClearLog();
  EXPECT_FALSE(lib->SetOmega(device, 60.0f));
  EXPECT_EQ(lib->GetError(device), rheo::RefusalCode(34));
  EXPECT_FALSE(lib->SetOscCSFrequency(device, 100.0f, 1, 0, 1e-3f));
  EXPECT_EQ(lib->GetError(device), rheo::RefusalCode(14));
  EXPECT_FALSE(lib->SetOscCSFrequency(device, 400.0f, 1, 0, 1e-3f)) << "outside the range";
  EXPECT_EQ(lib->GetError(device), 0u) << "refused silently";
  EXPECT_TRUE(sim->Commands().empty());
}
