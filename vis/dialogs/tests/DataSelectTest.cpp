// Data selection on measurement files built through the data library: tree
// labels, curve and segment choice, range and filter, OK writing the pair and
// Cancel writing nothing.
#include "ChannelLoading.h"
#include "DataSelectDialog.h"

#include <descriptors/GraphDescriptor.h>
#include <norax/ZoNoraxMan.h>

#include <gtest/gtest.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace {

using D = k_DlgDataSelect;

struct Files {
  std::vector<uint16_t> handles;
  ~Files() {
    for (uint16_t h : handles) Norax(0)->CloseMeasApp(h);
  }
  uint16_t Add(const char* legend, std::vector<short> segmentTypes) {
    uint16_t h = Norax(0)->CreateMeasApp(legend);
    for (short t : segmentTypes) Norax(0)->AddSegment(h, t);
    handles.push_back(h);
    return h;
  }
};

// Curves: viscosity over time, torque over time, and one without an x quantity.
k_ZoGraphBeschFlop Layout() {
  k_ZoGraphBeschFlop graph;
  k_Curve curve;
  curve.SetQuantity(1, 7, 0, 4);
  curve.SetQuantity(2, 17, 0, 4);
  graph.m_Curves.insert(curve);
  curve.SetQuantity(2, 14, 0, 4);
  graph.m_Curves.insert(curve);
  curve.SetQuantity(1, 0, 0, 4);
  graph.m_Curves.insert(curve);
  return graph;
}

// Tells whether a field lost the focus before its dialog took a posted OK, watched on the
// dialog's own thread from construction on.
class FocusLossBeforeOk {
 public:
  FocusLossBeforeOk(HWND field, HWND dialog) {
    s_field = field;
    s_dialog = dialog;
    s_okTaken = false;
    s_lost = false;
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    m_sent = SetWindowsHookExA(WH_CALLWNDPROC, &Sent, nullptr, thread);
    m_posted = SetWindowsHookExA(WH_GETMESSAGE, &Posted, nullptr, thread);
  }
  ~FocusLossBeforeOk() {
    if (m_sent) UnhookWindowsHookEx(m_sent);
    if (m_posted) UnhookWindowsHookEx(m_posted);
  }
  bool Seen() const { return s_lost; }

 private:
  static LRESULT CALLBACK Sent(int code, WPARAM w, LPARAM l) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && m->hwnd == s_field && m->message == WM_KILLFOCUS && !s_okTaken)
      s_lost = true;
    return CallNextHookEx(nullptr, code, w, l);
  }
  static LRESULT CALLBACK Posted(int code, WPARAM w, LPARAM l) {
    const auto* m = reinterpret_cast<const MSG*>(l);
    if (code == HC_ACTION && w == PM_REMOVE && m->hwnd == s_dialog && m->message == WM_COMMAND &&
        LOWORD(m->wParam) == IDOK)
      s_okTaken = true;
    return CallNextHookEx(nullptr, code, w, l);
  }
  static inline std::atomic<HWND> s_field{nullptr}, s_dialog{nullptr};
  static inline std::atomic<bool> s_okTaken{false}, s_lost{false};
  HHOOK m_sent = nullptr, m_posted = nullptr;
};

struct RunningSelection {
  std::future<bool> result;
  HWND hwnd = nullptr;
  RunningSelection(k_ZoVisDataFlop* data, k_ZoDataDescPair& pair, const std::vector<uint16_t>& h) {
    result = std::async(std::launch::async, [=, &pair] {
      return RunDataSelectDialog(nullptr, data, pair, h.empty() ? nullptr : h.data(), int(h.size()),
                                 nullptr);
    });
    hwnd = testing_ui::findWindow("Select data");
  }
  ~RunningSelection() {
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    if (result.valid()) result.wait_for(std::chrono::seconds(10));
  }
  bool Finish() {
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return result.get();
    // Still open: the test fails, and the dialog is ended so that the program does not hang.
    ADD_FAILURE() << "the dialog did not end";
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) result.get();
    return false;
  }
  HWND Tree() const { return testing_ui::control(hwnd, D::IdTree); }
  HWND Item(int id) const { return testing_ui::control(hwnd, id); }
  HTREEITEM Next(HTREEITEM item, UINT how) const {
    return HTREEITEM(SendMessageA(Tree(), TVM_GETNEXTITEM, how, LPARAM(item)));
  }
  std::string Label(HTREEITEM item) const {
    char text[256] = {};
    TVITEMA tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(Tree(), TVM_GETITEMA, 0, LPARAM(&tv));
    return text;
  }
  // File labels, each followed by its curve labels indented.
  std::vector<std::string> Outline() const {
    std::vector<std::string> out;
    for (HTREEITEM f = Next(nullptr, TVGN_ROOT); f; f = Next(f, TVGN_NEXT)) {
      out.push_back(Label(f));
      for (HTREEITEM c = Next(f, TVGN_CHILD); c; c = Next(c, TVGN_NEXT))
        out.push_back("  " + Label(c));
    }
    return out;
  }
  HTREEITEM Selected() const { return Next(nullptr, TVGN_CARET); }
  void Select(HTREEITEM item) { SendMessageA(Tree(), TVM_SELECTITEM, TVGN_CARET, LPARAM(item)); }
  int SegmentCount() const { return int(SendMessageA(Item(D::IdSegments), LB_GETCOUNT, 0, 0)); }
  std::string ComboText(int id) const { return testing_ui::windowText(Item(id)); }
};

}  // namespace

