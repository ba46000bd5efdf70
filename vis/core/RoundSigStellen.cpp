/*
 * Rounds a double to a number of significant digits and writes it as text. SetValue and the
 * constructor store the value and run compute, which sets the decimal exponent and the rounded
 * value; the text methods then format that result, taking their decimals from scale() or the digit
 * count. An infinity seen by SetValue is kept as ready text in m_szFixed, which the text methods
 * return first.
 */
#include "RoundSigStellen.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int kTextSize = 50;

}  // namespace

RoundSigStellen::RoundSigStellen(double value, uint16_t digits) {
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, m_szDecimal, sizeof m_szDecimal) == 0)
    m_szDecimal[0] = '\0';
  // The patterns of "+INF" and "-INF" as the runtime's conversion gives them.
  m_dPlusInf = std::numeric_limits<double>::infinity();
  m_dMinusInf = -std::numeric_limits<double>::infinity();
  m_dValue = value;
  m_nDigits = digits;
  compute();
}

RoundSigStellen::~RoundSigStellen() { delete[] m_pszText; }

void RoundSigStellen::SetValue(double value, uint16_t digits) {
  m_szFixed[0] = '\0';
  // The bit patterns are compared, so a NaN matches neither; the value becomes 0 so that compute
  // takes no logarithm of an infinity.
  if (memcmp(&value, &m_dPlusInf, sizeof value) == 0) {
    strcpy(m_szFixed, "+INF");
    value = 0;
  } else if (memcmp(&value, &m_dMinusInf, sizeof value) == 0) {
    strcpy(m_szFixed, "-INF");
    value = 0;
  }
  m_dValue = value;
  m_nDigits = digits;
  compute();
}

void RoundSigStellen::compute() {
  if (m_dValue != 0 && !std::isnan(m_dValue))
    m_nExponent = int16_t(int(std::log10(std::fabs(m_dValue))));  // toward zero
  else
    m_nExponent = 0;
  if (m_nDigits == 0) {
    m_dRounded = 0;
    return;
  }
  double factor = std::pow(10.0, scale());
  // The addend lies just below one half, so an exact half goes down: 2.5 with one digit gives 2,
  // while 2.51 gives 3.
  m_dRounded = std::floor(m_dValue * factor + 0.4999999) / factor;
}

// Decimals to keep; negative means rounding left of the point. 1234.5 with 3 digits has exponent 3
// and scale -1: floor(123.45 + 0.4999999) / 0.1 gives 1230. 0.0512 has exponent -1 and scale 4.
int16_t RoundSigStellen::scale() const {
  return m_nExponent >= 0 ? int16_t(m_nDigits - (m_nExponent + 1))
                          : int16_t(m_nDigits - m_nExponent);
}

char* RoundSigStellen::buffer() {
  if (!m_pszText) m_pszText = new char[kTextSize];
  m_pszText[0] = '\0';
  return m_pszText;
}

char* RoundSigStellen::GetFloatString(bool localeSeparator) {
  if (m_szFixed[0]) return m_szFixed;
  int decimals = scale();
  if (decimals < 0 || m_dRounded == 0 || std::isnan(m_dRounded)) decimals = 0;
  char* text = buffer();
  snprintf(text, kTextSize, "%.*f", decimals, m_dRounded);
  return localeSeparator ? ConvDecToLocale(text) : text;
}

char* RoundSigStellen::GetExpString(bool localeSeparator) {
  if (m_szFixed[0]) return m_szFixed;
  int decimals = int(m_nDigits) - 1;
  if (decimals < 0 || m_dRounded == 0 || std::isnan(m_dRounded)) decimals = 0;
  char* text = buffer();
  snprintf(text, kTextSize, "%.*e", decimals, m_dRounded);
  return localeSeparator ? ConvDecToLocale(text) : text;
}

char* RoundSigStellen::GetIntString() {
  if (m_szFixed[0]) return m_szFixed;
  char* text = buffer();
  snprintf(text, kTextSize, "%.0f", m_dRounded);
  return text;
}

char* RoundSigStellen::GetTimeString(int32_t mode) {
  if (m_szFixed[0]) return m_szFixed;
  char* text = buffer();
  if (mode == 0) {
    m_Time.SetSeconds(float(m_dRounded));
    m_Time.SecondsToString(text, kTextSize);
  }
  return text;
}

char* RoundSigStellen::ConvDecToLocale(char* text) {
  if (!text) return text;
  char separator = m_szDecimal[0];
  if (!separator) return text;
  for (char* p = text; *p; ++p)
    if (*p == '.') *p = separator;
  return text;
}
