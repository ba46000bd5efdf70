// The command ring under many producers, clearing with waiting callers, the
// STACK and function traces, and the wrap-safe refresh rule.
#include "CommandWait.h"
#include "LibrarySettings.h"
#include "MeasAppList.h"
#include "PlotraManager.h"
#include "TraceLog.h"
#include "VisStack.h"

#include <testing/Golden.h>
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

// Global, so it carries over from test to test: a test that reads it sets it to 0 first.
extern std::atomic<int> g_releasedLists;

namespace {

// The code must fit the record's real type, because both go to ReleaseCommandRecord together and
// the tests cast pObject back on the strength of it.
t_stackobject item(uint32_t code, t_command* record) {
  t_stackobject s;
  s.pObject = record;
  s.code = code;
  return s;
}

// The period serves here as a serial number, by which a test recognises the record once it is
// popped.
t_command* resolutionRecord(int32_t id) {
  auto* r = new t_cmdSetResolution;
  r->period = id;
  return r;
}

std::string readText(const std::string& path) {
  // Binary mode keeps each CR LF as written; text mode would turn it into a bare LF and the
  // byte-for-byte comparisons would fail.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces every digit of the "hh:mm:ss.mmm" stamps by '#', so records can be
// compared byte for byte apart from the time.
std::string maskClock(const std::string& text) {
  return std::regex_replace(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}"),
                            "##:##:##.###");
}

// The log path and both trace switches are global, so they are set before each test and the
// switches go off again afterwards, even when an assertion ended the test early.
struct LogFixture : ::testing::Test {
  void SetUp() override {
    folder = testing_paths::scratchFolder("viscore_queue_log");
    LogPath = folder + "\\plotra.log";
    TraceStack = false;
    TraceFunctions = false;
  }
  void TearDown() override {
    TraceStack = false;
    TraceFunctions = false;
  }
  std::string folder;
};

}  // namespace

TEST(VisStack, FullRingRefusesAndWrapsToSlotZero) {
  k_VisStack stack(200);
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(stack.Push(item(CMD_SETRESOLUTION, resolutionRecord(i))));
  t_command* extra = resolutionRecord(999);
  // A refused push leaves the record with the caller, which is why the same pointer can be pushed
  // again below.
  EXPECT_FALSE(stack.Push(item(CMD_SETRESOLUTION, extra)));
  EXPECT_EQ(stack.FillPos(), 0);

  t_stackobject out;
  ASSERT_TRUE(stack.Pop(out));
  EXPECT_EQ(static_cast<t_cmdSetResolution*>(out.pObject)->period, 0);
  ReleaseCommandRecord(out.code, out.pObject);
  ASSERT_TRUE(stack.Push(item(CMD_SETRESOLUTION, extra)));  // lands in slot 0 again
  EXPECT_EQ(stack.FillPos(), 1);

  int popped = 0;
  while (stack.Pop(out)) {
    ReleaseCommandRecord(out.code, out.pObject);
    ++popped;
  }
  EXPECT_EQ(popped, 200);
  EXPECT_EQ(stack.FillPos(), 1);
  // One pop before the loop and 200 in it make 201, and 201 modulo 200 is slot 1. Both positions
  // were also equal when the ring was full, so equality alone does not mean empty.
  EXPECT_EQ(stack.FreePos(), 1);
  EXPECT_FALSE(stack.Pop(out));
}

TEST(VisStack, ManyPushersLoseNothingAndDeliverEachOnce) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  k_VisStack stack(200);
  std::vector<std::atomic<int>> seen(kThreads * kPerThread);
  std::atomic<bool> producersDone{false};

  std::thread consumer([&] {
    t_stackobject out;
    for (;;) {
      if (stack.Pop(out)) {
        ++seen[static_cast<t_cmdSetResolution*>(out.pObject)->period];
        ReleaseCommandRecord(out.code, out.pObject);
      } else if (producersDone) {
        if (!stack.Pop(out)) break;
        ++seen[static_cast<t_cmdSetResolution*>(out.pObject)->period];
        ReleaseCommandRecord(out.code, out.pObject);
      }
    }
  });
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Gives each record an index of its own in seen: thread 3, i 5 gives 6005. The 16000
        // records far exceed the 200 slots, so a producer that meets a full ring retries with the
        // same record.
        t_command* r = resolutionRecord(t * kPerThread + i);
        while (!stack.Push(item(CMD_SETRESOLUTION, r))) std::this_thread::yield();
      }
    });
  }
  for (auto& p : producers) p.join();
  // Set only after every producer has been joined; earlier, the consumer could leave while records
  // were still to come.
  producersDone = true;
  consumer.join();

  int missing = 0, doubled = 0;
  for (auto& s : seen) {
    missing += s == 0;
    doubled += s > 1;
  }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(doubled, 0);
}

