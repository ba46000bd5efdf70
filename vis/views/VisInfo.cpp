/*
 * Shows running text in a read-only edit control and gives the same text to the printer and the
 * clipboard. The host's text arrives through SetValue and is appended by AddText, which drops the
 * oldest text when the control is full. Printing and copying both start from DrawnLines, which
 * cuts the control's text into short pieces. Printing keeps its position in the frame between
 * calls, so pages must be asked for in order from page 1.
 */
#include "VisInfo.h"

#include "ViewFactory.h"

#include <owl/clipboard.h>
#include <owl/controls.h>
#include <owl/dc.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kKindInfo = 8;
constexpr uint16_t kCodeAddText = 1100;
constexpr uint16_t kCodeClearText = 1101;

k_VisBaseObject* constructInfo(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                               uint16_t handle, const char* caption) {
  return new k_VisInfo(measApps, parent, menuCallback, handle, caption);
}

const bool g_registered = (RegisterInfoView(), true);

// The number is assigned by Windows at run time, so WindowProc compares it with an if; it can't be
// a case label.
UINT parentSizedMessage() {
  static const UINT id = RegisterWindowMessageA("RM_Parent_Sized");
  return id;
}

// Splits text into its lines (CR LF, or LF alone) and cuts each into pieces
// of at most `width` characters; an empty line stays one empty piece.
std::vector<std::string> wrapLines(const std::string& text, size_t width) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // The <= lets an empty rest count as a line: "a" with a line feed gives "a" and an empty piece,
  // and an empty text gives one empty piece.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) pieces.push_back(line);
    // With a width of 80, a line of 200 characters gives pieces of 80, 80 and 40. An empty line
    // skips this loop, hence the push above.
    for (size_t at = 0; at < line.size(); at += width) pieces.push_back(line.substr(at, width));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

void RegisterInfoView() { RegisterViewKind(kKindInfo, &constructInfo); }

// ---------------------------------------------------------------------------
// Frame

k_InfoWin::k_InfoWin(TWindow* parent, TModule* module)
    : TDecoratedFrame(parent, "VisInfo", nullptr, false, module),
      K_ZoSSFont(14),
      m_Dimension(0, 0, 800, 1000) {
  parentSizedMessage();
  if (parent) {
    Attr.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // As a child the frame lies inside its parent, so the styles of a free-standing window are
    // taken away.
    Attr.Style &= ~(WS_POPUP | WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_SYSMENU | WS_THICKFRAME |
                    WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  } else {
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  }
  m_pEdit = new TEdit(nullptr, 0, "", 0, 0, 100, 100, 0, true, module);
  m_pEdit->Attr.Style |= ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL;
  // The frame hands back its former client window, which is deleted here.
  TWindow* old = SetClientWindow(m_pEdit);
  delete old;
}

k_InfoWin::~k_InfoWin() {
  if (HWindow) Destroy(0);
}

bool k_InfoWin::Create() {
  // A second call creates nothing and only places, sets up and shows the existing window again.
  bool created = HWindow ? true : TDecoratedFrame::Create();
  if (created && HWindow) {
    Place();
    if (m_pEdit->GetHandle()) {
      ::SendMessageA(m_pEdit->GetHandle(), EM_SETLIMITTEXT, kMaxText, 0);
      if (GetFont(false))
        ::SendMessageA(m_pEdit->GetHandle(), WM_SETFONT, WPARAM(HFONT(*GetFont(false))), FALSE);
    }
    ::ShowWindow(HWindow, SW_SHOW);
  }
  return created;
}

// Turns the stored per-mille rectangle into pixels of the parent's client area. In a parent 1500
// pixels wide, a right edge of 800 lands at 1.5 * 800 = 1200. Edges are converted, not widths, so
// neighbours that share an edge value meet without a gap. A top-level frame keeps its own
// position.
void k_InfoWin::Place() {
  HWND parent = HWindow ? ::GetParent(HWindow) : nullptr;
  if (!HWindow || !parent || !(Attr.Style & WS_CHILD)) return;
  RECT client;
  ::GetClientRect(parent, &client);
  const double w = client.right * 0.001, h = client.bottom * 0.001;
  int x1 = int(w * m_Dimension.left), y1 = int(h * m_Dimension.top);
  int x2 = int(w * m_Dimension.right), y2 = int(h * m_Dimension.bottom);
  ::SetWindowPos(HWindow, nullptr, x1, y1, x2 - x1, y2 - y1,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOOWNERZORDER);
}

int k_InfoWin::SetWindowDimension(TRect perMille) {
  m_Dimension = perMille;
  Place();
  return 1;
}

LRESULT k_InfoWin::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Place moves the window without redrawing, so the repaint has to be requested separately.
  if (msg == parentSizedMessage()) {
    Place();
    ::InvalidateRect(HWindow, nullptr, TRUE);
    return 1;
  }
  return TDecoratedFrame::WindowProc(msg, wParam, lParam);
}

