// The Grid + Graph and Legend + Text pages on a real sheet: what each control
// shows of the working copy and what it stores, the rights bits, the colour
// dialog, and the page rules behind them.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LibrarySettings.h"
#include "SheetTestDriver.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>

#include <commctrl.h>

#include <functional>
#include <string>

namespace {

TEST(PageRules, GridMarginAndLegendNumbers) {
  // Ticking "Y enable" always switches a grid on, on the chosen axis or Y1.
  EXPECT_EQ(PageRules::YGridEnabled(0), 1);
  EXPECT_EQ(PageRules::YGridEnabled(3), 3);
  EXPECT_EQ(PageRules::YGridDisabled(3), -3);
  EXPECT_EQ(PageRules::YGridAxis(-3), 3);
  EXPECT_EQ(PageRules::YGridAxis(0), 0);
  const struct {
    const char* text;
    int value;
  } parsed[] = {{"53", 53}, {"", 0}, {"abc", 0}, {"-4", -4}, {"7x", 7}};
  for (const auto& p : parsed) EXPECT_EQ(PageRules::ParseInteger(p.text), p.value) << p.text;
  // A typed percent is stored as typed; the arrows keep to 0..100 and the legend's to 1..99.
  EXPECT_FLOAT_EQ(PageRules::MarginFraction(53), 0.53f);
  EXPECT_FLOAT_EQ(PageRules::MarginFraction(101), 1.01f);
  EXPECT_FLOAT_EQ(PageRules::MarginStepFraction(101), 1.0f);
  EXPECT_FLOAT_EQ(PageRules::MarginStepFraction(-1), 0.0f);
  EXPECT_EQ(PageRules::MarginPercent(0.15f), 15);
  EXPECT_EQ(PageRules::MarginPercent(0.2f), 20);
  EXPECT_EQ(PageRules::LegendStep(0), 1);
  EXPECT_EQ(PageRules::LegendStep(100), 99);
  EXPECT_EQ(PageRules::LegendStep(22), 22);
}

// One sheet on a graph descriptor, opened on the page at `tab`.
class GraphPageTest : public ::testing::Test {
 protected:
  void Open(int tab, int anyControl) {
    graph.m_nDlgPage = tab << 8;
    slot = DlgRun(&graph, nullptr, 0);
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(sheet_test::waitForPage(slot, anyControl, page));
  }
  void TearDown() override {
    if (slot) DlgClose(slot);
    RightsGraph = 0xFFFFFFFF;
  }
  void Click(int id) { ::SendMessageA(::GetDlgItem(page, id), BM_CLICK, 0, 0); }
  bool Checked(int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }
  bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(page, id)) != FALSE; }
  void Type(int id, const char* text) {
    ::SetDlgItemTextA(page, id, text);
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(::GetDlgItem(page, id)));
  }
  // An arrow click: the up-down's notification before it moves.
  void Arrow(int id, int delta) {
    HWND updown = ::GetDlgItem(page, id);
    NMUPDOWN n = {};
    n.hdr.hwndFrom = updown;
    n.hdr.idFrom = UINT_PTR(id);
    n.hdr.code = UDN_DELTAPOS;
    n.iPos = int(::SendMessageA(updown, UDM_GETPOS32, 0, 0));
    n.iDelta = delta;
    ::SendMessageA(page, WM_NOTIFY, WPARAM(id), LPARAM(&n));
  }
  // Waits until the posted radio-group message has been handled.
  void Settle() { ::SendMessageA(page, WM_NULL, 0, 0); }
  bool Ok(k_ZoGraphBeschFlop& target) { return sheet_test::pressOk(slot, target); }
  // Sets the colour dialog's red, green and blue fields and confirms it.
  bool AnswerColorDialog(int r, int g, int b) {
    HWND dialog = testing_ui::findWindow("Color", "#32770");
    if (!dialog) return false;
    testing_ui::waitUntil([&] { return ::GetDlgItem(dialog, 706) != nullptr; });
    testing_ui::setControlText(dialog, 706, std::to_string(r));
    testing_ui::setControlText(dialog, 707, std::to_string(g));
    testing_ui::setControlText(dialog, 708, std::to_string(b));
    testing_ui::pressButton(dialog, IDOK);
    return testing_ui::waitForClose(dialog);
  }

  k_ZoGraphBeschFlop graph;
  uint16_t slot = 0;
  HWND page = nullptr;
};

