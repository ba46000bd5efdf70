#include "VisGrafik2.h"

#include "AddOnLibrary.h"
#include "LibrarySettings.h"
#include "ViewFactory.h"

#include <language/Language.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kKindGrafik2 = 128;
constexpr uint32_t kRightLayout = 0x0001, kRightSave = 0x1000, kRightLoad = 0x4000;
constexpr uint kCmdLoad = 0x7D01, kCmdSave = 0x7D02, kCmdLayout = 0x7D03;

typedef void*(__cdecl* CreateFn)(HWND);
typedef BOOL(__cdecl* DlgHwndFn)(void*, HWND);
typedef HWND(__cdecl* GetHwndFn)(void*);
typedef BOOL(__cdecl* DlgFn)(void*);
typedef BOOL(__cdecl* BeschFn)(void*, void*);
typedef BOOL(__cdecl* UpdateFn)(void*, int32_t, const uint16_t*);
typedef BOOL(__cdecl* LayoutFn)(void*, HWND);
typedef BOOL(__cdecl* IntFn)(void*, int32_t);
typedef BOOL(__cdecl* AxisFn)(void*, int16_t, int32_t);
typedef BOOL(__cdecl* RangeFn)(void*, int32_t, int32_t, int32_t);
typedef BOOL(__cdecl* XYFn)(void*, const void*, int32_t, int16_t);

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

k_VisBaseObject* constructGrafik2(uint16_t* measApps, TWindow* parent,
                                  ViewMenuCallback menuCallback, uint16_t handle,
                                  const char* caption) {
  return new k_VisGrafik2(measApps, parent, menuCallback, handle, caption);
}

const bool g_registered = (RegisterGrafik2View(), true);

std::string translated(const char* english) {
  const char* t = LangGetText(english, 1);
  return t ? t : english;
}

// The first 32-bit word of a value, when it has one.
bool firstWord(const void* data, uint32_t size, int32_t& word) {
  if (!data || size < 4) return false;
  std::memcpy(&word, data, 4);
  return true;
}

// An XY record: a 32-bit count and that many pairs of floats, all within size.
bool wholeXYRecord(const void* data, uint32_t size) {
  int32_t count;
  return firstWord(data, size, count) && count >= 0 && uint64_t(count) * 8 <= uint64_t(size) - 4;
}

}  // namespace

void RegisterGrafik2View() { RegisterViewKind(kKindGrafik2, &constructGrafik2); }

template <typename F>
F k_Grafik2Win::Entry(const char* name) const {
  return m_hAddOn ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_hAddOn, name)))
                  : nullptr;
}

