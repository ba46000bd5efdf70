// The shared controls in one real dialog, run on a thread of its own as the
// layout dialogs are, and driven from the test thread through the UI driver.
#include "CheckListBox.h"
#include "ColorControl.h"
#include "EditGroup.h"
#include "FloatValidator.h"
#include "OwnComboBoxes.h"
#include "RadioGroup.h"

#include <owl/dialog.h>

#include <gtest/gtest.h>
#include <testing/MessageBoxWatcher.h>
#include <testing/UiDriver.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls_test_resources.h"

namespace {

// Direction 1 converts from the base field to this one, anything else back: 10 becomes 10000, and
// 2500 becomes 2.5.
float Milli(int direction, float value, unsigned char, void*) {
  return direction == 1 ? value * 1000.0f : value / 1000.0f;
}

struct RadioMessage {
  WPARAM w;
  LPARAM l;
};

// The dialog under test, living on its own thread. Its controls are public so that a test can
// reach them, and three registered messages let the test thread run code in the dialog, wait for
// it and collect what the radio group posted.
class TControlsDialog : public TDialog {
 public:
  TControlsDialog() : TDialog(nullptr, IDD_CONTROLS) {
    Style = new TStyleComboBox(this, IDC_STYLE);
    Symbol = new TSymbolComboBox(this, IDC_SYMBOL);
    Color = new k_ColorControl(this, IDC_COLOR);
    // All three items are in the vector before any pointer into it is handed out; a later growth
    // would move them and leave the list box with stale pointers.
    for (const char* t : {"gamma", "Alpha", "beta"}) Items.emplace_back(t, 0, true);
    Items[0].Check();             // gamma
    Items[2].SetIndeterminate();  // beta
    Checks = new TCheckListBox(this, IDC_CHECKLIST, Items.data(), int(Items.size()));
    Tabbed = new TTabCheckListBox(this, IDC_TABLIST);
    Group = new TEditGroup(this, IDC_EDITGROUP, 0, nullptr);
    Group->AddEdit(IDC_EDIT_BASE, nullptr);
    Group->AddEdit(IDC_EDIT_MILLI, &Milli);
    Radio = new TRadioGroup(this, IDC_RADIOGROUP);
    // Eleven buttons are offered although the group takes ten. The values run 10, 3, 12, 13 and so
    // on, so the second button stands out with a value that does not follow the pattern.
    for (int i = 0; i < 11; ++i)
      Radio->AddButton(IDC_RADIO_FIRST + i, unsigned(i == 1 ? 3 : i + 10));
  }

  void SetupWindow() override {
    // The base call creates the combo boxes' windows, which must exist before strings can be
    // added.
    TDialog::SetupWindow();
    // AddString returns the index at which the string landed, and SetItemData uses exactly that
    // one, so the pen style stays with its text wherever the box puts it.
    for (int style = PS_SOLID; style <= PS_NULL; ++style)
      Style->SetItemData(Style->AddString(("style " + std::to_string(style)).c_str()), style);
    for (int n = 0; n < TSymbolComboBox::SymbolCount; ++n) {
      int id = TSymbolComboBox::FirstSymbolId + n;
      std::string name = GetModule()->LoadString(uint(id));
      // The same number serves as the string's resource id and as the item data, which is how a
      // drawn item is tied to its symbol.
      Symbol->SetItemData(Symbol->AddString(name.c_str()), id);
    }
  }

  // lParam is the address of a std::function in the sender's frame. It stays valid because the
  // sender waits in SendMessageA until this handler returns.
  LRESULT EvRun(WPARAM, LPARAM l) {
    (*reinterpret_cast<std::function<void()>*>(l))();
    return 1;
  }
  LRESULT EvPing(WPARAM w, LPARAM) {
    // The number is stored in an atomic, so the test thread can poll it without taking the mutex.
    Pinged = long(w);
    return 0;
  }
  LRESULT EvRadio(WPARAM w, LPARAM l) {
    // Runs on the dialog's thread while the test thread may be taking the list, hence the lock.
    std::lock_guard<std::mutex> lock(Mutex);
    RadioMessages.push_back({w, l});
    return 0;
  }
  std::vector<RadioMessage> TakeRadioMessages() {
    // Copying and clearing under one lock means a message that arrives in between is neither lost
    // nor returned twice.
    std::lock_guard<std::mutex> lock(Mutex);
    auto taken = RadioMessages;
    RadioMessages.clear();
    return taken;
  }

  TStyleComboBox* Style;
  TSymbolComboBox* Symbol;
  k_ColorControl* Color;
  std::vector<TCheckListBoxItem> Items;
  TCheckListBox* Checks;
  TTabCheckListBox* Tabbed;
  TEditGroup* Group;
  TRadioGroup* Radio;
  std::mutex Mutex;
  std::vector<RadioMessage> RadioMessages;
  std::atomic<long> Pinged{0};

