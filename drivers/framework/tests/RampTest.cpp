// Software ramp, time base and interpolation.
#include <atomic>
#include <cmath>
#include <thread>

#include "FrameworkFixture.h"

using namespace fwtest;

namespace {
// Fills a zeroed segment, so fields not set here, such as valid, start at 0. A rate or duration
// passed as 0 is left for DevSetRampParms to work out from the other values.
RampSegment Segment(uint32_t kind, float start, float end, float duration, float rate,
                    int interval = 1000) {
  RampSegment s{};
  s.start = start;
  s.end = end;
  s.duration = duration;
  s.rate = rate;
  s.flags = kind;
  s.stepInterval = interval;
  return s;
}
}  // namespace

TEST_F(FrameworkTest, RampSegmentsAreCompletedOrRefused) {
  struct Case {
    RampSegment in;
    bool accepted;
    float duration, rate;
    uint32_t endBits;
  };
  // The missing one of duration and rate is derived: 0 to 10 in 10 gives rate 1, and 10 to 0 at -2
  // gives duration 5. A rate of +2 on that falling ramp leads away from its end and is refused, as
  // is rate 4 where 1 to 2 in 3 needs 1/3. Logarithmic rates count decades: 0.1 to 100 is three
  // decades, over 30 that is 0.1.
  const Case cases[] = {
      {Segment(kRampLinear, 0, 10, 10, 0), true, 10, 1, 0x03000000},
      {Segment(kRampLinear, 10, 0, 0, 2), false, 0, 0, 0},
      {Segment(kRampLinear, 10, 0, 0, -2), true, 5, -2, 0x03000000},
      {Segment(kRampLogarithmic, 0.1f, 100, 30, 0), true, 30, 0.1f, 0x03000000},
      {Segment(kRampLinear, 5, 5, 0, 0), true, 0, 0, 0x01000000},
      {Segment(kRampLinear, 1, 2, 3, 4), false, 0, 0, 0},
      {Segment(0x30000000, 1, 2, 3, 0), false, 0, 0, 0},
      {Segment(kRampLogarithmic, 0, 100, 30, 0), false, 0, 0, 0},    // log of 0
      {Segment(kRampLogarithmic, -1, 10, 0, 0.5f), false, 0, 0, 0},  // would send NaN
  };
  ASSERT_TRUE(Open());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.flags + c.in.start + c.in.end);
    EXPECT_EQ(DevSetRampParms(handle, &c.in, 3), c.accepted);
    RampSegment out{};
    // Reading back succeeds for a refused segment too; only valid tells. All cases share slot 3,
    // so a refusal must also invalidate what an accepted case left there.
    ASSERT_TRUE(DevGetRampParms(handle, &out, 3));
    EXPECT_EQ(out.valid, c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_NEAR(out.duration, c.duration, 1e-4);
      EXPECT_NEAR(out.rate, c.rate, 1e-4);
      EXPECT_EQ(out.flags & 0x0F000000, c.endBits);
    }
  }
  RampSegment s = Segment(kRampLinear, 0, 1, 1, 0);
  // Slot numbers start at 1, and 21 is already out of range.
  EXPECT_FALSE(DevSetRampParms(handle, &s, 0));
  EXPECT_FALSE(DevSetRampParms(handle, &s, 21));
  EXPECT_FALSE(DevInitRamp(handle, 4));  // not valid
}

