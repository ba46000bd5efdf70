// The oven driver Calvex against the simulated controller on a virtual
// serial pair: identification, the download at DevInit, set point and
// regulation, readings of all four sensors (a nitrogen-cooled oven's tank
// too), the controller's linear ramps and the software ramp, error replies,
// recovery after a misbehaving line, and every wait bounded meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "SimulatedOven.h"

using namespace oventest;
using temptest::Field;
using temptest::SetField;

TEST_F(SimulatedOven, OpensOnlyAControllerOfItsType) {
  const struct {
    const char* type;
    const char* version;
    bool opens;
  } cases[] = {
      {"TP:VEK 4.2", "OK:2.10.3-1", true},
      {"TP:XRT 1.0", "OK:2.10.3-1", false},  // a foreign controller
      {"TP:VEK 4.2", "ER:2.10.3-1", false},  // a version reply not starting with O or U
      {"TP:VEK 4.2", "UP:3", true},
      {"TP:VEK 4.2", "UP:-7", false},           // no version is negative
      {"TP:VEK 4.2", "OK:2.199999999", false},  // beyond a 32-bit version number
  };
  for (const auto& c : cases) {
    sim::OvenConfig config;
    config.typeReply = c.type;
    config.versionReply = c.version;
    descriptor.reset();
    EXPECT_EQ(Start(config), c.opens) << c.type << " " << c.version;
    if (device) {
      EXPECT_EQ(descriptor->deviceType, 1);
      EXPECT_EQ(Field<uint8_t>(*descriptor, 536), 1);
      int version = 0;
      ASSERT_TRUE(Oven().GetVersion(device, 0, &version));
      EXPECT_EQ(version, std::string(c.version) == "UP:3" ? 300000 : 210003);
      Oven().Close(device);
      device = nullptr;
    }
    oven->Stop();
  }
}

TEST_F(SimulatedOven, InitDownloadsConfigurationTablesAndAlarmLimits) {
  SetConfiguration(2, 293.15, 303.15);
  descriptor = testing_devices::DescriptorBuilder()
                   .name("Oven 1")
                   .comPort(testing_serial::serialPair(kPair).portA)
                   .build();
  descriptor->hostBlock = record;  // the host kept the record from an earlier load
  descriptor->sharedArraySize = 60;
  const float lt[] = {373.15f, 473.15f}, lo[] = {1.0f, 3.0f};
  temptest::SetWriteTable(*descriptor, 'L', lt, lo, 2, 2);
  std::vector<float> ut(20), uo(20);
  for (int i = 0; i < 20; ++i) ut[i] = 300.0f + i, uo[i] = 0.1f * i;
  temptest::SetWriteTable(*descriptor, 'U', ut.data(), uo.data(), 20, 25);  // 25: beyond the table
  descriptor->optionFlags = kWriteTableL | kWriteTableU | kAlarmInUse;
  SetField<float>(*descriptor, 545, 273.15f);
  SetField<float>(*descriptor, 549, 473.15f);
  ASSERT_TRUE(Start());
  oven->ClearLog();
  ASSERT_TRUE(Oven().Init(device, 0));
  const std::vector<std::string> c = oven->Commands();
  ASSERT_GE(c.size(), 7u);
  EXPECT_EQ(c[0], "C WK02");
  EXPECT_EQ(c[1], "C UT2.000000e+01 3.000000e+01");
  EXPECT_EQ(c[2], "C TO1 0 1.000000e+02 1.000000e+00");
  EXPECT_EQ(c[3], "C TO1 1 2.000000e+02 3.000000e+00");
  EXPECT_EQ(c[4], "C TO1 2 -500.0 -500.0");
  EXPECT_EQ(c.back(), "C WA 0.000000e+00 2.000000e+02");
  EXPECT_TRUE(Contains(c, "C TO2 20 -500.0 -500.0"));  // 20 entries, not 25
  EXPECT_EQ(c.size(), 5u + 21u + 1u);
  EXPECT_EQ(oven->Configuration(), 2);
  EXPECT_EQ(oven->Table(1).count, 2);
  EXPECT_NEAR(oven->Table(2).offsets[19], 1.9, 1e-5);
  EXPECT_TRUE(Oven().GetState(device) & kInitialised);
  EXPECT_FALSE(Oven().Init(device, 0));  // already initialised
}

