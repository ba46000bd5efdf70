// The Marker page on a real sheet over two data sets: the list of data sets
// and their graph markers, the controls of each marker type, edits and a
// removal written into the data set on OK and read back from its file, a
// signed file that refuses every change, Cancel that keeps the markers, and
// the rules of the page without a window.
#include "DlgRunner.h"
#include "LayoutPages.h"
#include "LayoutRules2.h"
#include "LibrarySettings.h"

#include <descriptors/GraphDescriptor.h>
#include <gtest/gtest.h>
#include <norax/ZoMarker.h>
#include <norax/ZoNoraxMan.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/Paths.h>
#include <testing/UiDriver.h>
#include <testing/UserInput.h>
#include <units/Units.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kList = 1502, kShow = 1505, kRemove = 1504, kTextColorButton = 1506,
              kLineColorButton = 1507, kSymbolColorButton = 1509, kLineWidth = 1516,
              kTextSize = 1518, kSymbolSize = 1514, kTextPosition = 1526, kLineStyle = 1529,
              kXValue = 1520, kYValue = 1522;
constexpr uint16_t kTemperature = 4, kTime = 7;

TEST(MarkerRules, ControlsAndTextPositionsOfEachType) {
  const struct {
    uint16_t type;
    bool known, text, line, lineStyle, symbol, textPosition, x, y;
  } cases[] = {
      {1, true, false, true, false, false, true, true, false},
      {3, true, true, true, false, false, true, true, false},
      {50, true, false, false, false, true, false, true, true},
      {52, true, true, true, false, true, true, true, true},
      {100, true, false, true, false, false, false, false, true},
      {101, true, true, true, false, false, true, false, true},
      {110, true, false, true, false, false, false, true, false},
      {111, true, true, true, false, false, true, true, false},
      {150, true, false, true, true, true, false, false, false},
      {4, false, false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    PageRules::MarkerControls m = PageRules::MarkerControlsOf(c.type);
    EXPECT_EQ(m.known, c.known) << c.type;
    EXPECT_EQ(m.text, c.text) << c.type;
    EXPECT_EQ(m.line, c.line) << c.type;
    EXPECT_EQ(m.lineStyle, c.lineStyle) << c.type;
    EXPECT_EQ(m.symbol, c.symbol) << c.type;
    EXPECT_EQ(m.textPosition, c.textPosition) << c.type;
    EXPECT_EQ(m.xValue, c.x) << c.type;
    EXPECT_EQ(m.yValue, c.y) << c.type;
  }
  EXPECT_EQ(PageRules::TextPositionsOf(51), (std::vector<int>{0, 1, 2, 3, 6}));
  EXPECT_EQ(PageRules::TextPositionsOf(2), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(PageRules::TextPositionsOf(111), (std::vector<int>{0, 1}));
  EXPECT_STREQ(PageRules::TextPositionKey(6), "X_TEXTPOS_BOTTOMLABELX");
}

ZoMarker MakeMarker(uint16_t type, const char* name, bool removable, bool withY) {
  ZoMarker m;
  m.SetType(type);
  m.SetName(name);
  m.SetRemovable(removable);
  m.SetXChannel(ZoChannelId(kTemperature, 0, 4));
  if (withY) m.AddYChannel(ZoChannelId(kTime, 0, 4));
  float y = 12.0f;
  m.AddRow(300.0f, withY ? &y : nullptr);
  return m;
}

class MarkerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZoNoraxMan* norax = Norax(0);
    plain = norax->CreateMeasApp(nullptr);
    ZoMarker other;
    other.SetType(4);  // not a graph marker: not listed
    norax->AddMarker(plain, other);
    path = testing_paths::scratchFolder("marker_page") + "/marked.rhe";
    marked = norax->CreateMeasApp(path.c_str());
    norax->AddMarker(marked, MakeMarker(1, "line at 300", true, false));
    norax->AddMarker(marked, MakeMarker(50, "point", false, true));
    norax->AddMarker(marked, MakeMarker(150, "shape", true, false));
  }
  void Open() {
    uint16_t handles[2] = {plain, marked};
    graph.m_nDlgPage = LayoutPages::Marker << 8;
    slot = DlgRun(&graph, handles, 2);
    ASSERT_NE(slot, 0);
    ASSERT_TRUE(testing_ui::waitUntil([&] {
      HWND sheet = DlgRunner::SheetWindow(slot);
      HWND list = sheet ? testing_ui::control(sheet, kList) : nullptr;
      return list && (page = ::GetParent(list)) && ::IsWindowVisible(page) &&
             ::SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0;
    }));
  }
  void TearDown() override {
    if (slot) DlgClose(slot);
    UserLevel = 1000;
    Norax(0)->CloseMeasApp(plain);
    Norax(0)->CloseMeasApp(marked);
  }
  std::string Line(int index) {
    char text[200] = {};
    ::SendMessageA(::GetDlgItem(page, kList), LB_GETTEXT, WPARAM(index), LPARAM(text));
    return text;
  }
  void Select(int index) {
    HWND list = ::GetDlgItem(page, kList);
    ::SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), LPARAM(list));
  }
  void Command(int id, int code) {
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(::GetDlgItem(page, id)));
  }
  bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(page, id)) != FALSE; }
  bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(page, id)) != FALSE; }
  int16_t Finish(bool ok) {
    if (ok)
      testing_ui::pressButton(DlgRunner::SheetWindow(slot), IDOK);
    else
      DlgFinish(slot, PSBTN_CANCEL);
    int16_t r = -1;
    testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; });
    return r;
  }
  // The markers of a data set by type, read under its lock.
  ZoMarker Stored(uint16_t app, uint16_t type, bool& found) {
    ZoNoraxMan* norax = Norax(0);
    found = false;
    ZoMarker copy;
    long n = norax->GetMarkerCount(app);
    for (long m = 0; m < n; ++m) {
      uint8_t number = norax->OpenMarker(app, int(m));
      if (!number) continue;
      norax->LockMarker(app, number);
      if (const ZoMarker* marker = norax->GetMarker(app, number))
        if (marker->GetType() == type) {
          copy = *marker;
          found = true;
        }
      norax->UnlockMarker(app, number);
      norax->CloseMarker(app, number);
    }
    return copy;
  }

  // Markers whose values "%g" would round: a type 52 at 300.123444 K and 1234.56775 s, and
  // a type 1 at 1.23456776 s. The first one added is listed first.
  void AddPreciseMarkers() {
    ZoMarker both;
    both.SetType(52);
    both.SetName("precise both");
    both.SetXChannel(ZoChannelId(kTemperature, 0, 4));
    both.AddYChannel(ZoChannelId(kTime, 0, 4));
    float y = 1234.56775f;
    both.AddRow(300.123444f, &y);
    ZoMarker line;
    line.SetType(1);
    line.SetName("precise line");
    line.SetXChannel(ZoChannelId(kTime, 0, 4));
    line.AddRow(1.23456776f, nullptr);
    Norax(0)->AddMarker(marked, both);
    Norax(0)->AddMarker(marked, line);
  }
  // The bytes of the data set as its file holds them after a save.
  std::string Saved() {
    std::string file = path + ".check";
    EXPECT_TRUE(Norax(0)->SaveMeasApp(marked, file.c_str()));
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  k_ZoGraphBeschFlop graph;
  uint16_t plain = 0, marked = 0, slot = 0;
  std::string path;
  HWND page = nullptr;
};

