// GDI object wrappers. An object made by a constructor that creates the GDI
// object owns it and deletes it; one made on a handle owns it only when asked
// (AutoDelete).
#pragma once

#include <owl/defs.h>

class TModule;

class TGdiObject {
 public:
  virtual ~TGdiObject();
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;

  HGDIOBJ GetHandle() const { return Handle; }
  bool IsValid() const { return Handle != nullptr; }
  // Gives up ownership and returns the handle.
  HGDIOBJ Release();

 protected:
  TGdiObject() = default;
  TGdiObject(HGDIOBJ handle, TAutoDelete autoDelete)
      : Handle(handle), ShouldDelete(autoDelete == AutoDelete) {}
  void Set(HGDIOBJ handle, bool owned);
  HGDIOBJ Handle = nullptr;
  bool ShouldDelete = true;
};

class TPen : public TGdiObject {
 public:
  TPen(HPEN handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
  TPen(TColor color, int width = 1, int style = PS_SOLID);
  explicit TPen(const LOGPEN& logPen);
  operator HPEN() const { return static_cast<HPEN>(Handle); }
};

class TBrush : public TGdiObject {
 public:
  TBrush(HBRUSH handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
  // Solid brush of the colour.
  TBrush(TColor color);
  // Hatched brush.
  TBrush(TColor color, int hatchStyle);
  explicit TBrush(const LOGBRUSH& logBrush);
  operator HBRUSH() const { return static_cast<HBRUSH>(Handle); }
};

class TFont : public TGdiObject {
 public:
  TFont(HFONT handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
  TFont(const char* facename, int height, int width = 0, int escapement = 0, int orientation = 0,
        int weight = FW_NORMAL, uint8_t pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE,
        uint8_t italic = 0, uint8_t underline = 0, uint8_t strikeout = 0,
        uint8_t charSet = DEFAULT_CHARSET, uint8_t outputPrecision = OUT_DEFAULT_PRECIS,
        uint8_t clipPrecision = CLIP_DEFAULT_PRECIS, uint8_t quality = DEFAULT_QUALITY);
  explicit TFont(const LOGFONTA& logFont);
  operator HFONT() const { return static_cast<HFONT>(Handle); }
  bool GetObject(LOGFONTA& logFont) const;
  int GetHeight() const;
  std::string GetFaceName() const;
};

class TBitmap : public TGdiObject {
 public:
  TBitmap(HBITMAP handle, TAutoDelete autoDelete = NoAutoDelete) : TGdiObject(handle, autoDelete) {}
  // Loads bitmap resource `id` of the module; IsValid() tells whether it exists.
  TBitmap(HINSTANCE instance, TResId id);
  TBitmap(const TModule& module, TResId id);
  // A bitmap compatible with the device context.
  TBitmap(HDC dc, int width, int height);
  operator HBITMAP() const { return static_cast<HBITMAP>(Handle); }
  int Width() const;
  int Height() const;
  TSize Size() const { return TSize(Width(), Height()); }
};
