#include "VisStatistic.h"

#include "AddOnLibrary.h"
#include "LibrarySettings.h"
#include "TPlotra.h"
#include "ViewFactory.h"
#include "VisInfo.h"

#include <language/Language.h>
#include <owl/dc.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr uint16_t kKindStatistic = 64;
constexpr uint8_t kDescriptorKind = 64;
constexpr uint32_t kRightLayout = 0x0001, kRightSave = 0x1000, kRightLoad = 0x4000;
constexpr uint kCmdLoad = 0x7D01, kCmdSave = 0x7D02, kCmdLayout = 0x7D03;

typedef BOOL(__cdecl* SetPrivilegeFn)(int32_t);
typedef void*(__cdecl* CreateFn)(HWND);
typedef BOOL(__cdecl* DlgHwndFn)(void*, HWND);
typedef HWND(__cdecl* GetHwndFn)(void*);
typedef BOOL(__cdecl* SizeFn)(void*, int32_t, int32_t);
typedef BOOL(__cdecl* DlgFn)(void*);
typedef BOOL(__cdecl* BeschFn)(void*, void*);
typedef BOOL(__cdecl* UpdateFn)(void*, int32_t, const uint16_t*);
typedef BOOL(__cdecl* LayoutFn)(void*, HWND, int32_t);
typedef BOOL(__cdecl* AsciiFn)(void*, int&, char**&, const char*);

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

// The host thread only marks new rights; each frame hands them to the
// add-on on the worker thread before it next uses the dialog.
std::atomic<bool> g_privilegePending{false};
bool markPrivilege() {
  g_privilegePending = true;
  return AddOnFunction("StatisticDlgSetPrivilege") != nullptr;
}

k_VisBaseObject* constructStatistic(uint16_t* measApps, TWindow* parent,
                                    ViewMenuCallback menuCallback, uint16_t handle,
                                    const char* caption) {
  return new k_VisStatistic(measApps, parent, menuCallback, handle, caption);
}

const bool g_registered = (RegisterStatisticView(), true);

std::string translated(const char* english) {
  const char* t = LangGetText(english, 1);
  return t ? t : english;
}

}  // namespace

void RegisterStatisticView() {
  RegisterViewKind(kKindStatistic, &constructStatistic);
  SetStatisticPrivilegeHook(&markPrivilege);
}

// ---------------------------------------------------------------------------
// Frame

template <typename F>
F k_StatisticWin::Entry(const char* name) const {
  return m_hAddOn ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_hAddOn, name)))
                  : nullptr;
}

k_StatisticWin::k_StatisticWin(int32_t, uint16_t*, TWindow* parent, uint32_t handle,
                               ViewMenuCallback menuCallback, TModule* module)
    : TFrameWindow(parent, "New Statistic", nullptr, false, module),
      K_ZoSSFont(13),
      m_pMenuCallback(menuCallback),
      m_pModule(module),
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
  SetPrivilege();
}

k_StatisticWin::~k_StatisticWin() {
  if (m_hDialog)
    if (auto del = Entry<DlgFn>("DeleteStatisticDlg")) del(m_hDialog);
  m_hDialog = nullptr;
  if (HWindow) Destroy(0);
}

bool k_StatisticWin::SetPrivilege() {
  g_privilegePending = false;
  auto set = reinterpret_cast<SetPrivilegeFn>(
      reinterpret_cast<void*>(AddOnFunction("StatisticDlgSetPrivilege")));
  if (!set) return false;
  set(int32_t(RightsStatistics));
  return true;
}

static void applyPendingPrivilege() {
  if (g_privilegePending) k_StatisticWin::SetPrivilege();
}

void k_StatisticWin::Place() {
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

bool k_StatisticWin::Create() {
  if (!HWindow && !TFrameWindow::Create()) return false;
  Place();
  if (HWindow) ::SetForegroundWindow(HWindow);
  return true;
}

int k_StatisticWin::SetWindowDimension(TRect rect) {
  m_WindowRect = rect;
  Place();
  return 1;
}

void k_StatisticWin::FirstSize() {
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
    applyPendingPrivilege();
    if (auto create = Entry<CreateFn>("CreateStatisticDlg")) m_hDialog = create(HWindow);
    if (m_hDialog) {
      if (auto setParent = Entry<DlgHwndFn>("StatisticDlgSetParent")) setParent(m_hDialog, HWindow);
      if (auto setBesch = Entry<BeschFn>("StatisticDlgSetStatisticBesch"))
        setBesch(m_hDialog, &m_Descriptor);
      if (m_nCount)
        if (auto update = Entry<UpdateFn>("StatisticDlgUpdateData"))
          update(m_hDialog, m_nCount, m_Data);
    }
    m_bCreated = true;
  }
  if (m_hDialog) {
    if (auto size = Entry<SizeFn>("StatisticDlgSetSize")) size(m_hDialog, width, height);
    if (auto show = Entry<DlgFn>("ShowStatisticDlg")) show(m_hDialog);
  }
}

