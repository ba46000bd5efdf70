// One oscillation after another, as a frequency sweep runs them: a stop, a
// new set-up and a start between the steps. Every data set is made of its own
// oscillation's blocks, every oscillation's amplitude control counts only its
// own tries, and the torque set value the driver holds is answered at once
// whatever the line is busy with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "OscillationHost.h"

using namespace rheotest;

namespace {

constexpr uint32_t kStress = 0x2;
constexpr uint32_t kTorqueBit = 0x4;
// Word 1: stress and strain amplitude, G', frequency.
constexpr uint32_t kStressBit = 0x4, kStrainBit = 0x8, kStorageBit = 0x10, kFrequencyBit = 0x40;
constexpr double kPi = 3.14159265358979323846;
// The stress factor of the fixture's sensor.
constexpr double kStressFactor = 1e4;

// A Maxwell sample (a spring of 100 Pa and a dashpot of 2 Pa s): its moduli
// change much with the frequency, so a block of one step of a sweep does not
// pass for one of the next.
struct Moduli {
  double storage, loss;
  double Magnitude() const { return std::hypot(storage, loss); }
};
Moduli MaxwellAt(double hz) {
  const double g = 100.0, relaxation = 0.02;
  const double wl = 2.0 * kPi * hz * relaxation;
  return {g * wl * wl / (1.0 + wl * wl), g * wl / (1.0 + wl * wl)};
}

enum class Stop { Motor, Oscillation };

class OscillationSequence : public SimulatedOscillation {
 protected:
  bool StopBy(Stop stop) {
    return stop == Stop::Motor ? lib->MotorStop(device) != 0 : lib->StopOscillation(device, 0) != 0;
  }
  // The next oscillation data set: stress and strain amplitude, G',
  // frequency.
  bool NextResult(DevGetDataRecord* r) {
    return NextData(r, kTorqueBit, kStressBit | kStrainBit | kStorageBit | kFrequencyBit) &&
           (r->answer[1] & kStorageBit);
  }
};

}  // namespace

// A controlled-stress oscillation averaging three blocks is stopped after its
// first data set, when the poll has collected none, one or two blocks of the
// next; then the next step of the sweep: the same frequency at three times the
// torque, or another frequency. Its data sets, the first among them, hold its
// own stress and the sample's moduli at its own frequency.
TEST_F(OscillationSequence, ADataSetAveragesOnlyItsOwnOscillationsBlocks) {
  StartInstrument(0);
  const float frequency = 10.0f, torque = 1e-4f;
  struct Step {
    const char* name;
    float frequency, torque;
  };
  const Step steps[] = {{"three times the torque", frequency, 3 * torque},
                        {"another frequency", 2.5f, torque}};
  StartPolling();
  for (const Step& next : steps)
    for (int collected : {0, 1, 2}) {
      // Both stops at each point, one before each kind of step.
      const Stop stop = (collected + (&next - steps)) % 2 ? Stop::Motor : Stop::Oscillation;
      SCOPED_TRACE(testing::Message()
                   << next.name << ", " << collected << " blocks of the next average, "
                   << (stop == Stop::Motor ? "the motor's stop" : "the oscillation's stop"));
      sim->SetModuli(MaxwellAt(frequency).storage, MaxwellAt(frequency).loss);
      ASSERT_TRUE(lib->SetOscCSFrequency(device, frequency, 3, 0, torque));
      // The poll starts a block ("W OM 01") as the oscillation settles and
      // after each block it reads: the fourth after the start comes after
      // the first data set's three blocks, before the data set is handed
      // over. Held at the one after `collected` blocks of the next average,
      // the poll has counted those and holds TvlCommunicLocal.
      if (collected > 0) sim->GateNext("W OM 01", 3 + collected, "W OS");
      ASSERT_TRUE(lib->StartOscillation(device));
      DevGetDataRecord r;
      ASSERT_TRUE(NextResult(&r)) << "the first oscillation's data set";
      EXPECT_NEAR(r.stressAmplitude, torque * kStressFactor, 0.005 * torque * kStressFactor);
      if (collected > 0) {
        ASSERT_TRUE(sim->WaitAtGate(10000));
        CallInFlight call([&] { return StopBy(stop); });
        sim->OpenGate();
        ASSERT_TRUE(call.Join().result) << "the stop";
      } else {
        ASSERT_TRUE(StopBy(stop));
      }

      const Moduli truth = MaxwellAt(next.frequency);
      sim->SetModuli(truth.storage, truth.loss);
      ASSERT_TRUE(lib->SetOscCSFrequency(device, next.frequency, 3, 0, next.torque));
      ASSERT_TRUE(lib->StartOscillation(device));
      for (int set = 1; set <= 2; ++set) {
        SCOPED_TRACE(testing::Message() << "data set " << set << " of the next oscillation");
        ASSERT_TRUE(NextResult(&r));
        EXPECT_EQ(r.frequency, next.frequency);
        EXPECT_NEAR(r.stressAmplitude, next.torque * kStressFactor,
                    0.005 * next.torque * kStressFactor);
        EXPECT_NEAR(r.storageModulus, truth.storage, 0.02 * truth.Magnitude());
      }
      ASSERT_TRUE(lib->StopOscillation(device, 0));
    }
  StopPolling();
}

