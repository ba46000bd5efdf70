// The three driver libraries driven end to end by a test host against the
// simulated rheometer: identification, rotation, controlled stress,
// oscillation with amplitude control, lift procedures, error replies, a
// silent instrument, and the lock order under load. The speed and the angle
// from the angle counter: CreepFitTest.cpp and AngleResetTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "RheometerHost.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/UiDriver.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

const char* DriverFile(RheometerModel m) {
  switch (m) {
    case RheometerModel::Mv61:
      return "Mv61.dll";
    case RheometerModel::Mv65:
      return "Mv65.dll";
    default:
      return "Mv30.dll";
  }
}

constexpr uint32_t kTorqueBit = 0x4, kSpeedBit = 0x2, kTimeBit = 0x10, kAngleBit = 0x1;
constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST_F(SimulatedRheometer, EachDriverAcceptsItsOwnInstrumentOnly) {
  const RheometerModel models[] = {RheometerModel::Mv61, RheometerModel::Mv65,
                                   RheometerModel::Mv30};
  for (RheometerModel driver : models) {
    for (RheometerModel instrument : models) {
      Start(DriverFile(driver), sim::DefaultConfig(instrument));
      const bool same = driver == instrument;
      EXPECT_EQ(OpenDevice(), same)
          << DriverFile(driver) << " on instrument " << static_cast<int>(instrument);
      if (device) {
        EXPECT_TRUE(lib->Init(device, 0));
        uint32_t version = 0;
        ASSERT_TRUE(lib->GetVersion(device, 3, &version));
        EXPECT_EQ(version, instrument == RheometerModel::Mv61   ? 28u
                           : instrument == RheometerModel::Mv65 ? 35u
                                                                : 75u);
        char info[1024] = {};
        ASSERT_TRUE(lib->GetValue(device, 18, info, sizeof info));
        if (driver != RheometerModel::Mv61)
          EXPECT_NE(strstr(info, "Serial number: SIM-4711 "), nullptr) << info;
        EXPECT_NE(strstr(info, "Inertia:"), nullptr);
        EXPECT_TRUE(lib->GetState(device) & 0x200);
      }
      TearDown();
    }
  }
}

TEST_F(SimulatedRheometer, SetSpeedGivesTheSampleTorque) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.viscous = 1e-4;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetOmega(device, 10.0f));
  StartPolling();
  Sleep(500);
  DevGetDataRecord r;
  float lastTime = -1.0f;
  int samples = 0;
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(NextData(&r, kTorqueBit | kSpeedBit | kTimeBit));
    ASSERT_EQ(r.answer[0] & (kTorqueBit | kSpeedBit | kTimeBit), kTorqueBit | kSpeedBit | kTimeBit);
    EXPECT_GT(r.time, lastTime);
    lastTime = r.time;
    EXPECT_NEAR(r.speed, 10.0f, 0.1f);
    // Viscosity (torque per speed) of the simulated sample, noise 0.2 %.
    EXPECT_NEAR(r.torque / r.speed, 1e-4, 1e-4 * 0.015);
    ++samples;
  }
  EXPECT_EQ(samples, 15);
  EXPECT_EQ(r.state & 0x0F, 0x1u) << "controlled rate";
}

