// The bitmap on devices and the clipboard: kept apart from the bitmap itself,
// so that a program that only decodes and saves pictures needs no window
// system.
#include <imaging/CWinBmp.h>

#include <cstring>

void CWinBmp::Draw(HDC dc, int x, int y, DWORD rop) const {
  if (m_Packed.empty()) return;
  StretchDIBits(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight(), GetBits(),
                reinterpret_cast<const BITMAPINFO*>(GetBMI()), DIB_RGB_COLORS, rop);
}

void CWinBmp::StretchDraw(HDC dc, int x, int y, int w, int h, DWORD rop) const {
  if (m_Packed.empty()) return;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, x, y, w, h, 0, 0, GetWidth(), GetHeight(), GetBits(),
                reinterpret_cast<const BITMAPINFO*>(GetBMI()), DIB_RGB_COLORS, rop);
}

void CWinBmp::DrawExtract(HDC dc, int x, int y, const RECT& source) const {
  if (m_Packed.empty()) return;
  const int w = source.right - source.left, h = source.bottom - source.top;
  if (w <= 0 || h <= 0) return;
  // DIB source coordinates count from the bottom row for a bottom-up bitmap.
  const int srcY = GetBMI()->biHeight > 0 ? GetHeight() - source.bottom : source.top;
  StretchDIBits(dc, x, y, w, h, source.left, srcY, w, h, GetBits(),
                reinterpret_cast<const BITMAPINFO*>(GetBMI()), DIB_RGB_COLORS, SRCCOPY);
}

bool CWinBmp::ToClipboard() const {
  if (m_Packed.empty()) return false;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, m_Packed.size());
  if (!mem) return false;
  void* p = GlobalLock(mem);
  std::memcpy(p, m_Packed.data(), m_Packed.size());
  GlobalUnlock(mem);
  if (!SetClipboardData(CF_DIB, mem)) {
    GlobalFree(mem);
    return false;
  }
  return true;
}