TEST_F(MarkerPageTest, ListsDataSetsAndGraphMarkersAndShowsEachTypesControls) {
  Open();
  HWND list = ::GetDlgItem(page, kList);
  ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(Line(0), "File 1");
  EXPECT_EQ(Line(1), "marked.rhe");
  EXPECT_EQ(Line(2), "    line at 300");
  EXPECT_EQ(Line(4), "    shape");
  EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 2);  // the first marker line
  // Type 1: line group, text position and X value.
  EXPECT_TRUE(Visible(kLineColorButton));
  EXPECT_FALSE(Visible(kTextColorButton));
  EXPECT_TRUE(Visible(kTextPosition));
  EXPECT_EQ(::SendMessageA(::GetDlgItem(page, kTextPosition), CB_GETCOUNT, 0, 0), 3);
  EXPECT_TRUE(Visible(kXValue));
  EXPECT_FALSE(Visible(kYValue));
  Select(3);  // type 50: symbol group and both values; cannot be removed
  EXPECT_TRUE(Visible(kSymbolColorButton));
  EXPECT_FALSE(Visible(kLineColorButton));
  EXPECT_FALSE(Visible(kTextPosition));
  EXPECT_TRUE(Visible(kXValue));
  EXPECT_TRUE(Visible(kYValue));
  EXPECT_FALSE(Enabled(kRemove));
  Select(4);  // type 150: line group, line style and symbol group
  EXPECT_TRUE(Visible(kLineStyle));
  EXPECT_TRUE(Visible(kSymbolColorButton));
  EXPECT_FALSE(Visible(kTextPosition));
  EXPECT_FALSE(Visible(kXValue));
  Select(1);  // a data-set line: only the list and the two buttons
  EXPECT_FALSE(Visible(kShow));
  EXPECT_FALSE(Visible(kRemove));
  EXPECT_FALSE(Visible(kLineColorButton));
  EXPECT_TRUE(Visible(1527));
}

