/*
 * Creates the table window, fills its grid from the channel buffers and keeps it current as data
 * arrives. Init() opens the window and UpdateVisObj() resets it; both then refresh the file tabs
 * and let InitVis() read the current file from the start and set up the columns. ReconnectData()
 * reads on from the load position instead, and pushToGrid() passes on only what changed. Both
 * paths share the buffers, the valid flags and m_RowsPushed, which records how far each column has
 * been handed over. Codes sent to the view arrive in SetValue(). Clear() ends the window's life,
 * after which m_pTabelle is null and the methods here that need it return early.
 */
#include "VisTab.h"

#include "LibrarySettings.h"
#include "Tabelle.h"
#include "TableNumberText.h"
#include "ViewFactory.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>
#include <owl/commctrls.h>
#include <units/Units.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kKindTable = 2;
constexpr int kGridFormatWhole = 1, kGridFormatFixed = 3, kGridFormatTime = 5, kGridFormatExp = 7;
constexpr int kNumberColumnWidth = 80;

// Translates a descriptor column's format code into the grid's. A code without a case of its own
// is shown in exponent notation.
int gridFormat(int format) {
  switch (format) {
    case 0:
      return kGridFormatFixed;
    case 2:
      return kGridFormatWhole;
    case 5:
      return kGridFormatTime;
    default:
      return kGridFormatExp;
  }
}

k_VisBaseObject* constructTable(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                                uint16_t handle, const char* caption) {
  return new k_VisTab(measApps, parent, menuCallback, handle, caption);
}

// Initialised as the library loads, which puts the table into the view factory without a call from
// elsewhere; the comma expression only turns the void call into a value.
const bool g_registered = (RegisterTableView(), true);

}  // namespace

void RegisterTableView() { RegisterViewKind(kKindTable, &constructTable); }

k_VisTab::k_VisTab(uint16_t* measApps, TWindow* parent, ViewMenuCallback menuCallback,
                   uint16_t handle, const char* title)
    : k_VisBaseObject(measApps, parent, menuCallback, handle, title),
      K_ZoSSFont(15),
      m_Formatter(0.0, 1) {
  (void)g_registered;
  m_pTabelle = new Tabelle(parent, m_bWindowClosed, reinterpret_cast<void*>(menuCallback), handle,
                           title, nullptr, false, m_pModule);
  m_pVisObjekt = m_pTabelle;
  m_cDecimal = UserDecimalSeparator();
  m_GridValues.view = this;
  m_nStatus = 1;
  m_pTabDataRef = new k_ZoTabBeschFlop;
  m_pTabData = new k_ZoTabBeschFlop;
  // The base class sees the same two descriptors through its own pointers; this class owns and
  // deletes them.
  m_pVisData = m_pTabData;
  m_pVisDataRef = m_pTabDataRef;
}

k_VisTab::~k_VisTab() {
  // The base destructor runs after this body, so its pointers are cleared first and cannot lead it
  // to the deleted descriptors.
  m_pVisData = m_pVisDataRef = nullptr;
  delete m_pTabData;
  delete m_pTabDataRef;
}

bool k_VisTab::Init() {
  if (!m_pTabelle || m_bWindowClosed) return false;
  m_pTabelle->Open();
  // Only after Open(): UpdateFileTabs() returns without doing anything while the window has no
  // handle.
  UpdateFileTabs();
  InitVis();
  return true;
}

bool k_VisTab::UpdateVisObj() {
  if (!m_pTabelle || m_bWindowClosed) return false;
  m_pTabelle->TabReset();
  UpdateFileTabs();
  InitVis();
  return true;
}

bool k_VisTab::CopyData(k_ZoVisDataFlop* descriptor) {
  if (!descriptor) return false;
  *m_pTabData = *descriptor;
  return true;
}

bool k_VisTab::CopyVisInfo(k_ZoVisDataFlop* target, k_ZoVisDataFlop* source) {
  if (!target || !source || target->m_Kind != source->m_Kind) return false;
  if (auto* table = dynamic_cast<k_ZoTabBeschFlop*>(target)) {
    *table = *source;
    return true;
  }
  return false;
}

TWindow* k_VisTab::GetWindowPtr() { return m_pTabelle ? m_pTabelle->GetWindowPtr() : nullptr; }

