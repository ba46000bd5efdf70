// Set calls of several host threads racing each other and the poll: each call
// is one step on the wire and in the driver's record, so the call that ends
// last is what the instrument and the driver hold, and no data set the
// instrument measured is lost, doubled or handed over with another mode's
// values.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CounterReadings.h"
#include "InstrumentLog.h"
#include "OscillationHost.h"
#include "RheometerHost.h"

using namespace rheotest;

namespace {

constexpr uint32_t kModeMask = 0xFF, kRate = 0x1, kStress = 0x2;
constexpr double kPi = 3.14159265358979323846;

// A linear speed ramp over half a second, a step every 50 ms.
RampSegment RateRamp(float start, float end) {
  RampSegment ramp{};
  ramp.start = start;
  ramp.end = end;
  ramp.duration = 0.5f;
  ramp.flags = kRampLinear | kRampSpeed;
  ramp.stepInterval = 50;
  return ramp;
}

enum class Call { Omega, Torque, Stop, OscSetUp };
struct Step {
  Call call;
  float value;
};

class SetCallRace : public SimulatedRheometer {
 protected:
  bool Make(const Step& s) {
    switch (s.call) {
      case Call::Omega:
        return lib->SetOmega(device, s.value) != 0;
      case Call::Torque:
        return lib->SetTorque(device, s.value) != 0;
      case Call::Stop:
        return lib->MotorStop(device) != 0;
      case Call::OscSetUp:  // 2 Hz in controlled stress, `value` the torque amplitude
        return lib->SetOscCSFrequency(device, 2.0f, 1, 0, s.value) != 0;
    }
    return false;
  }
  // Ends taking, then polling: the host stops asking while sets still come.
  void StopPollingAndTaking() {
    StopTaking();
    StopPolling();
  }
  // Polls and takes every data set for `ms`; the sets taken.
  std::vector<TakenSet> SetsFor(DWORD ms) {
    StartPolling();
    StartTaking();
    Sleep(ms);
    StopPollingAndTaking();
    return taken;
  }
};

// What the instrument and the driver hold once `step` has ended last.
// The sample's torque per speed is b.
void ExpectHeld(const Step& step, double b, sim::RheometerSimulator& s, uint32_t state,
                float hostTorque, const std::vector<TakenSet>& taken) {
  const uint32_t mode = step.call == Call::Omega ? kRate : step.call == Call::Torque ? kStress : 0;
  const char instrumentMode = step.call == Call::Omega ? 'R' : step.call == Call::Torque ? 'S' : 0;
  EXPECT_EQ(s.ControlMode(), instrumentMode) << "the instrument's mode";
  EXPECT_EQ(state & kModeMask, mode) << "the driver's mode";
  if (step.call == Call::Omega) {
    EXPECT_NEAR(s.SetSpeed(), step.value, 0.011);  // 0.1 rpm steps
  }
  if (step.call == Call::Torque) {
    EXPECT_NEAR(s.AppliedTorque(), step.value, std::fabs(step.value) * 0.01);
    EXPECT_EQ(hostTorque, step.value) << "the torque the driver holds";
  }
  // Past the run-up and the speed fit's window: the rotor's speed and the
  // torque set or measured.
  int judged = 0;
  for (size_t i = taken.size() > 3 ? taken.size() - 3 : 0; i < taken.size(); ++i, ++judged) {
    const TakenSet& d = taken[i];
    SCOPED_TRACE(testing::Message() << "data set " << i << ": speed " << d.speed << ", torque "
                                    << d.torque << ", state " << std::hex << d.state);
    EXPECT_EQ(d.state & kModeMask, mode);
    if (step.call == Call::Omega) {
      EXPECT_NEAR(d.speed, step.value, std::fabs(step.value) * 0.05);
      EXPECT_NEAR(d.torque, b * step.value, std::fabs(b * step.value) * 0.15);
    } else if (step.call == Call::Torque) {
      EXPECT_EQ(d.torque, step.value);
      EXPECT_NEAR(d.speed, step.value / b, std::fabs(step.value / b) * 0.1);
    } else {
      EXPECT_EQ(d.speed, 0.0f);
    }
  }
  EXPECT_GE(judged, 3) << "data sets after the race";
}

}  // namespace