k_Grafik2Win::k_Grafik2Win(TWindow* parent, uint32_t handle, ViewMenuCallback menuCallback,
                           TModule* module)
    : TFrameWindow(parent, "New Graph2", nullptr, false, module),
      K_ZoSSFont(13),
      m_pMenuCallback(menuCallback),
      m_nHandle(handle),
      m_WindowRect(0, 0, 1000, 1000),
      m_hAddOn(AddOnModule()) {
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

k_Grafik2Win::~k_Grafik2Win() {
  if (m_hDialog)
    if (auto del = Entry<DlgFn>("DeleteGrafik2Dlg")) del(m_hDialog);
  m_hDialog = nullptr;
  if (HWindow) Destroy(0);
}

HWND k_Grafik2Win::DialogWindow() const {
  auto get = Entry<GetHwndFn>("Grafik2DlgGetHWND");
  return m_hDialog && get ? get(m_hDialog) : nullptr;
}
void k_Grafik2Win::Place() {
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

bool k_Grafik2Win::Create() {
  if (!HWindow && !TFrameWindow::Create()) return false;
  Place();
  if (HWindow) ::SetForegroundWindow(HWindow);
  return true;
}

int k_Grafik2Win::SetWindowDimension(TRect rect) {
  m_WindowRect = rect;
  Place();
  return 1;
}

void k_Grafik2Win::FirstSize() {
  if (m_bCreated) return;
  Place();
  if (m_hAddOn && !m_hDialog) {
    if (auto create = Entry<CreateFn>("CreateGrafik2Dlg")) m_hDialog = create(HWindow);
    if (m_hDialog) {
      if (auto setParent = Entry<DlgHwndFn>("Grafik2DlgSetParent")) setParent(m_hDialog, HWindow);
      if (auto setBesch = Entry<BeschFn>("Grafik2DlgSetGrafik2Besch"))
        setBesch(m_hDialog, &m_Descriptor);
    }
    m_bCreated = true;
  }
  if (m_hDialog) {
    if (auto size = Entry<DlgFn>("Grafik2DlgSetParentSize")) size(m_hDialog);
    if (auto show = Entry<DlgFn>("ShowGrafik2Dlg")) show(m_hDialog);
  }
}

HMENU k_Grafik2Win::BuildContextMenu() const {
  const uint32_t rights = RightsStatistics;
  HMENU menu = CreatePopupMenu();
  auto add = [&](uint id, const char* text, uint32_t right) {
    AppendMenuA(menu, MF_STRING | ((rights & right) ? 0 : MF_GRAYED), id, translated(text).c_str());
  };
  add(kCmdLoad, "Load template", kRightLoad);
  add(kCmdSave, "Save as template", kRightSave);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  add(kCmdLayout, "Grafik2 layout ...", kRightLayout);
  return menu;
}

LRESULT k_Grafik2Win::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const Messages& m = messages();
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
      if (auto update = Entry<UpdateFn>("Grafik2DlgUpdateData"))
        update(m_hDialog, m_nCount, m_Data);
    return 0;
  }
  if (msg == m.updateDefinition) {
    if (m_hDialog)
      if (auto get = Entry<BeschFn>("Grafik2DlgGetGrafik2Besch")) get(m_hDialog, &m_Descriptor);
    if (m_pViewDescriptor) m_pViewDescriptor->Copy(&m_Descriptor);
    return 0;
  }
  if (msg == m.parentSized) {
    SetWindowDimension(m_WindowRect);
    ::InvalidateRect(HWindow, nullptr, TRUE);
    return 1;
  }
  switch (msg) {
    case WM_SIZE: {
      LRESULT result = TFrameWindow::WindowProc(msg, wParam, lParam);
      FirstSize();
      if (m_hDialog)
        if (auto dialogWindow = Entry<GetHwndFn>("Grafik2DlgGetHWND")) {
          RECT client;
          ::GetClientRect(HWindow, &client);
          ::MoveWindow(dialogWindow(m_hDialog), 0, 0, client.right, client.bottom, TRUE);
        }
      return result;
    }
    case WM_SETFOCUS:
    case WM_CLOSE:
      return 0;
  }
  return TFrameWindow::WindowProc(msg, wParam, lParam);
}

LRESULT k_Grafik2Win::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id > 32000 && id < 32100 && id != 32021) {
    if (m_pMenuCallback) m_pMenuCallback(uint16_t(m_nHandle), id);
    return 0;
  }
  return 0;
}

bool k_Grafik2Win::SetGrafik2Besch(const k_ZoGraphBeschFlop& descriptor) {
  m_Descriptor.Copy(&descriptor);
  if (m_hDialog)
    if (auto set = Entry<BeschFn>("Grafik2DlgSetGrafik2Besch")) set(m_hDialog, &m_Descriptor);
  return true;
}

bool k_Grafik2Win::GetGrafik2Besch(k_ZoGraphBeschFlop* descriptor) {
  if (!descriptor || !m_hDialog) return false;
  auto get = Entry<BeschFn>("Grafik2DlgGetGrafik2Besch");
  if (!get) return false;
  get(m_hDialog, &m_Descriptor);
  descriptor->Copy(&m_Descriptor);
  return true;
}

bool k_Grafik2Win::UpdateData(int32_t count, const uint16_t* handles) {
  m_nCount = std::clamp(count, 0, int32_t(kMaxHandles));
  std::fill(std::begin(m_Data), std::end(m_Data), uint16_t(0));
  if (handles) std::copy(handles, handles + m_nCount, m_Data);
  if (m_hDialog)
    if (auto update = Entry<UpdateFn>("Grafik2DlgUpdateData")) update(m_hDialog, m_nCount, m_Data);
  return true;
}

// Gated by the same layout right as the statistics view.
bool k_Grafik2Win::RunLayout() {
  if (!(RightsStatistics & kRightLayout) || !m_hDialog) return false;
  auto run = Entry<LayoutFn>("Grafik2DlgRunLayout");
  if (!run) return false;
  bool accepted = run(m_hDialog, HWindow) != 0;
  if (accepted)
    if (auto get = Entry<BeschFn>("Grafik2DlgGetGrafik2Besch")) get(m_hDialog, &m_Descriptor);
  return accepted;
}

bool k_Grafik2Win::SetGraphTyp(int type) {
  auto f = Entry<IntFn>("Grafik2DlgSetGraphTyp");
  return m_hDialog && f && (f(m_hDialog, type), true);
}

bool k_Grafik2Win::ClearData() {
  auto f = Entry<DlgFn>("Grafik2DlgClearData");
  return m_hDialog && f && (f(m_hDialog), true);
}

