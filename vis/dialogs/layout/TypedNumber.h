// The numeric fields of the layout pages: an edit with an up-down. The page shows what is
// stored and takes the text back only when the user changed it, so a value that the field
// cannot show as it is (a fraction shown as a whole percent, a mixed value shown as 0) stays
// unless the user types over it.
#pragma once

#include <owl/validate.h>

#include <string>

class TEdit;
class TUpDown;

namespace TypedNumber {

// The range validator of such a field: it checks what the user typed, and accepts the text the
// page showed as it is (a mixed value's 0, a stored value outside the range).
class RangeValidator : public TRangeValidator {
 public:
  using TRangeValidator::TRangeValidator;
  void SetShown(const std::string& text) { m_Shown = text; }
  bool IsValid(const char* text) override;

 private:
  std::string m_Shown;
};

// Sets the up-down's position (which keeps to its range) and then the edit's text to the
// value itself, which the edit's RangeValidator then accepts.
void Show(TEdit& edit, TUpDown& upDown, int value);
// Sets only the edit's text: during an arrow step, whose up-down moves itself afterwards.
void ShowText(TEdit& edit, int value);
// True, with the field's text, when the text is no longer `shown` written as a decimal number.
bool Edited(TEdit& edit, int shown, std::string& text);

}  // namespace TypedNumber
