// A free text of a graph view whose relation the user edits: double-clicked, tied to the curve in
// the text dialog and back to the graph, it stays where it stands on the page, and the layout
// keeps it in axis values and then in page fractions.
#include "GraphShownView.h"

#include "EditTextDlg.h"

#include <testing/UserInput.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using graph_shown::ShownGraph;
using testing_raster::Raster;

constexpr uint16_t kTime = 7, kStress = 2;
constexpr COLORREF kTextColour = RGB(255, 0, 255);  // nothing else in the graph is magenta
constexpr float kPageX = 0.6f, kPageY = 0.5f;       // where the text stands, page fractions

// y = 2x + 1 over X 0..10, Y 0..25, with a free text on the page.
k_ZoGraphBeschFlop layout() {
  k_ZoGraphBeschFlop d = graph_shown::whiteLayout("Text relation", kTime, {0, 10, false}, kStress,
                                                  {0, 25, false}, RGB(0, 0, 255));
  d.m_bShowLegend = false;
  k_TextDef title;  // styles the title only
  title.m_Text = "";
  title.m_FontName = "Arial";
  title.m_nFontSize = 14;
  d.m_Texts.insert(title);
  k_TextDef text;
  text.m_Text = "Sample 7";
  text.m_FontName = "Arial";
  text.m_X = kPageX;
  text.m_Y = kPageY;
  text.m_nFontSize = 16;
  text.m_TextColor = int32_t(kTextColour);
  d.m_Texts.insert(text);
  return d;
}

// The box of the text's ink in the window.
RECT textBox(const Raster& r) {
  RECT box{r.width, r.height, -1, -1};
  for (const POINT& p : testing_raster::Pixels(r, testing_raster::Near(kTextColour, 60),
                                               RECT{0, 0, r.width, r.height})) {
    box.left = std::min(box.left, p.x), box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x), box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

class GraphTextRelation : public ::testing::Test {
 protected:
  // The free text as the view's layout keeps it.
  k_TextDef stored() {
    k_TextDef def;
    shown.with([&](k_VisGraph2D& v, k_GraphWin2D&) {
      auto* d = dynamic_cast<k_ZoGraphBeschFlop*>(v.GetGrafStruct());
      if (d && d->m_Texts.entries() >= 2) def = d->m_Texts[1];
    });
    return def;
  }

  // Double-clicks the text at the middle of `box`, chooses the relation in the text dialog and
  // presses OK; waits until the view has kept the text (`kept`) and drawn it again.
  void editRelation(const RECT& box, int relationButton, const std::function<bool()>& kept) {
    HWND graph = shown.graphWindow();
    ASSERT_NE(graph, nullptr);
    const POINT at{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    HWND dialog = nullptr;
    for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
      shown.doubleClickGraph(at);
      dialog = testing_ui::findWindow("Text", "#32770", 3000);
    }
    ASSERT_NE(dialog, nullptr) << "no text dialog";
    ASSERT_TRUE(testing_ui::waitUntil([&] { return IsWindowVisible(dialog) != 0; }));
    HWND button = testing_ui::control(dialog, relationButton);
    ASSERT_TRUE(testing_ui::clickUntil(
        button, [&] { return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }));
    ASSERT_TRUE(testing_ui::pressButton(dialog, IDOK));
    ASSERT_TRUE(testing_ui::waitForClose(dialog, graph_shown::kWait));
    ASSERT_TRUE(testing_ui::waitUntil(kept, graph_shown::kWait)) << "the layout kept no change";
    // The view's update is queued after the change: one more, waited for, follows it.
    VisSetValue(shown.view, 1203, nullptr, 0, true);
  }

  ShownGraph shown;
};

TEST_F(GraphTextRelation, TiedToTheCurveAndBackTheTextStaysInPlace) {
  ASSERT_TRUE(shown.open("GraphTextRelation" + std::to_string(GetCurrentProcessId()),
                         {{kTime, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                          {kStress, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21}}},
                         layout()));
  const RECT start = textBox(shown.windowPicture());
  ASSERT_GE(start.right, start.left) << "the text is not drawn";

  // The text on the curve: kept in the values of X axis 0 and Y axis 1 where it stands.
  editRelation(start, TEditTextDlg::IdRelativeCurve, [&] { return stored().m_nTextValue2 == 1; });
  k_TextDef onCurve = stored();
  EXPECT_EQ(onCurve.m_nTextValue1, 0);
  EXPECT_EQ(onCurve.m_nTextValue2, 1);
  // The plot spans 0.2..0.8 of the page across and 0.15..0.85 down.
  EXPECT_NEAR(onCurve.m_X, (kPageX - 0.2) / 0.6 * 10, 0.1);
  EXPECT_NEAR(onCurve.m_Y, (0.85 - kPageY) / 0.7 * 25, 0.25);
  const RECT tied = textBox(shown.windowPicture());
  EXPECT_NEAR(tied.left, start.left, 2);
  EXPECT_NEAR(tied.top, start.top, 2);

  // Back on the page: page fractions again, the same place.
  editRelation(tied, TEditTextDlg::IdRelativeGraph, [&] { return stored().m_nTextValue2 == 0; });
  k_TextDef onPage = stored();
  EXPECT_EQ(onPage.m_nTextValue2, 0);
  EXPECT_NEAR(onPage.m_X, kPageX, 0.004);
  EXPECT_NEAR(onPage.m_Y, kPageY, 0.004);
  const RECT back = textBox(shown.windowPicture());
  EXPECT_NEAR(back.left, start.left, 2);
  EXPECT_NEAR(back.top, start.top, 2);
  std::printf("text at (%ld, %ld), on the curve (%ld, %ld) = (%g, %g), back (%ld, %ld)\n",
              start.left, start.top, tied.left, tied.top, onCurve.m_X, onCurve.m_Y, back.left,
              back.top);
}

}  // namespace
