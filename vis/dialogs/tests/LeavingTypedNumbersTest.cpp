// A number typed on a layout page and left, by a click, for another tree node, another marker
// in the list, another inner tab or OK: in range it is stored for the item it was typed for;
// out of range the window library's range message shows once, with the field in view and the
// focus back in it, the tree node, list line or tab stays, and nothing is stored. What was stored
// is read back from the layout file and from the measurement file. With several refused fields
// on a page, or several sheets open at once, every click or key still gives one message at most,
// and the user lands in a field where a fix can be typed.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "SheetTestDriver.h"

#include <descriptors/GraphDescriptor.h>
#include <descriptors/TableDescriptor.h>
#include <gtest/gtest.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// How the user leaves the field.
enum class Leave { TreeNode, InnerTab, Ok, MarkerLine };

const char* Name(Leave how) {
  switch (how) {
    case Leave::TreeNode:
      return "another tree node";
    case Leave::InnerTab:
      return "another inner tab";
    case Leave::Ok:
      return "OK";
    case Leave::MarkerLine:
      return "another marker";
  }
  return "";
}

// The left button pressed and released at the middle of `item` (client coordinates of
// `window`), as the mouse sends them.
// A slow click's press and release come one at a time: what the press makes happen is over
// before the button is released.
enum class Press { Click, Down, Up };

// A quick click's press and release are posted by the window's own thread, one right after the
// other: posted from here, a busy machine could let the thread take the press, and post what the
// press makes it post, before the release is in its queue.
void PostClickFromItsThread(HWND window, LPARAM at) {
  static const UINT kClick = ::RegisterWindowMessageA("KandorTestQuickClick");
  HHOOK hook = ::SetWindowsHookExA(
      WH_CALLWNDPROC,
      [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call->message == kClick) {
          ::PostMessageA(call->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, call->lParam);
          ::PostMessageA(call->hwnd, WM_LBUTTONUP, 0, call->lParam);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
      },
      nullptr, ::GetWindowThreadProcessId(window, nullptr));
  ASSERT_NE(hook, nullptr);
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutA(window, kClick, 0, at, SMTO_NORMAL, 5000, &ignored);
  ::UnhookWindowsHookEx(hook);
}

void ClickAt(HWND window, const RECT& item, Press press = Press::Click) {
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  if (press == Press::Click) return PostClickFromItsThread(window, at);
  if (press == Press::Down) ::PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  if (press == Press::Up) ::PostMessageA(window, WM_LBUTTONUP, 0, at);
}

// A number field's own part: its up-down sits over its right end.
void ClickField(HWND field) {
  RECT r = {};
  ::GetClientRect(field, &r);
  r.right /= 2;
  ClickAt(field, r);
}

void ClickTreeNode(HWND tree, HTREEITEM item, Press press = Press::Click) {
  RECT r = {};
  TreeView_GetItemRect(tree, item, &r, TRUE);  // the label
  ClickAt(tree, r, press);
}

void ClickTab(HWND tabs, int index) {
  RECT r = {};
  ::SendMessageA(tabs, TCM_GETITEMRECT, WPARAM(index), LPARAM(&r));
  ClickAt(tabs, r);
}

void ClickLine(HWND list, int index, Press press = Press::Click) {
  RECT r = {};
  ::SendMessageA(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
  ClickAt(list, r, press);
}

// The window with the keyboard focus on the thread of `window`.
HWND FocusOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

// After a refusal: the one message, then the field in view with what was typed and the focus
// in it. A second message would come from the field's own check once the focus change is over.
void ExpectRefusedOnce(const testing_ui::MessageBoxWatcher& boxes, HWND field, const char* typed,
                       const char* message, const char* caption = "Input error") {
  ASSERT_TRUE(boxes.waitFor(1)) << "no message";
  if (caption) {
    EXPECT_EQ(boxes.seen()[0].caption, caption);
  }
  EXPECT_EQ(boxes.seen()[0].text, message);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return FocusOf(field) == field; }))
      << "the focus is not back in the field";
  EXPECT_TRUE(::IsWindowVisible(field));
  EXPECT_EQ(testing_ui::windowText(field), typed);
  EXPECT_FALSE(boxes.waitFor(2, 1500)) << "a second message: " << boxes.seen()[1].text;
}

// The focus on the thread of `window` with its top-level window active: another program on the
// shared display may have taken the activation, and the window's focus comes back when it is
// activated again.
HWND FocusWhenActive(HWND window) {
  if (!FocusOf(window)) {
    ::SetForegroundWindow(::GetAncestor(window, GA_ROOT));
    testing_ui::waitUntil([&] { return FocusOf(window) != nullptr; }, 2000);
  }
  return FocusOf(window);
}

