#pragma once
// The database layer speaks UTF-8, the windows of the list and the filter dialog UTF-16, and
// names from the profile and resources are ANSI; conversions between them.
#include <string>

std::string Utf8FromAnsi(const std::string& ansi);
std::string Utf8FromWide(const std::wstring& wide);
std::wstring WideFromUtf8(const std::string& utf8);
std::wstring WideFromAnsi(const std::string& ansi);
std::string AnsiFromWide(const std::wstring& wide);
