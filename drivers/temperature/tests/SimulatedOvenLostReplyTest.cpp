// The oven driver Calvex against the simulated controller when a reply is
// lost on the line after the controller carried the command out: a ramp's
// start and stop, the regulation's start and stop. The host is never told
// that the controller does what it may not do, and the next command reaches
// the controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SimulatedOven.h"

using namespace oventest;

// The controller carries out a ramp start whose reply is lost on the line;
// the driver's next attempt hears that a ramp runs. The host is never told
// that the start failed while the controller ramps on it, a break stops
// what runs, and the next ramp runs whole. With the break after the ramp's
// return, and from another thread while the controller ramps.
TEST_F(SimulatedOven, ARampStartWhoseReplyIsLostRunsOrIsStopped) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Oven().Init(device, 0));
  ASSERT_TRUE(Oven().SetTemp(device, 300.15f));
  RampSegment up = LinearRamp(300.15f, 306.15f, 2.0f);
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
  RampSegment up = LinearRamp(300.15f, 306.15f, 2.0f);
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
  RampSegment longRamp = LinearRamp(300.15f, 330.15f, 60.0f);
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
// attempt after it refused by a controller that no longer regulates, which
// is the stop done. After it, with or without the host's DevExit + DevInit,
// the next set point makes the controller regulate at it or fails where the
// link failed, and value 39 says what the controller does at every step.
TEST_F(SimulatedOven, AStopWhoseReplyIsLostLeavesNoRegulationBelievedOn) {
  const struct {
    const char* what;
    int lost;  // "C ER" replies lost; -1: every one
    bool refuseIdleStop;
    bool stopped;  // what DevSetValue 27 returns
  } stops[] = {{"reply lost once", 1, false, true},
               {"every reply lost", -1, false, false},
               {"carried out, then refused", 1, true, true}};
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
      CloseAndStop();
    }
  }
}