TEST_F(SimulatedRheometer, ControlledStressGivesTheExpectedShearRate) {
  // The 5 Ncm model converts torque through its calibration table.
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv65);
  c.viscous = 1e-4;
  Start("Mv65.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetTorque(device, 2e-3f));
  EXPECT_NEAR(sim->AppliedTorque(), 2e-3, 2e-3 * 0.002) << "torque reached the sample";
  StartPolling();
  Sleep(1000);
  DevGetDataRecord r;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(NextData(&r, kTorqueBit | kSpeedBit | kTimeBit));
    EXPECT_EQ(r.torque, 2e-3f);
    EXPECT_NEAR(r.speed, 20.0f, 20.0f * 0.015f) << "shear rate = stress / viscosity";
  }
}
TEST_F(SimulatedRheometer, OscillationGivesTheSampleModuli) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.storageModulus = 1000.0;
  c.lossModulus = 500.0;
  c.stressFactor = 1e4;
  c.strainFactor = 1.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
  ASSERT_TRUE(lib->SetOscCSFrequency(device, 2.0f, 3, 0, 1e-3f));
  bool interval = false;
  for (const std::string& command : sim->Commands())
    interval = interval || command == "W OI 01-002500";
  EXPECT_TRUE(interval) << "200 points per period at 2 Hz";
  ASSERT_TRUE(lib->StartOscillation(device));
  StartPolling();
  DevGetDataRecord r;
  const uint32_t w1 = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x2000;
  ASSERT_TRUE(NextData(&r, kTorqueBit | kAngleBit, w1));
  ASSERT_EQ(r.answer[1], w1);
  EXPECT_FLOAT_EQ(r.frequency, 2.0f);
  EXPECT_NEAR(r.storageModulus, 1000.0f, 15.0f);
  EXPECT_NEAR(r.lossModulus, 500.0f, 10.0f);
  EXPECT_NEAR(r.phaseAngle, std::atan2(500.0, 1000.0), 0.01);
  EXPECT_NEAR(r.stressAmplitude, 10.0f, 0.1f);
  EXPECT_NEAR(r.torque, 1e-3f, 1e-5f);
  EXPECT_GE(r.scatterRawPhase, 0.0f) << "three blocks averaged";
  EXPECT_LT(r.scatterRawPhase, 0.01f);
  ASSERT_EQ(r.blockCount, 3);
  ASSERT_EQ(r.pointsPerBlock, 200);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(r.firstArrays[i], nullptr);
    lib->DelArray(device, r.firstArrays[i]);
    lib->DelArray(device, r.secondArrays[i]);
  }
  // The excitation of one period, for the host.
  float* wave = nullptr;
  int32_t count = 0;
  ASSERT_TRUE(lib->GetCurrentWave(device, &wave, &count));
  ASSERT_EQ(count, 200);
  EXPECT_NEAR(*std::max_element(wave, wave + count), 1e-3f, 1e-6f);
  lib->DelArray(device, wave);
  // A restart of the averaging is taken by the poll.
  EXPECT_TRUE(lib->StartOscAcquisition(device));
  ASSERT_TRUE(NextData(&r, kTorqueBit, 0x10));
  EXPECT_NEAR(r.storageModulus, 1000.0f, 15.0f);
  StopPolling();
  EXPECT_TRUE(lib->StopOscillation(device, 0));
  EXPECT_FALSE(lib->GetState(device) & 0x40);
  EXPECT_FALSE(lib->StartOscAcquisition(device)) << "not oscillating";
}

// A flow curve leaves the rotor anywhere. Resting within one oscillation
// amplitude of a whole turn, every block crosses the turn boundary back and
// forth; the moduli stay those of the sample at low and high frequency, just
// past and just before a turn, at several turns, where the turn digit wraps
// from 9 to 0, and at a negative position.
TEST_F(SimulatedRheometer, OscillationModuliWhereverTheRotorRests) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.storageModulus = 1000.0;
  c.lossModulus = 500.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
  // 1e-3 N m strains the sample by 8.9e-3 rad, more than the distance to the turn.
  const double turn = 2 * kPi;
  const double rests[] = {7 * turn + 0.001, 7 * turn - 0.001, 3 * turn + 0.004, 10 * turn - 0.002,
                          -4 * turn + 0.001};
  const float frequencies[] = {0.5f, 15.9f};
  const uint32_t w1 = 0x8 | 0x10 | 0x20;  // G', G'', phase
  for (double rest : rests) {
    for (float f : frequencies) {
      SCOPED_TRACE(testing::Message() << "rotor at " << rest << " rad, " << f << " Hz");
      sim->ParkRotor(rest);
      ASSERT_TRUE(lib->SetOscCSFrequency(device, f, 1, 0, 1e-3f));
      ASSERT_TRUE(lib->StartOscillation(device));
      StartPolling();
      DevGetDataRecord r;
      ASSERT_TRUE(NextData(&r, kTorqueBit, w1));
      StopPolling();
      EXPECT_TRUE(lib->StopOscillation(device, 0));
      for (int i = 0; i < r.blockCount && i < kRawDataArrays; ++i) {
        lib->DelArray(device, r.firstArrays[i]);
        lib->DelArray(device, r.secondArrays[i]);
      }
      ASSERT_EQ(r.answer[1] & w1, w1);
      EXPECT_NEAR(r.storageModulus, 1000.0f, 10.0f);
      EXPECT_NEAR(r.lossModulus, 500.0f, 5.0f);
    }
  }
}

