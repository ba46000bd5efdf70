// The Axes page: the rules that keep the curve vector in step with the axis
// lists, then the page on a real sheet, driven through its buttons and the
// drag-list notifications the system sends while the user drags.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "LayoutRules.h"
#include "LibrarySettings.h"
#include "VisExports.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <units/Units.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace LayoutRules;

ZoChannelId Channel(uint16_t quantity, uint8_t sub = 0) {
  ZoChannelId c;
  c.m_nQuantity = quantity;
  c.m_nSubQuantity = sub;
  return c;
}

k_Curve MakeCurve(uint16_t x, uint16_t y, int yAxis, int xAxis = 1) {
  k_Curve c;
  c.m_XChannel = Channel(x);
  c.m_YChannel = Channel(y);
  c.m_nXAxis = xAxis;
  c.m_nYAxis = yAxis;
  return c;
}

std::string Symbol(const ZoChannelId& c) { return "q" + std::to_string(c.m_nQuantity); }

// ---- rules ----

TEST(AxesRules, ChannelsCompareByIdentityNotByNameOrMask) {
  ZoChannelId base = Channel(3, 1);
  base.m_nIndex = 2;
  base.m_nQualifier = 5;
  base.m_nClass = 4;
  ZoChannelId other = base;
  other.m_Name = "named";
  other.m_nSecond = 77;
  other.m_nMask = 0;
  EXPECT_TRUE(SameChannel(base, other));
  const struct {
    const char* field;
    void (*change)(ZoChannelId&);
  } differences[] = {{"index", [](ZoChannelId& c) { c.m_nIndex = 9; }},
                     {"quantity", [](ZoChannelId& c) { c.m_nQuantity = 9; }},
                     {"sub-quantity", [](ZoChannelId& c) { c.m_nSubQuantity = 9; }},
                     {"qualifier", [](ZoChannelId& c) { c.m_nQualifier = 9; }},
                     {"class", [](ZoChannelId& c) { c.m_nClass = 9; }}};
  for (const auto& d : differences) {
    ZoChannelId changed = base;
    d.change(changed);
    EXPECT_FALSE(SameChannel(base, changed)) << d.field;
  }
}

TEST(AxesRules, QuantityChannelTakesTheRecordsFields) {
  unsigned char bytes[82] = {};
  auto put16 = [&](int at, uint16_t v) { std::memcpy(bytes + at, &v, 2); };
  auto put32 = [&](int at, uint32_t v) { std::memcpy(bytes + at, &v, 4); };
  put16(4, 17);                                                    // quantity
  bytes[6] = 3;                                                    // byte B
  put16(12, 2);                                                    // word A
  bytes[14] = 6;                                                   // byte C
  put32(16, 4);                                                    // word D
  std::memcpy(bytes + 61, "Viscosity with a very long name", 21);  // no terminator
  t_unitquantity record;
  std::memcpy(&record, bytes, sizeof record);
  ZoChannelId id = QuantityChannel(record);
  EXPECT_EQ(id.m_nQuantity, 17);
  EXPECT_EQ(id.m_nSubQuantity, 3);
  EXPECT_EQ(id.m_nIndex, 2);
  EXPECT_EQ(id.m_nQualifier, 6);
  EXPECT_EQ(id.m_nClass, 4u);
  EXPECT_EQ(id.m_nMask, ZoChannelId().m_nMask);  // defaults kept
  EXPECT_EQ(QuantityText(record), "Viscosity with a ver");
}

