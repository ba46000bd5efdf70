/*
 * Draws tool bars and status bars as one window holding many light gadgets that have no window of
 * their own. TGadgetWindow keeps them in an ordered list, gives each its Bounds in LayoutSession,
 * paints them and routes mouse presses to them. A button gadget reports a click as WM_COMMAND to
 * the window's parent. TDib supplies button glyphs from bitmap resources, recoloured to the system
 * colours. Layout depends on each gadget's GetDesiredSize, which may need the window's font, so
 * the font is set first.
 */
#include <owl/dc.h>
#include <owl/gadgets.h>

#include <algorithm>
#include <cstring>

// ---- DIB ------------------------------------------------------------------------------------

TDib::TDib(HINSTANCE instance, TResId id) {
  HRSRC res = ::FindResourceA(instance, id, reinterpret_cast<LPCSTR>(RT_BITMAP));
  HGLOBAL mem = res ? ::LoadResource(instance, res) : nullptr;
  const void* p = mem ? ::LockResource(mem) : nullptr;
  DWORD size = res ? ::SizeofResource(instance, res) : 0;
  if (!p || size < sizeof(BITMAPINFOHEADER)) return;
  // The resource memory is read-only, so MapUIColors needs this copy. Data stays empty when
  // loading fails.
  Data.assign(static_cast<const char*>(p), static_cast<const char*>(p) + size);
  const BITMAPINFOHEADER& h = Info()->bmiHeader;
  // With biClrUsed at 0, a bitmap of up to 8 bits has a full table. A 4-bit one has 16 entries, so
  // with a 40-byte header the pixels start at 40 + 16 * 4 = 104.
  size_t colors = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? size_t(1) << h.biBitCount : 0);
  // BI_BITFIELDS stores three DWORD masks in place of colours, each as large as an RGBQUAD.
  if (h.biCompression == BI_BITFIELDS) colors = 3;
  BitsOffset = h.biSize + colors * sizeof(RGBQUAD);
  if (BitsOffset >= Data.size()) Data.clear();
}

int TDib::Width() const { return IsOK() ? Info()->bmiHeader.biWidth : 0; }

// Top-down bitmaps carry a negative biHeight.
int TDib::Height() const { return IsOK() ? std::abs(Info()->bmiHeader.biHeight) : 0; }

