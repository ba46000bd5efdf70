/*
 * Hosts a dialog from an add-on library inside a frame window. The library's functions are looked
 * up by the names in an AddOnFrameKind, so one class serves both kinds, and a step whose function
 * is not found is skipped. The dialog is not made with the window but at a WM_SIZE, when it is
 * handed the descriptor and any handles stored so far. From then on registered messages and the
 * public methods carry data between the dialog and m_pDescriptor, the frame's own working copy.
 */
#include "AddOnDialogWin.h"

#include "AddOnLibrary.h"
#include "LibrarySettings.h"

#include <language/Language.h>

#include <algorithm>
#include <string>

// The three switches are on: the size call takes width and height, the layout call takes a page,
// and the user's rights gate the menu and the layout.
const AddOnFrameKind kStatisticFrameKind = {
    "New Statistic",
    "Statistic layout ...",
    200,
    true,
    true,
    true,
    "CreateStatisticDlg",
    "StatisticDlgSetParent",
    "StatisticDlgGetHWND",
    "StatisticDlgSetSize",
    "ShowStatisticDlg",
    "StatisticDlgSetStatisticBesch",
    "StatisticDlgGetStatisticBesch",
    "StatisticDlgUpdateData",
    "StatisticDlgRunLayout",
    "DeleteStatisticDlg",
};

// With the switches off, the size call takes only the dialog, the layout call takes no page, and
// rights are not consulted.
const AddOnFrameKind kGrafik2FrameKind = {
    "New Graph2",
    "Grafik2 layout ...",
    100,
    false,
    false,
    false,
    "CreateGrafik2Dlg",
    "Grafik2DlgSetParent",
    "Grafik2DlgGetHWND",
    "Grafik2DlgSetParentSize",
    "ShowGrafik2Dlg",
    "Grafik2DlgSetGrafik2Besch",
    "Grafik2DlgGetGrafik2Besch",
    "Grafik2DlgUpdateData",
    "Grafik2DlgRunLayout",
    "DeleteGrafik2Dlg",
};

namespace {

constexpr uint32_t kRightLayout = 0x0001, kRightSave = 0x1000, kRightLoad = 0x4000;

// These must match the library's exports exactly: the functions are found by name at run time, so
// the compiler cannot catch a wrong signature.
typedef void*(__cdecl* CreateFn)(HWND);
typedef BOOL(__cdecl* DlgHwndFn)(void*, HWND);
typedef HWND(__cdecl* GetHwndFn)(void*);
typedef BOOL(__cdecl* SizeFn)(void*, int32_t, int32_t);
typedef BOOL(__cdecl* DlgFn)(void*);
typedef BOOL(__cdecl* DescriptorFn)(void*, void*);
typedef BOOL(__cdecl* UpdateFn)(void*, int32_t, const uint16_t*);
typedef BOOL(__cdecl* LayoutPageFn)(void*, HWND, int32_t);
typedef BOOL(__cdecl* LayoutFn)(void*, HWND);

// Windows gives every caller that registers the same string the same id, so the strings are the
// contract with the sender. The ids are known only at run time, which is why WindowProc compares
// them with if and not in its switch.
struct Messages {
  UINT popup = RegisterWindowMessageA("STATVIEW_POPUPMENU");
  UINT updateData = RegisterWindowMessageA("STATVIEW_UPDATEDATA");
  UINT updateDefinition = RegisterWindowMessageA("STATVIEW_UPDATEDEFINITION");
  UINT parentSized = RegisterWindowMessageA("RM_Parent_Sized");
};
const Messages& messages() {
  static const Messages m;
  return m;
}

std::string translated(const char* english) {
  const char* t = LangGetText(english, 1);
  return t ? t : english;
}

}  // namespace

// Takes ownership of the descriptor, which the destructor deletes. The initial rectangle of 0 to
// 1000 fills the parent when the window is a child.
k_AddOnDialogWin::k_AddOnDialogWin(const AddOnFrameKind& kind, k_ZoVisDataFlop* descriptor,
                                   TWindow* parent, uint32_t handle, ViewMenuCallback menuCallback,
                                   TModule* module)
    : TFrameWindow(parent, kind.title, nullptr, false, module),
      K_ZoSSFont(13),
      m_Kind(kind),
      m_pMenuCallback(menuCallback),
      m_nHandle(handle),
      m_WindowRect(0, 0, 1000, 1000),
      m_hAddOn(AddOnModule()),
      m_pDescriptor(descriptor) {
  messages();
  Attr.X = 10;
  Attr.Y = 10;
  Attr.W = 300;
  Attr.H = 400;
  Attr.Style |= WS_VISIBLE;
  if (parent) {
    Attr.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Attr.Style &=
        ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  } else {
    Attr.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  }
}