// A key pressed and released in `window`, as the keyboard sends them through its thread's loop.
void PressKey(HWND window, UINT key) {
  const LPARAM scan = LPARAM(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
  ::PostMessageA(window, WM_KEYDOWN, key, scan | 1);
  ::PostMessageA(window, WM_KEYUP, key, scan | 1 | (LPARAM(3) << 30));
}

// The range message that a thread of `window` shows now (also before it is drawn), or null.
HWND ShownMessage(HWND window) {
  HWND found = nullptr;
  ::EnumThreadWindows(
      ::GetWindowThreadProcessId(window, nullptr),
      [](HWND w, LPARAM to) -> BOOL {
        if (testing_ui::className(w) != "#32770" || !::GetDlgItem(w, 0xFFFF) ||
            !::GetDlgItem(w, 0x0440))
          return TRUE;
        *reinterpret_cast<HWND*>(to) = w;
        return FALSE;
      },
      LPARAM(&found));
  return found;
}

// Waits until the thread of `field` has done all that the user's last click or key made it do:
// three rounds in a row, a message posted to `field` behind everything before comes through
// while no message shows and `shown` (the messages counted so far) stays the same. A later
// check of a field posts one more message at most, so a chain of them shows as messages in
// these rounds. False when the thread never gets there.
bool Settle(HWND field, const std::function<size_t()>& shown) {
  const DWORD start = ::GetTickCount();
  size_t counted = shown();
  for (int quiet = 0; quiet < 3;) {
    if (::GetTickCount() - start > 8000) return false;
    DWORD_PTR flag = 0;
    ::SendMessageTimeoutA(field, EM_SETMODIFY, FALSE, 0, SMTO_NORMAL, 500, &flag);
    ::PostMessageA(field, EM_SETMODIFY, TRUE, 0);
    const bool through = testing_ui::waitUntil(
        [&] {
          return ::SendMessageTimeoutA(field, EM_GETMODIFY, 0, 0, SMTO_NORMAL, 500, &flag) && flag;
        },
        1000);
    const size_t now = shown();
    quiet = through && now == counted && !ShownMessage(field) ? quiet + 1 : 0;
    counted = now;
  }
  return true;
}

// Another window takes the activation the moment a field gets the focus back from the item the
// user clicked (after the field's message, the item took the focus and the field takes it back),
// as another program may on a busy desktop. Set up on the thread of the page for one click.
class ActivationTakenOnReturn {
 public:
  ActivationTakenOnReturn(HWND item, const std::vector<HWND>& fields, HWND elsewhere) {
    sItem = item;
    sFields = &fields;
    sElsewhere = elsewhere;
    hook_ = ::SetWindowsHookExA(WH_CALLWNDPROCRET, Returned, nullptr,
                                ::GetWindowThreadProcessId(item, nullptr));
  }
  ~ActivationTakenOnReturn() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    sElsewhere = nullptr;
  }
  ActivationTakenOnReturn(const ActivationTakenOnReturn&) = delete;
  ActivationTakenOnReturn& operator=(const ActivationTakenOnReturn&) = delete;
  bool Installed() const { return hook_ != nullptr; }
  bool Taken() const { return sElsewhere == nullptr; }

 private:
  static LRESULT CALLBACK Returned(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && sElsewhere && call->message == WM_SETFOCUS &&
        HWND(call->wParam) == sItem &&
        std::find(sFields->begin(), sFields->end(), call->hwnd) != sFields->end()) {
      ::SetForegroundWindow(sElsewhere.exchange(nullptr));  // once
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static inline HWND sItem = nullptr;
  static inline std::atomic<HWND> sElsewhere = nullptr;
  static inline const std::vector<HWND>* sFields = nullptr;
  HHOOK hook_ = nullptr;
};

// A page with several fields holding refused numbers, driven one click or key at a time. Each
// step says which field's range message must show (one at most) and where the focus must be
// afterwards; the fields keep what was typed into them throughout.
enum class Do {
  Click,
  Type,
  Cancel,
  OtherItem,
  SlowOtherItem,
  SlowOtherItemAway,
  Tab,
  Enter,
  Escape
};
constexpr int kNone = -1, kCancel = -2;

struct Step {
  Do what;
  int field;  // clicked or typed into
  const char* typed;
  int judged;  // the field whose message shows, or kNone
  int focus;   // the field with the focus afterwards, or kCancel
};

struct RefusedFields {
  HWND sheet;
  std::vector<HWND> fields;
  std::vector<std::string> ranges;  // each field's range message
  std::function<void(Press)> clickOtherItem;
  // For SlowOtherItemAway: the item clicked, and the window of another thread that takes the
  // activation when the focus comes back from it.
  HWND otherItem = nullptr, elsewhere = nullptr;

  void Run(const std::vector<Step>& steps) {
    testing_ui::MessageBoxWatcher boxes;
    for (HWND f : fields) texts.push_back(testing_ui::windowText(f));
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i + 1);
      size_t before = 0;
      // Another program taking the activation part way makes the field lose the focus to no
      // window, which is no leave: when nothing happened then, the step is done again.
      for (int attempt = 0; attempt < 3; ++attempt) {
        HWND focused = FocusWhenActive(sheet);
        before = boxes.seen().size();
        ASSERT_NO_FATAL_FAILURE(Act(step, focused, boxes, before));
        ASSERT_NO_FATAL_FAILURE(SettleAfter(boxes, before));
        if (FocusOf(sheet) || step.what == Do::Type) break;
        FocusWhenActive(sheet);
        ASSERT_NO_FATAL_FAILURE(SettleAfter(boxes, before));
        if (boxes.seen().size() != before || FocusOf(sheet) != focused) break;
      }
      const std::vector<testing_ui::MessageBoxRecord> seen = boxes.seen();
      std::string shown;
      for (size_t m = before; m < seen.size(); ++m) shown += "\n" + seen[m].text;
      ASSERT_EQ(seen.size(), before + (step.judged == kNone ? 0 : 1)) << shown;
      if (step.judged != kNone) {
        EXPECT_EQ(seen.back().text, ranges[size_t(step.judged)]);
      }
      HWND cancel = ::GetDlgItem(sheet, IDCANCEL);
      EXPECT_EQ(FocusWhenActive(sheet),
                step.focus == kCancel ? cancel : fields[size_t(step.focus)]);
      for (size_t f = 0; f < fields.size(); ++f)
        EXPECT_EQ(testing_ui::windowText(fields[f]), texts[f]) << "field " << f;
    }
  }

  void Act(const Step& step, HWND focused, const testing_ui::MessageBoxWatcher& boxes,
           size_t before) {
    switch (step.what) {
      case Do::Click:
        ClickField(fields[size_t(step.field)]);
        break;
      case Do::Type:
        ASSERT_TRUE(testing_ui::typeInto(fields[size_t(step.field)], step.typed, step.typed))
            << testing_ui::windowText(fields[size_t(step.field)]);
        texts[size_t(step.field)] = step.typed;
        break;
      case Do::Cancel:
        ASSERT_TRUE(testing_ui::click(::GetDlgItem(sheet, IDCANCEL)));
        break;
      case Do::OtherItem:
        clickOtherItem(Press::Click);
        break;
      case Do::SlowOtherItem:
        clickOtherItem(Press::Down);
        ASSERT_NO_FATAL_FAILURE(SettleAfter(boxes, before));
        clickOtherItem(Press::Up);
        break;
      case Do::SlowOtherItemAway: {
        ActivationTakenOnReturn taken(otherItem, fields, elsewhere);
        ASSERT_TRUE(taken.Installed());
        clickOtherItem(Press::Down);
        ASSERT_NO_FATAL_FAILURE(SettleAfter(boxes, before));
        clickOtherItem(Press::Up);
        ASSERT_NO_FATAL_FAILURE(SettleAfter(boxes, before));
        EXPECT_TRUE(taken.Taken()) << "the focus never came back into a field from the item";
        break;
      }
      case Do::Tab:
        PressKey(focused, VK_TAB);
        break;
      case Do::Enter:
        PressKey(focused, VK_RETURN);
        break;
      case Do::Escape:
        PressKey(focused, VK_ESCAPE);
        break;
    }
  }
  void SettleAfter(const testing_ui::MessageBoxWatcher& boxes, size_t before) {
    const bool settled = Settle(fields[0], [&] { return boxes.seen().size(); });
    const std::vector<testing_ui::MessageBoxRecord> seen = boxes.seen();
    ASSERT_TRUE(settled) << seen.size() - before << " messages and more, the last: "
                         << (seen.empty() ? "" : seen.back().text);
  }

  std::vector<std::string> texts;  // what each field shows: what was typed into it last
};