TEST_F(SimulatedOven, AFailedDownloadFailsInit) {
  const float lt[] = {300.0f, 400.0f}, lo[] = {1.0f, 3.0f};
  descriptor = testing_devices::DescriptorBuilder()
                   .name("Oven 1")
                   .comPort(testing_serial::serialPair(kPair).portA)
                   .build();
  temptest::SetWriteTable(*descriptor, 'L', lt, lo, 2, 2);
  temptest::SetWriteTable(*descriptor, 'U', lt, lo, 2, 2);
  descriptor->optionFlags = kWriteTableL | kWriteTableU;
  ASSERT_TRUE(Start());
  oven->ClearLog();
  oven->InjectDeviceError("C TO1 1", 114, 3);  // retried: fails each time
  EXPECT_FALSE(Oven().Init(device, 0));
  const std::vector<std::string> c = oven->Commands();
  EXPECT_TRUE(Contains(c, "C TO1 2 -500.0 -500.0"));
  EXPECT_TRUE(Contains(c, "C TO2 0 -500.0 -500.0"));  // end marker only
  EXPECT_FALSE(Contains(c, "C WA -1.500000e+02 6.000000e+02"));
  EXPECT_FALSE(Oven().GetState(device) & kInitialised);
  EXPECT_EQ(Oven().GetError(device), 0x20220016u);
}

TEST_F(SimulatedOven, ReachesTheSetPointAndReportsItThroughGetData) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Oven().SetTemp(device, 373.15f));  // not initialised: nothing sent
  ASSERT_TRUE(Oven().Init(device, 0));
  oven->ClearLog();
  ASSERT_TRUE(Oven().SetTemp(device, 373.15f));
  EXPECT_EQ(oven->Commands(), (std::vector<std::string>{"C WS 1.000000e+02", "C SR"}));
  EXPECT_TRUE(Oven().GetState(device) & kRegulation);
  StartPolling();
  EXPECT_NEAR(WaitForTemperature(373.15f, 0.2f, 15000), 373.15f, 0.2f);
  float low = 0, high = 0;
  ASSERT_TRUE(Oven().GetLimit(device, 15, &low, &high));
  EXPECT_FLOAT_EQ(low, 123.15f);
  EXPECT_FLOAT_EQ(high, 873.15f);

  // DevSetValue 27 stops the regulation.
  int32_t none = 0;
  Oven().SetValue(device, 27, &none, 4);
  EXPECT_FALSE(Oven().GetState(device) & kRegulation);
  EXPECT_FALSE(oven->Regulating());
  float t = 0;
  EXPECT_FALSE(Oven().GetTemp(device, &t, 1));
}

// Before its first poll has read the controller, after DevOpen and after a
// reopen, the driver has no temperature: DevGetData answers the time only
// and leaves -500 in the field, DevGetTemp fails.
TEST_F(SimulatedOven, NoTemperatureBeforeTheFirstPoll) {
  ASSERT_TRUE(Start());
  auto expectNone = [&](const char* when) {
    DevGetDataRecord r{};
    r.request[0] = 0x18;
    r.temperature0 = 1.0f;
    Oven().GetData(device, &r);
    EXPECT_EQ(r.answer[0], 0x10u) << when;
    EXPECT_EQ(r.temperature0, -500.0f) << when;
    float t = 1.0f;
    EXPECT_FALSE(Oven().GetTemp(device, &t, 0)) << when;
    EXPECT_EQ(t, -500.0f) << when;
  };
  expectNone("after DevOpen");
  ASSERT_TRUE(Oven().Init(device, 0));
  expectNone("after DevInit");
  EXPECT_NEAR(PollForTemperature(oven->SampleCelsius() + 273.15f, 0.5f, 5000),
              oven->SampleCelsius() + 273.15f, 0.5f);
  Oven().Exit(device);
  Oven().Close(device);
  device = Oven().OpenQuiet(descriptor.get());
  ASSERT_TRUE(device);
  expectNone("after a reopen");
}

