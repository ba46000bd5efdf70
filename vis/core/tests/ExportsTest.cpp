// Plotra.dll driven as a host drives it: every export is looked up by name
// with GetProcAddress. The test registers its own view kinds (an information
// view with a window and a graph view with a descriptor) so that the views
// behind the handles are real objects on the worker thread.
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "ViewFactory.h"
#include "ViewTable.h"
#include "VisBaseObject.h"
#include "VisExports.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>
#include <owl/clipboard.h>
#include <owl/window.h>

#include <testing/MessageBoxWatcher.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A view kind has to be a single bit: 8 and 1 are accepted, while 3, with two bits set, creates no
// view.
constexpr uint16_t kInfo = 8;   // test view kind with a window after its first run
constexpr uint16_t kGraph = 1;  // test view kind with a graph descriptor
// This code and the next are handled by the test view itself. The view records any code it is
// given a value for, and delays its answer only for 7102.
constexpr uint16_t kRecordCode = 7100;
constexpr uint16_t kSlowGetCode = 7102;

// Loaded at the first call and not released, so the looked-up addresses stay valid until the
// process ends. A failed load is kept as null, which the suite's set-up checks.
HMODULE plotra() {
  static HMODULE module = LoadLibraryA("Plotra.dll");
  return module;
}

// A missing export is recorded as a failure but does not end the test; the caller then holds a
// null pointer.
template <typename F>
F lookup(const char* name) {
  FARPROC p = GetProcAddress(plotra(), name);
  EXPECT_NE(p, nullptr) << name;
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}
// The pointer type comes from the declaration in the header and the looked-up string from the same
// name, so the two cannot drift apart. It finds exports with plain names; a decorated one needs
// lookup directly.
#define EXPORT(name) lookup<decltype(&name)>(#name)

// Holds the view's window for the library. The pointer stays null until the view is shown for the
// first time, and for graph views it stays null throughout.
struct TestFrame : TVisualObjekt {
  TWindow* window = nullptr;
  TWindow* GetWindowPtr() override { return window; }
};

class TestView : public k_VisBaseObject {
 public:
  using k_VisBaseObject::k_VisBaseObject;
  // Both kinds start here. The base class is given a pointer to the frame inside the view itself,
  // so the frame lives exactly as long as the view.
  static TestView* make(uint16_t* apps, TWindow* parent, ViewMenuCallback cb, uint16_t h,
                        const char* cap) {
    auto* v = new TestView(apps, parent, cb, h, cap);
    v->m_pVisObjekt = &v->frame;
    v->m_nStatus = 1;
    return v;
  }
  static k_VisBaseObject* makeInfo(uint16_t* apps, TWindow* parent, ViewMenuCallback cb, uint16_t h,
                                   const char* cap) {
    return make(apps, parent, cb, h, cap);
  }
  static k_VisBaseObject* makeGraph(uint16_t* apps, TWindow* parent, ViewMenuCallback cb,
                                    uint16_t h, const char* cap) {
    TestView* v = make(apps, parent, cb, h, cap);
    auto* graph = new k_ZoGraphBeschFlop;
    // One curve is enough for the segment test, which looks at curve 0.
    graph->m_Curves.insert(k_Curve());
    // Both base pointers name the same graph; the destructor deletes it through the first one
    // only.
    v->m_pVisData = v->m_pVisDataRef = graph;
    return v;
  }
  // Windows lets only the thread that created a window destroy it, so a view that has been shown
  // must be deleted on the worker thread. The window goes first because its handle is read from
  // the TWindow object.
  ~TestView() override {
    if (frame.window) {
      DestroyWindow(frame.window->GetHandle());
      delete frame.window;
    }
    delete m_pVisData;
  }
  bool ShowVisObject(bool) override {
    // A message-only window: a real window of the worker thread that the
    // display server never sees, so fast create-and-close rounds stay cheap.
    if (!frame.window && !m_pVisData) {
      HWND hwnd = CreateWindowExA(0, "STATIC", "exports test view", WS_POPUP, 0, 0, 100, 100,
                                  HWND_MESSAGE, nullptr, nullptr, nullptr);
      if (hwnd) frame.window = new TWindow(hwnd);
    }
    return true;
  }
  // Counts every definition that gets as far as the view, whether or not there is a graph to copy
  // it into.
  bool CopyData(k_ZoVisDataFlop* descriptor) override {
    if (auto* graph = dynamic_cast<k_ZoGraphBeschFlop*>(m_pVisData)) *graph = *descriptor;
    ++definitionsTaken;
    return true;
  }
  // Takes over the data block and frees it. The block is one byte longer than size because of the
  // ending 0: "abc" with size 3 is recorded as four characters. Null data is recorded as an empty
  // string.
  bool SetValue(uint16_t code, void* data, uint32_t size) override {
    std::lock_guard<std::mutex> guard(lock);
    lastCode = code;
    lastValue.assign(static_cast<char*>(data), data ? size + 1 : 0);
    ++values;
    delete[] static_cast<uint8_t*>(data);
    return true;
  }
  // Fills the whole answer with 0x5A, so a test can look at the last byte to see that all of it
  // arrived.
  bool GetValue(uint16_t code, void* data, uint32_t size) override {
    if (code == kSlowGetCode) Sleep(150);
    memset(data, 0x5A, size);
    return true;
  }
  // Counts the request in place of opening a dialog, which would wait for a user.
  bool RunDialog(int page) override {
    ++dialogs;
    return true;
  }
  // With copyWorks off the clipboard is not touched at all.
  bool CopyToClipboard(TClipboard& clipboard) override {
    return copyWorks && clipboard.SetText("view picture");
  }