// Takes over text and frees it, even when there is no edit window yet. With size 0 it returns
// early and the text stays with the caller. The length comes from strlen, so text must be
// null-terminated.
bool k_InfoWin::AddText(char* text, unsigned long size) {
  if (size == 0) return false;
  HWND edit = m_pEdit->GetHandle();
  if (edit && text) {
    // Of a text longer than the limit only the end is kept, so adding never exceeds kMaxText and
    // the cut below never reaches past the existing text.
    size_t adding = std::min<size_t>(strlen(text), kMaxText);
    const char* tail = text + (strlen(text) - adding);
    size_t length = size_t(::GetWindowTextLengthA(edit));
    // Room at the end first: the oldest text goes, never the order.
    if (length + adding > kMaxText) {
      ::SendMessageA(edit, EM_SETSEL, 0, WPARAM(length + adding - kMaxText));
      ::SendMessageA(edit, EM_REPLACESEL, FALSE, LPARAM(""));
      // With a limit of 1000, 900 characters present and 300 to add, the first 200 go and 700
      // remain. The length is read again because the new text is inserted at that position.
      length = size_t(::GetWindowTextLengthA(edit));
    }
    ::SendMessageA(edit, EM_SETSEL, WPARAM(length), LPARAM(length));
    ::SendMessageA(edit, EM_REPLACESEL, FALSE, LPARAM(tail));
  }
  delete[] text;
  return true;
}

bool k_InfoWin::ClearText() {
  if (m_pEdit->GetHandle()) ::SetWindowTextA(m_pEdit->GetHandle(), "");
  return true;
}

std::string k_InfoWin::Text() const {
  HWND edit = m_pEdit->GetHandle();
  if (!edit) return {};
  // One character more for the terminator; the resize below cuts the string to what was really
  // copied.
  std::string text(size_t(::GetWindowTextLengthA(edit)) + 1, '\0');
  text.resize(size_t(::GetWindowTextA(edit, text.data(), int(text.size()))));
  return text;
}

std::vector<std::string> k_InfoWin::DrawnLines() const {
  if (!m_pEdit->GetHandle()) return {};
  return wrapLines(Text(), kLineMax);
}

// Page 1 starts a print job: it takes a snapshot of the lines and rewinds the position. Later
// pages only ask whether lines are left, so text added while printing doesn't shift them.
bool k_InfoWin::HasPage(TDC&, int page) {
  if (page == 1) {
    m_nPrintPos = 0;
    m_PrintLines = DrawnLines();
  }
  return m_nPrintPos < m_PrintLines.size();
}

void k_InfoWin::PrintPage(TDC& dc, int page, TRect& rect) {
  HDC hdc = dc;
  // Called first because it returns the line height and may move rect.left, which the lines below
  // use.
  int h = PrintViewPageHeader(hdc, page, rect);
  K_ZoSSFont face(14);
  LOGFONTA lf{};
  lf.lfHeight = h;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face.GetFaceName(false), LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(hdc, font);
  int slot = 3;
  const int available = (rect.bottom - rect.top) - 3 * h;
  // Slots are line positions from the top of the page. The header stands at slot 1 and the text
  // starts at slot 4. With a height of 100 and a page of 3300, available is 3000, so slots 4 to 30
  // hold 27 lines.
  while (m_nPrintPos < m_PrintLines.size() && (slot + 1) * h <= available) {
    // The position lives in the frame, so the next page continues with the line after the last one
    // printed.
    const std::string& line = m_PrintLines[m_nPrintPos++];
    ++slot;
    TabbedTextOutA(hdc, rect.left, slot * h, line.c_str(), int(line.size()), 0, nullptr, 0);
  }
  SelectObject(hdc, old);
  DeleteObject(font);
}