// ---- the Data page: line width of the curve layout ----

constexpr int kTree = 1802, kTab = 1801, kLayoutTab = 0, kFilterTab = 3, kWidth = 18305,
              kSize = 18306, kFilterStep = 18405;

constexpr int16_t kSymbolSizeShown = 6;

k_Curve MakeCurve(uint16_t y, int16_t width) {
  k_Curve c;
  c.m_XChannel.m_nQuantity = 1;
  c.m_YChannel.m_nQuantity = y;
  c.m_nXAxis = 1;
  c.m_nYAxis = 1;
  c.m_dwFileMask = 0xFFFFFFFFu;
  c.m_FileDefs[0].m_Style.m_nStyle2 = kSymbolSizeShown;
  c.m_FileDefs[0].m_Style.m_nStyle5 = width;
  return c;
}

// The layout sheet of a view with a stress and a rate curve, on its own dialog thread.
struct DataSheet {
  // The sheet on the Data page, the stress curve's node clicked and its layout shown.
  void Open() {
    handle = Norax(0)->CreateMeasApp("C:\\data\\flow.rhe");
    k_ZoGraphBeschFlop graph;
    graph.m_Curves.insert(MakeCurve(2, 2));  // stress
    graph.m_Curves.insert(MakeCurve(3, 3));  // rate
    graph.m_nDlgPage = LayoutPages::Data << 8;
    slot = DlgRun(&graph, &handle, 1);
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      sheet = DlgRunner::SheetWindow(slot);
      tree = sheet ? testing_ui::control(sheet, kTree) : nullptr;
      return tree && ::IsWindowVisible(tree) && ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) == 3;
    }));
    page = ::GetParent(tree);
    HTREEITEM file = TreeView_GetRoot(tree);
    node[0] = TreeView_GetChild(tree, file);
    node[1] = TreeView_GetNextSibling(tree, node[0]);
    ClickTreeNode(tree, node[0]);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return TreeView_GetSelection(tree) == node[0]; }));
    layout = sheet_test::showTab(page, kTab, kLayoutTab, kWidth);
    ASSERT_NE(layout, nullptr);
    width = ::GetDlgItem(layout, kWidth);
    size = ::GetDlgItem(layout, kSize);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return testing_ui::windowText(width) == "2"; }));
  }
  void Close() {
    if (slot) DlgClose(slot);
    slot = 0;
    if (handle) Norax(0)->CloseMeasApp(handle);
    handle = 0;
  }
  // The sheet's result after OK, and the widths of the two curves and the stress curve's symbol
  // size as its layout file holds them.
  void ExpectStoredWidths(int stress, int rate, int stressSize = kSymbolSizeShown) {
    k_ZoGraphBeschFlop result;
    if (DlgIsFinished(slot) == -1)
      ASSERT_TRUE(sheet_test::pressOk(slot, result));
    else
      ASSERT_TRUE(DlgGetData(slot, &result));
    slot = 0;
    std::string path = testing_paths::scratchFolder("leaving_typed") + "/layout.gds";
    ASSERT_TRUE(result.Save(path.c_str()));
    k_ZoGraphBeschFlop loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_EQ(loaded.m_Curves.entries(), 2u);
    EXPECT_EQ(loaded.m_Curves[0].m_FileDefs[0].m_Style.m_nStyle5, stress);
    EXPECT_EQ(loaded.m_Curves[1].m_FileDefs[0].m_Style.m_nStyle5, rate);
    EXPECT_EQ(loaded.m_Curves[0].m_FileDefs[0].m_Style.m_nStyle2, stressSize);
    EXPECT_EQ(loaded.m_Curves[1].m_FileDefs[0].m_Style.m_nStyle2, kSymbolSizeShown);
  }

  uint16_t handle = 0, slot = 0;
  HWND sheet = nullptr, tree = nullptr, page = nullptr, layout = nullptr, width = nullptr,
       size = nullptr;
  HTREEITEM node[2] = {};
};