TEST(DataSelectDialog, TreeShowsFileNamesNumbersEmptyLegendsAndSkipsIncompleteCurves) {
  Files files;
  files.Add("C:\\data\\first.tvd", {1});
  files.Add(nullptr, {1});
  files.Add("D:\\x\\third.tvd", {1});
  k_ZoGraphBeschFlop graph = Layout();
  k_ZoDataDescPair pair;
  RunningSelection run(&graph, pair, files.handles);
  ASSERT_NE(run.hwnd, nullptr);
  std::vector<std::string> expected = {"first.tvd",   "  Eta = f(t)", "  M = f(t)",
                                       "Data File 1", "  Eta = f(t)", "  M = f(t)",
                                       "third.tvd",   "  Eta = f(t)", "  M = f(t)"};
  EXPECT_EQ(run.Outline(), expected);
  // The pair names no file of the list: the first file is selected.
  EXPECT_EQ(run.Label(run.Selected()), "first.tvd");
  EXPECT_EQ(testing_ui::controlText(run.hwnd, D::IdFunctionLabel), "y = f(x)");
  EXPECT_FALSE(IsWindowEnabled(run.Item(D::IdXQuantity)));
}

TEST(DataSelectDialog, OkWritesCurveSegmentsRangeAndFilterOfTheChosenFile) {
  Files files;
  files.Add("first.tvd", {1, 2});
  uint16_t second = files.Add("second.tvd", {1, 2, 3});
  k_ZoGraphBeschFlop graph = Layout();
  k_ZoDataDescPair pair;
  RunningSelection run(&graph, pair, files.handles);
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_EQ(run.SegmentCount(), 2);

  // Torque over time in the second file.
  HTREEITEM file2 = run.Next(run.Next(nullptr, TVGN_ROOT), TVGN_NEXT);
  HTREEITEM torque = run.Next(run.Next(file2, TVGN_CHILD), TVGN_NEXT);
  run.Select(torque);
  EXPECT_EQ(run.SegmentCount(), 3);
  EXPECT_EQ(run.ComboText(D::IdXQuantity), "Time");
  EXPECT_EQ(run.ComboText(D::IdYQuantity), "Torque");

  // Segment 2 (index 1) unchecked with a click in its check column.
  HWND list = run.Item(D::IdSegments);
  RECT rc;
  SendMessageA(list, LB_GETITEMRECT, 1, LPARAM(&rc));
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, (rc.top + rc.bottom) / 2));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, (rc.top + rc.bottom) / 2));

  // Range: bounds count only once "Total range" is off and the field loses the focus.
  SendMessageA(run.Item(D::IdTotalRange), BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(run.Item(D::IdLowerBound)));
  testing_ui::setControlText(run.hwnd, D::IdLowerBound, "2");
  testing_ui::setControlText(run.hwnd, D::IdUpperBound, "");
  SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(D::IdLowerBound, EN_KILLFOCUS),
               LPARAM(run.Item(D::IdLowerBound)));
  SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(D::IdUpperBound, EN_KILLFOCUS),
               LPARAM(run.Item(D::IdUpperBound)));

  // Filter "Lin" enables the step; the step field takes 5.
  HWND mode = run.Item(D::IdFilterMode);
  EXPECT_FALSE(IsWindowEnabled(run.Item(D::IdStep)));
  SendMessageA(mode, CB_SETCURSEL, 1, 0);
  SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(D::IdFilterMode, CBN_SELCHANGE), LPARAM(mode));
  EXPECT_TRUE(IsWindowEnabled(run.Item(D::IdStep)));
  testing_ui::setControlText(run.hwnd, D::IdStep, "5");
  SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(D::IdStep, EN_KILLFOCUS),
               LPARAM(run.Item(D::IdStep)));

  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_TRUE(run.Finish());
  EXPECT_EQ(pair.ownerValue, 1u);
  EXPECT_EQ(pair.measApp, second);
  EXPECT_EQ(pair.channels[0].m_nQuantity, 7);
  EXPECT_EQ(pair.channels[1].m_nQuantity, 14);
  EXPECT_FALSE(pair.range->IsLeftOut(0));
  EXPECT_TRUE(pair.range->IsLeftOut(1));
  EXPECT_FALSE(pair.range->IsLeftOut(2));
  EXPECT_FALSE(pair.allValues[0]);
  EXPECT_FLOAT_EQ(pair.minima[0], 2.0f);     // seconds are the base unit of time
  EXPECT_EQ(pair.maxima[0], 3.4028235e38f);  // no upper limit
  EXPECT_EQ(pair.filter->GetMode(), ZoFilterLin);
  EXPECT_EQ(pair.filter->GetStep(), 5);
}

