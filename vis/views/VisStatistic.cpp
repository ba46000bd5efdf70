/*
 * Shows, refreshes and prints statistics that an add-on library computes. The view keeps two
 * descriptors, the current settings and the copy the host reads back, and its frame passes
 * settings and measurement applications on to the add-on's dialog. Init hands the data over at
 * once, ReconnectData again when its shape has changed, UpdateVisObj without that comparison. For
 * printing, HasPage takes a text copy of the table at page 1 and PrintPage then consumes its rows,
 * so the two have to be called in turn, starting with page 1.
 */
#include "VisStatistic.h"

#include "AddOnLibrary.h"
#include "LibrarySettings.h"
#include "MeasurementShape.h"
#include "TPlotra.h"
#include "ViewFactory.h"
#include "VisInfo.h"

#include <owl/dc.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr uint16_t kKindStatistic = 64;

typedef BOOL(__cdecl* SetPrivilegeFn)(int32_t);
typedef BOOL(__cdecl* AsciiFn)(void*, int&, char**&, const char*);
typedef BOOL(__cdecl* ClearFn)(int32_t, char**);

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

}  // namespace

void RegisterStatisticView() {
  RegisterViewKind(kKindStatistic, &constructStatistic);
  SetStatisticPrivilegeHook(&markPrivilege);
}

// ---------------------------------------------------------------------------
// Frame

k_StatisticWin::k_StatisticWin(int32_t, uint16_t*, TWindow* parent, uint32_t handle,
                               ViewMenuCallback menuCallback, TModule* module)
    : k_AddOnDialogWin(kStatisticFrameKind, new k_ZoStatViewBeschFlop, parent, handle, menuCallback,
                       module) {
  SetPrivilege();
}

bool k_StatisticWin::SetPrivilege() {
  // Cleared before the rights are read: a mark set by the host thread during the call then stays
  // pending and leads to another hand-over instead of being lost.
  g_privilegePending = false;
  auto set = reinterpret_cast<SetPrivilegeFn>(
      reinterpret_cast<void*>(AddOnFunction("StatisticDlgSetPrivilege")));
  if (!set) return false;
  set(int32_t(RightsStatistics));
  return true;
}

void k_StatisticWin::BeforeDialogUse() {
  if (g_privilegePending) SetPrivilege();
}

// Both outputs are reset first, so a missing dialog or export leaves a count of 0 and a null
// table. The "@" asks for the cell separator at which HasPage splits the lines.
bool k_StatisticWin::GetASCIITable(int& count, char**& lines) {
  count = 0;
  lines = nullptr;
  if (!DialogHandle()) return false;
  auto get = Entry<AsciiFn>("StatisticDlgGetASCIITable");
  return get && get(DialogHandle(), count, lines, "@");
}

// Only page 1 fetches the table; later pages just ask whether rows are left after m_nPrintPos,
// which PrintPage advances. If the fetch fails, the rows stay empty and there is no page at all.
bool k_StatisticWin::HasPage(TDC&, int page) {
  if (page == 1) {
    m_nPrintPos = 0;
    m_PrintRows.clear();
    int count = 0;
    char** lines = nullptr;
    if (GetASCIITable(count, lines)) {
      for (int i = 0; i < count; ++i) {
        std::vector<std::string> cells;
        std::string line = lines[i] ? lines[i] : "";
        // Empty cells are kept so that later cells stay in their columns: "a@@b" gives "a", "" and
        // "b", and an empty line gives one empty cell.
        for (size_t start = 0, at;; start = at + 1) {
          at = line.find('@', start);
          cells.push_back(
              line.substr(start, at == std::string::npos ? std::string::npos : at - start));
          if (at == std::string::npos) break;
        }
        m_PrintRows.push_back(std::move(cells));
      }
      if (auto clear = Entry<ClearFn>("StatisticDlgClearASCII")) clear(count, lines);
    }
  }
  return m_nPrintPos < m_PrintRows.size();
}