HMENU k_StatisticWin::BuildContextMenu() const {
  const uint32_t rights = RightsStatistics;
  HMENU menu = CreatePopupMenu();
  auto add = [&](uint id, const char* text, uint32_t right) {
    AppendMenuA(menu, MF_STRING | ((rights & right) ? 0 : MF_GRAYED), id, translated(text).c_str());
  };
  add(kCmdLoad, "Load template", kRightLoad);
  add(kCmdSave, "Save as template", kRightSave);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  add(kCmdLayout, "Statistic layout ...", kRightLayout);
  return menu;
}

LRESULT k_StatisticWin::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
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
      if (auto update = Entry<UpdateFn>("StatisticDlgUpdateData"))
        update(m_hDialog, m_nCount, m_Data);
    return 0;
  }
  if (msg == m.updateDefinition) {
    if (m_hDialog)
      if (auto get = Entry<BeschFn>("StatisticDlgGetStatisticBesch")) get(m_hDialog, &m_Descriptor);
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
        if (auto dialogWindow = Entry<GetHwndFn>("StatisticDlgGetHWND")) {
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

LRESULT k_StatisticWin::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id > 32000 && id < 32100 && id != 32021) {
    if (m_pMenuCallback) m_pMenuCallback(uint16_t(m_nHandle), id);
    return 0;
  }
  return 0;
}

bool k_StatisticWin::SetStatisticBesch(const k_ZoStatViewBeschFlop& descriptor) {
  m_Descriptor.Copy(&descriptor);
  if (m_hDialog)
    if (auto set = Entry<BeschFn>("StatisticDlgSetStatisticBesch")) set(m_hDialog, &m_Descriptor);
  return true;
}

bool k_StatisticWin::GetStatisticBesch(k_ZoStatViewBeschFlop* descriptor) {
  if (!descriptor || !m_hDialog) return false;
  auto get = Entry<BeschFn>("StatisticDlgGetStatisticBesch");
  if (!get) return false;
  get(m_hDialog, &m_Descriptor);
  descriptor->Copy(&m_Descriptor);
  return true;
}

bool k_StatisticWin::UpdateData(int32_t count, const uint16_t* handles) {
  m_nCount = std::clamp(count, 0, int32_t(kMaxHandles));
  std::fill(std::begin(m_Data), std::end(m_Data), uint16_t(0));
  if (handles) std::copy(handles, handles + m_nCount, m_Data);
  if (m_hDialog) {
    applyPendingPrivilege();
    if (auto update = Entry<UpdateFn>("StatisticDlgUpdateData"))
      update(m_hDialog, m_nCount, m_Data);
  }
  return true;
}

bool k_StatisticWin::RunLayout(int page) {
  if (!(RightsStatistics & kRightLayout) || !m_hDialog) return false;
  applyPendingPrivilege();
  auto run = Entry<LayoutFn>("StatisticDlgRunLayout");
  if (!run) return false;
  bool accepted = run(m_hDialog, HWindow, page) != 0;
  if (accepted)
    if (auto get = Entry<BeschFn>("StatisticDlgGetStatisticBesch")) get(m_hDialog, &m_Descriptor);
  return accepted;
}

bool k_StatisticWin::GetASCIITable(int& count, char**& lines) {
  count = 0;
  lines = nullptr;
  if (!m_hDialog) return false;
  auto get = Entry<AsciiFn>("StatisticDlgGetASCIITable");
  return get && get(m_hDialog, count, lines, "@");
}

bool k_StatisticWin::HasPage(TDC&, int page) {
  if (page == 1) {
    m_nPrintPos = 0;
    m_PrintLines.clear();
    int count = 0;
    char** lines = nullptr;
    if (GetASCIITable(count, lines)) {
      for (int i = 0; i < count; ++i) {
        std::string line = lines[i] ? lines[i] : "";
        std::replace(line.begin(), line.end(), '@', '\t');
        m_PrintLines.push_back(line);
      }
      typedef BOOL(__cdecl * ClearFn)(int32_t, char**);
      if (auto clear = Entry<ClearFn>("StatisticDlgClearASCII")) clear(count, lines);
    }
  }
  return m_nPrintPos < m_PrintLines.size();
}

