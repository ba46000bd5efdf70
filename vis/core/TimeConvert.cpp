/*
 * Splits a second count or the local clock into hours, minutes and seconds and formats them;
 * GetParts returns the parts of whichever conversion ran last.
 */
#include "TimeConvert.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool copyIfFits(const char* text, char* buffer, uint16_t size) {
  size_t length = strlen(text);
  // The terminator needs room too: "01:02:05" has 8 characters, so size must be at least 9.
  if (!buffer || length >= size) return false;
  memcpy(buffer, text, length + 1);
  return true;
}

}  // namespace

bool k_TimeConvert::SecondsToString(char* buffer, uint16_t size) {
  float s = m_fSeconds;
  // 3725.9 gives 1 hour, leaving 125.9, then 2 minutes, leaving 5.9: "01:02:05".
  m_nHours = int32_t(std::floor(s * (1.0f / 3600.0f)));
  if (m_nHours > 0) s = s - float(m_nHours) * 3600.0f;
  m_nMinutes = int32_t(std::floor(s * (1.0f / 60.0f)));
  if (m_nMinutes > 0) s = s - float(m_nMinutes) * 60.0f;
  m_nSeconds = int32_t(s);  // toward zero
  char text[64];
  snprintf(text, sizeof text, "%02i:%02i:%02i", m_nHours, m_nMinutes, m_nSeconds);
  return copyIfFits(text, buffer, size);
}

bool k_TimeConvert::CurrentTimeString(char* buffer, uint16_t size) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  // Overwrites the stored parts even if the text then doesn't fit; m_fSeconds stays as set.
  m_nHours = t.wHour;
  m_nMinutes = t.wMinute;
  m_nSeconds = t.wSecond;
  char text[64];
  snprintf(text, sizeof text, "%02i:%02i:%02i", m_nHours, m_nMinutes, m_nSeconds);
  return copyIfFits(text, buffer, size);
}

void k_TimeConvert::GetParts(int32_t& hours, int32_t& minutes, int32_t& seconds) const {
  hours = m_nHours;
  minutes = m_nMinutes;
  seconds = m_nSeconds;
}
