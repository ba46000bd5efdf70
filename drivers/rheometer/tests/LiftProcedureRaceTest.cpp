// The lift's move procedures beside a host thread that reads the lift status
// every 10 ms, on a lift that reports its rest bit (status 0x8000), so that
// each status read also reads the gap: a procedure's own bit is the
// procedure's, whatever a status read on another thread wrote meanwhile, so
// the same procedure runs again once it has returned, and a second call of
// it while it runs is refused at once. Dilvex switched on while the zero
// point reads its reference temperature stays on.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "RheometerDescriptor.h"
#include "RheometerHost.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

constexpr uint32_t kRestBit = 0x8000;

struct LiftProcedure {
  const char* name;
  uint32_t ownBit;
  std::function<BOOL(DriverLibrary&, DevHandle)> run;
  double gapAfter;  // mm
};

class LiftProcedureRace : public SimulatedRheometer {
 protected:
  // DevLiftGetStatus every 10 ms on a thread of its own while `procedure`
  // runs; the reads that saw the procedure's bit are counted.
  bool RunBesideStatusReads(const LiftProcedure& procedure, int* readsWithBit, int* reads) {
    std::atomic<bool> reading{true};
    std::atomic<int> seen{0}, all{0};
    std::thread reader([&] {
      while (reading) {
        uint32_t status = 0;
        if (lib->LiftGetStatus(device, &status)) {
          ++all;
          if (status & procedure.ownBit) ++seen;
        }
        Sleep(10);
      }
    });
    const bool result = procedure.run(*lib, device) != 0;
    reading = false;
    reader.join();
    *readsWithBit = seen;
    *reads = all;
    return result;
  }
};

TEST_F(LiftProcedureRace, EachProcedureLeavesItsBitClearAndRunsAgain) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.liftSpeed = 20.0;  // a second from end to end, half a second each way to the gap
  c.liftRestBit = true;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->LiftSetGap(device, 10.0f));
  uint32_t status = 0;
  ASSERT_TRUE(lib->LiftGetStatus(device, &status));
  ASSERT_TRUE(status & kRestBit) << "the lift reports its rest bit";

  // One round moves the lift all the way: up, down to the measuring gap, to contact.
  const LiftProcedure procedures[] = {
      {"maximum distance", 0x400,
       [](DriverLibrary& l, DevHandle d) { return l.LiftToMaxDistCtrl(d, 30); }, c.maxGap},
      {"measuring position", 0x800,
       [](DriverLibrary& l, DevHandle d) {
         return l.LiftToMeasurePosCtrl(d, 2, 2e-5f, 30, 0, 0.0f);
       },
       10.0},
      {"contact", 0x1000, [](DriverLibrary& l, DevHandle d) { return l.LiftToContactCtrl(d, 30); },
       0.0},
  };
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    for (const LiftProcedure& p : procedures) {
      SCOPED_TRACE(std::string(p.name) + ", round " + std::to_string(round + 1));
      int readsWithBit = 0, reads = 0;
      const DWORD start = GetTickCount();
      const bool ran = RunBesideStatusReads(p, &readsWithBit, &reads);
      EXPECT_TRUE(ran);
      EXPECT_GE(reads, 5) << "the status was read while the procedure ran";
      EXPECT_GT(readsWithBit, 0) << "the procedure's bit was reported while it ran";
      EXPECT_NEAR(sim->Gap(), p.gapAfter, 1e-3);
      ASSERT_TRUE(lib->LiftGetStatus(device, &status));
      EXPECT_EQ(status & 0x1C00, 0u) << "no procedure's bit once all have returned";
      printf("[ lift    ] %s, round %d: %s in %lu ms, %d status reads, %d with its bit\n", p.name,
             round + 1, ran ? "true" : "false", GetTickCount() - start, reads, readsWithBit);
    }
  }
}

