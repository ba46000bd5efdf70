/*
 * Implements text operations over one std::string member, s_. Formatting and resource loading
 * build the new text in a separate buffer before s_ takes it, while the editing methods work on s_
 * itself. Searches report int positions, with -1 for no match.
 */
#include "mfc/CString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "mfc/App.h"

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // vsnprintf uses up the list it is given, so the measuring pass works on a copy and args stays
  // fresh for the writing pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  // s_ changes only here, so an argument may point into the old text. A formatting error (negative
  // n) leaves an empty string.
  s_ = std::move(out);
}

BOOL CString::LoadString(UINT id) {
  const char* text = nullptr;
  // Length 0 asks for a read-only pointer into the resource (not terminated).
  int n = ::LoadStringA(AfxGetResourceHandle(), id, reinterpret_cast<LPSTR>(&text), 0);
  if (n <= 0 || !text) {
    // Some systems refuse the pointer form for ANSI; read into a buffer instead.
    std::vector<char> buffer(4096);
    n = ::LoadStringA(AfxGetResourceHandle(), id, buffer.data(), static_cast<int>(buffer.size()));
    s_.assign(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
    return n > 0;
  }
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  n = ::LoadStringA(AfxGetResourceHandle(), id, buffer.data(), static_cast<int>(buffer.size()));
  s_.assign(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
  return n > 0;
}

int CString::Find(char c, int start) const {
  // A start equal to the length is allowed and simply finds nothing.
  if (start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(c, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  if (start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (first >= GetLength()) return {};
  // A negative count means the rest of the text; a long one is cut, so Mid(4, 10) of "abcdef"
  // gives "ef".
  if (count < 0 || first + count > GetLength()) count = GetLength() - first;
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Replace(const char* oldText, const char* newText) {
  std::string o = oldText, n = newText;
  if (o.empty()) return 0;
  int count = 0;
  // The search resumes after the inserted text, so replacing "a" with "aa" in "aaa" ends after 3
  // replacements.
  for (size_t p = s_.find(o); p != std::string::npos; p = s_.find(o, p + n.size())) {
    s_.replace(p, o.size(), n);
    ++count;
  }
  return count;
}

int CString::Remove(char c) {
  size_t before = s_.size();
  s_.erase(std::remove(s_.begin(), s_.end(), c), s_.end());
  return static_cast<int>(before - s_.size());
}

CString& CString::MakeLower() {
  // tolower is undefined for negative values, hence the unsigned char step.
  for (auto& c : s_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return *this;
}

CString& CString::Trim() {
  size_t b = s_.find_first_not_of(" \t\r\n");
  size_t e = s_.find_last_not_of(" \t\r\n");
  s_ = b == std::string::npos ? std::string() : s_.substr(b, e - b + 1);
  return *this;
}

void CString::SecureEmpty() {
  // Wiped before clear(), which would drop the length and leave the characters in memory.
  SecureZeroMemory(s_.data(), s_.size());
  s_.clear();
  s_.shrink_to_fit();
}