// The Show all / Hide all buttons and the list menu's commands (no control window) set the
// marks they name; the selected removable marker shows each result.
TEST_F(MarkerPageTest, ShowHideRemoveAndRestoreCommandsSetTheirMarks) {
  Open();
  const struct {
    int id;
    bool fromButton;
    int checkBox;
    bool checked;
  } steps[] = {
      {1528, true, kShow, false},    {1527, true, kShow, true},     {8012, false, kShow, false},
      {8011, false, kShow, true},    {8013, false, kShow, false},   {8010, false, kShow, true},
      {8015, false, kRemove, true},  {8016, false, kRemove, false}, {8014, false, kRemove, true},
      {8017, false, kRemove, false},
  };
  for (const auto& s : steps) {
    HWND control = s.fromButton ? ::GetDlgItem(page, s.id) : nullptr;
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(s.id, BN_CLICKED), LPARAM(control));
    EXPECT_EQ(::IsDlgButtonChecked(page, s.checkBox) == BST_CHECKED, s.checked) << s.id;
  }
}

TEST_F(MarkerPageTest, EditsAndARemovalReachTheDataSetOnOkAndItsFile) {
  Open();
  // Type 1: line width, text position and the X value in the current unit.
  ::SetDlgItemTextA(page, kLineWidth, "7");
  Command(kLineWidth, EN_KILLFOCUS);
  ::SendMessageA(::GetDlgItem(page, kTextPosition), CB_SETCURSEL, 1, 0);
  Command(kTextPosition, CBN_SELCHANGE);
  ::SetDlgItemTextA(page, kXValue, "30");
  float expectedX = 30.0f;
  UnitGetBase(kTemperature, 30.0f, &expectedX);
  ::SendMessageA(::GetDlgItem(page, kShow), BM_CLICK, 0, 0);  // hide it
  Select(4);
  ::SendMessageA(::GetDlgItem(page, kRemove), BM_CLICK, 0, 0);
  ASSERT_EQ(Finish(true), 1);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "in memory" : "read back from the file");
    bool found = false;
    ZoMarker line = Stored(marked, 1, found);
    ASSERT_TRUE(found);
    EXPECT_EQ(line.GetLineWidth(), 7);
    EXPECT_EQ(line.GetTextPosition(), 5);
    EXPECT_FLOAT_EQ(line.GetXEntry(0), expectedX);
    EXPECT_FALSE(line.IsVisible());
    Stored(marked, 150, found);
    EXPECT_FALSE(found);
    Stored(marked, 50, found);
    EXPECT_TRUE(found);
    if (pass == 0) {
      ASSERT_TRUE(Norax(0)->SaveMeasApp(marked, path.c_str()));
      Norax(0)->CloseMeasApp(marked);
      marked = Norax(0)->LoadMeasApp(path.c_str());
      ASSERT_NE(marked, 0);
    }
  }
}

