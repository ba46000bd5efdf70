// Reading the channels of one data file into the view's buffers, segment by
// segment, rows aligned by point index, values in display units. A refresh
// reads only what the file gained since the last call; every column goes on
// from its own position, so points that reach a shorter column later fill the
// rows that waited for them.
#include "VisTab.h"

#include "ChannelValues.h"
#include "LibrarySettings.h"
#include "Tabelle.h"

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <norax/ZoNoraxMan.h>
#include <norax/ZoRange.h>
#include <units/Units.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kTimeFormat = 5;

bool isNoValue(double value) {
  return memcmp(&value, &NoValueDouble, sizeof value) == 0 ||
         memcmp(&value, &NoValueDoubleNeg, sizeof value) == 0;
}

ZoChannelId channelOf(const k_Column& column) {
  ZoChannelId id;
  const ZoChannelId& c = column.m_Channel;
  id.m_nIndex = c.m_nIndex;
  id.m_nQuantity = c.m_nQuantity;
  id.m_nSubQuantity = c.m_nSubQuantity;
  id.m_nQualifier = c.m_nQualifier;
  id.m_nClass = c.m_nClass;
  id.m_nMask = 0x0E;
  if (c.m_nQualifier != 0) id.m_nMask |= 0x20;
  if (c.m_nIndex > 0) id.m_nMask |= 0x01;
  return id;
}

// One column's channel over one segment's range, open until its values are
// copied.
struct ColumnRead {
  uint16_t channel = 0;
  std::unique_ptr<ChannelValues> values;

  uint32_t Count() const { return values ? values->Count() : 0; }
  void Finish(ZoNoraxMan& norax, uint16_t file) {
    if (channel) norax.CloseChannel(file, channel);
    channel = 0;
    values.reset();
  }
};

}  // namespace

bool k_VisTab::ReadChannels(uint16_t file) {
  AcquireSRWLockExclusive(&m_BuffersLock);
  readChannels(file);
  updateShownRows();
  ReleaseSRWLockExclusive(&m_BuffersLock);
  // A grid that drew meanwhile, or that another thread's read changed under
  // it, draws again.
  HWND grid =
      m_pTabelle && m_pTabelle->GridHandle() ? GetWindowHandle(m_pTabelle->GridHandle()) : nullptr;
  if ((m_bPaintSkipped.exchange(false) ||
       (grid && GetWindowThreadProcessId(grid, nullptr) != GetCurrentThreadId())) &&
      grid)
    InvalidateRect(grid, nullptr, FALSE);
  return true;
}

void k_VisTab::updateShownRows() {
  const int32_t n = m_ValidFlags.GetCount();
  if (m_nValidRows == n) {
    m_bAllShown = true;
    m_ShownRows.clear();
    return;
  }
  // Rows below the first one the read changed keep their place.
  int32_t from = m_bAllShown ? 0 : std::clamp(m_nFirstChangedRow, 0, n);
  m_bAllShown = false;
  m_ShownRows.erase(std::lower_bound(m_ShownRows.begin(), m_ShownRows.end(), from),
                    m_ShownRows.end());
  const int* flags = m_ValidFlags.Data();
  for (int32_t r = from; r < n; ++r)
    if (flags[r] == 1) m_ShownRows.push_back(r);
}

int32_t k_VisTab::bufferRowOfShownRow(int32_t shownRow) const {
  if (shownRow < 0) return -1;
  if (m_bAllShown) return shownRow < m_ValidFlags.GetCount() ? shownRow : -1;
  return size_t(shownRow) < m_ShownRows.size() ? m_ShownRows[size_t(shownRow)] : -1;
}

bool k_VisTab::GridValues::TabValue(int key, int32_t shownRow, double& value) {
  if (key < 0 || key >= kMaxColumns) return false;
  // A paint while the buffers are being read again draws after the read.
  if (!TryAcquireSRWLockShared(&view->m_BuffersLock)) {
    view->m_bPaintSkipped = true;
    return false;
  }
  const Mem<double>& buffer = view->m_ColumnBuffers[key];
  int32_t row = view->bufferRowOfShownRow(shownRow);
  bool found = row >= 0 && row < buffer.GetCount();
  if (found) value = buffer.Data()[row];
  ReleaseSRWLockShared(&view->m_BuffersLock);
  return found && !isNoValue(value);
}

bool k_VisTab::GridValues::TabNumbers(int32_t shownRow, int& segment, int& point) {
  if (!TryAcquireSRWLockShared(&view->m_BuffersLock)) {
    view->m_bPaintSkipped = true;
    return false;
  }
  int32_t row = view->bufferRowOfShownRow(shownRow);
  bool found =
      row >= 0 && row < view->m_SegmentNumbers.GetCount() && row < view->m_PointNumbers.GetCount();
  if (found) {
    segment = view->m_SegmentNumbers.Data()[row];
    point = view->m_PointNumbers.Data()[row];
  }
  ReleaseSRWLockShared(&view->m_BuffersLock);
  return found;
}