bool k_VisTab::ShowVisObject(bool show) {
  if (!m_pTabelle) return false;
  if (!m_pTabelle->GetHandle()) {
    // Before the window exists only hiding has an effect, by taking the visible bit out of the
    // style it will be created with.
    if (!show) m_pTabelle->Attr.Style &= ~WS_VISIBLE;
  } else {
    m_pTabelle->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
  return true;
}

bool k_VisTab::Clear() {
  m_pFileTabs = nullptr;  // a child of the window, deleted with it
  TVisualObjekt* window = m_pTabelle;
  // Both pointers are cleared before the delete, so a method called while the window is being
  // destroyed finds none.
  m_pTabelle = nullptr;
  m_pVisObjekt = nullptr;
  delete window;
  // Posted rather than sent, so Clear() does not wait for the parent. The registered name gives
  // the same message number wherever it is registered.
  if (m_pParent && m_pParent->GetHandle())
    PostMessageA(m_pParent->GetHandle(), RegisterWindowMessageA("RM_CHILDCLOSED"), 0, 0);
  return true;
}

// The file handle of the selected tab, or 0 when the index has no file, which the page header
// shows as "Data File".
uint16_t k_VisTab::currentFileHandle() const {
  return m_nCurrentFile < m_nMeasApps ? m_pMeasApps[m_nCurrentFile] : 0;
}

std::vector<k_VisTab::ColumnPlace> k_VisTab::columnsInOrder() const {
  std::vector<ColumnPlace> places;
  int n = std::min<int>(int(m_pTabData->m_Columns.entries()), kMaxColumns);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) {
      const k_Column& c = m_pTabData->m_Columns[size_t(i)];
      // The first pass takes the fixed columns, the second the others, each in descriptor order.
      // Flags of no, yes, no give the descriptor columns 1, 0, 2; index keeps the descriptor
      // position because the buffers are numbered by it.
      if (c.m_bStyleFlag != (pass == 0)) continue;
      // Zero or less means 4 digits, and more than 15 is cut to 15, the most TableNumberText()
      // accepts.
      int digits = c.m_nStyleValue1 > 0 ? std::min(c.m_nStyleValue1, 15) : 4;
      places.push_back({i, &c, 0, digits, c.m_nStyleValue2});
    }
  // Grid columns: fixed ones from 1 on, the others right after them.
  for (size_t k = 0; k < places.size(); ++k)
    places[k].gridColumn = int(k) + 1 < kGridCols ? int(k) + 1 : 0;
  return places;
}

std::string k_VisTab::headerText(const k_Column& column, bool plainSymbols) const {
  const ZoChannelId& id = column.m_Channel;
  std::string text;
  static const struct {
    uint16_t quantity;
    const char* text;
  } kPlain[] = {{2, "Tau"},  {3, "Gp"},       {12, "Phi"}, {13, "Om"}, {16, "Ga"},
                {17, "Eta"}, {34, "tan(Da)"}, {37, "Om"},  {43, "Da"}};
  if (plainSymbols)
    for (const auto& p : kPlain)
      if (p.quantity == id.m_nQuantity) text = p.text;
  // Reached without plainSymbols, and also for a quantity that the short table does not name.
  if (text.empty())
    text = UnitGetSymbol(id.m_nQuantity, id.m_nSubQuantity, id.m_nClass, uint16_t(id.m_nIndex),
                         id.m_nQualifier, 0);
  std::string unit = UnitGetUnitTextEx(id.m_nQuantity);
  if (!unit.empty()) text += " " + unit;
  if (text.size() > 255) text.resize(255);
  return text;
}

void k_VisTab::resetLoadPosition() {
  m_nRowsHeld = 0;
  m_nLastSegment = 0;
  m_nPointsInLastSegment = 0;
  m_nValidRows = 0;
  for (uint32_t& p : m_ColumnPoints) p = 0;
  // The next read starts from empty buffers (nothing of an earlier channel
  // stays), but writes over their memory rather than taking new memory: an
  // export reads a long file again, and fresh pages cost more than the copy.
  m_bRereading = true;
}

