// The graph frame window driven as a user drives it: real frames under Wine, mouse messages
// posted to the real graph window, results read from the frame's objects and status bar.
#include "core/LibrarySettings.h"
#include "core/VisBaseObject.h"
#include "graph/ChartingHost.h"
#include "graph/GrafikDaten.h"
#include "graph/GrafikShapes.h"
#include "graph/GrafikText.h"
#include "graph/GraphFrameMenus.h"
#include "graph/GraphWin2D.h"
#include "GraphTestWindows.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>
#include <owl/gadgets.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One call of the frame's value sink, with its bytes copied so that a test can compare them after
// the call has returned.
struct SentValue {
  uint16_t handle, code;
  std::vector<uint8_t> data;
};
std::vector<SentValue> g_values;
std::vector<uint32_t> g_commands;

// Null data gives an empty vector whatever the size says, because the end pointer then equals the
// start. The log/lin test relies on that when it expects code 1203 to come without bytes.
bool recordValue(uint16_t handle, uint16_t code, void* data, uint32_t size) {
  auto* p = static_cast<uint8_t*>(data);
  g_values.push_back({handle, code, std::vector<uint8_t>(p, p + (p ? size : 0))});
  return true;
}

int recordCommand(uint16_t, uint32_t command) {
  g_commands.push_back(command);
  return 1;
}

// Posted messages reach a window only while this thread runs its message loop, so whatever a test
// posts has no effect until it pumps.
void pump(int rounds = 6) { graph_test::pumpMessages(rounds, 15); }

// A marker label that only counts what the frame asks of it.
struct FakeLabel : k_GraphMarkerLabel {
  int resets = 0, arranges = 0;
  RECT box{0, 0, 0, 0};
  k_Text* labelText = nullptr;
  k_Text* GetLabelText() const override { return labelText; }
  void Attach(k_Graph*, WGGraphDesc*, HDC) override {}
  void BeginDrag(const POINT*) override {}
  void Arrange(const POINT*) override { ++arranges; }
  bool HitTest(const POINT& p) override { return PtInRect(&box, p) != 0; }
  void ResetLabelPosition() override { ++resets; }
  void GetDragRect(int& ox, int& oy, int& w, int& h) const override { ox = oy = w = h = 0; }
  void SetAnchor(double, double, k_Achse*, k_Achse*, const char*) override {}
  void SetLabelStyle(int32_t size, int32_t, int32_t flags) override {
    styleSize = size, styleFlags = flags;
  }
  void SetFontName(const char*) override {}
  int32_t styleSize = 0, styleFlags = 0;
  void CreateArrow() override {}
  void CreateFrame() override {}
  void CreateText(const char*) override {}
};
// The label made last by the hook, so that a test can read its counters after AddMarker. Tests
// look at it but do not delete it.
FakeLabel* g_lastLabel = nullptr;
k_GraphMarkerLabel* makeLabel(k_VisObjectMarker*) { return g_lastLabel = new FakeLabel; }

// The text dialog as a user fills it: OK with the text proposed.
struct AcceptingTextDialog : k_GraphTextDialog {
  // Leaves the dialog's fields as the frame filled them, so the frame gets back exactly what it
  // proposed.
  int Execute() override { return IDOK; }
  void Destroy(int) override {}
  void SetCurveNames(char[4][256], const int32_t[4]) override {}
};
k_GraphTextDialog* makeTextDialog(TWindow*, TModule*) { return new AcceptingTextDialog; }

// The same with a larger, bold text chosen.
int g_dialogsMade = 0;
struct RestylingTextDialog : AcceptingTextDialog {
  int Execute() override {
    TextSize = 18;
    StyleFlags = 1;
    return IDOK;
  }
};
k_GraphTextDialog* makeRestylingDialog(TWindow*, TModule*) {
  ++g_dialogsMade;
  return new RestylingTextDialog;
}

int g_popUps = 0;
double g_popUpValue = 0;
// Keeps the value it was offered and hands it back unchanged with false, so a test can check both
// how often the pop-up ran and what it would have shown.
bool cancelPopUp(TWindow*, TModule*, double& value, int32_t, POINT) {
  ++g_popUps;
  g_popUpValue = value;
  return false;
}

// Returns a movable block with its lock count back at zero. The caller owns it and must free it
// once no curve uses it any more.
HGLOBAL doubles(const std::vector<double>& v) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v.size() * sizeof(double));
  std::memcpy(GlobalLock(h), v.data(), v.size() * sizeof(double));
  GlobalUnlock(h);
  return h;
}

// A frame in a host window with X 0..10, Y1 0..100 (left) and Y2 (right), a curve y = 10 x on Y1
// (id 0) and y = 5 x^2 on Y2 (id 1).
class Frame : public ::testing::Test {
 protected:
  // The value sink and the hooks are global and set once for the suite, so a test that swaps a
  // hook has to put the old set back.
  static void SetUpTestSuite() {
    WGInit(GetModuleHandleA(nullptr), 0);
    k_GraphWin2D::ValueSink = recordValue;
    GraphFrameHooks hooks;
    hooks.CreateGraphMarkerLabel = makeLabel;
    hooks.CreateTextDialog = makeTextDialog;
    hooks.RunAxisPopUp = cancelPopUp;
    SetGraphFrameHooks(hooks);
    hostWindow = graph_test::createHostWindow("FrameTestHost");
    host = new TWindow(hostWindow);
  }

  static void TearDownTestSuite() {
    delete host;
    DestroyWindow(hostWindow);
  }

