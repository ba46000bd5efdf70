// Marker labels on a real graph frame under Wine: the wrap of their texts, where the box stands,
// where the arrow starts, what a drag does, and what goes back into the overlay.
#include "graph/ChartingHost.h"
#include "graph/ExtendedMarker.h"
#include "graph/ExtendedZoMarker.h"
#include "graph/GrafikDaten.h"
#include "graph/GrafikShapes.h"
#include "graph/GraphWin2D.h"
#include "graph/VisObject.h"
#include "GraphTestWindows.h"

#include <gtest/gtest.h>
#include <norax/ZoNoraxMan.h>
#include <units/Units.h>
#include <testing/UiDriver.h>

#include <chrono>
#include <cmath>
#include <future>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void pump(int rounds = 4) { graph_test::pumpMessages(rounds, 10); }

// The caller owns the returned block. The fixture keeps its two in `blocks` and frees them in
// TearDown. GMEM_MOVEABLE gives a handle, not an address, so the block must be locked for the
// copy.
HGLOBAL doubles(const std::vector<double>& v) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, v.size() * sizeof(double));
  std::memcpy(GlobalLock(h), v.data(), v.size() * sizeof(double));
  GlobalUnlock(h);
  return h;
}

TEST(MarkerLabelWrap, BreaksAfterTheBlankBehindEveryTwentiethCharacter) {
  const std::string a20 = "aaaaaaaaaaaaaaaaaaaa";  // 20 letters
  struct {
    const char* what;
    std::string label;
    // True for stored-marker labels. Then a text with no blank from 20 on is cut at 20, so 30
    // letters become 20 and 10. With false the same text stays on one line.
    bool withoutBlank;
    std::string want;
  } cases[] = {
      {"17 characters", " " + std::string(17, 'x') + " ", false, " " + std::string(17, 'x') + " "},
      // Label blank at 21 followed by a blank: "\n" at 22.
      {"blank after blank", " " + a20 + "  " + std::string(8, 'b') + " ", false,
       " " + a20 + " \n " + std::string(8, 'b') + " "},
      // Label blank at 21 followed by a letter: "\n " at 22, closing blank kept.
      {"letter after blank", " " + a20 + " " + std::string(9, 'b') + " ", false,
       " " + a20 + " \n " + std::string(9, 'b') + " "},
      // The first blank at or after 20 is the closing one: nothing behind it, no break.
      {"18 characters", " " + std::string(18, 'x') + " ", false, " " + std::string(18, 'x') + " "},
      {"30 without blanks", " " + std::string(30, 'x') + " ", false,
       " " + std::string(30, 'x') + " "},
      // Stored-marker labels: no closing blank, a break at 20 itself when there is no blank.
      {"stored, 30 without blanks", std::string(30, 'x'), true,
       std::string(20, 'x') + "\n " + std::string(10, 'x')},
      {"stored, exactly 20", std::string(20, 'x'), true, std::string(20, 'x')},
      {"stored, ends in a blank", std::string(25, 'x') + " ", true, std::string(25, 'x') + " "},
      {"two breaks", " " + a20 + " " + a20 + " " + a20 + " ", false,
       " " + a20 + " \n " + a20 + " \n " + a20 + " "},
  };
  // A row fails without stopping the loop, so `what` tells which one it was. A blank that already
  // follows the break becomes the indent of the next line: "blank after blank" grows by one
  // character, from 32 to 33, while "letter after blank" grows by two, from 32 to 34.
  for (auto& c : cases) EXPECT_EQ(WrapMarkerLabel(c.label, c.withoutBlank), c.want) << c.what;
}

// A frame with X 0..10 and Y 0..100 and the curve y = 10 x, its graph built with what the test
// added before `open`.
class LabelFrame : public ::testing::Test {
 protected:
  // Runs once per suite, so again for StoredLabelFrame, which inherits it. The two statics are
  // filled anew each time, after the earlier suite has torn its own pair down.
  static void SetUpTestSuite() {
    WGInit(GetModuleHandleA(nullptr), 0);
    RestoreLibraryGraphFrameHooks();
    k_GraphWin2D::ValueSink = [](uint16_t, uint16_t, void*, uint32_t) { return true; };
    hostWindow = graph_test::createHostWindow("LabelTestHost");
    host = new TWindow(hostWindow);
  }

