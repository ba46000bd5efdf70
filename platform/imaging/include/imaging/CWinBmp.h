// CWinBmp: a Windows device-independent bitmap held as one packed block
// (BITMAPINFOHEADER, colour table, pixel rows bottom-up), as the decoders make
// it. It draws into any device context, goes to the clipboard as CF_DIB and
// is saved as a BMP file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Leaves bytes that a vector grows by unset: a decoder writes every byte of a
// picture's rows, and zeroing megabytes first would only be one more pass.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class CWinBmp {
 public:
  using Bytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

  CWinBmp() = default;

  // Takes a packed DIB whose header has biClrUsed and biSizeImage filled in.
  void Assign(Bytes packed);
  // A new bottom-up DIB of the given size and depth (1, 4, 8, 24 or 32 bits),
  // its colour table zeroed; false when the size is out of range. Without
  // zeroPixels the pixel rows are left unset: the caller writes every byte of
  // every row, the padding at its end included.
  bool Create(int width, int height, int bitsPerPixel, bool zeroPixels = true);

  bool IsEmpty() const { return m_Packed.empty(); }
  int GetWidth() const;
  int GetHeight() const;  // always positive
  int GetBitsPerPixel() const;
  // Bytes of one pixel row, padded to four bytes.
  uint32_t GetBytesPerLine() const;

  BITMAPINFOHEADER* GetBMI();
  const BITMAPINFOHEADER* GetBMI() const;
  RGBQUAD* GetColorTable();
  uint8_t* GetBits();
  const uint8_t* GetBits() const;
  // Row y counted from the top of the picture.
  uint8_t* GetLine(int y);
  const Bytes& GetPacked() const { return m_Packed; }
  // Colour of a pixel (x, y from the top left) as a COLORREF; 0 outside.
  COLORREF GetPixel(int x, int y) const;

  // 1:1 with the top-left corner at (x, y).
  void Draw(HDC dc, int x, int y, DWORD rop = SRCCOPY) const;
  // Scaled into (x, y, w, h).
  void StretchDraw(HDC dc, int x, int y, int w, int h, DWORD rop = SRCCOPY) const;
  // The part `source` (picture coordinates, from the top left) 1:1 at (x, y).
  void DrawExtract(HDC dc, int x, int y, const RECT& source) const;
  // Puts a copy on the clipboard as CF_DIB; the clipboard must be open.
  bool ToClipboard() const;
  // BITMAPFILEHEADER followed by the packed DIB; false when not written completely.
  bool SaveAsBmp(const char* path) const;

  static constexpr int kMaxSide = 32768;

 private:
  Bytes m_Packed;
};