// ---- Grid + Graph ----
constexpr int kXGrid = 1403, kXMinor = 1404, kYMinor = 1411, kYEnable = 1415, kY1 = 1406,
              kY2 = 1407, kY3 = 1408, kY4 = 1409, kLeft = 1435, kLeftUpDown = 1439;

class GridPageTest : public GraphPageTest {
 protected:
  void OpenWithYGrid(int yGrid) {
    graph.m_nGridYAxis = yGrid;
    Open(LayoutPages::GridGraph, kYEnable);
  }
};

TEST_F(GridPageTest, DisabledYGridKeepsItsAxisAndEnablingStoresIt) {
  OpenWithYGrid(-3);
  EXPECT_FALSE(Checked(kYEnable));
  EXPECT_TRUE(Checked(kY3));
  for (int id : {kY1, kY2, kY3, kY4}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(testing_ui::controlText(page, kLeft), "20");
  EXPECT_EQ(testing_ui::controlText(page, kLeft + 1), "15");
  EXPECT_EQ(testing_ui::controlText(page, kLeft + 2), "20");
  EXPECT_EQ(testing_ui::controlText(page, kLeft + 3), "15");
  Click(kYEnable);
  for (int id : {kY1, kY2, kY3, kY4}) EXPECT_TRUE(Enabled(id)) << id;
  Click(kY2);
  Settle();
  Click(kXGrid);
  Click(kXMinor);
  Click(kYMinor);
  Type(kLeft, "53");
  Type(kLeft + 1, "0");
  Arrow(kLeftUpDown + 2, 1);  // 20 -> 21
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_EQ(target.m_nGridYAxis, 2);
  EXPECT_EQ(target.m_nGridX, 1);
  EXPECT_TRUE(target.m_bMinorGridX);
  EXPECT_TRUE(target.m_bMinorGridY);
  EXPECT_FLOAT_EQ(target.m_MarginLeft, 0.53f);
  EXPECT_FLOAT_EQ(target.m_MarginTop, 0.0f);
  EXPECT_FLOAT_EQ(target.m_MarginRight, 0.21f);
  EXPECT_FLOAT_EQ(target.m_MarginBelow, 0.15f);
  // Apply marks grid and graph colours as set even for untouched fields.
  EXPECT_EQ(target.m_nDefaultGrid, 1);
  EXPECT_EQ(target.m_nDefaultGrafColor, 1);
  EXPECT_EQ(graph.m_nGridYAxis, -3);  // the view's own is untouched
}

TEST_F(GridPageTest, EnablingAGridThatWasOffSwitchesItOnY1) {
  OpenWithYGrid(0);
  for (int id : {kY1, kY2, kY3, kY4}) EXPECT_FALSE(Checked(id)) << id;
  Click(kYEnable);
  Settle();
  EXPECT_TRUE(Checked(kY1));
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_EQ(target.m_nGridYAxis, 1);
}

TEST_F(GridPageTest, AxisChangeWhileDisabledAndMarginEndsStoreNothingWrong) {
  graph.m_MarginLeft = 1.0f;
  OpenWithYGrid(-3);
  // A choice while "Y enable" is cleared changes nothing.
  ::EnableWindow(::GetDlgItem(page, kY1), TRUE);
  Click(kY1);
  Settle();
  EXPECT_EQ(testing_ui::controlText(page, kLeft), "100");
  Arrow(kLeftUpDown, 1);  // the up arrow at 100 keeps 100
  Arrow(kLeftUpDown + 3, -100);
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_EQ(target.m_nGridYAxis, -3);
  EXPECT_FLOAT_EQ(target.m_MarginLeft, 1.0f);
  EXPECT_FLOAT_EQ(target.m_MarginBelow, 0.0f);
}

TEST_F(GridPageTest, WithoutTheRightNothingCanBeChanged) {
  RightsGraph = ~PageRules::RightGridGraph;
  OpenWithYGrid(2);
  EXPECT_FALSE(::IsWindowEnabled(page));
  for (int id : {kXGrid, kXMinor, kYMinor, kYEnable, kY1, kY4, kLeft, kLeft + 3, kLeftUpDown, 1405,
                 1410, 1412, 1418})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Checked(kYEnable));  // values still shown
  EXPECT_TRUE(Checked(kY2));
}

