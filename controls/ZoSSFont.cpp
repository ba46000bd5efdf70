/*
 * Builds the text, symbol and dialog fonts for a window from the system's message font, hands them
 * to child controls and spells unit symbols. The constructor fixes the height and the units mode
 * once; the units mode decides whether the symbol font is the text font itself or may be a
 * separate TrueType one. GetSymbolText later reads the same mode, so its characters fit the fonts
 * chosen. Controls receive bare font handles, so the object must outlive their use of them.
 */
#include "ZoSSFont.h"

#include <owl/gdiobject.h>
#include <owl/window.h>
#include <units/Units.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSymbolFontFace = "Gebr. Zolan GmbH";
char g_symbolText[200];

BOOL CALLBACK SetFontOnChild(HWND child, LPARAM font) {
  if (IsWindow(child)) SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  // TRUE keeps the enumeration going to the next window.
  return TRUE;
}

void CopyFace(char* target, const char* face) { snprintf(target, 100, "%s", face); }

}  // namespace

int K_ZoSSFont::ScaledHeight(int baseHeight, int32_t pointSize) {
  float factor = static_cast<float>(pointSize) * (1.0f / 14.0f);
  // For a positive base the 0.4999 rounds to the nearest whole number, with an exact half going
  // down: 13 at size 16 gives 14.86, then 15.
  return static_cast<int>(static_cast<float>(baseHeight) * factor + 0.4999f);
}

// The caller owns the returned font.
TFont* K_ZoSSFont::NewFont(const char* face, int height) {
  return new TFont(face, height, 0, 0, 0, 400, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0);
}

K_ZoSSFont::K_ZoSSFont(int32_t pointSize) {
  CopyFace(m_textFace, "MS Sans Serif");
  CopyFace(m_dialogFace, "MS Sans Serif");
  // Stands in as the base height if the system metrics cannot be read: size 14 then gives a height
  // of 14.
  int base = pointSize;

  // The structure size of the metrics without the padded border field.
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = 340;
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0)) {
    CopyFace(m_textFace, metrics.lfMessageFont.lfFaceName);
    CopyFace(m_dialogFace, metrics.lfMessageFont.lfFaceName);
    base = metrics.lfMessageFont.lfHeight;
  }
  int height = ScaledHeight(base, pointSize);
  m_unitsMode = static_cast<uint16_t>(UnitGetMode(1));

  if (m_unitsMode == 0) {
    CopyFace(m_textFace, kSymbolFontFace);
    CopyFace(m_symbolFace, kSymbolFontFace);
    m_textFont = NewFont(m_textFace, height);
    m_symbolFont = m_textFont;
  } else {
    CopyFace(m_symbolFace, m_textFace);
    m_textFont = NewFont(m_textFace, height);
    // Text and symbol share one object here, which is why the destructor compares the two pointers
    // before deleting.
    m_symbolFont = m_textFont;
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (dc) {
      TEXTMETRICA metricsOfDefault{};
      GetTextMetricsA(dc, &metricsOfDefault);  // the context's own font, before any selection
      HGDIOBJ previous = SelectObject(dc, static_cast<HFONT>(*m_textFont));
      if (!(metricsOfDefault.tmPitchAndFamily & TMPF_TRUETYPE)) {
        // Emptied first, so that the text face's name does not remain if the face cannot be read
        // back below.
        m_symbolFace[0] = '\0';
        LOGFONTA logFont{};
        m_textFont->GetObject(logFont);
        logFont.lfOutPrecision |= OUT_TT_ONLY_PRECIS;
        // With no face name the system picks a font by the other attributes; GetTextFaceA then
        // reports which face it took.
        logFont.lfFaceName[0] = '\0';
        m_symbolFont = new TFont(logFont);
        SelectObject(dc, static_cast<HFONT>(*m_symbolFont));
        GetTextFaceA(dc, 100, m_symbolFace);
        m_symbolFace[99] = '\0';
      }
      // Our fonts must not stay selected in the context, or they could not be deleted properly
      // later.
      SelectObject(dc, previous);
      ReleaseDC(desktop, dc);
    }
  }
  m_dialogFont = NewFont(m_dialogFace, height);
}

K_ZoSSFont::~K_ZoSSFont() {
  // Deleting both pointers unconditionally would free a shared font twice.
  if (m_symbolFont != m_textFont) delete m_symbolFont;
  delete m_textFont;
  delete m_dialogFont;
}

void K_ZoSSFont::SetWindowFonts(TWindow* window, bool symbol) {
  if (!window) return;
  HFONT font = *GetFont(symbol);
  window->ForEach([font](TWindow& child) {
    if (child.GetHandle())
      SendMessageA(child.GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  });
}

void K_ZoSSFont::SetChildFonts(TWindow* window) {
  if (window) SetChildFonts(window->GetHandle());
}

void K_ZoSSFont::SetChildFonts(HWND window) {
  if (window)
    EnumChildWindows(window, SetFontOnChild,
                     reinterpret_cast<LPARAM>(static_cast<HFONT>(*m_dialogFont)));
}

const char* K_ZoSSFont::GetSymbolText(uint16_t code) const {
  struct Spelling {
    unsigned char symbolChar;
    const char* text;
    uint16_t quantity;  // 0: none
  };
  static const Spelling table[21] = {
      {0, "", 0},        {192, "Delta", 0}, {0, "Gamma", 16}, {0, "Gp", 3},      {0, "Tau", 2},
      {0, "Eta", 17},    {0, "Omega", 13},  {139, "Phi", 0},  {201, "-p", 0},    {200, "-b", 0},
      {165, "-0", 0},    {203, "-inf", 0},  {175, "^-", 0},   {185, "^1", 0},    {178, "^2", 0},
      {206, "^n", 0},    {205, "sqrt", 0},  {132, "Psi", 0},  {164, "Lamda", 0}, {170, "^a", 0},
      {134, "omega", 0},
  };
  g_symbolText[0] = '\0';
  // Code 0 and codes above 20 give an empty text, which also keeps the index inside the table.
  if (code == 0 || code > 20) return g_symbolText;
  const Spelling& s = table[code];
  // Codes 2 to 6 carry a quantity and are asked for first in either mode, since their symbolChar
  // is 0. A null or "(?)" answer falls back to the table's text, such as "Gp" for code 3.
  if (s.quantity) {
    const char* symbol = UnitGetSymbol(s.quantity, -1, 0, 0, 0, 0);
    if (!symbol || strcmp(symbol, "(?)") == 0) symbol = s.text;
    // In mode 0, code 14 gives the single byte 178; in the other modes it gives "^2".
    snprintf(g_symbolText, sizeof g_symbolText, "%s", symbol);
  } else if (m_unitsMode == 0) {
    g_symbolText[0] = static_cast<char>(s.symbolChar);
    g_symbolText[1] = '\0';
  } else {
    snprintf(g_symbolText, sizeof g_symbolText, "%s", s.text);
  }
  return g_symbolText;
}