TEST(VisStack, ClearReleasesWaitingCallerWithFailureAndFreesRecords) {
  k_VisStack stack(200);
  g_releasedLists = 0;

  // A caller that waits on a create record that the worker never reaches.
  std::promise<void> pushed;
  auto waiter = std::async(std::launch::async, [&] {
    auto* r = new t_cmdCreate;
    r->measApps = NewMeasAppList(2);
    CommandDone done;
    r->done = &done;
    EXPECT_TRUE(stack.Push(item(CMD_CREATE, r)));
    pushed.set_value();
    return done.Wait();
  });
  // Without this wait Clear could run before the create record is in the ring, and nothing would
  // then release the caller.
  pushed.get_future().wait();
  auto* value = new t_cmdSetValue;
  value->value = new uint8_t[5]();
  ASSERT_TRUE(stack.Push(item(CMD_SETVALUE, value)));

  EXPECT_TRUE(stack.Clear());
  ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(waiter.get());
  // Only the create record carries a list; the value record adds nothing to the count.
  EXPECT_EQ(g_releasedLists, 1);
  EXPECT_EQ(stack.FillPos(), 0);
  EXPECT_EQ(stack.FreePos(), 0);
  t_stackobject out;
  EXPECT_FALSE(stack.Pop(out));
}

TEST(VisStack, DestructionReleasesPendingRecordsAndWaiters) {
  g_releasedLists = 0;
  // Declared outside the inner scope because the ring's destructor still signals it through the
  // first record.
  CommandDone done;
  {
    k_VisStack stack(200);
    for (int i = 0; i < 3; ++i) {
      auto* r = new t_cmdAddMeasApp;
      r->measApps = NewMeasAppList(1);
      if (i == 0) r->done = &done;
      ASSERT_TRUE(stack.Push(item(CMD_ADDMEASAPP, r)));
    }
  }
  EXPECT_EQ(g_releasedLists, 3);
  // Checked before Wait, which is then known to have a result to return.
  EXPECT_TRUE(done.IsDone());
  EXPECT_FALSE(done.Wait());
}

// Elapsed time is now minus last in unsigned 32-bit arithmetic: 0x2E7 - 0xFFFFFF00 gives 0x3E7,
// which is 999, and one tick more gives 1000 and is due. Comparing the two ticks directly would
// fail here, as now is the smaller number.
TEST(RefreshRule, SurvivesTickWrap) {
  struct Case {
    uint32_t last, now;
    int32_t period;
    bool due;
  } cases[] = {
      {0, 999, 1000, false},
      {0, 1000, 1000, true},
      {0xFFFFFF00u, 0x000002E7u, 1000, false},  // 999 ms across the wrap
      {0xFFFFFF00u, 0x000002E8u, 1000, true},   // 1000 ms across the wrap
      {0xFFFFFFF0u, 0xFFFFFFF0u, 0, true},      // period 0: every pass
      {5, 5, -1, false},                        // -1: never
      {0, 0xFFFFFFFFu, -1, false},
  };
  // In the last case the elapsed time is 0xFFFFFFFF, the same bits as period -1, so a plain
  // unsigned comparison would call it due.
  for (const Case& c : cases)
    EXPECT_EQ(k_PlotraManager::IsRefreshDue(c.last, c.now, c.period), c.due)
        << c.last << " -> " << c.now << " period " << c.period;
}

TEST_F(LogFixture, StackTraceRecordsByteForByte) {
  TraceStack = true;
  k_VisStack stack(200);
  t_stackobject out;
  EXPECT_FALSE(stack.Pop(out));  // an empty pop writes nothing
  // The trace shows the positions after each step: FillPos is already 1 in the push record, and
  // FreePos is 1 in the pop record.
  ASSERT_TRUE(stack.Push(item(CMD_SETRESOLUTION, resolutionRecord(1))));
  ASSERT_TRUE(stack.Pop(out));
  ReleaseCommandRecord(out.code, out.pObject);

  EXPECT_EQ(maskClock(readText(LogPath)),
            "\r\n***** ##:##:##.###: Stack Push\r\nFreePos: 0\r\nFillPos: 1\r\n"
            "\r\nPop Start\r\n"
            "***** ##:##:##.###: Stack Pop\r\nFreePos: 1\r\nFillPos: 1\r\n");
}

TEST_F(LogFixture, WriteLogRecords) {
  // Tracing off: true, and the file is not touched.
  EXPECT_TRUE(WriteLog(LOG_PLAIN, "", "msg", 0));
  EXPECT_EQ(GetFileAttributesA(LogPath.c_str()), INVALID_FILE_ATTRIBUTES);

  TraceFunctions = true;
  EXPECT_TRUE(WriteLog(LOG_PLAIN, "", "msg", 0));
  EXPECT_TRUE(WriteLog(LOG_BEGIN, "X", nullptr, 7));
  // The percent signs must reach the file unchanged, so the message may not be used as a format
  // string. Handle 0 writes no VisHandle line, unlike the 7 above.
  EXPECT_TRUE(WriteLog(LOG_END, "k_VisBaseObject::SetNewData", "100% %s %n", 0));
  EXPECT_TRUE(WriteLog(5, nullptr, "plain", 0));
  EXPECT_EQ(maskClock(readText(LogPath)),
            "\r\n \r\nmsg"
            "\r\n***** ##:##:##.###: BEGIN X\r\nVisHandle: 7"
            "\r\n***** ##:##:##.###: END k_VisBaseObject::SetNewData\r\n100% %s %n"
            "\r\nplain");

  // A name longer than the first-line buffer is cut, not overrun.
  std::string longName(2000, 'n');
  EXPECT_TRUE(WriteLog(LOG_BEGIN, longName.c_str(), nullptr, 0));

  // The folder does not exist, so the file cannot be opened and the call reports false.
  LogPath = folder + "\\missing\\plotra.log";
  EXPECT_FALSE(WriteLog(LOG_PLAIN, "a", "b", 0));
}