TEST_F(GridPageTest, ColourButtonsStoreTheChosenColour) {
  OpenWithYGrid(1);
  testing_ui::pressButton(page, 1412);  // plot area colour
  ASSERT_TRUE(AnswerColorDialog(10, 20, 30));
  testing_ui::pressButton(page, 1405);  // X grid colour, cancelled
  HWND dialog = testing_ui::findWindow("Color", "#32770");
  ASSERT_NE(dialog, nullptr);
  testing_ui::pressButton(dialog, IDCANCEL);
  ASSERT_TRUE(testing_ui::waitForClose(dialog));
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_EQ(COLORREF(target.m_GrafColor), RGB(10, 20, 30));
  EXPECT_EQ(target.m_GridXColor, graph.m_GridXColor);
}

// ---- Legend + Text ----
constexpr int kShowLegend = 1902, kTextSize = 1904, kTextSizeUpDown = 1905, kProportional = 1908,
              kFixed = 1909, kLegendSize = 1911, kLegendSizeUpDown = 1912, kBorder = 1914,
              kBorderWidth = 1916, kTransparent = 1921;

class LegendPageTest : public GraphPageTest {};

TEST_F(LegendPageTest, ControlsShowAndStoreTheirFields) {
  graph.m_nLegendFontSize = 99;
  graph.m_nDefaultLegend = 0;
  Open(LayoutPages::LegendText, kShowLegend);
  EXPECT_TRUE(Checked(kShowLegend));
  EXPECT_TRUE(Checked(kBorder));
  EXPECT_FALSE(Checked(kTransparent));
  EXPECT_TRUE(Checked(kProportional));
  EXPECT_EQ(testing_ui::controlText(page, kLegendSize), "99");
  EXPECT_EQ(testing_ui::controlText(page, kTextSize), "22");
  Click(kShowLegend);
  Click(kBorder);
  Click(kTransparent);
  Click(kFixed);
  Settle();
  Arrow(kLegendSizeUpDown, 1);  // stays 99
  Type(kBorderWidth, "0");      // below the arrows' range, but a width the field takes
  Type(kTextSize, "7");
  Arrow(kTextSizeUpDown, 1);
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_FALSE(target.m_bShowLegend);
  EXPECT_FALSE(target.m_bLegendBorder);
  EXPECT_TRUE(target.m_bLegendTransparent);
  EXPECT_EQ(target.m_nTextScaleMode, 10);
  EXPECT_EQ(target.m_nLegendFontSize, 99);
  EXPECT_EQ(target.m_nLegendBorderWidth, 0);
  EXPECT_EQ(target.m_nTextFontSize, 8);
  EXPECT_EQ(target.m_nDefaultLegend, 0);  // Apply sets no flag
}

TEST_F(LegendPageTest, AnUnknownScaleModeIsKeptUntilAButtonIsChosen) {
  graph.m_nTextScaleMode = 3;
  Open(LayoutPages::LegendText, kShowLegend);
  EXPECT_FALSE(Checked(kProportional));
  EXPECT_FALSE(Checked(kFixed));
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_EQ(target.m_nTextScaleMode, 3);
}