  DECLARE_RESPONSE_TABLE(TControlsDialog);
};

// The strings must match those given to RegisterWindowMessageA in RunningDialog, and the last one
// must match TRadioGroup::MessageName; otherwise the handlers are not reached.
DEFINE_RESPONSE_TABLE1(TControlsDialog, TDialog)
EV_REGISTERED("ControlsTestRun", EvRun), EV_REGISTERED("ControlsTestPing", EvPing),
    EV_REGISTERED("TRadioGroup", EvRadio), END_RESPONSE_TABLE;

// Runs one dialog for the length of a test. The member order matters: result is destroyed before
// dialog, and a future from std::async waits for its task, so the dialog object outlives the
// thread that executes it.
struct RunningDialog {
  TControlsDialog dialog;
  std::future<int> result;
  HWND hwnd = nullptr;

  RunningDialog() {
    result = std::async(std::launch::async, [this] { return dialog.Execute(); });
    hwnd = testing_ui::findWindow("Shared controls");
    // Finding the window does not mean it is shown yet. The wait allows 500 steps of 10 ms, about
    // five seconds; without a window it is skipped, and the tests check hwnd themselves.
    for (int i = 0; hwnd && !IsWindowVisible(hwnd) && i < 500; ++i) Sleep(10);
  }
  ~RunningDialog() {
    // Some tests close the dialog themselves, so the handle is checked before the cancel command
    // is posted.
    if (hwnd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    if (result.valid()) result.wait_for(std::chrono::seconds(5));
  }
  // Runs f on the dialog's thread and waits for it.
  void OnDialogThread(std::function<void()> f) {
    // SendMessageA returns after the handler has finished, so f and whatever it captured by
    // reference are still alive while it runs.
    SendMessageA(hwnd, RegisterWindowMessageA("ControlsTestRun"), 0, LPARAM(&f));
  }
  HWND Item(int id) const { return testing_ui::control(hwnd, id); }
  // Returns once the dialog has handled every message posted to it before.
  void Pump() {
    // The counter is shared by all dialogs of the run and grows with each call, so an earlier ping
    // cannot satisfy a later wait. Posted messages are taken in order: once this number shows up,
    // those posted before it have been handled.
    static long next = 0;
    long mine = ++next;
    PostMessageA(hwnd, RegisterWindowMessageA("ControlsTestPing"), WPARAM(mine), 0);
    testing_ui::waitUntil([&] { return dialog.Pinged >= mine; });
  }
};

// An item of an owner-drawn control painted into a white 24-bit bitmap.
struct ItemCanvas {
  static constexpr int W = 120, H = 17;
  ItemCanvas() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = -H;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    old = SelectObject(dc, bitmap);
    // A new bitmap section starts out zeroed, that is black. Without the white fill untouched
    // pixels would count as black ink.
    RECT all{0, 0, W, H};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  }
  ~ItemCanvas() {
    // A bitmap that is still selected into a context cannot be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Builds the structure that a control's parent would receive with WM_DRAWITEM, with the canvas
  // as the target and its whole area as the item. A test can then call the drawing code directly
  // with a state of its choice.
  DRAWITEMSTRUCT Item(HWND control, int index, ULONG_PTR data, UINT state) const {
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.itemID = UINT(index);
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = control;
    d.hDC = dc;
    d.rcItem = {0, 0, W, H};
    d.itemData = data;
    return d;
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // The range is half open: from 10 to 110 covers 100 pixels, the last at x = 109.
  int CountInRow(int y, COLORREF c, int from = 0, int to = W) const {
    int n = 0;
    for (int x = from; x < to; ++x) n += At(x, y) == c;
    return n;
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// The client area of a real window as the screen shows it, after it repainted.
struct Capture {
  int w = 0, h = 0;
  std::vector<COLORREF> pixels;
  explicit Capture(HWND hwnd) {
    // RDW_UPDATENOW makes the control paint before the call returns, so the copy below does not
    // catch an old picture.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT rc;
    GetClientRect(hwnd, &rc);
    w = rc.right;
    h = rc.bottom;
    HDC screen = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's context, not the memory one: a fresh memory context holds a
    // monochrome bitmap, and one compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
    // Stored row by row, which is the order At relies on: in a capture 50 wide, pixel (3, 2) is
    // entry 2 * 50 + 3 = 103.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(hwnd, screen);
  }
  COLORREF At(int x, int y) const { return pixels[size_t(y * w + x)]; }
  // The longest horizontal run of pixels of either colour.
  int LongestRun(COLORREF a, COLORREF b) const {
    int best = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0, run = 0; x < w; ++x) {
        // The count starts anew in each row and falls to 0 at any other colour, so runs are not
        // joined across a gap or a line end.
        run = (At(x, y) == a || At(x, y) == b) ? run + 1 : 0;
        best = std::max(best, run);
      }
    return best;
  }
};

}  // namespace

TEST(StyleComboBox, DrawsEveryPenStyleAsALineOnceSomethingIsSelected) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  HWND combo = run.Item(IDC_STYLE);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const int y = ItemCanvas::H / 2;
  // The line is expected on row 17 / 2 = 8 and spans 120 - 20 = 100 pixels, 10 short of either
  // edge.
  const int full = ItemCanvas::W - 20;

  // No selection yet: background only, whatever the style.
  for (int style = PS_SOLID; style <= PS_NULL; ++style) {
    // A fresh canvas for each style keeps the ink of one pass out of the next count.
    ItemCanvas canvas;
    run.OnDialogThread([&] {
      DRAWITEMSTRUCT d = canvas.Item(combo, style, style, 0);
      run.dialog.Style->EvDrawItem(IDC_STYLE, d);
    });
    EXPECT_EQ(canvas.CountInRow(y, text), 0) << "style " << style;
  }

  // The drawing code paints lines only once the box has a selection; which item is selected does
  // not matter for the passes below.
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  std::vector<std::string> rows;
  for (int style = PS_SOLID; style <= PS_NULL; ++style) {
    ItemCanvas canvas;
    run.OnDialogThread([&] {
      DRAWITEMSTRUCT d = canvas.Item(combo, style, style, 0);
      run.dialog.Style->EvDrawItem(IDC_STYLE, d);
    });
    int drawn = canvas.CountInRow(y, text, 10, ItemCanvas::W - 10);
    // Nothing outside the 10-pixel margins, nothing off the middle row.
    EXPECT_EQ(canvas.CountInRow(y, text, 0, 10) + canvas.CountInRow(y - 2, text), 0);
    std::string row;
    // Each row becomes a string of 100 marks, "#" for ink and "." for a gap, so that patterns can
    // be compared as a whole and read in a failure message.
    for (int x = 10; x < ItemCanvas::W - 10; ++x) row += canvas.At(x, y) == text ? '#' : '.';
    rows.push_back(row);
    // A solid pen must fill all 100 pixels and the null pen none. The broken styles need some ink
    // and at least one gap, so 1 to 99 is accepted rather than an exact pattern.
    int expectedLow = style == PS_SOLID ? full : style == PS_NULL ? 0 : 1;
    int expectedHigh = style == PS_SOLID ? full : style == PS_NULL ? 0 : full - 1;
    EXPECT_TRUE(drawn >= expectedLow && drawn <= expectedHigh) << style << " " << row;
  }
  // Dash, dot, dash-dot and dash-dot-dot are told apart.
  for (size_t a = 1; a < 5; ++a)
    for (size_t b = a + 1; b < 5; ++b) EXPECT_NE(rows[a], rows[b]) << a << " " << b;

  // A selected item: highlight-text line on the highlight background.
  ItemCanvas selected;
  run.OnDialogThread([&] {
    DRAWITEMSTRUCT d = selected.Item(combo, 0, PS_SOLID, ODS_SELECTED);
    run.dialog.Style->EvDrawItem(IDC_STYLE, d);
  });
  EXPECT_EQ(selected.CountInRow(y, GetSysColor(COLOR_HIGHLIGHTTEXT), 10, ItemCanvas::W - 10), full);
  EXPECT_EQ(selected.At(2, 2), GetSysColor(COLOR_HIGHLIGHT));

  // The real control paints through the same code: a solid line shows, the null pen none.
  // Without the focus the closed box draws its item unselected, in the window-text colour.
  run.OnDialogThread([&] { SetFocus(GetDlgItem(run.hwnd, IDCANCEL)); });
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  // The items were added in the order of their pen styles, so the style's number is also its index
  // in the list.
  SendMessageA(combo, CB_SETCURSEL, PS_SOLID, 0);
  // LongestRun takes two colours; passing the same one twice looks for that colour alone. The
  // limits of 40 and 20 leave room for short runs of the same colour elsewhere in the control.
  EXPECT_GT(Capture(combo).LongestRun(ink, ink), 40);
  SendMessageA(combo, CB_SETCURSEL, PS_NULL, 0);
  EXPECT_LT(Capture(combo).LongestRun(ink, ink), 20);
}

TEST(SymbolComboBox, DrawsTheGlyphOfEverySymbolAndItsNameBesideIt) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  HWND combo = run.Item(IDC_SYMBOL);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), TSymbolComboBox::SymbolCount);
  char name[64] = {};
  SendMessageA(combo, CB_GETLBTEXT, 7, LPARAM(name));
  EXPECT_STREQ(name, "Diamond");

  // The strip itself, cell by cell.
  HBITMAP strip = run.dialog.Symbol->GetGlyphStrip();
  ASSERT_TRUE(strip);
  BITMAP info{};
  GetObjectA(strip, sizeof info, &info);
  // 150 by 15 pixels make ten cells, each 15 square.
  ASSERT_EQ(info.bmWidth, 150);
  ASSERT_EQ(info.bmHeight, 15);
  // Read out first: a bitmap can be selected into one device context at a time.
  std::vector<bool> stripInk(150 * 15);
  HDC stripDc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldStrip = SelectObject(stripDc, strip);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 150; ++x) stripInk[size_t(y * 150 + x)] = GetPixel(stripDc, x, y) == 0;
  SelectObject(stripDc, oldStrip);
  DeleteDC(stripDc);

  SendMessageA(combo, CB_SETCURSEL, 7, 0);
  std::vector<int> inkPerCell;
  for (int cell = 0; cell < TSymbolComboBox::SymbolCount; ++cell) {
    ItemCanvas canvas;
    run.OnDialogThread([&] {
      DRAWITEMSTRUCT d = canvas.Item(combo, cell, TSymbolComboBox::FirstSymbolId + cell, 0);
      run.dialog.Symbol->EvDrawItem(IDC_SYMBOL, d);
    });
    int ink = 0, mismatches = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) {
        // The strip is one wide image, so a cell is reached by its column offset: cell 7 begins at
        // x = 105, and its pixel (4, 2) is entry 2 * 150 + 105 + 4 = 409.
        bool black = stripInk[size_t(y * 150 + cell * 15 + x)];
        // The glyph is expected at (2, 1), which leaves one free row above and below it in an item
        // 17 pixels high.
        bool drawn = canvas.At(2 + x, 1 + y) == RGB(0, 0, 0);
        ink += black;
        // Counts both missing and surplus ink, so a glyph drawn with extra pixels fails as well.
        mismatches += black != drawn;
      }
    EXPECT_EQ(mismatches, 0) << "cell " << cell;
    inkPerCell.push_back(ink);
    // The name starts 21 pixels from the left edge: nothing between glyph and text.
    int textInk = 0, gapInk = 0;
    for (int y = 0; y < ItemCanvas::H; ++y) {
      textInk += canvas.CountInRow(y, GetSysColor(COLOR_WINDOWTEXT), 21, ItemCanvas::W);
      // The glyph covers columns 2 to 16; columns 18 to 20 must stay free of text colour.
      gapInk += canvas.CountInRow(y, GetSysColor(COLOR_WINDOWTEXT), 18, 21);
    }
    EXPECT_GT(textInk, 0) << "cell " << cell;
    EXPECT_EQ(gapInk, 0) << "cell " << cell;
  }
  EXPECT_EQ(inkPerCell[0], 0);  // "none" is blank

  // The real control shows the diamond's glyph: its cell is found in the painted pixels.
  SendMessageA(combo, CB_SETCURSEL, 7, 0);
  Capture shown(combo);
  bool found = false;
  // Where the control puts its item is not assumed: the cell is tried at each offset at which 15
  // by 15 pixels still fit into the capture.
  for (int oy = 0; oy + 15 <= shown.h && !found; ++oy)
    for (int ox = 0; ox + 15 <= shown.w && !found; ++ox) {
      bool same = true;
      for (int y = 0; y < 15 && same; ++y)
        for (int x = 0; x < 15 && same; ++x)
          same = stripInk[size_t(y * 150 + 7 * 15 + x)] == (shown.At(ox + x, oy + y) == 0);
      found = same;
    }
  EXPECT_TRUE(found);
  // This also backs the search above: a cell without ink would match any patch that holds no
  // black.
  for (int cell = 1; cell < TSymbolComboBox::SymbolCount; ++cell)
    EXPECT_GT(inkPerCell[size_t(cell)], 0) << "cell " << cell;
}

