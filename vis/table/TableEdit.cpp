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
#include <cerrno>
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

// The whole text as a number, a decimal comma taken as the point; false when
// anything but blanks follows the number.
bool parseNumber(const char* text, float& value) {
  std::string s = text;
  size_t comma = s.find(',');
  if (comma != std::string::npos) s[comma] = '.';
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  double d = strtod(begin, &end);
  if (end == begin || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  value = float(d);
  return true;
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
  if (!m_pTabelle || record.column < 0) return;
  std::string text;
  int32_t row = bufferRowOfGridRow(record.row);
  for (const ColumnPlace& s : columnsInOrder())
    if (s.gridColumn == record.column && row >= 0) text = valueText(s, row);
  m_pTabelle->TabSetText(record.column, record.row, text.c_str());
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
    if (record.text[0]) return;
    ZoChannelId all;
    all.m_nClass = 4;
    all.m_nMask = 0x08;
    unsigned short* list = norax->OpenChannelList(file, all);
    if (!list) return;
    if (list[0]) {
      if (uint16_t seg = norax->OpenSegment(file, segmentIndex)) {
        for (unsigned short* h = list; *h; ++h) {
          if (norax->CanLockDataBlock(file, *h, seg) != 1) continue;
          norax->LockDataBlock(file, *h, seg);
          unsigned short type = norax->GetChannelType(file, *h);
          if (type == 1103 || type == 1160)
            norax->SetValue(file, *h, seg, pointIndex, &NoValueFloat);
          norax->SetDirtyFlag(file, 1, 1);
          norax->SetModified(file);
          norax->UnlockDataBlock(file, *h, seg);
        }
        norax->CloseSegment(file, seg);
      }
    }
    norax->CloseChannelList(file, list);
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