TEST(DataSelectDialog, CancelWritesNothing) {
  Files files;
  files.Add("a.tvd", {1, 1});
  k_ZoGraphBeschFlop graph = Layout();
  k_ZoDataDescPair pair;
  pair.measApp = files.handles[0];
  pair.channels[0].m_nQuantity = 7;
  pair.channels[0].m_nClass = 4;
  pair.channels[1].m_nQuantity = 17;
  pair.channels[1].m_nClass = 4;
  k_ZoDataDescPair before = pair;
  RunningSelection run(&graph, pair, files.handles);
  ASSERT_NE(run.hwnd, nullptr);
  // The pair's curve is selected at the start.
  EXPECT_EQ(run.Label(run.Selected()), "Eta = f(t)");
  EXPECT_EQ(run.ComboText(D::IdYQuantity), "Viscosity");

  HWND list = run.Item(D::IdSegments);
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  SendMessageA(list, WM_CHAR, ' ', 1);
  SendMessageA(run.Item(D::IdTotalRange), BM_CLICK, 0, 0);
  run.Select(run.Next(run.Selected(), TVGN_NEXT));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDCANCEL));
  EXPECT_TRUE(run.Finish());  // the run ended normally
  EXPECT_EQ(pair.channels[1].m_nQuantity, before.channels[1].m_nQuantity);
  EXPECT_FALSE(pair.range->IsLeftOut(0));
  EXPECT_TRUE(pair.allValues[0]);
  EXPECT_EQ(pair.measApp, before.measApp);
}

TEST(DataSelectDialog, FileIndexOutsideTheSlotsStartsInTheFirstFile) {
  Files files;
  files.Add("a.tvd", {1});
  files.Add("b.tvd", {1});
  k_ZoGraphBeschFlop graph = Layout();
  k_ZoDataDescPair pair;
  pair.measApp = files.handles[1];
  pair.ownerValue = 40;  // no such slot
  RunningSelection run(&graph, pair, files.handles);
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_EQ(run.Label(run.Selected()), "a.tvd");
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_TRUE(run.Finish());
  EXPECT_EQ(pair.ownerValue, 0u);
  EXPECT_EQ(pair.measApp, files.handles[0]);
}

TEST(DataSelectDialog, MoreThan1024SegmentsAreCutAndSaidSo) {
  Files files;
  files.Add("many.tvd", std::vector<short>(1030, 1));
  k_ZoGraphBeschFlop graph = Layout();
  k_ZoDataDescPair pair;
  pair.range->LeaveOut(1023, true);
  RunningSelection run(&graph, pair, files.handles);
  ASSERT_NE(run.hwnd, nullptr);
  ASSERT_EQ(run.SegmentCount(), 1025);  // 1024 segments and the note
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_TRUE(run.Finish());
  EXPECT_TRUE(pair.range->IsLeftOut(1023));
  EXPECT_FALSE(pair.range->IsLeftOut(1022));
}

TEST(DataSelectDialog, WithoutFilesOneUnexpandedNodeWritesFileZero) {
  k_ZoGraphBeschFlop graph = Layout();
  k_ZoDataDescPair pair;
  pair.measApp = 77;
  RunningSelection run(&graph, pair, {});
  ASSERT_NE(run.hwnd, nullptr);
  EXPECT_EQ(run.Outline(), (std::vector<std::string>{"Data File 1", "  Eta = f(t)", "  M = f(t)"}));
  HTREEITEM file = run.Next(nullptr, TVGN_ROOT);
  EXPECT_FALSE(SendMessageA(run.Tree(), TVM_GETITEMSTATE, WPARAM(file), TVIS_EXPANDED) &
               TVIS_EXPANDED);
  run.Select(run.Next(file, TVGN_CHILD));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_TRUE(run.Finish());
  EXPECT_EQ(pair.ownerValue, 0u);
  EXPECT_EQ(pair.measApp, 0);
  EXPECT_EQ(pair.channels[1].m_nQuantity, 17);
}

