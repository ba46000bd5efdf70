// Host calls that meet the poll's oscillation work: the amplitude restart of a
// controlled-deformation oscillation (the oscillation's end, its stop and
// run-out, the new set-up and its upload, the new start), the block
// read-back, and the set-up's upload. A call made at any of these moments
// takes effect whole, and a copy of the current wave neither waits for the
// line nor sees half of a wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "OscillationHost.h"

using namespace rheotest;

namespace {

constexpr uint32_t kModeMask = 0xFF, kRate = 0x1, kStress = 0x2, kOscillating = 0x40;
constexpr uint32_t kSpeedBit = 0x2, kTorqueBit = 0x4;
// Word 1: G', G'', frequency.
constexpr uint32_t kStorageBit = 0x10, kLossBit = 0x20, kFrequencyBit = 0x40;
constexpr uint32_t kControlMask = 0x0F;
constexpr double kPi = 3.14159265358979323846;

// The sample of the default simulator (G' 1000 Pa, G'' 500 Pa) under a sensor
// of stress factor 1e4 and strain factor 1: the strain a torque amplitude of
// 1e-3 N m gives.
const double kStrainAtMilliNm = 1e-3 * 1e4 / std::hypot(1000.0, 500.0);
// The oscillations of the restarts: Mv61 samples 10 Hz at 132 points a
// period, a quarter of them uploaded after "W OT 000000".
constexpr float kFrequency = 10.0f;
constexpr int kUploadSteps = 33;

// A moment of the poll's amplitude restart: the command held at the
// instrument while the call is made, the first of them after the restart's
// "W OH" (but for "W OH" itself); or the run-out pause, once the held stop
// has been let through and the driver has recorded it.
struct Stage {
  const char* name;
  const char* held;
  int skip;           // so many of the held command pass first
  const char* after;  // the held command counts after this one
  bool pause;
};

const Stage kStages[] = {
    {"\"W OH\" at the instrument", "W OH", 0, "", false},
    {"the wait for the oscillation's end", "R OS", 0, "W OH", false},
    {"the restart's \"W MS\" at the instrument", "W MS", 0, "W OH", false},
    {"the run-out pause", "W MS", 0, "W OH", true},
    {"\"W CS\" of the new set-up at the instrument", "W CS", 0, "W OH", false},
    {"the upload", "W OT", kUploadSteps / 2, "W OH", false},
    {"the last step of the upload, right before \"W OS\"", "W OT", kUploadSteps, "W OH", false},
    {"\"W OS\" at the instrument", "W OS", 0, "W OH", false},
    {"\"W OI\" of the new set-up at the instrument", "W OI", 0, "W OH", false},
    {"the upload's sixth step", "W OT", 5, "W OH", false},
};

enum class Call { Stop, Speed, Torque, StopOscillation, SpeedThenStopOscillation };

struct Case {
  const char* name;
  Call call;
  std::vector<int> stages;  // indices into kStages
};

class OscillationRace : public SimulatedOscillation {
 protected:
  // A controlled-deformation oscillation asking twice the strain its torque
  // gives is set up and started: its first block restarts it, and the
  // restart is held at `stage`.
  void HoldRestartAt(const Stage& stage) {
    ASSERT_TRUE(lib->SetOscCDFrequency(device, kFrequency, 1, 0,
                                       static_cast<float>(2 * kStrainAtMilliNm), 0.002f, 1e-3f));
    ASSERT_TRUE(lib->StartOscillation(device));
    sim->GateNext(stage.held, stage.skip, stage.after);
    ASSERT_TRUE(sim->WaitAtGate(10000)) << "no amplitude restart";
  }
  // Whatever a case left, the next starts from rest.
  void Rest() {
    if (lib->GetState(device) & kOscillating) lib->StopOscillation(device, 0);
    lib->MotorStop(device);
  }
};

}  // namespace

