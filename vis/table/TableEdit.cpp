// Column and cell edit: a new quantity for a grid column, a typed value or a
// deletion written into the measurement file, and the Q-channel number handed
// to the host. A cell edit needs the user level, the table's edit right and
// an unsigned file; a text that is not a number is refused and nothing is
// written.
#include "VisTab.h"

#include "LibrarySettings.h"
#include "Tabelle.h"
#include "WorkerMessageBox.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <language/Language.h>
#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kEditRight = 0x00100000;
constexpr uint16_t kLowestEditLevel = 101;
constexpr DWORD kRefusalQuietMs = 1000;

std::atomic<TableQuantityChooser> g_chooser{nullptr};
DWORD g_lastDeniedTick = GetTickCount();

std::string translated(const char* english) {
  const char* t = LangGetText(english, 1);
  return t ? t : english;
}

void exclamation(const std::string& text, const std::string& caption) {
  ShowLibraryMessageBox(text.c_str(), caption.c_str(), MB_ICONEXCLAMATION | MB_SETFOREGROUND);
}

// The whole text as a finite 32-bit float: an optional sign, digits with at
// most one decimal point (a comma taken as the point) and an optional
// exponent; blanks may follow. "nan", "inf", hex floats and values beyond
// the float range are refused, so nothing but a measured number is stored.
bool parseNumber(const char* text, float& value) {
  std::string s = text;
  size_t comma = s.find(',');
  if (comma != std::string::npos) s[comma] = '.';
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < s.size() && isdigit(uint8_t(s[i])); ++i) ++digits;
  if (i < s.size() && s[i] == '.')
    for (++i; i < s.size() && isdigit(uint8_t(s[i])); ++i) ++digits;
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t exponentDigits = 0;
    for (; j < s.size() && isdigit(uint8_t(s[j])); ++j) ++exponentDigits;
    if (exponentDigits == 0) return false;
    i = j;
  }
  size_t end = i;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i != s.size()) return false;
  errno = 0;
  double d = strtod(s.substr(0, end).c_str(), nullptr);
  if (errno == ERANGE || !std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
  value = float(d);
  return std::isfinite(value);
}

}  // namespace

TableQuantityChooser SetTableQuantityChooser(TableQuantityChooser chooser) {
  return g_chooser.exchange(chooser);
}

TableQuantityChooser GetTableQuantityChooser() { return g_chooser.load(); }

void k_VisTab::EditColQuan(int32_t g) {
  if (!m_pTabelle) return;
  TableQuantityChooser chooser = GetTableQuantityChooser();
  if (!chooser) return;
  ZoChannelId chosen;
  if (chooser(m_pTabelle->GetHandle(), &chosen) != 1) return;
  std::vector<ColumnPlace> places = columnsInOrder();
  int k = g - 1;
  int n = int(places.size());
  if (k >= 0 && k < n) {
    int index = places[size_t(k)].index;
    if (chosen.m_nQuantity == 0) {
      delete m_pTabData->m_Columns.removeAt(size_t(index));
    } else {
      m_pTabData->m_Columns[size_t(index)].m_Channel = chosen;
    }
  } else if (k >= n && chosen.m_nQuantity != 0) {
    k_Column column;
    column.m_Channel = chosen;
    column.SetStyle(0, 4, 0, false);
    m_pTabData->InsertColumn(column);
  }
  CopyVisInfo(m_pTabDataRef, m_pTabData);
  UpdateVisObj();
}

bool k_VisTab::rightsAllowEdit(bool& signedFile) {
  ZoNoraxMan* norax = Norax(0);
  uint16_t file = currentFileHandle();
  signedFile = norax && file && (norax->GetSecurityStatus(file) & 1);
  return UserLevel >= kLowestEditLevel && (RightsTable & kEditRight) && !signedFile;
}

int32_t k_VisTab::bufferRowOfGridRow(int32_t gridRow) const {
  int32_t wanted = gridRow - 1;  // one header row
  for (int32_t r = 0; r < m_ValidFlags.GetCount(); ++r)
    if (m_ValidFlags.Data()[r] == 1 && wanted-- == 0) return r;
  return -1;
}

void k_VisTab::restoreCell(const TabCellRecord& record) {
  if (!m_pTabelle) return;
  std::string text;
  int32_t row = bufferRowOfGridRow(record.row);
  if (record.column < 0) {  // the number column: segment and point of the row
    if (row >= 0 && row < m_SegmentNumbers.GetCount() && row < m_PointNumbers.GetCount())
      text = std::to_string(m_SegmentNumbers.Data()[row]) + " | " +
             std::to_string(m_PointNumbers.Data()[row]);
    m_pTabelle->TabSetText(0, record.row, text.c_str());
    return;
  }
  for (const ColumnPlace& s : columnsInOrder())
    if (s.gridColumn == record.column && row >= 0) text = valueText(s, row);
  m_pTabelle->TabSetText(record.column, record.row, text.c_str());
}