TEST_F(SimulatedRheometer, AmplitudeControlReachesTheSetStrain) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  SendSensor(1e4f, 1.0f);
  // With 1e-3 N m the sample strains by 8.94e-3; the set strain is 0.02.
  ASSERT_TRUE(lib->SetOscCDFrequency(device, 2.0f, 1, 0, 0.02f, 0.002f, 1e-3f));
  ASSERT_TRUE(lib->StartOscillation(device));
  StartPolling();
  DevGetDataRecord r;
  ASSERT_TRUE(NextData(&r, kTorqueBit, 0x8 | 0x10 | 0x20));
  EXPECT_NEAR(r.strainAmplitude, 0.02f, 0.0015f);
  EXPECT_NEAR(sim->OscTorqueAmplitude(), 1e-3 * 0.02 / 8.944e-3, 1e-4);
  EXPECT_GE(sim->OscStarts(), 2) << "the torque was changed by a restart";
  EXPECT_NEAR(r.storageModulus, 1000.0f, 20.0f);
  StopPolling();
  EXPECT_TRUE(lib->StopOscillation(device, 0));
}

TEST_F(SimulatedRheometer, LiftProceduresRunAndStopFromAnotherThread) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.liftSpeed = 4.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));

  // A move to maximum distance (15 mm at 4 mm/s) stopped after half a second.
  std::atomic<int> result{-1};
  std::thread mover([&] { result = lib->LiftToMaxDistCtrl(device, 30) ? 1 : 0; });
  Sleep(500);
  DWORD stopAt = GetTickCount();
  EXPECT_TRUE(lib->LiftStop(device));
  mover.join();
  EXPECT_EQ(result, 0);
  EXPECT_LT(GetTickCount() - stopAt, 3000u);
  EXPECT_LT(sim->Gap(), 19.0);

  ASSERT_TRUE(lib->LiftToContactCtrl(device, 30));
  EXPECT_EQ(sim->Gap(), 0.0);
  uint32_t status = 0;
  ASSERT_TRUE(lib->LiftGetStatus(device, &status));
  EXPECT_TRUE(status & 0x1) << "contact";

  ASSERT_TRUE(lib->LiftSetGap(device, 1.0f));
  ASSERT_TRUE(lib->LiftToMeasurePosCtrl(device, 2, 2e-5f, 30, 0, 0.0f));
  EXPECT_TRUE(lib->GetState(device) & 0x100000) << "in measuring position";
  float gap = 0;
  ASSERT_TRUE(lib->LiftGetCurrentGap(device, &gap));
  EXPECT_NEAR(gap, 1.0f, 1e-3f);

  // The lift controller reports an abort: the procedure fails at once.
  sim->SetLiftAbort(true);
  DWORD start = GetTickCount();
  EXPECT_FALSE(lib->LiftToContactCtrl(device, 30));
  EXPECT_LT(GetTickCount() - start, 5000u);
  sim->SetLiftAbort(false);
}

TEST_F(SimulatedRheometer, LiftCommandsDilvexAndGapCondition) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.pt100Celsius = 30.0;  // 303.15 K
  c.liftSpeed = 2.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));

  struct {
    float speed;
    const char* command;
  } speeds[] = {{0.0f, "L=W LH"}, {2e-5f, "L=W LG 03"}, {1e-6f, "L=W LG 06"}, {5e-5f, "L=W LG 02"}};
  for (auto s : speeds) {
    sim->ClearLog();
    EXPECT_TRUE(lib->LiftSetSpeed(device, s.speed));
    EXPECT_EQ(sim->Commands(), std::vector<std::string>{s.command}) << s.speed;
  }

  // Dilvex: reference 293.15 K, sample at 303.15 K, 1.1e-6 m/K: +11 um.
  rheo::Put<uint16_t>(*descriptor, rheo::kDilvexFlags, rheo::kDilvexReferenceValid);
  rheo::Put<float>(*descriptor, rheo::kReferenceTemperature, 293.15f);
  rheo::SensorRecord s{};
  rheo::SetSensorDefaults(s);
  s.expansion = 1.1e-6f;
  s.measuringGap = 1.0f;
  lib->SetValue(device, 1, &s, sizeof s);
  ASSERT_TRUE(lib->SetOmega(device, 1.0f));
  DevGetDataRecord r;
  StartPolling();
  ASSERT_TRUE(NextData(&r, 0x8));
  StopPolling();
  EXPECT_NEAR(r.temperature0, 303.15f, 0.01f) << "the PT100 stands in for temperature 0";
  sim->ClearLog();
  ASSERT_TRUE(lib->SetDilvex(device, 1));
  ASSERT_TRUE(lib->LiftSetGap(device, 1.0f));
  std::vector<std::string> commands = sim->Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "L=W SP 001011");
  EXPECT_TRUE(lib->SetDilvex(device, 0));

  // Asking before the reference is used again: cancel sends nothing, yes
  // switches Dilvex on for good.
  rheo::Put<uint16_t>(*descriptor, rheo::kDilvexFlags,
                      rheo::kDilvexReferenceValid | rheo::kDilvexAsk);
  {
    testing_ui::MessageBoxWatcher boxes(IDCANCEL);
    sim->ClearLog();
    EXPECT_FALSE(lib->SetDilvex(device, 1));
    EXPECT_TRUE(sim->Commands().empty());
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].caption, "Dilvex Verification");
    EXPECT_NE(boxes.seen()[0].text.find("Last reference temperature: "), std::string::npos);
    boxes.setAnswer(IDYES);
    EXPECT_TRUE(lib->SetDilvex(device, 1));
  }
  EXPECT_EQ(rheo::Get<uint16_t>(*descriptor, rheo::kDilvexFlags),
            rheo::kDilvexReferenceValid | rheo::kDilvexOn);
  EXPECT_TRUE(lib->SetDilvex(device, 0));

  // Gap condition: the lift is stopped once the gap is within 0.01 mm of 2 mm.
  sim->ClearLog();
  ASSERT_TRUE(lib->SetGapCond(device, 0.002f, 3, 0.00001f));
  StartPolling();
  uint32_t state = 0;
  float time = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 10000 &&
         !(lib->GetGapCondTime(device, &state, &time) && state != 1))
    Sleep(20);
  StopPolling();
  EXPECT_EQ(state, 2u);
  EXPECT_NEAR(sim->Gap(), 2.0, 0.02);
  commands = sim->Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "L=W LM"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "L=W LH"), commands.end())
      << "stopped at the gap";
}