  TestFrame frame;
  // Held while a value is recorded, as that happens on another thread than the test's. The
  // counters are atomic and can be read without it.
  std::mutex lock;
  uint16_t lastCode = 0;
  std::string lastValue;
  std::atomic<int> values{0};
  std::atomic<int> dialogs{0};
  std::atomic<int> definitionsTaken{0};
  bool copyWorks = true;
};

// Runs `f` on the view of handle h while it cannot go away.
template <typename F>
void withView(uint16_t h, F f) {
  ViewAccess access(h);
  // On a closed handle this leaves withView without calling f, but the test that called it goes
  // on. The cast below holds because both registered kinds build a TestView.
  ASSERT_NE(access.View(), nullptr) << h;
  f(*static_cast<TestView*>(access.View()));
}

// The tests only compare its address.
int __cdecl hostCallback(void*, int, void*, unsigned) { return 0; }

struct PlotraExports : ::testing::Test {
  // The kinds must be known before the first view is created. If the library did not load, the
  // assertion returns before anything is registered.
  static void SetUpTestSuite() {
    ASSERT_NE(plotra(), nullptr);
    RegisterViewKind(kInfo, &TestView::makeInfo);
    RegisterViewKind(kGraph, &TestView::makeGraph);
  }
  void TearDown() override {
    auto close = EXPORT(VisClose);
    // Handle 0 stands for no view, so the loop starts at 1. Closing a free handle just gives
    // false. The tests that expect exact handle numbers need the table empty at their start.
    for (uint16_t h = 1; h < kViewTableSize; ++h) close(h);
  }
  uint16_t create(uint16_t type = kInfo, const uint16_t* apps = nullptr, int32_t count = 0) {
    return EXPORT(VisCreate)(type, apps, count, 0, "exports", false);
  }
};

}  // namespace

