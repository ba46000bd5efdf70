// Controlled stress and controlled rate in turn, as a test program switches
// them: the data sets about each switch, the switch made at the moment the
// test chooses while a poll takes its readings or waits to fit them; and a
// torque ramp entered from rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CounterReadings.h"
#include "InstrumentLog.h"
#include "RheometerHost.h"

using namespace rheotest;

namespace {

constexpr uint32_t kTorqueBit = 0x4, kSpeedBit = 0x2, kAngleBit = 0x1;
constexpr uint32_t kModeMask = 0xFF, kRate = 0x1, kStress = 0x2;

// TvlDataAccess, the device's hold of its data set: while the test holds it,
// a poll that has taken its readings waits there to fit them and hand its
// data set over.
class DataAccessHold {
 public:
  ~DataAccessHold() {
    if (m_mutex) CloseHandle(m_mutex);
  }
  // Opened once the driver has made it.
  bool Take(DevHandle device) {
    if (!m_mutex)
      m_mutex = OpenMutexA(SYNCHRONIZE, FALSE, DeviceLockName("TvlDataAccess", device).c_str());
    return m_mutex && WaitForSingleObject(m_mutex, 10000) == WAIT_OBJECT_0;
  }
  void Release() { ReleaseMutex(m_mutex); }

 private:
  HANDLE m_mutex = nullptr;
};

// Where a change comes in a poll: after its readings, before their fit (the
// test holds TvlDataAccess, where the poll fits); or as the poll takes them,
// right after the held reading (a thread waits for the device's line while the
// poll's reading is held, and has it the moment the poll lets it go).
enum class Moment { AfterTheReadings, AmongTheReadings };

// A test program that switches stress and rate while a host takes every data
// set as it comes, on a thread of its own; each switch made at the moment the
// test chooses while a poll is held at the instrument.
class ModeSwitch : public SimulatedRheometer {
 protected:
  // The torque for `speed` rad/s on the Newtonian sample; kept in the order of
  // the "W IM" that sets it.
  bool SetTorqueFor(double speed) {
    torquesSet.push_back(static_cast<float>(speed * kNewtonianViscous));
    return lib->SetTorque(device, torquesSet.back()) != 0;
  }
  // Holds the poll's next `reading` at the instrument and runs `set` at
  // `moment`. The index of the held exchange.
  size_t SwitchWhilePolling(const char* reading, Moment moment, const std::function<bool()>& set) {
    sim->GateNext(reading);
    const bool held = sim->WaitAtGate(5000);
    const size_t from = sim->Exchanges().size();
    size_t at = SIZE_MAX;
    if (held && moment == Moment::AfterTheReadings && dataAccess.Take(device)) {
      sim->OpenGate();
      // The reading, and for the angle its time, then the change.
      at = WaitForExchange(*sim, reading, from);
      if (at != SIZE_MAX && std::string(reading) == "R WK") WaitForExchange(*sim, "R WZ", at);
      EXPECT_TRUE(set());
      dataAccess.Release();
    } else if (held && moment == Moment::AmongTheReadings) {
      HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      std::thread setter([&] {
        // The device's line, then the line every driver shares, as the
        // driver takes them.
        HANDLE line = OpenMutexA(SYNCHRONIZE, FALSE, DeviceLockName("DeviceLine", device).c_str());
        if (line && SignalObjectAndWait(ready, line, 10000, FALSE) == WAIT_OBJECT_0) {
          EXPECT_TRUE(set());
          ReleaseMutex(line);
        }
        if (line) CloseHandle(line);
      });
      WaitForSingleObject(ready, 5000);
      sim->OpenGate();
      setter.join();
      CloseHandle(ready);
      at = WaitForExchange(*sim, reading, from);
    }
    sim->OpenGate();
    EXPECT_TRUE(held && at != SIZE_MAX) << "no poll held at " << reading;
    return at;
  }
  // The torque set when the exchange `at` came.
  float TorqueAt(const std::vector<sim::Exchange>& exchanges, size_t at) const {
    size_t n = 0;
    for (size_t i = 0; i < at; ++i) n += exchanges[i].command.rfind("W IM", 0) == 0;
    return n > 0 && n <= torquesSet.size() ? torquesSet[n - 1] : NAN;
  }
  // The data set that hands over the speed the "R DZ" exchange `at` answered.
  const TakenSet* SetOfSpeed(const std::vector<sim::Exchange>& exchanges, size_t at) const {
    const double speed = SpeedOfReply(exchanges[at].reply);
    for (const TakenSet& set : taken)
      if (set.angle == 0.0f && std::fabs(set.speed - speed) <= std::fabs(speed) * 1e-6) return &set;
    return nullptr;
  }
  // The data set that hands over the angle the "R WK" exchange `at` read.
  const TakenSet* SetOfAngle(const std::vector<CounterReading>& readings, size_t at) const {
    for (const CounterReading& r : readings)
      if (r.exchange == at)
        for (const TakenSet& set : taken)
          if (set.angle == static_cast<float>(r.angle)) return &set;
    return nullptr;
  }