class LeavingTheDataPage : public ::testing::Test, protected DataSheet {
 protected:
  void TearDown() override { CloseBoth(); }
  // Also after a failed case, whose messages may still show.
  void CloseBoth() {
    testing_ui::MessageBoxWatcher answering;
    Close();
    other.Close();
  }
  // The sheet of a second view, open at the same time.
  DataSheet other;
};

TEST_F(LeavingTheDataPage, ATypedWidthIsStoredForItsCurveOrRefusedInView) {
  const struct {
    Leave how;
    const char* typed;
    bool accepted;
  } cases[] = {
      {Leave::TreeNode, "7", true}, {Leave::TreeNode, "500", false}, {Leave::TreeNode, "0", false},
      {Leave::InnerTab, "7", true}, {Leave::InnerTab, "500", false}, {Leave::Ok, "7", true},
      {Leave::Ok, "500", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.how) << ", " << c.typed);
    ASSERT_NO_FATAL_FAILURE(Open());
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(width, c.typed, c.typed)) << testing_ui::windowText(width);
    HWND tabs = ::GetDlgItem(page, kTab);
    if (c.how == Leave::TreeNode) ClickTreeNode(tree, node[1]);
    if (c.how == Leave::InnerTab) ClickTab(tabs, kFilterTab);
    if (c.how == Leave::Ok) testing_ui::click(::GetDlgItem(sheet, IDOK));
    if (c.accepted) {
      // Left as the user meant: the rate curve's node, the Filter tab, or the sheet closed.
      EXPECT_TRUE(testing_ui::waitUntil([&] {
        switch (c.how) {
          case Leave::TreeNode:
            return TreeView_GetSelection(tree) == node[1] && testing_ui::windowText(width) == "3";
          case Leave::InnerTab:
            return ::IsWindowVisible(testing_ui::control(page, kFilterStep)) != FALSE;
          default:
            return DlgIsFinished(slot) == 1;
        }
      }));
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
      ExpectStoredWidths(7, 3);
    } else {
      ExpectRefusedOnce(boxes, width, c.typed, "Value is not in the range 1 to 99.");
      EXPECT_EQ(TreeView_GetSelection(tree), node[0]);
      EXPECT_EQ(::SendMessageA(tabs, TCM_GETCURSEL, 0, 0), kLayoutTab);
      EXPECT_EQ(DlgIsFinished(slot), -1);
      // The stress curve's width typed back: nothing of the refused number was stored.
      ASSERT_TRUE(testing_ui::typeInto(width, "2", "2"));
      ExpectStoredWidths(2, 3);
    }
    Close();
  }
}

// Width and symbol size both refused: the width left for Cancel (which this sheet ignores) is
// not judged then, and the size typed next is judged when left for the width. Each is judged
// when left for the other, for the rate curve's node (also with the button held, and with
// another view's sheet taking the activation as the field gets the focus back from the tree),
// by Tab or Enter, never both at once and never again for the focus the window library itself
// takes back; after the fixes, OK stores them for the stress curve.
TEST_F(LeavingTheDataPage, TwoRefusedNumbersGiveOneMessagePerClickOrKey) {
  ASSERT_NO_FATAL_FAILURE(other.Open());
  ASSERT_NO_FATAL_FAILURE(Open());
  constexpr int W = 0, S = 1;
  RefusedFields page{sheet,
                     {width, size},
                     {"Value is not in the range 1 to 99.", "Value is not in the range 2 to 99."},
                     [&](Press press) { ClickTreeNode(tree, node[1], press); },
                     tree,
                     other.sheet};
  // The tree asks the sub-page's fields in their order: the size before the width.
  ASSERT_NO_FATAL_FAILURE(page.Run({
      {Do::Click, W, nullptr, kNone, W},
      {Do::Type, W, "500", kNone, W},
      {Do::Cancel, kNone, nullptr, kNone, kCancel},
      {Do::Click, S, nullptr, kNone, S},
      {Do::Type, S, "500", kNone, S},
      {Do::Click, W, nullptr, S, S},
      {Do::Click, W, nullptr, S, S},
      {Do::OtherItem, kNone, nullptr, S, S},
      {Do::SlowOtherItem, kNone, nullptr, S, S},
      {Do::SlowOtherItemAway, kNone, nullptr, S, S},
      {Do::Tab, kNone, nullptr, S, S},
      {Do::Enter, kNone, nullptr, S, S},
      {Do::Escape, kNone, nullptr, kNone, S},
      {Do::Cancel, kNone, nullptr, kNone, kCancel},
      {Do::Click, W, nullptr, kNone, W},
      {Do::Click, S, nullptr, W, W},
      {Do::OtherItem, kNone, nullptr, S, S},
      {Do::Type, S, "5", kNone, S},
      {Do::Click, W, nullptr, kNone, W},
      {Do::Click, S, nullptr, W, W},
      {Do::SlowOtherItem, kNone, nullptr, W, W},
      {Do::SlowOtherItemAway, kNone, nullptr, W, W},
      {Do::OtherItem, kNone, nullptr, W, W},
      {Do::Type, W, "7", kNone, W},
      {Do::Click, S, nullptr, kNone, S},
  }));
  EXPECT_EQ(TreeView_GetSelection(tree), node[0]);
  ExpectStoredWidths(7, 3, 5);
}

