// Metafile-to-bitmap conversions: the metafile is played, stretched to the
// size asked, into a white 32-bit DIB section.
#include "plotraadd/PlotraAdd.h"

#include "GraphPictureStore.h"

namespace {

// Returns a bitmap the caller must delete, or null with no bitmap left behind. The limit of 20000
// keeps the pixel bytes within a signed 32-bit number: 20000 x 20000 x 4 is 1.6 billion.
HBITMAP Render(HENHMETAFILE emf, int32_t width, int32_t height) {
  if (!emf || width <= 0 || height <= 0 || width > 20000 || height > 20000) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT area{0, 0, width, height};
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  BOOL played = PlayEnhMetaFile(dc, emf, &area);
  // GDI may batch drawing calls; the flush completes the pixels before they are read.
  GdiFlush();
  // The bitmap has to leave the DC before DeleteObject, or GetDIBits in BmpFileBytes, can work on
  // it.
  SelectObject(dc, old);
  DeleteDC(dc);
  if (!played) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace

HBITMAP EMFToBitmap(HENHMETAFILE emf, int32_t width, int32_t height) {
  return Render(emf, width, height);
}

// The bitmap is an intermediate: its bytes are copied out, then it is deleted whether or not the
// copy succeeded.
BOOL EMFToBitmapToNorax(uint16_t app, HENHMETAFILE emf, int32_t width, int32_t height) {
  HBITMAP bitmap = Render(emf, width, height);
  if (!bitmap) return FALSE;
  std::vector<uint8_t> bmp = BmpFileBytes(bitmap);
  DeleteObject(bitmap);
  return StoreGraphPicture(app, bmp, width, height) ? TRUE : FALSE;
}