// A call held at the instrument in its mode switch while a second call waits
// for it (a set call for the set calls' step lock, a stop for TvlCommunic):
// the second comes after the whole of the first, so the
// instrument and the driver hold the second's mode and value, no set value
// reaches the instrument in a mode that ignores it, both calls say they took
// effect, and the data sets show the rotor's speed and the torque set or
// measured.
TEST_F(SetCallRace, ACallWaitingForTheLineComesAfterTheWholeOfAnother) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  struct Race {
    const char* name;
    Step before, first;
    const char* heldAt;  // the first call's command held at the instrument
    Step second;
  };
  const Race races[] = {
      {"a torque inside a speed's mode switch",
       {Call::Torque, 1e-5f},
       {Call::Omega, 0.5f},
       "W CR",
       {Call::Torque, -1e-5f}},
      {"a speed inside a torque's mode switch",
       {Call::Omega, 0.3f},
       {Call::Torque, 2e-5f},
       "W CS",
       {Call::Omega, -0.2f}},
      {"a stop inside a speed's mode switch",
       {Call::Torque, 1e-5f},
       {Call::Omega, 0.5f},
       "W CR",
       {Call::Stop, 0.0f}},
      {"a stop inside a torque's mode switch",
       {Call::Omega, 0.3f},
       {Call::Torque, 2e-5f},
       "W CS",
       {Call::Stop, 0.0f}},
      {"speeds of opposite sign",
       {Call::Torque, 1e-5f},
       {Call::Omega, 0.3f},
       "W CR",
       {Call::Omega, -0.3f}},
      {"a speed inside an oscillation set-up",
       {Call::Torque, 1e-5f},
       {Call::OscSetUp, 1e-4f},
       "W OI",
       {Call::Omega, 0.3f}},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.name);
    ASSERT_TRUE(Make(race.before));
    SetsFor(600);
    const size_t from = sim->Exchanges().size();
    const char before = sim->ControlMode();

    sim->GateNext(race.heldAt);
    bool firstOk = false, secondOk = false;
    std::thread first([&] { firstOk = Make(race.first); });
    ASSERT_TRUE(sim->WaitAtGate(5000));
    // The second call, once it waits for one of the driver's locks (a speed
    // or a torque for the set calls' step lock, a stop for TvlCommunic).
    CallInFlight second([&] { return Make(race.second); });
    sim->OpenGate();
    first.join();
    secondOk = second.Join().result;
    EXPECT_TRUE(firstOk) << "the first call";
    EXPECT_TRUE(secondOk) << "the second call";

    const std::vector<sim::Exchange> exchanges = sim->Exchanges();
    std::vector<sim::Exchange> race_(exchanges.begin() + static_cast<long>(from), exchanges.end());
    EXPECT_EQ(SetValueSentInAnotherMode(race_, ModesBefore(race_, before)), "");
    float hostTorque = 0.0f;
    lib->GetTorque(device, &hostTorque);
    const uint32_t state = lib->GetState(device);
    ExpectHeld(race.second, kNewtonianViscous, *sim, state, hostTorque, SetsFor(2200));
  }
}

namespace {

// The exchange index of each poll's angle time ("R WZ") from `from` on.
std::vector<size_t> AngleTimes(const std::vector<sim::Exchange>& exchanges, size_t from) {
  std::vector<size_t> at;
  for (size_t i = from; i < exchanges.size(); ++i)
    if (exchanges[i].command == "R WZ") at.push_back(i);
  return at;
}

// Waits until the poll has taken `count` angle readings from exchange `from` on.
bool WaitForAngleReadings(const sim::RheometerSimulator& s, size_t from, size_t count) {
  const DWORD start = GetTickCount();
  while (AngleTimes(s.Exchanges(), from).size() < count) {
    if (GetTickCount() - start > 10000) return false;
    Sleep(1);
  }
  return true;
}

}  // namespace