// Two views' sheets, each on its own thread: while the first shows its range message, the
// second's refused width is left for another tree node or for its size field, and the second
// gives its own message. Each gives one, and takes the focus back into its own field.
TEST_F(LeavingTheDataPage, EachOpenSheetGivesItsOwnMessageOnce) {
  enum class Second { TreeNode, SizeField };
  for (Second how : {Second::TreeNode, Second::SizeField}) {
    SCOPED_TRACE(how == Second::TreeNode ? "the second left for a tree node"
                                         : "the second left for its size field");
    CloseBoth();
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(other.Open());
    ASSERT_NE(::GetWindowThreadProcessId(sheet, nullptr),
              ::GetWindowThreadProcessId(other.sheet, nullptr));
    ASSERT_TRUE(testing_ui::typeInto(width, "500", "500"));
    ASSERT_TRUE(testing_ui::typeInto(other.width, "500", "500"));
    // No watcher: each message stays until it is answered below.
    ClickTreeNode(tree, node[1]);
    HWND first = nullptr, second = nullptr;
    ASSERT_TRUE(testing_ui::waitUntil([&] { return (first = ShownMessage(sheet)) != nullptr; }));
    if (how == Second::TreeNode)
      ClickTreeNode(other.tree, other.node[1]);
    else
      ClickField(other.size);
    EXPECT_TRUE(testing_ui::waitUntil([&] {
      return (second = ShownMessage(other.sheet)) != nullptr;
    })) << "no message on the second sheet while the first shows its own";
    for (auto [box, field] : {std::pair{second, other.width}, std::pair{first, width}}) {
      if (!box) continue;
      EXPECT_EQ(testing_ui::controlText(box, 0xFFFF), "Value is not in the range 1 to 99.");
      ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     LPARAM(::GetDlgItem(box, IDOK)));
      EXPECT_TRUE(testing_ui::waitUntil([&] { return !::IsWindow(box); }));
      // Answered: no second message from this sheet, and the focus back in its field.
      EXPECT_TRUE(Settle(field, [] { return size_t(0); }))
          << "a second message: " << testing_ui::controlText(ShownMessage(field), 0xFFFF);
      EXPECT_EQ(FocusWhenActive(field), field);
      if (box == second) {
        EXPECT_TRUE(::IsWindow(first)) << "the first sheet's message went with the second's";
      }
    }
    EXPECT_EQ(TreeView_GetSelection(tree), node[0]);
    EXPECT_EQ(TreeView_GetSelection(other.tree), other.node[0]);
    for (DataSheet* s : {static_cast<DataSheet*>(this), &other}) {
      ASSERT_TRUE(testing_ui::typeInto(s->width, "7", "7"));
      s->ExpectStoredWidths(7, 3);
      s->Close();
    }
  }
}

// ---- the Marker page: symbol size of a marker ----

constexpr int kList = 1502, kSymbolSize = 1514, kLineWidth = 1516;

// Closes a sheet that a failed step left open, answering the messages it may still show.
struct CloseAtEnd {
  uint16_t& slot;
  ~CloseAtEnd() {
    testing_ui::MessageBoxWatcher answering;
    if (slot) DlgClose(slot);
  }
};

// Saves the measurement file in `app` to `path`, reads it back and hands each of its two
// markers, in order, to `check`; `app` is closed afterwards.
void ReadBackMarkers(uint16_t app, const std::string& path,
                     const std::function<void(int, const ZoMarker&)>& check) {
  ZoNoraxMan* norax = Norax(0);
  ASSERT_TRUE(norax->SaveMeasApp(app, path.c_str()));
  norax->CloseMeasApp(app);
  app = norax->LoadMeasApp(path.c_str());
  ASSERT_NE(app, 0);
  ASSERT_EQ(norax->GetMarkerCount(app), 2);
  for (int m = 0; m < 2; ++m) {
    uint8_t number = norax->OpenMarker(app, m);
    ASSERT_NE(number, 0);
    norax->LockMarker(app, number);
    const ZoMarker* marker = norax->GetMarker(app, number);
    ASSERT_NE(marker, nullptr);
    check(m, *marker);
    norax->UnlockMarker(app, number);
    norax->CloseMarker(app, number);
  }
  norax->CloseMeasApp(app);
}

ZoMarker MakeShape(const char* name, int size) {
  ZoMarker m;
  m.SetType(150);  // line and symbol groups
  m.SetName(name);
  m.SetRemovable(true);
  m.SetSymbolSize(size);
  return m;
}