// The tank sensor reads the coolant: liquid nitrogen (-196 degC) when the
// oven is configured for Nitrogene or Mixture. A reading below the set-point
// range is a reading all the same.
TEST_F(SimulatedOven, ReadsAllFourSensorsWhateverTheCoolant) {
  const struct {
    int32_t configuration;
    float tank;
  } cases[] = {{0, 298.15f}, {1, 77.15f}, {2, 77.15f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Start());
    SetConfiguration(c.configuration, 293.15, 303.15);
    ASSERT_TRUE(Oven().Init(device, 0));
    ASSERT_TRUE(Oven().SetTemp(device, 323.15f));
    EXPECT_NEAR(PollForTemperature(323.15f, 0.1f, 15000), 323.15f, 0.1f) << c.configuration;
    EXPECT_NEAR(Value(10200), c.tank, 0.01f) << c.configuration;
    EXPECT_NEAR(Value(10201), 323.15f - 0.2f, 0.15f) << c.configuration;
    EXPECT_NEAR(Value(10202), 323.15f - 0.1f, 0.15f) << c.configuration;
    EXPECT_NEAR(LastSetTemp(), 323.15f, 0.01f) << c.configuration;
    CloseAndStop();
  }
}

// A linear ramp runs in the controller and moves its set point; each poll
// reads it back, so the last set temperature follows the ramp.
TEST_F(SimulatedOven, LastSetTemperatureFollowsADeviceRampOfANitrogenCooledOven) {
  ASSERT_TRUE(Start());
  SetConfiguration(1, 293.15, 303.15);
  ASSERT_TRUE(Oven().Init(device, 0));
  RampSegment up = LinearRamp(303.15f, 323.15f, 2.0f);
  ASSERT_TRUE(Oven().SetRampParms(device, &up, 1));
  ASSERT_TRUE(Oven().InitRamp(device, 1));
  StartPolling();
  auto ramp = std::async(std::launch::async, [&] { return Oven().ExecuteRamp(device); });
  bool midway = false;
  while (ramp.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    const float last = LastSetTemp();
    midway |= last > 305.15f && last < 321.15f;
  }
  EXPECT_TRUE(ramp.get());
  EXPECT_TRUE(midway);
  EXPECT_NEAR(WaitForTemperature(323.15f, 0.1f, 15000), 323.15f, 0.1f);
  StopPolling();
  EXPECT_NEAR(LastSetTemp(), 323.15f, 0.01f);
  EXPECT_NEAR(Value(10200), 77.15f, 0.01f);
}

// Error replies, garbage and silence fail the readings they meet, which keep
// the values before them; once the controller answers again (after the
// host's DevInit where the link failed) the readings follow it again.
TEST_F(SimulatedOven, ANitrogenCooledOvenRecoversAfterErrorsGarbageAndSilence) {
  ASSERT_TRUE(Start());
  SetConfiguration(2, 293.15, 303.15);
  ASSERT_TRUE(Oven().Init(device, 0));
  ASSERT_TRUE(Oven().SetTemp(device, 303.15f));
  ASSERT_NEAR(PollForTemperature(303.15f, 0.1f, 15000), 303.15f, 0.1f);
  oven->SetErrorReply("F112");
  const struct {
    sim::Fault fault;
    const char* what;
    float kelvin;
  } phases[] = {{sim::Fault::ErrorReply, "error reply", 313.15f},
                {sim::Fault::Garbage, "garbage", 328.15f},
                {sim::Fault::Silence, "silence", 343.15f}};
  for (const auto& p : phases) {
    float before = 0, during = 0;
    ASSERT_TRUE(Oven().GetTemp(device, &before, 0));
    oven->InjectFault(p.fault, -1);
    const int faulted = oven->FaultedReplies();
    for (DWORD start = GetTickCount();
         oven->FaultedReplies() == faulted && GetTickCount() - start < 10000; Sleep(20))
      Oven().Supervisor(device);
    ASSERT_GT(oven->FaultedReplies(), faulted) << p.what;
    ASSERT_TRUE(Oven().GetTemp(device, &during, 0));
    EXPECT_EQ(during, before) << p.what;
    EXPECT_NEAR(Value(10200), 77.15f, 0.01f) << p.what;

    oven->InjectFault(sim::Fault::None, 0);
    if (Oven().GetState(device) & kCommFailed) {
      ASSERT_TRUE(Oven().Exit(device));
      ASSERT_TRUE(Oven().Init(device, 0)) << p.what;
    }
    ASSERT_TRUE(Oven().SetTemp(device, p.kelvin)) << p.what;
    EXPECT_NEAR(PollForTemperature(p.kelvin, 0.1f, 15000), p.kelvin, 0.1f) << p.what;
    EXPECT_NEAR(Value(10200), 77.15f, 0.01f) << p.what;
    EXPECT_NEAR(LastSetTemp(), p.kelvin, 0.01f) << p.what;
  }
}

