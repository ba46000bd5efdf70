/*
 * Checks, stores and formats a calendar date and time held as a SYSTEMTIME with a validity status.
 * SetDateTime fills both together, key() folds the fields into one sortable number, and Format
 * checks the status before using the locale functions.
 */
#include "mfc/DateTime.h"

COleDateTime COleDateTime::GetCurrentTime() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return COleDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is tested before it indexes days[]. Failure returns 1 and leaves every field zero.
  bool ok = year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
            day <= (month == 2 && !leap ? 28 : days[month - 1]) && hour >= 0 && hour < 24 &&
            minute >= 0 && minute < 60 && second >= 0 && second < 60;
  status_ = ok ? valid : invalid;
  st_ = SYSTEMTIME{};
  if (!ok) return 1;
  st_.wYear = static_cast<WORD>(year);
  st_.wMonth = static_cast<WORD>(month);
  st_.wDay = static_cast<WORD>(day);
  st_.wHour = static_cast<WORD>(hour);
  st_.wMinute = static_cast<WORD>(minute);
  st_.wSecond = static_cast<WORD>(second);
  // Day of week, for the locale functions (Zeller-style, 0 = Sunday).
  int y = year, m = month;
  // January and February count as months 13 and 14 of the previous year. For 1 March 2024, h is
  // 146 % 7 = 6, stored as 5, Friday.
  if (m < 3) {
    m += 12;
    --y;
  }
  int k = y % 100, j = y / 100;
  int h = (day + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  st_.wDayOfWeek = static_cast<WORD>((h + 6) % 7);
  return 0;
}

// Each multiplier exceeds its field's largest value, so keys sort chronologically. They don't
// measure elapsed time: 31 January and 1 February lie two day steps apart.
unsigned long long COleDateTime::key() const {
  return ((((static_cast<unsigned long long>(st_.wYear) * 13 + st_.wMonth) * 32 + st_.wDay) * 24 +
           st_.wHour) *
              60 +
          st_.wMinute) *
             60 +
         st_.wSecond;
}

CString COleDateTime::Format() const {
  if (status_ != valid) return CString("Invalid DateTime");
  char date[128] = {}, time[128] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st_, nullptr, date, sizeof date);
  // Midnight counts as a date without a time.
  if (st_.wHour == 0 && st_.wMinute == 0 && st_.wSecond == 0) return CString(date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st_, nullptr, time, sizeof time);
  return CString(std::string(date) + " " + time);
}