TEST_F(SimulatedRheometer, DiagnoseWindowShowsIdentityOnceAndValuesOnEveryRefresh) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetOmega(device, 5.0f));
  auto diagnose = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevDiagnose");
  auto cancel = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevCancelDiag");
  sim->ClearLog();
  std::thread window([&] { diagnose(device); });
  HWND dialog = testing_ui::findWindow("Diagnose for 'Rheometer'", {}, 10000);
  ASSERT_NE(dialog, nullptr);
  Sleep(1500);
  EXPECT_EQ(testing_ui::controlText(dialog, 102), "Mv60 1Ncm (S)");
  EXPECT_EQ(testing_ui::controlText(dialog, 302), "RV1 2.5-01");
  EXPECT_EQ(testing_ui::controlText(dialog, 502), "900000");
  EXPECT_EQ(testing_ui::controlText(dialog, 202), "5.000");
  EXPECT_EQ(testing_ui::controlText(dialog, 602),
            "25.00 \xB0"
            "C");
  cancel(device);
  window.join();
  std::vector<std::string> commands = sim->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "R V1"), 1) << "identity once within 10 s";
  EXPECT_GT(std::count(commands.begin(), commands.end(), "R DZ"), 1) << "speed on every refresh";
}

TEST_F(SimulatedRheometer, DeviceErrorRepliesMapToResultCodes) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  while (lib->GetError(device) != 0) {
  }
  ASSERT_TRUE(lib->SetOmega(device, 1.0f));

  sim->InjectDeviceError("W DZ", 1);
  EXPECT_FALSE(lib->SetOmega(device, 2.0f));
  EXPECT_EQ(lib->GetError(device), 0x20210001u);

  // Lost speed measurement: restarted, the read repeated, nothing reported.
  sim->ClearLog();
  sim->InjectDeviceError("R DZ", 26);
  float speed = 0;
  EXPECT_TRUE(lib->GetOmega(device, &speed));
  std::vector<std::string> commands = sim->Commands();
  std::vector<std::string> expected = {"R DZ", "W DB", "W DI", "R DZ"};
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(lib->GetError(device), 0u);

  sim->InjectDeviceError("R DZ", 99, 3);
  EXPECT_FALSE(lib->GetOmega(device, &speed));
  EXPECT_EQ(lib->GetError(device), 0x28018063u);
}

// The instrument falls silent after the device was opened: the read fails
// after its retries, communication is marked failed, and DevInit brings it back.
TEST_F(SimulatedRheometer, SilentInstrumentMarksFailedCommunicationAndInitRecovers) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  sim->InjectFault(sim::Fault::Silence, -1);
  float torque = 0;
  EXPECT_FALSE(lib->GetTorque(device, &torque));
  EXPECT_TRUE(lib->GetState(device) & 0x01000000);
  // Blocked until the next initialisation: nothing reaches the wire.
  size_t sent = sim->Commands().size();
  EXPECT_FALSE(lib->GetTorque(device, &torque));
  EXPECT_EQ(sim->Commands().size(), sent);

  sim->InjectFault(sim::Fault::None, 0);
  ASSERT_TRUE(lib->Init(device, 0));
  EXPECT_FALSE(lib->GetState(device) & 0x01000000);
  EXPECT_TRUE(lib->GetTorque(device, &torque));
}

