/*
 * Reads and changes dialog controls by id, converts temperatures between kelvin and the user's
 * unit, and splits the host's master list into names. ShowNumber and UserChanged work as a pair
 * through m_shown: the first records the text an edit was given, the second compares it with the
 * text there now.
 */
#include "TempPage.h"

#include <cstring>

#include "TempPageHost.h"

#include <owl/window.h>

#include <cmath>
#include <cstdlib>

#include <language/Language.h>
#include <units/Units.h>

namespace {
constexpr unsigned short kTemperature = 4;
}

HWND PageControls::Item(int id) const { return ::GetDlgItem(m_window.GetHandle(), id); }

std::string PageControls::Text(int id) const {
  HWND control = Item(id);
  if (!control) return {};
  int n = ::GetWindowTextLengthA(control);
  // One byte more than the text, for the terminator that GetWindowTextA writes; the resize below
  // drops it again.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(control, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

void PageControls::SetText(int id, const char* text) {
  ::SetDlgItemTextA(m_window.GetHandle(), id, text ? text : "");
}

void PageControls::SetLangText(int id, const char* english) {
  SetText(id, LangGetText(english, 1));
}

bool PageControls::Checked(int id) const {
  return ::IsDlgButtonChecked(m_window.GetHandle(), id) == BST_CHECKED;
}

void PageControls::SetChecked(int id, bool on) {
  ::CheckDlgButton(m_window.GetHandle(), id, on ? BST_CHECKED : BST_UNCHECKED);
}

void PageControls::Enable(int id, bool on) {
  if (HWND c = Item(id)) ::EnableWindow(c, on);
}

void PageControls::Show(int id, bool on) {
  if (HWND c = Item(id)) ::ShowWindow(c, on ? SW_SHOW : SW_HIDE);
}

std::string PageControls::Selection(int id) const {
  HWND combo = Item(id);
  int i = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
  if (i < 0) return {};
  int n = static_cast<int>(::SendMessageA(combo, CB_GETLBTEXTLEN, i, 0));
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

void PageControls::ShowNumber(int id, const char* format, double value) {
  char text[64];
  snprintf(text, sizeof text, format, value);
  SetText(id, text);
  // Read back from the control and not taken from the buffer, so that any change the control
  // itself makes to the text does not count as the user's.
  m_shown[id] = Text(id);
}

// An edit that ShowNumber never filled counts as changed, so callers parse its text.
bool PageControls::UserChanged(int id) const {
  auto shown = m_shown.find(id);
  return shown == m_shown.end() || shown->second != Text(id);
}

// strtod stops at the first character it cannot use, and only blanks may follow: "12.5 " gives
// 12.5, while "12.5 K" is refused. "inf" and "1e999" parse as infinite and are refused too.
std::optional<double> PageControls::ParseNumber(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  double v = strtod(start, &end);
  if (end == start || !std::isfinite(v)) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return v;
}

double ToUserTemperature(double kelvin) {
  // Starts as the input, so the number comes back unconverted if the unit call does not write to
  // it.
  double v = kelvin;
  UnitGetCurrent(kTemperature, kelvin, &v);
  return v;
}
double ToKelvin(double user) {
  double v = user;
  UnitGetBase(kTemperature, user, &v);
  return v;
}
// Differences need their own conversion, without the shift between the zero points: a difference
// of 5 K is 5 °C, whereas a temperature of 5 K is -268.15 °C.
double ToUserDifference(double kelvin) {
  double v = kelvin;
  UnitGetCurrentRel(kTemperature, kelvin, &v);
  return v;
}
double ToKelvinDifference(double user) {
  double v = user;
  UnitGetBaseRel(kTemperature, user, &v);
  return v;
}
const char* TemperatureUnitText() { return UnitGetUnitText(kTemperature); }

// The five bytes A, 0, B, 0, 0 are read at 0, 2 and 4 and give the names A and B. With a size of 4
// the loop runs out before an empty name is found, so both names are dropped and the result is
// false.
bool ParseMasterList(const char* buffer, size_t size, std::vector<std::string>* names) {
  names->clear();
  size_t at = 0;
  while (at < size) {
    size_t length = strnlen(buffer + at, size - at);
    if (at + length >= size) break;  // a name without its terminator
    if (length == 0) return true;    // the empty name ends the list
    names->emplace_back(buffer + at, length);
    at += length + 1;
  }
  names->clear();
  return false;
}