  static void TearDownTestSuite() {
    delete host;
    DestroyWindow(hostWindow);
  }

  static int menuCallback(uint16_t, uint32_t) { return 1; }

  // Leaves the frame unopened on purpose: a test first adds its markers and then calls open(),
  // which builds the graph with them. Some tests never open it, because labels exist as soon as
  // they are added.
  void SetUp() override {
    frame = std::make_unique<k_GraphWin2D>(host, &willBeClosed, "Labels", 3, menuCallback);
    std::vector<double> xs, ys;
    for (int i = 0; i <= 10; ++i) xs.push_back(i), ys.push_back(10.0 * i);
    // Stored in the fixture before the first assertion: when one of them fails, the test body is
    // skipped but TearDown still runs and frees the blocks. The loop makes 11 points, the count
    // passed to AddCurve.
    blocks = {doubles(xs), doubles(ys)};
    ASSERT_TRUE(frame->CreateAxisPair(1, 0, 0, 10, 0, 0, 1, 0, 100, 0));
    frame->SetAxisScaling(0, 0, 2, 1, 0, 0, 1, 0, 0, 0, 10, 1);
    frame->SetAxisScaling(1, 1, 20, 1, 0, 0, 1, 0, 0, 0, 100, 1);
    ASSERT_TRUE(frame->AddCurve(blocks[0], blocks[1], 11, nullptr, 0, 0, 1, 0, 0));
  }

  // The frame must go first. Its curve was built on the blocks, and its labels write back into
  // their overlays when they are deleted. In StoredLabelFrame the overlays are members of the
  // derived class and would be destroyed before the base member `frame`, so leaving this to the
  // destructors would be too late.
  void TearDown() override {
    frame.reset();
    for (HGLOBAL h : blocks) GlobalFree(h);
    pump(2);
  }

  void open() {
    ASSERT_EQ(frame->Open(), 1);
    // The size of a label box is not there right after Open, so messages are pumped until the
    // first marker has a width. With an empty MarkerList, as in the stored-marker tests, the graph
    // handle alone is enough.
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      pump(1);
      k_ExtendedMarker* m = marker();
      return frame->m_pGraph && frame->m_pGraph->GetGraphHandle() &&
             (!m || (m->frameSize && m->frameSize->x > 0));
    }));
    pump();
    // Null until here, so mouse(), drag() and the client rectangle need open() first.
    graphWindow = frame->m_pGraph->GetGraphWindow();
  }

  // Walks the list in order of adding. Null when the index lies past the end or the label there is
  // of another kind. The object pointer gets its k_MarkerLabel type back first, because
  // dynamic_cast has to start from that class.
  k_ExtendedZoMarker* stored(int index = 0) {
    k_GraphWin2D::ListNode* n = frame->FileMarkerList;
    for (int i = 0; n && i < index; ++i) n = n->next;
    return n ? dynamic_cast<k_ExtendedZoMarker*>(static_cast<k_MarkerLabel*>(n->object)) : nullptr;
  }

  k_ExtendedMarker* marker(int index = 0) {
    k_GraphWin2D::ListNode* n = frame->MarkerList;
    for (int i = 0; n && i < index; ++i) n = n->next;
    return n ? dynamic_cast<k_ExtendedMarker*>(static_cast<k_MarkerLabel*>(n->object)) : nullptr;
  }

  // Converts with the axis ranges of the moment, so a point taken before a zoom is not the same
  // pixel afterwards. Needs an open graph.
  POINT pixel(double x, double y) {
    int px = 0, py = 0;
    WGPhysicalUnitsToDevicePixels(frame->m_pGraph->GetGraphHandle(),
                                  frame->FindAxis(0)->GetHandle(), frame->FindAxis(1)->GetHandle(),
                                  x, y, &px, &py);
    return POINT{px, py};
  }

  // The message is only posted; the pumping afterwards makes the window handle it before the test
  // looks at the result.
  void mouse(UINT message, POINT p) {
    graph_test::postMouse(graphWindow, message, p);
    pump(2);
  }

  // The tests press at the centre of the box, and the label keeps its offset from the pointer, so
  // `to` becomes the new centre.
  void drag(POINT from, POINT to) {
    mouse(WM_LBUTTONDOWN, from);
    mouse(WM_MOUSEMOVE, from);
    mouse(WM_MOUSEMOVE, to);
    mouse(WM_LBUTTONUP, to);
  }

  static HWND hostWindow;
  static TWindow* host;
  bool willBeClosed = false;
  // The host keeps its overlays for longer than the frame's labels live.
  k_VisObjectMarker overlay;
  std::unique_ptr<k_GraphWin2D> frame;
  std::vector<HGLOBAL> blocks;
  HWND graphWindow = nullptr;
};