// Four controlled-deformation oscillations in a row are stopped while the
// poll restarts them with a new torque, each restart one try of their
// amplitude control. The fifth starts with tries of its own: its first block,
// at half the strain asked for, is not taken as it is but restarts the
// oscillation, and its data set comes at the strain asked for. So also when
// the amplitude control is initialised between.
TEST_F(OscillationSequence, AnOscillationsAmplitudeControlCountsOnlyItsOwnTries) {
  StartInstrument(0);
  sim->SetModuli(1000.0, 500.0);
  const float frequency = 10.0f, torque = 1e-3f;
  // Twice the strain the torque gives.
  const float strain = static_cast<float>(2 * torque * kStressFactor / std::hypot(1000.0, 500.0));
  const float tolerance = 0.2f * strain;
  struct Case {
    const char* name;
    Stop stop;
    bool initialise;
  };
  const Case cases[] = {{"the motor's stop", Stop::Motor, false},
                        {"the oscillation's stop", Stop::Oscillation, false},
                        {"the motor's stop, then the initialisation", Stop::Motor, true}};
  StartPolling();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int stopped = 0; stopped < 4; ++stopped) {
      ASSERT_TRUE(lib->SetOscCDFrequency(device, frequency, 1, 0, strain, tolerance, torque));
      sim->GateNext("W OH", 0, "W OS");
      ASSERT_TRUE(lib->StartOscillation(device));
      ASSERT_TRUE(sim->WaitAtGate(10000)) << "no amplitude restart";
      CallInFlight call([&] { return StopBy(c.stop); });
      sim->OpenGate();
      ASSERT_TRUE(call.Join().result) << "the stop";
    }
    if (c.initialise) {
      auto initOscillation = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevInitOscillation");
      ASSERT_TRUE(initOscillation(device));
    }
    const int startsBefore = sim->OscStarts();
    ASSERT_TRUE(lib->SetOscCDFrequency(device, frequency, 1, 0, strain, tolerance, torque));
    ASSERT_TRUE(lib->StartOscillation(device));
    DevGetDataRecord r;
    ASSERT_TRUE(NextResult(&r));
    EXPECT_NEAR(r.strainAmplitude, strain, 0.75 * tolerance);
    EXPECT_EQ(sim->OscStarts() - startsBefore, 2) << "the start and one restart";
    ASSERT_TRUE(lib->StopOscillation(device, 0));
  }
  StopPolling();
}

namespace {

// A torque as a host thread read it.
struct TorqueRead {
  float value;
  DWORD ms;  // how long the call took
};

}  // namespace

// At 4800 baud a set-up uploads its wave for seconds, and the poll reads a
// block of 200 angle lines back for over five. A host thread reading the
// torque in controlled stress meanwhile is answered at once, with the torque
// set value.
TEST_F(OscillationSequence, TheTorqueInControlledStressIsAnsweredAtOnce) {
  StartInstrument(4800);
  const float setTorque = 2e-5f;
  ASSERT_TRUE(lib->SetTorque(device, setTorque));
  StartPolling();
  std::vector<TorqueRead> reads;
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    while (reading) {
      float value = 0.0f;
      const DWORD start = GetTickCount();
      const bool ok = lib->GetTorque(device, &value) != 0;
      reads.push_back({ok ? value : -1.0f, GetTickCount() - start});
      Sleep(20);
    }
  });
  // 2 Hz: 200 points a period, 50 of them uploaded.
  ASSERT_TRUE(lib->SetOscCSFrequency(device, 2.0f, 1, 0, 1e-3f));
  ASSERT_TRUE(lib->StartOscillation(device));
  DevGetDataRecord r;
  ASSERT_TRUE(NextResult(&r)) << "a block read back";
  EXPECT_EQ(lib->GetState(device) & 0xF, kStress);
  reading = false;
  reader.join();
  ASSERT_TRUE(lib->StopOscillation(device, 0));
  StopPolling();

  ASSERT_FALSE(reads.empty());
  DWORD longest = 0;
  size_t other = 0;
  for (const TorqueRead& read : reads) {
    longest = std::max(longest, read.ms);
    if (read.value != setTorque) ++other;
  }
  EXPECT_EQ(other, 0u) << "reads that were not the set value";
  EXPECT_LT(longest, 100u) << "the longest read (ms) of " << reads.size();
}

namespace {

// A torque read on a host thread: when it began and ended.
struct TimedRead {
  int64_t began, ended;
  bool ok;
};

}  // namespace

