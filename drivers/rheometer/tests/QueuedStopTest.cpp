// A stop of the host's against the calls made before it that still wait
// behind the device's locks (they give way to it, and it does not wait for
// them), a set-up made right after a stop (not ended by it), and a start after
// a set-up that did not go through (it runs the set-up the driver holds, with
// that set-up's own frequency and strain).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "InstrumentLog.h"
#include "OscillationRestart.h"

using namespace rheotest;

namespace {

// Word 1 of a data set: the strain amplitude.
constexpr uint32_t kStrainBit = 0x8;

// A command that sets a mode, loads a table or starts an oscillation.
bool SetsAMode(const std::string& c) {
  return c == "W CS" || c == "W CR" || c.rfind("W OI", 0) == 0 || c.rfind("W OT", 0) == 0 ||
         c == "W OS";
}

// The commands that set a mode and began after `at`, quoted.
std::string ModeCommandsAfter(const std::vector<sim::Exchange>& log, int64_t at) {
  std::string sent;
  for (const sim::Exchange& e : log)
    if (e.commandStart > at && SetsAMode(e.command)) sent += " \"" + e.command + "\"";
  return sent;
}

enum class Stop { Motor, Oscillation, Exit };

const char* NameOf(Stop s) {
  return s == Stop::Motor         ? "DevMotorStop"
         : s == Stop::Oscillation ? "DevStopOscillation"
                                  : "DevExit";
}

class QueuedStop : public OscillationPair {
 protected:
  bool Call(Stop s) {
    switch (s) {
      case Stop::Motor:
        return lib->MotorStop(device) != 0;
      case Stop::Oscillation:
        return lib->StopOscillation(device, 0) != 0;
      case Stop::Exit:
        return lib->Exit(device) != 0;
    }
    return false;
  }
  // What a stop that came after queued calls left: the stop reached the
  // instrument, nothing that sets a mode went out after it, and neither the
  // instrument nor the driver is in a mode or oscillates.
  void ExpectStoppedAfter(Stop s, int64_t called) {
    const std::vector<sim::Exchange> log = sim->Exchanges();
    const sim::Exchange* halt = FirstAfter(log, "W MS", called);
    ASSERT_NE(halt, nullptr) << "no stop reached the instrument";
    EXPECT_EQ(ModeCommandsAfter(log, halt->commandStart), "") << "sent after the stop";
    EXPECT_EQ(sim->ControlMode(), 0) << "the instrument's mode";
    EXPECT_FALSE(sim->Oscillating()) << "the instrument oscillates";
    const uint32_t state = lib->GetState(device);
    EXPECT_EQ(state & (kModeMask | kOscillating), 0u) << "the driver's mode";
    if (s == Stop::Exit) EXPECT_EQ(state & 0x200u, 0u) << "the device is still initialised";
  }
};

}  // namespace

// Set-up A (5 Hz, some 2.4 s of upload at 4800 baud) on one thread, set-up B
// (2 Hz) on a second, waiting behind A, then a stop on a third: A gives way
// at once and so does B, without sending anything; the stop returns within
// the command in flight and its run-out pause, and nothing sets a mode after
// its "W MS".
TEST_F(QueuedStop, ASetUpQueuedBeforeAStopGivesWayToIt) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(4800));
  for (Stop s : {Stop::Motor, Stop::Oscillation, Stop::Exit}) {
    SCOPED_TRACE(NameOf(s));
    sim->ClearLog();
    std::atomic<int> a{-1};
    std::thread upload([&] { a = lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f) ? 1 : 0; });
    const DWORD start = GetTickCount();
    while (CountOf(*sim, "W OT") < 5 && GetTickCount() - start < 10000) Sleep(1);
    CallInFlight b([&] { return lib->SetOscCSFrequency(device, 2.0f, 1, 0, 1e-3f) != 0; });
    const int64_t called = Now100ns();
    const bool stopped = Call(s);
    const int64_t returned = Now100ns();
    upload.join();
    const bool bResult = b.Join().result;
    EXPECT_TRUE(stopped) << "the stop";
    EXPECT_EQ(a, 0) << "set-up A";
    EXPECT_FALSE(bResult) << "set-up B, queued before the stop";
    EXPECT_LT(Ms(returned - called), 600.0) << "the stop's return";
    ExpectStoppedAfter(s, called);
    RecordProperty(NameOf(s),
                   std::to_string(Ms(returned - called)) + " ms to the stop's return, B " +
                       (bResult ? "true" : "false") +
                       ", sent after the stop:" + ModeCommandsAfter(sim->Exchanges(), called));
    if (s == Stop::Exit) ASSERT_TRUE(lib->Init(device, 0));
  }
}

