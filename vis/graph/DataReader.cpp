/*
 * Opens one library handle per channel, walks the segments one at a time and appends the rows that
 * pass to the value arrays. A row is kept or dropped for all channels together, so before thinning
 * an index means the same row in each array. Limits are tested on the library's own values, ahead
 * of any unit conversion. Thinning comes last, on the complete arrays, after the handles are
 * closed.
 */
#include "DataReader.h"

#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Mask of the fields a read matches its channels by: quantity, sub-quantity,
// class and qualifier byte.
constexpr uint16_t kReadMask = 46;

// Both ends count as inside; a NaN is outside, since comparisons with it fail.
bool Within(double v, float lo, float hi) { return v >= lo && v <= hi; }

}  // namespace

bool k_DataReader::ReadData(k_ZoDataDesc& desc, bool baseUnits) {
  return read(desc, baseUnits, false);
}

bool k_DataReader::ReadDataPair(k_ZoDataDescPair& pair, bool baseUnits) {
  return read(pair, baseUnits, true);
}

bool k_DataReader::read(k_ZoDataDesc& desc, bool baseUnits, bool pairRules) {
  ZoNoraxMan* norax = Norax(0);
  const int n = desc.channelCount;
  if (desc.measApp == 0 || !norax) {
    m_nStatus = NoMeasApp;
    return false;
  }
  if (n == 0) return true;
  m_nUnconverted = 0;

  std::vector<uint16_t> handles;
  handles.reserve(n);
  for (int c = 0; c < n; ++c) {
    // The mask is written into the caller's own channel ids and stays there after the read.
    desc.channels[c].m_nMask = kReadMask;
    uint16_t h = norax->OpenChannel(desc.measApp, desc.channels[c]);
    if (h == 0) {
      // The error object is ours to free. The handles opened so far are closed here because this
      // return does not reach the common close below.
      delete norax->GetError(0);
      for (uint16_t open : handles) norax->CloseChannel(desc.measApp, open);
      m_nStatus = ChannelNotOpened;
      return false;
    }
    handles.push_back(h);
  }

  // Segments at 1024 and beyond cannot be named in a range and are not read.
  ZoRange work;
  work.LeaveOutAll();
  const long segments = std::min<long>(norax->GetSegmentCount(desc.measApp), ZoRange::MaskSegments);
  int32_t rows = 0;
  std::vector<std::unique_ptr<ZoDataBlockBase>> blocks(n);
  std::vector<double> row(n);
  for (long s = 0; s < segments; ++s) {
    // The work range names at most this one segment, which is taken out again at the end of the
    // pass. A description without a range selects every segment.
    if (!desc.range || desc.range->IsSelected(int(s))) work.Select(int(s));
    bool complete = true;
    long count = 0;
    for (int c = 0; c < n; ++c) {
      blocks[c].reset(norax->GetData(desc.measApp, handles[c], work));
      if (!blocks[c]) {
        complete = false;
        break;
      }
      long entries = long(blocks[c]->GetEntryCount());
      // The shortest channel sets the row count: 100 and 98 entries give 98 rows.
      count = c == 0 ? entries : std::min(count, entries);
    }
    if (complete && count > 0) {
      // Sized as if each row passed and trimmed after the loop: 100 rows so far and 50 new ones
      // make 150; if 30 are kept, the arrays end at 130.
      for (int c = 0; c < n; ++c) desc.values[c].Resize(rows + int32_t(count));
      int32_t taken = 0;
      for (long r = 0; r < count; ++r) {
        bool keep = true;
        for (int c = 0; c < n && keep; ++c) {
          row[c] = blocks[c]->GetEntryValue(r);
          keep = !ZoIsNoValueDouble(&row[c]);
        }
        if (!keep) continue;
        if (!pairRules) {
          keep = desc.allValues[0] || Within(row[0], desc.minima[0], desc.maxima[0]);
        } else {
          keep = (desc.allValues[0] || Within(row[0], desc.minima[0], desc.maxima[0])) &&
                 (desc.allValues[1] || Within(row[1], desc.minima[1], desc.maxima[1]));
        }
        if (!keep) continue;
        for (int c = 0; c < n; ++c) {
          float value = float(row[c]);
          if (!baseUnits) {
            float converted = value;
            if (UnitGetCurrent(desc.channels[c].m_nQuantity, value, &converted))
              value = converted;
            else
              ++m_nUnconverted;
          }
          desc.values[c][rows + taken] = value;
        }
        ++taken;
      }
      rows += taken;
      for (int c = 0; c < n; ++c) desc.values[c].Resize(rows);
    }
    for (auto& block : blocks) block.reset();
    work.LeaveOut(int(s));
  }
  for (uint16_t h : handles) norax->CloseChannel(desc.measApp, h);

  k_MyFilter* filter = desc.filter;
  if (filter && filter->GetMode() != 0 && filter->GetStep() > 1) {
    if (!pairRules) {
      // Taken before the loop because its first pass may shrink channel 0, while the other
      // channels must still be filtered from the full length.
      const int m = desc.values[0].GetCount();
      for (int c = 0; c < n; ++c) {
        int kept = std::min(m, desc.values[c].GetCount());
        if (filter->Filter(desc.values[c].Data(), kept)) desc.values[c].Resize(kept);
      }
      filter->Reset();
    } else {
      const int m = std::min(desc.values[0].GetCount(), desc.values[1].GetCount());
      int keptX = m, keptY = m;
      filter->Filter(desc.values[0].Data(), keptX);
      filter->Filter(desc.values[1].Data(), keptY);
      filter->Reset();
      desc.values[0].Resize(keptY);
      desc.values[1].Resize(keptY);
    }
  }
  return true;
}
