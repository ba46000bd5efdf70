// The oven driver Calvex against the simulated controller on a virtual
// serial pair: identification, the download at DevInit, set point and
// regulation, readings of all four sensors (a nitrogen-cooled oven's tank
// too), the controller's linear ramps and the software ramp, error replies,
// recovery after a misbehaving line, and every wait bounded meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TemperatureHost.h"
#include "sim/OvenSimulator.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

using temptest::Field;
using temptest::SetField;
using temptest::TemperatureDriver;

namespace {

constexpr int kPair = 4;
constexpr uint32_t kWriteTableL = 0x00020000, kWriteTableU = 0x00040000, kAlarmInUse = 0x00100000;
constexpr uint32_t kInitialised = 0x200, kRegulation = 0x10000, kCommFailed = 0x01000000;
constexpr uint32_t kLinear = 0x10000000, kLogarithmic = 0x20000000, kTemperature = 0x40000;

const TemperatureDriver& Oven() {
  static TemperatureDriver driver("Calvex.dll");
  return driver;
}

bool Contains(const std::vector<std::string>& commands, const std::string& c) {
  for (const std::string& x : commands)
    if (x == c) return true;
  return false;
}

class SimulatedOven : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Oven().module); }
  // Starts the simulator and opens the oven; false when the driver refuses it.
  bool Start(sim::OvenConfig config = {}) {
    config.timeConstant = 0.3;
    const testing_serial::SerialPair pair = testing_serial::serialPair(kPair);
    oven = std::make_unique<sim::OvenSimulator>(pair.deviceB(), config);
    if (!oven->Start()) return false;
    Oven().SetRemoteFunctions(&host.table());
    host.sharedArray = record;
    if (!descriptor)
      descriptor = testing_devices::DescriptorBuilder()
                       .name("Oven 1")
                       .comPort(pair.portA)
                       .baud(9600)
                       .build();
    device = Oven().OpenQuiet(descriptor.get());
    return device != nullptr;
  }
  void TearDown() override {
    StopPolling();
    if (device) {
      Oven().Exit(device);
      Oven().Close(device);
    }
    if (oven) oven->Stop();
  }
  void StartPolling() {
    polling = true;
    poller = std::thread([this] {
      while (polling) {
        Oven().Supervisor(device);
        Sleep(5);
      }
    });
  }
  void StopPolling() {
    polling = false;
    if (poller.joinable()) poller.join();
  }
  // The temperature DevGetData reports once it is within `tolerance` of `kelvin`.
  float WaitForTemperature(float kelvin, float tolerance, DWORD limitMs) {
    DevGetDataRecord r{};
    for (DWORD start = GetTickCount(); GetTickCount() - start < limitMs; Sleep(20)) {
      r = DevGetDataRecord{};
      r.request[0] = 0x18;
      Oven().GetData(device, &r);
      if ((r.answer[0] & 0x08) && std::fabs(r.temperature0 - kelvin) <= tolerance) break;
    }
    return r.temperature0;
  }
  // Polls as the host's supervisor does until DevGetData reports `kelvin`.
  float PollForTemperature(float kelvin, float tolerance, DWORD limitMs) {
    StartPolling();
    const float t = WaitForTemperature(kelvin, tolerance, limitMs);
    StopPolling();
    return t;
  }
  float Value(int32_t id) {
    float v = 0;
    EXPECT_TRUE(Oven().GetValue(device, id, &v, 4)) << id;
    return v;
  }
  float LastSetTemp() {
    float v = 0;
    EXPECT_TRUE(Oven().GetLastSetTemp(device, &v));
    return v;
  }
  // The shared record's configuration; set after the device was built, which
  // marks a record it asked the host for as "none".
  void SetConfiguration(int32_t configuration, double heating, double cooling) {
    memcpy(record + 4, &configuration, 4);
    memcpy(record + 8, &heating, 8);
    memcpy(record + 16, &cooling, 8);
  }

  testing_devices::RecordingRemoteTable host;
  std::unique_ptr<sim::OvenSimulator> oven;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor;
  alignas(8) uint8_t record[60] = {};
  DevHandle device = nullptr;
  std::thread poller;
  std::atomic<bool> polling{false};
};

}  // namespace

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
    Oven().Exit(device);
    Oven().Close(device);
    device = nullptr;
    oven->Stop();
  }
}