TEST_F(PlotraExports, ViewLifeThroughTheExports) {
  auto visRun = EXPORT(VisRun);
  auto getType = EXPORT(VisGetType);
  auto setValue = EXPORT(VisSetValue);
  auto getValue = EXPORT(VisGetValue);
  auto setRes = EXPORT(VisSetResolution);
  auto getRes = EXPORT(VisGetResolution);
  auto visClose = EXPORT(VisClose);

  uint16_t h = create();
  ASSERT_NE(h, 0);
  EXPECT_EQ(getType(h), kInfo);
  EXPECT_EQ(EXPORT(VisGetWndPtr)(h), nullptr);  // no window before the first run
  ASSERT_TRUE(visRun(h, true, false));
  HWND window = EXPORT(VisGetWndPtr)(h);
  ASSERT_NE(window, nullptr);
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof caption);
  // The text is the one the test view gave its window, not the "exports" passed to VisCreate, so
  // this really is the view's own window.
  EXPECT_STREQ(caption, "exports test view");

  EXPECT_TRUE(setRes(h, 250));
  int32_t period = 0;
  EXPECT_TRUE(getRes(h, &period));
  EXPECT_EQ(period, 250);
  EXPECT_TRUE(EXPORT(VisSetAuto)(h, false));
  EXPECT_FALSE(EXPORT(VisIsAuto)(h));
  EXPECT_TRUE(EXPORT(VisSetWndDim)(h, 0, 0, 500, 500));

  // A code the manager does not know reaches the view as a copy ending in 0.
  char text[] = "abc";
  // The last argument asks to wait, so the value has been recorded by the time the view is
  // inspected below.
  ASSERT_TRUE(setValue(h, kRecordCode, text, 3, true));
  withView(h, [](TestView& v) {
    EXPECT_EQ(v.lastCode, kRecordCode);
    // Length 4 takes in the 0 that ends the literal.
    EXPECT_EQ(v.lastValue, std::string("abc", 4));
  });
  uint8_t answer[4] = {};
  EXPECT_TRUE(getValue(h, 7101, answer, 4));
  EXPECT_EQ(answer[3], 0x5A);
  // A start value that no answer here uses, so a type of 0 must have been written by the call.
  uint16_t type = 0xFFFF;
  // The manager answers 1500 itself; the test view would have filled the variable with 0x5A bytes.
  EXPECT_TRUE(getValue(h, 1500, &type, 2));
  EXPECT_EQ(type, kInfo);
  type = 0xFFFF;
  EXPECT_TRUE(getValue(98, 1500, &type, 2));  // a free handle: type 0
  EXPECT_EQ(type, 0);
  // Unlike the free handle 98, handle 100 is refused.
  EXPECT_FALSE(getValue(100, 1500, &type, 2));

  EXPECT_TRUE(visClose(h));
  // Checked straight after the call: VisClose returns only once the window is gone.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(getType(h), 0);
  // From here on the closed handle must be turned down by each export that is tried.
  EXPECT_FALSE(visClose(h));
  EXPECT_FALSE(visRun(h, true, false));
  EXPECT_FALSE(getRes(h, &period));
  // Handles are reused after close.
  EXPECT_EQ(create(), h);
}

TEST_F(PlotraExports, UnknownKindsAndBadArgumentsCreateNothing) {
  auto visCreate = EXPORT(VisCreate);
  EXPECT_EQ(visCreate(3, nullptr, 0, 0, "x", false), 0);    // not one bit
  EXPECT_EQ(visCreate(256, nullptr, 0, 0, "x", false), 0);  // no view kind
  // A count without a list is refused, and so is a negative count.
  EXPECT_EQ(visCreate(kInfo, nullptr, 2, 0, "x", false), 0);
  EXPECT_EQ(visCreate(kInfo, nullptr, -1, 0, "x", false), 0);
  // The refused calls must not have used up a handle either.
  for (uint16_t h = 1; h < kViewTableSize; ++h) EXPECT_EQ(EXPORT(VisGetType)(h), 0) << h;
  // A related handle that is not open: the view is made without a parent.
  EXPECT_NE(visCreate(kInfo, nullptr, 0, 42, "x", false), 0);
}

TEST_F(PlotraExports, NinetyNineViewsAndNoMore) {
  std::vector<uint16_t> handles;
  for (int i = 0; i < 99; ++i) handles.push_back(create());
  // Handles are given out from 1 upwards without gaps.
  for (int i = 0; i < 99; ++i) EXPECT_EQ(handles[i], i + 1);
  // With 99 views open the next one gets 0, the answer for no view.
  EXPECT_EQ(create(), 0);
  EXPECT_TRUE(EXPORT(VisClose)(40));
  // 40 is the only free handle, so it has to be the one given out.
  EXPECT_EQ(create(), 40);
}