TEST_F(MarkerPageTest, ASignedFileRefusesEveryChange) {
  Norax(0)->SetSecurityStatus(marked, 1);
  Open();
  ::SetDlgItemTextA(page, kLineWidth, "9");
  Command(kLineWidth, EN_KILLFOCUS);
  Select(4);
  ::SendMessageA(::GetDlgItem(page, kRemove), BM_CLICK, 0, 0);
  testing_ui::MessageBoxWatcher boxes;
  ASSERT_EQ(Finish(true), 1);
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "Access denied");
  EXPECT_EQ(boxes.seen()[0].text, "Signed file!");
  bool found = false;
  EXPECT_EQ(Stored(marked, 1, found).GetLineWidth(), ZoMarker().GetLineWidth());
  Stored(marked, 150, found);
  EXPECT_TRUE(found);
}

TEST_F(MarkerPageTest, CancelKeepsTheMarkersAndLowUsersCannotMoveValues) {
  UserLevel = 100;
  Open();
  EXPECT_FALSE(Enabled(kXValue));
  Select(4);
  ::SendMessageA(::GetDlgItem(page, kRemove), BM_CLICK, 0, 0);
  EXPECT_NE(Finish(false), 1);
  bool found = false;
  Stored(marked, 150, found);
  EXPECT_TRUE(found);
  DlgClose(slot);
  slot = 0;
  UserLevel = 101;
  Open();
  EXPECT_TRUE(Enabled(kXValue));
}

// Apply and OK with nothing edited, after looking at every marker, leave the file as it was,
// signed or not, and raise no message.
TEST_F(MarkerPageTest, NoEditsLeaveTheFileByteIdentical) {
  AddPreciseMarkers();
  for (bool isSigned : {false, true}) {
    SCOPED_TRACE(isSigned ? "signed" : "not signed");
    Norax(0)->SetSecurityStatus(marked, isSigned ? 1 : 0);
    std::string before = Saved();
    Open();
    int lines = int(::SendMessageA(::GetDlgItem(page, kList), LB_GETCOUNT, 0, 0));
    ASSERT_EQ(lines, 7);
    for (int line = 0; line < lines; ++line) Select(line);
    testing_ui::MessageBoxWatcher boxes;
    DlgFinish(slot, PSBTN_APPLYNOW);
    ASSERT_EQ(Finish(true), 1);
    EXPECT_EQ(boxes.seen().size(), 0u);
    EXPECT_EQ(Saved(), before);
    DlgClose(slot);
    slot = 0;
  }
}

// The values show as many digits as read back to the stored float; a value typed key by key
// and confirmed with Enter changes that value of that marker only.
TEST_F(MarkerPageTest, ValuesShowExactlyAndATypedValueChangesOnlyItsMarker) {
  AddPreciseMarkers();
  Open();
  Select(5);  // precise both
  ASSERT_TRUE(Visible(kYValue));
  float current = 0;
  UnitGetCurrent(kTime, 1234.56775f, &current);
  EXPECT_EQ(testing_ui::controlText(page, kYValue), PageRules::MarkerValueText(current));
  EXPECT_EQ(std::strtof(testing_ui::controlText(page, kYValue).c_str(), nullptr), current);
  Select(6);  // precise line
  EXPECT_EQ(std::strtof(testing_ui::controlText(page, kXValue).c_str(), nullptr), 1.23456776f);
  Select(5);
  HWND y = ::GetDlgItem(page, kYValue);
  ASSERT_TRUE(testing_ui::typeInto(y, "12.\b5.25", "125.25")) << testing_ui::windowText(y);
  testing_ui::typeKeys(y, "\r");
  int16_t r = -1;
  ASSERT_TRUE(testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; }));
  ASSERT_EQ(r, 1);
  float expected = 125.25f;
  UnitGetBase(kTime, 125.25f, &expected);
  bool found = false;
  ZoMarker both = Stored(marked, 52, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(both.GetYEntry(0, 0), expected);
  EXPECT_EQ(both.GetXEntry(0), 300.123444f);
  EXPECT_EQ(Stored(marked, 1, found).GetXEntry(0), 1.23456776f);  // the last type 1 marker
}

