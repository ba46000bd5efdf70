// The worker of the real Plotra.dll driven through its manager, with a test
// view kind registered here: commands per pass, refresh by period, layout
// dialog polling, creation of unknown kinds, clearing with waiting callers,
// and a failure box on the worker that does not hold up waiting callers.
#include "LayoutDialogs.h"
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "ViewFactory.h"
#include "ViewTable.h"
#include "VisBaseObject.h"

#include <owl/except.h>
#include <owl/printer.h>

#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

namespace {

constexpr uint16_t kTestKind = 8;  // a type bit whose product view is not linked here
constexpr uint16_t kBlockCode = 7001;
constexpr uint16_t kRecordCode = 7002;

struct Frame : TVisualObjekt {};  // a frame without a window is enough for the worker

std::atomic<int> g_passes{0};
std::atomic<bool> g_blocked{false};  // the worker sits in a blocking command
HANDLE g_release = nullptr;

class TestView : public k_VisBaseObject {
 public:
  using k_VisBaseObject::k_VisBaseObject;
  static k_VisBaseObject* Make(uint16_t* apps, TWindow* parent, ViewMenuCallback cb, uint16_t h,
                               const char* cap) {
    auto* v = new TestView(apps, parent, cb, h, cap);
    v->m_pVisObjekt = &v->frame;
    v->m_nStatus = 1;
    v->caption = cap;
    return v;
  }
  bool ReconnectData() override {
    ++reconnects;
    ++g_passes;
    return k_VisBaseObject::ReconnectData();
  }
  bool SetValue(uint16_t code, void* data, uint32_t size) override {
    if (code == kBlockCode) {
      passOfValue.push_back(g_passes.load());
      g_blocked = true;
      WaitForSingleObject(g_release, 10000);
      g_blocked = false;
    }
    if (code == kRecordCode) passOfValue.push_back(g_passes.load());
    delete[] static_cast<uint8_t*>(data);  // the value block belongs to the view
    return true;
  }
  bool UpdateVisObj() override {
    ++updates;
    return true;
  }
  Frame frame;
  std::string caption;
  std::atomic<int> reconnects{0};
  std::atomic<int> updates{0};
  std::vector<int> passOfValue;
};

TestView* viewOf(uint16_t h) {
  ViewTableLock lock;
  return static_cast<TestView*>(ViewTable::Instance().View(h));
}

uint16_t createView(uint16_t type = kTestKind, const char* title = "t") {
  uint16_t h;
  {
    ViewTableLock lock;
    h = ViewTable::Instance().Reserve(type);
  }
  auto* r = new t_cmdCreate;
  r->handle = h;
  r->type = type;
  r->title = title;
  r->measApps = new uint16_t[1]{0};
  Manager->Submit(CMD_CREATE, r, true);
  if (!viewOf(h)) {
    ViewTableLock lock;
    ViewTable::Instance().Entry(h).type = 0;
    return 0;
  }
  return h;
}

bool run(uint16_t h) {
  auto* r = new t_cmdExecute;
  r->handle = h;
  r->show = 1;
  return Manager->Submit(CMD_EXECUTE, r, true);
}

bool setValue(uint16_t h, uint16_t code, bool wait) {
  auto* r = new t_cmdSetValue;
  r->handle = h;
  r->code = code;
  return Manager->Submit(CMD_SETVALUE, r, wait);
}

bool setPeriod(uint16_t h, int32_t period) {
  auto* r = new t_cmdSetResolution;
  r->handle = h;
  r->period = period;
  return Manager->Submit(CMD_SETRESOLUTION, r, true);
}

// Waits for a condition with a generous bound: a loaded machine only delays the worker.
template <typename Pred>
bool waitUntil(Pred pred, DWORD boundMs = 30000) {
  const ULONGLONG end = GetTickCount64() + boundMs;
  while (!pred()) {
    if (GetTickCount64() > end) return false;
    Sleep(2);
  }
  return true;
}

void waitPasses(int n) {
  int target = g_passes + n;
  waitUntil([&] { return g_passes >= target; });
}

struct WorkerTest : ::testing::Test {
  static void SetUpTestSuite() {
    RegisterViewKind(kTestKind, &TestView::Make);
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  void TearDown() override {
    for (uint16_t h = 1; h < kViewTableSize; ++h) Manager->Close(h);
  }
};

// Fake layout dialog: slot 3 opens, the test decides when it ends.
std::atomic<int> g_dialogState{-1};
std::atomic<int> g_dialogTaken{0};
uint16_t fakeRun(k_ZoVisDataFlop*, uint16_t*, int32_t) { return 3; }
int fakeIsFinished(uint16_t slot) { return slot == 3 ? g_dialogState.load() : -1; }
bool fakeGetData(uint16_t slot, k_ZoVisDataFlop*) {
  ++g_dialogTaken;
  return slot == 3;
}

}  // namespace

TEST_F(WorkerTest, AtMostSixCommandsPerPass) {
  uint16_t h = createView();
  ASSERT_NE(h, 0);
  ASSERT_TRUE(run(h));
  ASSERT_TRUE(setPeriod(h, 0));  // every pass refreshes: the refresh counts the passes
  waitPasses(3);                 // the queue is idle, so the blocking command opens a pass
  ResetEvent(g_release);
  ASSERT_TRUE(setValue(h, kBlockCode, false));
  ASSERT_TRUE(waitUntil([] { return g_blocked.load(); }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(setValue(h, kRecordCode, false));
  SetEvent(g_release);
  ASSERT_TRUE(setValue(h, 0, true));  // after all of them

  TestView* v = viewOf(h);
  // The blocking command and the first five share a pass; the other five follow in the next one.
  ASSERT_EQ(v->passOfValue.size(), 11u);
  std::vector<int> expected(11, v->passOfValue[0]);
  for (int i = 6; i < 11; ++i) expected[i] = v->passOfValue[0] + 1;
  EXPECT_EQ(v->passOfValue, expected);
}

TEST_F(WorkerTest, RefreshFollowsPeriodAndOnlyShownViews) {
  uint16_t shown = createView(), hidden = createView(), stopped = createView();
  ASSERT_TRUE(shown && hidden && stopped);
  ASSERT_TRUE(run(shown));
  ASSERT_TRUE(run(stopped));
  ASSERT_TRUE(setPeriod(shown, 0));
  ASSERT_TRUE(setPeriod(hidden, 0));
  ASSERT_TRUE(setPeriod(stopped, -1));
  // -1 takes effect with the view's next refresh, which still runs: counted from after it.
  ASSERT_TRUE(waitUntil([&] { return viewOf(stopped)->GetResolution() == -1; }));
  waitPasses(1);
  viewOf(stopped)->reconnects = 0;
  int before = viewOf(shown)->reconnects;
  waitPasses(20);
  EXPECT_GE(viewOf(shown)->reconnects - before, 10);
  EXPECT_EQ(viewOf(hidden)->reconnects, 0);   // not yet shown: never refreshed
  EXPECT_EQ(viewOf(stopped)->reconnects, 0);  // period -1: never refreshed
}

TEST_F(WorkerTest, LayoutDialogIsPolledAndTakenOverOnOk) {
  SetLayoutDialogServices({fakeRun, fakeIsFinished, fakeGetData, nullptr, nullptr, nullptr});
  uint16_t h = createView();
  ASSERT_TRUE(run(h));
  ASSERT_TRUE(setPeriod(h, 0));
  TestView* v = viewOf(h);
  v->m_nDlgHandle = 3;  // as RunDialog leaves it
  int updates = v->updates;
  waitPasses(5);
  EXPECT_EQ(g_dialogTaken, 0);
  g_dialogState = 1;
  waitPasses(5);
  EXPECT_EQ(g_dialogTaken, 1);
  EXPECT_EQ(v->m_nDlgHandle, 0);
  EXPECT_FALSE(v->IsAuto());
  EXPECT_GT(v->updates, updates);  // the queued redraw ran
  SetLayoutDialogServices({});
}

TEST_F(WorkerTest, UnknownKindsBuildNothingAndCaptionsFollowTheType) {
  EXPECT_EQ(createView(3), 0);    // not a single bit
  EXPECT_EQ(createView(256), 0);  // a bit beyond the eight view kinds
  {
    ViewTableLock lock;
    EXPECT_FALSE(ViewTable::Instance().AnyInUse());
  }
  uint16_t h = createView(kTestKind, "abc");
  ASSERT_NE(h, 0);
  EXPECT_EQ(viewOf(h)->caption, "abc");
  EXPECT_EQ(ViewCaption(2, 5, nullptr), "Data Sheet 5");
  EXPECT_EQ(ViewCaption(2, 5, "abc"), "Data Sheet 5 : abc");
  EXPECT_EQ(ViewCaption(1, 5, "abc"), "Graph 5 : abc");
}

TEST_F(WorkerTest, EmptiedQueueReleasesWaitingCallers) {
  uint16_t h = createView();
  ASSERT_TRUE(run(h));
  ResetEvent(g_release);
  ASSERT_TRUE(setValue(h, kBlockCode, false));  // holds the worker
  ASSERT_TRUE(waitUntil([] { return g_blocked.load(); }));
  auto waiting = std::async(std::launch::async, [&] { return setValue(h, 0, true); });
  // What the manager does after the last close: the queue is emptied while
  // the caller still waits for its record; it returns with failure. Emptied
  // again until the caller's record was among what was cleared.
  ASSERT_TRUE(waitUntil([&] {
    Manager->Worker()->Stack().Clear();
    return waiting.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
  }));
  EXPECT_FALSE(waiting.get());
  SetEvent(g_release);
}

TEST_F(WorkerTest, FailureBoxOnWorkerDoesNotHoldWaitingCallers) {
  uint16_t h = createView();
  ASSERT_TRUE(run(h));
  // A printer that fails as one without a device does.
  struct FailingPrinter : TPrinter {
    bool Print(TWindow*, TPrintout&, bool) override { throw TXPrinter("No printer is installed."); }
  };
  static FailingPrinter printer;
  auto* print = new t_cmdPrint;
  print->handle = h;
  print->printer = &printer;
  ASSERT_TRUE(Manager->Submit(CMD_PRINT, print, false));
  HWND box = testing_ui::findWindow("Message", "#32770", 5000);
  ASSERT_NE(box, nullptr);
  // With the box still open, a waiting command completes.
  auto waiting = std::async(std::launch::async, [&] { return setValue(h, 0, true); });
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(IsWindow(box));
  testing_ui::MessageBoxWatcher boxes(IDOK);
  EXPECT_TRUE(testing_ui::waitForClose(box, 5000));
}