  void SetUp() override {
    // Set again for every test because some tests change them, and before the frame is made
    // because its context menu is built from the product in the constructor.
    ProductId = 2;
    RightsGraph = 0xFFFFFFFFu;
    // A child of the host, as in a multi-view window.
    frame = std::make_unique<k_GraphWin2D>(host, &willBeClosed, "Frame test", 7, recordCommand);
    std::vector<double> xs, y1, y2;
    for (int i = 0; i <= 10; ++i)
      xs.push_back(i), y1.push_back(10.0 * i), y2.push_back(5.0 * i * i);
    // Each curve gets an X block of its own, so a test can free the first curve's two blocks and
    // leave the second curve whole.
    blocks = {doubles(xs), doubles(y1), doubles(xs), doubles(y2)};
    ASSERT_TRUE(frame->CreateAxisPair(1, 0, 0, 10, 0, 0, 1, 0, 100, 0));
    ASSERT_TRUE(frame->AddYAxis(0, 2, 0, 1000, 1));
    frame->SetAxisScaling(0, 0, 2, 1, 0, 0, 1, 0, 1, 0, 10, 1);
    frame->SetAxisScaling(1, 1, 20, 1, 0, 0, 1, 0, 1, 0, 100, 1);
    frame->SetAxisScaling(2, 1, 200, 1, 0, 0, 1, 0, 1, 0, 1000, 1);
    frame->SetAxisTitle(0, 0, "Time [s]", "");
    frame->SetAxisTitle(1, 0, "Stress [Pa]", "");
    ASSERT_TRUE(frame->AddCurve(blocks[0], blocks[1], 11, nullptr, 0, 0, 1, 0, 0));
    ASSERT_TRUE(frame->AddCurve(blocks[2], blocks[3], 11, nullptr, 0, 0, 2, 1, 0));
    frame->SetCurveInfo(0, 0, "first", 1, 0, 0, 0, "t", 2, 0, 0, 0, "sigma");
    ASSERT_EQ(frame->Open(), 1);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      pump(1);
      return frame->m_pGraph && frame->m_pGraph->GetGraphHandle();
    }));
    frame->AutoScaleAll();
    frame->RedrawGraph(0);
    pump();
    graphWindow = frame->m_pGraph->GetGraphWindow();
    // Drops whatever building and opening the frame sent, so that tests can compare the recorded
    // lists exactly.
    g_values.clear();
    g_commands.clear();
  }

  // The frame goes first: its curves' data sets keep the blocks locked as long as they live. A
  // null entry, left by a test that freed a block itself, does no harm to GlobalFree.
  void TearDown() override {
    frame.reset();
    for (HGLOBAL h : blocks) GlobalFree(h);
    pump(2);
  }

  // Device pixel of a value on curve `id`.
  POINT at(int id, double x, double y) {
    k_Kurve* c = frame->FindCurve(id);
    // Overwrites x and y with device coordinates. The curve decides which Y axis is used: 50 on
    // curve 0 is read on Y1, on curve 1 it would be read on Y2.
    frame->m_pGraph->ValueToDevice(x, y, c);
    return POINT{LONG(x), LONG(y)};
  }

  void mouse(UINT message, POINT p) {
    // A context menu that opens is closed again, as a user pressing Escape would.
    UINT_PTR guard = message == WM_RBUTTONDOWN ? SetTimer(nullptr, 0, 300, endMenu) : 0;
    graph_test::postMouse(graphWindow, message, p);
    pump(2);
    if (guard) KillTimer(nullptr, guard);
  }
  // An open context menu runs its own message loop, so the pump in mouse would not return until
  // the menu closes. The timer has no window and is dispatched by that loop, which lets this
  // callback end the menu after 300 ms.
  static void CALLBACK endMenu(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }

  void click(POINT p) {
    mouse(WM_LBUTTONDOWN, p);
    mouse(WM_LBUTTONUP, p);
  }

  void drag(POINT from, POINT to) {
    mouse(WM_LBUTTONDOWN, from);
    mouse(WM_MOUSEMOVE, from);
    mouse(WM_MOUSEMOVE, to);
    mouse(WM_LBUTTONUP, to);
  }

  static HWND hostWindow;
  static TWindow* host;
  // The frame is given this flag's address, so it is declared before the frame and outlives it.
  bool willBeClosed = false;
  std::unique_ptr<k_GraphWin2D> frame;
  std::vector<HGLOBAL> blocks;
  HWND graphWindow = nullptr;
};

HWND Frame::hostWindow = nullptr;
TWindow* Frame::host = nullptr;

// For an id the menu does not have, GetMenuState returns all bits set, which reads as grayed. A
// check that an entry is not grayed therefore also proves that it is there.
bool grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// Goes by position, so entries inside submenus are not listed. The buffer is zeroed for each
// entry, and a separator comes out as an empty string.
std::vector<std::string> topLevelTexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char buffer[128] = {};
    GetMenuStringA(menu, i, buffer, sizeof buffer, MF_BYPOSITION);
    texts.push_back(buffer);
  }
  return texts;
}