TEST_F(PlotraExports, SeveralHostThreadsAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run.
    threads.emplace_back([&, t] {
      auto visCreate = EXPORT(VisCreate);
      auto visRun = EXPORT(VisRun);
      auto setValue = EXPORT(VisSetValue);
      auto getValue = EXPORT(VisGetValue);
      auto visClose = EXPORT(VisClose);
      for (int round = 0; round < 10; ++round) {
        uint16_t h = visCreate(kInfo, nullptr, 0, 0, "thread", false);
        // Different for every thread and round, for example 307 for thread 3 in round 7, so a
        // value that went to another thread's view is noticed.
        uint32_t word = uint32_t(t * 100 + round);
        uint16_t type = 0;
        uint8_t answer[8] = {};
        // Stops at the first step that fails, so the later calls do not run on a handle of 0.
        bool ok = h != 0 && visRun(h, true, false) && setValue(h, kRecordCode, &word, 4, true) &&
                  getValue(h, 1500, &type, 2) && type == kInfo && getValue(h, 7101, answer, 8) &&
                  answer[7] == 0x5A;
        // The access ends with this block, before VisClose, because it keeps the view from going
        // away.
        if (ok) {
          ViewAccess access(h);
          auto* v = static_cast<TestView*>(access.View());
          std::lock_guard<std::mutex> guard(v->lock);
          // Four bytes of the word and the ending 0 make 5.
          ok = v->lastValue.size() == 5 && memcmp(v->lastValue.data(), &word, 4) == 0;
        }
        // Counts at most one failure a round. After a failed check the view is not closed here and
        // is left to TearDown.
        if (!ok || !visClose(h)) ++failures;
      }
    });
  }
  // The threads use the counter by reference, so they must have ended before it is read and goes
  // out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  for (uint16_t h = 1; h < kViewTableSize; ++h) EXPECT_EQ(EXPORT(VisGetType)(h), 0) << h;
}

TEST_F(PlotraExports, CloseWhileAnotherThreadSendsValues) {
  auto setValue = EXPORT(VisSetValue);
  auto getValue = EXPORT(VisGetValue);
  auto isAuto = EXPORT(VisIsAuto);
  auto getRes = EXPORT(VisGetResolution);
  auto wndPtr = EXPORT(VisGetWndPtr);
  // One sender for all rounds: it keeps feeding and querying whatever handle
  // the round gives it, before, during and after the close.
  std::atomic<uint16_t> target{0};
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread sender([&] {
    uint32_t word = 1;
    int32_t period;
    uint8_t answer[4];
    while (!stop) {
      // Read once for each pass, so all five calls go to the same handle even if the test changes
      // the target meanwhile.
      uint16_t h = target;
      // 0 means that there is nothing to send to; the thread gives up its time slice and looks
      // again.
      if (!h) {
        Sleep(0);
        continue;
      }
      // Sent without waiting, and counted only if accepted.
      if (setValue(h, kRecordCode, &word, 4, false)) ++sent;
      isAuto(h);
      getRes(h, &period);
      wndPtr(h);
      getValue(h, 7101, answer, 4);
    }
  });
  for (int round = 0; round < 40; ++round) {
    uint16_t h = create();
    ASSERT_NE(h, 0);
    ASSERT_TRUE(EXPORT(VisRun)(h, true, false));
    // Cleared before the new handle is handed over, or values already sent to it could be wiped
    // from the count. The close then waits for (round % 5) * 3 accepted values: 0, 3, 6, 9 or 12,
    // so it meets the sender at different points.
    sent = 0;
    target = h;
    while (sent < (round % 5) * 3) Sleep(0);
    EXPECT_TRUE(EXPORT(VisClose)(h));
    // Leaves the sender calling on the closed handle for 0, 1 or 2 ms more.
    Sleep(round % 3);
    target = 0;
    EXPECT_EQ(EXPORT(VisGetType)(h), 0);
  }
  // The sender loops until it sees this, so it has to be set before the join.
  stop = true;
  sender.join();
}

