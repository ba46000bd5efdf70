/*
 * Builds the picture frame and turns its button and menu commands into calls on the picture
 * client. Create makes the status bar and its gadgets first and sets m_pClient after them; until
 * that pointer is set, commands, display modes and time selection do nothing. Buttons and context
 * menu items arrive as WM_COMMAND ids, so both end in Command or in the two display handlers. The
 * frame's place is kept in thousandths of the parent's client area and is worked out again
 * whenever the parent reports a new size.
 */
#include "PictureWin.h"

#include "MakePic.h"
#include "PictureDlgClient.h"
#include "VideoSlider.h"

#include <language/Language.h>
#include <owl/gadgets.h>

namespace {

// A gadget that keeps room for a control window placed over it.
class ControlGadget : public TGadget {
 public:
  ControlGadget(TWindow& control, const TSize& size)
      : TGadget(0, None), m_Control(control), m_Size(size) {}
  // The status bar lays out by this fixed size, so the gadget inserted next starts beyond the
  // slider instead of under it.
  TSize GetDesiredSize() override { return m_Size; }

 private:
  TWindow& m_Control;
  TSize m_Size;
};

}  // namespace

// The parent's resize message is matched by its registered name, so the string must be the same on
// both sides. EV_COMMAND_AND_ID hands the id to the handler, which lets one Command serve fifteen
// ids.
DEFINE_RESPONSE_TABLE1(k_PictureWin, TDecoratedFrame)
EV_REGISTERED("RM_Parent_Sized", EvParentSized), EV_WM_SIZE, EV_WM_PAINT, EV_WM_CONTEXTMENU,
    EV_COMMAND(k_PictureWin::CmStretch, CmDisplayStretch),
    EV_COMMAND(k_PictureWin::CmCentred, CmDisplayCentred),
    EV_COMMAND_AND_ID(k_PictureWin::CmFirst, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmPlayBackward, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmPrevious, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmStop, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmNext, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmPlayForward, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmLast, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmCopy, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmPrint, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmDelete, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmSaveImage, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmSaveAll, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmSaveAVI, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmFrameRate, Command),
    EV_COMMAND_AND_ID(k_PictureWin::CmScale, Command), END_RESPONSE_TABLE;

k_PictureWin::k_PictureWin(int count, const uint16_t* measApps, TWindow* parent, TModule* module)
    : TDecoratedFrame(
          parent, "Picture",
          new TPictureDlgClient(count, measApps, nullptr, TPictureDlgClient::kResourceId, module),
          false, module),
      K_ZoSSFont(13) {
  // The cast holds because the initializer above made the client as this type. m_pClient stays
  // null here, since no window exists yet.
  m_pOwnClient = static_cast<TPictureDlgClient*>(GetClientWindow());
  if (!parent) {
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  } else {
    // The caption goes first: WS_CAPTION includes the border the child keeps.
    Attr.Style &=
        ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    Attr.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
  }
}

// Playback is stopped through m_pOwnClient, which is set even if Create failed. Destroy runs here,
// while the frame's members still exist, because messages sent during window destruction can reach
// the handlers.
k_PictureWin::~k_PictureWin() {
  if (m_pOwnClient) m_pOwnClient->StopPlayback();
  Destroy();
}

