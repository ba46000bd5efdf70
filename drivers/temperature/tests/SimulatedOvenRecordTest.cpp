// What the oven driver Calvex records of the controller, against the
// simulated controller: the set point (DevGetLastSetTemp, value 7 and the
// descriptor's copy that DevClose stores) when host threads set it at once
// or a step of the set call fails, and the regulation after a new open,
// when the driver cannot know whether the controller regulates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "SimulatedOven.h"

using namespace oventest;
using temptest::Field;

namespace {

constexpr float kTolerance = 0.01f;

// The set point the controller works with, in kelvin.
float ControllerSetPoint(sim::OvenSimulator& oven) {
  return static_cast<float>(oven.SetPointCelsius() + 273.15);
}

}  // namespace

class OvenRecord : public SimulatedOven {
 protected:
  // The set point value 7 reports.
  float RecordedSetPoint() {
    uint8_t record[9] = {};
    EXPECT_TRUE(Oven().GetValue(device, 7, record, 9));
    float kelvin = 0;
    memcpy(&kelvin, record + 1, 4);
    return kelvin;
  }
  // Value 39: 1 while the driver takes the regulation as on.
  int RegulationValue() {
    uint8_t on = 2;
    EXPECT_TRUE(Oven().GetValue(device, 39, &on, 1));
    return on;
  }
  bool StopRegulation() {
    int32_t none = 0;
    return Oven().SetValue(device, 27, &none, 4) != 0;
  }
  void DropErrors() {
    while (Oven().GetError(device)) {
    }
  }
};

// Two host threads set two set points at the same instant, round after
// round, without a poll and with the host's poll running. Once both calls
// are back, the set point the driver records is the one the controller
// holds, whichever call reached it last; DevClose stores that one.
TEST_F(OvenRecord, TwoSetPointsAtOnceLeaveTheRecordOfTheSetPointTheControllerHolds) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  ASSERT_TRUE(Oven().SetTemp(device, 300.15f));  // the regulation on
  constexpr int kRounds = 150;
  for (bool poll : {false, true}) {
    SCOPED_TRACE(poll ? "the host polls" : "no poll");
    if (poll) StartPolling();
    int wrong = 0, failed = 0;
    std::ostringstream firstWrong;
    for (int round = 0; round < kRounds; ++round) {
      const float setPoints[2] = {297.15f + static_cast<float>(round % 7),
                                  311.15f + static_cast<float>(round % 5)};
      failed += !temptest::SetTempAtOnce(Oven(), device, setPoints);
      const float controller = ControllerSetPoint(*oven);
      const float last = LastSetTemp(), value7 = RecordedSetPoint();
      if (std::fabs(last - controller) > kTolerance ||
          std::fabs(value7 - controller) > kTolerance) {
        if (wrong++ == 0)
          firstWrong << "round " << round << ": the controller holds " << controller
                     << " K, DevGetLastSetTemp says " << last << " K, value 7 " << value7 << " K";
      }
    }
    StopPolling();
    EXPECT_EQ(failed, 0) << "rounds with a set call that failed";
    EXPECT_EQ(wrong, 0) << "rounds with a wrong record, of " << kRounds
                        << "; first: " << firstWrong.str();
  }
  const float controller = ControllerSetPoint(*oven);
  CloseAndStop();
  EXPECT_NEAR(Field<float>(*descriptor, 537), controller, kTolerance) << "stored by DevClose";
}