TEST_F(Frame, RightsMaskGraysTheTemplateAndLayoutEntries) {
  RightsGraph = 0;
  GraphFrameMenus::Prepare(*frame, 0);
  HMENU m = frame->GetContextMenu();
  for (UINT id : {32001u, 32002u, 32003u}) EXPECT_TRUE(grayed(m, id)) << id;
  for (UINT id : {32005u, 32006u, 32010u, 32024u}) EXPECT_FALSE(grayed(m, id)) << id;
  // With this one bit set 32002 becomes available while 32001 stays gray, so the two entries hang
  // on different bits of the mask.
  RightsGraph = 0x1000;
  GraphFrameMenus::Prepare(*frame, 0);
  EXPECT_TRUE(grayed(m, 32001));
  EXPECT_FALSE(grayed(m, 32002));
}

TEST_F(Frame, RangeSelectOnlyForProductTwo) {
  struct {
    uint16_t product;
    std::vector<std::string> want;
  } cases[] = {
      {1, {"Load template", "Save as template", "", "Print", "Print graph only", "Save", "Copy"}},
      {2,
       {"Load template", "Save as template", "", "Print", "Print graph only", "Save",
        "Range select", "Copy"}},
  };
  for (auto& c : cases) {
    ProductId = c.product;
    // Made after ProductId is set and never opened: the menu exists from construction on and needs
    // no window.
    k_GraphWin2D other(nullptr, &willBeClosed, "Menus", 8, recordCommand);
    std::vector<std::string> texts = topLevelTexts(other.GetContextMenu());
    // Cuts off what follows Copy, which this test does not look at. For product 1 Save and Copy
    // must be neighbours, so a Range select between them would show as a difference. A menu that
    // is too short is padded with empty texts and fails as well.
    texts.resize(c.want.size());
    EXPECT_EQ(texts, c.want) << "product " << c.product;
  }
}

TEST_F(Frame, CommandsOutsideTheFrameGoToTheHost) {
  for (uint id : {32000u, 32007u, 32100u, 32005u}) frame->EvCommand(id, nullptr, 0);
  // Only two of the four ids reach the host, in the order they were sent; 32000 and 32100 are
  // passed on to nobody.
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{32007, 32005}));
}

TEST_F(Frame, RestoreScalingNotifiesMarkersAndClearsTheZoom) {
  ASSERT_TRUE(frame->AddMarker(nullptr, 5, 50, 0, 1, "m", 8, 0, 1));
  // AddMarker called the makeLabel hook, so this is the label of the marker just added.
  FakeLabel* label = g_lastLabel;
  uint16_t* apps = new uint16_t[1]{0};
  k_VisBaseObject view(apps, nullptr, recordCommand, 7, "view");
  k_ZoGraphBeschFlop descriptor;
  descriptor.SetOldZoomPosible(true);
  view.m_pVisData = &descriptor;
  frame->SetVisObject(&view);
  frame->EvCommand(CM_RESTORE_SCALING, nullptr, 0);
  EXPECT_EQ(label->resets, 1);
  EXPECT_FALSE(descriptor.IsOldZoomPosible());
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{CM_RESTORE_SCALING}));
  // The descriptor was declared after the view and is destroyed before it, so the view must let go
  // of it first. The frame lives on until TearDown and must not keep a pointer to the local view.
  view.m_pVisData = nullptr;
  frame->SetVisObject(nullptr);
}

// A marker label's dialog: not over the text dialog nor the layout dialog; on OK the label
// takes the new look, keeps its text and its relation to X axis 0 and Y axis 1, stands where
// it stood, and the view is told.
TEST_F(Frame, MarkerLabelDialogChangesOnlyTheLook) {
  // The hooks are global, so the old set is kept and put back at the end. The checks here are all
  // EXPECT, which lets a failing run still reach that line.
  GraphFrameHooks saved = GetGraphFrameHooks(), hooks = saved;
  hooks.CreateTextDialog = makeRestylingDialog;
  SetGraphFrameHooks(hooks);
  g_dialogsMade = 0;
  FakeLabel label;
  k_Text text(5, 1, "Label", 4.0, 40.0, true, 0, 0, frame->FindAxis(0), frame->FindAxis(1), 0, 10,
              "Arial", 0);
  label.labelText = &text;
  frame->CurrentMarker = &label;

  AcceptingTextDialog open;
  frame->TextDialog = &open;
  frame->EvCommand(CM_EDIT_MARKER_LABEL, nullptr, 0);
  frame->TextDialog = nullptr;
  uint16_t* apps = new uint16_t[1]{0};
  k_VisBaseObject view(apps, nullptr, recordCommand, 7, "view");
  view.m_nDlgHandle = 3;  // its layout dialog is open
  frame->SetVisObject(&view);
  frame->EvCommand(CM_EDIT_MARKER_LABEL, nullptr, 0);
  frame->SetVisObject(nullptr);
  // Covers both refusals above: no dialog was made, nothing was sent to the view and the label's
  // look is untouched.
  EXPECT_EQ(g_dialogsMade, 0);
  EXPECT_TRUE(g_values.empty());
  EXPECT_EQ(label.styleSize, 0);

  frame->EvCommand(CM_EDIT_MARKER_LABEL, nullptr, 0);
  EXPECT_EQ(g_dialogsMade, 1);
  EXPECT_EQ(label.styleSize, 18);
  EXPECT_EQ(label.styleFlags, 1);
  EXPECT_EQ(text.text, "Label");
  EXPECT_EQ(text.coordMode, 1);
  EXPECT_EQ(text.xAxis, frame->FindAxis(0));
  EXPECT_EQ(text.yAxis, frame->FindAxis(1));
  EXPECT_NEAR(text.x, 4.0, 1e-6);
  EXPECT_NEAR(text.y, 40.0, 1e-5);
  std::vector<uint16_t> codes;
  for (const SentValue& v : g_values) codes.push_back(v.code);
  // The change goes out as 1201, then 1203 follows, just as 1203 follows 1204 when an axis is
  // switched between log and linear.
  EXPECT_EQ(codes, (std::vector<uint16_t>{1201, 1203}));
  frame->CurrentMarker = nullptr;
  SetGraphFrameHooks(saved);
}