bool k_PictureWin::Create() {
  const bool created = TDecoratedFrame::Create();
  if (!created) return false;
  // The status bar gets a new TFont built from the LOGFONT, so it does not share the handle held
  // by m_StatusFont.
  LOGFONTA font = {};
  GetObjectA(m_StatusFont.GetFont(false)->GetHandle(), sizeof font, &font);
  m_pStatusBar = new TStatusBar(this, TGadget::Recessed, 0, new TFont(font), GetModule());
  Insert(*m_pStatusBar, TDecoratedFrame::Bottom);

  // The slider is a real child window of the status bar, placed by its own coordinates. It spans x
  // 7 to 80 (7 + 73) and y 3 to 17 (3 + 14), the same corners as m_SliderRect; the gadget inserted
  // after it only reserves the room.
  m_pSlider = new k_VideoSlider(m_pStatusBar, kSliderId, 7, 3, 73, 14, GetModule());
  m_pSlider->Create();
  m_pStatusBar->Insert(*new ControlGadget(*m_pSlider, TSize(80, 20)));
  // The list gives the left-to-right order on the bar, which differs from the numeric order of the
  // ids. The buttons start disabled and are enabled near the end of Create.
  for (int id : {CmFirst, CmPlayBackward, CmPrevious, CmStop, CmNext, CmPlayForward, CmLast})
    m_pStatusBar->Insert(
        *new TButtonGadget(id, id, TButtonGadget::Command, false, TButtonGadget::Up));
  m_pText = new TTextGadget(kStatusTextId, TGadget::Recessed, TTextGadget::Center, 6);
  m_pStatusBar->Insert(*m_pText);
  m_pStretch = new TButtonGadget(CmStretch, CmStretch, TButtonGadget::Exclusive, false);
  m_pCentred = new TButtonGadget(CmCentred, CmCentred, TButtonGadget::Exclusive, false);
  m_pStatusBar->Insert(*m_pStretch);
  m_pStatusBar->Insert(*m_pCentred);
  m_pStatusBar->LayoutSession();

  if (GetParentO() && IsWindow()) ApplyPlacement();
  // The view opens centred. The button must be down before ApplyDisplayMode runs below, because
  // that method reads the mode from the button.
  m_pCentred->SetButtonState(TButtonGadget::Down);

  // A client without a window is not used: m_pClient stays null and the handlers that test it
  // return early.
  m_pClient = m_pOwnClient && m_pOwnClient->IsWindow() ? m_pOwnClient : nullptr;
  if (m_pClient) {
    m_pClient->ShowWindow(SW_SHOW);  // the template makes it hidden
    m_pClient->SetStatusGadget(m_pText);
    // Client and slider are linked both ways: the client receives the slider and its rectangle,
    // and the slider reports user input back through SliderMoved.
    m_pClient->SetSlider(m_pSlider, m_SliderRect);
    m_pSlider->SetClient(m_pClient);
    ApplyDisplayMode();
  }
  ShowWindow(SW_SHOW);
  // Every button has a handler here, so every button is enabled.
  for (TGadget* g = m_pStatusBar->FirstGadget(); g; g = m_pStatusBar->NextGadget(*g))
    g->SetEnabled(true);
  // The bar was added after the frame window was made, so the frame has to divide its area again
  // between client and bar.
  Layout();
  return true;
}