TEST(LeavingTheMarkerPage, ATypedSizeIsWrittenForItsMarkerOrRefusedInView) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"7", true}, {"1", false}, {"0", false}};
  const std::string path = testing_paths::scratchFolder("leaving_typed") + "/marked.rhe";
  ZoNoraxMan* norax = Norax(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(Leave::MarkerLine) << ", " << c.typed);
    uint16_t app = norax->CreateMeasApp(path.c_str());
    norax->AddMarker(app, MakeShape("first", 6));
    norax->AddMarker(app, MakeShape("second", 8));
    k_ZoGraphBeschFlop graph;
    graph.m_nDlgPage = LayoutPages::Marker << 8;
    uint16_t slot = DlgRun(&graph, &app, 1);
    ASSERT_NE(slot, 0);
    HWND list = nullptr, size = nullptr;
    // The first activation selects the first marker, whose size shows.
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      list = sheet ? testing_ui::control(sheet, kList) : nullptr;
      size = sheet ? testing_ui::control(sheet, kSymbolSize) : nullptr;
      return list && ::IsWindowVisible(list) && ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 1 &&
             testing_ui::windowText(size) == "6";
    }));
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(size, c.typed, c.typed)) << testing_ui::windowText(size);
    ClickLine(list, 2);
    if (c.accepted) {
      EXPECT_TRUE(testing_ui::waitUntil([&] {
        return ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 2 && testing_ui::windowText(size) == "8";
      }));
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    } else {
      ExpectRefusedOnce(boxes, size, c.typed, "Value is not in the range 2 to 99.");
      EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
      ASSERT_TRUE(testing_ui::typeInto(size, "6", "6"));
    }
    k_ZoGraphBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    const int expected[2] = {c.accepted ? 7 : 6, 8};
    ReadBackMarkers(app, path, [&](int m, const ZoMarker& marker) {
      EXPECT_EQ(marker.GetSymbolSize(), expected[m]) << marker.GetName().data();
    });
  }
}

// Two refused sizes of one marker, its line width and its symbol size (its text size takes two
// digits, all of them in range), left for each other and for the other marker's line.
TEST(LeavingTheMarkerPage, TwoRefusedSizesGiveOneMessagePerClickOrKey) {
  const std::string path = testing_paths::scratchFolder("leaving_typed") + "/two.rhe";
  ZoNoraxMan* norax = Norax(0);
  uint16_t app = norax->CreateMeasApp(path.c_str());
  for (const char* name : {"first", "second"}) {
    ZoMarker m = MakeShape(name, 6);
    m.SetType(51);  // text, line and symbol groups
    m.SetTextSize(10);
    m.SetLineWidth(2);
    norax->AddMarker(app, m);
  }
  k_ZoGraphBeschFlop graph;
  graph.m_nDlgPage = LayoutPages::Marker << 8;
  uint16_t slot = DlgRun(&graph, &app, 1);
  ASSERT_NE(slot, 0);
  CloseAtEnd closing{slot};
  HWND sheet = nullptr, list = nullptr, line = nullptr, symbol = nullptr;
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    sheet = DlgRunner::SheetWindow(slot);
    list = sheet ? testing_ui::control(sheet, kList) : nullptr;
    line = sheet ? testing_ui::control(sheet, kLineWidth) : nullptr;
    symbol = sheet ? testing_ui::control(sheet, kSymbolSize) : nullptr;
    return list && ::IsWindowVisible(list) && ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 1 &&
           testing_ui::windowText(symbol) == "6" && ::IsWindowVisible(line);
  }));
  constexpr int L = 0, Y = 1;
  RefusedFields page{sheet,
                     {line, symbol},
                     {"Value is not in the range 1 to 99.", "Value is not in the range 2 to 99."},
                     [&](Press press) { ClickLine(list, 2, press); }};
  // The list asks the page's fields in their order: the line width before the symbol size.
  ASSERT_NO_FATAL_FAILURE(page.Run({
      {Do::Click, Y, nullptr, kNone, Y},
      {Do::Type, Y, "1", kNone, Y},
      {Do::Cancel, kNone, nullptr, kNone, kCancel},
      {Do::Click, L, nullptr, kNone, L},
      {Do::Type, L, "0", kNone, L},
      {Do::Click, Y, nullptr, L, L},
      {Do::OtherItem, kNone, nullptr, L, L},
      {Do::SlowOtherItem, kNone, nullptr, L, L},
      {Do::Tab, kNone, nullptr, L, L},
      {Do::Cancel, kNone, nullptr, kNone, kCancel},
      {Do::Click, Y, nullptr, kNone, Y},
      {Do::Click, L, nullptr, Y, Y},
      // Held down, the click leaves the symbol size before the list asks the fields.
      {Do::SlowOtherItem, kNone, nullptr, Y, Y},
      {Do::OtherItem, kNone, nullptr, L, L},
      {Do::Type, L, "4", kNone, L},
      {Do::Click, Y, nullptr, kNone, Y},
      {Do::Enter, kNone, nullptr, Y, Y},
      {Do::Type, Y, "5", kNone, Y},
      {Do::Click, L, nullptr, kNone, L},
  }));
  EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
  k_ZoGraphBeschFlop result;
  ASSERT_TRUE(sheet_test::pressOk(slot, result));
  ReadBackMarkers(app, path, [&](int m, const ZoMarker& marker) {
    EXPECT_EQ(marker.GetTextSize(), 10);
    EXPECT_EQ(marker.GetLineWidth(), m == 0 ? 4 : 2);
    EXPECT_EQ(marker.GetSymbolSize(), m == 0 ? 5 : 6);
  });
}

