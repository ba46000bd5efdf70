/*
 * Builds messages in UTF-16 from start to finish, so paths and database texts keep characters the
 * ANSI code page lacks.
 */
#include "Messages.h"

#include "mfc/App.h"

std::wstring ResourceText(UINT id, std::initializer_list<std::wstring> args) {
  const wchar_t* resource = nullptr;
  // Length 0 asks for a read-only pointer into the resource (not terminated).
  int n = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&resource), 0);
  std::wstring format = n > 0 && resource ? std::wstring(resource, static_cast<size_t>(n)) : L"";
  std::wstring out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // Inserted arguments are not scanned again, so a path containing "%s" stays intact.
    // Placeholders beyond the last argument are copied literally.
    if (format[i] == L'%' && i + 1 < format.size() &&
        (format[i + 1] == L's' || format[i + 1] == L'd') && next != args.end()) {
      out += *next++;
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

void ShowError(const std::wstring& text) { AfxMessageBox(text.c_str(), MB_ICONERROR); }
