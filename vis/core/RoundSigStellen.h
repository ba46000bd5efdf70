// RoundSigStellen: a measured value as display text rounded to a number of
// significant digits, in fixed, exponential, integer or time notation. The
// returned texts live in the formatter until its next formatting call.
#pragma once

#include "PlotraExport.h"
#include "TimeConvert.h"

#include <cstdint>

class PLOTRA_API RoundSigStellen {
 public:
  RoundSigStellen(double value, uint16_t digits);
  virtual ~RoundSigStellen();
  RoundSigStellen(const RoundSigStellen&) = delete;
  RoundSigStellen& operator=(const RoundSigStellen&) = delete;

  // Recognises the +INF and -INF patterns (the text becomes "+INF"/"-INF",
  // the value 0) and computes exponent and rounded value.
  void SetValue(double value, uint16_t digits);
  char* GetFloatString(bool localeSeparator);
  char* GetExpString(bool localeSeparator);
  char* GetIntString();
  // Mode 0: the rounded value as seconds, "%02i:%02i:%02i"; any other mode: "".
  char* GetTimeString(int32_t mode);
  double GetRounded() const { return m_dRounded; }
  // Replaces every "." by the first character of the decimal separator.
  char* ConvDecToLocale(char* text);

  int16_t GetExponent() const { return m_nExponent; }

 private:
  void compute();
  int16_t scale() const;
  char* buffer();
  char* result(const char* text);

  uint16_t m_nDigits = 0;
  int16_t m_nExponent = 0;
  double m_dValue = 0;
  double m_dRounded = 0;
  double m_dPlusInf = 0;
  double m_dMinusInf = 0;
  char* m_pszText = nullptr;  // 50 characters, made on first use
  char m_szDecimal[80] = {};
  char m_szFixed[80] = {};
  k_TimeConvert m_Time;
};
