// A decorated frame with a control bar, a status bar and a client window,
// built and clicked through its real windows.
#include <owl/framewin.h>
#include <owl/gadgets.h>

#include <gtest/gtest.h>

namespace {

const int CmFirst = 32045;
const int CmDisabled = 32046;

// Counts the commands that arrive through its response table, so a test can tell a command that
// was sent from one that was held back.
class TViewFrame : public TDecoratedFrame {
 public:
  TViewFrame() : TDecoratedFrame(nullptr, "Owl frame test", new TWindow(nullptr, "client"), false) {
    Attr.X = Attr.Y = 10;
    Attr.W = 400;
    Attr.H = 300;
    // Without WS_VISIBLE, Create leaves the frame hidden; the first test shows it later with
    // SW_SHOWNA, which does not activate it.
    Attr.Style &= ~WS_VISIBLE;
  }
  void CmFirstButton() { ++FirstClicks; }
  void CmDisabledButton() { ++DisabledClicks; }
  int FirstClicks = 0, DisabledClicks = 0;
  DECLARE_RESPONSE_TABLE(TViewFrame);
};

DEFINE_RESPONSE_TABLE1(TViewFrame, TDecoratedFrame)
EV_COMMAND(CmFirst, CmFirstButton), EV_COMMAND(CmDisabled, CmDisabledButton), END_RESPONSE_TABLE;

// Sends press and release straight to the bar's window, three pixels inside the gadget's top-left
// corner, so the real mouse plays no part. Gadget bounds serve as client coordinates of the bar,
// so the bar must be laid out first. The test reads the counters without pumping messages, so a
// command has to arrive within these two calls.
void Click(TGadgetWindow& bar, TGadget& gadget) {
  TPoint p(gadget.GetBounds().left + 3, gadget.GetBounds().top + 3);
  SendMessageA(bar.GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageA(bar.GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

}  // namespace

TEST(Frame, DecorationsTakeTheEdgesAndTheClientGetsTheRest) {
  TViewFrame frame;
  auto* bar = new TControlBar(nullptr, TGadgetWindow::Horizontal, new TGadgetWindowFont(10));
  auto* first = new TButtonGadget(TResId(), CmFirst, TButtonGadget::Command, true);
  auto* disabled = new TButtonGadget(TResId(), CmDisabled, TButtonGadget::Command, false);
  bar->Insert(*first);
  bar->Insert(*disabled);
  auto* status = new TStatusBar(nullptr, TGadget::Recessed);
  auto* text = new TTextGadget(1, TGadget::Plain, TTextGadget::Left, 20, "ready");
  status->Insert(*text);
  frame.Insert(*bar, TDecoratedFrame::Top);
  frame.Insert(*status, TDecoratedFrame::Bottom);
  // The test creates no bar or client window itself; creating the frame has to bring up everything
  // inserted so far.
  ASSERT_TRUE(frame.Create());
  frame.ShowWindow(SW_SHOWNA);

  TRect client = frame.GetClientRect();
  // Window rectangles come in screen coordinates. Both corners are moved into the frame's client
  // area, whose origin is 0,0, so the results can be compared with client and with each other.
  auto placed = [&](TWindow& w) {
    TRect r = w.GetWindowRect();
    TPoint tl = r.TopLeft(), br = r.BottomRight();
    frame.ScreenToClient(tl);
    frame.ScreenToClient(br);
    return TRect(tl, br);
  };
  TRect top = placed(*bar), bottom = placed(*status), middle = placed(*frame.GetClientWindow());
  EXPECT_EQ(top.top, 0);
  EXPECT_GT(top.Height(), 0);
  EXPECT_EQ(bottom.bottom, client.bottom);
  // Bottom edges are exclusive, so neighbours share a number: a bar from 0 to 30 puts the client's
  // top at 30.
  EXPECT_EQ(middle.top, top.bottom);
  EXPECT_EQ(middle.bottom, bottom.top);
  EXPECT_EQ(middle.Width(), client.Width());

  // Only the enabled button sends its command to the frame's table.
  Click(*bar, *first);
  Click(*bar, *disabled);
  EXPECT_EQ(frame.FirstClicks, 1);
  EXPECT_EQ(frame.DisabledClicks, 0);
  disabled->SetEnabled(true);
  Click(*bar, *disabled);
  EXPECT_EQ(frame.DisabledClicks, 1);

  // The status field's text is the one set; the status bar takes its border.
  text->SetText("busy");
  EXPECT_STREQ(text->GetText(), "busy");
  EXPECT_EQ(status->GadgetWithId(1), text);

  // Resizing the frame keeps the layout.
  frame.MoveWindow(10, 10, 500, 400, true);
  // The rectangles taken before the move are stale now, so each one is measured again.
  TRect after = placed(*frame.GetClientWindow());
  EXPECT_EQ(after.bottom, placed(*status).top);
  EXPECT_EQ(after.Width(), frame.GetClientRect().Width());
}

TEST(Frame, ReplacingTheClientKeepsTheOldOneAlive) {
  TFrameWindow frame(nullptr, "Owl plain frame", nullptr);
  frame.Attr.Style &= ~WS_VISIBLE;
  ASSERT_TRUE(frame.Create());
  auto* first = new TWindow(nullptr, "one");
  // Null because the frame had no client before. The test never calls Create on first, so its
  // handle below shows that a frame with a window creates the client it is given.
  EXPECT_EQ(frame.SetClientWindow(first), nullptr);
  ASSERT_NE(first->GetHandle(), nullptr);
  EXPECT_EQ(first->GetClientRect().Size(), frame.GetClientRect().Size());
  TWindow second(nullptr, "two");
  EXPECT_EQ(frame.SetClientWindow(&second), first);
  EXPECT_EQ(first->GetParent(), nullptr);
  // Once replaced, the old client has no parent and is the caller's to delete.
  delete first;
  // second is a local and is destroyed before frame, so it is taken out while both still exist.
  frame.SetClientWindow(nullptr);
}
