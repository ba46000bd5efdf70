#pragma once
// Date and time value with second resolution, and its text in the user's locale.
#include <windows.h>

#include "mfc/CString.h"

class COleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1 };
  COleDateTime() = default;
  COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
  }
  static COleDateTime GetCurrentTime();
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int GetYear() const { return st_.wYear; }
  int GetMonth() const { return st_.wMonth; }
  int GetDay() const { return st_.wDay; }
  int GetHour() const { return st_.wHour; }
  int GetMinute() const { return st_.wMinute; }
  int GetSecond() const { return st_.wSecond; }
  DateTimeStatus GetStatus() const { return status_; }
  const SYSTEMTIME& systemTime() const { return st_; }
  // The user's default short date and time; the time is left out at midnight.
  CString Format() const;
  friend bool operator<(const COleDateTime& a, const COleDateTime& b) { return a.key() < b.key(); }

 private:
  unsigned long long key() const;
  SYSTEMTIME st_{};
  DateTimeStatus status_ = invalid;
};