TEST(OwnComboBox, TransferOutAndBackKeepsItemDataAndTheExactSelection) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  TComboBoxData data;
  // List and transfer calls run on the dialog's thread, as they would in real use, and the results
  // are read after they return.
  run.OnDialogThread([&] {
    auto* box = run.dialog.Style;
    box->ClearList();
    // "Dash" is a prefix of "Dash dot": selecting by prefix would pick the wrong one.
    const char* names[] = {"Solid", "Dash dot", "Dash", "Dot"};
    for (int i = 0; i < 4; ++i) box->SetItemData(box->AddString(names[i]), 10 + i);
    box->SetSelIndex(2);
    box->Transfer(&data, tdGetData);
    // Emptying the box before the transfer back ensures that what is found afterwards came from
    // data.
    box->ClearList();
    box->Transfer(&data, tdSetData);
  });
  EXPECT_EQ(data.GetSelection(), "Dash");
  EXPECT_EQ(data.GetSelIndex(), 2);
  HWND combo = run.Item(IDC_STYLE);
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  // The item data 10 to 13 must return with their own strings, not just the strings alone.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, i, 0), 10 + i);
}

TEST(ColorControl, StartsBlackAndRepaintsInTheColourSet) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  HWND field = run.Item(IDC_COLOR);
  // Reads the centre and the top left corner of the field from its window; the corner is what
  // would give away a border.
  auto centre = [&] {
    RECT rc;
    GetClientRect(field, &rc);
    HDC dc = GetDC(field);
    COLORREF c = GetPixel(dc, rc.right / 2, rc.bottom / 2);
    COLORREF corner = GetPixel(dc, 0, 0);
    ReleaseDC(field, dc);
    return std::make_pair(c, corner);
  };
  UpdateWindow(field);
  run.Pump();
  EXPECT_EQ(run.dialog.Color->GetColor(), COLORREF(0));
  EXPECT_EQ(centre().first, RGB(0, 0, 0));
  run.OnDialogThread([&] {
    run.dialog.Color->SetColor(RGB(0, 128, 255));
    // Forces the pending paint before the dialog's thread lets go, so the pixels read next already
    // have the new colour.
    UpdateWindow(field);
  });
  EXPECT_EQ(run.dialog.Color->GetColor(), RGB(0, 128, 255));
  // Filled edge to edge: no border.
  EXPECT_EQ(centre(), std::make_pair(RGB(0, 128, 255), RGB(0, 128, 255)));
}