TEST_F(FrameworkTest, RampSendsStepsUntilItsEndValue) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  RampSegment s = Segment(kRampLinear, 0, 1, 0.5f, 0, 100);
  ASSERT_TRUE(DevSetRampParms(handle, &s, 1));
  ASSERT_TRUE(DevInitRamp(handle, 1));
  EXPECT_FALSE(DevSetRampParms(handle, &s, 1));  // selected
  // DevExecuteRamp returns only when the ramp has ended, so the ticks around it measure the 0.5 s
  // run. The lower bound of 450 ms allows for the coarse tick count.
  DWORD start = GetTickCount();
  EXPECT_TRUE(DevExecuteRamp(handle));
  DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 450u);
  EXPECT_LT(took, 10000u);  // it ends; generous for a loaded machine
  ASSERT_GE(d->rampValues.size(), 4u);
  EXPECT_EQ(d->rampValues.front(), 0.0f);
  EXPECT_EQ(d->rampValues.back(), 1.0f);
  // Strictly rising also means that no value, the end value included, is sent twice.
  for (size_t i = 1; i < d->rampValues.size(); ++i)
    EXPECT_GT(d->rampValues[i], d->rampValues[i - 1]);
  EXPECT_EQ(DevGetState(handle) & 0x28000000, 0u);
  EXPECT_FALSE(DevExecuteRamp(handle));  // deselected at its end
}

TEST_F(FrameworkTest, BreakStopsARunningRamp) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  RampSegment s = Segment(kRampLinear, 0, 100, 100, 0, 50);
  ASSERT_TRUE(DevSetRampParms(handle, &s, 2));
  ASSERT_TRUE(DevInitRamp(handle, 2));
  bool result = false;
  // The ramp blocks its caller, so it needs its own thread for the break to come from this one.
  // The thread writes result, which may be read only after the join.
  std::thread runner([&] { result = DevExecuteRamp(handle); });
  while (!(DevGetState(handle) & 0x20000000)) Sleep(1);
  // At 1 per second the ramp is near 0.2 after this pause, far below the 10 checked at the end.
  Sleep(200);
  EXPECT_TRUE(DevBreakExecute(handle));
  // Checked before the join: the break itself waits until the running bit is cleared.
  EXPECT_EQ(DevGetState(handle) & 0x20000000, 0u);
  runner.join();
  // A ramp that was broken off still counts as executed; false is for one that could not start.
  EXPECT_TRUE(result);
  EXPECT_LT(d->rampValues.back(), 10.0f);
}

// Two host threads released together start the one selected ramp: one runs it
// and the other is refused, round after round.
TEST_F(FrameworkTest, OfTwoRampStartsAtOnceOneRunsAndOneIsRefused) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  RampSegment hold = Segment(kRampLinear, 7, 7, 0.005f, 0, 1);  // 5 ms, one value
  ASSERT_TRUE(DevSetRampParms(handle, &hold, 1));
  constexpr int kRounds = 250;
  // The counters are never reset, so no thread can miss a reset: round r is complete at 2 * (r +
  // 1), which is 2 for round 0 and 500 for round 249.
  std::atomic<int> round{-1}, arrived{0}, done{0};
  BOOL results[2][kRounds] = {};
  auto starter = [&](int who) {
    for (int r = 0; r < kRounds; ++r) {
      while (round.load() < r) std::this_thread::yield();
      // Second meeting point: both threads have seen the round before either starts the ramp,
      // which brings the two calls close together.
      arrived.fetch_add(1);
      while (arrived.load() < 2 * (r + 1)) std::this_thread::yield();
      results[who][r] = DevExecuteRamp(handle);
      done.fetch_add(1);
    }
  };
  std::thread a(starter, 0), b(starter, 1);
  for (int r = 0; r < kRounds; ++r) {
    // The ramp is deselected at its end, so each round selects it again before the threads are
    // released. A failure is only recorded, because leaving the test here would destroy threads
    // that are still joinable.
    if (!DevInitRamp(handle, 1)) ADD_FAILURE() << "round " << r << ": not selected";
    round = r;
    while (done.load() < 2 * (r + 1)) std::this_thread::yield();
  }
  a.join();
  b.join();
  int bothRan = 0, noneRan = 0;
  for (int r = 0; r < kRounds; ++r) {
    bothRan += results[0][r] && results[1][r];
    noneRan += !results[0][r] && !results[1][r];
  }
  EXPECT_EQ(bothRan, 0);
  EXPECT_EQ(noneRan, 0);
  EXPECT_EQ(d->rampValues.size(), static_cast<size_t>(kRounds));  // one run a round
  EXPECT_EQ(DevGetState(handle) & 0x28000000, 0u);
}