// A linear ramp runs in the controller and moves its set point; each poll
// reads it back, so the last set temperature follows the ramp.
TEST_F(SimulatedOven, LastSetTemperatureFollowsADeviceRampOfANitrogenCooledOven) {
  ASSERT_TRUE(Start());
  SetConfiguration(1, 293.15, 303.15);
  ASSERT_TRUE(Oven().Init(device, 0));
  RampSegment up{};
  up.start = 303.15f;
  up.end = 323.15f;
  up.duration = 2.0f;
  up.flags = kLinear | kTemperature;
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
  RampSegment up{};
  up.start = 303.15f;
  up.end = 313.15f;
  up.duration = 1.0f;
  up.flags = kLinear | kTemperature;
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

// The controller carries out a ramp start whose reply is lost on the line;
// the driver's next attempt hears that a ramp runs. The host is never told
// that the start failed while the controller ramps on it, a break stops
// what runs, and the next ramp runs whole. With the break after the ramp's
// return, and from another thread while the controller ramps.
TEST_F(SimulatedOven, ARampStartWhoseReplyIsLostRunsOrIsStopped) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  ASSERT_TRUE(Oven().SetTemp(device, 300.15f));
  RampSegment up{};
  up.start = 300.15f;
  up.end = 306.15f;
  up.duration = 2.0f;
  up.flags = kLinear | kTemperature;
  ASSERT_TRUE(Oven().SetRampParms(device, &up, 1));
  constexpr uint32_t kRampRunning = 0x20000000;
  // One ramp on another thread; whether the controller still ramped the
  // moment the call returned.
  struct Run {
    bool result = false, controllerRamped = true;
    DWORD took = 0;
  };
  auto execute = [&](Run* run) {
    return std::thread([this, run] {
      const DWORD start = GetTickCount();
      run->result = Oven().ExecuteRamp(device) != 0;
      run->controllerRamped = oven->RampRunning();
      run->took = GetTickCount() - start;
    });
  };

  for (bool breakWhileRamping : {false, true}) {
    for (int round = 1; round <= 3; ++round) {
      SCOPED_TRACE(std::string(breakWhileRamping ? "break while ramping" : "break after") +
                   ", round " + std::to_string(round));
      oven->ClearLog();
      ASSERT_TRUE(Oven().InitRamp(device, 1));
      oven->LoseReplies("C RS", 1);
      Run lost;
      std::thread ramp = execute(&lost);
      if (breakWhileRamping) {
        // Three quarters through the ramp the start began, well beyond the
        // wait for its lost reply.
        auto starts = [&] {
          const std::vector<std::string> c = oven->Commands();
          return std::count(c.begin(), c.end(), "C RS");
        };
        for (DWORD s = GetTickCount();
             (starts() < 2 || oven->SetPointCelsius() < 31.5) && GetTickCount() - s < 5000;)
          Sleep(10);
        EXPECT_TRUE(Oven().BreakExecute(device));
        EXPECT_FALSE(oven->RampRunning());
      }
      ramp.join();
      EXPECT_FALSE(lost.controllerRamped) << lost.result << " after " << lost.took << " ms";
      if (lost.result && !breakWhileRamping) {
        EXPECT_GE(lost.took, 1950u);
        EXPECT_NEAR(oven->SetPointCelsius(), 33.0, 0.05);
      }
      if (!breakWhileRamping) {
        EXPECT_TRUE(Oven().BreakExecute(device));
        EXPECT_FALSE(oven->RampRunning());
      }
      EXPECT_FALSE(Oven().GetState(device) & kRampRunning);

      // The next ramp: accepted by the controller and run to its end.
      oven->ClearLog();
      EXPECT_TRUE(Oven().InitRamp(device, 1));
      Run next;
      execute(&next).join();
      EXPECT_TRUE(next.result);
      EXPECT_GE(next.took, 1950u);
      EXPECT_FALSE(next.controllerRamped);
      EXPECT_NEAR(oven->SetPointCelsius(), 33.0, 0.05);
      const std::vector<sim::Exchange> e = oven->Exchanges();
      EXPECT_TRUE(std::any_of(e.begin(), e.end(), [](const sim::Exchange& x) {
        return x.command == "C RS" && x.reply == "OK\r";
      }));
      EXPECT_FALSE(Contains(oven->Commands(), "C RP"));
      // A round that failed leaves the next one a controller at rest.
      for (DWORD s = GetTickCount(); oven->RampRunning() && GetTickCount() - s < 5000;) Sleep(10);
    }
  }
}