TEST_F(SimulatedOven, LinearRampRunsInTheControllerAndCanBeBroken) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  RampSegment up = LinearRamp(303.15f, 313.15f, 1.0f);
  oven->ClearLog();
  ASSERT_TRUE(Oven().SetRampParms(device, &up, 1));
  ASSERT_TRUE(Oven().InitRamp(device, 1));
  EXPECT_EQ(oven->Commands(),
            (std::vector<std::string>{"C SP 0 3.000000e+01 4.000000e+01 1.000000e+00", "C AS 0"}));
  const DWORD start = GetTickCount();
  ASSERT_TRUE(Oven().ExecuteRamp(device));
  EXPECT_GE(GetTickCount() - start, 950u);
  EXPECT_NEAR(oven->SetPointCelsius(), 40.0, 0.5);
  EXPECT_FALSE(Oven().GetState(device) & 0x20000000);

  // A long ramp ends at once on a break from another thread.
  up.duration = 60.0f;
  ASSERT_TRUE(Oven().SetRampParms(device, &up, 2));
  ASSERT_TRUE(Oven().InitRamp(device, 2));
  std::atomic<bool> done{false};
  std::thread ramp([&] {
    Oven().ExecuteRamp(device);
    done = true;
  });
  for (DWORD s = GetTickCount(); !oven->RampRunning() && GetTickCount() - s < 3000;) Sleep(10);
  ASSERT_TRUE(oven->RampRunning());
  ASSERT_TRUE(Oven().BreakExecute(device));
  for (DWORD s = GetTickCount(); !done && GetTickCount() - s < 3000;) Sleep(10);
  EXPECT_TRUE(done);
  ramp.join();
  EXPECT_TRUE(Contains(oven->Commands(), "C RP"));
  EXPECT_FALSE(oven->RampRunning());

  // A controller that refuses the start: reported, no wait. Also where it
  // says a ramp runs: not one this start began, whose every reply came.
  for (int error : {113, 104}) {
    ASSERT_TRUE(Oven().InitRamp(device, 2)) << error;
    oven->InjectDeviceError("C RS", error, 3);
    const DWORD refused = GetTickCount();
    EXPECT_FALSE(Oven().ExecuteRamp(device)) << error;
    EXPECT_LT(GetTickCount() - refused, 2000u) << error;
  }
}

TEST_F(SimulatedOven, LogarithmicRampRunsInSoftware) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  RampSegment log{};
  log.start = 300.0f;
  log.end = 330.0f;
  // Ten steps of 200 ms: at least four set points even when the machine is busy and a round
  // trip takes longer than a step.
  log.duration = 2.0f;
  log.flags = kLogarithmic | kTemperature;
  log.stepInterval = 200;
  ASSERT_TRUE(Oven().SetRampParms(device, &log, 3));
  ASSERT_TRUE(Oven().InitRamp(device, 3));
  oven->ClearLog();
  ASSERT_TRUE(Oven().ExecuteRamp(device));
  int setPoints = 0;
  for (const std::string& c : oven->Commands()) setPoints += c.rfind("C WS", 0) == 0;
  EXPECT_GE(setPoints, 4);
  float last = 0;
  Oven().GetLastSetTemp(device, &last);
  EXPECT_NEAR(last, 330.0f, 3.5f);
}