void k_StatisticWin::PrintPage(TDC& dc, int page, TRect& rect) {
  HDC hdc = dc;
  int h = PrintViewPageHeader(hdc, page, rect);
  int slot = 3;
  const int available = (rect.bottom - rect.top) - 3 * h;
  while (m_nPrintPos < m_PrintLines.size() && (slot + 1) * h <= available) {
    const std::string& line = m_PrintLines[m_nPrintPos++];
    ++slot;
    const int tabs = 120 * GetDeviceCaps(hdc, LOGPIXELSX) / 96;
    ::TabbedTextOutA(hdc, rect.left, slot * h, line.c_str(), int(line.size()), 1, &tabs, rect.left);
  }
}

// ---------------------------------------------------------------------------
// View

k_VisStatistic::k_VisStatistic(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                               uint16_t handle, const char* title)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, title),
      m_pCurrent(new k_ZoStatViewBeschFlop),
      m_pSecond(new k_ZoStatViewBeschFlop) {
  (void)g_registered;
  auto* frame =
      new k_StatisticWin(MeasAppCount(), MeasApps(), parent, handle, menuCallback, m_pModule);
  m_pVisObjekt = frame;
  m_nStatus = 1;
  m_pVisData = m_pCurrent;
  m_pVisDataRef = m_pSecond;
  frame->SetStatisticBesch(*m_pCurrent);
  frame->m_pViewDescriptor = m_pCurrent;
}

k_VisStatistic::~k_VisStatistic() {
  if (Frame()) Frame()->m_pViewDescriptor = nullptr;
  delete Frame();
  m_pVisObjekt = nullptr;
  m_pVisData = m_pVisDataRef = nullptr;
  delete m_pCurrent;
  delete m_pSecond;
}

void k_VisStatistic::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

bool k_VisStatistic::HasPage(int page) {
  return Frame() && GetPrintDC() && Frame()->HasPage(*reinterpret_cast<TDC*>(GetPrintDC()), page);
}

void k_VisStatistic::PrintPage(int page, TRect& rect, uint) {
  if (Frame() && GetPrintDC())
    Frame()->PrintPage(*reinterpret_cast<TDC*>(GetPrintDC()), page, rect);
}

bool k_VisStatistic::Init() {
  if (!Frame() || m_bWillBeClosed) return false;
  Frame()->Open();
  // The statistics show at once, not only after the first refresh period.
  Frame()->UpdateData(MeasAppCount(), MeasApps());
  return true;
}

bool k_VisStatistic::Clear() {
  if (Frame()) Frame()->m_pViewDescriptor = nullptr;
  delete Frame();
  m_pVisObjekt = nullptr;
  if (m_pParent && m_pParent->GetHandle())
    PostMessageA(m_pParent->GetHandle(), RegisterWindowMessageA("RM_CHILDCLOSED"), 0, 0);
  return true;
}

bool k_VisStatistic::RunDialog(int page) {
  if (!Frame()) return false;
  bool accepted = Frame()->RunLayout(page);
  if (accepted) Frame()->GetStatisticBesch(m_pCurrent);
  return accepted;
}

bool k_VisStatistic::UpdateVisObj() {
  if (!Frame() || m_bWillBeClosed) return false;
  return Frame()->UpdateData(MeasAppCount(), MeasApps());
}

bool k_VisStatistic::CopyData(k_ZoVisDataFlop* descriptor) {
  if (!descriptor) return false;
  m_pCurrent->Copy(descriptor);
  m_pSecond->Copy(descriptor);
  if (Frame()) Frame()->SetStatisticBesch(*m_pCurrent);
  return true;
}

bool k_VisStatistic::CopyVisInfo(k_ZoVisDataFlop* first, k_ZoVisDataFlop* second) {
  if (!first || !second || first->m_Kind != second->m_Kind) return false;
  first->Copy(second);
  return true;
}

bool k_VisStatistic::GetASCIITable(int32_t* rows, char*** table) {
  if (!Frame() || !rows || !table) return false;
  int count = 0;
  char** lines = nullptr;
  bool ok = Frame()->GetASCIITable(count, lines);
  *rows = count;
  *table = lines;
  return ok;
}

bool k_VisStatistic::CopyToClipboard(TClipboard&) {
  return Frame() ? Frame()->CopyToClipboard() : true;
}

bool k_VisStatistic::ShowVisObject(bool show) {
  if (!Frame() || m_bWillBeClosed) return false;
  k_StatisticWin* frame = Frame();
  if (!frame->HWindow) {
    if (!show) frame->Attr.Style &= ~WS_VISIBLE;
    return true;
  }
  if (show && !m_bFirstShow) {
    m_bFirstShow = true;
    frame->SetStatisticBesch(*m_pCurrent);
  }
  ::ShowWindow(frame->HWindow, show ? SW_SHOW : SW_HIDE);
  return true;
}