// ---- the other pages with a selector beside number fields ----

// The table's Segments+Filter page: the filter step of the first segment (steps 5, 7, 5), left
// for another node of the tree. The field takes three digits only, so every typed step is in
// range; what matters is that it lands on its own segment, and that the step the next node shows
// (a file's mixed steps show as 0) is not taken for a typed one.
TEST(LeavingTheTableFilter, ATypedStepIsStoredForItsSegmentAndOnlyATypedOne) {
  const struct {
    const char* typed;  // null: the field only had the focus
    bool toFileNode;
    int steps[3];
  } cases[] = {{"9", false, {9, 7, 5}}, {nullptr, true, {5, 7, 5}}};
  ZoNoraxMan* norax = Norax(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "nothing typed");
    uint16_t app = norax->CreateMeasApp("C:\\data\\run.rhe");
    k_ZoTabBeschFlop table;
    for (int s = 0; s < 3; ++s) {
      norax->AddSegment(app, 1);
      k_SegFilter filter;
      filter.m_Filter.SetMode(ZoFilterLin, s == 1 ? 7 : 5, 1);
      table.m_FileDefs[0].m_SegFilters.insert(filter);
    }
    table.m_nDlgPage = LayoutPages::SegmentsFilter << 8;
    uint16_t slot = DlgRun(&table, &app, 1);
    ASSERT_NE(slot, 0);
    HWND tree = nullptr;
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      tree = sheet ? testing_ui::control(sheet, 4002) : nullptr;
      return tree && ::IsWindowVisible(tree) && ::SendMessageA(tree, TVM_GETCOUNT, 0, 0) == 4;
    }));
    HTREEITEM file = TreeView_GetRoot(tree), first = TreeView_GetChild(tree, file);
    HTREEITEM next = c.toFileNode ? file : TreeView_GetNextSibling(tree, first);
    ClickTreeNode(tree, first);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return TreeView_GetSelection(tree) == first; }));
    HWND filter = sheet_test::showTab(::GetParent(tree), 4001, 1, kFilterStep);
    ASSERT_NE(filter, nullptr);
    HWND step = ::GetDlgItem(filter, kFilterStep);
    ASSERT_TRUE(testing_ui::waitUntil([&] { return testing_ui::windowText(step) == "5"; }));
    testing_ui::MessageBoxWatcher boxes;
    if (c.typed)
      ASSERT_TRUE(testing_ui::typeInto(step, c.typed, c.typed)) << testing_ui::windowText(step);
    else
      testing_ui::focus(step);
    ClickTreeNode(tree, next);
    EXPECT_TRUE(testing_ui::waitUntil(
        [&] { return TreeView_GetSelection(tree) == next && FocusOf(tree) == tree; }));
    EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    k_ZoTabBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    std::string path = testing_paths::scratchFolder("leaving_typed") + "/table.tds";
    ASSERT_TRUE(result.Save(path.c_str()));
    k_ZoTabBeschFlop loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    const k_Vector<k_SegFilter>& filters = loaded.m_FileDefs[0].m_SegFilters;
    ASSERT_EQ(filters.entries(), 3u);
    for (size_t s = 0; s < 3; ++s) EXPECT_EQ(filters[s].m_Filter.GetStep(), c.steps[s]) << s;
    norax->CloseMeasApp(app);
  }
}

// The Scaling page: the range of an axis, left for another axis of the list. An illegal text is
// refused there as on leaving the page; a number is the axis's own.
TEST(LeavingTheScalingPage, ATypedRangeStaysWithItsAxisOrIsRefusedInView) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"2.5", true}, {"1e", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    k_ZoGraphBeschFlop graph;
    graph.m_Curves.insert(MakeCurve(2, 1));
    for (t_AxisDef* axis : {&graph.m_XAxis[0], &graph.m_YAxis[0]}) axis->m_nScaleMode = 0;
    graph.m_nDlgPage = LayoutPages::Scaling << 8;
    uint16_t slot = DlgRun(&graph, nullptr, 0);
    ASSERT_NE(slot, 0);
    HWND list = nullptr, min = nullptr;
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      list = sheet ? testing_ui::control(sheet, 1101) : nullptr;
      min = sheet ? testing_ui::control(sheet, 1112) : nullptr;
      return list && ::IsWindowVisible(list) && ::SendMessageA(list, LB_GETCOUNT, 0, 0) == 2 &&
             ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 0;
    }));
    const std::string firstShown = testing_ui::windowText(min);
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(min, c.typed, c.typed)) << testing_ui::windowText(min);
    ClickLine(list, 1);
    if (c.accepted) {
      EXPECT_TRUE(testing_ui::waitUntil([&] {
        return ::SendMessageA(list, LB_GETCURSEL, 0, 0) == 1 &&
               testing_ui::windowText(min) == firstShown;
      }));
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    } else {
      ExpectRefusedOnce(boxes, min, c.typed, "Illegal input", nullptr);
      EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
      ASSERT_TRUE(testing_ui::typeInto(min, "1", "1"));
    }
    k_ZoGraphBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    // The sorted list shows the X axis first. The range is stored as it is typed, so the
    // refused text left its number (1) until the 1 typed back.
    EXPECT_DOUBLE_EQ(result.m_XAxis[0].m_Min, c.accepted ? 2.5 : 1.0);
    EXPECT_DOUBLE_EQ(result.m_YAxis[0].m_Min, graph.m_YAxis[0].m_Min);
  }
}