// The poll restarts a controlled-deformation oscillation with a new torque
// (the strain is out of tolerance). A host call made in each stage of the
// restart takes effect: once it has returned true the instrument and the
// driver hold what the call set, and nothing of the poll's starts the
// oscillation again. A stop, of the motor or of the oscillation, is never
// followed by the restart's set-up or start once it has been called.
TEST_F(OscillationRace, ACallDuringTheAmplitudeRestartTakesEffect) {
  StartInstrument(0);
  const float speed = 0.3f, torque = 2e-5f;
  const Case cases[] = {
      {"a stop", Call::Stop, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"a speed", Call::Speed, {0, 3, 5, 7}},
      {"a torque", Call::Torque, {1, 2, 4, 6}},
      {"the oscillation's stop", Call::StopOscillation, {0, 1, 2, 3, 4, 5, 6, 7}},
      // The speed has ended the oscillation: the stop finds none and leaves
      // the rotation alone.
      {"a speed, then the oscillation's stop", Call::SpeedThenStopOscillation, {0, 3}},
  };
  StartPolling();
  for (const Case& c : cases)
    for (int s : c.stages) {
      const Stage& stage = kStages[s];
      SCOPED_TRACE(testing::Message() << c.name << " in " << stage.name);
      ASSERT_NO_FATAL_FAILURE(HoldRestartAt(stage));
      if (stage.pause) {
        sim->OpenGate();
        const DWORD start = GetTickCount();
        while ((lib->GetState(device) & kModeMask) != 0 && GetTickCount() - start < 5000) Sleep(0);
        ASSERT_EQ(lib->GetState(device) & kModeMask, 0u) << "the stop recorded";
      }

      CallInFlight call([&] {
        switch (c.call) {
          case Call::Stop:
            return lib->MotorStop(device) != 0;
          case Call::Speed:
            return lib->SetOmega(device, speed) != 0;
          case Call::Torque:
            return lib->SetTorque(device, torque) != 0;
          case Call::StopOscillation:
            return lib->StopOscillation(device, 0) != 0;
          case Call::SpeedThenStopOscillation:
            return lib->SetOmega(device, speed) && !lib->StopOscillation(device, 0);
        }
        return false;
      });
      if (!stage.pause) sim->OpenGate();
      const CallEnd& end = call.Join();
      WaitForPolls(3);

      EXPECT_TRUE(end.result) << "the call";
      // A stop wins from its call on: the restart's set-up and start that
      // had not gone out by then never do.
      const bool stop = c.call == Call::Stop || c.call == Call::StopOscillation;
      const bool speedSet = c.call == Call::Speed || c.call == Call::SpeedThenStopOscillation;
      if (stop) {
        EXPECT_EQ(SentAfter(end.began, {"W CS", "W OI", "W OT", "W OS"}), "")
            << "the restart went on after the stop was called";
      } else {
        EXPECT_EQ(SentAfter(end.ended, {"W OS"}), "")
            << "the oscillation started again after the call";
      }
      EXPECT_FALSE(sim->Oscillating()) << "the instrument oscillates";
      const uint32_t state = lib->GetState(device);
      EXPECT_EQ(state & kOscillating, 0u) << "the driver records an oscillation";
      const uint32_t mode = speedSet ? kRate : c.call == Call::Torque ? kStress : 0;
      const char instrumentMode = speedSet ? 'R' : c.call == Call::Torque ? 'S' : 0;
      EXPECT_EQ(state & kModeMask, mode) << "the driver's mode";
      EXPECT_EQ(sim->ControlMode(), instrumentMode) << "the instrument's mode";
      if (speedSet) {
        EXPECT_NEAR(sim->SetSpeed(), speed, 0.011);
      }
      if (c.call == Call::Torque) {
        EXPECT_NEAR(sim->AppliedTorque(), torque, torque * 0.01);
      }
      DevGetDataRecord r;
      ASSERT_TRUE(NextData(&r, kSpeedBit | kTorqueBit)) << "a rotation data set";
      EXPECT_EQ(r.state & (kModeMask | kOscillating), mode) << "the data set's state";
      if (stop) {
        EXPECT_EQ(r.speed, 0.0f);
      }
      Rest();
    }
  StopPolling();
}

namespace {

// A host call on another thread than the stop's.
enum class SetCall { Speed, Torque, StressOscillation };

struct PairCase {
  const char* name;
  SetCall call;
  bool stopFirst;  // the stop is called first, else the set call
  std::vector<int> stages;
  // Held where the restart holds the line until it gives way to the stop;
  // else the set call may take the line first and end the oscillation, and
  // the stop then finds none.
  bool givesWay = true;
  bool motorStop = false;  // the motor's stop, else the oscillation's
};

constexpr float kPairSpeed = 0.3f, kPairTorque = 2e-5f, kPairOscTorque = 1e-3f;

}  // namespace

