// What the tests of host calls beside the poll's amplitude restart share: the
// restart of a controlled-deformation oscillation held at the instrument at
// one of its stages, and calls made on other threads while it is held.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "OscillationHost.h"

namespace rheotest {

inline constexpr uint32_t kModeMask = 0xFF, kRate = 0x1, kStress = 0x2, kOscillating = 0x40;
inline constexpr uint32_t kSpeedBit = 0x2, kTorqueBit = 0x4;
// Word 1: G', G'', frequency.
inline constexpr uint32_t kStorageBit = 0x10, kLossBit = 0x20, kFrequencyBit = 0x40;
inline constexpr uint32_t kControlMask = 0x0F;
inline constexpr double kPi = 3.14159265358979323846;

// The sample of the default simulator (G' 1000 Pa, G'' 500 Pa) under a sensor
// of stress factor 1e4 and strain factor 1: the strain a torque amplitude of
// 1e-3 N m gives.
inline const double kStrainAtMilliNm = 1e-3 * 1e4 / std::hypot(1000.0, 500.0);
// The oscillations of the restarts: Mv61 samples 10 Hz at 132 points a
// period, a quarter of them uploaded after "W OT 000000".
inline constexpr float kFrequency = 10.0f;
inline constexpr int kUploadSteps = 33;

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

inline const Stage kStages[] = {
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

inline constexpr float kPairSpeed = 0.3f, kPairTorque = 2e-5f, kPairOscTorque = 1e-3f;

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
    const uint32_t state = lib->GetState(device);
    if (!c.stopFirst && c.call == SetCall::StressOscillation) {
      // A set-up made before the stop, still waiting for the restart's
      // hold, gives way to the stop.
      EXPECT_FALSE(firstResult) << "the set-up before the stop";
      EXPECT_FALSE(sim->Oscillating()) << "the instrument oscillates";
      EXPECT_EQ(sim->ControlMode(), 0) << "the instrument's mode";
      EXPECT_EQ(state & (kModeMask | kOscillating), 0u) << "the driver's mode";
      Rest();
      return;
    }
    EXPECT_TRUE(c.stopFirst ? secondResult : firstResult) << "the set call";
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
  // `stage`, then the host's start alone, without a new set-up: the start
  // goes, and hands over data sets at the sample's moduli (G' 1000 Pa, G''
  // 500 Pa), |G*| within 1 %.
  void RunResume(bool motorStop, const Stage& stage) {
    ASSERT_NO_FATAL_FAILURE(HoldRestartAt(stage));
    CallInFlight call([&] {
      return (motorStop ? lib->MotorStop(device) : lib->StopOscillation(device, 0)) != 0;
    });
    sim->OpenGate();
    ASSERT_TRUE(call.Join().result) << "the stop";
    const int tablePoints = sim->OscTablePoints();
    const bool started = lib->StartOscillation(device) != 0;
    EXPECT_TRUE(started) << "the start, the instrument holding " << tablePoints << " points";
    RecordProperty(std::string(motorStop ? "motor stop, " : "stop, ") + stage.name,
                   std::string(started ? "started" : "refused") + ", " +
                       std::to_string(tablePoints) + " points in the instrument at the start");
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
        const double magnitude = std::hypot(1000.0, 500.0);
        EXPECT_NEAR(std::hypot(r.storageModulus, r.lossModulus), magnitude, 0.01 * magnitude)
            << "|G*|";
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

}  // namespace rheotest