void k_VisTab::InitVis() {
  if (!m_pTabelle) return;
  Tabelle& t = *m_pTabelle;
  // Has to come before ReadChannels() below, or the read would go on from the old position rather
  // than fill the buffers anew.
  resetLoadPosition();
  std::vector<ColumnPlace> places = columnsInOrder();
  long fixed = long(std::count_if(places.begin(), places.end(),
                                  [](const ColumnPlace& s) { return s.column->m_bStyleFlag; }));
  t.TabSetColor(m_pTabData->m_TabColor);
  t.TabSetHdrColor(m_pTabData->m_TabFixColor);
  t.TabSetTextColor(m_pTabData->m_TextColor);
  // Grid column 0 always holds segment and point of the rows, so fixed
  // descriptor column k is grid column k whether it shows or not.
  t.TabSetFixedCols(fixed + 1);
  t.TabSetCols(kGridCols);
  t.TabSetRows(3);
  t.TabSetFixedRows(1);
  // Address -2 is the number column. It is hidden by a width of 0 rather than left out, so the
  // other addresses stay the same.
  t.TabSetColSize(-2, m_pTabData->m_bDataPointColumn ? kNumberColumnWidth : 0);
  ReadChannels(currentFileHandle());
  // The grid draws the values from the buffers; a column it cannot take so
  // gets them copied.
  t.SetValueSource(&m_GridValues);
  for (bool& linked : m_Linked) linked = false;
  for (const ColumnPlace& s : places) {
    Mem<double>& buffer = m_ColumnBuffers[s.index];
    m_RowsPushed[s.index] = buffer.GetCount();
    if (!s.gridColumn) continue;
    t.TabSetRows(m_nValidRows + 2);
    // Fixed columns have negative addresses and scrolling ones count from 1. With two fixed
    // columns, grid columns 1 and 2 become -3 and -4, and grid column 3 becomes 1. pushToGrid()
    // uses the same formula, so the two must change together.
    int address = s.column->m_bStyleFlag ? -(2 + s.gridColumn) : s.gridColumn - int(fixed);
    t.TabSetColFormat(address, gridFormat(s.format), s.digits);
    t.TabSetColSize(address, 80);
    t.TabSetHHeaderText(address, headerText(*s.column, false).c_str(), nullptr);
    m_Linked[s.index] = t.LinkColumn(address, s.index);
    // A column that could not be linked gets its values copied, here in full and later piece by
    // piece in pushToGrid().
    if (!m_Linked[s.index] && buffer.GetCount() > 0)
      t.SetColData(address, buffer.Data(), buffer.GetCount(), 0, m_ValidFlags.Data(), 0, 0);
  }
  int32_t count = std::min(m_SegmentNumbers.GetCount(), m_PointNumbers.GetCount());
  t.TabSetRows(m_nValidRows + 2);
  m_bNumbersLinked = t.LinkNrCol();
  if (!m_bNumbersLinked)
    t.TabSetNrCol(0, m_SegmentNumbers.Data(), m_PointNumbers.Data(), uint32_t(count),
                  m_ValidFlags.Data(), 0);
}

int32_t k_VisTab::validRowsBelow(int32_t row) const {
  // Counted from the end: a refresh starts near it.
  const int32_t n = m_ValidFlags.GetCount();
  row = std::clamp(row, 0, n);
  int32_t above = 0;
  for (int32_t r = row; r < n; ++r) above += m_ValidFlags.Data()[r] == 1;
  // Relies on m_nValidRows being the number of flags that are 1. With 900 valid rows, 8 of them
  // from `row` on, the result is 892, which is also the shown row at which `row` would appear.
  return m_nValidRows - above;
}

bool k_VisTab::pushToGrid(int32_t changedFrom, bool) {
  if (!m_pTabelle) return false;
  Tabelle& t = *m_pTabelle;
  std::vector<ColumnPlace> places = columnsInOrder();
  long fixed = long(std::count_if(places.begin(), places.end(),
                                  [](const ColumnPlace& s) { return s.column->m_bStyleFlag; }));
  int32_t mostPushed = 0;
  t.TabSetRows(m_nValidRows + 2);
  for (const ColumnPlace& s : places) {
    Mem<double>& buffer = m_ColumnBuffers[s.index];
    int32_t pushed = m_RowsPushed[s.index];
    mostPushed = std::max(mostPushed, pushed);
    // The last row pushed before may have gained values; rows a late column
    // filled in or a filter changed go again too.
    int32_t start = std::max(0, std::min(pushed > 0 ? pushed - 1 : 0, changedFrom));
    // Buffer rows are turned into shown rows by validRowsBelow(). With 100 rows pushed before, a
    // change from row 40 on copies from 40, while a change from row 250 on still copies from 99.
    if (s.gridColumn && !m_Linked[s.index] && buffer.GetCount() > start) {
      int address = s.column->m_bStyleFlag ? -(2 + s.gridColumn) : s.gridColumn - int(fixed);
      t.FillColumn(address, buffer.Data(), buffer.GetCount(), start, m_ValidFlags.Data(),
                   validRowsBelow(start));
    }
    // Recorded for linked columns and those without a grid place too, since mostPushed is taken
    // over all of them.
    m_RowsPushed[s.index] = buffer.GetCount();
  }
  int32_t count = std::min(m_SegmentNumbers.GetCount(), m_PointNumbers.GetCount());
  // The number column has no count of its own, so it goes by the column that had got furthest
  // before this push.
  int32_t start = std::max(0, std::min(mostPushed > 0 ? mostPushed - 1 : 0, changedFrom));
  if (count > start && !m_bNumbersLinked)
    t.FillNrCol(start, m_SegmentNumbers.Data(), m_PointNumbers.Data(), count, m_ValidFlags.Data(),
                validRowsBelow(start));
  // Rows the grid draws from the buffers: those the read changed are drawn again.
  if (changedFrom < m_ValidFlags.GetCount()) t.SourceChanged(validRowsBelow(start));
  return true;
}

