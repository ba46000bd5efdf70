// Control helpers of the temperature pages and sub-pages, and numbers shown
// in edits that are written back only when the user changed their text (a
// number re-read from its rounded display would drift on every OK).
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>

class TWindow;

class PageControls {
 public:
  explicit PageControls(TWindow& window) : m_window(window) {}

  std::string Text(int id) const;
  void SetText(int id, const char* text);
  void SetLangText(int id, const char* english);
  bool Checked(int id) const;
  void SetChecked(int id, bool on);
  void Enable(int id, bool on);
  void Show(int id, bool on);
  HWND Item(int id) const;
  // The combo box's selected entry; empty when none.
  std::string Selection(int id) const;

  void ShowNumber(int id, const char* format, double value);
  bool UserChanged(int id) const;
  // A finite decimal number filling the whole text (blanks around allowed).
  static std::optional<double> ParseNumber(const std::string& text);

 private:
  TWindow& m_window;
  std::map<int, std::string> m_shown;
};

// Temperatures in the user's unit (quantity 4) and back; differences too.
double ToUserTemperature(double kelvin);
double ToKelvin(double user);
double ToUserDifference(double kelvin);
double ToKelvinDifference(double user);
const char* TemperatureUnitText();
