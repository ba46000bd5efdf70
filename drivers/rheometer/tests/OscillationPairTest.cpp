// A stop and a set call on two threads while the poll's amplitude restart
// uploads its new set-up, in either order: they end as the stop and then the
// set call would; an oscillation set up before the stop gives way to it.
#include <gtest/gtest.h>

#include <vector>

#include "OscillationRestart.h"

using namespace rheotest;

// The oscillation's stop and a speed, a torque or a stress oscillation's
// set-up and start on another thread, in either order, while the restart
// uploads its new set-up. The restart gives way to the stop and ends what it
// half made in the same hold; the stop then has nothing left to stop, and
// what the other call set stays, but for an oscillation set up before the
// stop: that set-up gives way to it too.
TEST_F(OscillationPair, AStopTheRestartGaveWayToLeavesWhatAnotherCallSet) {
  StartInstrument(0);
  // "W CS", "W OI", part way through the upload, its last step.
  const std::vector<int> upload = {4, 8, 9, 6};
  const PairCase cases[] = {
      {"the stop, then a speed", SetCall::Speed, true, upload},
      {"a speed, then the stop", SetCall::Speed, false, upload},
      {"the stop, then a torque", SetCall::Torque, true, {8, 6}},
      {"a torque, then the stop", SetCall::Torque, false, {4, 9}},
      {"the stop, then a stress oscillation", SetCall::StressOscillation, true, {8, 9}},
      {"a stress oscillation, then the stop", SetCall::StressOscillation, false, {8, 9}},
      // "W OH", the wait for the end, the restart's "W MS", "W OS".
      {"the stop, then a speed", SetCall::Speed, true, {0, 1, 2, 7}, false},
      {"a torque, then the stop", SetCall::Torque, false, {0, 1, 2, 7}, false},
      {"the motor's stop, then a speed", SetCall::Speed, true, {8, 9}, true, true},
      {"a stress oscillation, then the motor's stop",
       SetCall::StressOscillation,
       false,
       {9},
       true,
       true},
  };
  StartPolling();
  for (const PairCase& c : cases)
    for (int s : c.stages) {
      SCOPED_TRACE(testing::Message() << c.name << " in " << kStages[s].name);
      RunPair(c, kStages[s]);
    }
  StopPolling();
}

// At the instrument's 4800 baud the upload takes over a second: the two
// calls come 30 ms apart while it goes on.
TEST_F(OscillationPair, ThirtyMillisecondsApartAt4800Baud) {
  StartInstrument(4800);
  const PairCase cases[] = {
      {"the stop, then a speed", SetCall::Speed, true, {}},
      {"a speed, then the stop", SetCall::Speed, false, {}},
      {"a stress oscillation, then the stop", SetCall::StressOscillation, false, {}},
  };
  StartPolling();
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunPair(c, kStages[9], 30);
  }
  StopPolling();
}