// A line width typed key by key and confirmed with Enter reaches the marker.
TEST_F(MarkerPageTest, ASizeTypedAndConfirmedWithEnterIsWritten) {
  Open();  // the first marker, type 1, is selected: its line group shows
  HWND width = ::GetDlgItem(page, kLineWidth);
  ASSERT_TRUE(Visible(kLineWidth));
  ASSERT_TRUE(testing_ui::typeInto(width, "12", "12")) << testing_ui::windowText(width);
  testing_ui::typeKeys(width, "\r");
  int16_t r = -1;
  ASSERT_TRUE(testing_ui::waitUntil([&] { return (r = DlgIsFinished(slot)) != -1; }));
  ASSERT_EQ(r, 1);
  bool found = false;
  EXPECT_EQ(Stored(marked, 1, found).GetLineWidth(), 12);
}

// Sizes typed key by key (two digits at most), then OK: a line width of 0 gets the window
// library's range message and the page stays; an emptied text size is stored as 0, as the field
// takes it.
TEST_F(MarkerPageTest, TypedSizesAreStoredAsTypedOrRefusedWithTheRangeMessage) {
  ZoMarker labelled = MakeMarker(3, "labelled", true, false);
  labelled.SetTextSize(22);
  labelled.SetLineWidth(2);
  Norax(0)->AddMarker(marked, labelled);
  Open();
  Select(5);
  ASSERT_EQ(Line(5), "    labelled");
  HWND width = ::GetDlgItem(page, kLineWidth), text = ::GetDlgItem(page, kTextSize);
  ASSERT_EQ(testing_ui::windowText(width), "2");
  HWND sheet = DlgRunner::SheetWindow(slot);
  testing_ui::MessageBoxWatcher boxes;
  ASSERT_TRUE(testing_ui::typeInto(width, "0", "0")) << testing_ui::windowText(width);
  testing_ui::pressButton(sheet, IDOK);
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].text, "Value is not in the range 1 to 99.");
  EXPECT_EQ(testing_ui::windowText(width), "0");
  EXPECT_EQ(PropSheet_GetCurrentPageHwnd(sheet), page);
  EXPECT_EQ(DlgIsFinished(slot), -1);
  ASSERT_TRUE(testing_ui::typeInto(width, "2", "2"));
  ASSERT_TRUE(testing_ui::typeInto(text, "\b", ""));
  boxes.clear();
  ASSERT_EQ(Finish(true), 1);
  EXPECT_TRUE(boxes.seen().empty()) << boxes.seen()[0].text;
  bool found = false;
  ZoMarker stored = Stored(marked, 3, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(stored.GetTextSize(), 0);
  EXPECT_EQ(stored.GetLineWidth(), 2);
}

// An arrow key steps the up-down, and the page stores its position plus the step as it comes:
// one beyond the up-down's range at its ends, where the field still shows the end.
TEST_F(MarkerPageTest, ArrowSumsAreStoredAsTheyCome) {
  Open();
  const struct {
    int line, id;
    const char* typed;
    UINT key;
  } steps[] = {{2, kLineWidth, "99", VK_UP}, {3, kSymbolSize, "2", VK_DOWN}};
  for (const auto& c : steps) {
    Select(c.line);
    HWND field = ::GetDlgItem(page, c.id);
    ASSERT_TRUE(testing_ui::typeInto(field, c.typed, c.typed)) << c.id;
    ::SendMessageA(field, WM_KEYDOWN, c.key, 1);
    ::SendMessageA(field, WM_KEYUP, c.key, 0xC0000001);
    EXPECT_EQ(testing_ui::windowText(field), c.typed);
  }
  ASSERT_EQ(Finish(true), 1);
  bool found = false;
  EXPECT_EQ(Stored(marked, 1, found).GetLineWidth(), 100);
  EXPECT_EQ(Stored(marked, 50, found).GetSymbolSize(), 1);
}

TEST(MarkerRules, ValueTextsReadBackAsTheStoredFloat) {
  for (float v : {1.23456776f, 1234.56775f, 300.123444f, 300.0f, 0.1f, -2.5e-7f, 3.4028235e38f}) {
    std::string text = PageRules::MarkerValueText(v);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
  }
  EXPECT_EQ(PageRules::MarkerValueText(300.0f), "300");
  EXPECT_EQ(PageRules::MarkerValueText(0.1f), "0.1");
}

}  // namespace