// Each procedure held at its first command to the lift; the same procedure
// called meanwhile on another thread is refused at once, sending nothing,
// and runs once the first has returned.
TEST_F(LiftProcedureRace, ASecondCallOfARunningProcedureIsRefused) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.liftSpeed = 20.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->LiftSetGap(device, 10.0f));
  const struct {
    const char* name;
    const char* firstCommand;
    std::function<BOOL()> run;
  } procedures[] = {
      {"maximum distance", "L=W LD", [&] { return lib->LiftToMaxDistCtrl(device, 30); }},
      {"measuring position", "L=W LG",
       [&] { return lib->LiftToMeasurePosCtrl(device, 2, 2e-5f, 30, 0, 0.0f); }},
      {"contact", "L=W LK", [&] { return lib->LiftToContactCtrl(device, 30); }},
  };
  for (const auto& p : procedures) {
    SCOPED_TRACE(p.name);
    sim->GateNext(p.firstCommand);
    std::atomic<int> first{-1};
    std::thread running([&] { first = p.run() ? 1 : 0; });
    ASSERT_TRUE(sim->WaitAtGate(10000));
    // The second call either returns or waits for the line the first holds.
    HANDLE blocked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> second{-1};
    std::thread again([&] {
      WatchLockWaits(blocked);
      second = p.run() ? 1 : 0;
      WatchLockWaits(nullptr);
      SetEvent(done);
    });
    HANDLE either[] = {done, blocked};
    EXPECT_EQ(WaitForMultipleObjects(2, either, FALSE, 10000), WAIT_OBJECT_0)
        << "the second call waited for the line";
    sim->OpenGate();
    running.join();
    again.join();
    CloseHandle(blocked);
    CloseHandle(done);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    uint32_t status = 0;
    ASSERT_TRUE(lib->LiftGetStatus(device, &status));
    EXPECT_EQ(status & 0x1C00, 0u);
  }
  EXPECT_TRUE(lib->LiftToMaxDistCtrl(device, 30)) << "runs again";
}

// The zero point takes a new reference (temperature 0 read while the lift
// is at contact); Dilvex is switched on meanwhile on another thread, its call
// waiting for the line the zero point holds. Both changes stay: the zero
// point's to the reference bits, the switch's to the Dilvex bit.
TEST_F(SimulatedRheometer, DilvexSwitchedOnWhileTheZeroPointReadsItsReference) {
  Start("Mv61.dll", sim::DefaultConfig(RheometerModel::Mv61));
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  auto zeroPoint = lib->Get<BOOL(WINAPI*)(DevHandle, int32_t)>("DevLiftToZeroPointCtrl");
  ASSERT_TRUE(zeroPoint);
  rheo::Put<uint16_t>(*descriptor, rheo::kDilvexFlags, rheo::kDilvexAsk);

  sim->GateNext("W MF");  // the temperature channel of the reference reading
  std::atomic<int> zeroed{-1};
  std::thread zeroing([&] { zeroed = zeroPoint(device, 30) ? 1 : 0; });
  ASSERT_TRUE(sim->WaitAtGate(10000));
  rheo::Put<uint16_t>(*descriptor, rheo::kDilvexFlags, 0);  // no question to ask
  HANDLE blocked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> switched{-1};
  std::thread switching([&] {
    WatchLockWaits(blocked);
    switched = lib->SetDilvex(device, 1) ? 1 : 0;
    WatchLockWaits(nullptr);
  });
  // The switch waits for the line (its gap command) once it has switched.
  EXPECT_EQ(WaitForSingleObject(blocked, 10000), WAIT_OBJECT_0);
  sim->OpenGate();
  zeroing.join();
  switching.join();
  CloseHandle(blocked);
  EXPECT_EQ(zeroed, 1);
  EXPECT_EQ(switched, 1);
  const uint16_t flags = rheo::Get<uint16_t>(*descriptor, rheo::kDilvexFlags);
  EXPECT_TRUE(flags & rheo::kDilvexOn) << "the switch stays";
  EXPECT_TRUE(flags & rheo::kDilvexReferenceValid) << "the new reference";
  EXPECT_FALSE(flags & rheo::kDilvexAsk);
}

}  // namespace
