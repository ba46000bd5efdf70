// Gadgets: small drawn items (text fields, buttons, separators) laid out in a
// row by a gadget window; TStatusBar and TControlBar are gadget windows that
// a TDecoratedFrame shows along its bottom and top edges. A button gadget
// sends its command id as WM_COMMAND to the gadget window's parent.
#pragma once

#include <owl/gdiobject.h>
#include <owl/window.h>

#include <memory>
#include <vector>

class TDC;
class TGadgetWindow;

// A device-independent bitmap loaded from a bitmap resource, with its colour
// table mapped to the user's interface colours when asked.
class TDib {
 public:
  enum TMapColors { MapFace = 0x01, MapText = 0x02, MapShadow = 0x04, MapHighlight = 0x08 };
  TDib(HINSTANCE instance, TResId id);
  bool IsOK() const { return !Data.empty(); }
  int Width() const;
  int Height() const;
  // Replaces light grey, black, dark grey and white in the colour table by the
  // button face, text, shadow and highlight colours (mask of TMapColors);
  // `background` replaces the first colour when given.
  void MapUIColors(uint mapColors, const TColor* background = nullptr);
  // Draws the bitmap with its top-left corner at `dest`.
  bool Draw(TDC& dc, const TPoint& dest) const;

 private:
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(Data.data()); }
  std::vector<char> Data;  // BITMAPINFO, colour table and bits, as in the resource
  size_t BitsOffset = 0;
};

class TGadget {
 public:
  enum TBorderStyle { None, Plain, Raised, Recessed, Embossed };

  explicit TGadget(int id = 0, TBorderStyle borderStyle = None);
  virtual ~TGadget();

  int GetId() const { return Id; }
  const TRect& GetBounds() const { return Bounds; }
  TGadgetWindow* GetGadgetWindow() const { return Window; }
  void SetEnabled(bool enabled);
  bool GetEnabled() const { return Enabled; }
  // Size the gadget wants in its window.
  virtual TSize GetDesiredSize();
  virtual void Paint(TDC& dc);
  virtual void LButtonDown(uint modKeys, const TPoint& point);
  virtual void LButtonUp(uint modKeys, const TPoint& point);
  // Repaints the gadget.
  void Invalidate();

 protected:
  friend class TGadgetWindow;
  friend class TStatusBar;
  // Called when the gadget joins a window.
  virtual void Inserted() {}
  void PaintBorder(TDC& dc);
  int Id;
  TBorderStyle BorderStyle;
  TRect Bounds;
  TGadgetWindow* Window = nullptr;
  bool Enabled = true;
};

class TSeparatorGadget : public TGadget {
 public:
  explicit TSeparatorGadget(int size = 6);
  TSize GetDesiredSize() override { return TSize(Size, Size); }

 private:
  int Size;
};

class TTextGadget : public TGadget {
 public:
  enum TAlign { Left, Center, Right };
  TTextGadget(int id = 0, TBorderStyle borderStyle = Recessed, TAlign align = Left,
              uint numChars = 10, const char* text = nullptr);
  void SetText(const char* text);
  const char* GetText() const { return Text.c_str(); }
  TSize GetDesiredSize() override;
  void Paint(TDC& dc) override;

 private:
  std::string Text;
  TAlign Align;
  uint NumChars;
};

class TButtonGadget : public TGadget {
 public:
  enum TType { Command, Exclusive, NonExclusive, RepeatCmd };
  enum TState { Up, Down, Indeterminate };

  TButtonGadget(TResId glyphResId, int id, TType type = Command, bool enabled = false,
                TState state = Up, bool repeat = false);
  ~TButtonGadget() override;

  void SetButtonState(TState state);
  TState GetButtonState() const { return State; }
  TType GetButtonType() const { return Type; }
  TSize GetDesiredSize() override;
  void Paint(TDC& dc) override;
  void LButtonDown(uint modKeys, const TPoint& point) override;
  void LButtonUp(uint modKeys, const TPoint& point) override;

 protected:
  // Loads the glyph; the gadget owns the result. The default loads the bitmap
  // resource from the gadget window's module and maps its interface colours.
  virtual TDib* GetGlyphDib();
  TResId GetResId() const { return ResId; }
  void Inserted() override;

 private:
  TResId ResId;
  TType Type;
  TState State;
  bool Repeat;
  bool Pressed = false;
  std::unique_ptr<TDib> Glyph;
};

// The font of gadget windows: the interface face at a point size.
class TGadgetWindowFont : public TFont {
 public:
  explicit TGadgetWindowFont(int pointSize = 8, bool bold = false, bool italic = false);
};

class TGadgetWindow : public TWindow {
 public:
  enum TTileDirection { Horizontal, Vertical };
  enum TPlacement { Before, After };

  // Takes ownership of `font` (a TGadgetWindowFont when null).
  TGadgetWindow(TWindow* parent = nullptr, TTileDirection direction = Horizontal,
                TFont* font = nullptr, TModule* module = nullptr);
  ~TGadgetWindow() override;

  // Adds a gadget (the window takes ownership) before or after `sibling`
  // (the ends when null).
  virtual void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr);
  // Takes a gadget out again; the caller owns it.
  TGadget* Remove(TGadget& gadget);
  int GadgetCount() const { return int(Gadgets.size()); }
  TGadget* FirstGadget() const { return Gadgets.empty() ? nullptr : Gadgets.front(); }
  TGadget* NextGadget(TGadget& gadget) const;
  TGadget* GadgetWithId(int id) const;
  TGadget* GadgetFromPoint(const TPoint& point) const;
  TFont& GetFont() const { return *Font; }
  TTileDirection GetDirection() const { return Direction; }
  // Height (horizontal) or width (vertical) the window wants in its frame.
  virtual TSize GetDesiredSize();
  // Places the gadgets and repaints.
  virtual void LayoutSession();
  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvSize(uint sizeType, const TSize& size);

 protected:
  std::vector<TGadget*> Gadgets;
  std::unique_ptr<TFont> Font;
  TTileDirection Direction;
  TGadget* Captured = nullptr;
  DECLARE_RESPONSE_TABLE(TGadgetWindow);
};

class TStatusBar : public TGadgetWindow {
 public:
  TStatusBar(TWindow* parent = nullptr, TGadget::TBorderStyle borderStyle = TGadget::Recessed,
             uint modeIndicators = 0, TFont* font = nullptr, TModule* module = nullptr);
  void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr) override;

 private:
  TGadget::TBorderStyle GadgetBorder;
};

class TControlBar : public TGadgetWindow {
 public:
  TControlBar(TWindow* parent = nullptr, TTileDirection direction = Horizontal,
              TFont* font = nullptr, TModule* module = nullptr);
};