TEST(CheckListBox, SortedItemsKeepTheirStatesAndToggleByClickAndSpace) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  HWND list = run.Item(IDC_CHECKLIST);
  auto* box = run.dialog.Checks;
  auto texts = [&] {
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < box->GetItemCount(); ++i)
      out.emplace_back(box->GetItem(i)->GetText(), box->GetItem(i)->GetState());
    return out;
  };
  using Items = std::vector<std::pair<std::string, int>>;
  // State 0 is unchecked, 1 checked and 2 indeterminate. The items were given as gamma, Alpha,
  // beta, so the states have to move along with their texts when the list sorts them.
  EXPECT_EQ(texts(), (Items{{"Alpha", 0}, {"beta", 2}, {"gamma", 1}}));

  // A press left of x = 15 toggles the entry it selects; at x = 15 it only selects.
  RECT rc;
  SendMessageA(list, LB_GETITEMRECT, 0, LPARAM(&rc));
  int y = (rc.top + rc.bottom) / 2;
  // A press needs its release as well, since a list box holds the mouse capture in between.
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(14, y));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(14, y));
  EXPECT_EQ(box->GetItem(0)->GetState(), 1);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, y));
  SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(15, y));
  EXPECT_EQ(box->GetItem(0)->GetState(), 1);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);

  // Space cycles the three-state item 2 -> 0 -> 1 -> 2.
  SendMessageA(list, LB_SETCURSEL, 1, 0);
  std::vector<int> cycle;
  for (int i = 0; i < 3; ++i) {
    // Sent as a character to the list itself; entry 1 is "beta", which starts as indeterminate.
    SendMessageA(list, WM_CHAR, ' ', 1);
    cycle.push_back(box->GetItem(1)->GetState());
  }
  EXPECT_EQ(cycle, (std::vector<int>{0, 1, 2}));

  // A disabled item ignores space.
  run.OnDialogThread([&] { box->GetItem(2)->SetEnabled(false); });
  SendMessageA(list, LB_SETCURSEL, 2, 0);
  SendMessageA(list, WM_CHAR, ' ', 1);
  EXPECT_EQ(box->GetItem(2)->GetState(), 1);

  // Sorted insertion: before the first entry not less than the new text.
  TCheckListBoxItem delta("beta", 1), zeta("zeta", 0);
  // -2 is neither an index nor the usual -1 for failure, so a call that did not run would be
  // noticed.
  int deltaAt = -2, zetaAt = -2;
  run.OnDialogThread([&] {
    deltaAt = box->AddItem(&delta);
    zetaAt = box->AddItem(&zeta);
  });
  EXPECT_EQ(deltaAt, 1);  // an equal text goes before the existing one
  // With Alpha, beta, beta and gamma already there, "zeta" goes to the end as the fifth entry.
  EXPECT_EQ(zetaAt, 4);
  EXPECT_EQ(box->GetItem(1), &delta);
  EXPECT_EQ(box->GetItem(-1), nullptr);
  EXPECT_EQ(box->GetItem(box->GetItemCount()), nullptr);
  // Both items are locals that die before the dialog does, so the list must let go of them first.
  // Taking out entry 1 moves "zeta" from 4 to 3, hence the second index.
  run.OnDialogThread([&] {
    EXPECT_EQ(box->DetachItem(1), &delta);
    EXPECT_EQ(box->DetachItem(3), &zeta);
  });
}