// A deleted row keeps its place and its number until the sheet is next
// built, so the rows below do not move under the user; its values go.
void k_VisTab::clearDeletedRow(const TabCellRecord& record) {
  int32_t row = bufferRowOfGridRow(record.row);
  if (row >= 0)
    for (int c = 0; c < kMaxColumns; ++c)
      if (row < m_ColumnBuffers[c].GetCount()) m_ColumnBuffers[c].Data()[row] = NoValueDouble;
  if (m_pTabelle)
    for (const ColumnPlace& s : columnsInOrder())
      if (s.gridColumn) m_pTabelle->TabSetText(s.gridColumn, record.row, "");
  restoreCell(record);
}

void k_VisTab::EditCell(const TabCellRecord& record) {
  ZoNoraxMan* norax = Norax(0);
  uint16_t file = currentFileHandle();
  bool signedFile = false;
  if (!rightsAllowEdit(signedFile)) {
    DWORD now = GetTickCount();
    if (now - g_lastDeniedTick < kRefusalQuietMs) return;
    std::string text;
    if (signedFile) text += translated("Signed file") + "!\n";
    text += translated("Edit Value") + " ," + translated("Delete Value") + " ," +
            translated("Delete Row");
    exclamation(text, translated("Access denied"));
    UpdateVisObj();
    g_lastDeniedTick = GetTickCount();
    return;
  }
  if (!norax || !file) return;
  int segment = -1, point = -1;
  if (sscanf(record.rowText, "%i | %i", &segment, &point) != 2 || segment < 1 || point < 1) {
    restoreCell(record);  // no row to write to
    return;
  }
  const long segmentIndex = segment - 1, pointIndex = point - 1;

  if (record.column < 0) {  // the number column: a whole row
    if (record.text[0]) {   // only an empty text deletes; the number stays
      restoreCell(record);
      return;
    }
    ZoChannelId all;
    all.m_nClass = 4;
    all.m_nMask = 0x08;
    bool deleted = false;
    unsigned short* list = norax->OpenChannelList(file, all);
    if (!list) {
      restoreCell(record);
      return;
    }
    if (list[0]) {
      if (uint16_t seg = norax->OpenSegment(file, segmentIndex)) {
        for (unsigned short* h = list; *h; ++h) {
          if (norax->CanLockDataBlock(file, *h, seg) != 1) continue;
          norax->LockDataBlock(file, *h, seg);
          unsigned short type = norax->GetChannelType(file, *h);
          if (type == 1103 || type == 1160)
            deleted |= norax->SetValue(file, *h, seg, pointIndex, &NoValueFloat) != 0;
          norax->SetDirtyFlag(file, 1, 1);
          norax->SetModified(file);
          norax->UnlockDataBlock(file, *h, seg);
        }
        norax->CloseSegment(file, seg);
      }
    }
    norax->CloseChannelList(file, list);
    deleted ? clearDeletedRow(record) : restoreCell(record);
    return;
  }

  std::vector<ColumnPlace> places = columnsInOrder();
  const ColumnPlace* place = nullptr;
  for (const ColumnPlace& s : places)
    if (s.gridColumn == record.column) place = &s;
  if (!place) {  // an empty grid column: nothing to write, nothing to keep
    restoreCell(record);
    return;
  }
  if (place->column->m_bStyleFlag) {  // fixed columns are not edited
    restoreCell(record);
    return;
  }
  float value = NoValueFloat;
  if (record.text[0]) {
    if (!parseNumber(record.text, value)) {
      exclamation(translated("Not a number:") + " " + record.text, translated("Operating Error"));
      restoreCell(record);
      return;
    }
    UnitGetBase(place->column->m_Channel.m_nQuantity, value, &value);
    if (!std::isfinite(value)) {  // beyond the float range in the stored unit
      exclamation(translated("Not a number:") + " " + record.text, translated("Operating Error"));
      restoreCell(record);
      return;
    }
  }
  ZoChannelId id = place->column->m_Channel;
  id.m_nMask = 0x2F;
  uint16_t channel = norax->OpenChannel(file, id);
  if (!channel) {
    delete norax->GetError(0);
    return;
  }
  if (uint16_t seg = norax->OpenSegment(file, segmentIndex)) {
    if (norax->CanLockDataBlock(file, channel, seg) == 1) {
      norax->LockDataBlock(file, channel, seg);
      norax->SetValue(file, channel, seg, pointIndex, &value);
      norax->SetDirtyFlag(file, 1, 1);
      norax->SetModified(file);
      norax->UnlockDataBlock(file, channel, seg);
    }
    norax->CloseSegment(file, seg);
  }
  norax->CloseChannel(file, channel);
}

void k_VisTab::QChannelInfo(const TabCellRecord& record) {
  if (record.column < 1) return;
  for (const ColumnPlace& s : columnsInOrder()) {
    if (s.gridColumn != record.column) continue;
    const ZoChannelId& id = s.column->m_Channel;
    int32_t v = int32_t(strtol(record.text, nullptr, 10));
    if (id.m_nQuantity == 56) {
      handleValue(1406, &v, 4);
      return;
    }
    if (id.m_nQuantity == 52 && id.m_nSubQuantity == 6) {
      handleValue(1411, &v, 4);
      return;
    }
    break;
  }
  exclamation(translated(" Sorry!  No Q-Value selected! "), translated("Operating Error"));
}