HWND LabelFrame::hostWindow = nullptr;
TWindow* LabelFrame::host = nullptr;

// Fifteen percent of the axis ranges: 0.15 * 10 = 1.5 in x and 0.15 * 100 = 15 in y, so the point
// (4, 30) puts the lower left corner of the box at (5.5, 45).
TEST_F(LabelFrame, BoxStandsFifteenPercentUpAndRightWithTheArrowAtItsNearestCorner) {
  ASSERT_TRUE(frame->AddMarker(&overlay, 4, 30, 0, 1, "peak", 10, 0, 0));
  open();
  k_ExtendedMarker* m = marker();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->positionSet);
  EXPECT_TRUE(m->anchorVisible);
  EXPECT_NEAR(m->frame->x, 4 + 1.5, 1e-4);
  EXPECT_NEAR(m->frame->y, 30 + 15, 1e-4);
  EXPECT_GT(m->frameSize->x, 0);
  EXPECT_GT(m->frameSize->y, 0);
  EXPECT_EQ(m->label, " peak ");
  // The point lies below and left of the box: the arrow ends at its lower left corner.
  EXPECT_NEAR(m->arrow->x + m->arrow->GetVector()->x, m->frame->x, 1e-4);
  EXPECT_NEAR(m->arrow->y + m->arrow->GetVector()->y, m->frame->y, 1e-4);
  EXPECT_NEAR(m->arrow->x, 4, 1e-6);
  // The text stands at the box's upper left corner.
  EXPECT_NEAR(m->text->x, m->frame->x, 1e-4);
  EXPECT_NEAR(m->text->y, m->frame->y + m->frameSize->y, 1e-4);
  // Straight above the point, the two lower corners are equally near: the left one wins.
  k_Point3D above(float(4 - m->frameSize->x / 2), 60.0f);
  k_Point3D start = m->ArrowStartPoint(above);
  EXPECT_FLOAT_EQ(start.x, above.x);
  EXPECT_FLOAT_EQ(start.y, above.y);
}

TEST_F(LabelFrame, DraggedLabelKeepsItsPlaceOffTheGraphGoesBackRestoreScalingResets) {
  ASSERT_TRUE(frame->AddMarker(&overlay, 4, 30, 0, 1, "peak", 10, 0, 0));
  open();
  k_ExtendedMarker* m = marker();
  ASSERT_NE(m, nullptr);
  RECT box;
  m->GetLabelRect(box);
  POINT inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  // Dropped with its centre at (7.4, 80.5): the overlay keeps whole axis units, so the next
  // layout puts the centre at (7, 80).
  drag(inside, pixel(7.4, 80.5));
  int gx = 0, gy = 0;
  // GetGrafikPos returns whether the overlay holds a place at all; the later checks use the false
  // result as "no place stored".
  ASSERT_TRUE(overlay.GetGrafikPos(gx, gy));
  EXPECT_EQ(gx, 7);
  EXPECT_EQ(gy, 80);
  EXPECT_TRUE(m->positionSet);
  // Until the next layout the label stays where it was dropped. The tolerance covers the step from
  // axis units to whole pixels and back.
  EXPECT_NEAR(m->frame->x + m->frameSize->x / 2, 7.4, 0.1);
  // Called directly to run the layout, which takes the place from the overlay: the centre moves
  // from 7.4 to 7.
  frame->EvEndPaint(0, 0);
  EXPECT_NEAR(m->frame->x + m->frameSize->x / 2, 7, 0.1);
  EXPECT_NEAR(m->frame->y + m->frameSize->y / 2, 80, 1);
  // Completely off the graph window: back to the default place.
  m->GetLabelRect(box);
  inside = POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  RECT client;
  GetClientRect(graphWindow, &client);
  // The centre lands 400 pixels beyond the lower right corner, so no part of a box under 800
  // pixels in size is left on the window.
  drag(inside, POINT{client.right + 400, client.bottom + 400});
  EXPECT_FALSE(m->onGraph);
  EXPECT_NEAR(m->frame->x, 5.5, 1e-4);
  EXPECT_NEAR(m->frame->y, 45, 1e-4);
  // Restore scaling forgets the stored place.
  m->GetLabelRect(box);
  // Stores a place once more, so that the restore command has something to forget; the assertion
  // below proves it is there.
  drag(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, pixel(2, 90));
  ASSERT_TRUE(overlay.GetGrafikPos(gx, gy));
  // The command only clears the place in the overlay. The label itself is checked after the next
  // layout.
  frame->EvCommand(CM_RESTORE_SCALING, nullptr, 0);
  EXPECT_FALSE(overlay.GetGrafikPos(gx, gy));
  frame->EvEndPaint(0, 0);
  EXPECT_NEAR(m->frame->x, 5.5, 1e-4);
  EXPECT_NEAR(m->frame->y, 45, 1e-4);
}