TEST(AxesRules, NewCurvesTakeTheColourOfTheirNumber) {
  const struct {
    int before;
    int32_t color;
  } cases[] = {{0, 0xFF0000}, {1, 0x0000FF}, {3, 0xFFFF00}, {6, 0x000000},
               {7, 0xFF0000}, {8, 0x0000FF}, {9, 0x000000}, {15, 0x000000}};
  for (const auto& c : cases) {
    k_ZoGraphBeschFlop graph;
    for (int i = 0; i < c.before; ++i) graph.m_Curves.insert(MakeCurve(3, 2, 1));
    ZoChannelId x = Channel(3);
    AddToYAxis(graph, 2, Channel(17), &x);
    ASSERT_EQ(int(graph.m_Curves.entries()), c.before + 1);
    const k_Curve& added = graph.m_Curves[size_t(c.before)];
    EXPECT_EQ(added.m_Style.m_Color1, c.color) << c.before;
    EXPECT_EQ(added.m_Style.m_Color2, c.color) << c.before;
    EXPECT_EQ(added.m_FileDefs[31].m_Style.m_Color2, c.color) << c.before;
  }
  k_ZoGraphBeschFlop graph;
  AddToYAxis(graph, 3, Channel(17), nullptr);  // no X quantity yet
  const k_Curve& k = graph.m_Curves[0];
  EXPECT_EQ(k.m_nXAxis, 0);
  EXPECT_EQ(k.m_XChannel.m_nQuantity, 0);
  EXPECT_EQ(k.m_nYAxis, 3);
  EXPECT_EQ(k.m_YChannel.m_nQuantity, 17);
  EXPECT_EQ(k.m_nSegment, 1);
  EXPECT_EQ(k.m_Style.m_nStyle1, 1);
  EXPECT_EQ(k.m_FileDefs[0].m_Style.m_nStyle1, 1);
  EXPECT_EQ(k.m_FileDefs[0].m_Style.m_nStyle4, 0);
}

TEST(AxesRules, ListsShowEveryYCurveAndEachXQuantityOnce) {
  k_ZoGraphBeschFlop graph;
  graph.m_Curves.insert(MakeCurve(3, 2, 1));
  graph.m_Curves.insert(MakeCurve(3, 17, 2));
  graph.m_Curves.insert(MakeCurve(24, 2, 1, 0));  // X axis 0: its X is still listed
  graph.m_Curves.insert(MakeCurve(3, 5, 0));      // on no Y axis: not listed
  std::vector<AxisEntry> y = YEntries(graph, Symbol);
  ASSERT_EQ(y.size(), 3u);
  EXPECT_EQ(y[0].list, 1);
  EXPECT_EQ(y[0].text, "q2 (q3)");
  EXPECT_EQ(y[1].list, 2);
  EXPECT_EQ(y[2].text, "q2 (q24)");
  std::vector<AxisEntry> x = XEntries(graph, Symbol);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0].text, "q3");
  EXPECT_EQ(x[1].text, "q24");
}

TEST(AxesRules, RemovalsAndMovesReachTheFirstMatchingCurve) {
  k_ZoGraphBeschFlop graph;
  graph.m_Curves.insert(MakeCurve(3, 2, 1));
  graph.m_Curves.insert(MakeCurve(3, 2, 1));  // the same Y quantity on the same axis
  graph.m_Curves.insert(MakeCurve(3, 2, 2));
  MoveYAxis(graph, 1, 4, Channel(2));
  EXPECT_EQ(graph.m_Curves[0].m_nYAxis, 4);
  EXPECT_EQ(graph.m_Curves[1].m_nYAxis, 1);
  RemoveFromYAxis(graph, 1, Channel(2));
  EXPECT_EQ(graph.m_Curves[1].m_nYAxis, 0);
  EXPECT_EQ(graph.m_Curves[1].m_YChannel.m_nQuantity, 0);
  EXPECT_EQ(graph.m_Curves[2].m_nYAxis, 2);  // another axis: untouched
  EXPECT_EQ(graph.m_Curves[0].m_nYAxis, 4);
}