TEST(CheckListBox, DrawsTheCheckStateOfEachItem) {
  // Two items painted: a checked box has ink in its middle, an unchecked one none.
  TCheckListBoxItem checked("on", 1), unchecked("off", 0);
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  std::vector<int> centreInk;
  for (TCheckListBoxItem* item : {&checked, &unchecked}) {
    ItemCanvas canvas;
    run.OnDialogThread([&] {
      // For this list the item data is the address of the item object; no entry has to be added to
      // the list to draw it.
      DRAWITEMSTRUCT d = canvas.Item(run.Item(IDC_CHECKLIST), 0, ULONG_PTR(item), 0);
      d.CtlType = ODT_LISTBOX;
      run.dialog.Checks->DrawItem(d);
    });
    int ink = 0;
    // Looks only at the inside of the box, columns 5 to 10 and rows 5 to 11, so that its frame
    // does not count. A red part below 100 is taken as ink.
    for (int y = 5; y < 12; ++y)
      for (int x = 5; x < 11; ++x) ink += GetRValue(canvas.At(x, y)) < 100;
    centreInk.push_back(ink);
  }
  EXPECT_GT(centreInk[0], 0);
  EXPECT_EQ(centreInk[1], 0);
}

TEST(TabCheckListBox, TabStopsMustRiseAndDefaultToHalfACharacter) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  auto* box = run.dialog.Tabbed;
  int w = 0;
  run.OnDialogThread([&] {
    LOGFONTA lf{};
    HFONT font = HFONT(SendMessageA(box->HWindow, WM_GETFONT, 0, 0));
    // The expected values depend on the character width: that of the list's font when it states
    // one, otherwise the low word of the dialog base units.
    w = (font && GetObjectA(font, sizeof lf, &lf) && lf.lfWidth) ? abs(int(lf.lfWidth))
                                                                 : LOWORD(GetDialogBaseUnits());
  });
  // Positions are given in quarters of a character: with w = 8, position 40 becomes 40 * 8 / 4 =
  // 80 pixels. A count of 0 yields one stop at w / 2, here 4. Falling positions and a negative
  // count are refused and leave no stops.
  struct Case {
    std::vector<int> positions;
    int count;
    bool ok;
    std::vector<int> pixels;
  } cases[] = {
      {{}, 0, true, {w / 2}},
      {{40}, 1, true, {40 * w / 4}},
      {{20, 40}, 2, true, {20 * w / 4, 40 * w / 4}},
      {{40, 20}, 2, false, {}},
      {{}, -1, false, {}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    std::vector<int> pixels;
    run.OnDialogThread([&] {
      // Only the case with count -1 passes a null pointer; for count 0 the empty vector's own
      // pointer goes in.
      ok = box->SetTabStops(c.count,
                            c.positions.empty() && c.count != 0 ? nullptr : c.positions.data());
      pixels.assign(box->GetTabs(), box->GetTabs() + box->GetTabCount());
    });
    EXPECT_EQ(ok, c.ok) << c.count;
    EXPECT_EQ(pixels, c.pixels) << c.count;
  }
}

