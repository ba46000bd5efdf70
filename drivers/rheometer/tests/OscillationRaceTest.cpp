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
#include <string>
#include <thread>
#include <vector>

#include "OscillationRestart.h"

using namespace rheotest;

namespace {

enum class Call { Stop, Speed, Torque, StopOscillation, SpeedThenStopOscillation };

struct Case {
  const char* name;
  Call call;
  std::vector<int> stages;  // indices into kStages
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