TEST(AxesRules, RemovingAnXQuantityUnbindsTheRightCurves) {
  k_ZoGraphBeschFlop graph;
  graph.m_Curves.insert(MakeCurve(3, 2, 1));
  graph.m_Curves.insert(MakeCurve(24, 17, 2));
  // One of two X quantities: the curves bound to it lose both assignments.
  RemoveX(graph, Channel(3), 2);
  EXPECT_EQ(graph.m_Curves[0].m_nXAxis, 0);
  EXPECT_EQ(graph.m_Curves[0].m_nYAxis, 0);
  EXPECT_EQ(graph.m_Curves[0].m_YChannel.m_nQuantity, 0);
  EXPECT_EQ(graph.m_Curves[1].m_nXAxis, 1);
  EXPECT_EQ(graph.m_Curves[1].m_nYAxis, 2);
  // The only X quantity: every curve loses its X and keeps its Y.
  RemoveX(graph, Channel(24), 1);
  EXPECT_EQ(graph.m_Curves[1].m_nXAxis, 0);
  EXPECT_EQ(graph.m_Curves[1].m_XChannel.m_nQuantity, 0);
  EXPECT_EQ(graph.m_Curves[1].m_nYAxis, 2);
  // A new only X quantity binds every curve to it.
  BindX(graph, Channel(7), 1);
  EXPECT_EQ(graph.m_Curves[1].m_nXAxis, 1);
  EXPECT_EQ(graph.m_Curves[1].m_XChannel.m_nQuantity, 7);
  EXPECT_EQ(graph.m_Curves[0].m_XChannel.m_nQuantity, 7);
  // One more X quantity puts the curves on the X axis but keeps their X.
  BindX(graph, Channel(24), 2);
  EXPECT_EQ(graph.m_Curves[1].m_XChannel.m_nQuantity, 7);
}

TEST(AxesRules, LeavingKeepsOnlyCompleteCurvesAndNothingWithoutOne) {
  k_ZoGraphBeschFlop graph;
  graph.m_Curves.insert(MakeCurve(0, 2, 1, 0));
  graph.m_Curves.insert(MakeCurve(3, 0, 0));
  EXPECT_FALSE(KeepCompleteCurves(graph));
  EXPECT_EQ(graph.m_Curves.entries(), 2u);
  graph.m_Curves.insert(MakeCurve(3, 17, 2));
  graph.m_Curves.insert(MakeCurve(0, 5, 1, 0));
  graph.m_Curves.insert(MakeCurve(3, 2, 4));
  EXPECT_TRUE(KeepCompleteCurves(graph));
  ASSERT_EQ(graph.m_Curves.entries(), 2u);
  EXPECT_EQ(graph.m_Curves[0].m_YChannel.m_nQuantity, 17);
  EXPECT_EQ(graph.m_Curves[1].m_YChannel.m_nQuantity, 2);
}

// ---- the page on a real sheet ----

constexpr int kQuantities = 1701, kY1 = 1706, kY2 = 1707, kX = 1710;
constexpr int kY1Button = 1714, kY2Button = 1712, kXButton = 1715;
constexpr int kTitle = 1716, kRemove = 1718, kAdd = 1719;

class AxesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shear stress and viscosity on Y1, normal force on Y2, all against shear rate.
    graph.m_Curves.insert(MakeCurve(3, 2, 1));
    graph.m_Curves.insert(MakeCurve(3, 17, 1));
    graph.m_Curves.insert(MakeCurve(3, 5, 2));
    graph.SetGraphTitle("Flow curve");
  }
  void TearDown() override {
    if (slot) DlgClose(slot);
    SetSingleX(false);
    RightsGraph = 0xFFFFFFFFu;
  }
  static void SetSingleX(bool on) {
    uint8_t flag = on ? 1 : 0;
    ASSERT_TRUE(VisSetValue(0, 1409, &flag, 1, false));
  }
  void Open() {
    graph.m_nDlgPage = LayoutPages::Axes << 8;
    slot = DlgRun(&graph, nullptr, 0);
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      sheet = DlgRunner::SheetWindow(slot);
      HWND list = sheet ? testing_ui::control(sheet, kY1) : nullptr;
      page = list ? ::GetParent(list) : nullptr;
      return page && ::IsWindowVisible(page) && Count(kX) > 0;
    }));
    // Drops find their target under the cursor: nothing may cover the sheet.
    ::SetWindowPos(sheet, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  HWND List(int id) { return ::GetDlgItem(page, id); }
  int Count(int id) { return int(::SendMessageA(List(id), LB_GETCOUNT, 0, 0)); }
  std::vector<std::string> Texts(int id) {
    std::vector<std::string> texts;
    for (int i = 0; i < Count(id); ++i) {
      char buffer[256] = {};
      ::SendMessageA(List(id), LB_GETTEXT, WPARAM(i), LPARAM(buffer));
      texts.push_back(buffer);
    }
    return texts;
  }
  int Find(int id, const char* text) {
    return int(::SendMessageA(List(id), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)));
  }
  bool Checked(int button) { return ::IsDlgButtonChecked(page, button) == BST_CHECKED; }
  void Click(int id) { ::SendMessageA(::GetDlgItem(page, id), BM_CLICK, 0, 0); }
  void Select(int id, const char* text) {
    int index = Find(id, text);
    ASSERT_GE(index, 0) << text;
    ::SendMessageA(List(id), LB_SETCURSEL, WPARAM(index), 0);
  }

  // What the system's drag list tells the page while the user drags entry
  // `item` of list `from` and lets it go over the centre of window `to`.
  LRESULT DragNotify(HWND list, UINT code, POINT at) {
    DRAGLISTINFO info = {code, list, at};
    static const UINT message = ::RegisterWindowMessageA(DRAGLISTMSGSTRING);
    return ::SendMessageA(page, message, WPARAM(::GetDlgCtrlID(list)), LPARAM(&info));
  }
  POINT ItemPoint(int id, int item) {
    RECT r = {};
    ::SendMessageA(List(id), LB_GETITEMRECT, WPARAM(item), LPARAM(&r));
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(List(id), &p);
    return p;
  }
  POINT Centre(HWND window) {
    RECT r = {};
    ::GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Returns the cursor shown over the target.
  LRESULT Drag(int from, int item, HWND to, bool drop = true) {
    HWND list = List(from);
    // Other test programs show windows on the same screen, some of them topmost too: the sheet
    // goes on top of them again, and the drag waits until the target is what shows there.
    ::SetWindowPos(sheet, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    testing_ui::waitUntil([&] { return ::WindowFromPoint(Centre(to)) == to; });
    if (!DragNotify(list, DL_BEGINDRAG, ItemPoint(from, item))) return -1;
    LRESULT cursor = DragNotify(list, DL_DRAGGING, Centre(to));
    DragNotify(list, drop ? DL_DROPPED : DL_CANCELDRAG, Centre(to));
    return cursor;
  }

  int16_t Ok() {
    testing_ui::pressButton(sheet, IDOK);
    int16_t r = -1;
    testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; });
    for (const auto& box : boxes.seen()) ADD_FAILURE() << box.caption << ": " << box.text;
    return r;
  }
  void TakeResult(k_ZoGraphBeschFlop& target) {
    ASSERT_TRUE(DlgGetData(slot, &target));
    slot = 0;
  }

  k_ZoGraphBeschFlop graph;
  uint16_t slot = 0;
  HWND sheet = nullptr;
  HWND page = nullptr;
  testing_ui::MessageBoxWatcher boxes;
};

