#include <owl/validate.h>
#include <owl/window.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void ShowError(TWindow* owner, const char* text) {
  ::MessageBoxA(owner ? owner->GetHandle() : nullptr, text, "Input error",
                MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

void TValidator::Error(TWindow*) {}
bool TValidator::IsValid(const char*) { return true; }
bool TValidator::IsValidInput(char*, bool) { return true; }
uint TValidator::Transfer(char*, void*, TTransferDirection) { return 0; }

bool TValidator::Valid(const char* text, TWindow* owner) {
  if (IsValid(text ? text : "")) return true;
  Error(owner);
  return false;
}

TCharSet::TCharSet(const char* pattern) {
  if (!pattern) return;
  size_t n = std::strlen(pattern);
  for (size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(pattern[i]);
    if (i + 2 < n && pattern[i + 1] == '-') {
      auto last = static_cast<unsigned char>(pattern[i + 2]);
      for (unsigned v = c; v <= last; ++v) Bits.set(v);
      i += 2;
    } else {
      Bits.set(c);
    }
  }
}

TFilterValidator::TFilterValidator(const TCharSet& validChars) : ValidChars(validChars) {}

void TFilterValidator::Error(TWindow* owner) { ShowError(owner, "Invalid character in input."); }

bool TFilterValidator::IsValid(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    if (!ValidChars.Has(static_cast<unsigned char>(*p))) return false;
  return true;
}

bool TFilterValidator::IsValidInput(char* text, bool) { return TFilterValidator::IsValid(text); }

TRangeValidator::TRangeValidator(long min, long max)
    : TFilterValidator(TCharSet("0-9+-")), Min(min), Max(max) {
  if (Min > Max) std::swap(Min, Max);
}

void TRangeValidator::Error(TWindow* owner) {
  char text[128];
  std::snprintf(text, sizeof text, "Value is not in the range %ld to %ld.", Min, Max);
  ShowError(owner, text);
}

bool TRangeValidator::IsValid(const char* text) {
  if (!TFilterValidator::IsValid(text) || !text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno == ERANGE || *end) return false;
  return v >= Min && v <= Max;
}

uint TRangeValidator::Transfer(char* text, void* buffer, TTransferDirection direction) {
  if (!HasOption(voTransfer)) return 0;
  auto* value = static_cast<long*>(buffer);
  if (direction == tdGetData) {
    *value = text ? std::strtol(text, nullptr, 10) : 0;
  } else if (direction == tdSetData) {
    std::sprintf(text, "%ld", *value);
  }
  return sizeof(long);
}