  std::vector<float> torquesSet;
  DataAccessHold dataAccess;
};

}  // namespace

// Stress with the speed from the angle at two torques and rate in turn, six
// times, each change made while a poll takes its readings or waits to fit
// them: the instrument holds the poll's reading (the angle in stress, the
// speed in rate) until the test is ready, and the speed or the torque is set
// at the moment the test chooses. What the host takes: a speed from the
// angle is a least-squares slope over the fit's readings, so it lies between
// the least and the greatest slope of two readings in a row since the fit
// began, and it comes with the torque set when the angle was read; a speed
// without an angle is one the instrument answered, and the last one before a
// switch to stress comes with the torque the sample gave it; the reading
// taken in stress just before a change comes over as a data set of stress;
// every step has its sets, and no wait for one is longer than a second
// beyond the two polls a fresh fit takes.
TEST_F(ModeSwitch, BetweenAPollsReadingAndItsFit) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const double stressSpeeds[] = {0.1, 0.2};  // rad/s that the torques give
  const float rateSpeed = 0.3f;
  ASSERT_TRUE(SetTorqueFor(stressSpeeds[0]));
  StartPolling();
  StartTaking();
  // Exchanges of the readings taken in stress just before a new torque or a
  // switch to rate, and of those in rate before a switch to stress.
  std::vector<size_t> heldAngles, heldSpeeds;
  for (int cycle = 0; cycle < 6; ++cycle) {
    const double speed = stressSpeeds[cycle % 2], other = stressSpeeds[(cycle + 1) % 2];
    const Moment moments[] = {Moment::AfterTheReadings, Moment::AmongTheReadings};
    Sleep(1500);
    heldAngles.push_back(
        SwitchWhilePolling("R WK", moments[cycle % 2], [&] { return SetTorqueFor(other); }));
    Sleep(1000);
    heldAngles.push_back(SwitchWhilePolling("R WK", moments[(cycle + 1) % 2],
                                            [&] { return lib->SetOmega(device, rateSpeed) != 0; }));
    Sleep(700);
    heldSpeeds.push_back(
        SwitchWhilePolling("R DZ", moments[cycle % 2], [&] { return SetTorqueFor(speed); }));
  }
  Sleep(1500);
  StopTaking();
  StopPolling();
  ASSERT_FALSE(HasFailure());

  const std::vector<sim::Exchange> exchanges = sim->Exchanges();
  const std::vector<CounterReading> readings = CounterReadings(exchanges);
  // A fit begins anew with the controlled stress and with a restart of the
  // angle clock: its first reading after the last of them.
  auto fitStart = [&](size_t j) {
    size_t start = 0;
    for (size_t k = 0; k <= j; ++k)
      for (size_t i = k ? readings[k - 1].exchange : 0; i < readings[k].exchange; ++i)
        if (exchanges[i].command == "W CS" || exchanges[i].command == "W WI") start = k;
    return start;
  };
  std::vector<size_t> speedReplies;
  for (size_t i = 0; i < exchanges.size(); ++i)
    if (exchanges[i].command == "R DZ") speedReplies.push_back(i);
  size_t nextReading = 0, nextSpeedReply = 0;
  for (const TakenSet& set : taken) {
    SCOPED_TRACE(testing::Message()
                 << "data set of speed " << set.speed << ", angle " << set.angle << ", torque "
                 << set.torque << ", state " << std::hex << set.state);
    if (set.angle == 0.0f) {  // the instrument's speed
      size_t k = nextSpeedReply;
      while (k < speedReplies.size() && std::fabs(SpeedOfReply(exchanges[speedReplies[k]].reply) -
                                                  set.speed) > std::fabs(set.speed) * 1e-6)
        ++k;
      ASSERT_LT(k, speedReplies.size()) << "a speed the instrument never answered";
      nextSpeedReply = k + 1;
      continue;
    }
    const int j = PollReadingOf(set.angle, readings, nextReading);
    ASSERT_GE(j, 0) << "an angle the instrument never read";
    nextReading = static_cast<size_t>(j) + 1;
    EXPECT_EQ(set.state & kModeMask, kStress) << "an angle read in controlled stress";
    EXPECT_EQ(set.torque, TorqueAt(exchanges, readings[j].exchange))
        << "the torque of reading " << j;
    double least = HUGE_VAL, greatest = -HUGE_VAL;
    const size_t start = fitStart(j);
    for (size_t k = start; k < static_cast<size_t>(j); ++k) {
      const double slope = (readings[k + 1].angle - readings[k].angle) /
                           (readings[k + 1].angleTime - readings[k].angleTime);
      least = std::min(least, slope);
      greatest = std::max(greatest, slope);
    }
    ASSERT_GE(j - static_cast<int>(start), 2) << "a speed over fewer than three readings";
    const double slack = std::max(std::fabs(least), std::fabs(greatest)) * 1e-5;
    EXPECT_GE(set.speed, least - slack) << "readings " << start << " to " << j;
    EXPECT_LE(set.speed, greatest + slack) << "readings " << start << " to " << j;
  }
  // The reading of stress taken just before each new torque or switch to
  // rate is handed over, and the speed before each switch to stress, with
  // the torque the sample gave it after 0.7 s at that speed.
  for (size_t held : heldAngles)
    EXPECT_NE(SetOfAngle(readings, held), nullptr) << "the reading at exchange " << held;
  for (size_t held : heldSpeeds) {
    const TakenSet* set = SetOfSpeed(exchanges, held);
    ASSERT_NE(set, nullptr) << "the speed read at exchange " << held;
    EXPECT_NEAR(set->torque, kNewtonianViscous * set->speed, kNewtonianViscous * set->speed * 0.1)
        << "the last speed before a switch to stress";
  }
  // Sets in every step, in stress and in rate, and no long wait.
  DWORD longest = 0;
  int stressSteps = 0, rateSteps = 0;
  uint32_t mode = 0;
  for (size_t s = 0; s < taken.size(); ++s) {
    if (s > 0) longest = std::max(longest, taken[s].at - taken[s - 1].at);
    const uint32_t m = taken[s].angle != 0.0f ? kStress : kRate;
    if (m != mode) (m == kStress ? stressSteps : rateSteps)++;
    mode = m;
  }
  EXPECT_EQ(stressSteps, 7);
  EXPECT_EQ(rateSteps, 6);
  RecordProperty("longest_wait_ms", static_cast<int>(longest));
  EXPECT_LT(longest, 1500u) << "the longest wait for a data set";
}

