// Stops and other drivers beside an oscillation set-up that uploads its table
// at 4800 baud (some 2.4 s; 2.5 s more for each reply the instrument loses):
// the upload takes the line one exchange at a time, so a stop of the lift or
// of the motor, and the oven driver on a port of its own, wait for at most the
// one command in flight; and a lift stop called during the upload is counted
// when called, so a procedure started after it runs and follows its halt.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "InstrumentLog.h"
#include "OscillationHost.h"
#include "sim/OvenSimulator.h"

using namespace rheotest;

namespace {

// The oven's serial pair, beside the rheometer's.
constexpr int kOvenPair = RHEOTEST_OVEN_PAIR;
constexpr double kLiftSpeed = 0.5;  // mm/s

bool IsUploadCommand(const std::string& c) { return c.rfind("W O", 0) == 0 || c == "W CS"; }

// The upload commands that reached the instrument from `from` to `to`
// (system time, 100 ns).
int UploadCommandsBetween(const std::vector<sim::Exchange>& log, int64_t from, int64_t to) {
  int n = 0;
  for (const sim::Exchange& e : log)
    if (e.commandStart > from && e.commandStart < to && IsUploadCommand(e.command)) ++n;
  return n;
}

class StopBesideUpload : public SimulatedOscillation {};

}  // namespace