TEST_F(Frame, CrossHairEntryFollowsTheStatusBar) {
  HMENU m = frame->GetContextMenu();
  frame->ShowStatusBar(false);
  // Graying is worked out only in Prepare, so it has to run again after each change of the status
  // bar. The menu handle stays the same.
  GraphFrameMenus::Prepare(*frame, 0);
  EXPECT_TRUE(grayed(m, CM_CROSS_HAIR));
  frame->ShowStatusBar(true);
  GraphFrameMenus::Prepare(*frame, 0);
  EXPECT_FALSE(grayed(m, CM_CROSS_HAIR));
  EXPECT_NE(frame->ReadoutGadgets[0], nullptr);
}

TEST_F(Frame, BandOfSixBySixZoomsBothYAxesSmallerBandsDoNot) {
  POINT from = at(0, 7, 10);  // far below both curves: an empty spot
  frame->AddMarker(nullptr, 5, 50, 0, 1, "m", 8, 0, 1);
  FakeLabel* label = g_lastLabel;
  drag(from, POINT{from.x + 6, from.y + 5});
  // axisNumber shows here whether a zoom took place: it is still 1 after the band that was too
  // small and becomes 0 on all three axes after the 6 x 6 one.
  EXPECT_EQ(frame->FindAxis(1)->axisNumber, 1) << "6 x 5 must not zoom";
  EXPECT_EQ(frame->ZoomDragActive, 0);
  EXPECT_GE(label->arranges, 1) << "markers are re-placed after every band";
  drag(from, POINT{from.x + 6, from.y + 6});
  for (int id : {0, 1, 2}) EXPECT_EQ(frame->FindAxis(id)->axisNumber, 0) << "axis " << id;
  k_Achse* y1 = frame->FindAxis(1);
  k_Achse* y2 = frame->FindAxis(2);
  EXPECT_LT(y1->frameLow, y1->frameHigh);
  // The curves' values end at 100 and 500, so on axes fitted to them the same band reaches about
  // five times as high on Y2. Had both axes taken over Y1's values, the ratio would be 1.
  EXPECT_GT(y2->frameHigh, 4 * y1->frameHigh) << "each curve zooms its own Y axis";
  EXPECT_NEAR(frame->FindAxis(0)->frameLow, 7.0, 0.2);
}

TEST_F(Frame, DoubleClickCodes) {
  struct {
    const char* what;
    POINT p;
    uint32_t want;
  } cases[] = {
      {"curve", at(0, 5, 50), 32300u + (0x300u << 16)},
      {"empty spot", at(0, 7, 10), 32300u},
      {"Y axis", at(0, 0, 40), 32300u + (0x200u << 16)},
      {"X axis", at(0, 6, 0), 32300u + (0x100u << 16)},
  };
  for (auto& c : cases) {
    g_commands.clear();
    // A user's double click begins with a plain click. It comes after the list was cleared, so the
    // test also proves that a single click on any of these spots sends no command.
    click(c.p);
    mouse(WM_LBUTTONDBLCLK, c.p);
    mouse(WM_LBUTTONUP, c.p);
    // The low word is the command 32300 and the high word tells what was hit: 0x300 for a curve,
    // 0x200 for a Y axis, 0x100 for the X axis and 0 for an empty spot.
    EXPECT_EQ(g_commands, std::vector<uint32_t>{c.want}) << c.what;
  }
}

TEST_F(Frame, RightClickAtTheAxisEndOpensThePopUpOnce) {
  g_popUps = 0;
  double mn = 0, mx = 0, ic = 0;
  frame->FindAxis(0)->GetRange(mn, mx, ic);
  // Two percent short of the end: on an axis from 0 to 10 this is 9.8, near enough to count as the
  // end.
  POINT end = at(0, mx - 0.02 * (mx - mn), 0);
  mouse(WM_RBUTTONDOWN, end);
  mouse(WM_RBUTTONUP, end);
  EXPECT_EQ(g_popUps, 1);
  // The pop-up is offered the axis limit itself, not the value under the mouse.
  EXPECT_DOUBLE_EQ(g_popUpValue, mx);
  EXPECT_EQ(frame->AxisMenuContext.axisIndex, 0);
  frame->AxisPopUpOpen = 1;  // a pop-up still running
  mouse(WM_RBUTTONDOWN, end);
  mouse(WM_RBUTTONUP, end);
  EXPECT_EQ(g_popUps, 1);
  frame->AxisPopUpOpen = 0;
}

