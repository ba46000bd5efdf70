// The device's windows: diagnose window, edit sheet and note, and the
// library's own window-library module that owns their resources.
#include <owl/module.h>
#include <owl/window.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <language/Language.h>

#include "DevBase.h"
#include "DevDiagDlg.h"
#include "DriverWindowsHost.h"
#include "EditSheet.h"
#include "Note.h"
#include "PumpMessages.h"

namespace {
// The Apply button of the system's property sheet.
constexpr int kApplyButton = 12321;

// Both are owned here and exist between CreateLibraryWindows and DestroyLibraryWindows; dialogs
// and sheets borrow the module.
TModule* g_module = nullptr;
TWindow* g_hidden = nullptr;

// The format must take exactly one string argument; snprintf cuts the result at 511 characters, so
// a long device name cannot overrun the buffer.
std::string Formatted(const char* format, const char* name) {
  char text[512];
  snprintf(text, sizeof text, format, name);
  return text;
}

RECT DesktopRect() {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  return desktop;
}
}  // namespace

namespace driverwindows {

void CreateLibraryWindows(HINSTANCE instance) {
  // A repeated call keeps the existing pair, so pointers already handed out by LibraryModule stay
  // valid.
  if (g_module) return;
  g_module = new TModule("DriverLibrary", instance);
  g_hidden = new TWindow(static_cast<TWindow*>(nullptr), "", g_module);
}

void DestroyLibraryWindows() {
  // The window goes before the module it was built on. Clearing both pointers makes a second call
  // harmless and lets CreateLibraryWindows start afresh.
  delete g_hidden;
  g_hidden = nullptr;
  delete g_module;
  g_module = nullptr;
}

TModule* LibraryModule() { return g_module; }

}  // namespace driverwindows

// ---- centring ----------------------------------------------------------------------------

// Widths are counted as right - left + 1 on both sides; the division truncates.
void CenterOnDesktop(HWND window, int width, int height) {
  RECT d = DesktopRect();
  // With a desktop from 0 to 1920 and a width of 200, x is (1921 - 200) / 2 = 860.
  int x = ((d.right - d.left + 1) - width) / 2;
  int y = ((d.bottom - d.top + 1) - height) / 2;
  SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
// Reads the window's present size just for the arithmetic; SWP_NOSIZE makes the two zero extents
// below ignored.
void CenterKeepingSize(HWND window) {
  RECT r{}, d = DesktopRect();
  GetWindowRect(window, &r);
  int x = ((d.right - d.left + 1) - (r.right - r.left + 1)) / 2;
  int y = ((d.bottom - d.top + 1) - (r.bottom - r.top + 1)) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

// ---- diagnose window ---------------------------------------------------------------------

TDevDiagDlg::TDevDiagDlg(TWindow* parent, TResId resId, TModule* module, DevBase& device)
    : TDialog(parent, resId, module), m_device(device) {}

// Tells the device however the dialog ends. In Diagnose this runs during the delete, when
// m_diagDialog is already null.
TDevDiagDlg::~TDevDiagDlg() { m_device.DiagClosed(); }

bool TDevDiagDlg::EvInitDialog(HWND focus) {
  bool result = TDialog::EvInitDialog(focus);
  // The base class has run by now, so the device is given a dialog whose controls exist.
  m_device.InitSVInfo(GetHandle());
  SetForegroundWindow(GetHandle());
  SetWindowText(
      Formatted(LangGetText("Diagnose for '%s'", 1), m_device.Descriptor()->name.data()).c_str());
  CenterKeepingSize(GetHandle());
  return result;
}

LRESULT TDevDiagDlg::EvCommand(uint id, HWND control, uint notifyCode) {
  switch (id) {
    case IDOK:
      // This flag ends the loop in Diagnose, which deletes the object; Destroy here just takes
      // down the window.
      m_closed = true;
      Destroy(IDOK);
      return 0;
    case 200:
      m_device.OnDiagCommand200();
      return 0;
    case 201:
      m_device.OnDiagCommand201(GetHandle());
      return 0;
    case 202:
      m_device.OnDiagCommand202(GetHandle());
      return 0;
    case 203:
      m_device.OnDiagCommand203();
      return 0;
    default:
      return TDialog::EvCommand(id, control, notifyCode);
  }
}

// Runs the dialog modelessly and blocks the caller until OK is pressed or m_diagCancel is set.
// Each pass refreshes the values, handles waiting messages and sleeps 10 ms so the loop does not
// occupy a processor. Returns false just when the dialog object cannot be allocated.
bool DevBase::Diagnose() {
  m_diagCancel = 0;
  TDevDiagDlg* dialog = new (std::nothrow)
      TDevDiagDlg(nullptr, "DeviceDiagnose", driverwindows::LibraryModule(), *this);
  if (!dialog) return false;
  m_diagDialog = dialog;
  dialog->Create();
  while (!dialog->IsClosed() && !m_diagCancel) {
    UpdateSVInfo();
    PumpMessages();
    Sleep(10);
  }
  // After a cancel through m_diagCancel the window is still open; after OK it has already been
  // destroyed.
  if (dialog->IsWindow()) dialog->Destroy();
  m_diagDialog = nullptr;
  delete dialog;
  return true;
}

// ---- edit sheet --------------------------------------------------------------------------

TEditBase::TEditBase(TWindow* parent, const char* title, TModule* module)
    : TPropertySheet(parent, title, 0, false, PSH_DEFAULT, module) {}

void TEditSheet::SetupWindow() {
  // The base call comes first because the fonts and button texts below are applied to child
  // windows that must already exist.
  TEditBase::SetupWindow();
  m_font.SetChildFonts(GetHandle());
  CenterKeepingSize(GetHandle());
  const struct {
    int id;
    const char* text;
  } buttons[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {9, "Help"}, {kApplyButton, "Apply"}};
  for (const auto& b : buttons) ::SetDlgItemTextA(GetHandle(), b.id, LangGetText(b.text, 1));
}

// The sheet applies its pages when Apply is pressed and, when every page
// took its changes, disables the button again: that is the sign that the
// changes were stored.
LRESULT TEditSheet::EvCommand(uint id, HWND control, uint notifyCode) {
  if (id != kApplyButton) return TEditBase::EvCommand(id, control, notifyCode);
  HWND apply = ::GetDlgItem(GetHandle(), kApplyButton);
  // The state is taken before the base class handles the click, so a button that was disabled from
  // the start is not mistaken for a successful Apply.
  const bool pending = apply && ::IsWindowEnabled(apply);
  LRESULT result = TEditBase::EvCommand(id, control, notifyCode);
  if (pending && !::IsWindowEnabled(apply)) m_applied = true;
  return result;
}

// Shows the sheet modally and returns true when changes were stored. m_editSheet is set while the
// sheet exists so that CancelEdit, called during Execute, can reach it.
bool DevBase::Edit(HWND parent) {
  m_editApplied = 0;
  std::string caption = Formatted(LangGetText("Properties of '%s'", 0), m_descriptor->name.data());
  // Wraps the host's window, or stands in with an empty one when parent is null. It outlives the
  // sheet, which is deleted by hand before this pointer goes out of scope.
  std::unique_ptr<TWindow> parentObject =
      parent ? std::make_unique<TWindow>(parent, driverwindows::LibraryModule())
             : std::make_unique<TWindow>(static_cast<TWindow*>(nullptr), "",
                                         driverwindows::LibraryModule());
  auto* sheet = new TEditSheet(parentObject.get(), caption.c_str(), driverwindows::LibraryModule());
  m_editSheet = sheet;
  AddPages();
  int result = sheet->Execute();
  // OK, or Apply followed by Cancel.
  m_editApplied = (result > 0 || sheet->Applied()) ? 1 : 0;
  m_editSheet = nullptr;
  delete sheet;
  return m_editApplied != 0;
}

void DevBase::CancelEdit() {
  TEditSheet* sheet = m_editSheet;
  if (!sheet) return;
  if (sheet->GetHandle()) SetForegroundWindow(sheet->GetHandle());
  // This just presses Cancel; Execute then returns in Edit, which clears the pointer and deletes
  // the sheet.
  sheet->PressButton(PSBTN_CANCEL);
}

// ---- note --------------------------------------------------------------------------------

TNoteStat::TNoteStat(TWindow* parent) : TStatic(parent, 0, "", 1, 1, 1, 1) {}

TNote::TNote(const char* text) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = 340;
  const char* face = "MS Sans Serif";
  // On success face points into metrics, so the font has to be created while metrics is in scope;
  // on failure the fixed face name stays.
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0))
    face = metrics.lfMessageFont.lfFaceName;
  m_font = CreateFontA(14, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  m_desktop = std::make_unique<TWindow>(GetDesktopWindow());
  m_static = std::make_unique<TNoteStat>(m_desktop.get());
  SetText(text);
}

