/*
 * Allocates, copies and frees a description's arrays, which the object owns and which have
 * channelCount entries each, all set at construction and never resized.
 */
#include "DataDesc.h"

k_MyFilter::~k_MyFilter() { Reset(); }

k_ZoDataDesc::k_ZoDataDesc(uint16_t count)
    : channelCount(count),
      channels(new ZoChannelId[count]),
      range(new ZoRange),
      allValues(new bool[count]),
      minima(new float[count]),
      maxima(new float[count]),
      filter(new k_MyFilter(ZoFilterNone, 1, 1)),
      values(new Mem<float>[count]) {
  for (uint16_t i = 0; i < count; ++i) {
    allValues[i] = true;
    minima[i] = NoLowerLimit;
    maxima[i] = NoUpperLimit;
  }
}

// The delegated constructor allocates everything first, because the assignment only writes into
// arrays that already exist.
k_ZoDataDesc::k_ZoDataDesc(const k_ZoDataDesc& other) : k_ZoDataDesc(other.channelCount) {
  *this = other;
}

k_ZoDataDesc::~k_ZoDataDesc() {
  delete[] channels;
  delete range;
  delete[] allValues;
  delete[] minima;
  delete[] maxima;
  delete filter;
  delete[] values;
}

k_ZoDataDesc& k_ZoDataDesc::operator=(const k_ZoDataDesc& other) {
  if (this == &other) return *this;
  measApp = other.measApp;
  ownerValue = other.ownerValue;
  // Only the indexes both sides have are copied: from 3 channels into 2, entries 0 and 1 are taken
  // and the third is dropped.
  uint16_t n = channelCount < other.channelCount ? channelCount : other.channelCount;
  for (uint16_t i = 0; i < n; ++i) {
    channels[i] = other.channels[i];
    values[i] = other.values[i];
    allValues[i] = other.allValues[i];
    minima[i] = other.minima[i];
    maxima[i] = other.maxima[i];
  }
  *range = *other.range;
  *static_cast<ZoFilter*>(filter) = *other.filter;
  return *this;
}
