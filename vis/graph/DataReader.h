// k_DataReader fills the value arrays of a data description from the
// measurement-data library, segment by segment: rows with a "no value" mark or
// outside the limits are dropped, values go to the current unit on request,
// and the description's filter thins the result.
#pragma once

#include "DataDesc.h"
#include "PlotraExport.h"

#include <cstdint>

class PLOTRA_API k_DataReader {
 public:
  // Status values of GetReadStatus.
  static constexpr int32_t NoMeasApp = 2;
  static constexpr int32_t ChannelNotOpened = 3;

  k_DataReader() = default;

  // 0 after construction; a successful read leaves it unchanged.
  int32_t GetReadStatus() const { return m_nStatus; }
  // Values of the last read whose unit conversion failed; they are kept in
  // the base unit rather than holding whatever the units library left.
  int32_t GetUnconvertedCount() const { return m_nUnconverted; }

  // Every channel; only channel 0's flag and limits select rows.
  bool ReadData(k_ZoDataDesc& desc, bool baseUnits);
  // Channel 0 is x, channel 1 is y; both limits select rows.
  bool ReadDataPair(k_ZoDataDescPair& pair, bool baseUnits);

 private:
  bool read(k_ZoDataDesc& desc, bool baseUnits, bool pairRules);

  int32_t m_nStatus = 0;
  int32_t m_nUnconverted = 0;
};