bool k_VisTab::ReconnectData() {
  if (!m_pTabelle || m_bWindowClosed) return false;
  k_VisBaseObject::ReconnectData();
  // Cleared before the read, so that the test below speaks of this read alone.
  m_bDataShrank = false;
  ReadChannels(currentFileHandle());
  // With fewer data than before, the rows already in the grid no longer match, so it is reset and
  // built again from the start of the file.
  if (m_bDataShrank) {
    m_bDataShrank = false;
    UpdateVisObj();
  }
  pushToGrid(m_nFirstChangedRow, false);
  // The low bits hold the toggle state: with Scroll Lock off the table follows the newest row,
  // with it on the user's position stays.
  if ((GetKeyState(VK_SCROLL) & 0xFF) == 0) m_pTabelle->TabShowBottomRow();
  return true;
}

bool k_VisTab::SetValue(uint16_t code, void* data, uint32_t size) {
  bool result = handleValue(code, data, size);
  // Released after the handler whatever the code was, so a handler or host callback that needs the
  // data longer must copy it. It must come from new uint8_t[]; null is allowed.
  delete[] static_cast<uint8_t*>(data);
  return result;
}

// True means the code is known, even when its data was missing or too short and nothing was done;
// false is left for unknown codes.
bool k_VisTab::handleValue(uint16_t code, void* data, uint32_t size) {
  auto call = [&](int hostCode, void* value, unsigned valueSize) {
    if (m_pCallback && m_pCallbackUser) m_pCallback(m_pCallbackUser, hostCode, value, valueSize);
  };
  switch (code) {
    case 5:
      if (m_pFileTabs && m_pFileTabs->GetHandle() && m_pTabelle) {
        TRect tabs = m_pFileTabs->GetWindowRect();
        POINT origin = {tabs.left, tabs.top};
        ScreenToClient(m_pTabelle->GetHandle(), &origin);
        TRect client = m_pTabelle->GetClientRect();
        // SWP_NOMOVE makes the zero position irrelevant; only the size changes. The strip reaches
        // the right edge: in a client area 800 wide, a strip starting at 2 becomes 798 wide.
        m_pFileTabs->SetWindowPos(nullptr, 0, 0, client.Width() - origin.x, tabs.Height(),
                                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return true;
    case 1300:
      if (data && size >= 4) {
        int32_t column;
        memcpy(&column, data, 4);
        EditColQuan(column);
      }
      return true;
    case 1400:
    case 1405:
      if (data && size >= sizeof(TabCellRecord)) {
        TabCellRecord record;
        memcpy(&record, data, sizeof record);
        // The texts are ended by force, as a full field may arrive without its closing zero.
        record.text[sizeof record.text - 1] = 0;
        record.rowText[sizeof record.rowText - 1] = 0;
        code == 1400 ? EditCell(record) : QChannelInfo(record);
      }
      return true;
    case 1401: {
      // Missing or empty data counts as switching the tabs off.
      bool on = data && size >= 1 && static_cast<uint8_t*>(data)[0] != 0;
      if (on == m_bFileTabsOn) return true;
      m_bFileTabsOn = on;
      if (!on) {
        if (m_pFileTabs && m_pTabelle) {
          // Detached first, so the window does not keep a pointer to the deleted control.
          m_pTabelle->SetChildWindow(nullptr);
          delete m_pFileTabs;
          m_pFileTabs = nullptr;
        }
      } else {
        UpdateFileTabs();
      }
      // Needed in both directions, since the grid is laid out anew; with the tabs off, the
      // UpdateFileTabs() inside it does nothing.
      UpdateVisObj();
      return true;
    }
    case 1402:
    case 1404:
      showSaveDialog(code == 1404);
      return true;
    case 1403:
      call(1002, nullptr, 0);
      return true;
    case 1406:
      call(1405, data, size);
      return true;
    case 1411:
      call(1410, data, size);
      return true;
    // This is TCN_SELCHANGE of the tab control, -551, which is 64985 in the 16 bits of a code.
    case uint16_t(-551):
      SelectFileTab();
      return true;
  }
  return false;
}
