// Common ground of the rheometer's property pages: the device seam, control
// helpers, and numbers shown in edits that are written back only when the
// user changed their text (a number re-read from its rounded display would
// lose precision on every OK).
#pragma once

#include <owl/propsheet.h>

#include <map>
#include <string>

#include "PageHost.h"

class RheometerPage : public TPropertyPage {
 public:
  RheometerPage(PageHost& host, TPropertySheet* sheet, int resourceId, const char* title,
                TModule* module);

 protected:
  void SetupWindow() override;
  // The page's own set-up, after the library's and the dialog font.
  virtual void SetupPage() = 0;

  DeviceDescriptor* Desc() { return m_host.Descriptor(); }
  std::string Text(int id) const;
  void SetText(int id, const char* text);
  bool Checked(int id) const;
  void SetChecked(int id, bool on);
  void EnableControl(int id, bool on);
  void ShowControl(int id, bool on);
  void Changed();

  // Shows `value` with `format` in edit `id` and remembers the text.
  void ShowNumber(int id, const char* format, double value);
  // The edit's number when the user changed its text, else `stored`.
  double NumberOrStored(int id, double stored) const;
  // True when edit `id` no longer shows the text ShowNumber put there.
  bool UserChanged(int id) const;
  // Decimal conversion of the start of a text; 0 when it is no finite number.
  static double ParseNumber(const std::string& text);

  PageHost& m_host;

 private:
  std::map<int, std::string> m_shown;
};

// Descriptor option and device flag words.
inline void SetBit(uint32_t& word, uint32_t bit, bool on) {
  word = on ? (word | bit) : (word & ~bit);
}
