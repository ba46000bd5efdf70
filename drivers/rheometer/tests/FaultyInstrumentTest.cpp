// The drivers against an instrument that misbehaves: error replies to one
// command in several (channel selects included), framed garbage, a silent
// phase that ends; and the readings that used to come out wrong: the angle
// after a reset, the friction correction in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DriverCodes.h"
#include "RheometerHost.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

constexpr uint32_t kTorqueBit = 0x4, kSpeedBit = 0x2, kTimeBit = 0x10;
constexpr uint32_t kCommFailed = 0x01000000, kInitialised = 0x200;
constexpr uint32_t kDeviceError1 = 0x20210001, kTimeout = 0x48010021;

std::vector<uint32_t> DrainErrors(DriverLibrary& lib, DevHandle device) {
  std::vector<uint32_t> codes;
  for (uint32_t c = lib.GetError(device); c != 0; c = lib.GetError(device)) codes.push_back(c);
  return codes;
}

float Median(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0f : v[v.size() / 2];
}

// The simulated sample at 10 rad/s: torque 1e-3 N m. The PT100 channel reads
// 25.00, the motor temperature 30.00: a reading of the wrong channel taken
// as torque is off by four orders of magnitude.
class FaultyInstrument : public SimulatedRheometer {
 protected:
  void StartRotating() {
    sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
    c.viscous = 1e-4;
    Start("Mv61.dll", c);
    ASSERT_TRUE(OpenDevice());
    ASSERT_TRUE(lib->Init(device, 0));
    ASSERT_TRUE(lib->SetOmega(device, 10.0f));
    Sleep(500);  // run-up
    DrainErrors(*lib, device);
  }

  // Every data set the host receives in `samples` requests holds the
  // sample's speed; a torque may be missing (its answer bit clear), never
  // wrong.
  void ExpectOnlyTrueValues(int samples) {
    DevGetDataRecord r;
    for (int i = 0; i < samples; ++i) {
      ASSERT_TRUE(NextData(&r, kTorqueBit | kSpeedBit | kTimeBit));
      ASSERT_TRUE(r.answer[0] & kSpeedBit) << "sample " << i;
      EXPECT_NEAR(r.speed, 10.0f, 0.3f) << "sample " << i;
      if (r.answer[0] & kTorqueBit) {
        EXPECT_NEAR(r.torque, 1e-3f, 3e-5f) << "sample " << i;
      }
    }
  }
};

}  // namespace

TEST_F(FaultyInstrument, FaultsNeverBecomeDataAndRefusalsAreReported) {
  struct Mode {
    sim::Fault fault;
    const char* name;
  };
  const Mode modes[] = {{sim::Fault::Refused, "error reply"},
                        {sim::Fault::FramedGarbage, "framed garbage"}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    StartRotating();
    sim->SetErrorReply("F001");
    sim->ClearLog();
    // One command in seven: over a few samples every position of the poll's
    // command cycle (speed, channel selects, channel reads) is hit.
    sim->InjectFaultEvery(m.fault, 7);
    StartPolling();
    ExpectOnlyTrueValues(60);
    StopPolling();
    sim->InjectFaultEvery(sim::Fault::None, 0);
    EXPECT_GE(sim->FaultedReplies(), 10);

    const std::vector<uint32_t> codes = DrainErrors(*lib, device);
    if (m.fault == sim::Fault::Refused) {
      // Channel selects were refused too, and no read ever took another
      // channel's value: every queued code is the refusal's.
      bool selectRefused = false;
      for (const sim::Exchange& e : sim->Exchanges())
        selectRefused = selectRefused || (e.command.rfind("W M", 0) == 0 && e.reply == "F001\r\n");
      EXPECT_TRUE(selectRefused);
      ASSERT_FALSE(codes.empty());
      for (uint32_t c : codes) EXPECT_EQ(c, kDeviceError1);
    } else {
      // Single garbage replies are repeated and recovered; garbage beyond the
      // retries fails the read and is reported.
      for (uint32_t c : codes) EXPECT_EQ(c, rheo::kMalformedReply);
      float torque = 0.0f, speed = 0.0f;
      sim->InjectFault(sim::Fault::FramedGarbage, 3);
      EXPECT_FALSE(lib->GetOmega(device, &speed));
      EXPECT_EQ(lib->GetError(device), rheo::kMalformedReply);
      ASSERT_TRUE(lib->GetTorque(device, &torque));  // the torque channel is selected
      sim->InjectFault(sim::Fault::FramedGarbage, 3);
      EXPECT_FALSE(lib->GetTorque(device, &torque));
      EXPECT_EQ(lib->GetError(device), rheo::kMalformedReply);
      EXPECT_TRUE(lib->GetTorque(device, &torque));
      EXPECT_NEAR(torque, 1e-3f, 3e-5f);
    }
    TearDown();
  }
}