// A controlled-stress set-up from rest at 4800 baud: its upload holds the line
// for seconds after "W CS". A host thread reading the torque every 40 ms is
// answered within 0.1 s once the instrument has taken the stress mode, the
// reads that were waiting for the line by then too.
TEST_F(OscillationSequence, TheTorqueIsAnsweredOnceTheSetUpsStressModeIsTaken) {
  StartInstrument(4800);
  ASSERT_TRUE(lib->MotorStop(device));
  std::vector<TimedRead> reads;
  std::atomic<bool> reading{true};
  std::thread reader([&] {
    while (reading) {
      float value = 0.0f;
      const int64_t began = Now100ns();
      const bool ok = lib->GetTorque(device, &value) != 0;
      reads.push_back({began, Now100ns(), ok});
      Sleep(40);
    }
  });
  // 2 Hz: 200 points a period, 50 values uploaded after "W CS".
  const bool setUp = lib->SetOscCSFrequency(device, 2.0f, 1, 0, 1e-3f) != 0;
  reading = false;
  reader.join();
  ASSERT_TRUE(setUp);
  int64_t taken = 0;  // the stress mode's reply handed to the line
  for (const sim::Exchange& e : sim->Exchanges())
    if (e.command == "W CS") taken = e.replyEnd;
  ASSERT_NE(taken, 0);
  int64_t longest = 0;
  size_t late = 0, after = 0;
  for (const TimedRead& read : reads) {
    EXPECT_TRUE(read.ok);
    if (read.ended <= taken) continue;
    ++after;
    const int64_t wait = read.ended - std::max(read.began, taken);
    longest = std::max(longest, wait);
    if (wait > 1000000) ++late;  // 0.1 s
  }
  RecordProperty("longest wait once the stress mode was taken (ms)",
                 std::to_string(longest / 10000) + " of " + std::to_string(after) + " reads");
  EXPECT_GT(after, 20u) << "reads once the stress mode was taken";
  EXPECT_EQ(late, 0u) << "reads answered more than 0.1 s after the stress mode was taken, of "
                      << after << "; the longest " << longest / 10000 << " ms";
}

namespace {

enum class Mode { Stopped, Stress, Rate };
enum class SetCall { Torque, Speed };

}  // namespace

// A read made while a set call is on the wire answers the mode and set value
// in force. While the driver holds them (a torque in controlled stress, no
// speed with no mode) they are those from before the call, answered at once;
// a set value of a mode the call has switched to but not yet set is never
// answered: such a read waits for the call.
TEST_F(OscillationSequence, AReadDuringASetCallAnswersTheModeInForce) {
  StartInstrument(0);
  const float before = 3e-5f, after = 5e-5f, speed = 0.5f;
  struct Case {
    const char* name;
    Mode mode;         // before the call: stress at `before`, rate at `speed`, or none
    SetCall call;      // a torque of `after`, or the speed
    const char* held;  // the call's command held at the instrument
    bool readTorque;   // else the speed
    bool atOnce;       // answered before the call ends
    float answer;
  };
  const Case cases[] = {
      {"the torque, a torque held at its current", Mode::Stress, SetCall::Torque, "W IM", true,
       true, before},
      {"the torque, a speed held at its mode switch", Mode::Stress, SetCall::Speed, "W CR", true,
       true, before},
      {"the speed with no mode, a speed held at its mode switch", Mode::Stopped, SetCall::Speed,
       "W CR", false, true, 0.0f},
      {"the torque in rate, a torque held at its current", Mode::Rate, SetCall::Torque, "W IM",
       true, false, after},
  };
  StartPolling();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.mode) {
      case Mode::Stopped:
        ASSERT_TRUE(lib->MotorStop(device));
        break;
      case Mode::Stress:
        ASSERT_TRUE(lib->SetTorque(device, before));
        break;
      case Mode::Rate:
        ASSERT_TRUE(lib->SetOmega(device, speed));
        break;
    }
    sim->GateNext(c.held);
    // On the wire until the gate opens: the test goes on once it is there.
    bool setOk = false;
    std::thread set([&] {
      setOk = (c.call == SetCall::Torque ? lib->SetTorque(device, after)
                                         : lib->SetOmega(device, speed)) != 0;
    });
    if (!sim->WaitAtGate(10000)) {
      set.join();
      FAIL() << "the set call never reached the instrument";
    }
    float value = -1.0f;
    CallInFlight read([&] {
      return (c.readTorque ? lib->GetTorque(device, &value) : lib->GetOmega(device, &value)) != 0;
    });
    EXPECT_EQ(read.Ended(), c.atOnce) << "answered while the call is on the wire";
    sim->OpenGate();
    set.join();
    EXPECT_TRUE(setOk) << "the set call";
    EXPECT_TRUE(read.Join().result) << "the read";
    EXPECT_EQ(value, c.answer);
    ASSERT_TRUE(lib->MotorStop(device));
  }
  StopPolling();
}