TEST_F(Frame, ReadoutTextsWhileMoving) {
  mouse(WM_MOUSEMOVE, at(0, 4, 30));
  double x = 0, y = 0;
  // sscanf gives 1 only if the words before the number match too. The name comes from the axis
  // title without its unit, so "Time [s]" is shown as "Time".
  EXPECT_EQ(std::sscanf(frame->ReadoutGadgets[0]->GetText(), "Time = %lf", &x), 1);
  EXPECT_EQ(std::sscanf(frame->ReadoutGadgets[1]->GetText(), "Stress = %lf", &y), 1);
  EXPECT_NEAR(x, 4.0, 0.05);
  EXPECT_NEAR(y, 30.0, 0.5);
  mouse(WM_MOUSEMOVE, POINT{1, 1});  // outside the plot area
  // Outside the plot area the readout is a single blank, not an empty string.
  EXPECT_STREQ(frame->ReadoutGadgets[0]->GetText(), " ");
  // Following the curve: its label texts and the nearest point, 0 included.
  frame->CrossHairCurve = 0;
  // The nearest point to x = 0.1 is the curve's first one, 0 and 0, and both readouts must show
  // the point's values and not the mouse position.
  mouse(WM_MOUSEMOVE, at(0, 0.1, 1));
  EXPECT_STREQ(frame->ReadoutGadgets[0]->GetText(), "t = 0");
  EXPECT_STREQ(frame->ReadoutGadgets[1]->GetText(), "sigma = 0");
}

TEST_F(Frame, EndMarkerCannotPassTheStartMarker) {
  frame->RangeSelectActive = 1;
  // This is a static member and keeps its value for later tests, while RangeSelectActive belongs
  // to the frame, which is new for each test.
  k_GraphWin2D::RangeSelectAllowed = true;
  mouse(WM_LBUTTONDOWN, at(0, 5, 50));
  ASSERT_NE(frame->RangeStartMarker, nullptr);
  ASSERT_NE(frame->RangeEndMarker, nullptr);
  // The points lie at x = 0, 1, 2 up to 10, so the index of a point and its x value are the same
  // number throughout these range tests.
  EXPECT_EQ(frame->RangeStartIndex, 5);
  mouse(WM_MOUSEMOVE, at(0, 8, 80));
  EXPECT_EQ(frame->RangeEndIndex, 8);
  mouse(WM_MOUSEMOVE, at(0, 2, 20));  // left of the start
  // The move to x = 2 is ignored and not clamped to the start: index and marker both stay at 8.
  // The later move to 6 is still right of 5 and is taken.
  EXPECT_EQ(frame->RangeEndIndex, 8);
  EXPECT_DOUBLE_EQ(frame->RangeMarkerPos[1][0], 8.0);
  mouse(WM_MOUSEMOVE, at(0, 6, 60));
  mouse(WM_LBUTTONUP, at(0, 6, 60));
  EXPECT_EQ(frame->RangeEndIndex, 6);
  EXPECT_EQ(frame->RangeDragActive, 0);
  EXPECT_STREQ(frame->SelectionGadgets[0]->GetText(), "selected : first");
  // The name "first" and the quantity "t" come from SetCurveInfo in SetUp, not from the axis
  // title.
  EXPECT_STREQ(frame->SelectionGadgets[2]->GetText(), "5 < t < 6");
}

TEST_F(Frame, RebuiltGraphHasNoRangeLeft) {
  frame->RangeSelectActive = 1;
  k_GraphWin2D::RangeSelectAllowed = true;
  mouse(WM_LBUTTONDOWN, at(0, 5, 50));
  mouse(WM_MOUSEMOVE, at(0, 8, 80));
  mouse(WM_LBUTTONUP, at(0, 8, 80));
  ASSERT_NE(frame->RangeEndMarker, nullptr);
  EXPECT_TRUE(frame->UpdateGraph());
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    pump(1);
    // UpdateGraph returns before the rebuilding has run its course, so the messages have to be
    // pumped until the range operation is back at -1, its value when there is none.
    return frame->RangeOperation == -1;
  }));
  EXPECT_EQ(frame->RangeStartMarker, nullptr);
  EXPECT_EQ(frame->RangeEndMarker, nullptr);
}

TEST_F(Frame, AutoRangeOfALogAxisWithoutPositiveValues) {
  std::vector<double> xs{1, 2, 3}, negative{-1, -2, 0};
  HGLOBAL x = doubles(xs), y = doubles(negative);
  ASSERT_TRUE(frame->AddYAxis(0, 3, 1, 10, 0));
  frame->SetAxisScaling(3, 1, 1, 1, 0, 0, 1, 1, 1, 1, 10, 1);
  ASSERT_TRUE(frame->AddCurve(x, y, 3, nullptr, 0, 0, 3, 5, 0));
  double x0, x1, y0, y1;
  // A log axis can use only values above zero, and -1, -2 and 0 offer none. The call reports that
  // with false and infinite limits.
  EXPECT_FALSE(frame->GetAxisRange(0, 3, x0, x1, y0, y1));
  EXPECT_TRUE(std::isinf(y0) && std::isinf(y1)) << y0 << " " << y1;
  k_Achse* axis = frame->FindAxis(3);
  // The infinite limits must not reach the axis, which keeps the 1 to 10 it was made with.
  EXPECT_EQ(axis->frameLow, 1);
  EXPECT_EQ(axis->frameHigh, 10);
  frame->ClearGraphObjects();  // the curve's data set locks the blocks until then
  GlobalFree(x);
  GlobalFree(y);
}

TEST_F(Frame, RangeClickWithoutMovingLeavesNoRange) {
  frame->RangeSelectActive = 1;
  k_GraphWin2D::RangeSelectAllowed = true;
  click(at(0, 5, 50));
  // The press alone sets both markers, as the test of the end marker shows; a release on the same
  // point has to take them away again.
  EXPECT_EQ(frame->RangeStartMarker, nullptr);
  EXPECT_EQ(frame->RangeOperation, -1);
}

