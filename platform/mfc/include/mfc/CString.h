#pragma once
// Text value of the framework: an ANSI string with the few operations the program uses.
#include <windows.h>

#include <string>

class CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}
  CString(const std::string& s) : s_(s) {}
  CString(char c, int count) : s_(static_cast<size_t>(count > 0 ? count : 0), c) {}

  int GetLength() const { return static_cast<int>(s_.size()); }
  bool IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  char GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
  operator const char*() const { return s_.c_str(); }
  const std::string& str() const { return s_; }

  CString& operator=(const char* s) {
    s_ = s ? s : "";
    return *this;
  }
  CString& operator+=(const CString& o) {
    s_ += o.s_;
    return *this;
  }
  CString& operator+=(const char* o) {
    s_ += o ? o : "";
    return *this;
  }
  CString& operator+=(char c) {
    s_ += c;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }

  // printf-style formatting; the result may be of any length.
  void Format(const char* format, ...);
  // Loads a string resource of the program; false (and empty) when it does not exist.
  BOOL LoadString(UINT id);

  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  CString Mid(int first, int count = -1) const;
  CString Left(int count) const { return Mid(0, count); }
  int Replace(const char* oldText, const char* newText);
  int Remove(char c);
  CString& MakeLower();
  CString& Trim();
  // Wipes the characters before emptying (for secrets).
  void SecureEmpty();

 private:
  std::string s_;
};