class OscillationPair : public OscillationRace {
 protected:
  bool Set(SetCall call) {
    switch (call) {
      case SetCall::Speed:
        return lib->SetOmega(device, kPairSpeed) != 0;
      case SetCall::Torque:
        return lib->SetTorque(device, kPairTorque) != 0;
      case SetCall::StressOscillation:
        return lib->SetOscCSFrequency(device, kFrequency, 1, 0, kPairOscTorque) &&
               lib->StartOscillation(device);
    }
    return false;
  }
  // A stop and `c.call` on two threads, in the case's order, while the
  // restart is held at `stage`, where it gives way to the stop (with
  // `gapMs`, the restart goes on and the second call comes so long after the
  // first). Whichever takes the line first, they end as the stop and then the
  // set call would: the stop has stopped the oscillation, and the instrument
  // and the driver are in the set call's mode.
  void RunPair(const PairCase& c, const Stage& stage, DWORD gapMs = 0) {
    ASSERT_NO_FATAL_FAILURE(HoldRestartAt(stage));
    auto stop = [&] {
      return (c.motorStop ? lib->MotorStop(device) : lib->StopOscillation(device, 0)) != 0;
    };
    auto set = [&] { return Set(c.call); };
    if (gapMs) sim->OpenGate();
    CallInFlight first(c.stopFirst ? std::function<bool()>(stop) : set);
    if (gapMs) Sleep(gapMs);
    CallInFlight second(c.stopFirst ? std::function<bool()>(set) : stop);
    if (!gapMs) sim->OpenGate();
    const bool firstResult = first.Join().result, secondResult = second.Join().result;
    WaitForPolls(3);
    if (c.givesWay) {
      EXPECT_TRUE(c.stopFirst ? firstResult : secondResult) << "the stop";
    }
    EXPECT_TRUE(c.stopFirst ? secondResult : firstResult) << "the set call";
    const uint32_t state = lib->GetState(device);
    switch (c.call) {
      case SetCall::Speed:
        EXPECT_EQ(sim->ControlMode(), 'R') << "the instrument's mode";
        EXPECT_NEAR(sim->SetSpeed(), kPairSpeed, 0.011);
        EXPECT_EQ(state & (kModeMask | kOscillating), kRate) << "the driver's mode";
        break;
      case SetCall::Torque:
        EXPECT_EQ(sim->ControlMode(), 'S') << "the instrument's mode";
        EXPECT_NEAR(sim->AppliedTorque(), kPairTorque, kPairTorque * 0.01);
        EXPECT_EQ(state & (kModeMask | kOscillating), kStress) << "the driver's mode";
        break;
      case SetCall::StressOscillation:
        EXPECT_TRUE(sim->Oscillating()) << "the instrument oscillates";
        EXPECT_EQ(state & (kControlMask | kOscillating), kStress | kOscillating)
            << "the driver's mode";
        break;
    }
    if (c.call != SetCall::StressOscillation) {
      EXPECT_FALSE(sim->Oscillating()) << "the instrument oscillates";
    }
    Rest();
  }