TEST_F(Frame, SecondPressDuringADragIsDropped) {
  POINT p = at(0, 7, 10);
  mouse(WM_LBUTTONDOWN, p);
  EXPECT_EQ(frame->ZoomDragActive, 1);
  mouse(WM_LBUTTONDOWN, p);  // nested press: ignored, the band stays armed
  mouse(WM_RBUTTONDOWN, p);
  EXPECT_EQ(frame->ZoomDragActive, 1);
  EXPECT_EQ(frame->RightButtonDown, 0);
  mouse(WM_LBUTTONUP, p);
  EXPECT_EQ(frame->ZoomDragActive, 0);
  // One release is enough although the left button was pressed twice, because the dropped press
  // left no trace in the button state.
  EXPECT_EQ(frame->LeftButtonDown, 0);
}

TEST_F(Frame, LogLinToggleSendsTheAxisRecord) {
  // Filled by hand in place of a right click on the axis. The command changes the log flag in this
  // record, so running it twice switches to 1 and back to 0.
  frame->AxisMenuContext = AxisMenuContextRecord{0, 0, 1, 2, 0.5, 2000.0};
  frame->EvCommand(CM_AXIS_LOGLIN, nullptr, 0);
  frame->EvCommand(CM_AXIS_LOGLIN, nullptr, 0);
  // Each of the two commands sends the axis record under 1204 and then 1203 without data.
  ASSERT_EQ(g_values.size(), 4u);
  const double first[6] = {2, 1, 1, 0.5, 2000.0, 1};
  const double second[6] = {2, 0, 1, 0.5, 2000.0, 1};
  EXPECT_EQ(g_values[0].code, 1204);
  EXPECT_EQ(g_values[0].handle, 7);
  // Six doubles of 8 bytes each. The expected numbers, 0.5 included, are exact in binary, so the
  // bytes can be compared directly.
  ASSERT_EQ(g_values[0].data.size(), 48u);
  EXPECT_EQ(std::memcmp(g_values[0].data.data(), first, 48), 0);
  EXPECT_EQ(g_values[1].code, 1203);
  EXPECT_TRUE(g_values[1].data.empty());
  EXPECT_EQ(std::memcmp(g_values[2].data.data(), second, 48), 0);
}

void putClipboardText(HWND owner, const std::string& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  // From here on the system owns the block, so it is not freed here.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
}

TEST_F(Frame, ClipboardTextUpTo1022Characters) {
  // Must be in place before the command that brings up the box: a message box is modal, and
  // EvCommand does not return until it has been closed.
  testing_ui::MessageBoxWatcher boxes;
  putClipboardText(frame->GetHandle(), std::string(1022, 'a'));
  frame->EvCommand(CM_ADD_CLIPBOARD_TEXT, nullptr, 0);
  ASSERT_NE(frame->FindText(0), nullptr);
  EXPECT_EQ(frame->FindText(0)->text, std::string(1022, 'a'));
  EXPECT_EQ(g_values.size(), 2u);
  putClipboardText(frame->GetHandle(), std::string(1023, 'b'));
  frame->EvCommand(CM_ADD_CLIPBOARD_TEXT, nullptr, 0);
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].text, "Text too long");
  EXPECT_EQ(boxes.seen()[0].caption, "Graphics");
  EXPECT_EQ(frame->FindText(1), nullptr);
}

TEST_F(Frame, DeleteTextAndKeepTheTitle) {
  frame->CmAddText(false);
  ASSERT_NE(frame->FindText(0), nullptr);
  EXPECT_EQ(frame->FindText(0)->text, "Text -1");
  frame->SelectedTextId = 0;
  // Adding the text sent values of its own; cleared so that only what the deletion sends is
  // counted.
  g_values.clear();
  frame->EvCommand(CM_DELETE_TEXT, nullptr, 0);
  EXPECT_EQ(frame->FindText(0), nullptr);
  ASSERT_EQ(g_values.size(), 1u);
  EXPECT_EQ(g_values[0].code, 1201);
}

TEST_F(Frame, LegendAtMostOnce) {
  char names[32][256] = {};
  int32_t values[32] = {};
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 42), b = GlobalAlloc(GMEM_MOVEABLE, 42);
  // The frame accepts this legend and its block with it, which is why only the refused block is
  // freed below.
  EXPECT_TRUE(frame->AddLegend(a, names, values, 0.7, 0.1, 0, 0, 0, 0, -1, 1, 0, -1, 10));
  EXPECT_FALSE(frame->AddLegend(b, names, values, 0.7, 0.1, 0, 0, 0, 0, -1, 1, 0, -1, 10));
  EXPECT_FALSE(frame->AddLegend(nullptr, names, values, 0.7, 0.1, 0, 0, 0, 0, -1, 1, 0, -1, 10));
  GlobalFree(b);  // refused: still ours
}

TEST_F(Frame, AxisQuantitiesKeepTenDistinct) {
  for (uint16_t q : {5, 5, 0, 6}) frame->AddAxisQuantity(1, q);
  for (uint16_t q = 10; q < 20; ++q) frame->AddAxisQuantity(1, q);
  // The second 5 and the 0 are skipped, which leaves 5 and 6 in the first two places; 10 to 17
  // then fill places 2 to 9.
  EXPECT_EQ(frame->GetAxisQuantity(1, 0), 5);
  EXPECT_EQ(frame->GetAxisQuantity(1, 1), 6);
  EXPECT_EQ(frame->GetAxisQuantity(1, 9), 17);  // 18 and 19 are the 11th and 12th: dropped
  frame->AddAxisQuantity(5, 3);                 // no such axis
  // Axis 2 was given no quantity, and 0 stands for none. That is why a 0 is not stored as a
  // quantity either.
  EXPECT_EQ(frame->GetAxisQuantity(2, 0), 0);
}

