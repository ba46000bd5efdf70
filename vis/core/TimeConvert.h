// k_TimeConvert: seconds to "%02i:%02i:%02i" text.
#pragma once

#include "PlotraExport.h"

#include <cstdint>

class PLOTRA_API k_TimeConvert {
 public:
  k_TimeConvert() = default;
  virtual ~k_TimeConvert() = default;

  void SetSeconds(float seconds) { m_fSeconds = seconds; }
  // Converts the seconds into the buffer; false (buffer untouched) when the
  // text would not fit.
  bool SecondsToString(char* buffer, uint16_t size);
  // The local time of day, same format and fit test.
  bool CurrentTimeString(char* buffer, uint16_t size);
  void GetParts(int32_t& hours, int32_t& minutes, int32_t& seconds) const;

 private:
  float m_fSeconds = 0;
  int32_t m_nHours = 0;
  int32_t m_nMinutes = 0;
  int32_t m_nSeconds = 0;
};