TEST_F(FrameworkTest, BreakWaitGivesUpWhenTheWaiterNeverEnds) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  EXPECT_TRUE(DevBreakWait(handle));  // nothing waits
  // The flag plays a waiter that never finishes, so the break has to give up after its 300 ms.
  d->SetWaitFlag(true);
  d->SetBreakTimeout(300);
  DWORD start = GetTickCount();
  EXPECT_FALSE(DevBreakWait(handle));
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_TRUE(d->WaitBreakRequested());

  // This waiter obeys: it clears the flag 50 ms after it sees the request, well within the 5000 ms
  // limit set below.
  std::thread waiter([&] {
    while (!d->WaitBreakRequested()) Sleep(1);
    Sleep(50);
    d->SetWaitFlag(false);
  });
  d->SetBreakTimeout(5000);
  EXPECT_TRUE(DevBreakWait(handle));
  waiter.join();
}

TEST(Interpolation, TableIsZeroBelowAndHoldsItsLastPoint) {
  const float x[] = {0, 10};
  const float y[] = {5, 15};
  struct Case {
    float v, expected;
  };
  // Below the first point the result is 0, not the first y of 5; above the last it stays at 15.
  // Between them it is linear: 5 lies halfway, giving 10.
  const Case cases[] = {{-1, 0}, {0, 5}, {5, 10}, {10, 15}, {20, 15}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(DevBase::InterpolateTable(x, y, 2, c.v), c.expected) << c.v;
  EXPECT_EQ(DevBase::InterpolateTable(x, y, 2, NAN), 0.0f);
}

TEST_F(FrameworkTest, OffsetTablesCorrectTemperatures) {
  builder.options(kOptionLowerOffsetTable | kOptionUpperOffsetTable);
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  // A table of one point works only near its temperature: 293.25 is 0.1 away and gets the whole
  // 0.5, while 293.5 is 0.35 away and comes back unchanged.
  descriptor->lowerCount = 1;
  descriptor->lowerTemps[0] = 293.15f;
  descriptor->lowerOffsets[0] = 0.5f;
  descriptor->upperCount = 3;
  // Deliberately out of order: 325 must still find its neighbours 300 and 350, whose offsets 0 and
  // 2 give 1, hence 326.
  const float temps[] = {400, 300, 350};
  const float offsets[] = {4, 0, 2};
  for (int i = 0; i < 3; ++i) {
    descriptor->upperTemps[i] = temps[i];
    descriptor->upperOffsets[i] = offsets[i];
  }
  EXPECT_NEAR(d->InterpolateOffset(293.25f, 'L'), 293.75f, 1e-4);
  EXPECT_FLOAT_EQ(d->InterpolateOffset(293.5f, 'l'), 293.5f);
  EXPECT_FLOAT_EQ(d->InterpolateOffset(325, 'U'), 326);
  EXPECT_FLOAT_EQ(d->InterpolateOffset(350, 'u'), 352);
  EXPECT_FLOAT_EQ(d->InterpolateOffset(450, 'U'), 450);  // outside the table
  EXPECT_FLOAT_EQ(d->InterpolateOffset(325, 'X'), 325);
  descriptor->upperCount = 1000;  // a bad count reads no further than the table
  EXPECT_FLOAT_EQ(d->InterpolateOffset(450, 'U'), 450);
}

TEST_F(FrameworkTest, TimeBaseCountsFromReset) {
  ASSERT_TRUE(Open());
  // Sleeps past the 0.1 s mark, so a reading below it after the reset can only come from the
  // reset.
  Sleep(120);
  float t = 0;
  EXPECT_TRUE(DevGetTime(handle, &t));
  EXPECT_GE(t, 0.1f);
  EXPECT_TRUE(DevResetTime(handle));
  EXPECT_TRUE(DevGetTime(handle, &t));
  EXPECT_LT(t, 0.1f);
}
