#include "TypedNumber.h"

#include <owl/commctrls.h>
#include <owl/controls.h>

namespace TypedNumber {

namespace {
RangeValidator* ValidatorOf(TEdit& edit) {
  return dynamic_cast<RangeValidator*>(edit.GetValidator());
}
}  // namespace

bool RangeValidator::IsValid(const char* text) {
  return (m_Untouched && text && m_Shown == text) || TRangeValidator::IsValid(text);
}

bool RangeValidator::Take(const std::string& text) {
  if (text == m_Taken) return false;
  m_Taken = text;
  // Typed over: from now on the shown text is judged like any other.
  m_Untouched = false;
  return true;
}

void Show(TEdit& edit, TUpDown& upDown, int value) {
  upDown.SetPos(value);
  ShowText(edit, value);
}

void ShowText(TEdit& edit, int value) {
  std::string text = std::to_string(value);
  if (RangeValidator* validator = ValidatorOf(edit)) validator->Shown(text);
  edit.SetText(text.c_str());
}

bool Edited(TEdit& edit, std::string& text) {
  char buffer[9] = {};  // the longest text a page reads
  edit.GetText(buffer, sizeof buffer);
  text = buffer;
  RangeValidator* validator = ValidatorOf(edit);
  if (!validator) return true;
  // A refused text stays in the field, untaken, for its validator to report.
  return validator->IsValid(text.c_str()) && validator->Take(text);
}

}  // namespace TypedNumber