// Stress backwards and rate forwards in turn, each switch made while a poll
// is held at the instrument: the data set of the reading taken before a
// switch keeps its speed and its torque, filtered against the direction set
// when it was taken (against the new direction both would become 0 while
// the rotor turns).
TEST_F(ModeSwitch, AReadingKeepsTheDirectionItWasTakenIn) {
  ASSERT_TRUE(StartNewtonianLowRpm(4800));
  const double backwards = -0.1;
  const float forwards = 0.3f;
  ASSERT_TRUE(SetTorqueFor(backwards));
  StartPolling();
  StartTaking();
  std::vector<size_t> heldAngles, heldSpeeds;
  for (const Moment moment : {Moment::AfterTheReadings, Moment::AmongTheReadings}) {
    Sleep(2500);  // the fit's window of 15 readings past the run-up
    heldAngles.push_back(
        SwitchWhilePolling("R WK", moment, [&] { return lib->SetOmega(device, forwards) != 0; }));
    Sleep(700);
    heldSpeeds.push_back(
        SwitchWhilePolling("R DZ", moment, [&] { return SetTorqueFor(backwards); }));
  }
  Sleep(500);
  StopTaking();
  StopPolling();
  ASSERT_FALSE(HasFailure());
  const std::vector<sim::Exchange> exchanges = sim->Exchanges();
  const std::vector<CounterReading> readings = CounterReadings(exchanges);
  for (size_t held : heldAngles) {
    const TakenSet* set = SetOfAngle(readings, held);
    ASSERT_NE(set, nullptr) << "the angle read at exchange " << held;
    EXPECT_NEAR(set->speed, backwards, 0.03 * std::fabs(backwards));
    EXPECT_EQ(set->torque, TorqueAt(exchanges, held));
  }
  for (size_t held : heldSpeeds) {
    const TakenSet* set = SetOfSpeed(exchanges, held);
    ASSERT_NE(set, nullptr) << "the speed read at exchange " << held;
    EXPECT_NEAR(set->speed, forwards, 0.03 * forwards);  // set in steps of 0.1 rpm
    EXPECT_NEAR(set->torque, kNewtonianViscous * forwards, kNewtonianViscous * forwards * 0.1);
  }
}