TEST(CheckListBoxItem, ToggleCycleAndStateRules) {
  struct Case {
    bool threeStates;
    int state;
    int next;
  } cases[] = {{false, 1, 0}, {false, 0, 1}, {false, 2, 1},
               {true, 0, 1},  {true, 1, 2},  {true, 2, 0}};
  for (const Case& c : cases) {
    TCheckListBoxItem item("x", c.state);
    item.SetThreeStates(c.threeStates);
    // Written directly, because SetThreeStates(false) turns an indeterminate state into a checked
    // one. The case of two states starting from 2 could not be set up otherwise.
    item.m_nState = c.state;
    item.Toggle();
    EXPECT_EQ(item.GetState(), c.next) << c.threeStates << " " << c.state;
  }
  TCheckListBoxItem indeterminate("x", 2);
  EXPECT_TRUE(indeterminate.IsThreeStates());
  indeterminate.SetThreeStates(false);
  EXPECT_EQ(indeterminate.GetState(), 1);
  TCheckListBoxItem disabled("x", 0, false);
  // Neither call may change a disabled item, so the state stays at 0.
  disabled.Check();
  disabled.Toggle();
  EXPECT_EQ(disabled.GetState(), 0);
  // Three bytes hold two characters and the terminator.
  char buffer[3];
  TCheckListBoxItem("long text").GetText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "lo");
  EXPECT_TRUE(TCheckListBoxItem(indeterminate) == indeterminate);
}

