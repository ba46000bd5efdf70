// Data descriptions: the channels of one measurement application that a
// caller wants as value arrays, with per-channel limits, a segment selection
// and a data-reduction filter. k_ZoDataDescPair has an x channel (0) and a
// y channel (1); the data-selection dialog edits one for its caller.
// This file holds the description itself (construction and assignment).
#pragma once

#include "Mem.h"
#include "PlotraExport.h"

#include <deredi/ZoFilter.h>
#include <norax/ZoChannelId.h>
#include <norax/ZoRange.h>

#include <rw/defs.h>

#include <cstdint>

class RWFile;

// A filter of the base library; destroying it resets it.
class PLOTRA_API k_MyFilter : public ZoFilter {
 public:
  using ZoFilter::ZoFilter;
  ~k_MyFilter() override;
};

class PLOTRA_API k_ZoDataDesc {
 public:
  // "No limit": the largest finite float, negated for a lower limit.
  static constexpr float NoUpperLimit = 3.4028235e38f;
  static constexpr float NoLowerLimit = -3.4028235e38f;

  explicit k_ZoDataDesc(uint16_t channelCount);
  k_ZoDataDesc(const k_ZoDataDesc& other);
  virtual ~k_ZoDataDesc();
  // Copies everything but the channel count (both have the same count).
  k_ZoDataDesc& operator=(const k_ZoDataDesc& other);

  // Stored form (version 101); restoreFrom refuses a record of another channel
  // count or a damaged one and then leaves the description as it was.
  bool saveOn(RWFile& file) const;
  bool restoreFrom(RWFile& file);
  RWspace binaryStoreSize() const;

  uint16_t channelCount;
  uint16_t measApp = 0;
  uint32_t ownerValue = 0;  // the data selection keeps the file index in the caller's handles here
  ZoChannelId* channels;
  ZoRange* range;
  bool* allValues;
  float* minima;
  float* maxima;
  k_MyFilter* filter;
  Mem<float>* values;
};

class PLOTRA_API k_ZoDataDescPair : public k_ZoDataDesc {
 public:
  k_ZoDataDescPair() : k_ZoDataDesc(2) {}
  k_ZoDataDescPair(const k_ZoDataDescPair& other) = default;
  k_ZoDataDescPair& operator=(const k_ZoDataDescPair& other) = default;
  k_ZoDataDescPair& operator=(const k_ZoDataDesc& other) {
    k_ZoDataDesc::operator=(other);
    return *this;
  }
};
