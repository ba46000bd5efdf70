// The library's waits: the message pump leaves a quit to the thread's own
// loop, a pumping wait serves what other threads send, the view table's
// pumping lock hands over without losing a waiter, and the queue refuses
// pushes once closed and gives a waiting caller's record back.
#include "CommandWait.h"
#include "PumpMessages.h"
#include "PumpingLock.h"
#include "VisStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// A message-only window on the calling thread that answers WM_USER with 42.
HWND answeringWindow() {
  static const char* kClass = "ViscoreWaitTestWindow";
  WNDCLASSA wc = {};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_USER ? 42 : DefWindowProcA(h, m, w, l);
  };
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);
  return CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                         nullptr);
}

}  // namespace

TEST(PumpMessages, LeavesTheQuitToTheThreadsOwnLoop) {
  std::thread([] {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread gets its queue
    PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
    PostQuitMessage(7);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 1, 0, 0);
    EXPECT_FALSE(PumpMessages());
    // The quit is still there for the thread's loop, with its code.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_TRUE(PumpMessages());
  }).join();
}

TEST(WaitPumping, ServesSentMessagesUntilTheHandleAndAfterAQuit) {
  for (bool quitFirst : {false, true}) {
    SCOPED_TRACE(quitFirst ? "after a quit" : "plain");
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::promise<HWND> window;
    std::thread waiter([&] {
      HWND h = answeringWindow();
      if (quitFirst) PostQuitMessage(3);
      window.set_value(h);
      EXPECT_EQ(WaitPumping(1, &done, 10000), WAIT_OBJECT_0);
      MSG msg;
      EXPECT_EQ(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE, quitFirst);
      DestroyWindow(h);
    });
    HWND h = window.get_future().get();
    ASSERT_TRUE(h);
    // The waiter answers while it waits; a wait that did not pump would hang here.
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(h, WM_USER, 0, 0, SMTO_NORMAL, 5000, &answer));
    EXPECT_EQ(answer, 42u);
    SetEvent(done);
    waiter.join();
    CloseHandle(done);
  }
  HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitPumping(1, &never, 20), DWORD(WAIT_TIMEOUT));
  CloseHandle(never);
}

TEST(PumpingLock, ManyThreadsLoseNoWakeUpAndExcludeEachOther) {
  PumpingLock lock;
  int counter = 0;  // guarded by the lock
  std::atomic<int> inside{0}, overlaps{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        if (t % 2)
          lock.LockPumping();
        else
          lock.Lock();
        lock.Lock();  // recursive
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++counter;
        inside.fetch_sub(1);
        lock.Unlock();
        lock.Unlock();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 6 * 3000);
  EXPECT_EQ(overlaps.load(), 0);
}

TEST(PumpingLock, APumpingWaiterAnswersTheHolder) {
  PumpingLock lock;
  std::promise<HWND> window;
  std::atomic<bool> got{false};
  lock.Lock();
  std::thread waiter([&] {
    HWND h = answeringWindow();
    window.set_value(h);
    lock.LockPumping();
    got = true;
    lock.Unlock();
    DestroyWindow(h);
  });
  HWND h = window.get_future().get();
  // The waiter answers whether the message finds it in its wait or just before.
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(h, WM_USER, 0, 0, SMTO_NORMAL, 5000, &answer));
  EXPECT_EQ(answer, 42u);
  EXPECT_FALSE(got.load());
  lock.Unlock();
  waiter.join();
  EXPECT_TRUE(got.load());
}

TEST(CommandDone, WaitEndsOnFinishOnStopOrAfterItsTime) {
  {
    CommandDone done;
    std::thread finisher([&] { done.Finish(true); });
    EXPECT_TRUE(done.WaitFor(nullptr, 10000));
    EXPECT_TRUE(done.Ok());
    finisher.join();
  }
  {
    CommandDone done;
    HANDLE stop = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_FALSE(done.WaitFor(stop, 10000));
    EXPECT_FALSE(done.IsDone());
    CloseHandle(stop);
  }
  {
    CommandDone done;
    EXPECT_FALSE(done.WaitFor(nullptr, 30));
  }
}

TEST(VisStack, ClosedQueueRefusesPushesAndWithdrawGivesARecordBack) {
  k_VisStack stack(8);
  auto pushResolution = [&](CommandDone* done) {
    auto* r = new t_cmdSetResolution;
    r->done = done;
    t_stackobject s;
    s.pObject = r;
    s.code = CMD_SETRESOLUTION;
    return stack.Push(s) ? r : (delete r, nullptr);
  };
  CommandDone first, second;
  t_cmdSetResolution* a = pushResolution(&first);
  t_cmdSetResolution* b = pushResolution(&second);
  ASSERT_TRUE(a && b);
  // Withdrawn: the caller has it back, and the worker passes over its slot.
  EXPECT_FALSE(stack.Withdraw(a, &second));  // another caller's done: not this record
  ASSERT_TRUE(stack.Withdraw(a, &first));
  delete a;
  t_stackobject out;
  ASSERT_TRUE(stack.Pop(out));
  EXPECT_EQ(out.code, 0u);
  delete out.pObject;
  ASSERT_TRUE(stack.Pop(out));
  EXPECT_EQ(out.pObject, b);
  delete b;

  // Closing fails the waiting callers still queued, and no push gets in after it.
  CommandDone queued;
  ASSERT_TRUE(pushResolution(&queued));
  stack.Close();
  EXPECT_TRUE(queued.IsDone());
  EXPECT_FALSE(queued.Ok());
  EXPECT_TRUE(stack.IsClosed());
  CommandDone late;
  EXPECT_EQ(pushResolution(&late), nullptr);
  EXPECT_FALSE(late.IsDone());
}