// The line goes silent while the device is in use (longer than the read
// time-out of 7.5 s and its two repeats) and comes back: DevInit alone brings
// the device back, without closing it.
TEST_F(FaultyInstrument, InitRecoversAfterASilentPhase) {
  StartRotating();
  StartPolling();
  ExpectOnlyTrueValues(3);
  sim->SilenceFor(18000);
  // Whatever the host is handed meanwhile is a true sample.
  const DWORD start = GetTickCount();
  while (!(lib->GetState(device) & kCommFailed) && GetTickCount() - start < 30000) {
    DevGetDataRecord r{};
    r.request[0] = kTorqueBit | kSpeedBit;
    lib->GetData(device, &r);
    if (r.answer[0] & kSpeedBit) EXPECT_NEAR(r.speed, 10.0f, 0.3f);
    if (r.answer[0] & kTorqueBit) EXPECT_NEAR(r.torque, 1e-3f, 3e-5f);
    Sleep(1);
  }
  ASSERT_TRUE(lib->GetState(device) & kCommFailed);
  StopPolling();
  const std::vector<uint32_t> codes = DrainErrors(*lib, device);
  EXPECT_NE(std::find(codes.begin(), codes.end(), kTimeout), codes.end());

  ASSERT_TRUE(lib->Init(device, 0));
  EXPECT_FALSE(lib->GetState(device) & kCommFailed);
  EXPECT_TRUE(lib->GetState(device) & kInitialised);
  EXPECT_FALSE(lib->Init(device, 0)) << "a working device is not initialised twice";
  EXPECT_EQ(lib->GetError(device), rheo::kStateRefusal);
  ASSERT_TRUE(lib->SetOmega(device, 10.0f));
  Sleep(500);
  StartPolling();
  ExpectOnlyTrueValues(3);
}

TEST_F(FaultyInstrument, AngleResetStartsFromZero) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.viscous = 1e-4;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  auto resetAngle = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevResetAngle");
  auto getAngle = lib->Get<BOOL(WINAPI*)(DevHandle, float*)>("DevGetAngle");
  ASSERT_TRUE(resetAngle && getAngle);
  ASSERT_TRUE(lib->SetTorque(device, 8e-5f));  // 0.8 rad/s, slow enough for a reset
  Sleep(2000);
  float before = 0.0f, after = 0.0f;
  ASSERT_TRUE(getAngle(device, &before));
  EXPECT_GT(before, 1.0f);
  ASSERT_TRUE(resetAngle(device));
  ASSERT_TRUE(getAngle(device, &after));
  EXPECT_GE(after, 0.0f);
  EXPECT_LT(after, 0.1f) << "before the reset: " << before;
}

TEST_F(FaultyInstrument, FrictionIsTakenOffInBothDirections) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.viscous = 1e-5;  // a thin sample: 1e-4 N m at 10 rad/s
  c.K[3] = 20000;    // friction 2e-5 N m at 10 rad/s, a fifth of the sample's torque
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  float medians[2] = {};
  const float speeds[2] = {10.0f, -10.0f};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(lib->SetOmega(device, speeds[i]));
    Sleep(400);
    std::vector<float> torques;
    for (int k = 0; k < 9; ++k) {
      float t = 0.0f;
      ASSERT_TRUE(lib->GetTorque(device, &t));
      torques.push_back(t);
    }
    medians[i] = Median(torques);
  }
  EXPECT_NEAR(medians[0], 1e-4f, 2e-6f);
  EXPECT_NEAR(medians[1], -1e-4f, 2e-6f);
}