// A call started right after the last reply of a reading in controlled
// stress, before the poll has fitted it and handed its data set over (the
// poll left to fit at once, or held at TvlDataAccess until the call is on
// the wire): the reading's data set is handed over, with the torque it was
// taken at, whichever reading of the stretch it is.
TEST_F(SetCallRace, AReadingsDataSetIsHandedOverWhateverStartsAfterIt) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const float torque = 1e-5f;
  const RampSegment ramp = RateRamp(0.2f, 0.4f);
  struct Starter {
    const char* name;
    std::function<bool()> call;
    const char* firstCommand;  // on the wire once the call runs; null: it waits for the poll
  };
  const Starter starters[] = {
      {"a rate ramp",
       [&] {
         return lib->SetRampParms(device, &ramp, 1) && lib->InitRamp(device, 1) &&
                lib->ExecuteRamp(device);
       },
       "W MS"},
      {"a speed", [&] { return lib->SetOmega(device, 0.3f) != 0; }, "W MS"},
      {"a torque", [&] { return lib->SetTorque(device, 2e-5f) != 0; }, "W IM"},
      {"an angle reset", [&] { return lib->ResetAngle(device) != 0; }, nullptr},
      {"a stop", [&] { return lib->MotorStop(device) != 0; }, nullptr},
  };
  HANDLE dataAccess = nullptr;
  for (const Starter& starter : starters)
    for (size_t nth : {3u, 4u})
      for (bool held : {false, true}) {
        if (held && !starter.firstCommand) continue;
        SCOPED_TRACE(testing::Message() << starter.name << " after reading " << nth
                                        << " of the stress" << (held ? ", its fit held" : ""));
        ASSERT_TRUE(lib->SetOmega(device, 0.3f));
        StartPolling();
        StartTaking();
        const size_t from = sim->Exchanges().size();
        ASSERT_TRUE(lib->SetTorque(device, torque));
        ASSERT_TRUE(WaitForAngleReadings(*sim, from, nth - 1));
        sim->GateNext("R WZ");
        ASSERT_TRUE(sim->WaitAtGate(5000));
        if (held) {
          // The device's data-set hold, taken by the test so that the call
          // made meanwhile comes while the poll waits there to fit.
          if (!dataAccess)
            dataAccess =
                OpenMutexA(SYNCHRONIZE, FALSE, DeviceLockName("TvlDataAccess", device).c_str());
          ASSERT_EQ(WaitForSingleObject(dataAccess, 10000), WAIT_OBJECT_0);
        }
        sim->OpenGate();
        ASSERT_TRUE(WaitForAngleReadings(*sim, from, nth));
        const size_t reply = AngleTimes(sim->Exchanges(), from)[nth - 1];
        bool called = false;
        std::thread call([&] { called = starter.call(); });
        if (held) {
          EXPECT_NE(WaitForExchange(*sim, starter.firstCommand, reply), SIZE_MAX);
          ReleaseMutex(dataAccess);
        }
        call.join();
        EXPECT_TRUE(called);
        const long pollsThen = polls;  // two polls on: the set has come if it comes
        while (polls < pollsThen + 2) Sleep(1);
        StopPollingAndTaking();

        const std::vector<sim::Exchange> exchanges = sim->Exchanges();
        const std::vector<CounterReading> readings = CounterReadings(exchanges);
        const auto held_ =
            std::find_if(readings.begin(), readings.end(),
                         [&](const CounterReading& r) { return r.exchange + 1 == reply; });
        ASSERT_NE(held_, readings.end());
        const auto set = std::find_if(taken.begin(), taken.end(), [&](const TakenSet& s) {
          return s.angle == static_cast<float>(held_->angle);
        });
        ASSERT_NE(set, taken.end())
            << "the data set of the reading at exchange " << held_->exchange;
        EXPECT_EQ(set->state & kModeMask, kStress);
        EXPECT_EQ(set->torque, torque);
      }
  if (dataAccess) CloseHandle(dataAccess);
}

namespace {

// A run's set calls: the longest wait of each kind.
struct CallWaits {
  std::mutex lock;
  DWORD longest[4] = {};  // speed, torque, stop, angle reset
  int made[4] = {}, refused[4] = {};
  std::vector<float> torques;  // every torque set
  void Note(int kind, DWORD ms, bool ok) {
    std::lock_guard<std::mutex> hold(lock);
    longest[kind] = std::max(longest[kind], ms);
    ++made[kind];
    refused[kind] += !ok;
  }
};

// A poll's reading as the exchanges show it.
struct PollReading {
  size_t exchange;  // "R WK" of an angle, "R DZ" of a speed
  size_t fitStart;  // angle: index (in `angles`) of the first reading of its fit
  char mode;        // the instrument's mode when it was read
  double torque;    // angle: the torque set then
  // Angle: what the driver may hand over for it. An angle reset in
  // controlled rate reads nothing: the angle then counts from the position
  // the counter showed at the last reading before it, which the exchanges
  // place only as far as the rate stretch it fell in.
  std::vector<float> angles;
  bool handedOver = false;
};

// The torque the instrument was last set to before each exchange (its
// current word and its direction letter).
std::vector<double> TorquesBefore(const std::vector<sim::Exchange>& exchanges,
                                  const sim::RheometerSimulator& s) {
  std::vector<double> torques;
  double magnitude = 0.0;
  char direction = 'R';
  for (const sim::Exchange& e : exchanges) {
    torques.push_back(direction == 'L' ? -magnitude : magnitude);
    if (e.reply.rfind("OK", 0) != 0) continue;  // not taken
    if (e.command.rfind("W DR ", 0) == 0 && e.command.size() > 5) direction = e.command[5];
    if (e.command.rfind("W IM ", 0) == 0)
      magnitude = s.CurrentToTorque(atof(e.command.c_str() + 5));
  }
  return torques;
}

}  // namespace

