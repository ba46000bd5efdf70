/*
 * Wraps Windows GDI handles in objects that can own them. Each pen, brush, font and bitmap
 * constructor makes its handle with one GDI call and passes it to Set as owned, so the base
 * destructor deletes it. A failed creation throws nothing and leaves a null handle, which is why
 * the font and bitmap queries test the handle first and answer zero or empty.
 */
#include <owl/gdiobject.h>
#include <owl/module.h>

TGdiObject::~TGdiObject() {
  if (Handle && ShouldDelete) ::DeleteObject(Handle);
}

// The object keeps the handle and can still use it; just the duty to delete passes to the caller,
// who decides how long the handle stays valid.
HGDIOBJ TGdiObject::Release() {
  HGDIOBJ h = Handle;
  ShouldDelete = false;
  return h;
}

void TGdiObject::Set(HGDIOBJ handle, bool owned) {
  Handle = handle;
  ShouldDelete = owned;
}

TPen::TPen(TColor color, int width, int style) { Set(::CreatePen(style, width, color), true); }

TPen::TPen(const LOGPEN& logPen) { Set(::CreatePenIndirect(&logPen), true); }

TBrush::TBrush(TColor color) { Set(::CreateSolidBrush(color), true); }

TBrush::TBrush(TColor color, int hatchStyle) { Set(::CreateHatchBrush(hatchStyle, color), true); }

TBrush::TBrush(const LOGBRUSH& logBrush) { Set(::CreateBrushIndirect(&logBrush), true); }

TFont::TFont(const char* facename, int height, int width, int escapement, int orientation,
             int weight, uint8_t pitchAndFamily, uint8_t italic, uint8_t underline,
             uint8_t strikeout, uint8_t charSet, uint8_t outputPrecision, uint8_t clipPrecision,
             uint8_t quality) {
  Set(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeout,
                    charSet, outputPrecision, clipPrecision, quality, pitchAndFamily, facename),
      true);
}

TFont::TFont(const LOGFONTA& logFont) { Set(::CreateFontIndirectA(&logFont), true); }

bool TFont::GetObject(LOGFONTA& logFont) const {
  // GetObjectA returns the number of bytes it stored, so anything short of a full LOGFONTA counts
  // as failure.
  return Handle && ::GetObjectA(Handle, sizeof logFont, &logFont) == sizeof logFont;
}

int TFont::GetHeight() const {
  LOGFONTA lf = {};
  return GetObject(lf) ? lf.lfHeight : 0;
}

std::string TFont::GetFaceName() const {
  LOGFONTA lf = {};
  return GetObject(lf) ? std::string(lf.lfFaceName) : std::string();
}

TBitmap::TBitmap(HINSTANCE instance, TResId id) { Set(::LoadBitmapA(instance, id), true); }

TBitmap::TBitmap(const TModule& module, TResId id) {
  Set(::LoadBitmapA(module.GetHandle(), id), true);
}

TBitmap::TBitmap(HDC dc, int width, int height) {
  Set(::CreateCompatibleBitmap(dc, width, height), true);
}

int TBitmap::Width() const {
  BITMAP bm = {};
  return Handle && ::GetObjectA(Handle, sizeof bm, &bm) ? bm.bmWidth : 0;
}

int TBitmap::Height() const {
  BITMAP bm = {};
  return Handle && ::GetObjectA(Handle, sizeof bm, &bm) ? bm.bmHeight : 0;
}
