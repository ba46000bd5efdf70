#pragma once
// Test helper: a fresh SQLite file (an empty file is an empty SQLite database) and statements on
// it.
#include <windows.h>

#include <string>

#include "ado/Connection.h"
#include "ado/ConnectionString.h"
#include "ado/Recordset.h"

// UTF-8 to UTF-16, for names outside the ANSI code page.
inline std::wstring detailWide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

inline std::string createEmptyFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return path;
}

inline std::string sqliteConnectionString(const std::string& path) {
  return "Provider=SQLite3;Data Source=" + ado::quoteConnectionValue(path) + ";";
}

// Runs statements that return no rows; returns the first failing statement's error text.
inline std::string run(ado::Connection& c, std::initializer_list<const char*> statements) {
  for (const char* sql : statements) {
    ado::Recordset rs;
    if (rs.Open(sql, c) != ado::kOk) return std::string(sql) + ": " + rs.LastErrorText();
  }
  return {};
}
