#include "TypedNumber.h"

#include <owl/commctrls.h>
#include <owl/controls.h>

namespace TypedNumber {

bool RangeValidator::IsValid(const char* text) {
  return (text && m_Shown == text) || TRangeValidator::IsValid(text);
}

void Show(TEdit& edit, TUpDown& upDown, int value) {
  upDown.SetPos(value);
  std::string text = std::to_string(value);
  if (auto* validator = dynamic_cast<RangeValidator*>(edit.GetValidator()))
    validator->SetShown(text);
  edit.SetText(text.c_str());
}

void ShowText(TEdit& edit, int value) { edit.SetText(std::to_string(value).c_str()); }

bool Edited(TEdit& edit, int shown, std::string& text) {
  char buffer[9] = {};  // the longest text a page reads
  edit.GetText(buffer, sizeof buffer);
  text = buffer;
  return text != std::to_string(shown);
}

}  // namespace TypedNumber