// The lift moves toward contact at 0.5 mm/s while a set-up uploads, with and
// without a lost table reply. DevLiftStop on another thread reaches the lift
// after at most the one upload command in flight when it was called; so does
// DevMotorStop, and the set-up it came into gives way to it.
TEST_F(StopBesideUpload, AStopReachesTheInstrumentAfterTheCommandInFlight) {
  ASSERT_NO_FATAL_FAILURE(StartSlowLift(kLiftSpeed));
  struct Case {
    const char* name;
    bool lostReply;
    bool motor;  // DevMotorStop, else DevLiftStop
  };
  const Case cases[] = {
      {"lift stop", false, false},
      {"lift stop, a lost table reply", true, false},
      {"motor stop", false, true},
      {"motor stop, a lost table reply", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lift on its way toward contact from 15 mm.
    sim->ParkLift(15.0);
    std::atomic<int> contact{-1};
    std::thread procedure([&] { contact = lib->LiftToContactCtrl(device, 120) ? 1 : 0; });
    ASSERT_NE(WaitForExchange(*sim, "L=W LK", 0), SIZE_MAX);
    ASSERT_NO_FATAL_FAILURE(BeginUpload(c.lostReply));
    const double gapAtCall = sim->Gap();
    const int64_t called = Now100ns();
    const bool stopped = (c.motor ? lib->MotorStop(device) : lib->LiftStop(device)) != 0;
    const int64_t returned = Now100ns();
    const double gapAtReturn = sim->Gap();
    EXPECT_TRUE(stopped);
    const int setUp = EndUpload();
    if (c.motor) lib->LiftStop(device);
    procedure.join();
    const std::vector<sim::Exchange> log = sim->Exchanges();
    const sim::Exchange* halt = FirstAfter(log, c.motor ? "W MS" : "L=W LH", called);
    ASSERT_NE(halt, nullptr) << "no stop reached the instrument";
    const int between = UploadCommandsBetween(log, called, halt->commandStart);
    EXPECT_LE(between, 1) << "upload commands between the call and the stop";
    EXPECT_LT(halt->commandStart, returned);
    if (c.motor) {
      EXPECT_EQ(setUp, 0) << "the set-up gives way to the stop";
      EXPECT_EQ(sim->ControlMode(), 0) << "the instrument's mode";
      EXPECT_EQ(lib->GetState(device) & 0xFFu, 0u) << "the driver's mode";
    } else {
      EXPECT_EQ(setUp, 1) << "the set-up beside the lift stop";
      EXPECT_EQ(contact, 0) << "the procedure the stop ended";
      EXPECT_NEAR(gapAtReturn, sim->Gap(), 0.01) << "the lift moved on after the stop";
    }
    RecordProperty(c.name, std::to_string(Ms(halt->commandStart - called)) + " ms to the stop, " +
                               std::to_string(between) + " upload commands between, lift " +
                               std::to_string(gapAtCall - gapAtReturn) + " mm on");
    lib->MotorStop(device);
  }
}

// The oven driver in the same host, on a port of its own, beside a set-up
// whose table reply is lost: DevSetTemp and DevSupervisor wait for the line
// for at most the rheometer command in flight (the lost reply's wait), not
// for the rest of the upload; between their own exchanges the upload goes on.
TEST_F(StopBesideUpload, TheOvenBesideAnUploadWaitsForOneCommand) {
  ASSERT_NO_FATAL_FAILURE(StartSlowLift(10.0));
  DriverLibrary oven("Calvex.dll");
  ASSERT_NE(oven.module, nullptr);
  const auto setTemp = oven.Get<BOOL(WINAPI*)(DevHandle, float)>("DevSetTemp");
  ASSERT_NE(setTemp, nullptr);
  testing_devices::RecordingRemoteTable ovenHost;
  ASSERT_TRUE(oven.SetRemoteFunctions(&ovenHost.table()));
  const testing_serial::SerialPair pair = testing_serial::serialPair(kOvenPair);
  sim::OvenSimulator controller(pair.deviceB());
  ASSERT_TRUE(controller.Start());
  auto ovenDescriptor =
      testing_devices::DescriptorBuilder().name("Oven 1").comPort(pair.portA).baud(9600).build();
  DevHandle ovenDevice = oven.Open(ovenDescriptor.get(), 0);
  ASSERT_NE(ovenDevice, nullptr);
  int16_t off = 0;
  oven.SetValue(ovenDevice, 15, &off, 2);
  ASSERT_TRUE(oven.Init(ovenDevice, 0));

  struct Call {
    const char* name;
    std::function<void()> run;
  };
  const Call calls[] = {
      {"DevSetTemp", [&] { setTemp(ovenDevice, 323.15f); }},
      {"DevSupervisor", [&] { oven.Supervisor(ovenDevice); }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    ASSERT_NO_FATAL_FAILURE(BeginUpload(true));
    const int64_t began = Now100ns();
    call.run();
    const int64_t ended = Now100ns();
    EXPECT_EQ(EndUpload(), 1) << "the set-up";
    // The oven's first command: what the call waited for the line.
    int64_t first = ended;
    for (const sim::Exchange& e : controller.Exchanges())
      if (e.commandStart > began) {
        first = e.commandStart;
        break;
      }
    const int further = UploadCommandsBetween(sim->Exchanges(), began, first);
    EXPECT_LE(further, 1) << "upload commands that reached the instrument before the oven's first";
    RecordProperty(call.name, std::to_string(Ms(first - began)) +
                                  " ms to the oven's first command, " + std::to_string(further) +
                                  " upload commands before it, " +
                                  std::to_string(Ms(ended - began)) + " ms in all");
  }
  oven.Exit(ovenDevice);
  oven.Close(ovenDevice);
  controller.Stop();
}

// DevLiftStop on one thread while a set-up uploads, and 200 ms later the
// contact procedure on another: the stop, called before the procedure began,
// does not end it, and its halt reaches the lift before the procedure's move.
TEST_F(StopBesideUpload, AProcedureStartedAfterAStopRunsAfterItsHalt) {
  ASSERT_NO_FATAL_FAILURE(StartSlowLift(10.0));
  for (bool lostReply : {false, true}) {
    SCOPED_TRACE(lostReply ? "a lost table reply" : "a clean line");
    sim->ParkLift(3.0);
    ASSERT_NO_FATAL_FAILURE(BeginUpload(lostReply));
    std::atomic<int> stopped{-1};
    std::thread stop([&] { stopped = lib->LiftStop(device) ? 1 : 0; });
    Sleep(200);
    const int64_t began = Now100ns();
    const bool contact = lib->LiftToContactCtrl(device, 30) != 0;
    const int64_t ended = Now100ns();
    stop.join();
    EXPECT_EQ(EndUpload(), 1) << "the set-up";
    EXPECT_EQ(stopped, 1) << "the stop";
    EXPECT_TRUE(contact) << "the procedure, " << Ms(ended - began) << " ms";
    const std::vector<sim::Exchange> log = sim->Exchanges();
    const sim::Exchange* halt = FirstAfter(log, "L=W LH", 0);
    const sim::Exchange* move = FirstAfter(log, "L=W LK", 0);
    ASSERT_NE(halt, nullptr) << "no halt";
    ASSERT_NE(move, nullptr) << "no move";
    EXPECT_LT(halt->commandStart, move->commandStart) << "the halt after the procedure's move";
    RecordProperty(lostReply ? "lost reply" : "clean",
                   std::string(contact ? "contact" : "no contact") + " after " +
                       std::to_string(Ms(ended - began)) + " ms");
    lib->MotorStop(device);
  }
}

// At 4800 baud the poll reads a block of 200 angle lines back for some five
// seconds. A stop of the oscillation or of the motor called meanwhile comes
// right after the read-back: no other command goes out between.
TEST_F(StopBesideUpload, AStopDuringABlockReadBackComesRightAfterIt) {
  ASSERT_NO_FATAL_FAILURE(StartSlowLift(10.0));
  StartPolling();
  for (bool motor : {false, true}) {
    SCOPED_TRACE(motor ? "motor stop" : "oscillation stop");
    // 2 Hz: 200 points a period.
    ASSERT_TRUE(lib->SetOscCSFrequency(device, 2.0f, 1, 0, 1e-3f));
    ASSERT_TRUE(lib->StartOscillation(device));
    const DWORD start = GetTickCount();
    while (sim->Answering() != "R WB") {
      ASSERT_LT(GetTickCount() - start, 10000u) << "no block read back";
      Sleep(1);
    }
    Sleep(200);  // into the stream
    const int64_t called = Now100ns();
    EXPECT_TRUE(motor ? lib->MotorStop(device) : lib->StopOscillation(device, 0));
    const std::vector<sim::Exchange> log = sim->Exchanges();
    const sim::Exchange* halt = FirstAfter(log, motor ? "W MS" : "W OH", called);
    ASSERT_NE(halt, nullptr) << "no stop reached the instrument";
    std::string between;
    for (const sim::Exchange& e : log)
      if (e.commandStart > called && e.commandStart < halt->commandStart)
        between += " \"" + e.command + "\"";
    EXPECT_EQ(between, "") << "sent between the call and the stop";
    RecordProperty(motor ? "motor stop" : "oscillation stop",
                   std::to_string(Ms(halt->commandStart - called)) +
                       " ms to the stop, sent between:" + between);
    EXPECT_FALSE(sim->Oscillating());
    lib->MotorStop(device);
  }
  StopPolling();
}
