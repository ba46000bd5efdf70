/*
 * Checks the text of an input field against a character set or a number range, and writes the
 * checks to a stream and reads them back. Valid is the entry point: it asks IsValid and, on
 * refusal, calls Error, which shows a message box in the filter and range classes. A range check
 * runs the character check first. Write and Read of a class start with the base's part and must
 * keep the same field order.
 */
#include <owl/validate.h>
#include <owl/window.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
const TStreamableClass kValidatorClasses[] = {
    {"TValidator", [] { return static_cast<TStreamableBase*>(new TValidator); }},
    {"TFilterValidator",
     [] { return static_cast<TStreamableBase*>(new TFilterValidator(TCharSet())); }},
    {"TRangeValidator", [] { return static_cast<TStreamableBase*>(new TRangeValidator(0, 0)); }},
};

void ShowError(TWindow* owner, const char* text) {
  ::MessageBoxA(owner ? owner->GetHandle() : nullptr, text, "Input error",
                MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

void TValidator::Error(TWindow*) {}
bool TValidator::IsValid(const char*) { return true; }
bool TValidator::IsValidInput(char*, bool) { return true; }
uint TValidator::Transfer(char*, void*, TTransferDirection) { return 0; }

void TValidator::Write(opstream& out) const { out.WriteWord16(uint16_t(Options)); }

bool TValidator::Read(ipstream& in, uint32_t) {
  uint16_t options = 0;
  if (!in.ReadWord16(options)) return false;
  Options = options;
  return true;
}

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
    // A dash makes a range only with a character on both sides. In "0-9+-" the first three
    // characters set 0 to 9, then + and the final - are set as themselves.
    if (i + 2 < n && pattern[i + 1] == '-') {
      auto last = static_cast<unsigned char>(pattern[i + 2]);
      for (unsigned v = c; v <= last; ++v) Bits.set(v);
      i += 2;
    } else {
      Bits.set(c);
    }
  }
}

void TCharSet::ToBytes(unsigned char bytes[32]) const {
  for (int i = 0; i < 32; ++i) {
    bytes[i] = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (Bits.test(size_t(i * 8 + bit))) bytes[i] |= uint8_t(1u << bit);
  }
}

void TCharSet::FromBytes(const unsigned char bytes[32]) {
  // Character c is bit c % 8 of byte c / 8, as in ToBytes: '0' (48) is bit 0 of byte 6.
  for (int c = 0; c < 256; ++c) Bits.set(size_t(c), (bytes[c / 8] >> (c % 8)) & 1);
}

TFilterValidator::TFilterValidator(const TCharSet& validChars) : ValidChars(validChars) {}

void TFilterValidator::Write(opstream& out) const {
  TValidator::Write(out);
  unsigned char bytes[32];
  ValidChars.ToBytes(bytes);
  out.WriteBytes(bytes, sizeof bytes);
}

bool TFilterValidator::Read(ipstream& in, uint32_t version) {
  unsigned char bytes[32];
  if (!TValidator::Read(in, version) || !in.ReadBytes(bytes, sizeof bytes)) return false;
  ValidChars.FromBytes(bytes);
  return true;
}

void TFilterValidator::Error(TWindow* owner) { ShowError(owner, "Invalid character in input."); }

bool TFilterValidator::IsValid(const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    if (!ValidChars.Has(static_cast<unsigned char>(*p))) return false;
  return true;
}

// The qualified call keeps the range out of the check while typing: with 10 to 20, a first "1"
// must pass although the full range check would refuse it.
bool TFilterValidator::IsValidInput(char* text, bool) { return TFilterValidator::IsValid(text); }

TRangeValidator::TRangeValidator(long min, long max)
    : TFilterValidator(TCharSet("0-9+-")), Min(min), Max(max) {
  if (Min > Max) std::swap(Min, Max);
}

void TRangeValidator::Write(opstream& out) const {
  TFilterValidator::Write(out);
  out.WriteWord32(uint32_t(int32_t(Min)));
  out.WriteWord32(uint32_t(int32_t(Max)));
}

bool TRangeValidator::Read(ipstream& in, uint32_t version) {
  uint32_t min = 0, max = 0;
  if (!TFilterValidator::Read(in, version) || !in.ReadWord32(min) || !in.ReadWord32(max))
    return false;
  // The cast to int32_t brings back the sign of a negative limit: 0xFFFFFFFF reads as -1.
  Min = int32_t(min);
  Max = int32_t(max);
  if (Min > Max) std::swap(Min, Max);
  return true;
}

void TRangeValidator::Error(TWindow* owner) {
  char text[128];
  std::snprintf(text, sizeof text, "Value is not in the range %ld to %ld.", Min, Max);
  ShowError(owner, text);
}

bool TRangeValidator::IsValid(const char* text) {
  if (!TFilterValidator::IsValid(text)) return false;
  // The value is the number the text starts with, 0 when it starts with none (an empty
  // field, a lone sign): the same number a dialog reading the field with "%d" takes.
  errno = 0;
  long v = std::strtol(text ? text : "", nullptr, 10);
  // On overflow strtol returns LONG_MAX or LONG_MIN, which could lie inside the range, so errno
  // decides.
  if (errno == ERANGE) return false;
  return v >= Min && v <= Max;
}

// Returns the bytes used in the buffer, 0 when the option is off. A direction other than get or
// set only reports the size.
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