namespace {

// A positive lfHeight asks for the height of the whole character cell, so rows spaced by this
// height don't overlap. The caller deletes the font after selecting another one into its device
// context.
HFONT tableFont(int height) {
  K_ZoSSFont face(14);
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, face.GetFaceName(false), LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

// Left edge of every column (and the end of the last) for the font selected in dc:
// each column as wide as its widest cell and a gap.
std::vector<int> columnEdges(HDC dc, const std::vector<std::vector<std::string>>& rows) {
  std::vector<int> widths;
  SIZE gap{};
  GetTextExtentPoint32A(dc, "   ", 3, &gap);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) {
      SIZE size{};
      GetTextExtentPoint32A(dc, row[c].c_str(), int(row[c].size()), &size);
      // Rows may differ in length; the list grows to the longest one, so PrintPage finds an edge
      // for each cell.
      if (widths.size() <= c) widths.resize(c + 1, 0);
      widths[c] = std::max(widths[c], int(size.cx + gap.cx));
    }
  // Column widths of 40 and 60 give the edges 0, 40 and 100; without rows only the 0 remains.
  std::vector<int> edges{0};
  for (int w : widths) edges.push_back(edges.back() + w);
  return edges;
}

}  // namespace

// The table in columns as wide as their widest cell; a table wider than the
// page is printed in a smaller font, so that no column is cut off.
void k_StatisticWin::PrintPage(TDC& dc, int page, TRect& rect) {
  HDC hdc = dc;
  const int h = PrintViewPageHeader(hdc, page, rect);
  int textHeight = h;
  HFONT font = tableFont(textHeight);
  HGDIOBJ old = SelectObject(hdc, font);
  std::vector<int> edges = columnEdges(hdc, m_PrintRows);
  // Taken after the header, which moves the left edge on page 1. The lower bound keeps a zero or
  // negative width out of the scaling below.
  const int width = std::max(1, int(rect.right - rect.left));
  if (edges.back() > width) {
    // Text 20 high and 800 wide on a width of 600 becomes 20 * 600 / 800 = 15 high. The 64-bit
    // product can't overflow, and the height stays at least 1 because 0 would make GDI pick a
    // default size.
    textHeight = std::max(1, int(int64_t(textHeight) * width / edges.back()));
    // A font must not be deleted while it is selected. The edges are measured again for the new
    // one, since glyph widths don't shrink exactly in proportion.
    SelectObject(hdc, old);
    DeleteObject(font);
    font = tableFont(textHeight);
    old = SelectObject(hdc, font);
    edges = columnEdges(hdc, m_PrintRows);
  }
  const int available = (rect.bottom - rect.top) - 3 * h;
  int y = 4 * h;
  // With a page 1000 high and both h and textHeight at 20, rows start at y = 80 and must end by
  // 940, which gives 43 rows.
  while (m_nPrintPos < m_PrintRows.size() && y + textHeight <= available) {
    const std::vector<std::string>& row = m_PrintRows[m_nPrintPos++];
    for (size_t c = 0; c < row.size(); ++c)
      ::TextOutA(hdc, rect.left + edges[c], y, row[c].c_str(), int(row[c].size()));
    y += textHeight;
  }
  SelectObject(hdc, old);
  DeleteObject(font);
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
  // The frame now points at the view's own descriptor; the destructor and Clear detach it before
  // they delete the frame.
  frame->m_pViewDescriptor = m_pCurrent;
}

k_VisStatistic::~k_VisStatistic() {
  if (Frame()) Frame()->m_pViewDescriptor = nullptr;
  delete Frame();
  m_pVisObjekt = nullptr;
  // These base class pointers alias the two descriptors deleted next, and the base destructor
  // still runs after this.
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
  HandOverData();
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
  // A cancelled dialog leaves both descriptors as they were.
  if (accepted) {
    Frame()->GetStatisticBesch(m_pCurrent);
    CopyVisInfo(m_pSecond, m_pCurrent);  // what the host reads back, as after a show
  }
  return accepted;
}

bool k_VisStatistic::ReconnectData() {
  k_VisBaseObject::ReconnectData();
  if (!Frame() || m_bWillBeClosed) return false;
  // The add-on reads every value again: only worth it when data arrived.
  if (ReadMeasurementShape(MeasApps(), MeasAppCount()) == m_HandedShape) return true;
  return HandOverData();
}

bool k_VisStatistic::UpdateVisObj() {
  if (!Frame() || m_bWillBeClosed) return false;
  return HandOverData();
}

bool k_VisStatistic::HandOverData() {
  // Recorded before the hand-over, so data arriving while the add-on reads can still differ from
  // this shape and be picked up by the next ReconnectData.
  m_HandedShape = ReadMeasurementShape(MeasApps(), MeasAppCount());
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
  // The first show of an existing window sends the settings to the dialog once more; later shows
  // leave them alone.
  if (show && !m_bFirstShow) {
    m_bFirstShow = true;
    frame->SetStatisticBesch(*m_pCurrent);
  }
  ::ShowWindow(frame->HWindow, show ? SW_SHOW : SW_HIDE);
  return true;
}
