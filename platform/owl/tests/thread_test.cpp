/*
 * Takes two small threads from created through running and suspended to finished. TCounter loops
 * until it is asked to terminate, while TQuick returns at once, so both ways of ending are
 * covered, and their different exit codes show that Run's result is passed on. The loop counter is
 * atomic because the test reads it while the thread runs.
 */
#include <owl/thread.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {
class TCounter : public TThread {
 public:
  std::atomic<int> Loops{0};

 protected:
  int Run() override {
    while (!ShouldTerminate()) {
      ++Loops;
      Sleep(1);
    }
    return 17;
  }
};

class TQuick : public TThread {
 protected:
  int Run() override { return 5; }
};
}  // namespace

TEST(Thread, RunsUntilAskedToTerminateAndReportsItsStatus) {
  TCounter t;
  EXPECT_EQ(t.GetStatus(), TThread::Created);
  ASSERT_NE(t.Start(), nullptr);
  EXPECT_EQ(t.Start(), nullptr);  // a second start is refused
  EXPECT_EQ(t.GetStatus(), TThread::Running);
  EXPECT_EQ(t.WaitForExit(50), DWORD(WAIT_TIMEOUT));

  ASSERT_NE(t.Suspend(), DWORD(-1));
  EXPECT_EQ(t.GetStatus(), TThread::Suspended);
  // A running thread would add several loops in the 30 ms below, so an unchanged count shows it is
  // really stopped.
  int frozen = t.Loops;
  Sleep(30);
  EXPECT_EQ(t.Loops, frozen);
  t.Resume();
  EXPECT_EQ(t.GetStatus(), TThread::Running);

  EXPECT_EQ(t.TerminateAndWait(5000), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(t.GetStatus(), TThread::Finished);
  EXPECT_EQ(t.GetExitCode(), 17);
  EXPECT_GT(t.Loops, 0);
}

TEST(Thread, StatusTurnsFinishedWhenRunReturnsByItself) {
  TQuick t;
  t.Start();
  EXPECT_EQ(t.WaitForExit(5000), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(t.GetStatus(), TThread::Finished);
  EXPECT_EQ(t.GetExitCode(), 5);
}