TEST(EditGroup, TypingInOneFieldRewritesTheOthers) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_EDIT_BASE, "10"));
  // Results are written with four significant digits: 10 * 1000 appears as "1.000e+04", while 2500
  // / 1000 is "2.500".
  EXPECT_EQ(testing_ui::controlText(run.hwnd, IDC_EDIT_MILLI), "1.000e+04");
  ASSERT_TRUE(testing_ui::setControlText(run.hwnd, IDC_EDIT_MILLI, "2500"));
  EXPECT_EQ(testing_ui::controlText(run.hwnd, IDC_EDIT_BASE), "2.500");
  float read = 0;
  run.OnDialogThread([&] {
    // A value set from code has to reach the second field just as typing does: 0.5 * 1000 is shown
    // as "500.0".
    run.dialog.Group->SetFloat(0.5f);
    read = run.dialog.Group->GetFloat();
  });
  EXPECT_EQ(read, 0.5f);
  EXPECT_EQ(testing_ui::controlText(run.hwnd, IDC_EDIT_MILLI), "500.0");
}

TEST(EditGroup, GroupsOnTwoDialogThreadsPropagateAtTheSameTime) {
  // The first dialog's conversion holds its propagation open until the second
  // dialog has propagated on its own thread.
  static HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  static HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  static TEditGroupConversion holding = [](int direction, float value, unsigned char,
                                           void*) -> float {
    if (direction == 1) {
      SetEvent(inside);
      // The five-second limit keeps the first dialog's thread from hanging for good if the test
      // fails to signal.
      WaitForSingleObject(release, 5000);
    }
    return value;
  };
  RunningDialog first;
  ASSERT_NE(first.hwnd, nullptr);
  first.OnDialogThread([&] {
    // The old group goes first, so that two groups do not handle the same edit fields at once.
    delete first.dialog.Group;
    first.dialog.Group = new TEditGroup(&first.dialog, IDC_EDITGROUP, 0, nullptr);
    first.dialog.Group->AddEdit(IDC_EDIT_BASE, nullptr);
    first.dialog.Group->AddEdit(IDC_EDIT_MILLI, holding);
    SetWindowTextA(first.hwnd, "First controls");  // so that the second is found by its title
  });
  HWND firstBase = first.Item(IDC_EDIT_BASE);
  // Typed from a helper thread: the first dialog's propagation stays open meanwhile.
  std::thread typing([&] { SendMessageA(firstBase, WM_SETTEXT, 0, LPARAM("1")); });
  // Lets the first dialog go on and joins the helper on each way out, including a failed ASSERT.
  // Destroying a thread that was not joined would end the program. It is declared after typing, so
  // it runs before the thread object is destroyed.
  struct Release {
    std::thread& typing;
    ~Release() {
      SetEvent(release);
      typing.join();
    }
  } releaseAtEnd{typing};
  // From here on the first dialog is known to be inside its conversion, so the second one really
  // works at the same time.
  ASSERT_EQ(WaitForSingleObject(inside, 5000), WAIT_OBJECT_0);

  RunningDialog second;
  ASSERT_NE(second.hwnd, nullptr);
  ASSERT_NE(second.hwnd, first.hwnd);
  // The call returns when the second dialog has handled the text, so a propagation that waited for
  // the first one would show up here.
  SendMessageA(second.Item(IDC_EDIT_BASE), WM_SETTEXT, 0, LPARAM("3"));
  EXPECT_EQ(testing_ui::controlText(second.hwnd, IDC_EDIT_MILLI), "3000.");
}

TEST(EditGroup, RangeValidatorRefusesOutOfRangeInputWithASignedMessage) {
  testing_ui::MessageBoxWatcher boxes;
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  run.OnDialogThread([&] {
    run.dialog.Group->SetFormat(IDC_EDIT_BASE, "%ld");
    run.dialog.Group->SetFormat(IDC_EDIT_MILLI, "%ld");
    run.dialog.Group->SetIntRange(-5, 5, "Position");
    // 9 in the base field becomes 9000 in the other, which would be out of range too; without that
    // field's validator the message can come only from the base field.
    run.dialog.Group->ClearValidator(IDC_EDIT_MILLI);
  });
  SendMessageA(run.Item(IDC_EDIT_BASE), WM_SETTEXT, 0, LPARAM("9"));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].caption, "Position");
  EXPECT_EQ(boxes.seen()[0].text, "Acceptable values are\n-5 ... 5");
  // A refused value must keep the dialog open.
  EXPECT_TRUE(IsWindow(run.hwnd));

  // The lower limit itself is accepted, so the dialog closes and no second message box appears.
  SendMessageA(run.Item(IDC_EDIT_BASE), WM_SETTEXT, 0, LPARAM("-5"));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  EXPECT_TRUE(testing_ui::waitForClose(run.hwnd));
  EXPECT_EQ(boxes.seen().size(), 1u);
}