// A ramp the controller may still run because the break's stop was refused:
// the next start stops it first, so the controller's "a ramp runs" is not
// this start's refusal, and the new ramp runs whole under the driver's watch.
TEST_F(SimulatedOven, ARampLeftRunningByARefusedBreakIsStoppedBeforeTheNextStart) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  ASSERT_TRUE(Oven().SetTemp(device, 300.15f));
  RampSegment up{};
  up.start = 300.15f;
  up.end = 306.15f;
  up.duration = 2.0f;
  up.flags = kLinear | kTemperature;
  ASSERT_TRUE(Oven().SetRampParms(device, &up, 1));
  ASSERT_TRUE(Oven().InitRamp(device, 1));
  oven->LoseReplies("C RS", 1);
  std::thread first([this] { Oven().ExecuteRamp(device); });
  for (DWORD s = GetTickCount(); !oven->RampRunning() && GetTickCount() - s < 5000;) Sleep(10);
  oven->InjectDeviceError("C RP", 101, 3);
  EXPECT_FALSE(Oven().BreakExecute(device)) << "the stop was refused";
  oven->InjectDeviceError("C RP", 101, 0);
  first.join();
  ASSERT_TRUE(oven->RampRunning()) << "the first ramp runs on";

  oven->ClearLog();
  // The controller refuses the selection while its ramp runs; the driver keeps the segment.
  Oven().InitRamp(device, 1);
  const DWORD start = GetTickCount();
  EXPECT_TRUE(Oven().ExecuteRamp(device));
  EXPECT_GE(GetTickCount() - start, 1950u);
  const std::vector<std::string> c = oven->Commands();
  const auto stop = std::find(c.begin(), c.end(), "C RP");
  EXPECT_TRUE(stop != c.end() && std::find(stop, c.end(), "C RS") != c.end())
      << "the old ramp stopped before the start";
  EXPECT_NEAR(oven->SetPointCelsius(), 33.0, 0.05);
  EXPECT_TRUE(Oven().BreakExecute(device));
  EXPECT_FALSE(oven->RampRunning());
}

