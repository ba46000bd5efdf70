// The statistics of measurement data: per application, channel and segment
// the count, mean, standard deviation, minimum and maximum of the values, in
// the current unit of the channel's quantity (the units library's choice).
#pragma once

#include <norax/ZoChannelId.h>

#include <cstdint>
#include <string>
#include <vector>

struct StatisticRow {
  uint16_t app = 0;
  std::string channel;  // "quantity/sub-quantity/index" or the channel's name
  std::string unit;     // the current unit; empty when the quantity has none or is unknown
  long segment = 0;     // 1-based
  long count = 0;
  double mean = 0, deviation = 0, minimum = 0, maximum = 0;
};

// The plain numbers of one run of values (sample standard deviation, 0 for
// fewer than two values). Values that are not numbers are skipped.
StatisticRow ComputeStatistic(const std::vector<double>& values);

// Rows for every application, every wanted channel and every segment.
// With no wanted channel every channel of the application counts. Values are
// converted from the stored base unit to the current unit first; a quantity
// the units library does not know keeps its stored values.
std::vector<StatisticRow> BuildStatisticRows(const std::vector<uint16_t>& apps,
                                             const std::vector<ZoChannelId>& wanted);

// Every float channel of the applications, each identity once, in the order
// met; the identities match exactly what they were read from.
std::vector<ZoChannelId> OfferedChannels(const std::vector<uint16_t>& apps);
// A channel as the layout lists it: its name or numbers and its unit.
std::string ChannelLabel(const ZoChannelId& id);

// The table as lines joined with `separator`: a heading line, then one line
// per row. A row without values has a blank for each of its four figures.
std::vector<std::string> StatisticLines(const std::vector<StatisticRow>& rows,
                                        const std::string& separator);