// An arrow key in the step field moves the spin, and the step stored is its position plus the
// change as reported: 1000 and 0 at the ends of its range, where the spin itself stays put.
TEST(DataSelectDialog, StepSpinSumsAreStoredAsReported) {
  Files files;
  files.Add("a.tvd", {1});
  k_ZoGraphBeschFlop graph = Layout();
  const struct {
    const char* typed;
    UINT key;
    int stored;
  } cases[] = {{"999", VK_UP, 1000}, {"1", VK_DOWN, 0}, {"7", VK_UP, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (int attempt = 1;; ++attempt) {
      k_ZoDataDescPair pair;
      RunningSelection run(&graph, pair, files.handles);
      ASSERT_NE(run.hwnd, nullptr);
      run.Select(run.Next(run.Next(nullptr, TVGN_ROOT), TVGN_CHILD));
      HWND mode = run.Item(D::IdFilterMode);
      SendMessageA(mode, CB_SETCURSEL, 1, 0);  // "Lin"
      SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(D::IdFilterMode, CBN_SELCHANGE), LPARAM(mode));
      HWND step = run.Item(D::IdStep);
      ASSERT_TRUE(testing_ui::typeInto(step, c.typed, c.typed));
      FocusLossBeforeOk left(step, run.hwnd);
      SendMessageA(step, WM_KEYDOWN, c.key, 1);
      SendMessageA(step, WM_KEYUP, c.key, 0xC0000001);
      ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
      ASSERT_TRUE(run.Finish());
      // Another program took the activation between the arrow and OK: the field stored its text
      // on losing the focus, as it does whenever the user leaves it. The case is run again.
      if (left.Seen() && attempt < 3) continue;
      EXPECT_EQ(pair.filter->GetStep(), c.stored);
      break;
    }
  }
}

// Each filter chosen in the dialog, with a step typed key by key, reaches the values that a
// graph view loads for the chosen curve: viscosity over time, 30 values of a ramp.
TEST(DataSelectDialog, EachFilterModeThinsTheValuesAGraphLoads) {
  Files files;
  uint16_t app = files.Add("ramp.tvd", {1});
  uint16_t time = Norax(0)->AddChannel(app, ZoChannelId(7, 0, 4));
  uint16_t eta = Norax(0)->AddChannel(app, ZoChannelId(17, 0, 4));
  for (int i = 0; i < 30; ++i) {
    float t = float(i), v = float(i * i);
    Norax(0)->AppendValues(app, time, 0, &t, 1);
    Norax(0)->AppendValues(app, eta, 0, &v, 1);
  }
  k_ZoGraphBeschFlop graph = Layout();
  const std::vector<double> lin = {0, 16, 64, 144, 256, 400, 576, 784, 841};  // every 4th, last
  const struct {
    int item;
    const char* text;
  } modes[] = {{0, "None"}, {1, "Lin"}, {2, "Log"}, {3, "Grad"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.text);
    k_ZoDataDescPair pair;
    RunningSelection run(&graph, pair, files.handles);
    ASSERT_NE(run.hwnd, nullptr);
    run.Select(run.Next(run.Next(nullptr, TVGN_ROOT), TVGN_CHILD));  // Eta = f(t)
    HWND mode = run.Item(D::IdFilterMode);
    // Active before the click: an activation between press and release would take the
    // button's capture, and the release would click nothing.
    testing_ui::focus(mode);
    SendMessageA(mode, CB_SETCURSEL, WPARAM(m.item), 0);
    SendMessageA(run.hwnd, WM_COMMAND, MAKEWPARAM(D::IdFilterMode, CBN_SELCHANGE), LPARAM(mode));
    if (m.item != 0) {
      HWND step = run.Item(D::IdStep);
      ASSERT_TRUE(testing_ui::typeInto(step, "4", "4"));
    }
    // The step field loses the focus first.
    ASSERT_TRUE(testing_ui::clickUntil(run.Item(IDOK), [&] {
      return run.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    ASSERT_TRUE(run.Finish());

    t_CurveChannel x, y;
    x.quantity = pair.channels[0].m_nQuantity;
    x.number = int32_t(pair.channels[0].m_nClass);
    y.quantity = pair.channels[1].m_nQuantity;
    y.number = int32_t(pair.channels[1].m_nClass);
    Mem<double> xs, ys, zs;
    t_SegInfo info;
    ASSERT_TRUE(LoadChannelData(pair.measApp, x, xs, false, y, ys, false, 1, info, pair.filter,
                                pair.range, zs));
    std::vector<double> shown(ys.Data(), ys.Data() + ys.GetCount());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 841);  // the filter keeps the last value too
    if (m.item == 0) {
      EXPECT_EQ(shown.size(), 30u);
    } else {
      EXPECT_EQ(pair.filter->GetStep(), 4);
      EXPECT_LT(shown.size(), 30u);
      if (m.item == 1)
        EXPECT_EQ(shown, lin);
      else
        EXPECT_NE(shown, lin);
    }
  }
}