TEST_F(LegendPageTest, BorderColourAndRights) {
  Open(LayoutPages::LegendText, kShowLegend);
  testing_ui::pressButton(page, 1918);
  ASSERT_TRUE(AnswerColorDialog(200, 0, 100));
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(Ok(target));
  EXPECT_EQ(COLORREF(target.m_LegendBorderColor), RGB(200, 0, 100));

  RightsGraph = ~PageRules::RightLegendText;
  Open(LayoutPages::LegendText, kShowLegend);
  EXPECT_FALSE(::IsWindowEnabled(page));
  for (int id : {kShowLegend, kBorder, kTransparent, kProportional, kFixed, kLegendSize,
                 kLegendSizeUpDown, kBorderWidth, kTextSize, 1918, 1922})
    EXPECT_FALSE(Enabled(id)) << id;
}

// Numbers typed key by key, then OK: a number the field takes is stored as typed, an emptied
// field as 0; one out of the field's range gets the window library's range message, the page
// stays with the text as typed, and the layout keeps what it had once the old number is typed
// back.
TEST_F(GraphPageTest, TypedNumbersAreStoredAsTypedOrRefusedWithTheRangeMessage) {
  using Field = std::function<int(const k_ZoGraphBeschFlop&)>;
  const Field legend = [](const k_ZoGraphBeschFlop& g) { return int(g.m_nLegendFontSize); };
  const Field text = [](const k_ZoGraphBeschFlop& g) { return int(g.m_nTextFontSize); };
  const Field left = [](const k_ZoGraphBeschFlop& g) {
    return PageRules::MarginPercent(g.m_MarginLeft);
  };
  const char* const legendRange = "Value is not in the range 0 to 99.";
  const struct {
    int tab, id;
    const char *keys, *shown;
    Field field;
    int stored;               // when accepted
    const char* refusedWith;  // the message, when refused
  } cases[] = {
      {LayoutPages::LegendText, kTextSize, "0", "0", text, 0, nullptr},
      {LayoutPages::LegendText, kTextSize, "100", "100", text, 0, legendRange},
      {LayoutPages::LegendText, kTextSize, "\b", "", text, 0, nullptr},
      {LayoutPages::LegendText, kLegendSize, "0", "0", legend, 0, nullptr},
      {LayoutPages::LegendText, kLegendSize, "100", "100", legend, 0, legendRange},
      {LayoutPages::LegendText, kLegendSize, "\b", "", legend, 0, nullptr},
      {LayoutPages::GridGraph, kLeft, "101", "101", left, 0, "Value is not in the range 0 to 100."},
      {LayoutPages::GridGraph, kLeft, "\b", "", left, 0, nullptr},
  };
  graph.m_nLegendFontSize = 45;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " '" << c.shown << "'");
    Open(c.tab, c.id);
    const std::string before = testing_ui::controlText(page, c.id);
    testing_ui::MessageBoxWatcher boxes;
    HWND field = ::GetDlgItem(page, c.id);
    ASSERT_TRUE(testing_ui::typeInto(field, c.keys, c.shown)) << testing_ui::windowText(field);
    k_ZoGraphBeschFlop target;
    if (!c.refusedWith) {
      ASSERT_TRUE(Ok(target));
      EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
      EXPECT_EQ(c.field(target), c.stored);
      continue;
    }
    HWND sheet = DlgRunner::SheetWindow(slot);
    testing_ui::pressButton(sheet, IDOK);
    ASSERT_TRUE(boxes.waitFor(1));
    EXPECT_EQ(boxes.seen()[0].caption, "Input error");
    EXPECT_EQ(boxes.seen()[0].text, c.refusedWith);
    EXPECT_EQ(testing_ui::windowText(field), c.shown);
    EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), page);
    EXPECT_EQ(DlgIsFinished(slot), -1);
    ASSERT_TRUE(testing_ui::typeInto(field, before, before));
    ASSERT_TRUE(Ok(target));
    EXPECT_EQ(std::to_string(c.field(target)), before);
  }
}