TEST_F(AxesPageTest, ListsTheDescriptorAndTheUnitsLibrarysQuantities) {
  Open();
  EXPECT_EQ(Texts(kY1), (std::vector<std::string>{"Eta (D)", "Tau (D)"}));
  EXPECT_EQ(Texts(kY2), (std::vector<std::string>{"FN (D)"}));
  EXPECT_EQ(Texts(kX), (std::vector<std::string>{"D"}));
  EXPECT_GE(Find(kQuantities, "Viscosity"), 0);
  EXPECT_EQ(testing_ui::controlText(page, kTitle), "Flow curve");
  EXPECT_TRUE(Checked(kY1Button));
  // Focusing an axis list moves the axis buttons to it.
  ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(kY2, LBN_SETFOCUS), LPARAM(List(kY2)));
  EXPECT_TRUE(Checked(kY2Button));
  EXPECT_FALSE(Checked(kY1Button));
}

TEST_F(AxesPageTest, DragsAQuantityToY2AndBackAndRemovesItOutside) {
  Open();
  // A quantity dragged from the list onto Y2 becomes a fourth curve there.
  int torque = Find(kQuantities, "Torque");
  ASSERT_GE(torque, 0);
  EXPECT_EQ(Drag(kQuantities, torque, List(kY2)), DL_COPYCURSOR);
  EXPECT_EQ(Texts(kY2), (std::vector<std::string>{"FN (D)", "M (D)"}));
  EXPECT_TRUE(Checked(kY2Button));
  EXPECT_EQ(Find(kQuantities, "Torque"), torque);  // copied, not moved
  // Y1's shear stress to Y2 and back.
  Drag(kY1, Find(kY1, "Tau (D)"), List(kY2));
  EXPECT_EQ(Texts(kY1), (std::vector<std::string>{"Eta (D)"}));
  EXPECT_EQ(Count(kY2), 3);
  Drag(kY2, Find(kY2, "Tau (D)"), List(kY1));
  EXPECT_EQ(Texts(kY1), (std::vector<std::string>{"Eta (D)", "Tau (D)"}));
  // Onto the X list or the quantities list: a stop cursor and nothing changes.
  EXPECT_EQ(Drag(kY2, 0, List(kX)), DL_STOPCURSOR);
  EXPECT_EQ(Drag(kY2, 0, List(kQuantities)), DL_STOPCURSOR);
  EXPECT_EQ(Count(kY2), 2);
  // Onto the title: the normal force leaves Y2.
  Drag(kY2, Find(kY2, "FN (D)"), ::GetDlgItem(page, kTitle));
  EXPECT_EQ(Texts(kY2), (std::vector<std::string>{"M (D)"}));
  // A shear rate already on X is not added again, but the buttons follow the drop.
  int time = Find(kQuantities, "Time");
  EXPECT_EQ(Drag(kQuantities, time, List(kX)), DL_COPYCURSOR);
  EXPECT_EQ(Texts(kX), (std::vector<std::string>{"Time", "D"}));  // a drop inserts at the top
  Click(kY1Button);
  EXPECT_EQ(Drag(kQuantities, time, List(kX)), DL_STOPCURSOR);
  EXPECT_EQ(Count(kX), 2);
  EXPECT_TRUE(Checked(kXButton));
  // The X entry dropped onto Y1 is a move from X: a curve of it is added and, with
  // the removal of its X quantity, unassigned again; the entry leaves the X list.
  Drag(kX, Find(kX, "Time"), List(kY1));
  EXPECT_EQ(Texts(kX), (std::vector<std::string>{"D"}));
  EXPECT_EQ(Texts(kY1), (std::vector<std::string>{"Eta (D)", "Tau (D)"}));
  // A drag from an empty axis list is refused.
  EXPECT_EQ(DragNotify(List(1709), DL_BEGINDRAG, Centre(List(1709))), FALSE);

  ASSERT_EQ(Ok(), 1);
  k_ZoGraphBeschFlop target;
  TakeResult(target);
  // The removed normal-force curve is gone; the moved curve kept its place.
  ASSERT_EQ(target.m_Curves.entries(), 3u);
  EXPECT_EQ(target.m_Curves[0].m_YChannel.m_nQuantity, 2);
  EXPECT_EQ(target.m_Curves[0].m_nYAxis, 1);
  EXPECT_EQ(target.m_Curves[1].m_YChannel.m_nQuantity, 17);
  const k_Curve& added = target.m_Curves[2];
  EXPECT_EQ(added.m_YChannel.m_nQuantity, 14);
  EXPECT_EQ(added.m_nYAxis, 2);
  EXPECT_EQ(added.m_XChannel.m_nQuantity, 3);
  EXPECT_EQ(added.m_Style.m_Color1, 0xFFFF00);  // the fourth curve added: cyan
  EXPECT_EQ(graph.m_Curves.entries(), 3u);      // the view's own untouched
  EXPECT_EQ(graph.m_Curves[2].m_YChannel.m_nQuantity, 5);
}