TEST(EditGroup, FloatRangeReachesEveryFieldConvertedAndRefusesOnClose) {
  testing_ui::MessageBoxWatcher boxes;
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  run.OnDialogThread([&] { run.dialog.Group->SetFloatRange(1, 5, "Marker"); });
  auto* milli =
      dynamic_cast<TFloatValidator*>(run.dialog.Group->GetEdit(IDC_EDIT_MILLI)->GetValidator());
  ASSERT_NE(milli, nullptr);
  // The limits 1 and 5 are given for the base field; this field holds them after Milli in
  // direction 1, as 1000 and 5000.
  EXPECT_EQ(milli->GetMin(), 1000.0f);
  EXPECT_EQ(milli->GetMax(), 5000.0f);
  // 7 lies above the limit of 5, and the message quotes the limits in the base field's own scale.
  SendMessageA(run.Item(IDC_EDIT_BASE), WM_SETTEXT, 0, LPARAM("7"));
  ASSERT_TRUE(testing_ui::pressButton(run.hwnd, IDOK));
  ASSERT_TRUE(boxes.waitFor(1));
  EXPECT_EQ(boxes.seen()[0].text, "Acceptable values are\n1.000 ... 5.000");
  EXPECT_EQ(boxes.seen()[0].caption, "Marker");
}

TEST(RadioGroup, SelectionChecksOneButtonAndPostsTheChangeOnce) {
  RunningDialog run;
  ASSERT_NE(run.hwnd, nullptr);
  auto* group = run.dialog.Radio;
  EXPECT_EQ(group->GetValue(), 0u);
  EXPECT_EQ(group->GetCount(), 10);
  EXPECT_EQ(group->GetButton(1111), nullptr);  // the 11th was ignored

  run.OnDialogThread([&] { group->SetValue(3); });
  // The notification is posted, not sent, so it may still be queued when SetValue returns; Pump
  // waits until it has been handled.
  run.Pump();
  auto messages = run.dialog.TakeRadioMessages();
  ASSERT_EQ(messages.size(), 1u);
  // Value 3 belongs to the second button, id 1102; that id goes into the high word and the group
  // box's id into the low one.
  EXPECT_EQ(messages[0].w, (WPARAM(1102) << 16) | IDC_RADIOGROUP);
  EXPECT_EQ(messages[0].l, LPARAM(group));
  EXPECT_EQ(group->GetValue(), 3u);
  EXPECT_EQ(SendMessageA(run.Item(1102), BM_GETCHECK, 0, 0), BST_CHECKED);

  run.OnDialogThread([&] { group->SetValue(2); });  // no button carries 2
  run.OnDialogThread([&] { group->SetValue(3); });  // already current
  run.Pump();
  EXPECT_TRUE(run.dialog.TakeRadioMessages().empty());
  EXPECT_EQ(group->GetValue(), 3u);

  // A click on the checked button posts nothing; a click on another posts one message.
  SendMessageA(run.Item(1102), BM_CLICK, 0, 0);
  run.Pump();
  EXPECT_TRUE(run.dialog.TakeRadioMessages().empty());
  SendMessageA(run.Item(1105), BM_CLICK, 0, 0);
  run.Pump();
  messages = run.dialog.TakeRadioMessages();
  ASSERT_EQ(messages.size(), 1u);
  // Button 1105 is the fifth, with i = 4, so its value is 4 + 10 = 14.
  EXPECT_EQ(HIWORD(messages[0].w), 1105);
  EXPECT_EQ(group->GetValue(), 14u);
  // The click must also have cleared the button checked before, so all ten states are compared and
  // not just the new one.
  for (int id = 1101; id <= 1110; ++id)
    EXPECT_EQ(SendMessageA(run.Item(id), BM_GETCHECK, 0, 0), id == 1105 ? BST_CHECKED : 0) << id;
  // The 11th control is no part of the group: clicking it leaves the group's choice.
  SendMessageA(run.Item(1111), BM_CLICK, 0, 0);
  run.Pump();
  EXPECT_TRUE(run.dialog.TakeRadioMessages().empty());
  EXPECT_EQ(group->GetValue(), 14u);
}
