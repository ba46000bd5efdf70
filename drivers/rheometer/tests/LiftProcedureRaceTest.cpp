// The lift's move procedures beside a host thread that reads the lift status
// every 10 ms, on a lift that reports its rest bit (status 0x8000), so that
// each status read also reads the gap: a procedure's own bit is the
// procedure's, whatever a status read on another thread wrote meanwhile, so
// the same procedure runs again once it has returned, and a second call of
// it while it runs is refused at once. A stop ends the procedures running
// when it comes and no other. Dilvex switched on while the zero point reads
// its reference temperature stays on.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "InstrumentLog.h"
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

// DevLiftStop while the measuring-position or the maximum-distance procedure
// moves the lift: the stop ends the procedure, which returns false and sends
// no move after the stop. A contact procedure the host starts on another
// thread right after the stop runs to contact; one already running beside
// the first when the stop comes is ended with it and the lift stays where the
// stop held it.
class LiftStopRace : public SimulatedRheometer {
 protected:
  struct Procedure {
    const char* name;
    const char* move;  // the command that moves the lift
    std::function<BOOL(DriverLibrary&, DevHandle)> run;
  };
  struct Outcome {
    bool first = false, contact = false;
    std::vector<std::string> movesAfterStop;
    double gapAtStop = 0.0, gapAfter = 0.0;
  };

  static bool IsMove(const std::string& c) {
    return c == "L=W LD" || c == "L=W LK" || c == "L=W LM" || c == "W AT" || c == "L=W R1";
  }

  // One trial from a lift at rest at 6 mm. `contactBeside`: contact starts
  // once the first procedure has sent its move, and the stop comes once
  // contact has sent its own; else contact starts right after the stop.
  void Trial(const Procedure& first, bool contactBeside, Outcome* out) {
    sim->ParkLift(6.0);
    sim->ClearLog();
    std::atomic<int> firstResult{-1}, contactResult{-1};
    std::thread a([&] { firstResult = first.run(*lib, device) ? 1 : 0; });
    std::thread b;
    auto startContact = [&] {
      b = std::thread([&] { contactResult = lib->LiftToContactCtrl(device, 5) ? 1 : 0; });
    };
    const size_t moved = WaitForExchange(*sim, first.move, 0);
    bool ready = moved != SIZE_MAX;
    if (ready && contactBeside) {
      startContact();
      // Contact's move, and two status reads after it (so that contact, too,
      // has seen the lift moving and polls the stop).
      size_t at = WaitForExchange(*sim, "L=W LK", moved);
      for (int read = 0; read < 2 && at != SIZE_MAX; ++read)
        at = WaitForExchange(*sim, "L=R LS", at + 1);
      ready = at != SIZE_MAX;
    } else {
      // The lift on its way.
      const DWORD start = GetTickCount();
      while (ready && std::fabs(sim->Gap() - 6.0) < 0.1) {
        ready = GetTickCount() - start < 5000;
        Sleep(1);
      }
    }
    EXPECT_TRUE(ready) << "the lift moved";
    EXPECT_TRUE(lib->LiftStop(device));
    out->gapAtStop = sim->Gap();
    if (!contactBeside) startContact();
    a.join();
    if (b.joinable()) b.join();
    out->first = firstResult == 1;
    out->contact = contactResult == 1;
    out->gapAfter = sim->Gap();
    const std::vector<std::string> commands = sim->Commands();
    bool afterStop = false;
    for (const std::string& c : commands) {
      if (afterStop && IsMove(c)) out->movesAfterStop.push_back(c);
      afterStop = afterStop || c == "L=W LH";
    }
    uint32_t status = 0;
    EXPECT_TRUE(lib->LiftGetStatus(device, &status));
    EXPECT_EQ(status & 0x1C00, 0u) << "no procedure's bit once all have returned";
  }
};

TEST_F(LiftStopRace, AStopEndsTheRunningProceduresAndNoneStartedAfterIt) {
  sim::RheometerConfig c = sim::DefaultConfig(RheometerModel::Mv61);
  c.liftSpeed = 10.0;  // 0.6 s from 6 mm to contact
  c.maxGap = 10.0;
  Start("Mv61.dll", c);
  ASSERT_TRUE(OpenDevice());
  ASSERT_TRUE(lib->Init(device, 0));
  ASSERT_TRUE(lib->LiftSetGap(device, 1.0f));  // the measuring position, below the lift
  // A measurement runs on the host: a measuring position not reached would be taken where the
  // lift stands (option 0x2), but not one the user stopped.
  host->hostState = 2;
  uint16_t hostChannel = 3;
  ASSERT_TRUE(lib->SetValue(device, 10, &hostChannel, sizeof hostChannel));
  const Procedure procedures[] = {
      {"measuring position", "L=W LM",
       [](DriverLibrary& l, DevHandle d) {
         return l.LiftToMeasurePosCtrl(d, 2, 2e-5f, 30, 0, 0.0f);
       }},
      {"measuring position, taken where it stands when not reached", "L=W LM",
       [](DriverLibrary& l, DevHandle d) {
         return l.LiftToMeasurePosCtrl(d, 2, 2e-5f, 30, 0x2, 0.0f);
       }},
      {"maximum distance", "L=W LD",
       [](DriverLibrary& l, DevHandle d) { return l.LiftToMaxDistCtrl(d, 30); }},
  };
  constexpr int kTrials = 9;
  for (bool beside : {false, true}) {
    for (const Procedure& p : procedures) {
      int firstTrue = 0, contactWrong = 0, strayMoves = 0, gapWrong = 0;
      for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(std::string(p.name) + (beside ? ", contact beside" : ", contact after") +
                     ", trial " + std::to_string(trial + 1));
        Outcome o;
        Trial(p, beside, &o);
        // After the stop only the contact started after it moves the lift.
        const std::vector<std::string> allowed =
            beside ? std::vector<std::string>{} : std::vector<std::string>{"L=W LK"};
        EXPECT_FALSE(o.first) << "the stopped procedure";
        EXPECT_EQ(o.movesAfterStop, allowed);
        if (beside) {
          EXPECT_FALSE(o.contact) << "contact running when the stop came";
          EXPECT_NEAR(o.gapAfter, o.gapAtStop, 1e-3) << "the lift stays where it stopped";
        } else {
          EXPECT_TRUE(o.contact) << "contact started after the stop";
          EXPECT_NEAR(o.gapAfter, 0.0, 1e-3);
        }
        firstTrue += o.first;
        contactWrong += o.contact != !beside;
        strayMoves += o.movesAfterStop != allowed;
        gapWrong += std::fabs(o.gapAfter - (beside ? o.gapAtStop : 0.0)) > 1e-3;
      }
      printf(
          "[ lift    ] %s stopped, contact %s: %d trials, the stopped procedure true in %d, "
          "contact wrong in %d, other moves after the stop in %d, lift elsewhere in %d\n",
          p.name, beside ? "already beside it" : "started right after", kTrials, firstTrue,
          contactWrong, strayMoves, gapWrong);
    }
  }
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
