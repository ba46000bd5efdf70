// The sheet both table benchmark programs use: four float channels of one
// segment, shown with 6 significant digits in floating point.
#pragma once

#include <descriptors/TableDescriptor.h>
#undef GetYValue
#include <norax/ZoChannelId.h>

#include <cstdint>

constexpr uint16_t kBenchQuantities[4] = {7, 4, 17, 14};

inline ZoChannelId BenchChannel(int c) { return ZoChannelId(kBenchQuantities[c], 0, 4); }

inline void BenchDescriptor(k_ZoTabBeschFlop& descriptor) {
  for (int c = 0; c < 4; ++c) {
    k_Column column;
    column.m_Channel = BenchChannel(c);
    column.SetStyle(0, 6, 0, false);
    descriptor.InsertColumn(column);
  }
}