TEST_F(PlotraExports, WrongDescriptorKindIsToldOnlyForARealHandle) {
  testing_ui::MessageBoxWatcher boxes(IDOK);
  uint16_t graph = create(kGraph);
  ASSERT_NE(graph, 0);
  k_ZoTabBeschFlop table;
  k_ZoGraphBeschFlop fitting;
  struct Case {
    // A plain function pointer: the lambdas below capture nothing, so the handle and the
    // descriptor are passed in from the case.
    bool (*call)(uint16_t, k_ZoVisDataFlop*);
    uint16_t handle;
    k_ZoVisDataFlop* descriptor;
    bool result;
    const char* caption;  // null: no box
  } cases[] = {
      {[](uint16_t h, k_ZoVisDataFlop* d) { return EXPORT(VisSetDefinition)(h, d, true, true); },
       graph, &table, false, "VisSetDefinition"},
      {[](uint16_t h, k_ZoVisDataFlop* d) { return EXPORT(VisGetDefinition)(h, d); }, graph, &table,
       false, "VisGetDefinition"},
      {[](uint16_t h, k_ZoVisDataFlop* d) { return EXPORT(VisSetDefinition)(h, d, true, true); }, 0,
       &table, false, nullptr},
      {[](uint16_t h, k_ZoVisDataFlop* d) { return EXPORT(VisGetDefinition)(h, d); }, 0, &fitting,
       false, nullptr},
      {[](uint16_t h, k_ZoVisDataFlop* d) { return EXPORT(VisSetDefinition)(h, d, true, true); },
       graph, &fitting, true, nullptr},
      {[](uint16_t h, k_ZoVisDataFlop* d) { return EXPORT(VisGetDefinition)(h, d); }, graph,
       &fitting, true, nullptr},
  };
  for (const Case& c : cases) {
    // Keeps the boxes of earlier cases out, so the first one seen belongs to this case.
    boxes.clear();
    EXPECT_EQ(c.call(c.handle, c.descriptor), c.result)
        << c.handle << " " << int(c.descriptor->m_Kind);
    if (c.caption) {
      ASSERT_TRUE(boxes.waitFor(1));
      EXPECT_EQ(boxes.seen()[0].caption, c.caption);
      // The German text says that the descriptor class is not correct.
      EXPECT_EQ(boxes.seen()[0].text, "Beschreiberklasse nicht korrekt!");
    } else {
      // That no box comes can only be shown by giving it time to appear.
      Sleep(100);
      EXPECT_TRUE(boxes.seen().empty()) << c.handle;
    }
  }
  // Of the six cases only the fitting VisSetDefinition got through to the view. The refused one
  // stopped before it, and fetching a definition is not counted.
  withView(graph, [](TestView& v) { EXPECT_EQ(v.definitionsTaken, 1); });
}