// A start whose every reply is lost fails the link, while the controller
// runs what it started; once the host has initialised again, the stop it
// asks for reaches the controller.
TEST_F(SimulatedOven, AStartWhoseRepliesAreAllLostIsStoppedOnceTheLinkIsBack) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  RampSegment longRamp{};
  longRamp.start = 300.15f;
  longRamp.end = 330.15f;
  longRamp.duration = 60.0f;
  longRamp.flags = kLinear | kTemperature;
  ASSERT_TRUE(Oven().SetRampParms(device, &longRamp, 1));
  int32_t none = 0;
  const struct {
    const char* command;
    std::function<bool()> start, stop, runs;
  } cases[] = {
      {"C SR", [&] { return Oven().SetTemp(device, 310.15f) != 0; },
       [&] { return Oven().SetValue(device, 27, &none, 4) != 0; },
       [&] { return oven->Regulating(); }},
      {"C RS", [&] { return Oven().InitRamp(device, 1) && Oven().ExecuteRamp(device); },
       [&] { return Oven().BreakExecute(device) != 0; }, [&] { return oven->RampRunning(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_FALSE(c.runs());
    oven->LoseReplies(c.command, -1);
    EXPECT_FALSE(c.start());
    EXPECT_TRUE(Oven().GetState(device) & kCommFailed);
    EXPECT_TRUE(c.runs());  // carried out all the same
    oven->LoseReplies(c.command, 0);
    ASSERT_TRUE(Oven().Exit(device));
    ASSERT_TRUE(Oven().Init(device, 0));
    EXPECT_TRUE(c.stop());
    EXPECT_FALSE(c.runs());
  }
}

// A stop of the regulation that the controller carries out while its reply
// is lost: once; in every attempt, which fails the link; or once, and the
// attempt after it refused by a controller that no longer regulates. After
// it, with or without the host's DevExit + DevInit, the next set point makes
// the controller regulate at it or fails where the link failed, and value 39
// says what the controller does at every step.
TEST_F(SimulatedOven, AStopWhoseReplyIsLostLeavesNoRegulationBelievedOn) {
  const struct {
    const char* what;
    int lost;  // "C ER" replies lost; -1: every one
    bool refuseIdleStop;
    bool stopped;  // what DevSetValue 27 returns
  } stops[] = {{"reply lost once", 1, false, true},
               {"every reply lost", -1, false, false},
               {"carried out, then refused", 1, true, false}};
  for (const auto& s : stops) {
    for (bool recover : {false, true}) {
      SCOPED_TRACE(std::string(s.what) + (recover ? ", DevExit + DevInit" : ", no recovery"));
      sim::OvenConfig config;
      config.refuseIdleStop = s.refuseIdleStop;
      ASSERT_TRUE(Start(config));
      ASSERT_TRUE(Oven().Init(device, 0));
      auto agrees = [&](const char* step) {
        uint8_t on = 2;
        EXPECT_TRUE(Oven().GetValue(device, 39, &on, 1)) << step;
        EXPECT_EQ(on, oven->Regulating() ? 1 : 0) << step;
      };
      ASSERT_TRUE(Oven().SetTemp(device, 303.15f));
      agrees("regulating");

      oven->LoseReplies("C ER", s.lost);
      int32_t none = 0;
      EXPECT_EQ(Oven().SetValue(device, 27, &none, 4) != 0, s.stopped);
      oven->LoseReplies("C ER", 0);
      EXPECT_FALSE(oven->Regulating()) << "the stop was carried out";
      agrees("after the stop");
      if (recover) {
        ASSERT_TRUE(Oven().Exit(device));
        ASSERT_TRUE(Oven().Init(device, 0));
        agrees("after DevExit + DevInit");
      }

      const bool linkUp = recover || s.lost != -1;
      EXPECT_EQ(Oven().SetTemp(device, 310.15f) != 0, linkUp);
      if (linkUp) {
        EXPECT_TRUE(oven->Regulating());
        EXPECT_NEAR(oven->SetPointCelsius(), 37.0, 1e-3);
        for (DWORD t = GetTickCount();
             std::fabs(oven->SampleCelsius() - 37.0) > 0.5 && GetTickCount() - t < 5000;)
          Sleep(20);
        EXPECT_NEAR(oven->SampleCelsius(), 37.0, 0.5) << "the sample heats";
      }
      agrees("after the next set point");
      Oven().Exit(device);
      Oven().Close(device);
      device = nullptr;
      oven->Stop();
    }
  }
}

// The controller runs its ramps under its regulation. After a device ramp,
// run to its end or started with every reply lost and the host's recovery,
// the host's stop of the regulation reaches the controller.
TEST_F(SimulatedOven, TheRegulationADeviceRampSwitchedOnIsStoppedByTheHostsStop) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  RampSegment up{};
  up.start = 300.15f;
  up.end = 303.15f;
  up.duration = 0.5f;
  up.flags = kLinear | kTemperature;
  ASSERT_TRUE(Oven().SetRampParms(device, &up, 1));
  const struct {
    const char* what;
    int lost;  // "C RS" replies lost; -1: every one
  } cases[] = {{"run to its end", 0}, {"every start reply lost", -1}};
  int32_t none = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    oven->Process("C ER");  // each case from a controller at rest
    ASSERT_TRUE(Oven().InitRamp(device, 1));
    oven->LoseReplies("C RS", c.lost);
    EXPECT_EQ(Oven().ExecuteRamp(device) != 0, c.lost == 0);
    oven->LoseReplies("C RS", 0);
    EXPECT_TRUE(oven->Regulating());
    if (Oven().GetState(device) & kCommFailed) {
      ASSERT_TRUE(Oven().Exit(device));
      ASSERT_TRUE(Oven().Init(device, 0));
    }
    EXPECT_TRUE(Oven().SetValue(device, 27, &none, 4));
    EXPECT_FALSE(oven->Regulating());
    uint8_t on = 2;
    EXPECT_TRUE(Oven().GetValue(device, 39, &on, 1));
    EXPECT_EQ(on, 0);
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