// The arrow keys in a field step its up-down, which keeps to 1..99, and the page stores where
// it stands: never below 1 or above 99, whatever was typed before.
TEST_F(LegendPageTest, ArrowKeysStoreStepsWithinOneTo99) {
  const struct {
    int id;
    const char* typed;
    UINT key;
    int stored;
  } cases[] = {{kTextSize, "1", VK_DOWN, 1},
               {kTextSize, "7", VK_UP, 8},
               {kLegendSize, "99", VK_UP, 99},
               {kBorderWidth, "1", VK_DOWN, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.typed);
    Open(LayoutPages::LegendText, c.id);
    HWND field = ::GetDlgItem(page, c.id);
    ASSERT_TRUE(testing_ui::typeInto(field, c.typed, c.typed));
    ::SendMessageA(field, WM_KEYDOWN, c.key, 1);
    ::SendMessageA(field, WM_KEYUP, c.key, 0xC0000001);
    EXPECT_EQ(testing_ui::windowText(field), std::to_string(c.stored));
    k_ZoGraphBeschFlop target;
    ASSERT_TRUE(Ok(target));
    EXPECT_EQ(c.id == kTextSize     ? int(target.m_nTextFontSize)
              : c.id == kLegendSize ? target.m_nLegendFontSize
                                    : target.m_nLegendBorderWidth,
              c.stored);
  }
}

// ---- Numbers typed as a user types them ----
// Each numeric field of both pages takes its number key by key (with Backspace), and Enter
// confirms the sheet with OK while the field still has the focus.
TEST_F(GraphPageTest, NumbersTypedKeyByKeyAndConfirmedWithEnterAreStored) {
  using Field = std::function<double(const k_ZoGraphBeschFlop&)>;
  const struct {
    int tab, id;
    const char *keys, *shown;
    Field field;
    double expected;
  } cases[] = {
      {LayoutPages::GridGraph, kLeft, "53", "53",
       [](const k_ZoGraphBeschFlop& g) { return g.m_MarginLeft; }, 0.53},
      {LayoutPages::GridGraph, kLeft + 1, "100", "100",
       [](const k_ZoGraphBeschFlop& g) { return g.m_MarginTop; }, 1.0},
      {LayoutPages::GridGraph, kLeft + 3, "12\b9", "19",
       [](const k_ZoGraphBeschFlop& g) { return g.m_MarginBelow; }, 0.19},
      {LayoutPages::LegendText, kLegendSize, "3\b45", "45",
       [](const k_ZoGraphBeschFlop& g) { return g.m_nLegendFontSize; }, 45},
      {LayoutPages::LegendText, kBorderWidth, "17", "17",
       [](const k_ZoGraphBeschFlop& g) { return g.m_nLegendBorderWidth; }, 17},
      {LayoutPages::LegendText, kTextSize, "30", "30",
       [](const k_ZoGraphBeschFlop& g) { return g.m_nTextFontSize; }, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Open(c.tab, c.id);
    HWND field = ::GetDlgItem(page, c.id);
    ASSERT_TRUE(testing_ui::typeInto(field, c.keys, c.shown)) << testing_ui::windowText(field);
    testing_ui::typeKeys(field, "\r");
    int16_t r = -1;
    ASSERT_TRUE(testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; }));
    ASSERT_EQ(r, 1);
    k_ZoGraphBeschFlop target;
    ASSERT_TRUE(DlgGetData(slot, &target));
    slot = 0;
    EXPECT_FLOAT_EQ(float(c.field(target)), float(c.expected));
  }
}

// OK with nothing typed keeps what the fields could not show as they are.
TEST_F(GridPageTest, UntouchedMarginsKeepTheirFractions) {
  graph.m_MarginLeft = 0.203f;
  Open(LayoutPages::GridGraph, kLeft);
  EXPECT_EQ(testing_ui::controlText(page, kLeft), "20");
  HWND field = ::GetDlgItem(page, kLeft);
  testing_ui::focus(field);
  testing_ui::typeKeys(field, "\r");
  int16_t r = -1;
  ASSERT_TRUE(testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; }));
  k_ZoGraphBeschFlop target;
  ASSERT_TRUE(DlgGetData(slot, &target));
  slot = 0;
  EXPECT_EQ(target.m_MarginLeft, 0.203f);
}

}  // namespace