// The order matters: the library deletes its dialog while the parent window still exists, the
// cleared pointer keeps messages sent during Destroy from reaching it, and the descriptor the
// dialog was given goes last.
k_AddOnDialogWin::~k_AddOnDialogWin() {
  if (m_hDialog)
    if (auto del = Entry<DlgFn>(m_Kind.destroy)) del(m_hDialog);
  m_hDialog = nullptr;
  if (HWindow) Destroy(0);
  delete m_pDescriptor;
}

HWND k_AddOnDialogWin::DialogWindow() const {
  auto get = Entry<GetHwndFn>(m_Kind.getHwnd);
  return m_hDialog && get ? get(m_hDialog) : nullptr;
}

// For a child, m_WindowRect is in thousandths of the parent's client area: 0, 0, 500, 1000 in a
// client of 800 by 600 gives a window 400 wide and 600 high. Otherwise it is taken as pixels.
void k_AddOnDialogWin::Place() {
  if (!HWindow) return;
  HWND parent = ::GetParent(HWindow);
  TRect r = m_WindowRect;
  if (parent && (Attr.Style & WS_CHILD)) {
    RECT client;
    ::GetClientRect(parent, &client);
    r = TRect(int(m_WindowRect.left * client.right * 0.001),
              int(m_WindowRect.top * client.bottom * 0.001),
              int(m_WindowRect.right * client.right * 0.001),
              int(m_WindowRect.bottom * client.bottom * 0.001));
    ::SetWindowPos(HWindow, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  } else {
    ::SetWindowPos(HWindow, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    ::InvalidateRect(HWindow, nullptr, FALSE);
  }
}

bool k_AddOnDialogWin::Create() {
  if (!HWindow && !TFrameWindow::Create()) return false;
  Place();
  if (HWindow) ::SetForegroundWindow(HWindow);
  return true;
}

int k_AddOnDialogWin::SetWindowDimension(TRect rect) {
  m_WindowRect = rect;
  Place();
  return 1;
}

// Place can send WM_SIZE and so re-enter this method; the test of m_hDialog then keeps the outer
// call from creating a second dialog. m_bCreated is set even if creation fails, so a loaded
// library is tried once, while without a library each call only places the window again.
void k_AddOnDialogWin::FirstSize() {
  if (m_bCreated) return;
  Place();
  int width = 640, height = 480;
  if (::GetParent(HWindow) && (Attr.Style & WS_CHILD)) {
    RECT r;
    ::GetWindowRect(HWindow, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  if (m_hAddOn && !m_hDialog) {
    BeforeDialogUse();
    if (auto create = Entry<CreateFn>(m_Kind.create)) m_hDialog = create(HWindow);
    if (m_hDialog) {
      if (auto setParent = Entry<DlgHwndFn>(m_Kind.setParent)) setParent(m_hDialog, HWindow);
      if (auto set = Entry<DescriptorFn>(m_Kind.setDescriptor)) set(m_hDialog, m_pDescriptor);
      // Handles that UpdateData stored before the dialog existed are delivered here.
      if (m_nCount)
        if (auto update = Entry<UpdateFn>(m_Kind.updateData)) update(m_hDialog, m_nCount, m_Data);
    }
    m_bCreated = true;
  }
  if (m_hDialog) {
    // The same entry name stands for two signatures, and the flag picks the cast that fits the
    // library.
    if (m_Kind.sizeWithDimensions) {
      if (auto size = Entry<SizeFn>(m_Kind.setSize)) size(m_hDialog, width, height);
    } else if (auto size = Entry<DlgFn>(m_Kind.setSize)) {
      size(m_hDialog);
    }
    if (auto show = Entry<DlgFn>(m_Kind.show)) show(m_hDialog);
  }
}

// Without gating, all bits are set and nothing is grayed. With rights of 0x1001, saving and layout
// are enabled and loading is grayed. The caller destroys the menu.
HMENU k_AddOnDialogWin::BuildContextMenu() const {
  const uint32_t rights = m_Kind.rightsGated ? uint32_t(RightsStatistics) : 0xFFFFFFFFu;
  HMENU menu = CreatePopupMenu();
  auto add = [&](uint id, const char* text, uint32_t right) {
    AppendMenuA(menu, MF_STRING | ((rights & right) ? 0 : MF_GRAYED), id, translated(text).c_str());
  };
  add(kCmdLoad, "Load template", kRightLoad);
  add(kCmdSave, "Save as template", kRightSave);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  add(kCmdLayout, m_Kind.layoutMenuText, kRightLayout);
  return menu;
}

LRESULT k_AddOnDialogWin::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const Messages& m = messages();
  // The call does not ask for the chosen id back, so the choice arrives at this window as a
  // WM_COMMAND.
  if (msg == m.popup) {
    HMENU menu = BuildContextMenu();
    POINT at;
    ::GetCursorPos(&at);
    ::TrackPopupMenu(menu, 0, at.x, at.y, 0, HWindow, nullptr);
    ::DestroyMenu(menu);
    return 0;
  }
  if (msg == m.updateData) {
    if (m_hDialog)
      if (auto update = Entry<UpdateFn>(m_Kind.updateData)) update(m_hDialog, m_nCount, m_Data);
    return 0;
  }
  // The dialog's edits go first into the frame's copy and from there into the view's descriptor,
  // if one is set.
  if (msg == m.updateDefinition) {
    if (m_hDialog)
      if (auto get = Entry<DescriptorFn>(m_Kind.getDescriptor)) get(m_hDialog, m_pDescriptor);
    if (m_pViewDescriptor) m_pViewDescriptor->Copy(m_pDescriptor);
    return 0;
  }
  if (msg == m.parentSized) {
    // Setting the unchanged rectangle again recomputes a child's pixels from the parent's new
    // client size.
    SetWindowDimension(m_WindowRect);
    ::InvalidateRect(HWindow, nullptr, TRUE);
    return 1;
  }
  switch (msg) {
    case WM_SIZE: {
      LRESULT result = TFrameWindow::WindowProc(msg, wParam, lParam);
      // Must come before DialogWindow, since the first WM_SIZE is what creates the dialog to be
      // moved.
      FirstSize();
      if (HWND dialogWindow = DialogWindow()) {
        RECT client;
        ::GetClientRect(HWindow, &client);
        ::MoveWindow(dialogWindow, 0, 0, client.right, client.bottom, TRUE);
      }
      return result;
    }
    // Stopping WM_CLOSE here keeps the default handling from destroying the frame.
    case WM_SETFOCUS:
    case WM_CLOSE:
      return 0;
  }
  return TFrameWindow::WindowProc(msg, wParam, lParam);
}

LRESULT k_AddOnDialogWin::EvCommand(uint id, HWND, uint) {
  // Ids 32001 to 32099 except 32021 go to the callback, with the view handle cut to 16 bits.
  if (id > 32000 && id < 32100 && id != 32021) {
    if (m_pMenuCallback) m_pMenuCallback(uint16_t(m_nHandle), id);
    return 0;
  }
  return 0;
}

bool k_AddOnDialogWin::SetDescriptor(const k_ZoVisDataFlop& descriptor) {
  m_pDescriptor->Copy(&descriptor);
  if (m_hDialog)
    if (auto set = Entry<DescriptorFn>(m_Kind.setDescriptor)) set(m_hDialog, m_pDescriptor);
  return true;
}

// Reads the dialog's current state into the frame's copy before copying it out. On failure the
// caller's descriptor is left untouched.
bool k_AddOnDialogWin::GetDescriptor(k_ZoVisDataFlop* descriptor) {
  if (!descriptor || !m_hDialog) return false;
  auto get = Entry<DescriptorFn>(m_Kind.getDescriptor);
  if (!get) return false;
  get(m_hDialog, m_pDescriptor);
  descriptor->Copy(m_pDescriptor);
  return true;
}

bool k_AddOnDialogWin::UpdateData(int32_t count, const uint16_t* handles) {
  // A negative count becomes 0 and one above the kind's limit or the array's capacity is cut, so
  // the copy below stays inside m_Data. The caller's array must hold at least that many handles.
  m_nCount = std::clamp(count, 0, int32_t(std::min(m_Kind.maxHandles, kHandleCapacity)));
  std::fill(std::begin(m_Data), std::end(m_Data), uint16_t(0));
  if (handles) std::copy(handles, handles + m_nCount, m_Data);
  if (m_hDialog) {
    BeforeDialogUse();
    if (auto update = Entry<UpdateFn>(m_Kind.updateData)) update(m_hDialog, m_nCount, m_Data);
  }
  return true;
}

bool k_AddOnDialogWin::RunLayout(int page) {
  if ((m_Kind.rightsGated && !(RightsStatistics & kRightLayout)) || !m_hDialog) return false;
  BeforeDialogUse();
  bool accepted = false;
  if (m_Kind.layoutWithPage) {
    auto run = Entry<LayoutPageFn>(m_Kind.runLayout);
    if (!run) return false;
    accepted = run(m_hDialog, HWindow, page) != 0;
  } else {
    auto run = Entry<LayoutFn>(m_Kind.runLayout);
    if (!run) return false;
    accepted = run(m_hDialog, HWindow) != 0;
  }
  // The frame's copy is refreshed only after the user accepts; a refused layout leaves it as it
  // was.
  if (accepted)
    if (auto get = Entry<DescriptorFn>(m_Kind.getDescriptor)) get(m_hDialog, m_pDescriptor);
  return accepted;
}
