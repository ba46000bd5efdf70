/*
 * Keeps a client window filling a frame, with decorations such as tool bars docked round it in the
 * derived class. Children may be attached before the frame has a window; SetupWindow then creates
 * the client. Once the window exists, attaching a child creates it if needed and lays the frame
 * out again, as does resizing.
 */
#include <owl/framewin.h>
#include <owl/gadgets.h>

#include <algorithm>

DEFINE_RESPONSE_TABLE1(TFrameWindow, TWindow)
EV_WM_SIZE, END_RESPONSE_TABLE;

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* clientWnd, bool,
                           TModule* module)
    : TWindow(parent, title, module) {
  // A frame is a top-level window; a parent only owns it.
  Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (clientWnd) SetClientWindow(clientWnd);
}

// Returns the previous client, hidden and without a parent but not deleted. Passing null just
// detaches it; passing the current client changes nothing.
TWindow* TFrameWindow::SetClientWindow(TWindow* clientWnd) {
  TWindow* old = ClientWnd;
  if (old == clientWnd) return old;
  if (old) {
    if (old->GetHandle()) old->ShowWindow(SW_HIDE);
    old->SetParent(nullptr);
  }
  ClientWnd = clientWnd;
  if (clientWnd) {
    // Top-level style bits must go before Create, since the client has to be a child inside the
    // frame.
    clientWnd->Attr.Style =
        (clientWnd->Attr.Style & ~(WS_POPUP | WS_OVERLAPPEDWINDOW)) | WS_CHILD | WS_VISIBLE;
    clientWnd->SetParent(this);
    if (HWindow) {
      if (!clientWnd->GetHandle()) clientWnd->Create();
      clientWnd->ShowWindow(SW_SHOW);
      Layout();
    }
  }
  return old;
}

void TFrameWindow::SetupWindow() {
  TWindow::SetupWindow();
  if (ClientWnd && !ClientWnd->GetHandle()) ClientWnd->Create();
  Layout();
}

void TFrameWindow::EvSize(uint sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // A minimized frame has no useful client area, so the children keep their last size.
  if (sizeType != SIZE_MINIMIZED) Layout();
}

void TFrameWindow::Layout() {
  if (HWindow && ClientWnd && ClientWnd->GetHandle()) ClientWnd->MoveWindow(GetClientRect(), true);
}

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const char* title, TWindow* clientWnd,
                                 bool trackMenuSelection, TModule* module)
    : TFrameWindow(parent, title, clientWnd, false, module), TrackMenu(trackMenuSelection) {}

void TDecoratedFrame::Insert(TWindow& decoration, TLocation location) {
  decoration.Attr.Style =
      (decoration.Attr.Style & ~WS_POPUP) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  decoration.SetParent(this);
  // Only the pointer is kept, so a decoration must be removed before it is destroyed. List order
  // is docking order.
  Decorations.push_back({&decoration, location});
  if (HWindow) {
    if (!decoration.GetHandle()) decoration.Create();
    Layout();
  }
}

void TDecoratedFrame::Remove(TWindow& decoration) {
  Decorations.erase(std::remove_if(Decorations.begin(), Decorations.end(),
                                   [&](const TDecoration& d) { return d.Window == &decoration; }),
                    Decorations.end());
  decoration.SetParent(nullptr);
  if (HWindow) Layout();
}

// Each visible decoration cuts a strip off the free rectangle, and the client gets the rest. In a
// 400 by 300 area, a 28-high Top and then a 20-high Bottom leave the client y from 28 to 280.
// Earlier entries get the longer edge.
void TDecoratedFrame::Layout() {
  if (!HWindow) return;
  TRect free = GetClientRect();
  for (const TDecoration& d : Decorations) {
    TWindow* w = d.Window;
    if (!w->GetHandle() || !w->IsWindowVisible()) continue;
    TSize want = w->GetWindowRect().Size();
    // Gadget windows are asked for the size they need; other windows keep their current thickness.
    if (auto* gadgets = dynamic_cast<TGadgetWindow*>(w)) want = gadgets->GetDesiredSize();
    TRect r = free;
    switch (d.Location) {
      case Top:
        r.bottom = r.top + want.cy;
        free.top = r.bottom;
        break;
      case Bottom:
        r.top = r.bottom - want.cy;
        free.bottom = r.top;
        break;
      case Left:
        r.right = r.left + want.cx;
        free.left = r.right;
        break;
      case Right:
        r.left = r.right - want.cx;
        free.right = r.left;
        break;
      default:
        continue;
    }
    w->MoveWindow(r, true);
  }
  if (ClientWnd && ClientWnd->GetHandle()) {
    // Decorations may use up more than the area, so the client shrinks to zero size instead of
    // getting negative extents.
    if (free.IsEmpty()) free = TRect(free.left, free.top, free.left, free.top);
    ClientWnd->MoveWindow(free, true);
  }
}