// Two host threads set speeds, torques and stops at random moments, a third
// runs rate ramp segments, a fourth resets the angle, while the poll runs and
// the host takes every data set. No set value reaches the instrument in a
// mode that ignores it; every reading the instrument answered is handed over
// once (an angle once its fit has three readings, unless the rotor passes so
// near rest that the fit's window changes), in the mode it was read in and,
// for an angle, with the torque set then; no set call waits a second. The run
// lasts KANDOR_RACE_SECONDS (default 40 s).
TEST_F(SetCallRace, ConcurrentCallsLoseAndMixNothing) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const char* seconds = getenv("KANDOR_RACE_SECONDS");
  const DWORD runMs = static_cast<DWORD>((seconds ? atof(seconds) : 40.0) * 1000.0);
  ASSERT_TRUE(lib->SetOmega(device, 0.3f));
  const char startMode = sim->ControlMode();
  StartPolling();
  StartTaking();
  std::atomic<bool> running{true};
  CallWaits waits;
  auto timed = [&](int kind, const std::function<bool()>& call) {
    const DWORD start = GetTickCount();
    const bool ok = call();
    waits.Note(kind, GetTickCount() - start, ok);
  };
  auto setter = [&](unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    while (running) {
      const float pick = unit(random);
      if (pick < 0.45f)
        timed(0, [&] { return lib->SetOmega(device, 0.1f + 0.7f * unit(random)) != 0; });
      else if (pick < 0.92f)
        timed(1, [&] {
          const float torque = 1e-5f + 7e-5f * unit(random);
          {
            std::lock_guard<std::mutex> hold(waits.lock);
            waits.torques.push_back(torque);
          }
          return lib->SetTorque(device, torque) != 0;
        });
      else
        timed(2, [&] { return lib->MotorStop(device) != 0; });
      Sleep(100 + static_cast<DWORD>(500 * unit(random)));
    }
  };
  std::thread setters[] = {std::thread(setter, 1u), std::thread(setter, 2u)};
  std::thread ramps([&] {
    std::mt19937 random(3u);
    const RampSegment ramp = RateRamp(0.2f, 0.6f);
    while (running) {
      Sleep(1000 + random() % 2000);
      if (lib->SetRampParms(device, &ramp, 1) && lib->InitRamp(device, 1)) lib->ExecuteRamp(device);
    }
  });
  std::thread resets([&] {
    std::mt19937 random(4u);
    while (running) {
      Sleep(300 + random() % 600);
      timed(3, [&] { return lib->ResetAngle(device) != 0; });
    }
  });
  Sleep(runMs);
  running = false;
  for (std::thread& t : setters) t.join();
  ramps.join();
  resets.join();
  StopPollingAndTaking();

  const char* kinds[] = {"speed", "torque", "stop", "angle reset"};
  for (int k = 0; k < 4; ++k) {
    RecordProperty(std::string("longest_wait_ms_") + kinds[k], static_cast<int>(waits.longest[k]));
    EXPECT_LT(waits.longest[k], 1000u) << "the longest wait of a " << kinds[k] << " call";
    EXPECT_EQ(waits.refused[k], 0) << kinds[k] << " calls refused of " << waits.made[k];
  }
  const std::vector<sim::Exchange> exchanges = sim->Exchanges();
  const std::vector<char> modes = ModesBefore(exchanges, startMode);
  EXPECT_EQ(SetValueSentInAnotherMode(exchanges, modes), "");
  const std::vector<double> torques = TorquesBefore(exchanges, *sim);
  const std::vector<CounterReading> counter = CounterReadings(exchanges);

  // The poll's readings, and for each angle the first reading of its fit: the
  // fit starts anew with the stress, a restart of the angle clock, a torque
  // set by the host (with a regression reset) and an angle reset.
  std::vector<PollReading> angles, speeds;
  std::vector<const CounterReading*> angleCounts;
  std::vector<long long> rateResetBases{0};  // the angle counts from 0 before any reading
  const CounterReading* lastRead = nullptr;
  size_t fitStart = 0, next = 0;
  for (size_t i = 0; i < exchanges.size(); ++i) {
    const std::string& c = exchanges[i].command;
    if (c == "W CS" || c == "W WI" || c.rfind("W IM ", 0) == 0) fitStart = angles.size();
    if (c == "W CR" && lastRead) rateResetBases.push_back(lastRead->position - lastRead->raw);
    if (c == "R DZ") speeds.push_back({i, 0, modes[i], 0.0, {}});
    if (c != "R WK") continue;
    while (next < counter.size() && counter[next].exchange < i) ++next;
    if (next == counter.size()) break;
    lastRead = &counter[next];
    if (!counter[next].Polled()) {  // an angle reset's reading
      fitStart = angles.size();
      rateResetBases.clear();
      continue;
    }
    std::vector<float> candidates{static_cast<float>(counter[next].angle)};
    for (long long base : rateResetBases)
      candidates.push_back(
          static_cast<float>(static_cast<double>(counter[next].position - base) * 2e-6 * kPi));
    angles.push_back({i, fitStart, modes[i], torques[i], candidates});
    angleCounts.push_back(&counter[next]);
  }
  // The data sets in order against the readings in order.
  size_t nextAngle = 0, nextSpeed = 0;
  for (const TakenSet& set : taken) {
    SCOPED_TRACE(testing::Message()
                 << "data set of time " << set.time << ", speed " << set.speed << ", angle "
                 << set.angle << ", torque " << set.torque << ", state " << std::hex << set.state);
    if ((set.state & kModeMask) == 0) {  // read with the motor stopped: no reading
      EXPECT_EQ(set.speed, 0.0f);
      continue;
    }
    if (set.angle == 0.0f) {
      size_t k = nextSpeed;
      auto answered = [&](const PollReading& s) {
        const double speed = SpeedOfReply(exchanges[s.exchange].reply);
        return std::fabs(speed - set.speed) <= std::fabs(speed) * 1e-6;
      };
      while (k < speeds.size() && !answered(speeds[k])) ++k;
      ASSERT_LT(k, speeds.size()) << "a speed the instrument never answered, or one twice";
      EXPECT_EQ(set.state & kModeMask, speeds[k].mode == 'R' ? kRate : kStress)
          << "the mode of the speed read at exchange " << speeds[k].exchange;
      speeds[k].handedOver = true;
      nextSpeed = k + 1;
      continue;
    }
    size_t j = nextAngle;
    auto matches = [&](const PollReading& a) {
      return std::find(a.angles.begin(), a.angles.end(), set.angle) != a.angles.end();
    };
    while (j < angles.size() && !matches(angles[j])) ++j;
    ASSERT_LT(j, angles.size()) << "an angle the instrument never read, or one twice";
    nextAngle = j + 1;
    const PollReading& a = angles[j];
    angles[j].handedOver = true;
    EXPECT_EQ(set.state & kModeMask, kStress) << "the angle read at exchange " << a.exchange;
    // The torque a host thread set, and the one the instrument was set to
    // when the angle was read (as near as its current word gives it).
    EXPECT_NE(std::find(waits.torques.begin(), waits.torques.end(), set.torque),
              waits.torques.end());
    EXPECT_NEAR(set.torque, a.torque, std::fabs(a.torque) * 0.02)
        << "the torque set when the angle at exchange " << a.exchange << " was read";
    EXPECT_GE(j - a.fitStart, 2u) << "a speed over fewer than three readings";
  }
  // Nothing measured is lost: data sets come in the order of their
  // readings, so every reading before the last one handed over has come.
  size_t lastHanded = 0;
  for (const auto* list : {&speeds, &angles})
    for (const PollReading& r : *list)
      if (r.handedOver) lastHanded = std::max(lastHanded, r.exchange);
  for (const PollReading& s : speeds)
    EXPECT_TRUE(s.handedOver || s.exchange > lastHanded)
        << "the speed read at exchange " << s.exchange;
  for (size_t j = 0; j < angles.size(); ++j) {
    if (angles[j].handedOver || angles[j].exchange > lastHanded || j - angles[j].fitStart < 2)
      continue;
    // Near rest the fit's window changes with the speed; a window that holds
    // fewer points than the fit had by then starts anew, and the readings
    // after it wait for three.
    bool nearRest = false;
    if (j - angles[j].fitStart > 15)
      for (size_t k = j - 4; k <= j; ++k)
        nearRest |= std::fabs((angleCounts[k]->angle - angleCounts[k - 1]->angle) /
                              (angleCounts[k]->angleTime - angleCounts[k - 1]->angleTime)) < 0.004;
    EXPECT_TRUE(nearRest) << "the angle read at exchange " << angles[j].exchange << " (reading "
                          << j - angles[j].fitStart << " of its fit)";
  }
  RecordProperty("data_sets", static_cast<int>(taken.size()));
  RecordProperty("angle_readings", static_cast<int>(angles.size()));
  RecordProperty("speed_readings", static_cast<int>(speeds.size()));
}