  // The next oscillation data set with its moduli.
  bool NextModuli(DevGetDataRecord* r) {
    return NextData(r, kTorqueBit, kStorageBit | kLossBit | kFrequencyBit) &&
           (r->answer[1] & (kStorageBit | kLossBit)) == (kStorageBit | kLossBit);
  }
  // A stop (of the motor or of the oscillation) while the restart is held at
  // `stage`, then the host's start alone, without a new set-up. A start that
  // returns true hands over data sets at the sample's moduli (G' 1000 Pa,
  // G'' 500 Pa); `mustStart`: the instrument holds a whole table (the old
  // set-up's or the restart's), and the start goes.
  void RunResume(bool motorStop, const Stage& stage, bool mustStart) {
    ASSERT_NO_FATAL_FAILURE(HoldRestartAt(stage));
    CallInFlight call([&] {
      return (motorStop ? lib->MotorStop(device) : lib->StopOscillation(device, 0)) != 0;
    });
    sim->OpenGate();
    ASSERT_TRUE(call.Join().result) << "the stop";
    const bool started = lib->StartOscillation(device) != 0;
    if (mustStart) {
      EXPECT_TRUE(started) << "the start";
    }
    if (started) {
      DevGetDataRecord r;
      for (int set = 1; set <= 2; ++set) {
        SCOPED_TRACE(testing::Message() << "data set " << set);
        if (!NextModuli(&r)) {
          ADD_FAILURE() << "no data set of the resumed oscillation";
          break;
        }
        EXPECT_EQ(r.frequency, kFrequency);
        EXPECT_NEAR(r.storageModulus, 1000.0, 20.0);
        EXPECT_NEAR(r.lossModulus, 500.0, 10.0);
        RecordProperty(std::string(motorStop ? "motor stop, " : "stop, ") + stage.name + ", set " +
                           std::to_string(set),
                       std::to_string(r.storageModulus) + " " + std::to_string(r.lossModulus));
      }
    } else {
      EXPECT_FALSE(sim->Oscillating()) << "the instrument oscillates";
      EXPECT_EQ(lib->GetState(device) & kOscillating, 0u) << "the driver records an oscillation";
    }
    Rest();
  }
};

// The oscillation's stop and a speed, a torque or a stress oscillation's
// set-up and start on another thread, in either order, while the restart
// uploads its new set-up. The restart gives way to the stop and ends what it
// half made in the same hold; the stop then has nothing left to stop, and
// what the other call set stays.
TEST_F(OscillationPair, AStopTheRestartGaveWayToLeavesWhatAnotherCallSet) {
  StartInstrument(0);
  // "W CS", "W OI", part way through the upload, its last step.
  const std::vector<int> upload = {4, 8, 9, 6};
  const PairCase cases[] = {
      {"the stop, then a speed", SetCall::Speed, true, upload},
      {"a speed, then the stop", SetCall::Speed, false, upload},
      {"the stop, then a torque", SetCall::Torque, true, {8, 6}},
      {"a torque, then the stop", SetCall::Torque, false, {4, 9}},
      {"the stop, then a stress oscillation", SetCall::StressOscillation, true, {8, 9}},
      {"a stress oscillation, then the stop", SetCall::StressOscillation, false, {8, 9}},
      // "W OH", the wait for the end, the restart's "W MS", "W OS".
      {"the stop, then a speed", SetCall::Speed, true, {0, 1, 2, 7}, false},
      {"a torque, then the stop", SetCall::Torque, false, {0, 1, 2, 7}, false},
      {"the motor's stop, then a speed", SetCall::Speed, true, {8, 9}, true, true},
      {"a stress oscillation, then the motor's stop",
       SetCall::StressOscillation,
       false,
       {9},
       true,
       true},
  };
  StartPolling();
  for (const PairCase& c : cases)
    for (int s : c.stages) {
      SCOPED_TRACE(testing::Message() << c.name << " in " << kStages[s].name);
      RunPair(c, kStages[s]);
    }
  StopPolling();
}

// A stop in each stage of the restart, then the host's start alone, as a host
// resumes what it stopped: the oscillation runs a table the driver holds, or
// the start is refused.
TEST_F(OscillationPair, AStartAfterAStopInTheRestartRunsTheTableItEvaluates) {
  StartInstrument(0);
  struct Case {
    int stage;
    bool mustStart;
  };
  // "W CS" (the old table untouched), "W OI", part way, the last step (the
  // new table whole), "W OS".
  const Case stages[] = {{4, true}, {8, false}, {9, false}, {6, true}, {7, true}};
  StartPolling();
  for (bool motorStop : {false, true})
    for (const Case& c : stages) {
      SCOPED_TRACE(testing::Message() << (motorStop ? "the motor's stop" : "the oscillation's stop")
                                      << " in " << kStages[c.stage].name);
      RunResume(motorStop, kStages[c.stage], c.mustStart);
    }
  StopPolling();
}

// At the instrument's 4800 baud the upload takes over a second: the two
// calls come 30 ms apart while it goes on.
TEST_F(OscillationPair, ThirtyMillisecondsApartAt4800Baud) {
  StartInstrument(4800);
  const PairCase cases[] = {
      {"the stop, then a speed", SetCall::Speed, true, {}},
      {"a speed, then the stop", SetCall::Speed, false, {}},
      {"a stress oscillation, then the stop", SetCall::StressOscillation, false, {}},
  };
  StartPolling();
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunPair(c, kStages[9], 30);
  }
  StopPolling();
}