TEST_F(LabelFrame, PointOutsideTheZoomedRangeHidesTheLabelAndDragsDoNothing) {
  ASSERT_TRUE(frame->AddMarker(&overlay, 4, 30, 0, 1, "peak", 10, 0, 0));
  open();
  k_ExtendedMarker* m = marker();
  ASSERT_NE(m, nullptr);
  RECT box;
  // Taken while the label is still shown, so the later drag starts where it used to stand.
  m->GetLabelRect(box);
  // The marker's x of 4 lies outside 6..10, which is what hides the label.
  double lo = 6, hi = 10;
  frame->FindAxis(0)->SetRange(lo, hi, true);
  frame->EvEndPaint(0, 0);
  EXPECT_FALSE(m->anchorVisible);
  int gx, gy;
  drag(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, pixel(8, 50));
  // The drag must not leave a place in the overlay, or the label would turn up there once its
  // point is visible again.
  EXPECT_FALSE(overlay.GetGrafikPos(gx, gy));
}

TEST_F(LabelFrame, DeletedLabelWritesItsStyleAndFontBackIntoTheOverlay) {
  t_linedef def{0x112233, 0, 4, 0, 0, 2, 3, 1};
  overlay.SetLineDef(def);
  overlay.SetFontName("Courier New");
  ASSERT_TRUE(frame->AddMarker(&overlay, 4, 30, 0, 1, "peak", 9, 12, 3));
  EXPECT_EQ(marker()->fontName, "Courier New");
  marker()->SetFontName("Arial");
  // The three values go to m_nStyle2, m_Color2 and m_nStyle3, in this order. All three are 0 in
  // `def`, while its other checked fields are non-zero, so the test shows both what is replaced
  // and what survives.
  marker()->SetLabelStyle(11, 9, 5);
  // Deleting the label triggers the write-back, so the overlay is read only after this call.
  // Pointers from marker() are dead from here on.
  frame->ClearGraphObjects();
  const t_linedef& back = overlay.GetLineDef();
  EXPECT_EQ(back.m_Color1, 0x112233);
  EXPECT_EQ(back.m_Color2, 9);
  EXPECT_EQ(back.m_nStyle1, 4);
  EXPECT_EQ(back.m_nStyle2, 11);
  EXPECT_EQ(back.m_nStyle3, 5);
  EXPECT_EQ(back.m_nStyle4, 2);
  EXPECT_EQ(back.m_nStyle5, 3);
  EXPECT_STREQ(overlay.GetFontName(), "Arial");
  // Without a face of its own, a label takes the dialog font's symbol face.
  k_VisObjectMarker plain;
  // Declared after `plain`, so it is destroyed first and its write-back still finds the overlay.
  k_ExtendedMarker label(&plain);
  EXPECT_EQ(label.fontName, DefaultMarkerFace());
  EXPECT_FALSE(label.fontName.empty());
}

