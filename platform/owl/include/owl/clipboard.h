// The clipboard, opened for the lifetime of the object (or by Open).
#pragma once

#include <owl/defs.h>

class TClipboard {
 public:
  // Opens the clipboard for `owner` (may be null); IsOpen tells whether it worked.
  explicit TClipboard(HWND owner = nullptr) { Open(owner); }
  ~TClipboard() { Close(); }
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;

  bool Open(HWND owner);
  void Close();
  bool IsOpen() const { return IsOpened; }
  operator bool() const { return IsOpened; }

  bool EmptyClipboard() { return IsOpened && ::EmptyClipboard(); }
  // Hands `data` to the clipboard, which owns it afterwards.
  HANDLE SetClipboardData(uint format, HANDLE data) {
    return IsOpened ? ::SetClipboardData(format, data) : nullptr;
  }
  HANDLE GetClipboardData(uint format) const {
    return IsOpened ? ::GetClipboardData(format) : nullptr;
  }
  static bool IsClipboardFormatAvailable(uint format) {
    return ::IsClipboardFormatAvailable(format) != FALSE;
  }
  // Puts a text (CF_TEXT).
  bool SetText(const char* text);

 private:
  bool IsOpened = false;
};