TEST_F(Frame, LookupsOfUnknownHandles) {
  EXPECT_EQ(frame->CurveIdOfObject(0x7FFF), -1);
  EXPECT_EQ(frame->TextIdOfObject(0x7FFF), -1);
  // An unknown axis handle gives 0 and not -1 as for curves and texts; 0 is also the id of the X
  // axis.
  EXPECT_EQ(frame->AxisIdOfObject(0x7FFF), 0);
  EXPECT_EQ(frame->FirstYAxisId(), 1);
  EXPECT_FALSE(frame->AddCurve(nullptr, nullptr, 0, nullptr, 0, 0, 4, 9, 0));
  EXPECT_FALSE(frame->SetCurveData(9, nullptr, nullptr, 0));
}

// A curve whose blocks were freed with the arrays they belonged to, and a block made since that may
// come under a freed one's handle: the emptied curve unlocks nothing of them, shows and snaps to no
// point, and the other curve stays as it is.
TEST_F(Frame, EmptiedCurveLetsGoOfItsFreedBlocks) {
  const std::vector<HGLOBAL> freed = {blocks[0], blocks[1]};
  for (HGLOBAL h : freed) {
    // GlobalUnlock returns nonzero as long as locks remain, so the loop removes every lock the
    // curve's data set holds before the block is freed.
    while (GlobalUnlock(h)) {
    }
    GlobalFree(h);
  }
  // Keeps TearDown from freeing the two blocks a second time.
  blocks[0] = blocks[1] = nullptr;
  HGLOBAL later = doubles({1, 2, 3});
  blocks.push_back(later);
  // Exactly one lock, held by the test. If the emptied curve unlocked its old handles and this
  // block had come under one of them, the count checked below would drop to 0.
  GlobalLock(later);
  ASSERT_TRUE(frame->EmptyCurveData(0));
  EXPECT_EQ(GlobalFlags(later) & GMEM_LOCKCOUNT, 1u)
      << (later == freed[0] || later == freed[1] ? "under a freed handle" : "");
  GlobalUnlock(later);

  k_Kurve* emptied = frame->FindCurve(0);
  ASSERT_NE(emptied, nullptr);
  EXPECT_EQ(emptied->GetData()->GetCount(), 0);
  double x = 5, y = 50, v = 0;
  EXPECT_FALSE(emptied->SnapToPoint(x, y));
  EXPECT_FALSE(emptied->GetPointValue(v));
  frame->AutoScaleAll();
  frame->RedrawGraph(0);
  pump();
  x = 4, y = 80;
  // The second curve holds 5 times 4 squared, which is 80, at x = 4, so an exact hit shows that
  // its data were not disturbed.
  ASSERT_TRUE(frame->FindCurve(1)->SnapToPoint(x, y));
  EXPECT_EQ(y, 80);

  // Points come again, in new blocks.
  ASSERT_TRUE(frame->SetCurveData(0, blocks[2], blocks[3], 11));
  // The emptied curve now reads the second curve's blocks, so it too has the point 4, 80.
  x = 4, y = 80;
  ASSERT_TRUE(emptied->SnapToPoint(x, y));
  EXPECT_EQ(x, 4);
}

TEST_F(Frame, ClearWhileTheButtonIsHeldEndsCleanly) {
  frame->LeftButtonDown = 1;  // a drag whose release never comes
  EXPECT_TRUE(frame->ClearGraphObjects());
  EXPECT_EQ(frame->CurveList, nullptr);
  EXPECT_EQ(frame->AxisPairList, nullptr);
  EXPECT_EQ(frame->LastAxisId, -1);
  frame->LeftButtonDown = 0;
}

TEST(FramePlacement, PerMilleInAParentAndParentSized) {
  WGInit(GetModuleHandleA(nullptr), 0);
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = inst;
  wc.lpszClassName = "FrameTestParent";
  RegisterClassA(&wc);
  RECT r{0, 0, 1000, 600};
  // Enlarges the rectangle by frame and caption, so that the client area, which the per mille
  // figures refer to, comes out at 1000 x 600.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND parentWindow = CreateWindowExA(
      0, "FrameTestParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
      r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
  TWindow parent(parentWindow);
  bool closed = false;
  k_GraphWin2D frame(&parent, &closed, "Child", 9, nullptr);
  // Left, top, right and bottom in per mille of the parent's client area: 250 of 1000 wide gives
  // 250 pixels, 250 of 600 high gives 150, and the size becomes 500 x 300.
  frame.SetWindowDimension(TRect(250, 250, 750, 750));
  ASSERT_EQ(frame.Open(), 1);
  pump();
  RECT w;
  GetWindowRect(frame.GetHandle(), &w);
  // Takes the rectangle as two points and turns screen coordinates into those of the parent's
  // client area.
  MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&w), 2);
  EXPECT_EQ(w.left, 250);
  EXPECT_EQ(w.top, 150);
  EXPECT_EQ(w.right - w.left, 500);
  EXPECT_EQ(w.bottom - w.top, 300);
  // The parent halves its width and tells its children.
  r = RECT{0, 0, 500, 600};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  SetWindowPos(parentWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER);
  // The child does not watch its parent's size in this test but is told by this registered
  // message. At half the width left goes from 250 to 125 and the width from 500 to 250, while the
  // height stays at 300.
  PostMessageA(frame.GetHandle(), RegisterWindowMessageA("RM_Parent_Sized"), 0, 0);
  pump();
  GetWindowRect(frame.GetHandle(), &w);
  MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&w), 2);
  EXPECT_EQ(w.left, 125);
  EXPECT_EQ(w.right - w.left, 250);
  EXPECT_EQ(w.bottom - w.top, 300);
  frame.Destroy();
  DestroyWindow(parentWindow);
}