bool k_Grafik2Win::ShowAxis(short axis, int mode) {
  auto f = Entry<AxisFn>("Grafik2DlgShowAxis");
  return m_hDialog && f && (f(m_hDialog, axis, mode), true);
}

bool k_Grafik2Win::SetAxisRange(int value, int second, int third) {
  auto f = Entry<RangeFn>("Grafik2DlgSetAxisRange");
  return m_hDialog && f && (f(m_hDialog, value, second, third), true);
}

bool k_Grafik2Win::SetXYFloatData(const void* data, int offset, short flag) {
  if (offset != 0) return false;
  auto f = Entry<XYFn>("Grafik2DlgSetXYFloatData");
  return m_hDialog && f && (f(m_hDialog, data, 0, flag), true);
}

// ---------------------------------------------------------------------------
// View

k_VisGrafik2::k_VisGrafik2(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                           uint16_t handle, const char* title)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, title),
      m_pCurrent(new k_ZoGraphBeschFlop),
      m_pSecond(new k_ZoGraphBeschFlop) {
  (void)g_registered;
  auto* frame = new k_Grafik2Win(parent, handle, menuCallback, m_pModule);
  m_pVisObjekt = frame;
  m_nStatus = 1;
  m_pVisData = m_pCurrent;
  m_pVisDataRef = m_pSecond;
  frame->SetGrafik2Besch(*m_pCurrent);
  frame->m_pViewDescriptor = m_pCurrent;
}

k_VisGrafik2::~k_VisGrafik2() {
  if (Frame()) Frame()->m_pViewDescriptor = nullptr;
  delete Frame();
  m_pVisObjekt = nullptr;
  m_pVisData = m_pVisDataRef = nullptr;
  delete m_pCurrent;
  delete m_pSecond;
}

void k_VisGrafik2::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

bool k_VisGrafik2::Init() {
  if (!Frame() || m_bWillBeClosed) return false;
  Frame()->Open();
  Frame()->UpdateData(MeasAppCount(), MeasApps());
  return true;
}

bool k_VisGrafik2::Clear() {
  if (Frame()) Frame()->m_pViewDescriptor = nullptr;
  delete Frame();
  m_pVisObjekt = nullptr;
  if (m_pParent && m_pParent->GetHandle())
    PostMessageA(m_pParent->GetHandle(), RegisterWindowMessageA("RM_CHILDCLOSED"), 0, 0);
  return true;
}

bool k_VisGrafik2::RunDialog(int) {
  if (!Frame()) return false;
  bool accepted = Frame()->RunLayout();
  if (accepted) Frame()->GetGrafik2Besch(m_pCurrent);
  return accepted;
}

bool k_VisGrafik2::UpdateVisObj() {
  if (!Frame() || m_bWillBeClosed) return false;
  return Frame()->UpdateData(MeasAppCount(), MeasApps());
}

bool k_VisGrafik2::CopyData(k_ZoVisDataFlop* descriptor) {
  if (!descriptor) return false;
  m_pCurrent->Copy(descriptor);
  m_pSecond->Copy(descriptor);
  if (Frame()) Frame()->SetGrafik2Besch(*m_pCurrent);
  return true;
}

bool k_VisGrafik2::CopyVisInfo(k_ZoVisDataFlop* first, k_ZoVisDataFlop* second) {
  if (!first || !second || first->m_Kind != second->m_Kind) return false;
  first->Copy(second);
  return true;
}

bool k_VisGrafik2::ShowVisObject(bool show) {
  if (!Frame() || m_bWillBeClosed) return false;
  k_Grafik2Win* frame = Frame();
  if (!frame->HWindow) {
    if (!show) frame->Attr.Style &= ~WS_VISIBLE;
    return true;
  }
  ::ShowWindow(frame->HWindow, show ? SW_SHOW : SW_HIDE);
  return true;
}

bool k_VisGrafik2::SetValue(uint16_t code, void* data, uint32_t size) {
  k_Grafik2Win* frame = Frame() && Frame()->HWindow ? Frame() : nullptr;
  int32_t word = 0;
  if (frame) {
    switch (code) {
      case 1460:
        if (firstWord(data, size, word)) frame->SetGraphTyp(word);
        break;
      case 1461:
        frame->ClearData();
        break;
      case 1462:
      case 1464:
        if (wholeXYRecord(data, size)) frame->SetXYFloatData(data, 0, code == 1462 ? 1 : 0);
        break;
      case 1470:
        if (firstWord(data, size, word)) frame->SetAxisRange(word, 1, 2);
        break;
      case 1471:
        if (data && size >= 1) frame->ShowAxis(short(static_cast<int8_t*>(data)[0]), 2);
        break;
    }
  }
  delete[] static_cast<uint8_t*>(data);
  return false;
}
