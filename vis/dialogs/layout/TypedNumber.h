// The numeric fields of the layout pages: an edit with an up-down. The page shows what is
// stored and takes the text back only when the user changed it, so a value that the field
// cannot show as it is (a fraction shown as a whole percent, a mixed value shown as 0) stays
// unless the user types over it. What the user typed is stored as typed and left in the field:
// the field's range validator, not the page, refuses a number out of range, and a refused
// number is never stored.
#pragma once

#include <owl/validate.h>

#include <string>

class TEdit;
class TUpDown;

namespace TypedNumber {

// The range validator of such a field. It accepts the text the page showed as it is (a mixed
// value's 0, a stored value outside the range) until the user types over it, and checks
// anything typed. It also remembers the last text the page showed or took.
class RangeValidator : public TRangeValidator {
 public:
  using TRangeValidator::TRangeValidator;
  bool IsValid(const char* text) override;
  void Shown(const std::string& text) {
    m_Shown = m_Taken = text;
    m_Untouched = true;
  }
  // True when `text` is not the last text shown or taken; it is then taken.
  bool Take(const std::string& text);

 private:
  std::string m_Shown, m_Taken;
  bool m_Untouched = true;
};

// Sets the up-down's position (which keeps to its range) and then the edit's text to the
// value itself, which the edit's RangeValidator then accepts.
void Show(TEdit& edit, TUpDown& upDown, int value);
// Sets only the edit's text, as shown: during an arrow step, whose up-down moves itself
// afterwards and so shows `value` as well.
void ShowText(TEdit& edit, int value);
// True, with the field's text, when the user changed the text since the page last showed or
// took it and the field's validator accepts it; the page then stores the number typed.
bool Edited(TEdit& edit, std::string& text);

}  // namespace TypedNumber
