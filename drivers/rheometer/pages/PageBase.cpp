/*
 * Moves text, check marks and numbers between the page's controls, addressed by id, and the
 * descriptor code of the derived pages. A number goes out through ShowNumber, which records the
 * resulting text, and comes back through NumberOrStored, which parses the edit only if its text
 * differs from that record. SetupWindow must have created the controls before any of this finds
 * them.
 */
#include "PageBase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <language/Language.h>

RheometerPage::RheometerPage(PageHost& host, TPropertySheet* sheet, int resourceId,
                             const char* title, TModule* module)
    : TPropertyPage(sheet, TResId(resourceId), LangGetText(title, 1), TResId(), module),
      m_host(host) {}

void RheometerPage::SetupWindow() {
  TPropertyPage::SetupWindow();
  m_host.ApplyDialogFont(GetHandle());
  SetupPage();
}

std::string RheometerPage::Text(int id) const {
  HWND control = GetDlgItem(id);
  if (!control) return {};
  int n = ::GetWindowTextLengthA(control);
  // One more than the text length, because GetWindowTextA also writes a terminating zero; the
  // resize below cuts it off again.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(control, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

void RheometerPage::SetText(int id, const char* text) {
  ::SetDlgItemTextA(GetHandle(), id, text ? text : "");
}

bool RheometerPage::Checked(int id) const {
  return ::IsDlgButtonChecked(GetHandle(), id) == BST_CHECKED;
}

void RheometerPage::SetChecked(int id, bool on) {
  ::CheckDlgButton(GetHandle(), id, on ? BST_CHECKED : BST_UNCHECKED);
}

void RheometerPage::EnableControl(int id, bool on) {
  if (HWND c = GetDlgItem(id)) ::EnableWindow(c, on);
}

void RheometerPage::ShowControl(int id, bool on) {
  if (HWND c = GetDlgItem(id)) ::ShowWindow(c, on ? SW_SHOW : SW_HIDE);
}

void RheometerPage::Changed() {
  if (GetSheet()) GetSheet()->PageChanged(*this);
}

void RheometerPage::ShowNumber(int id, const char* format, double value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  SetText(id, text);
  // Read back from the control instead of copied from the buffer, so that a text the control
  // altered does not count as a user's change.
  m_shown[id] = Text(id);
}

bool RheometerPage::UserChanged(int id) const {
  auto shown = m_shown.find(id);
  // An id that ShowNumber has not filled counts as changed, so its edit is parsed.
  return shown == m_shown.end() || shown->second != Text(id);
}

double RheometerPage::NumberOrStored(int id, double stored) const {
  return UserChanged(id) ? ParseNumber(Text(id)) : stored;
}

double RheometerPage::ParseNumber(const std::string& text) {
  // "nan" and "inf" are no numbers for a device setting.
  const double v = strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0.0;
}