TEST_F(PlotraExports, SetParentMovesTheViewWindowOrSaysThereIsNone) {
  testing_ui::MessageBoxWatcher boxes(IDOK);
  auto setParent = EXPORT(VisSetParent);
  TWindow host(nullptr, "exports host");
  ASSERT_TRUE(host.Create());

  uint16_t h = create();  // not run yet: no window
  // Without a window and without a new parent there is nothing to report: the answer is null and
  // no box appears.
  EXPECT_EQ(setParent(nullptr, h), nullptr);
  Sleep(100);
  EXPECT_TRUE(boxes.seen().empty());
  // With a real parent the missing window does matter, and the user is told.
  EXPECT_EQ(setParent(host.GetHandle(), h), nullptr);
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "Kein WindowPtr");
  EXPECT_EQ(boxes.seen()[0].text, "BC");

  ASSERT_TRUE(EXPORT(VisRun)(h, true, false));
  HWND view = EXPORT(VisGetWndPtr)(h);
  ASSERT_NE(view, nullptr);
  // Set by hand so that the check below proves that VisSetParent takes the style away.
  SetWindowLongPtrA(view, GWL_EXSTYLE, GetWindowLongPtrA(view, GWL_EXSTYLE) | WS_EX_NOPARENTNOTIFY);
  // The answer is the moved window itself, not its former parent.
  EXPECT_EQ(setParent(host.GetHandle(), h), view);
  EXPECT_EQ(GetParent(view), host.GetHandle());
  LONG_PTR style = GetWindowLongPtrA(view, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  // The view loses its caption and sizing frame and stays hidden after the move.
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_VISIBLE));
  EXPECT_FALSE(GetWindowLongPtrA(view, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);
  EXPECT_TRUE(EXPORT(VisClose)(h));  // the worker destroys the child of this thread's window
  EXPECT_FALSE(IsWindow(view));
}

TEST_F(PlotraExports, ValueCodesOfTheManager) {
  auto setValue = EXPORT(VisSetValue);
  uint16_t h = create(kGraph);
  ASSERT_NE(h, 0);

  // The callback travels as two pointers.
  void* pair[2] = {reinterpret_cast<void*>(&hostCallback), reinterpret_cast<void*>(0x1234)};
  // Two pointers take 16 bytes in a 64-bit program, so a size of 8 is refused.
  EXPECT_FALSE(setValue(h, 1004, pair, 8, false));
  EXPECT_TRUE(setValue(h, 1004, pair, sizeof pair, false));
  // The callback was sent without waiting. This call waits its turn behind it, so once it returns
  // the callback is in place and can be checked.
  EXPECT_TRUE(setValue(h, kRecordCode, nullptr, 0, true));  // after the callback command
  withView(h, [](TestView& v) {
    EXPECT_EQ(v.m_pCallback, &hostCallback);
    EXPECT_EQ(v.m_pCallbackUser, reinterpret_cast<void*>(0x1234));
  });
  EXPECT_TRUE(EXPORT(VisSetCallBackFkn)(h, nullptr, nullptr));
  EXPECT_TRUE(setValue(h, kRecordCode, nullptr, 0, true));
  withView(h, [](TestView& v) { EXPECT_EQ(v.m_pCallback, nullptr); });

  // Measurement-application lists: the size must match the count word.
  uint16_t list[3] = {2, 0, 0};
  // A count of 2 needs one word for itself and two for the entries, 6 bytes in all; 4 is too
  // short.
  EXPECT_FALSE(setValue(h, 1006, list, 4, true));
  EXPECT_TRUE(setValue(h, 1006, list, 6, true));
  withView(h, [](TestView& v) { EXPECT_EQ(v.MeasAppCount(), 2); });
  uint16_t one[2] = {1, 0};
  // The same form with a count of 1: 2 + 2 = 4 bytes.
  EXPECT_TRUE(setValue(h, 1007, one, 4, true));
  withView(h, [](TestView& v) { EXPECT_EQ(v.MeasAppCount(), 1); });

  // Rights masks: bit 0 of the graph mask allows the layout dialog of graphs.
  uint32_t none = 0, all = 0xFFFFFFFF;
  // A mask is four bytes long; two are refused.
  EXPECT_FALSE(setValue(h, 1250, &none, 2, false));
  EXPECT_TRUE(setValue(h, 1250, &none, 4, false));
  EXPECT_EQ(RightsGraph, 0u);
  // The export answers true even when the right is missing, so only the view's dialog count shows
  // that nothing was opened.
  EXPECT_TRUE(EXPORT(VisOptionsDialog)(h, 1));
  withView(h, [](TestView& v) { EXPECT_EQ(v.dialogs, 0); });
  EXPECT_TRUE(setValue(h, 1250, &all, 4, false));
  EXPECT_TRUE(EXPORT(VisOptionsDialog)(h, 1));
  withView(h, [](TestView& v) { EXPECT_EQ(v.dialogs, 1); });
  // The right is still granted here; the switch of the single view is enough to keep the dialog
  // closed.
  EXPECT_TRUE(EXPORT(VisEnableLayoutDlg)(h, false));
  EXPECT_TRUE(EXPORT(VisOptionsDialog)(h, 1));
  withView(h, [](TestView& v) { EXPECT_EQ(v.dialogs, 1); });
  for (uint16_t code : {1251, 1252, 1253}) EXPECT_TRUE(setValue(h, code, &none, 4, false)) << code;
  EXPECT_EQ(RightsTable, 0u);
  EXPECT_EQ(RightsStatistics, 0u);
  EXPECT_EQ(RightsFourth, 0u);
  // The masks belong to the library and not to the view, so they would stay cleared for later
  // tests.
  for (uint16_t code : {1250, 1251, 1252, 1253}) setValue(h, code, &all, 4, false);

  // The product by code 1416; the answer is false.
  uint16_t product = 2;
  // The value is taken in spite of the false answer, as the two checks below show.
  EXPECT_FALSE(setValue(h, 1416, &product, 2, false));
  EXPECT_EQ(ProductId, 2);
  EXPECT_EQ(ProductName, "Kandor Pelmo");
  // Back to product 1, since the product outlives the view as well.
  product = 1;
  setValue(h, 1416, &product, 2, false);
  EXPECT_EQ(ProductName, "Kandor Tarvel");

  for (uint16_t code : {1008, 5600, 5603, 1415})
    EXPECT_FALSE(setValue(h, code, &all, 4, false)) << code;
  // Null data is fine for code 7100 above, which is passed on to the view, but not for a code
  // whose data the manager reads itself.
  EXPECT_FALSE(setValue(h, 1000, nullptr, 4, false));  // codes that read data need data
}