// The clipboard must already be open, as EmptyClipboard fails otherwise. The result is true even
// when nothing could be placed on it.
bool k_InfoWin::CopyToClipboard() {
  if (!::EmptyClipboard()) return true;
  std::vector<std::string> lines = DrawnLines();
  HDC dc = CreateMetaFileA(nullptr);
  if (!dc) return true;
  HFONT font = GetFont(false) ? HFONT(*GetFont(false)) : HFONT(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ old = SelectObject(dc, font);
  SetMapMode(dc, MM_ANISOTROPIC);
  // A metafile DC has no metrics of its own: measure on the screen.
  HDC screen = GetDC(nullptr);
  HGDIOBJ oldScreen = SelectObject(screen, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(screen, &tm);
  SelectObject(screen, oldScreen);
  ReleaseDC(nullptr, screen);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // The width is an estimate, the average character width times the longest line: 80 characters of
  // 7 units make 560. The height is exact, one text height per line.
  SetWindowExtEx(dc, int(tm.tmAveCharWidth * longest), int(tm.tmHeight * lines.size()), nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  for (size_t i = 0; i < lines.size(); ++i)
    TextOutA(dc, 0, int(tm.tmHeight * i), lines[i].c_str(), int(lines[i].size()));
  SelectObject(dc, old);
  HMETAFILE mf = CloseMetaFile(dc);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  // Either of the two may have failed, so the one that was made is released.
  if (!mf || !block) {
    if (mf) DeleteMetaFile(mf);
    if (block) GlobalFree(block);
    return true;
  }
  auto* pict = static_cast<METAFILEPICT*>(GlobalLock(block));
  pict->mm = MM_ANISOTROPIC;
  // Zero extents suggest no size, leaving the choice to the program that pastes.
  pict->xExt = 0;
  pict->yExt = 0;
  pict->hMF = mf;
  GlobalUnlock(block);
  // On success the clipboard owns the block and the metafile, and neither may be freed here. On
  // failure both are still ours.
  if (!::SetClipboardData(CF_METAFILEPICT, block)) {
    DeleteMetaFile(mf);
    GlobalFree(block);
  }
  return true;
}

// ---------------------------------------------------------------------------
// View

k_VisInfo::k_VisInfo(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                     uint16_t handle, const char* title)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, title) {
  (void)g_registered;
  m_pVisObjekt = new k_InfoWin(parent, m_pModule);
  m_nStatus = 1;
}

k_VisInfo::~k_VisInfo() = default;

void k_VisInfo::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = maxPage = selFromPage = selToPage = 0;
}

bool k_VisInfo::HasPage(int page) {
  return Frame() && GetPrintDC() && Frame()->HasPage(*reinterpret_cast<TDC*>(GetPrintDC()), page);
}

void k_VisInfo::PrintPage(int page, TRect& rect, uint) {
  if (Frame() && GetPrintDC())
    Frame()->PrintPage(*reinterpret_cast<TDC*>(GetPrintDC()), page, rect);
}

bool k_VisInfo::Init() {
  if (!Frame() || m_bWindowClosed) return false;
  Frame()->Open();
  return true;
}

bool k_VisInfo::Clear() {
  delete Frame();
  // Later calls find Frame() null and return without touching the deleted window.
  m_pVisObjekt = nullptr;
  if (m_pParent && m_pParent->GetHandle())
    PostMessageA(m_pParent->GetHandle(), RegisterWindowMessageA("RM_CHILDCLOSED"), 0, 0);
  return true;
}

bool k_VisInfo::UpdateVisObj() { return Frame() && !m_bWindowClosed; }

bool k_VisInfo::CopyToClipboard(TClipboard&) {
  return Frame() ? Frame()->CopyToClipboard() : false;
}

bool k_VisInfo::ShowVisObject(bool show) {
  if (!Frame() || m_bWindowClosed) return false;
  k_InfoWin* frame = Frame();
  if (!frame->HWindow) {
    // The window doesn't exist yet, so hiding it means creating it without the visible style.
    if (!show) frame->Attr.Style &= ~WS_VISIBLE;
  } else {
    ::ShowWindow(frame->HWindow, show ? SW_SHOW : SW_HIDE);
  }
  return true;
}

bool k_VisInfo::SetValue(uint16_t code, void* data, uint32_t size) {
  char* text = static_cast<char*>(data);
  if (code == kCodeAddText && Frame() && size != 0 && text) {
    // Returning here is essential: AddText has freed the text, and the delete below would free it
    // a second time. Its condition includes size != 0 because AddText leaves an empty text
    // unfreed.
    Frame()->AddText(text, size);  // frees the text
    return false;
  }
  if (code == kCodeClearText && Frame()) Frame()->ClearText();
  // Every other path frees the data here, including unknown codes and text that arrives after the
  // frame is gone.
  delete[] text;
  return false;
}