// Poll, data, command, ramp and break threads at once, many rounds; the
// over-temperature alarm breaks the ramp from the supervisor thread too.
TEST_F(SimulatedRheometer, LockOrderHoldsUnderPollCommandsAndBreaks) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.motorCelsius = 70.0;  // above the 65 degC limit: the alarm fires
  Start("Mv61.dll", c, 0, rheo::kDevMotorTemperature);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->SetOmega(device, 1.0f));

  std::atomic<bool> stop{false};
  std::atomic<int> done{0};
  std::atomic<long> samples{0}, commands{0}, ramps{0}, breaks{0};
  std::atomic<long> timeErrors{0};
  std::atomic<DWORD> longestGap{0};
  std::vector<std::thread> threads;
  std::atomic<const char*> where[5] = {"", "", "", "", ""};

  threads.emplace_back([&] {  // poll
    while (!stop) {
      where[0] = "supervisor";
      lib->Supervisor(device);
      where[0] = "-";
    }
    ++done;
  });
  threads.emplace_back([&] {  // data
    float last = -1.0f;
    DWORD lastSample = GetTickCount();
    while (!stop) {
      DevGetDataRecord r{};
      r.request[0] = kTorqueBit | kSpeedBit | kTimeBit;
      where[1] = "getdata";
      lib->GetData(device, &r);
      where[1] = "-";
      if (r.answer[0] & kTimeBit) {
        if (r.time < last) ++timeErrors;
        last = r.time;
        ++samples;
        DWORD now = GetTickCount();
        longestGap = std::max<DWORD>(longestGap, now - lastSample);
        lastSample = now;
      }
    }
    ++done;
  });
  threads.emplace_back([&] {  // commands, with measurement restarts inside transactions
    for (int round = 0; !stop; ++round) {
      if (round % 7 == 0) sim->InjectDeviceError("R DZ", 26);
      where[2] = "setomega";
      lib->SetOmega(device, round % 2 ? 2.0f : -1.5f);
      float v;
      where[2] = "gettorque";
      lib->GetTorque(device, &v);
      where[2] = "getomega";
      lib->GetOmega(device, &v);
      where[2] = "-";
      ++commands;
    }
    ++done;
  });
  threads.emplace_back([&] {  // ramps
    RampSegment s{};
    s.start = 0.5f;
    s.end = 4.0f;
    s.duration = 1.0f;
    s.flags = kRampLinear | kRampSpeed;
    while (!stop) {
      where[3] = "setramp";
      if (lib->SetRampParms(device, &s, 1) && lib->InitRamp(device, 1)) {
        where[3] = "execute";
        lib->ExecuteRamp(device);
        ++ramps;
        // A break spins until the ramp-running bit clears: leave it
        // a moment to see that before the next ramp sets it again.
        Sleep(50);
      } else {
        Sleep(5);
      }
    }
    ++done;
  });
  threads.emplace_back([&] {  // breaks
    for (int i = 0; !stop; ++i) {
      Sleep(150 + (i * 37) % 300);
      where[4] = "break";
      lib->BreakExecute(device);
      where[4] = "-";
      ++breaks;
    }
    ++done;
  });

  // Long enough for the supervisor's tenth pass (one a second) to read the
  // motor temperature and raise the alarm.
  Sleep(13000);
  stop = true;
  DWORD start = GetTickCount();
  while (done < static_cast<int>(threads.size()) && GetTickCount() - start < 30000) Sleep(10);
  if (done < static_cast<int>(threads.size())) {
    // Say where each thread hangs, then end: the threads cannot be joined.
    for (auto& w : where) fprintf(stderr, "thread at %s\n", w.load());
    fprintf(stderr, "deadlock: state %08X\n", lib->GetState(device));
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }
  for (std::thread& t : threads) t.join();

  EXPECT_GT(samples, 100);
  EXPECT_GT(commands, 20);
  EXPECT_GT(ramps, 5);
  EXPECT_GT(breaks, 20);
  EXPECT_EQ(timeErrors, 0);
  EXPECT_LT(longestGap, 5000u) << "data sets kept coming";
  bool alarmHandled = false;
  for (const std::string& command : sim->Commands())
    alarmHandled = alarmHandled || command == "L=W LD";
  EXPECT_TRUE(alarmHandled)
      << "the over-temperature alarm stopped the motor and moved the lift away";

  // Still in working order.
  ASSERT_TRUE(lib->SetOmega(device, 3.0f));
  StartPolling();
  DevGetDataRecord r;
  EXPECT_TRUE(NextData(&r, kSpeedBit));
}