// "Edit" of the marker popup: the text dialog changes only the look of the label.
TEST_F(LabelFrame, EditingALabelChangesItsLookNotItsText) {
  ASSERT_TRUE(frame->AddMarker(&overlay, 4, 30, 0, 1, "peak", 10, 0, 0));
  open();
  k_ExtendedMarker* m = marker();
  ASSERT_NE(m, nullptr);
  // The edit command works on CurrentMarker; setting it here replaces the click that opens the
  // popup.
  frame->CurrentMarker = m;
  bool readOnly = false;
  std::string shown;
  // EvCommand does not return while the dialog is open, so a second thread has to operate it. That
  // thread only records what it sees in the captured locals; the checks follow on the test's own
  // thread.
  auto user = std::async(std::launch::async, [&] {
    HWND dialog = testing_ui::findWindow("Text", "#32770");
    if (!dialog) return;
    HWND text = GetDlgItem(dialog, 7142);
    readOnly = (GetWindowLongA(text, GWL_STYLE) & ES_READONLY) != 0;
    shown = testing_ui::windowText(text);
    // The 18 comes back in both fontSize checks, and the box ticked next as bit 0 of styleFlags.
    testing_ui::setControlText(dialog, 7144, "18");
    SendMessageA(GetDlgItem(dialog, 7154), BM_SETCHECK, BST_CHECKED, 0);
    testing_ui::pressButton(dialog, IDOK);
  });
  frame->EvCommand(CM_EDIT_MARKER_LABEL, nullptr, 0);
  // Besides limiting the wait, a ready future guarantees that the thread's writes to `readOnly`
  // and `shown` are visible here.
  ASSERT_EQ(user.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(shown, " peak ");
  EXPECT_EQ(m->text->text, " peak ");
  EXPECT_EQ(m->fontSize, 18);
  EXPECT_EQ(m->text->fontSize, 18);
  EXPECT_EQ(m->styleFlags & 1, 1);
}

// The same numbers go into the channel ids and into UnitGetCurrent, so expected and drawn values
// are converted as the same quantity.
constexpr uint16_t kTime = 7, kTemperature = 4;

// Stored markers: the label text by special type, the value polyline and the label places.
class StoredLabelFrame : public LabelFrame {
 protected:
  // LabelTextsByType uses one overlay per case and fills all four; a further case needs a larger
  // array.
  k_VisObjectMarkerExtended overlays[4];

  // `i` picks the overlay and is also the position in the frame's list, so a test has to count up
  // from 0 without gaps. The type is set before the marker is added because the label text is made
  // from it at that moment. Null when adding fails.
  k_ExtendedZoMarker* add(int i, int type, double x, double y, const char* info, int channel = -1) {
    overlays[i].m_nSpecialType = type;
    if (!frame->AddDataMarker(&overlays[i], x, y, 0, 1, info, 0, 0, 0, channel)) return nullptr;
    return stored(i);
  }
};

// Type 3 shows x, type 52 shows x and y on two lines, both with four significant digits (2000
// becomes "2000."), and type 2 shows the info text, wrapped at 20.
TEST_F(StoredLabelFrame, LabelTextsByType) {
  struct {
    int type;
    double x, y;
    const char* info;
    std::string want;
  } cases[] = {
      {3, 12.5, 40, "info", "12.50"},
      {52, 1.5, 2000, "info", "1.500\n2000."},
      {2, 5, 40, "info", "info"},
      {2, 5, 40, "abcdefghijabcdefghijabcdefghij", "abcdefghijabcdefghij\n abcdefghij"},
  };
  int i = 0;
  for (auto& c : cases) {
    k_ExtendedZoMarker* m = add(i++, c.type, c.x, c.y, c.info);
    ASSERT_NE(m, nullptr) << c.type;
    EXPECT_EQ(m->label, c.want) << c.type;
    EXPECT_FALSE(m->showFrame) << "the frame window turns the frame off for types 2 and 3";
  }
}

TEST_F(StoredLabelFrame, OnALogarithmicYAxisTheTextStandsAtTheCornerWithoutFrame) {
  // Differs from the call in SetUp only in the eighth and tenth arguments, 1 instead of 0:
  // logarithmic scaling, and a range that starts at 1 because a logarithmic axis cannot show 0.
  frame->SetAxisScaling(1, 1, 20, 1, 0, 0, 1, 1, 0, 1, 100, 1);
  k_ExtendedZoMarker* m = add(0, 52, 1.5, 20, "");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->label, " 1.500\n 20.00");
  EXPECT_FALSE(m->showFrame);
  EXPECT_TRUE(m->IsTextAtPoint());
  EXPECT_EQ(m->justification, 8);
}