TNote::~TNote() {
  // The window is destroyed before the font it was told to use, and the static before its parent
  // object m_desktop.
  if (m_static && m_static->GetHandle()) m_static->Destroy();
  m_static.reset();
  if (m_font) DeleteObject(m_font);
}

// Creates the window on first use and afterwards resizes and refills the same one; null text
// leaves the note unchanged. The size is measured from the text, so the window is placed before
// the text is set.
void TNote::SetText(const char* text) {
  if (!text) return;
  if (!m_static->GetHandle()) {
    RECT d = DesktopRect();
    m_static->Attr.Style = WS_POPUP | WS_DLGFRAME | SS_CENTER;  // 0x80400001
    m_static->Attr.ExStyle = WS_EX_TOPMOST;
    // Placeholder size for creation; CenterOnDesktop below sets the real one.
    m_static->Attr.W = 100;
    m_static->Attr.H = 10;
    m_static->Attr.X = ((d.right - d.left + 1) - 100) / 2;
    m_static->Attr.Y = ((d.bottom - d.top + 1) - 10) / 2;
    if (!m_static->Create()) return;
    SendMessageA(m_static->GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  }
  std::string formed = std::string("\n") + text + "\n";

  HWND window = m_static->GetHandle();
  HDC dc = GetDC(window);
  // Measuring needs the font the control draws with, otherwise the extents would belong to the
  // context's default font.
  HGDIOBJ previous = SelectObject(dc, m_font);
  int width = 0, lineHeight = 0, lines = 0;
  size_t start = 0;
  // For "\nWait\n" the passes start at 0, 1 and 6; only the second finds a non-empty line. The
  // next start, 7, is past the size of 6 and ends the loop.
  while (start <= formed.size()) {
    size_t end = formed.find('\n', start);
    if (end == std::string::npos) end = formed.size();
    if (end > start) {
      SIZE size{};
      GetTextExtentPoint32A(dc, formed.c_str() + start, static_cast<int>(end - start), &size);
      width = std::max<int>(width, size.cx);
      lineHeight = std::max<int>(lineHeight, size.cy);
      ++lines;
    }
    start = end + 1;
  }
  SelectObject(dc, previous);
  ReleaseDC(window, dc);

  width = std::max(width, 200);
  int height = (lines + 2) * lineHeight;
  CenterOnDesktop(window, width, height);
  // Shows the note without activating it, so the user's current window keeps the focus.
  ShowWindow(window, SW_SHOWNA);
  SetWindowTextA(window, formed.c_str());
}
