// A stop while the poll's amplitude restart is under way, then the host's
// start alone: the oscillation runs the table of the set-up the driver holds,
// which goes to the instrument again where the restart gave way part way
// through its upload.
#include <gtest/gtest.h>

#include "OscillationRestart.h"

using namespace rheotest;

// A stop in each stage of the restart, then the host's start alone, as a host
// resumes what it stopped: the start goes, and the oscillation runs a table
// the driver holds. The host can neither see nor avoid the driver's own
// restart: where it gave way after "W OI", the driver's set-up is loaded
// again before "W OS".
TEST_F(OscillationPair, AStartAfterAStopInTheRestartRunsTheTableItEvaluates) {
  StartInstrument(0);
  // "W CS" (the old table untouched), "W OI", part way, the last step (the
  // new table whole), "W OS".
  const int stages[] = {4, 8, 9, 6, 7};
  StartPolling();
  for (bool motorStop : {false, true})
    for (int stage : stages) {
      SCOPED_TRACE(testing::Message() << (motorStop ? "the motor's stop" : "the oscillation's stop")
                                      << " in " << kStages[stage].name);
      RunResume(motorStop, kStages[stage]);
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
      RunResume(false, kStages[9]);
    }
    {
      SCOPED_TRACE("the motor's stop at \"W OI\", then the start");
      RunResume(true, kStages[8]);
    }
    StopPolling();
    TearDown();
  }
}