// Edits the colour table, not the pixels, so bitmaps deeper than 8 bits are left alone. An entry
// must equal a From colour exactly: 192,192,192 becomes the button face colour, 191,192,192 stays.
void TDib::MapUIColors(uint mapColors, const TColor* background) {
  if (!IsOK() || Info()->bmiHeader.biBitCount > 8) return;
  auto* table = reinterpret_cast<RGBQUAD*>(Data.data() + Info()->bmiHeader.biSize);
  size_t count = (BitsOffset - Info()->bmiHeader.biSize) / sizeof(RGBQUAD);
  // RGBQUAD lists blue first, while COLORREF holds red in its lowest byte.
  auto quad = [](COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
  struct TMap {
    uint Flag;
    COLORREF From;
    int To;
  };
  const TMap maps[] = {{MapFace, RGB(192, 192, 192), COLOR_BTNFACE},
                       {MapText, RGB(0, 0, 0), COLOR_BTNTEXT},
                       {MapShadow, RGB(128, 128, 128), COLOR_BTNSHADOW},
                       {MapHighlight, RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};
  for (size_t i = 0; i < count; ++i) {
    COLORREF c = RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    for (const TMap& m : maps)
      if ((mapColors & m.Flag) && c == m.From) {
        table[i] = quad(::GetSysColor(m.To));
        break;
      }
  }
  // Entry 0 is overwritten last, so background wins over any mapping made above.
  if (background && count) table[0] = quad(*background);
}

bool TDib::Draw(TDC& dc, const TPoint& dest) const {
  if (!IsOK()) return false;
  // Copies pixels one to one without scaling; the result is the number of scan lines set, so 0
  // means failure.
  return ::SetDIBitsToDevice(dc, dest.x, dest.y, DWORD(Width()), DWORD(Height()), 0, 0, 0,
                             UINT(Height()), Data.data() + BitsOffset, Info(), DIB_RGB_COLORS) != 0;
}

// ---- gadgets --------------------------------------------------------------------------------

TGadget::TGadget(int id, TBorderStyle borderStyle) : Id(id), BorderStyle(borderStyle) {}

TGadget::~TGadget() = default;

void TGadget::SetEnabled(bool enabled) {
  if (Enabled == enabled) return;
  Enabled = enabled;
  Invalidate();
}

TSize TGadget::GetDesiredSize() { return TSize(0, 0); }

void TGadget::PaintBorder(TDC& dc) {
  TRect r = Bounds;
  switch (BorderStyle) {
    case Plain:
      ::FrameRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      break;
    case Raised:
      ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
      break;
    case Recessed:
      ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      break;
    case Embossed:
      ::DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      break;
    default:
      break;
  }
}

void TGadget::Paint(TDC& dc) { PaintBorder(dc); }
void TGadget::LButtonDown(uint, const TPoint&) {}
void TGadget::LButtonUp(uint, const TPoint&) {}

// Without a window handle there is nothing to repaint, so gadgets can be changed before insertion
// or creation.
void TGadget::Invalidate() {
  if (Window && Window->GetHandle()) Window->InvalidateRect(Bounds, true);
}

TSeparatorGadget::TSeparatorGadget(int size) : TGadget(0, None), Size(size) {}

TTextGadget::TTextGadget(int id, TBorderStyle borderStyle, TAlign align, uint numChars,
                         const char* text)
    : TGadget(id, borderStyle), Text(text ? text : ""), Align(align), NumChars(numChars) {}

// Unchanged text causes no repaint. No new layout is needed either, because the width comes from
// NumChars and not from the text.
void TTextGadget::SetText(const char* text) {
  std::string t = text ? text : "";
  if (t == Text) return;
  Text = t;
  Invalidate();
}

// Room for NumChars average characters plus margins: 10 characters of width 6 and height 13 give
// 68 by 19. Outside a window the screen DC's own font is measured.
TSize TTextGadget::GetDesiredSize() {
  TEXTMETRICA tm = {};
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = Window ? ::SelectObject(dc, Window->GetFont().GetHandle()) : nullptr;
  ::GetTextMetricsA(dc, &tm);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return TSize(int(NumChars) * tm.tmAveCharWidth + 8, tm.tmHeight + 6);
}

void TTextGadget::Paint(TDC& dc) {
  PaintBorder(dc);
  TRect r = Bounds.InflatedBy(-3, -2);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(::GetSysColor(Enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  uint align = Align == Center ? DT_CENTER : Align == Right ? DT_RIGHT : DT_LEFT;
  // DT_NOPREFIX shows an ampersand as itself, and text too long for the field ends in an ellipsis.
  dc.DrawText(Text.c_str(), -1, r,
              align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

TButtonGadget::TButtonGadget(TResId glyphResId, int id, TType type, bool enabled, TState state,
                             bool repeat)
    : TGadget(id, None), ResId(glyphResId), Type(type), State(state), Repeat(repeat) {
  Enabled = enabled;
}

TButtonGadget::~TButtonGadget() = default;

// The glyph is loaded here and not in the constructor because GetGlyphDib needs the window's
// module. A gadget inserted again keeps the glyph it has.
void TButtonGadget::Inserted() {
  if (!Glyph) Glyph.reset(GetGlyphDib());
}

// The caller owns the returned bitmap; null means no resource id, no window, or a bitmap that
// failed to load.
TDib* TButtonGadget::GetGlyphDib() {
  if (ResId.IsNull() || !Window) return nullptr;
  auto* dib = new TDib(Window->GetModule()->GetHandle(), ResId);
  if (!dib->IsOK()) {
    delete dib;
    return nullptr;
  }
  dib->MapUIColors(TDib::MapFace | TDib::MapText | TDib::MapShadow | TDib::MapHighlight);
  return dib;
}

void TButtonGadget::SetButtonState(TState state) {
  if (State == state) return;
  State = state;
  Invalidate();
}

// A missing glyph is measured as 16 by 15, giving a 23 by 21 button.
TSize TButtonGadget::GetDesiredSize() {
  int w = Glyph ? Glyph->Width() : 16;
  int h = Glyph ? Glyph->Height() : 15;
  return TSize(w + 7, h + 6);
}

void TButtonGadget::Paint(TDC& dc) {
  TRect r = Bounds;
  bool down = Pressed || State == Down;
  ::DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
  if (Glyph) {
    // The glyph is centred and moves one pixel right and down with the sunken face.
    TPoint at(r.left + (r.Width() - Glyph->Width()) / 2 + (down ? 1 : 0),
              r.top + (r.Height() - Glyph->Height()) / 2 + (down ? 1 : 0));
    Glyph->Draw(dc, at);
  }
  if (!Enabled) {
    // Grey the face out with a dither of the face colour.
    static const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, pattern);
    HBRUSH brush = ::CreatePatternBrush(bits);
    TRect inner = r.InflatedBy(-2, -2);
    // The old brush is kept because the pattern brush must be out of the DC before DeleteObject.
    HGDIOBJ old = ::SelectObject(dc, brush);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNFACE));
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::PatBlt(dc, inner.left, inner.top, inner.Width(), inner.Height(),
             0x00A000C9);  // pattern AND destination
    ::SelectObject(dc, old);
    ::DeleteObject(brush);
    ::DeleteObject(bits);
  }
}

// Only marks the button as pressed; the state change and the command wait for the release.
void TButtonGadget::LButtonDown(uint, const TPoint&) {
  if (!Enabled) return;
  Pressed = true;
  Invalidate();
}

// Releasing outside Bounds cancels the click. Inside, an Exclusive button goes Down and stays
// there, while a NonExclusive one toggles.
void TButtonGadget::LButtonUp(uint, const TPoint& point) {
  if (!Pressed) return;
  Pressed = false;
  bool inside = Bounds.Contains(point);
  if (inside) {
    if (Type == Exclusive)
      SetButtonState(Down);
    else if (Type == NonExclusive)
      SetButtonState(State == Down ? Up : Down);
  }
  Invalidate();
  if (inside && Enabled && Window) {
    // Without a parent the gadget window gets the command itself. Notification code 0 makes it
    // look like a menu choice, which SearchEntries accepts. SendMessageA returns after the handler
    // has run, so the handler sees the new button state; sending last means the gadget is not
    // touched afterwards.
    HWND target = Window->GetParentH() ? Window->GetParentH() : Window->GetHandle();
    ::SendMessageA(target, WM_COMMAND, MAKEWPARAM(Id, 0), 0);
  }
}

// ---- gadget windows -------------------------------------------------------------------------

namespace {
// A negative height asks the font mapper for character height without internal leading. At 96 dpi,
// 8 points is 8 * 96 / 72, rounded to 11, so the result is -11.
int PointsToHeight(int points) {
  HDC dc = ::GetDC(nullptr);
  int h = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
  ::ReleaseDC(nullptr, dc);
  return h;
}
}  // namespace

TGadgetWindowFont::TGadgetWindowFont(int pointSize, bool bold, bool italic)
    : TFont("MS Sans Serif", PointsToHeight(pointSize), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
            DEFAULT_PITCH | FF_SWISS, italic ? 1 : 0) {}

DEFINE_RESPONSE_TABLE1(TGadgetWindow, TWindow)
EV_WM_LBUTTONDOWN, EV_WM_LBUTTONUP, EV_WM_SIZE, END_RESPONSE_TABLE;

TGadgetWindow::TGadgetWindow(TWindow* parent, TTileDirection direction, TFont* font,
                             TModule* module)
    : TWindow(parent, nullptr, module),
      Font(font ? font : new TGadgetWindowFont),
      Direction(direction) {
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  Attr.X = Attr.Y = 0;
  Attr.W = Attr.H = 10;
}

// Inserted gadgets belong to the window, so they must come from new. Remove gives a gadget back to
// the caller.
TGadgetWindow::~TGadgetWindow() {
  for (TGadget* g : Gadgets) delete g;
}

// Without a sibling, Before means the front and After the end. With A and B present, inserting C
// After A gives A, C, B; a sibling not in the list puts the gadget at the end.
void TGadgetWindow::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling) {
  auto it = sibling ? std::find(Gadgets.begin(), Gadgets.end(), sibling) : Gadgets.end();
  if (sibling && it != Gadgets.end() && placement == After) ++it;
  if (!sibling && placement == Before) it = Gadgets.begin();
  Gadgets.insert(it, &gadget);
  // Window must be set before Inserted, which uses it to load the glyph.
  gadget.Window = this;
  gadget.Inserted();
  if (HWindow) LayoutSession();
}

TGadget* TGadgetWindow::Remove(TGadget& gadget) {
  auto it = std::find(Gadgets.begin(), Gadgets.end(), &gadget);
  if (it == Gadgets.end()) return nullptr;
  Gadgets.erase(it);
  gadget.Window = nullptr;
  // Otherwise the coming button release would be sent to a gadget that has left the window.
  if (Captured == &gadget) Captured = nullptr;
  if (HWindow) LayoutSession();
  return &gadget;
}

TGadget* TGadgetWindow::NextGadget(TGadget& gadget) const {
  auto it = std::find(Gadgets.begin(), Gadgets.end(), &gadget);
  // The first test stops the increment when the gadget is not in the list.
  return it == Gadgets.end() || ++it == Gadgets.end() ? nullptr : *it;
}

TGadget* TGadgetWindow::GadgetWithId(int id) const {
  for (TGadget* g : Gadgets)
    if (g->GetId() == id) return g;
  return nullptr;
}

TGadget* TGadgetWindow::GadgetFromPoint(const TPoint& point) const {
  for (TGadget* g : Gadgets)
    if (g->GetBounds().Contains(point)) return g;
  return nullptr;
}

// Sizes add up along the tiling direction and the largest counts across it. Two 23 by 21 buttons
// in a horizontal bar need 50 by 25, including a 2-pixel margin on each side.
TSize TGadgetWindow::GetDesiredSize() {
  int across = 0, along = 0;
  for (TGadget* g : Gadgets) {
    TSize s = g->GetDesiredSize();
    across = std::max<int>(across, Direction == Horizontal ? s.cy : s.cx);
    along += Direction == Horizontal ? s.cx : s.cy;
  }
  // With no gadgets to give a thickness, one line of the bar's font decides it.
  if (!across) {
    TEXTMETRICA tm = {};
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, Font->GetHandle());
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    across = tm.tmHeight + 6;
  }
  across += 4;
  return Direction == Horizontal ? TSize(along + 4, across) : TSize(across, along + 4);
}

// Places gadgets end to end from 2 pixels in and stretches them across the bar. In a 25-high
// client, 23 by 21 buttons start at x 2 and 25 and span y 2 to 23. In a smaller window they keep
// their desired thickness and are clipped.
void TGadgetWindow::LayoutSession() {
  int pos = 2;
  TRect client = GetClientRect();
  for (TGadget* g : Gadgets) {
    TSize s = g->GetDesiredSize();
    if (Direction == Horizontal) {
      g->Bounds = TRect(pos, 2, pos + s.cx, std::max<int>(2 + s.cy, client.bottom - 2));
      pos += s.cx;
    } else {
      g->Bounds = TRect(2, pos, std::max<int>(2 + s.cx, client.right - 2), pos + s.cy);
      pos += s.cy;
    }
  }
  Invalidate();
}

void TGadgetWindow::SetupWindow() {
  TWindow::SetupWindow();
  // Has to come before LayoutSession, since text gadgets measure themselves with the window's
  // font.
  SetWindowFont(*Font, false);
  LayoutSession();
}

void TGadgetWindow::Paint(TDC& dc, bool, TRect&) {
  TRect client = GetClientRect();
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
  dc.SelectObject(*Font);
  for (TGadget* g : Gadgets) g->Paint(dc);
  dc.RestoreFont();
}

void TGadgetWindow::EvLButtonDown(uint modKeys, const TPoint& point) {
  // The gadget under the press is remembered and the mouse captured, so it gets the release even
  // when the pointer has left the window.
  Captured = GadgetFromPoint(point);
  if (!Captured) return;
  ::SetCapture(HWindow);
  Captured->LButtonDown(modKeys, point);
}

void TGadgetWindow::EvLButtonUp(uint modKeys, const TPoint& point) {
  TGadget* g = Captured;
  // Cleared before the gadget is called, because its command handler may change this window or its
  // gadgets.
  Captured = nullptr;
  if (::GetCapture() == HWindow) ::ReleaseCapture();
  if (g) g->LButtonUp(modKeys, point);
}

void TGadgetWindow::EvSize(uint sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // Gadgets stretch to the bar's thickness, so their bounds depend on the new size.
  LayoutSession();
}

TStatusBar::TStatusBar(TWindow* parent, TGadget::TBorderStyle borderStyle, uint, TFont* font,
                       TModule* module)
    : TGadgetWindow(parent, Horizontal, font, module), GadgetBorder(borderStyle) {}

void TStatusBar::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling) {
  // Text fields of a status bar take the bar's border style.
  if (dynamic_cast<TTextGadget*>(&gadget)) gadget.BorderStyle = GadgetBorder;
  TGadgetWindow::Insert(gadget, placement, sibling);
}

TControlBar::TControlBar(TWindow* parent, TTileDirection direction, TFont* font, TModule* module)
    : TGadgetWindow(parent, direction, font, module) {}