TEST_F(SimulatedOven, ErrorRepliesBecomeTheDriversCodes) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  const struct {
    int number;
    uint32_t code;
  } cases[] = {{112, 0x20210015}, {136, 0x20110089}, {141, 0x20110050}, {200, 0x280280C8}};
  for (const auto& c : cases) {
    while (Oven().GetError(device)) {
    }
    oven->InjectDeviceError("C WS", c.number, 3);  // retried codes see the error each time
    EXPECT_FALSE(Oven().SetTemp(device, 350.0f)) << c.number;
    EXPECT_EQ(Oven().GetError(device), c.code) << c.number;
  }
}

// A controller answering from a table, so that a test can give any reply.
class ScriptedOven : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Oven().module);
    const testing_serial::SerialPair pair = testing_serial::serialPair(kPair);
    controller = std::make_unique<sim::ScriptedInstrument>(pair.deviceB());
    controller->On("R TP", "TP:VEK 4.2");
    controller->On("R VE", "OK:2.10.3-1");
    controller->SetDefaultReply("OK");
    ASSERT_TRUE(controller->Start());
    Oven().SetRemoteFunctions(&host.table());
    host.sharedArray = record;
    descriptor =
        testing_devices::DescriptorBuilder().name("Oven 1").comPort(pair.portA).baud(9600).build();
    device = Oven().OpenQuiet(descriptor.get());
    ASSERT_TRUE(device);
    ASSERT_TRUE(Oven().Init(device, 0));
  }
  void TearDown() override {
    if (device) {
      Oven().Exit(device);
      Oven().Close(device);
    }
    controller.reset();
  }
  // Runs the supervisor until it has polled the controller once.
  bool PollOnce() {
    controller->ClearLog();
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(20)) {
      Oven().Supervisor(device);
      if (Contains(controller->Commands(), "C AT")) return true;
    }
    return false;
  }

  std::unique_ptr<sim::ScriptedInstrument> controller;
  testing_devices::RecordingRemoteTable host;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor;
  alignas(8) uint8_t record[60] = {};
  DevHandle device = nullptr;
};

// A reply value is no temperature only when it is no finite number, lies
// below absolute zero or beyond any oven; one such value fails the reading,
// and the values read before stay. The set-point range is no bound: sensors
// read a nitrogen tank, an overshoot, a cold oven.
TEST_F(ScriptedOven, OnlyRepliesThatAreNoTemperatureFailTheReading) {
  controller->On("C AT", "AT 30.0 31.0 32.0 33.0");
  controller->On("C ST", "ST 40.0");
  ASSERT_TRUE(PollOnce());
  float current = 0, set = 0;
  ASSERT_TRUE(Oven().GetTemp(device, &current, 0));
  ASSERT_TRUE(Oven().GetLastSetTemp(device, &set));
  EXPECT_FLOAT_EQ(current, 303.15f);
  EXPECT_FLOAT_EQ(set, 313.15f);

  const char* bad[] = {"nan", "inf", "-inf", "1e39", "-1e39", "-273.2", "10000.5", "x"};
  for (const char* value : bad) {
    controller->On("C AT", std::string("AT ") + value + " 31.0 32.0 33.0");
    controller->On("C ST", std::string("ST ") + value);
    ASSERT_TRUE(PollOnce()) << value;
    ASSERT_TRUE(Oven().GetTemp(device, &current, 0)) << value;
    ASSERT_TRUE(Oven().GetLastSetTemp(device, &set)) << value;
    EXPECT_FLOAT_EQ(current, 303.15f) << value;
    EXPECT_FLOAT_EQ(set, 313.15f) << value;
    // Another sensor's value is checked as well.
    controller->On("C AT", std::string("AT 30.0 31.0 ") + value + " 33.0");
    ASSERT_TRUE(PollOnce()) << value;
    ASSERT_TRUE(Oven().GetTemp(device, &current, 0));
    EXPECT_FLOAT_EQ(current, 303.15f) << value;
  }

  const struct {
    const char* value;
    float kelvin;
  } readings[] = {{"-196.0", 77.15f},
                  {"-150.5", 122.65f},
                  {"600.5", 873.65f},
                  {"-273.15", 0.0f},
                  {"10000", 10273.15f}};
  for (const auto& r : readings) {
    const std::string v = r.value;
    controller->On("C AT", "AT " + v + " " + v + " 32.0 33.0");
    controller->On("C ST", "ST " + v);
    ASSERT_TRUE(PollOnce()) << v;
    float tank = 0;
    ASSERT_TRUE(Oven().GetTemp(device, &current, 0));
    ASSERT_TRUE(Oven().GetValue(device, 10200, &tank, 4));
    ASSERT_TRUE(Oven().GetLastSetTemp(device, &set));
    EXPECT_FLOAT_EQ(current, r.kelvin) << v;
    EXPECT_FLOAT_EQ(tank, r.kelvin) << v;
    EXPECT_FLOAT_EQ(set, r.kelvin) << v;
  }
}