TEST_F(AxesPageTest, WithoutXQuantityThePageCannotBeLeftUntilOneIsAdded) {
  SetSingleX(true);
  Open();
  Click(kXButton);
  EXPECT_TRUE(Checked(kXButton));
  Select(kX, "D");
  Click(kRemove);
  EXPECT_EQ(Count(kX), 0);
  // The curves keep their Y axes and stay listed.
  EXPECT_EQ(Texts(kY1), (std::vector<std::string>{"Eta ((?))", "Tau ((?))"}));

  testing_ui::pressButton(sheet, IDOK);
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "Axes");
  EXPECT_EQ(boxes.seen()[0].text, "Wrong axes definition\n\rNo X-Axes or no Y-Axes defined");
  EXPECT_EQ(DlgIsFinished(slot), -1);
  boxes.clear();

  // Single X: a second X quantity replaces the first, and binds every curve.
  Select(kQuantities, "Time");
  Click(kAdd);
  Select(kQuantities, "Speed");
  Click(kAdd);
  EXPECT_EQ(Texts(kX), (std::vector<std::string>{"Speed"}));
  ASSERT_EQ(Ok(), 1);
  k_ZoGraphBeschFlop target;
  TakeResult(target);
  ASSERT_EQ(target.m_Curves.entries(), 3u);
  for (size_t c = 0; c < 3; ++c) {
    EXPECT_EQ(target.m_Curves[c].m_XChannel.m_nQuantity, 24) << c;
    EXPECT_EQ(target.m_Curves[c].m_nXAxis, 1) << c;
  }
}

TEST_F(AxesPageTest, TitleAndAxesReachTheDescriptorOnOkOnlyAndSurviveAGdsFile) {
  for (bool ok : {false, true}) {
    Open();
    testing_ui::setControlText(page, kTitle, "Viscosity curve");
    Click(kY2Button);
    Select(kQuantities, "Torque");
    Click(kAdd);
    EXPECT_EQ(Count(kY2), 2);
    if (!ok) {
      DlgFinish(slot, 5);
      ASSERT_TRUE(testing_ui::waitUntil([&] { return DlgIsFinished(slot) != -1; }));
      EXPECT_NE(DlgIsFinished(slot), 1);
      DlgClose(slot);
      slot = 0;
      continue;
    }
    ASSERT_EQ(Ok(), 1);
    k_ZoGraphBeschFlop target;
    TakeResult(target);
    EXPECT_STREQ(target.GetGraphTitle().data(), "Viscosity curve");
    ASSERT_EQ(target.m_Curves.entries(), 4u);
    std::string path = testing_paths::scratchFolder("layout_axes") + "/axes.gds";
    ASSERT_TRUE(target.Save(path.c_str()));
    k_ZoGraphBeschFlop loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_STREQ(loaded.GetGraphTitle().data(), "Viscosity curve");
    ASSERT_EQ(loaded.m_Curves.entries(), 4u);
    EXPECT_TRUE(loaded.m_Curves[3] == target.m_Curves[3]);
    EXPECT_EQ(loaded.m_Curves[3].m_nYAxis, 2);
    EXPECT_EQ(loaded.m_Curves[3].m_Style.m_Color1, target.m_Curves[3].m_Style.m_Color1);
  }
  // Cancel left the view's descriptor as it was.
  EXPECT_STREQ(graph.GetGraphTitle().data(), "Flow curve");
  EXPECT_EQ(graph.m_Curves.entries(), 3u);
}