// The colour must match exactly, but it may lie one pixel off in any direction, which allows for
// rounding of the position.
bool colourNear(HWND window, POINT p, COLORREF colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (testing_ui::windowPixel(window, p.x + dx, p.y + dy) == colour) return true;
  return false;
}

// Two logarithmic Y axes that start with the same range and are scaled automatically, as a flow
// curve shows stress and viscosity; the autoscale is asked for before the window exists, as a
// view does when it opens.
TEST(FrameTwoYAxes, EachCurveSitsWhereItsOwnAxisSays) {
  WGInit(GetModuleHandleA(nullptr), 0);
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = inst;
  wc.lpszClassName = "FrameTwoAxesHost";
  RegisterClassA(&wc);
  HWND hostWindow = CreateWindowExA(0, "FrameTwoAxesHost", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    0, 0, 820, 640, nullptr, nullptr, inst, nullptr);
  TWindow host(hostWindow);
  bool closed = false;
  auto frame = std::make_unique<k_GraphWin2D>(&host, &closed, "Two axes", 8, nullptr);
  const COLORREF red = RGB(0xC0, 0, 0), blue = RGB(0, 0, 0xC0);
  std::vector<double> xs{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}, stress, viscosity;
  // Over x from 1 to 1000 the stress runs from 100 to 100000 and the viscosity from 10 down to
  // 0.01, so the two axes need quite different ranges although both start at 1 to 10.
  for (double x : xs) stress.push_back(100 * x), viscosity.push_back(10 / x);
  std::vector<HGLOBAL> blocks{doubles(xs), doubles(stress), doubles(xs), doubles(viscosity)};
  ASSERT_TRUE(frame->CreateAxisPair(1, 0, 1, 10, 0, 0, 1, 1, 10, 0));
  ASSERT_TRUE(frame->AddYAxis(0, 2, 1, 10, 1));
  frame->SetAxisScaling(0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 10, 1);
  frame->SetAxisScaling(1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 10, 1);
  frame->SetAxisScaling(2, 1, 1, 1, 0, 0, 1, 1, 1, 1, 10, 1);
  ASSERT_TRUE(frame->AddCurve(blocks[0], blocks[1], 10, nullptr, 0, 0, 1, 0, 0));
  ASSERT_TRUE(frame->AddCurve(blocks[2], blocks[3], 10, nullptr, 0, 0, 2, 1, 0));
  frame->SetCurveStyle(0, 1, 1, 8, int32_t(red), int32_t(red), 5, 1);
  frame->SetCurveStyle(1, 1, 1, 8, int32_t(blue), int32_t(blue), 5, 1);
  frame->AutoScaleAll();
  // There is no graph to scale yet, so the request is only noted and carried out once the window
  // is open; the wait below ends when the note is gone.
  EXPECT_EQ(frame->AutoScalePending, 1);

  ASSERT_EQ(frame->Open(), 1);
  ASSERT_TRUE(testing_ui::waitUntil([&] {
    pump(1);
    return frame->m_pGraph && frame->m_pGraph->GetGraphHandle() && !frame->AutoScalePending;
  }));
  pump();
  const struct {
    int axis;
    double min, max;
  } ranges[] = {{0, 1, 1000}, {1, 100, 1e5}, {2, 0.01, 10}};
  for (const auto& r : ranges) {
    double mn = 0, mx = 0, ic = 0;
    ASSERT_TRUE(frame->FindAxis(r.axis)->GetRange(mn, mx, ic)) << "axis " << r.axis;
    // The tolerance is relative because the limits reach from 0.01 to 100000.
    EXPECT_NEAR(mn, r.min, r.min * 1e-9) << "axis " << r.axis;
    EXPECT_NEAR(mx, r.max, r.max * 1e-9) << "axis " << r.axis;
  }
  HWND graphWindow = frame->m_pGraph->GetGraphWindow();
  const struct {
    int curve;
    const std::vector<double>& ys;
    COLORREF colour;
  } curves[] = {{0, stress, red}, {1, viscosity, blue}};
  // Checks the painted pixels against each curve's own axis. Placed by the stress axis, the
  // viscosities of 10 and less would fall below its lower end of 100.
  for (const auto& c : curves)
    for (size_t i = 0; i < xs.size(); ++i) {
      double x = xs[i], y = c.ys[i];
      ASSERT_TRUE(frame->m_pGraph->ValueToDevice(x, y, frame->FindCurve(c.curve)));
      POINT p{LONG(std::lround(x)), LONG(std::lround(y))};
      EXPECT_TRUE(colourNear(graphWindow, p, c.colour))
          << "curve " << c.curve << " point " << xs[i] << " at " << p.x << "," << p.y;
    }
  // The order matters: first the window, then the frame with its data sets, then the blocks these
  // had locked, and the host window last.
  frame->Destroy();
  frame.reset();
  for (HGLOBAL h : blocks) GlobalFree(h);
  DestroyWindow(hostWindow);
}

}  // namespace
