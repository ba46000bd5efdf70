/*
 * Implements the video page as a frame without a client, and the view object that owns it. The
 * view's constructor makes the frame object, Init opens its window, and ShowVisObject makes it
 * visible, because Create leaves it hidden. Clear deletes the frame and tells the parent; after
 * that the view's methods find a null pointer and return false.
 */
#include "VideoWin.h"

#include "LibrarySettings.h"

DEFINE_RESPONSE_TABLE1(k_VideoWin, TDecoratedFrame)
EV_REGISTERED("RM_Parent_Sized", EvParentSized), END_RESPONSE_TABLE;

k_VideoWin::k_VideoWin(TWindow* parent, TModule* module)
    : TDecoratedFrame(parent, "VIDEO", nullptr, false, module) {
  // Without a parent the page is a top-level window; with one it becomes a bordered child that
  // ApplyPlacement can position.
  if (!parent) {
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  } else {
    // The caption goes first: WS_CAPTION includes the border the child keeps.
    Attr.Style &=
        ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    Attr.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
  }
}

// Destroys the window while this class is still whole, before the base destructors run.
k_VideoWin::~k_VideoWin() { Destroy(); }

bool k_VideoWin::Create() {
  const bool created = TDecoratedFrame::Create();
  if (created && GetParentO() && IsWindow()) ApplyPlacement();
  // A new page stays hidden until ShowVisObject(true) is called.
  if (IsWindow()) ShowWindow(SW_HIDE);
  return created;
}

void k_VideoWin::ApplyPlacement() {
  if (!GetParentO() || !IsWindow()) return;
  RECT client = {};
  ::GetClientRect(::GetParent(HWindow), &client);
  // The placement is in thousandths: in a client area 1000 wide, left 250 and right 750 give x 250
  // and width 500. The width is taken from the truncated right edge, so adjoining pages leave no
  // gap.
  const double w = client.right - client.left, h = client.bottom - client.top;
  const int x = int(w * 0.001 * m_Placement.left), y = int(h * 0.001 * m_Placement.top);
  const int cx = int(w * 0.001 * m_Placement.right) - x,
            cy = int(h * 0.001 * m_Placement.bottom) - y;
  SetWindowPos(nullptr, x, y, cx, cy,
               SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

int k_VideoWin::SetWindowDimension(TRect rect) {
  m_Placement = rect;
  ApplyPlacement();
  return 1;
}

// The move itself does not repaint (SWP_NOREDRAW), so the page is invalidated afterwards.
LRESULT k_VideoWin::EvParentSized(WPARAM, LPARAM) {
  ApplyPlacement();
  Invalidate(true);
  return 1;
}

// ---- the view ----

namespace {

UINT ChildClosedMessage() {
  // Registered once per process; Windows returns the same id to every caller that registers this
  // name.
  static const UINT id = RegisterWindowMessageA("RM_CHILDCLOSED");
  return id;
}

}  // namespace

k_VisVideo::k_VisVideo(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                       uint16_t handle, const char* caption)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, caption) {
  m_pModule = LibraryModule;
  m_pVisObjekt = new k_VideoWin(parent, LibraryModule);
  m_nStatus = 1;
}

void k_VisVideo::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

bool k_VisVideo::Init() {
  if (!m_pVisObjekt) return false;
  // A repeated Init keeps the window that already exists.
  if (!Frame()->IsWindow()) m_pVisObjekt->Open();
  return true;
}

bool k_VisVideo::Clear() {
  delete m_pVisObjekt;
  m_pVisObjekt = nullptr;
  // Posted rather than sent, so the parent handles it after Clear has returned and the frame is
  // gone.
  if (m_pParent && m_pParent->IsWindow()) m_pParent->PostMessage(ChildClosedMessage(), 0, 0);
  return true;
}

// Before the window exists, hiding clears WS_VISIBLE in the creation style.
bool k_VisVideo::ShowVisObject(bool show) {
  if (!m_pVisObjekt) return false;
  if (Frame()->IsWindow())
    Frame()->ShowWindow(show ? SW_SHOW : SW_HIDE);
  else if (!show)
    Frame()->Attr.Style &= ~WS_VISIBLE;
  return true;
}

bool k_VisVideo::SetValue(uint16_t code, void* value, uint32_t size) {
  // The view takes over the value even though it refuses the code, so the caller must have
  // allocated it with new uint8_t[] and must not use it again. Null is allowed.
  delete[] static_cast<uint8_t*>(value);
  return false;
}