// A set call whose step fails: the controller refuses the set point, or
// accepts it and then refuses (or never answers) the start of its
// regulation. The record is the set point the controller holds, and
// DevClose stores that one.
TEST_F(OvenRecord, ASetCallThatFailsPartWayRecordsTheSetPointTheControllerHolds) {
  const struct {
    const char* what;
    const char* command;
    int error;  // the controller's refusal; 0: every reply lost
    bool holdsNew;
  } cases[] = {{"set point refused", "C WS", 112, false},
               {"regulation start refused", "C SR", 105, true},
               {"regulation start's replies lost", "C SR", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Oven().Init(device, 0));
    ASSERT_TRUE(Oven().SetTemp(device, 303.15f));
    ASSERT_TRUE(StopRegulation());  // the next set call starts it again
    if (c.error)
      oven->InjectDeviceError(c.command, c.error, 3);  // each attempt refused
    else
      oven->LoseReplies(c.command, -1);
    EXPECT_FALSE(Oven().SetTemp(device, 313.15f));
    oven->InjectDeviceError(c.command, c.error, 0);
    oven->LoseReplies(c.command, 0);
    const float controller = ControllerSetPoint(*oven);
    EXPECT_NEAR(controller, c.holdsNew ? 313.15f : 303.15f, kTolerance);
    EXPECT_NEAR(LastSetTemp(), controller, kTolerance);
    EXPECT_NEAR(RecordedSetPoint(), controller, kTolerance);
    CloseAndStop();
    EXPECT_NEAR(Field<float>(*descriptor, 537), controller, kTolerance) << "stored by DevClose";
  }
}

// A host sets 37 degC and ends with DevClose, as a restarted host does; the
// controller goes on regulating, or was stopped before the close. A new host
// opens and initialises the device: the driver cannot know whether the
// controller regulates. Its first stop (value 27) is true only when the
// controller no longer regulates: also against a controller that refuses a
// stop of a regulation that does not run, and where the controller refuses
// the stop for another reason, after which the next stop goes through. The
// next set point makes the controller regulate at it.
TEST_F(OvenRecord, ANewOpenStopsARegulationItDidNotStart) {
  const struct {
    const char* what;
    bool regulates;       // when the new host opens
    bool refuseIdleStop;  // the controller answers "F112" to a stop while it does not regulate
    int stopError;        // the controller refuses the first stop (every attempt) with this error
  } cases[] = {{"regulating", true, false, 0},
               {"not regulating", false, false, 0},
               {"not regulating, refuses a stop of no regulation", false, true, 0},
               {"regulating, refuses a stop of no regulation", true, true, 0},
               {"regulating, the first stop refused", true, false, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::OvenConfig config;
    config.refuseIdleStop = c.refuseIdleStop;
    ASSERT_TRUE(Start(config));
    ASSERT_TRUE(Oven().Init(device, 0));
    ASSERT_TRUE(Oven().SetTemp(device, 310.15f));
    if (!c.regulates) ASSERT_TRUE(StopRegulation());
    ASSERT_EQ(oven->Regulating(), c.regulates);
    Oven().Exit(device);
    ASSERT_TRUE(Oven().Close(device));
    EXPECT_NEAR(Field<float>(*descriptor, 537), 310.15f, kTolerance);

    device = Oven().OpenQuiet(descriptor.get());
    ASSERT_TRUE(device);
    ASSERT_TRUE(Oven().Init(device, 0));
    EXPECT_NEAR(LastSetTemp(), 310.15f, kTolerance);
    EXPECT_EQ(RegulationValue(), 0) << "not known on";

    DropErrors();
    if (c.stopError) oven->InjectDeviceError("C ER", c.stopError, 3);
    EXPECT_EQ(StopRegulation(), c.stopError == 0);
    oven->InjectDeviceError("C ER", c.stopError, 0);
    EXPECT_EQ(oven->Regulating(), c.stopError != 0);
    if (!c.stopError) {
      EXPECT_EQ(Oven().GetError(device), 0u) << "a stop done reports nothing";
    }
    EXPECT_EQ(RegulationValue(), 0);
    // The next stop: done, with the controller at rest.
    EXPECT_TRUE(StopRegulation());
    EXPECT_FALSE(oven->Regulating());
    EXPECT_EQ(RegulationValue(), 0);

    ASSERT_TRUE(Oven().SetTemp(device, 313.15f));
    EXPECT_TRUE(oven->Regulating());
    EXPECT_NEAR(ControllerSetPoint(*oven), 313.15f, kTolerance);
    EXPECT_EQ(RegulationValue(), 1);
    EXPECT_TRUE(StopRegulation());
    EXPECT_FALSE(oven->Regulating());
    EXPECT_EQ(RegulationValue(), 0);
    CloseAndStop();
  }
}