// A torque ramp entered from rate with the ramp's inertia correction and the
// speed read from the instrument: the speed regression starts anew with the
// stress, so the ramp's first data sets come before it has an acceleration.
// Every torque handed over is the ramp's, corrected by no more than the
// rotor's inertia times what it really accelerates.
TEST_F(SimulatedRheometer, TorqueRampFromRateWithInertiaCorrection) {
  sim::RheometerConfig c = sim::DefaultConfig(sim::RheometerModel::Mv61);
  c.viscous = kNewtonianViscous;
  Start("Mv61.dll", c, rheo::kOptTorqueCorrectionRamp);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetOmega(device, 4.0f));
  StartPolling();
  DevGetDataRecord r;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(NextData(&r, kSpeedBit | kTorqueBit));
  const float low = static_cast<float>(5.0 * kNewtonianViscous);
  const float high = static_cast<float>(6.0 * kNewtonianViscous);
  RampSegment segment{};
  segment.start = low;
  segment.end = high;
  segment.duration = 2.0f;
  segment.flags = kRampLinear | kRampTorque;
  ASSERT_TRUE(lib->SetRampParms(device, &segment, 1) && lib->InitRamp(device, 1));
  std::thread ramp([&] { EXPECT_NE(lib->ExecuteRamp(device), 0); });
  const size_t exchangesBefore = sim->Exchanges().size();
  std::vector<float> torques;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 1500) {
    DevGetDataRecord d{};
    d.request[0] = kSpeedBit | kTorqueBit;
    lib->GetData(device, &d);
    if ((d.state & 0x20000000) && (d.state & kModeMask) == kStress && (d.answer[0] & kTorqueBit))
      torques.push_back(d.torque);
  }
  ramp.join();
  StopPolling();
  ASSERT_NE(WaitForExchange(*sim, "W CS", exchangesBefore), SIZE_MAX);
  ASSERT_GE(torques.size(), 5u);
  // The rotor goes from 4 to 6 rad/s with a time constant of J / b
  // (0.136 s): at most 15 rad/s^2; the driver's inertia is the rotor's.
  const float inertiaTorque = static_cast<float>(c.inertia * 15.0);
  for (size_t i = 0; i < torques.size(); ++i) {
    EXPECT_GE(torques[i], low - inertiaTorque) << "data set " << i << " of the ramp";
    EXPECT_LE(torques[i], high + inertiaTorque) << "data set " << i << " of the ramp";
  }
}