bool k_VisTab::readChannels(uint16_t file) {
  ZoNoraxMan* norax = Norax(0);
  const int columns = std::min<int>(int(m_pTabData->m_Columns.entries()), kMaxColumns);
  const uint32_t s0 = m_nLastSegment, p0 = m_nPointsInLastSegment;
  m_nFirstChangedRow = int32_t(m_nRowsHeld);
  // After a reset every buffer counts as empty until this read writes it.
  const bool rereading = m_bRereading;
  m_bRereading = false;
  std::vector<char> stale(kMaxColumns, rereading);  // chars: columns are read side by side
  if (rereading)
    for (int c = columns; c < kMaxColumns; ++c) m_ColumnBuffers[c].Free();
  auto dropStale = [&] {
    for (int c = 0; c < columns; ++c)
      if (stale[size_t(c)]) m_ColumnBuffers[c].Free();
    if (rereading) {
      m_SegmentNumbers.Resize(int32_t(m_nRowsHeld));
      m_PointNumbers.Resize(int32_t(m_nRowsHeld));
      m_ValidFlags.Resize(int32_t(m_nRowsHeld));
    }
  };
  if (!norax || !file) {
    for (int c = 0; c < columns; ++c) m_ColumnBuffers[c].Free();
    m_nLastSegment = m_nPointsInLastSegment = 0;
    dropStale();
    return true;
  }
  const k_FileDef& fileDef =
      m_pTabData->m_FileDefs[std::min<int>(m_nCurrentFile, kFileDefCount - 1)];
  const long n = norax->GetSegmentCount(file);
  uint32_t R = m_nRowsHeld;  // rows held before the segment being read
  uint32_t lastSegmentRows = p0;
  bool firstColumnChecked = false;

  for (long s = long(s0); s < norax->GetSegmentCount(file); ++s) {
    const bool continuing = uint32_t(s) == s0;
    const uint32_t held = continuing ? p0 : 0;  // rows of this segment already held
    const uint32_t base = R - held;             // row of the segment's first point
    std::vector<ColumnRead> reads(static_cast<size_t>(columns));
    std::vector<uint32_t> from(static_cast<size_t>(columns), 0);
    uint32_t segmentRows = held;
    for (int c = 0; c < columns; ++c) {
      const k_Column& column = m_pTabData->m_Columns[size_t(c)];
      uint16_t channel = norax->OpenChannel(file, channelOf(column));
      if (channel == 0) {
        delete norax->GetError(0);
        m_ColumnBuffers[c].Free();
        continue;
      }
      // Only product 2 looks for a file that lost points; the count of the
      // last segment is asked for, not its values, so that a refresh of a
      // long file costs what it adds.
      if (!firstColumnChecked && !m_bDataShrank && n != 0 && ProductId == 2) {
        firstColumnChecked = true;
        if (long(s0) > n - 1) {
          m_bDataShrank = true;
        } else if (long(s0) == n - 1) {
          long count = 0;
          if (uint16_t seg = norax->OpenSegment(file, long(s0))) {
            count = norax->GetDataCount(file, channel, seg);
            norax->CloseSegment(file, seg);
          }
          if (count < long(p0)) m_bDataShrank = true;
        }
      }
      from[size_t(c)] = continuing ? std::min(m_ColumnPoints[c], held) : 0;
      if (m_ColumnBuffers[c].GetCount() < int32_t(base + from[size_t(c)]))
        from[size_t(c)] = 0;  // the buffer was emptied: read the segment again
      ZoRange range;
      range.LeaveOutAll();
      if (!fileDef.m_Range.IsLeftOut(int(s))) range.Select(int(s));
      range.SetStart(int32_t(s), int32_t(from[size_t(c)]));
      ColumnRead& read = reads[size_t(c)];
      read.channel = channel;
      read.values = std::make_unique<ChannelValues>(*norax, file, channel, range);
      segmentRows = std::max(segmentRows, from[size_t(c)] + read.Count());
    }
    const uint32_t end = base + segmentRows;  // rows held after this segment

    // One column of this segment into its buffer; the first row it changed,
    // or R when it changed none.
    auto fillColumn = [&](int c) -> uint32_t {
      ColumnRead& read = reads[size_t(c)];
      Mem<double>& buffer = m_ColumnBuffers[c];
      const bool wasStale = stale[size_t(c)];
      stale[size_t(c)] = false;
      const bool hasValues = read.Count() > 0;
      if (wasStale && !hasValues) buffer.Free();
      const uint32_t old = wasStale ? 0 : uint32_t(std::max(buffer.GetCount(), 0));
      if ((!hasValues && buffer.GetCount() == 0) || buffer.Resize(int32_t(end)) != int32_t(end)) {
        read.Finish(*norax, file);
        return R;
      }
      double* values = buffer.Data();
      const uint32_t first = base + from[size_t(c)];
      const uint32_t count = read.values->CopyTo(values + first, read.Count());
      read.Finish(*norax, file);
      // Rows this column has no value for.
      for (uint32_t r = old; r < std::min(first, end); ++r) values[r] = NoValueDouble;
      for (uint32_t r = first + count; r < end; ++r) values[r] = NoValueDouble;
      if (!count) return R;
      const k_Column& column = m_pTabData->m_Columns[size_t(c)];
      // Converted a run at a time (one unit lookup per run, while the run
      // is in the cache); no-value patterns stay as read.
      if (column.m_nStyleValue2 != kTimeFormat) {
        constexpr uint32_t kRun = 2048;
        std::vector<std::pair<uint32_t, double>> noValues;
        for (uint32_t at = 0; at < count; at += kRun) {
          const uint32_t n = std::min(kRun, count - at);
          double* into = values + first + at;
          noValues.clear();
          for (uint32_t i = 0; i < n; ++i)
            if (isNoValue(into[i])) noValues.push_back({i, into[i]});
          UnitGetCurrent(column.m_Channel.m_nQuantity, into, into, int(n));
          for (const auto& [i, v] : noValues) into[i] = v;
        }
      }
      m_ColumnPoints[c] = from[size_t(c)] + count;
      return first;
    };
    // The columns of a long segment are filled side by side, while this
    // thread numbers the rows: what they cost is mostly the first touch of
    // fresh memory, which threads share out.
    constexpr uint32_t kSideBySideRows = 65536;
    std::vector<uint32_t> firstChanged(size_t(columns), R);
    std::vector<std::thread> helpers;
    int inlineFrom = 0;
    if (columns > 1 && end - R >= kSideBySideRows) {
      inlineFrom = columns;
      for (int c = 0; c < columns; ++c) {
        try {
          helpers.emplace_back([&, c] { firstChanged[size_t(c)] = fillColumn(c); });
        } catch (...) {  // no thread: this one and the rest are read here
          inlineFrom = c;
          break;
        }
      }
    }
    m_SegmentNumbers.Resize(int32_t(end));
    m_PointNumbers.Resize(int32_t(end));
    m_ValidFlags.Resize(int32_t(end));
    for (uint32_t r = R; r < end; ++r) {
      m_SegmentNumbers.Data()[r] = int(s) + 1;
      m_PointNumbers.Data()[r] = int(r - base) + 1;
      m_ValidFlags.Data()[r] = 0;
    }
    for (int c = inlineFrom; c < columns; ++c) firstChanged[size_t(c)] = fillColumn(c);
    for (std::thread& helper : helpers) helper.join();
    uint32_t changedFrom = R;
    for (uint32_t first : firstChanged) changedFrom = std::min(changedFrom, first);

    // Per-segment filter over every point of the segment held now.
    const auto& filters = fileDef.m_SegFilters;
    if (long(filters.entries()) > s) {
      ZoFilter filter = filters[size_t(s)].m_Filter;
      if (filter.GetMode() != 0 && filter.GetStep() > 1 && segmentRows > 0) {
        for (int c = 0; c < columns; ++c) {
          Mem<double>& buffer = m_ColumnBuffers[c];
          if (buffer.GetCount() < int32_t(segmentRows)) continue;
          long q = long(segmentRows);
          filter.Filter(buffer.Data() + (buffer.GetCount() - q), q);
          filter.Reset();
        }
        changedFrom = std::min(changedFrom, base);
      }
    }

    // Valid flags of every row whose values may have changed.
    for (uint32_t r = changedFrom; r < end; ++r) {
      int flag = 0;
      for (int c = 0; c < columns && !flag; ++c)
        if (int32_t(r) < m_ColumnBuffers[c].GetCount() && !isNoValue(m_ColumnBuffers[c].Data()[r]))
          flag = 1;
      int& current = m_ValidFlags.Data()[r];
      if (r < R) m_nValidRows -= current;
      current = flag;
      m_nValidRows += flag;
    }
    m_nFirstChangedRow = std::min<int32_t>(m_nFirstChangedRow, int32_t(changedFrom));
    R = end;
    lastSegmentRows = segmentRows;
    if (long(s) + 1 < norax->GetSegmentCount(file))
      for (int c = 0; c < columns; ++c) m_ColumnPoints[c] = 0;
  }

  m_nRowsHeld = R;
  dropStale();
  long segments = norax->GetSegmentCount(file);
  if (segments <= 0) {
    m_nLastSegment = 0;
    m_nPointsInLastSegment = 0;
  } else if (uint32_t(segments - 1) == s0) {
    m_nPointsInLastSegment = lastSegmentRows;
  } else if (long(s0) < segments) {
    m_nLastSegment = uint32_t(segments - 1);
    m_nPointsInLastSegment = lastSegmentRows;
  }
  return true;
}