TEST_F(PlotraExports, GetValueNeverWritesAfterTheCallReturned) {
  uint16_t h = create();
  ASSERT_NE(h, 0);
  // Asked without waiting, the view still answers before the call returns.
  uint8_t buffer[16] = {};
  // The view takes 150 ms over this code and the call does not ask to wait, yet the answer must be
  // in the buffer on return.
  EXPECT_TRUE(Manager->PostGetValue(h, kSlowGetCode, buffer, sizeof buffer, false));
  uint8_t seen[16];
  // Copied first, so that the buffer can be wiped at once and any later write to it shows.
  memcpy(seen, buffer, sizeof seen);
  EXPECT_EQ(seen[15], 0x5A);
  memset(buffer, 0, sizeof buffer);
  // Twice the view's delay, so a late answer would have arrived by now.
  Sleep(300);
  EXPECT_EQ(buffer[0], 0) << "written after the call returned";
}

TEST_F(PlotraExports, ShowSegmentsKeepsPendingChangesPerView) {
  ZoNoraxMan* norax = Norax(0);
  ASSERT_NE(norax, nullptr);
  uint16_t app = norax->CreateMeasApp("segments");
  ASSERT_NE(app, 0);
  // Both views are created for this measurement, so its segments concern both of them.
  uint16_t apps[1] = {app};
  uint16_t a = create(kGraph, apps, 1), b = create(kGraph, apps, 1);
  ASSERT_TRUE(a && b);
  auto showSegments = EXPORT(VisShowSegments);
  // Looks at the first curve and its first file position. The result stays false if the view
  // cannot be reached, and withView records that as a failure.
  auto leftOut = [](uint16_t h, int segment) {
    bool out = false;
    withView(h, [&](TestView& v) {
      auto* graph = static_cast<k_ZoGraphBeschFlop*>(v.m_pVisData);
      out = graph->m_Curves(0).m_FileDefs[0].m_Range.IsLeftOut(segment);
    });
    return out;
  };

  // One byte per segment, where 0 hides it and 1 shows it. The second list therefore keeps segment
  // 0 and hides segment 1.
  const uint8_t hideFirst[1] = {0};
  const uint8_t hideSecond[2] = {1, 0};
  // The last argument decides whether the change goes to the view now or is kept until a later
  // call for the same view.
  EXPECT_TRUE(showSegments(a, app, hideFirst, 1, false));  // pending for a
  EXPECT_TRUE(showSegments(b, app, hideSecond, 2, true));  // b alone
  EXPECT_FALSE(leftOut(b, 0));
  EXPECT_TRUE(leftOut(b, 1));
  EXPECT_FALSE(leftOut(a, 0));  // not sent yet
  // An empty list adds nothing; it just sends what was kept for a. Segment 1 stays visible, so the
  // change sent to b has not leaked into a.
  EXPECT_TRUE(showSegments(a, app, nullptr, 0, true));
  EXPECT_TRUE(leftOut(a, 0));
  EXPECT_FALSE(leftOut(a, 1));
  // A measurement the view does not show changes nothing.
  uint16_t other = norax->CreateMeasApp("other");
  EXPECT_TRUE(showSegments(a, other, hideSecond, 2, true));
  EXPECT_TRUE(leftOut(a, 0));
  EXPECT_FALSE(leftOut(a, 1));
  EXPECT_FALSE(
      Manager->ShowSegments(99, app, hideFirst, 1, true));  // the export answers true regardless
  norax->CloseMeasApp(other);
  norax->CloseMeasApp(app);
}

