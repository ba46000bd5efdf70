/*
 * Converts text with UTF-16 as the hub, so ANSI to UTF-8 takes two steps. Both helpers call the
 * Windows API twice, first for the length, then to fill a string of that size.
 */
#include "TextConversion.h"

#include <windows.h>

namespace {

std::wstring toWide(UINT codePage, const std::string& s) {
  // The API reports a source length of 0 as an error, so empty text returns early.
  if (s.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string fromWide(UINT codePage, const std::wstring& wide) {
  if (wide.empty()) return {};
  // For CP_UTF8 the last two arguments must be null, or the call fails.
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& utf8) { return toWide(CP_UTF8, utf8); }
std::wstring WideFromAnsi(const std::string& ansi) { return toWide(CP_ACP, ansi); }
std::string Utf8FromWide(const std::wstring& wide) { return fromWide(CP_UTF8, wide); }
std::string AnsiFromWide(const std::wstring& wide) { return fromWide(CP_ACP, wide); }

std::string Utf8FromAnsi(const std::string& ansi) { return Utf8FromWide(WideFromAnsi(ansi)); }
