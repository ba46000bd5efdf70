// K_ZoSSFont: one consistent set of fonts for a dialog, page or view window,
// taken from the system's message font and scaled by a point size (14 is the
// neutral size): a text font, a symbol font (the text font itself or a
// TrueType-only variant of it) and a dialog font for the child controls.
// It also spells unit-symbol codes for the active units mode.
#pragma once

#include <windows.h>

#include <cstdint>

class TFont;
class TWindow;

class K_ZoSSFont {
 public:
  // Point sizes in use are 13 to 16.
  explicit K_ZoSSFont(int32_t pointSize);
  virtual ~K_ZoSSFont();
  K_ZoSSFont(const K_ZoSSFont&) = delete;
  K_ZoSSFont& operator=(const K_ZoSSFont&) = delete;

  // A font of that face and height, weight 400, default character set.
  static TFont* NewFont(const char* face, int height);

  // WM_SETFONT (redraw on) with the text or symbol font to the window's
  // own child window objects.
  void SetWindowFonts(TWindow* window, bool symbol);
  // WM_SETFONT (redraw off) with the dialog font to every descendant window.
  void SetChildFonts(TWindow* window);
  void SetChildFonts(HWND window);

  TFont* GetFont(bool symbol) const { return symbol ? m_symbolFont : m_textFont; }
  TFont* GetDialogFont() const { return m_dialogFont; }
  const char* GetFaceName(bool symbol) const { return symbol ? m_symbolFace : m_textFace; }
  const char* GetDialogFaceName() const { return m_dialogFace; }
  uint16_t GetUnitsMode() const { return m_unitsMode; }

  // Text of unit-symbol code 1..20 for the active units mode, in a buffer
  // shared by the process (valid until the next call).
  const char* GetSymbolText(uint16_t code) const;

  // Height for a point size from a base height (the message font's).
  static int ScaledHeight(int baseHeight, int32_t pointSize);

 private:
  TFont* m_textFont = nullptr;
  TFont* m_dialogFont = nullptr;
  TFont* m_symbolFont = nullptr;  // owned when it is not m_textFont
  uint16_t m_unitsMode = 0;
  char m_textFace[100] = {};
  char m_symbolFace[100] = {};
  char m_dialogFace[100] = {};
};
