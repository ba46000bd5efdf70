/*
 * Provides view type 4, a top-level window that holds other views as its children.
 * RegisterMultiView enters constructMulti for that type during static initialisation; the view
 * creates its frame object at once, but the window itself comes with Init, which opens it. A
 * resize of the frame is passed on to the children as a posted message. Clear first closes the
 * views placed inside and then deletes the frame, after which Init and ShowVisObject return false.
 */
#include "VisMulti.h"

#include "LibrarySettings.h"
#include "ViewFactory.h"
#include "ViewTable.h"

#include <vector>

namespace {

constexpr uint16_t kKindMulti = 4;

k_VisBaseObject* constructMulti(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                                uint16_t handle, const char* caption) {
  return new k_VisMulti(measApps, parent, menuCallback, handle, caption);
}

const bool g_registered = (RegisterMultiView(), true);

// RegisterWindowMessage returns the same number to everyone who registers this name, so children
// can recognise the message without a shared constant. The static registers it once.
UINT parentSizedMessage() {
  static const UINT id = RegisterWindowMessageA("RM_Parent_Sized");
  return id;
}

}  // namespace

void RegisterMultiView() { RegisterViewKind(kKindMulti, &constructMulti); }

k_MultiVis::k_MultiVis(TWindow* parent, bool& windowClosed, ViewMenuCallback menuCallback,
                       uint16_t handle, const char* title)
    : TFrameWindow(parent, title ? title : ""),
      m_rWindowClosed(windowClosed),
      m_pMenuCallback(menuCallback),
      m_nHandle(handle) {
  Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  Attr.X = 0;
  Attr.Y = 0;
  Attr.W = ProductId == 2 ? 2 : 640;
  Attr.H = ProductId == 2 ? 2 : 480;
}

k_MultiVis::~k_MultiVis() {
  if (HWindow) Destroy(0);
}

int k_MultiVis::Open() {
  if (!HWindow && !Create()) return 0;
  if (!HWindow) return 0;
  ::SetForegroundWindow(HWindow);
  return 1;
}

LRESULT k_MultiVis::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      // Posted, so that every child re-places itself after this resize is done.
      LRESULT result = TFrameWindow::WindowProc(msg, wParam, lParam);
      // Visits direct children only. The message carries no size, so a child has to get the new
      // one from its parent itself.
      for (HWND child = GetWindow(HWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        ::PostMessageA(child, parentSizedMessage(), 0, 0);
      ::InvalidateRect(HWindow, nullptr, TRUE);
      return result;
    }
    case WM_CLOSE:
      return 0;  // only the host closes a multi view
  }
  return TFrameWindow::WindowProc(msg, wParam, lParam);
}

k_VisMulti::k_VisMulti(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                       uint16_t handle, const char* title)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, title) {
  (void)g_registered;
  m_pVisObjekt = new k_MultiVis(parent, m_bWindowClosed, menuCallback, handle, title);
  m_nStatus = 1;
  m_bModified = true;
  m_nResolution = -1;
}

k_VisMulti::~k_VisMulti() = default;

k_MultiVis* k_VisMulti::Frame() const { return static_cast<k_MultiVis*>(m_pVisObjekt); }

bool k_VisMulti::Init() {
  if (!m_pVisObjekt || m_bWindowClosed) return false;
  InitVis();
  m_pVisObjekt->Open();
  return true;
}

void k_VisMulti::CloseContainedViews() {
  TWindow* frame = Frame();
  std::vector<unsigned> handles;
  {
    ViewTableLock lock(true);
    ViewTable& table = ViewTable::Instance();
    for (unsigned h = 1; h < kViewTableSize; ++h) {
      k_VisBaseObject* view = table.View(h);
      if (view && view != this && view->m_pParent == frame) handles.push_back(h);
    }
  }
  // Runs outside the table lock, one view at a time. A view may have gone or moved to another
  // parent since its handle was collected, hence the second check.
  for (unsigned h : handles) {
    ViewAccess access(h);
    if (!access || access->m_pParent != frame) continue;
    access->ClearDlg();
    access->Clear();
    // The view stays for the host to close; it must never reach this frame again.
    access->m_pParent = nullptr;
  }
}

bool k_VisMulti::Clear() {
  if (m_pVisObjekt) {
    CloseContainedViews();
    delete Frame();
    m_pVisObjekt = nullptr;
  }
  return true;
}

bool k_VisMulti::ShowVisObject(bool show) {
  if (!m_pVisObjekt || m_bWindowClosed) return false;
  k_MultiVis* frame = Frame();
  // Without a window there is nothing to hide yet, so the flag is taken out of the creation style
  // and the window is later created hidden.
  if (!frame->HWindow) {
    if (!show) frame->Attr.Style &= ~WS_VISIBLE;
  } else {
    ::ShowWindow(frame->HWindow, show ? SW_SHOW : SW_HIDE);
  }
  return true;
}
