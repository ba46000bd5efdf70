// Small modal dialogs of the add-on, built from in-memory templates: each
// control is a row of the caller's list, laid out top to bottom.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct LayoutControl {
  enum Kind { Label, List, Check, Edit } kind;
  int id;
  std::string text;
  int height;  // dialog units
};

// Runs the dialog modally over owner. `init` fills the controls once the
// dialog exists; `accept` reads them when OK is pressed and may refuse to
// close (false). True when the dialog ended with OK.
bool RunLayoutDialog(HWND owner, const char* caption, const std::vector<LayoutControl>& controls,
                     const std::function<void(HWND)>& init,
                     const std::function<bool(HWND)>& accept);
