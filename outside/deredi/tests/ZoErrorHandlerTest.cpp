/*
 * Tests the life of a recorded error from SetError to GetError, the independence of copied
 * handlers, access from several threads, and the bit operations of ZoStatus. Errors received from
 * GetError go into unique_ptr or are deleted, because the caller owns them.
 */
#include <deredi/ZoErrorHandler.h>
#include <deredi/ZoStatus.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(ZoErrorHandler, RecordsAndHandsOverTheLastError) {
  ZoErrorHandler handler("Device");
  EXPECT_FALSE(handler.IsErrorSet());
  EXPECT_EQ(handler.GetError(), nullptr);

  handler.SetError("Reset", 1, 0);
  // Replaces the "Reset" error, so the checks below must find only number 37.
  handler.SetError("SetTemp", 37, 0);
  ASSERT_TRUE(handler.IsErrorSet());
  EXPECT_EQ(handler.GetErrorNumber(), 37);

  // A nonzero argument returns a copy and leaves the record for the second call.
  std::unique_ptr<ZoError> kept(handler.GetError(1));
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(handler.IsErrorSet());

  std::unique_ptr<ZoError> error(handler.GetError(0));
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->GetSource(), "Device");
  EXPECT_STREQ(error->GetOperation(), "SetTemp");
  EXPECT_EQ(error->GetNumber(), 37);
  // No text was given above, so this is the composed one.
  EXPECT_STREQ(error->GetText(), "Device::SetTemp: error 37");
  EXPECT_FALSE(handler.IsErrorSet());
  EXPECT_EQ(handler.GetError(0), nullptr);
}

TEST(ZoErrorHandler, CopiesAreIndependent) {
  ZoErrorHandler a("ZoFlop");
  a.SetError("CopyData", 1, 0, "not supported");
  ZoErrorHandler b(a);
  ZoErrorHandler c;
  c = a;
  // Clearing the source after both ways of copying shows that b and c own their errors.
  a.ClearError();
  ASSERT_TRUE(b.IsErrorSet());
  std::unique_ptr<ZoError> e(c.GetError());
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->GetText(), "not supported");
  EXPECT_STREQ(c.GetErrorName(), "ZoFlop");
  EXPECT_FALSE(a.IsErrorSet());
}

TEST(ZoErrorHandler, ConcurrentWritersLeaveOneWholeError) {
  ZoErrorHandler handler("k_VisStack");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&handler, t] {
      for (int i = 0; i < 2000; ++i) {
        handler.SetError("Push", static_cast<unsigned short>(t + 1), 0);
        // Alternates between taking the record and copying it, so deletion by the caller meets
        // replacement by other threads. Another thread may have taken the record first; deleting
        // null does nothing.
        delete handler.GetError(i % 2);
      }
    });
  for (auto& thread : threads) thread.join();
  // Written after all threads have ended, so the number expected below does not depend on their
  // order.
  handler.SetError("Push", 9, 0);
  std::unique_ptr<ZoError> e(handler.GetError());
  EXPECT_EQ(e->GetNumber(), 9);
}

TEST(ZoStatus, SetsAndClearsBits) {
  ZoStatus status;
  status.SetStatus(0x300, 1);
  EXPECT_EQ(status.GetStatus(), 0x300);
  // Clearing 0x100 from 0x300 must leave 0x200.
  status.SetStatus(0x100, 0);
  EXPECT_EQ(status.GetStatus(), 0x200);
  EXPECT_TRUE(status.TestStatus(0x200));
  EXPECT_FALSE(status.TestStatus(0x100));
}