TEST_F(AxesPageTest, WithoutTheAxesRightThePageIsShownDisabled) {
  RightsGraph = ~LayoutRules::RightAxes;
  Open();
  EXPECT_FALSE(::IsWindowEnabled(page));
  for (int id : {kAdd, kRemove, kXButton, kY1Button, 1722})
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, id))) << id;
  EXPECT_EQ(Count(kY1), 2);  // shown all the same
}

TEST_F(AxesPageTest, AUnitChosenFromTheContextMenuUpdatesEveryView) {
  Open();
  EXPECT_FALSE(DlgIsUpdateAll(slot));
  // The menu of the Y1 list: its selected entry, or entry 0, gives the quantity.
  POINT at = Centre(List(kY1));
  ::PostMessageA(page, WM_CONTEXTMENU, WPARAM(List(kY1)), MAKELPARAM(at.x, at.y));
  ASSERT_NE(testing_ui::findWindow("", "#32768"), nullptr);
  ::EndMenu();
  ::PostMessageA(page, WM_COMMAND, 8000, 0);  // "Unit ..."
  HWND dialog = testing_ui::findWindow("Select unit");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(testing_ui::controlText(dialog, 101), "Viscosity");  // "Eta (D)" comes first
  int before = UnitGetCurrentUnit(17);
  ::SendDlgItemMessageA(dialog, 102, LB_SETCURSEL, before == 0 ? 1 : 0, 0);
  testing_ui::pressButton(dialog, IDOK);
  EXPECT_TRUE(testing_ui::waitUntil([&] { return DlgIsUpdateAll(slot); }));
  UnitSetCurrentUnit(17, before);
}

// A graph view opens its layout sheet on its own descriptor; what OK returns
// is what the view shows from then on.
TEST(AxesPageOfAGraphView, OkGoesBackIntoTheViewsDescriptor) {
  k_ZoGraphBeschFlop d;
  d.m_Curves.insert(MakeCurve(3, 17, 1));
  d.SetGraphTitle("Before");
  uint16_t view = VisCreate(1, nullptr, 0, 0, "axes layout test", false);
  ASSERT_NE(view, 0);
  ASSERT_TRUE(VisSetDefinition(view, &d, true, false));
  ASSERT_TRUE(VisRun(view, false, false));
  ASSERT_TRUE(VisOptionsDialog(view, LayoutPages::Axes << 8));
  HWND sheet = nullptr, page = nullptr;
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    for (uint16_t slot = 1; slot <= 9 && !page; ++slot) {
      sheet = DlgRunner::SheetWindow(slot);
      HWND list = sheet ? testing_ui::control(sheet, kY1) : nullptr;
      page = list && ::IsWindowVisible(list) ? ::GetParent(list) : nullptr;
    }
    return page != nullptr;
  }));
  char text[64] = {};
  ::SendDlgItemMessageA(page, kY1, LB_GETTEXT, 0, LPARAM(text));
  EXPECT_STREQ(text, "Eta (D)");
  testing_ui::setControlText(page, kTitle, "After");
  testing_ui::pressButton(sheet, IDOK);
  k_ZoGraphBeschFlop shown;
  EXPECT_TRUE(testing_ui::waitUntil([&] {
    return VisGetDefinition(view, &shown) &&
           std::strcmp(shown.GetGraphTitle().data(), "After") == 0;
  }));
  EXPECT_EQ(shown.m_Curves.entries(), 1u);
  EXPECT_TRUE(VisClose(view));
}

}  // namespace
