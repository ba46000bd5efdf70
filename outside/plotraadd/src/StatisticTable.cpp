/*
 * Turns stored channel values into count, mean, deviation and extremes, then into text lines.
 * BuildStatisticRows selects channels through ChannelsOf, reads one segment at a time, converts
 * its values to the current unit, and passes them to ComputeStatistic before adding the
 * identifying cells. StatisticLines formats finished rows without reading measurement data again.
 * OfferedChannels shares the same channel filter, so the channels offered and those tabulated
 * follow one rule. When Norax(0) yields no manager, both public readers return an empty list.
 */
#include "StatisticTable.h"

#include <norax/ZoNoraxMan.h>
#include <units/Units.h>

#include <cmath>
#include <cstdio>

StatisticRow ComputeStatistic(const std::vector<double>& values) {
  StatisticRow row;
  double sum = 0;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    // The zero count makes the first finite value seed both extremes; comparing with the initial 0
    // would give {4, 7} a minimum of 0.
    if (row.count == 0 || v < row.minimum) row.minimum = v;
    if (row.count == 0 || v > row.maximum) row.maximum = v;
    sum += v;
    ++row.count;
  }
  if (row.count == 0) return row;
  row.mean = sum / row.count;
  if (row.count > 1) {
    double squares = 0;
    for (double v : values)
      if (std::isfinite(v)) squares += (v - row.mean) * (v - row.mean);
    // The second pass needs the finished mean. For {1, 3, 5} the mean is 3, the squares add up to
    // 8, and 8 / 2 gives a deviation of 2.
    row.deviation = std::sqrt(squares / (row.count - 1));
  }
  return row;
}

namespace {

std::string ChannelText(const ZoChannelId& id) {
  if (id.m_Name.length() != 0) return std::string(id.m_Name.data());
  char text[64];
  std::snprintf(text, sizeof text, "%u/%u/%d", id.m_nQuantity, id.m_nSubQuantity, id.m_nIndex);
  return text;
}

std::string UnitText(uint16_t quantity) {
  double probe = 0;
  // The converted probe is discarded; only the result matters, as it tells whether the quantity
  // has a current unit.
  if (!UnitGetCurrent(quantity, probe, &probe)) return "";
  const char* text = UnitGetUnitTextEx(quantity);
  return text ? text : "";
}

std::vector<uint16_t> ChannelsOf(ZoNoraxMan* norax, uint16_t app,
                                 const std::vector<ZoChannelId>& wanted) {
  std::vector<uint16_t> channels;
  long count = norax->GetChannelCount(app);
  for (long handle = 1; handle <= count; ++handle) {
    ZoChannelId id;
    if (!norax->GetChannelId(app, static_cast<uint16_t>(handle), id)) continue;
    if (norax->GetChannelType(app, static_cast<uint16_t>(handle)) != 1103) continue;
    // An empty wish list accepts the channel at once; otherwise one matching entry is enough.
    bool take = wanted.empty();
    for (const ZoChannelId& w : wanted) take = take || w.Matches(id);
    if (take) channels.push_back(static_cast<uint16_t>(handle));
  }
  return channels;
}

}  // namespace

std::vector<StatisticRow> BuildStatisticRows(const std::vector<uint16_t>& apps,
                                             const std::vector<ZoChannelId>& wanted) {
  std::vector<StatisticRow> rows;
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return rows;
  for (uint16_t app : apps) {
    long segments = norax->GetSegmentCount(app);
    for (uint16_t channel : ChannelsOf(norax, app, wanted)) {
      ZoChannelId id;
      norax->GetChannelId(app, channel, id);
      for (long segment = 0; segment < segments; ++segment) {
        uint16_t segmentHandle = norax->OpenSegment(app, segment);
        // A segment that cannot be opened gets no row, while an opened one without finite values
        // still gets a row with count 0.
        if (!segmentHandle) continue;
        std::vector<double> values;
        long n = norax->GetDataCount(app, channel, segmentHandle);
        for (long i = 0; i < n; ++i) {
          double v = norax->GetValue(app, channel, segmentHandle, i);
          // Conversion must come before the statistics, because units with an offset change the
          // mean and extremes by more than a factor.
          if (std::isfinite(v)) UnitGetCurrent(id.m_nQuantity, v, &v);  // unknown: kept
          values.push_back(v);
        }
        norax->CloseSegment(app, segmentHandle);
        StatisticRow row = ComputeStatistic(values);
        row.app = app;
        row.channel = ChannelText(id);
        row.unit = UnitText(id.m_nQuantity);
        row.segment = segment + 1;
        rows.push_back(row);
      }
    }
  }
  return rows;
}

std::vector<ZoChannelId> OfferedChannels(const std::vector<uint16_t>& apps) {
  std::vector<ZoChannelId> offered;
  ZoNoraxMan* norax = Norax(0);
  if (!norax) return offered;
  for (uint16_t app : apps)
    for (uint16_t channel : ChannelsOf(norax, app, {})) {
      ZoChannelId id;
      if (!norax->GetChannelId(app, channel, id)) continue;
      id.m_nMask = 0x2F;  // index, quantity, sub-quantity, class and qualifier
      if (id.m_Name.length() != 0) id.m_nMask |= 0x10;
      bool known = false;
      // The comparison runs across all applications, so a channel found in two of them is offered
      // once, at its first place.
      for (const ZoChannelId& o : offered) known = known || o.Matches(id);
      if (!known) offered.push_back(id);
    }
  return offered;
}

std::string ChannelLabel(const ZoChannelId& id) {
  std::string unit = UnitText(id.m_nQuantity);
  return ChannelText(id) + (unit.empty() ? "" : " [" + unit + "]");
}

std::vector<std::string> StatisticLines(const std::vector<StatisticRow>& rows,
                                        const std::string& separator) {
  const std::string& s = separator;
  std::vector<std::string> lines;
  lines.push_back("Data" + s + "Channel" + s + "Unit" + s + "Segment" + s + "Count" + s + "Mean" +
                  s + "Std. deviation" + s + "Minimum" + s + "Maximum");
  for (const StatisticRow& row : rows) {
    char numbers[200];
    if (row.count > 0) {
      // Six cells need five separators here and in the blank branch, which keeps both kinds of row
      // at the heading's nine columns. %.6g rounds to six significant digits, so 12.909944 becomes
      // 12.9099.
      std::snprintf(numbers, sizeof numbers, "%ld%s%ld%s%.6g%s%.6g%s%.6g%s%.6g", row.segment,
                    s.c_str(), row.count, s.c_str(), row.mean, s.c_str(), row.deviation, s.c_str(),
                    row.minimum, s.c_str(), row.maximum);
    } else {
      // No values have no mean, spread or extremes: those cells stay blank,
      // as a table cell without value is written.
      std::snprintf(numbers, sizeof numbers, "%ld%s0%s %s %s %s ", row.segment, s.c_str(),
                    s.c_str(), s.c_str(), s.c_str(), s.c_str());
    }
    lines.push_back(std::to_string(row.app) + s + row.channel + s + row.unit + s + numbers);
  }
  return lines;
}