TEST_F(PlotraExports, ClipboardCopyReportsWhatHappened) {
  uint16_t h = create();
  ASSERT_NE(h, 0);
  EXPECT_TRUE(Manager->CopyVisualToClipboard(h));
  {
    // Windows lets one owner at a time open the clipboard. The block closes it again before the
    // next copy needs it.
    TClipboard clipboard(nullptr);
    ASSERT_TRUE(clipboard.IsOpen());
    auto* text = static_cast<const char*>(GlobalLock(clipboard.GetClipboardData(CF_TEXT)));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "view picture");
  }
  // From here the view refuses to copy, and the manager must pass that on as false.
  withView(h, [](TestView& v) { v.copyWorks = false; });
  EXPECT_FALSE(Manager->CopyVisualToClipboard(h));
  // No view is open under 77.
  EXPECT_FALSE(Manager->CopyVisualToClipboard(77));
}

TEST(PlotraUserExports, UserVersionAndWorkLatch) {
  // The per-user key keeps the base key as given (dots included) and adds the user.
  EXPORT(VisChangeUserInfo)("Software\\Kandor\\Tarvel3.5", "Anna", 7);
  EXPECT_EQ(PerUserRegistryKey("Path"), "Software\\Kandor\\Tarvel3.5\\Anna\\Path");
  EXPECT_EQ(UserLevel, 7);
  // The backslash at the end of the key is not doubled in the result, and the 300 characters of
  // the user name are cut to 199.
  EXPORT(VisChangeUserInfo)("Software\\Kandor\\Tarvel3\\", std::string(300, 'u').c_str(), 1000);
  EXPECT_EQ(PerUserRegistryKey("Path"),
            "Software\\Kandor\\Tarvel3\\" + std::string(199, 'u') + "\\Path");

  auto versionText = EXPORT(VisChangeVersionText);
  EXPORT(VisSetVersion)("Tarvel", "3.5");
  EXPECT_EQ(VersionText, "Tarvel 3.5");
  // Unlike the user name, a version text that is too long is not cut: 200 characters are ignored
  // and the old text stays, while 199 are taken whole. Null is ignored as well.
  versionText(std::string(200, 'v').c_str());
  EXPECT_EQ(VersionText, "Tarvel 3.5");
  versionText(std::string(199, 'v').c_str());
  EXPECT_EQ(VersionText, std::string(199, 'v'));
  versionText(nullptr);
  EXPECT_EQ(VersionText, std::string(199, 'v'));

  // Decorated export: true exactly once.
  auto work = lookup<bool (*)(uint16_t)>("_Z7VisWorkt");
  EXPECT_TRUE(work(0));
  EXPECT_FALSE(work(0));
}