// Converts m_Placement from thousandths to pixels. With a parent client area of 1000 x 500, the
// default {0, 0, 800, 1000} gives x 0, y 0, width 800 and height 500. A frame without a parent, or
// without a window yet, is left alone.
void k_PictureWin::ApplyPlacement() {
  TWindow* parent = GetParentO();
  if (!parent || !IsWindow()) return;
  // If the OWL parent object has no handle, the parent is taken from Windows instead.
  RECT client = {};
  ::GetClientRect(parent->GetHandle() ? parent->GetHandle() : ::GetParent(HWindow), &client);
  const double w = client.right - client.left, h = client.bottom - client.top;
  const int x = int(w * 0.001 * m_Placement.left), y = int(h * 0.001 * m_Placement.top);
  // The size is the truncated right or bottom edge minus the truncated origin, so views that share
  // an edge meet exactly. At a width of 801, edge 500 becomes 400 both as one view's right side
  // and as its neighbour's left side.
  const int cx = int(w * 0.001 * m_Placement.right) - x,
            cy = int(h * 0.001 * m_Placement.bottom) - y;
  // SWP_NOREDRAW leaves the moved window unpainted, so callers that move a visible frame must
  // invalidate it or its client afterwards.
  SetWindowPos(nullptr, x, y, cx, cy,
               SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Takes thousandths of the parent's client area, not pixels. Before Create the rectangle is only
// stored, and Create applies it.
int k_PictureWin::SetWindowDimension(TRect rect) {
  m_Placement = rect;
  ApplyPlacement();
  if (m_pClient) m_pClient->Invalidate(true);
  return 1;
}

LRESULT k_PictureWin::EvParentSized(WPARAM, LPARAM) {
  ApplyPlacement();
  Invalidate(true);
  if (m_pClient) m_pClient->Invalidate(true);
  return 1;
}

// WM_SIZE can arrive while the base class is still creating the window, before there is a status
// bar, hence the null test.
void k_PictureWin::EvSize(uint sizeType, const TSize& size) {
  if (m_pStatusBar) m_pStatusBar->Invalidate();
  TDecoratedFrame::EvSize(sizeType, size);
}

void k_PictureWin::EvPaint() {
  if (m_pStatusBar) m_pStatusBar->Invalidate();
  DefaultProcessing();
}

// The Centred button is the only record of the chosen mode. If it is up or does not exist, the
// picture is stretched.
void k_PictureWin::ApplyDisplayMode() {
  if (!m_pClient) return;
  const bool centred = m_pCentred && m_pCentred->GetButtonState() == TButtonGadget::Down;
  m_pClient->SetDrawMode(centred ? kDrawCentred : kDrawStretch);
  m_pClient->Invalidate(true);
}

// Both buttons are set explicitly, so they also agree when the command did not come from a click
// on one of them. This must precede ApplyDisplayMode, which reads them.
void k_PictureWin::CmDisplayStretch() {
  if (!m_pClient) return;
  if (m_pCentred) m_pCentred->SetButtonState(TButtonGadget::Up);
  if (m_pStretch) m_pStretch->SetButtonState(TButtonGadget::Down);
  ApplyDisplayMode();
}

void k_PictureWin::CmDisplayCentred() {
  if (!m_pClient) return;
  if (m_pStretch) m_pStretch->SetButtonState(TButtonGadget::Up);
  if (m_pCentred) m_pCentred->SetButtonState(TButtonGadget::Down);
  ApplyDisplayMode();
}

void k_PictureWin::Command(uint id) {
  TPictureDlgClient* c = m_pClient;
  if (!c) return;
  switch (int(id)) {
    case CmFirst:
      c->ShowFirst();
      break;
    case CmPlayBackward:
      c->PlayBackward();
      break;
    case CmPrevious:
      c->ShowPrevious();
      break;
    case CmStop:
      c->StopPlayback();
      break;
    case CmNext:
      c->ShowNext();
      break;
    case CmPlayForward:
      c->PlayForward();
      break;
    case CmLast:
      c->ShowLast();
      break;
    case CmCopy:
      c->CopyToClipboard();
      break;
    case CmPrint:
      c->Print();
      break;
    case CmDelete:
      c->DeleteCurrent();
      break;
    case CmSaveImage:
      c->SaveImage();
      break;
    case CmSaveAll:
      c->SaveAllImages();
      break;
    case CmSaveAVI:
      c->SaveAsAVI();
      break;
    case CmFrameRate:
      c->ToggleFrameRateFile();
      break;
    case CmScale:
      c->ToggleScale();
      break;
    default:
      break;
  }
}

// The menu is built anew on each call, so its check marks show the client's present state. x and y
// are screen coordinates, as TrackPopupMenu expects.
void k_PictureWin::EvContextMenu(HWND, int x, int y) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, CmCopy, LangGetText("Copy", 1));
  AppendMenuA(menu, MF_STRING, CmPrint, LangGetText("Print", 1));
  AppendMenuA(menu, MF_STRING, CmDelete, LangGetText("Delete", 1));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, CmSaveImage, LangGetText("Save image", 1));
  AppendMenuA(menu, MF_STRING, CmSaveAll, LangGetText("Save all images", 1));
  AppendMenuA(menu, MF_STRING, CmSaveAVI, LangGetText("Save as AVI", 1));
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (m_pClient) {
    // The sense is inverted: the item is checked when GetFrameRateFile returns 0.
    AppendMenuA(menu, MF_STRING | (m_pClient->GetFrameRateFile() == 0 ? MF_CHECKED : 0),
                CmFrameRate, LangGetText("Frame rate from file", 1));
    // The scale item is offered only when the picture is not stretched.
    if (m_pClient->GetDrawMode() != kDrawStretch)
      AppendMenuA(menu, MF_STRING | (m_pClient->GetScale() ? MF_CHECKED : 0), CmScale,
                  LangGetText("Show scale", 1));
  }
  // Without TPM_RETURNCMD the choice comes back to this window as WM_COMMAND and goes through the
  // response table. The menu belongs to no window, so it has to be destroyed here.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, HWindow, nullptr);
  DestroyMenu(menu);
}

// Returns false as well when there is no client to search.
bool k_PictureWin::SelectTime(float time, uint16_t measApp) {
  return m_pClient ? m_pClient->ShowPictureAtTime(time, measApp) : false;
}

void k_PictureWin::ReloadPictures() {
  if (m_pClient) m_pClient->Reload();
}