// An oscillation whose amplitude restart gave way to a stop (the driver
// holds its set-up to load again); then set-up A, whose "W CS" the instrument
// holds, a start queued behind it, and a stop: the start gives way as the
// set-up does, and once the stop has returned the instrument does not
// oscillate and no data set follows.
TEST_F(QueuedStop, AStartQueuedBeforeAStopGivesWayToIt) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(0));
  StartPolling();
  for (Stop s : {Stop::Oscillation, Stop::Motor}) {
    SCOPED_TRACE(NameOf(s));
    ASSERT_NO_FATAL_FAILURE(HoldRestartAt(kStages[9]));
    {
      CallInFlight first([&] { return lib->StopOscillation(device, 0) != 0; });
      sim->OpenGate();
      ASSERT_TRUE(first.Join().result) << "the stop in the restart";
    }
    const int startsBefore = sim->OscStarts();
    sim->GateNext("W CS");
    std::atomic<int> a{-1};
    std::thread setUp(
        [&] { a = lib->SetOscCSFrequency(device, kFrequency, 1, 0, kPairOscTorque) ? 1 : 0; });
    ASSERT_TRUE(sim->WaitAtGate(10000)) << "set-up A";
    CallInFlight start([&] { return lib->StartOscillation(device) != 0; });
    const int64_t called = Now100ns();
    CallInFlight stop([&] { return Call(s); });
    sim->OpenGate();
    const CallEnd stopEnd = stop.Join();
    setUp.join();
    const bool started = start.Join().result;
    EXPECT_TRUE(stopEnd.result) << "the stop";
    EXPECT_EQ(a, 0) << "set-up A";
    EXPECT_FALSE(started) << "the start, queued before the stop";
    WaitForPolls(5);
    ExpectStoppedAfter(s, called);
    EXPECT_EQ(sim->OscStarts(), startsBefore) << "oscillations started";
    RecordProperty(NameOf(s), std::to_string(Ms(stopEnd.ended - stopEnd.began)) +
                                  " ms to the stop's return, start " +
                                  (started ? "true" : "false") + ", oscillations started " +
                                  std::to_string(sim->OscStarts() - startsBefore));
    Rest();
  }
  StopPolling();
}

// DevMotorStop from speed, and 100 ms later (its "W MS" out, its run-out
// pause running) a set-up on another thread: the set-up, made after the
// stop's command went out, is not ended by it.
TEST_F(QueuedStop, ASetUpMadeAfterAStopWentOutGoesThrough) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(0));
  constexpr int kTrials = 100;
  int refused = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    ASSERT_TRUE(lib->SetOmega(device, 0.3f));
    const DWORD called = GetTickCount();
    std::atomic<int> setUp{-1};
    std::thread later([&] {
      while (GetTickCount() - called < 100) Sleep(1);
      setUp = lib->SetOscCSFrequency(device, 100.0f, 1, 0, 1e-3f) ? 1 : 0;
    });
    EXPECT_TRUE(lib->MotorStop(device));
    later.join();
    if (setUp != 1) ++refused;
  }
  EXPECT_EQ(refused, 0) << "set-ups ended by the stop before them, of " << kTrials;
  RecordProperty("set-ups refused", std::to_string(refused) + " of " + std::to_string(kTrials));
}

// After a restart gave way, a controlled-deformation set-up at another
// strain that is refused (500 Hz) or gives way to a stop before "W OI"; then
// the host's start: it runs the held set-up, 10 Hz at its own strain, which
// the amplitude control reaches.
TEST_F(QueuedStop, AStartAfterASetUpThatDidNotGoThroughRunsTheHeldOne) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(0));
  StartPolling();
  const double heldStrain = 2 * kStrainAtMilliNm, otherStrain = 4 * kStrainAtMilliNm;
  for (bool givesWay : {false, true}) {
    SCOPED_TRACE(givesWay ? "a set-up that gives way before \"W OI\"" : "a refused set-up");
    ASSERT_NO_FATAL_FAILURE(HoldRestartAt(kStages[9]));
    {
      CallInFlight stop([&] { return lib->MotorStop(device) != 0; });
      sim->OpenGate();
      ASSERT_TRUE(stop.Join().result) << "the stop in the restart";
    }
    const float other = static_cast<float>(otherStrain);
    const int intervalsBefore = CountOf(*sim, "W OI");
    if (givesWay) {
      sim->GateNext("W CS");
      std::atomic<int> second{-1};
      std::thread setUp([&] {
        second = lib->SetOscCDFrequency(device, 3.0f, 1, 0, other, 0.002f, 1e-3f) ? 1 : 0;
      });
      ASSERT_TRUE(sim->WaitAtGate(10000));
      CallInFlight stop([&] { return lib->MotorStop(device) != 0; });
      sim->OpenGate();
      EXPECT_TRUE(stop.Join().result);
      setUp.join();
      EXPECT_EQ(second, 0) << "the second set-up";
      EXPECT_EQ(CountOf(*sim, "W OI"), intervalsBefore) << "the second set-up's interval went out";
    } else {
      EXPECT_FALSE(lib->SetOscCDFrequency(device, 500.0f, 1, 0, other, 0.002f, 1e-3f));
    }
    const bool started = lib->StartOscillation(device) != 0;
    if (started) {
      DevGetDataRecord r;
      ASSERT_TRUE(NextData(&r, kTorqueBit, kStorageBit | kLossBit | kFrequencyBit | kStrainBit))
          << "no data set";
      EXPECT_EQ(r.frequency, kFrequency);
      EXPECT_NEAR(r.strainAmplitude, heldStrain, 0.75 * 0.002) << "the strain";
      RecordProperty(givesWay ? "gave way" : "refused",
                     "data at " + std::to_string(r.frequency) + " Hz, strain " +
                         std::to_string(r.strainAmplitude) + " (held " +
                         std::to_string(heldStrain) + ", other " + std::to_string(otherStrain) +
                         ")");
    } else {
      EXPECT_FALSE(sim->Oscillating()) << "the instrument oscillates";
      RecordProperty(givesWay ? "gave way" : "refused", "the start refused");
    }
    Rest();
  }
  StopPolling();
}