// The same on the 5 Ncm and the third model, part way through the upload.
TEST_F(OscillationPair, OnTheOtherModelsToo) {
  for (sim::RheometerModel model : {sim::RheometerModel::Mv65, sim::RheometerModel::Mv30}) {
    SCOPED_TRACE(model == sim::RheometerModel::Mv65 ? "Mv65" : "Mv30");
    ASSERT_NO_FATAL_FAILURE(StartInstrument(0, model));
    StartPolling();
    {
      SCOPED_TRACE("a speed, then the stop");
      RunPair({"", SetCall::Speed, false, {}}, kStages[9]);
    }
    {
      SCOPED_TRACE("the oscillation's stop, then the start");
      RunResume(false, kStages[9], false);
    }
    {
      SCOPED_TRACE("the motor's stop at \"W OI\", then the start");
      RunResume(true, kStages[8], false);
    }
    StopPolling();
    TearDown();
  }
}

namespace {

// A copy of the current wave as the host took it.
struct WaveCopy {
  std::vector<float> values;
  DWORD ms;  // how long the call took
};

}  // namespace

// A host thread copies the current wave over and over while oscillation
// set-ups upload their waves and the poll reads blocks back at 4800 baud
// (200 angle lines a block take seconds). Every copy comes at once, and every
// copy is whole: one period of the amplitude of one set-up, at its points.
TEST_F(OscillationRace, ACopyOfTheCurrentWaveIsPromptAndWhole) {
  StartInstrument(4800);
  struct SetUp {
    float frequency, torque;
    size_t points;
  };
  // Mv61: 200 points a period at 2 Hz, 64 at 20 Hz.
  const SetUp setUps[] = {{2.0f, 1e-3f, 200}, {20.0f, 2e-3f, 64}, {2.0f, 5e-4f, 200}};
  std::vector<WaveCopy> copies;
  std::atomic<bool> copying{true};
  int refused = 0;
  std::thread copier([&] {
    while (copying) {
      float* values = nullptr;
      int32_t count = 0;
      const DWORD start = GetTickCount();
      const bool ok = lib->GetCurrentWave(device, &values, &count) != 0;
      const DWORD ms = GetTickCount() - start;
      if (ok) {
        copies.push_back({std::vector<float>(values, values + count), ms});
        lib->DelArray(device, values);
      } else {
        refused += copies.empty() ? 0 : 1;  // none before the first set-up
      }
      Sleep(3);
    }
  });
  StartPolling();
  for (const SetUp& s : setUps) {
    ASSERT_TRUE(lib->SetOscCSFrequency(device, s.frequency, 1, 0, s.torque));
    ASSERT_TRUE(lib->StartOscillation(device));
    DevGetDataRecord r;
    ASSERT_TRUE(NextData(&r, kTorqueBit, 0x10)) << "a block read back";
    ASSERT_TRUE(lib->StopOscillation(device, 0));
  }
  StopPolling();
  copying = false;
  copier.join();

  EXPECT_EQ(refused, 0) << "copies refused once there was a wave";
  ASSERT_FALSE(copies.empty());
  DWORD longest = 0;
  size_t torn = 0;
  std::string firstTorn;
  for (const WaveCopy& copy : copies) {
    longest = std::max(longest, copy.ms);
    const auto set = std::find_if(std::begin(setUps), std::end(setUps), [&](const SetUp& s) {
      if (s.points != copy.values.size()) return false;
      for (size_t i = 0; i < s.points; ++i) {
        const double expected = s.torque * std::sin(2.0 * kPi * (i + 1) / s.points);
        if (std::fabs(copy.values[i] - expected) > s.torque * 1e-4) return false;
      }
      return true;
    });
    if (set == std::end(setUps) && torn++ == 0)
      firstTorn = std::to_string(copy.values.size()) + " values, the first " +
                  std::to_string(copy.values.empty() ? 0.0f : copy.values[0]);
  }
  EXPECT_EQ(torn, 0u) << "copies that are no set-up's wave, the first: " << firstTorn;
  EXPECT_LT(longest, 100u) << "the longest copy (ms) of " << copies.size();
}