TEST_F(SimulatedOven, EveryWaitIsBoundedWhenTheLineMisbehaves) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  const struct {
    sim::Fault fault;
    const char* what;
    bool succeeds;
  } cases[] = {
      {sim::Fault::Silence, "silence", false},        {sim::Fault::Garbage, "garbage", false},
      {sim::Fault::CutReply, "cut reply", false},     {sim::Fault::SlowBytes, "slow bytes", true},
      {sim::Fault::ErrorReply, "error reply", false},
  };
  oven->SetErrorReply("F200");
  for (const auto& c : cases) {
    oven->InjectFault(c.fault, 3);
    const DWORD start = GetTickCount();
    EXPECT_EQ(Oven().SetTemp(device, 350.0f) != 0, c.succeeds) << c.what;
    EXPECT_LT(GetTickCount() - start, 5000u) << c.what;
    oven->InjectFault(sim::Fault::None, 0);
    if (Oven().GetState(device) & kCommFailed) {
      // Failed communication: every command is refused until the host initialises again.
      EXPECT_FALSE(Oven().SetTemp(device, 350.0f)) << c.what;
      ASSERT_TRUE(Oven().Exit(device));
      ASSERT_TRUE(Oven().Init(device, 0)) << c.what;
      EXPECT_FALSE(Oven().GetState(device) & kCommFailed) << c.what;
    }
    EXPECT_TRUE(Oven().SetTemp(device, 350.0f)) << c.what;
  }
}

// A host that closes the oven while a worker thread sets its temperature: the
// close waits for the call (a slow reply, or set calls back to back), the call
// ends on a device that still exists, and the port is free for the next open.
TEST_F(SimulatedOven, CloseWaitsForASetTemperatureOnAnotherThread) {
  ASSERT_TRUE(Start());
  for (bool backToBack : {false, false, false, true, true, true, true}) {
    SCOPED_TRACE(backToBack ? "back to back" : "slow reply");
    ASSERT_TRUE(Oven().Init(device, 0));
    // A slow line: "C WS" and its answer take 0.6 s.
    oven->SetLineBaud(backToBack ? 0 : 366);
    oven->ClearLog();
    auto arrived = [&] {
      if (oven->Answering().rfind("C WS", 0) == 0) return true;  // its reply under way
      for (const std::string& c : oven->Commands())
        if (c.rfind("C WS", 0) == 0) return true;
      return false;
    };
    const temptest::CloseBesideSet r =
        temptest::CloseDuringSetTemp(Oven(), device, arrived, backToBack);
    device = nullptr;
    EXPECT_TRUE(r.arrived);
    EXPECT_TRUE(r.closed);
    if (!backToBack) EXPECT_TRUE(r.setEnded);
    oven->SetLineBaud(0);
    device = Oven().OpenQuiet(descriptor.get());
    ASSERT_TRUE(device);  // the port was let go
  }
  ASSERT_TRUE(Oven().Init(device, 0));
  EXPECT_TRUE(Oven().SetTemp(device, 350.0f));
}
