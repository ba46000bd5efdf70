// A stop while the poll's amplitude restart is under way, then the host's
// start alone: the oscillation runs a table the driver evaluates, or the start
// is refused.
#include <gtest/gtest.h>

#include "OscillationRestart.h"

using namespace rheotest;

// A stop in each stage of the restart, then the host's start alone, as a host
// resumes what it stopped: the oscillation runs a table the driver holds, or
// the start is refused.
TEST_F(OscillationPair, AStartAfterAStopInTheRestartRunsTheTableItEvaluates) {
  StartInstrument(0);
  struct Case {
    int stage;
    bool mustStart;
  };
  // "W CS" (the old table untouched), "W OI", part way, the last step (the
  // new table whole), "W OS".
  const Case stages[] = {{4, true}, {8, false}, {9, false}, {6, true}, {7, true}};
  StartPolling();
  for (bool motorStop : {false, true})
    for (const Case& c : stages) {
      SCOPED_TRACE(testing::Message() << (motorStop ? "the motor's stop" : "the oscillation's stop")
                                      << " in " << kStages[c.stage].name);
      RunResume(motorStop, kStages[c.stage], c.mustStart);
    }
  StopPolling();
}

// The same on the 5 Ncm and the third model, part way through the upload.
TEST_F(OscillationPair, OnTheOtherModelsToo) {
  for (sim::RheometerModel model : {sim::RheometerModel::Mv65, sim::RheometerModel::Mv30}) {
    SCOPED_TRACE(model == sim::RheometerModel::Mv65 ? "Mv65" : "Mv30");
    ASSERT_NO_FATAL_FAILURE(StartInstrument(0, model));
    StartPolling();
    {
      SCOPED_TRACE("a speed, then the stop");
      RunPair({"", SetCall::Speed, false, {}}, kStages[9]);
    }
    {
      SCOPED_TRACE("the oscillation's stop, then the start");
      RunResume(false, kStages[9], false);
    }
    {
      SCOPED_TRACE("the motor's stop at \"W OI\", then the start");
      RunResume(true, kStages[8], false);
    }
    StopPolling();
    TearDown();
  }
}
