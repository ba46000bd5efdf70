/*
 * Checks typed numbers against a range and reports a refusal in a message box. IsValid first
 * filters characters, then parses the text, then compares it with the accepted bounds, and it
 * records whether parsing or the range failed so that ErrorText can choose the message. The
 * accepted bounds are derived from the real bounds and the format, so they are recomputed whenever
 * either changes. The whole-number validator leaves checking to its base class and adds only the
 * caption and message.
 */
#include "FloatValidator.h"

#include <language/Language.h>
#include <owl/window.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool StoreCaption(char* target, const char* caption) {
  // The length must leave room for the terminator, so 199 characters is the longest caption. A
  // refused one leaves the previous caption in place.
  if (!caption || !*caption || std::strlen(caption) >= size_t(TFloatValidator::CaptionSize))
    return false;
  std::strcpy(target, caption);
  return true;
}

void ShowValidatorBox(TWindow* owner, const char* text, const char* caption) {
  if (owner)
    owner->MessageBox(text, caption, MB_OK | MB_ICONEXCLAMATION);
  else
    ::MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// Formats v with a user format for one float; the result as the user sees it.
std::string FormatValue(const char* format, float v) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, double(v));
  return buffer;
}

// The factory's zero bounds are placeholders that Read replaces.
const TStreamableClass kFloatValidatorClass("TFloatValidator", [] {
  return static_cast<TStreamableBase*>(new TFloatValidator(0, 0));
});

}  // namespace

TFloatValidator::TFloatValidator(float bound1, float bound2, const char* format)
    : TFilterValidator(TCharSet("0-9.Ee+-")),
      m_fMin(bound1 < bound2 ? bound1 : bound2),
      m_fMax(bound1 < bound2 ? bound2 : bound1) {
  SetFormat(format);
}

void TFloatValidator::Write(opstream& out) const {
  TFilterValidator::Write(out);
  out.WriteFloat(m_fMin);
  out.WriteFloat(m_fMax);
  out.WriteString(m_Format);
}

bool TFloatValidator::Read(ipstream& in, uint32_t version) {
  float min = 0, max = 0;
  std::string format;
  // Everything is read into locals first, so a record that ends early leaves the range and format
  // untouched.
  if (!TFilterValidator::Read(in, version) || !in.ReadFloat(min) || !in.ReadFloat(max) ||
      !in.ReadString(format, 255))
    return false;
  // Sorted again, as in the constructor, since the stored order is not relied on.
  m_fMin = min < max ? min : max;
  m_fMax = min < max ? max : min;
  SetFormat(format.c_str());  // the accepted bounds follow from bounds and format
  return true;
}

void TFloatValidator::SetFormat(const char* format) {
  std::snprintf(m_Format, sizeof m_Format, "%s", format ? format : "%#.4g");
  ComputeAcceptedBounds();
}

void TFloatValidator::ComputeAcceptedBounds() {
  // The accepted bounds are the values the user sees, so that a shown bound is never refused.
  auto roundTrip = [this](float bound) {
    // An open end is kept exact: FLT_MAX printed as 3.403e+38 would be read back as infinity.
    if (bound == FLT_MAX || bound == -FLT_MAX) return bound;
    return std::strtof(FormatValue(m_Format, bound).c_str(), nullptr);
  };
  // A maximum of 1.23456 is shown as 1.235 under the default format, so the accepted maximum
  // becomes 1.235 and typing the shown bound passes.
  m_fAcceptedMin = roundTrip(m_fMin);
  m_fAcceptedMax = roundTrip(m_fMax);
}

bool TFloatValidator::SetCaption(const char* caption) { return StoreCaption(m_Caption, caption); }

bool TFloatValidator::IsValid(const char* text) {
  // Assumed until the text has parsed; a value that is merely out of range leaves this false.
  m_bIllegalInput = true;
  if (!text) text = "";
  if (!TFilterValidator::IsValid(text)) return false;
  float value = 0;
  if (*text) {
    char* end = nullptr;
    value = std::strtof(text, &end);
    // The filter checks only single characters, so "1-2" and "1e" get this far. Both are refused
    // because parsing stops before the end.
    if (end == text || *end) return false;
  } else if (!m_bAllowEmpty) {
    return false;
  }
  m_bIllegalInput = false;
  // An allowed empty text is still range-checked as 0, so a range of 1 to 5 refuses it with the
  // range message.
  return m_fAcceptedMin <= value && value <= m_fAcceptedMax;
}

void TFloatValidator::ErrorText(char* buffer, int size) const {
  if (m_bIllegalInput) {
    std::snprintf(buffer, size_t(size), "%s", LangGetText("Illegal input", 1));
    return;
  }
  std::string text = LangGetText("Acceptable values are\n", 1);
  text += FormatValue(m_Format, m_fMin) + " ... " + FormatValue(m_Format, m_fMax);
  std::snprintf(buffer, size_t(size), "%s", text.c_str());
}

void TFloatValidator::Error(TWindow* owner) {
  char text[512];
  ErrorText(text, sizeof text);
  ShowValidatorBox(owner, text, m_Caption);
}

uint TFloatValidator::Transfer(char* text, void* buffer, TTransferDirection direction) {
  if (!HasOption(voTransfer)) return 0;
  auto* value = static_cast<float*>(buffer);
  if (direction == tdGetData)
    *value = text ? std::strtof(text, nullptr) : 0.0f;
  else if (direction == tdSetData)
    std::sprintf(text, m_Format, double(*value));  // the control's buffer holds 64 characters
  return sizeof(float);
}

// The result is the change really made, not the step: 9 plus 5 with a maximum of 10 gives 10 and
// returns 1. A value that starts outside the range is pulled in, so 15 plus 1 returns -5. The
// return value is taken before the text is rounded by the format.
float TFloatValidator::Adjust(char* text, int textSize, float step) {
  float value = text ? std::strtof(text, nullptr) : 0.0f;
  float changed = value + step;
  if (changed < m_fMin) changed = m_fMin;
  if (changed > m_fMax) changed = m_fMax;
  if (text && textSize > 0) std::snprintf(text, size_t(textSize), m_Format, double(changed));
  return changed - value;
}

TEditGroupRangeValidator::TEditGroupRangeValidator(long min, long max)
    : TRangeValidator(min, max) {}

bool TEditGroupRangeValidator::SetCaption(const char* caption) {
  return StoreCaption(m_Caption, caption);
}

void TEditGroupRangeValidator::ErrorText(char* buffer, int size) const {
  // Signed: a range from -5 shows -5.
  std::snprintf(buffer, size_t(size), "%s%ld ... %ld", LangGetText("Acceptable values are\n", 1),
                Min, Max);
}

void TEditGroupRangeValidator::Error(TWindow* owner) {
  char text[512];
  ErrorText(text, sizeof text);
  ShowValidatorBox(owner, text, m_Caption);
}