// The table's Columns page: the significant digits of a column, left by scrolling the columns.
TEST(LeavingTheTableColumns, TypedDigitsOutOfRangeKeepTheColumnsInView) {
  const struct {
    const char* typed;
    bool accepted;
  } cases[] = {{"5", true}, {"11", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    k_ZoTabBeschFlop table;
    for (uint16_t q = 1; q <= 9; ++q) {
      k_Column column;
      column.m_Channel.m_nQuantity = q == 1 ? 7 : q == 2 ? 4 : 17;
      column.m_Channel.m_nClass = 4;
      column.m_nStyleValue1 = 3;
      table.InsertColumn(column);
    }
    table.m_nDlgPage = LayoutPages::Columns << 8;
    uint16_t slot = DlgRun(&table, nullptr, 0);
    ASSERT_NE(slot, 0);
    HWND page = nullptr;
    ASSERT_TRUE(sheet_test::waitForPage(slot, 3008, page));
    HWND digits = ::GetDlgItem(page, 3031);
    ASSERT_EQ(testing_ui::windowText(digits), "3");
    testing_ui::MessageBoxWatcher boxes;
    ASSERT_TRUE(testing_ui::typeInto(digits, c.typed, c.typed));
    // The scroll bar's arrow, as it reports itself to the page.
    ::SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), LPARAM(::GetDlgItem(page, 3008)));
    if (c.accepted) {
      EXPECT_EQ(testing_ui::controlText(page, 3051), "2");  // the first slot shows column 2
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
    } else {
      ExpectRefusedOnce(boxes, digits, c.typed, "Value is not in the range 1 to 10.");
      EXPECT_EQ(testing_ui::controlText(page, 3051), "1");
      ASSERT_TRUE(testing_ui::typeInto(digits, "3", "3"));
    }
    k_ZoTabBeschFlop result;
    ASSERT_TRUE(sheet_test::pressOk(slot, result));
    ASSERT_EQ(result.m_Columns.entries(), 9u);
    EXPECT_EQ(result.m_Columns[0].m_nStyleValue1, c.accepted ? 5 : 3);
    EXPECT_EQ(result.m_Columns[1].m_nStyleValue1, 3);
  }
}

// Three digits fields of the Columns page holding refused numbers, left for each other and for
// the Remove button, which asks them in the order of the slots.
TEST(LeavingTheTableColumns, ThreeRefusedDigitsGiveOneMessagePerClickOrKey) {
  k_ZoTabBeschFlop table;
  for (uint16_t q = 1; q <= 9; ++q) {
    k_Column column;
    column.m_Channel.m_nQuantity = q == 1 ? 7 : q == 2 ? 4 : 17;
    column.m_Channel.m_nClass = 4;
    column.m_nStyleValue1 = 3;
    table.InsertColumn(column);
  }
  table.m_nDlgPage = LayoutPages::Columns << 8;
  uint16_t slot = DlgRun(&table, nullptr, 0);
  ASSERT_NE(slot, 0);
  CloseAtEnd closing{slot};
  HWND page = nullptr;
  ASSERT_TRUE(sheet_test::waitForPage(slot, 3008, page));
  const std::string range = "Value is not in the range 1 to 10.";
  RefusedFields digits{
      DlgRunner::SheetWindow(slot),
      {::GetDlgItem(page, 3031), ::GetDlgItem(page, 3032), ::GetDlgItem(page, 3033)},
      {range, range, range},
      [&](Press press) {
        HWND remove = ::GetDlgItem(page, 3002);
        RECT r = {};
        ::GetClientRect(remove, &r);
        ClickAt(remove, r, press);
      }};
  ASSERT_NO_FATAL_FAILURE(digits.Run({
      {Do::Click, 0, nullptr, kNone, 0},
      {Do::Type, 0, "11", kNone, 0},
      {Do::Cancel, kNone, nullptr, kNone, kCancel},
      {Do::Click, 1, nullptr, kNone, 1},
      {Do::Type, 1, "0", kNone, 1},
      {Do::Cancel, kNone, nullptr, kNone, kCancel},
      {Do::Click, 2, nullptr, kNone, 2},
      {Do::Type, 2, "12", kNone, 2},
      {Do::Click, 0, nullptr, 2, 2},
      {Do::Click, 1, nullptr, 2, 2},
      {Do::OtherItem, kNone, nullptr, 0, 0},
      {Do::SlowOtherItem, kNone, nullptr, 0, 0},
      {Do::Tab, kNone, nullptr, 0, 0},
      {Do::Cancel, kNone, nullptr, kNone, kCancel},
      {Do::Click, 1, nullptr, kNone, 1},
      {Do::Click, 2, nullptr, 1, 1},
      {Do::Type, 1, "4", kNone, 1},
      {Do::Click, 0, nullptr, kNone, 0},
      {Do::Click, 2, nullptr, 0, 0},
      {Do::Type, 0, "5", kNone, 0},
      {Do::Click, 2, nullptr, kNone, 2},
      {Do::Enter, kNone, nullptr, 2, 2},
      {Do::Type, 2, "6", kNone, 2},
      {Do::Click, 0, nullptr, kNone, 0},
  }));
  k_ZoTabBeschFlop result;
  ASSERT_TRUE(sheet_test::pressOk(slot, result));
  ASSERT_EQ(result.m_Columns.entries(), 9u);
  const int expected[4] = {5, 4, 6, 3};
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(result.m_Columns[c].m_nStyleValue1, expected[c]) << c;
}

}  // namespace