// A position the type does not take is replaced by a fallback that depends on the type: 2 becomes
// 0 for type 111, 7 becomes 4 for type 2. Accepted ones, such as 3 for type 111, stay.
TEST_F(StoredLabelFrame, LabelPositionByType) {
  struct {
    int type, given, want;
  } cases[] = {{111, 2, 0}, {111, 3, 3}, {2, 7, 4}, {2, 5, 5}, {100, 5, 0}, {51, 2, 2}};
  for (auto& c : cases) {
    k_VisObjectMarkerExtended overlay;
    overlay.m_nSpecialType = c.type;
    k_ExtendedZoMarker m(&overlay);
    m.SetLabelPosition(c.given);
    EXPECT_EQ(m.labelPosition, c.want) << c.type << " / " << c.given;
  }
}

TEST_F(StoredLabelFrame, ChannelValuesDrawnAsPolylineOfRowsPlusOne) {
  ZoNoraxMan* norax = Norax(0);
  unsigned short app = norax->CreateMeasApp("labels");
  ASSERT_NE(app, 0);
  ZoMarker stored;
  stored.SetType(250);
  stored.SetXChannel(ZoChannelId(kTime, 0));
  stored.AddYChannel(ZoChannelId(kTemperature, 0));
  const float xs[4] = {1, 2, 3, 4}, ys[4] = {300, 310, 320, 330};  // s, K
  for (int i = 0; i < 4; ++i) stored.AddRow(xs[i], &ys[i]);
  uint32_t id = norax->AddMarker(app, stored);
  ASSERT_NE(id, 0u);
  // The overlays share one marker, so the labels below differ only in the channel index: 0 is the
  // first y channel, -1 means none and 1 is past the end.
  for (auto& o : overlays) o.m_nDataHandle = app, o.m_nMarkerId = id;
  k_ExtendedZoMarker* values = add(0, 250, 1, 10, "", 0);
  k_ExtendedZoMarker* none = add(1, 250, 1, 10, "", -1);
  k_ExtendedZoMarker* beyond = add(2, 250, 1, 10, "", 1);  // the marker has one y channel
  ASSERT_TRUE(values && none && beyond);
  // Four rows give five points, since the last one is entered twice.
  ASSERT_EQ(values->xValues.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    float x = 0, y = 0;
    // The expectation runs through the same conversion to the current units, so the test holds
    // whatever units are set.
    ASSERT_TRUE(UnitGetCurrent(kTime, xs[i], &x));
    ASSERT_TRUE(UnitGetCurrent(kTemperature, ys[i], &y));
    EXPECT_FLOAT_EQ(float(values->xValues[i]), x) << i;
    EXPECT_FLOAT_EQ(float(values->yValues[i]), y) << i;
  }
  EXPECT_EQ(values->xValues[4], values->xValues[3]);
  EXPECT_EQ(values->yValues[4], values->yValues[3]);
  ASSERT_NE(values->valuesPolyline, nullptr);
  EXPECT_TRUE(none->xValues.empty());
  EXPECT_EQ(none->valuesPolyline, nullptr);
  EXPECT_TRUE(beyond->xValues.empty());
  EXPECT_EQ(beyond->valuesPolyline, nullptr);
  open();
  // The polyline object exists from the adding on, but it gets its library handle only when the
  // graph is built.
  EXPECT_NE(values->valuesPolyline->GetHandle(), 0);
  EXPECT_EQ(WGGetObjectType(frame->m_pGraph->GetGraphHandle(), values->valuesPolyline->GetHandle()),
            WG_POLYLINE);
  // Only the polyline stays: text, frame and arrows are hidden.
  EXPECT_FALSE(values->showText || values->showFrame || values->showArrow || values->showArrow2);
  // The labels go before the measurement application that their overlays refer to. `values`,
  // `none` and `beyond` are dead afterwards.
  frame->ClearGraphObjects();
  norax->CloseMeasApp(app);
}

// The small bitmap graphs are built in hidden mode, without stored markers.
TEST_F(StoredLabelFrame, HiddenModeMakesNoStoredMarkerLabels) {
  frame->HiddenMode = 1;
  // Skipping the label counts as success. The call is made directly because add() would return
  // null both for a failure and for a skipped label.
  EXPECT_TRUE(frame->AddDataMarker(&overlays[0], 1, 10, 0, 1, "x", 0, 0, 0, -1));
  EXPECT_EQ(frame->FileMarkerList, nullptr);
}

}  // namespace
