// BMP files: the file header is checked and dropped; the info header, colour
// table and pixel rows are copied into a packed DIB after checking every
// size against the bytes there are.
#include <imaging/Decoders.h>

#include <cstring>

bool CBmpDecoder::MakeBmp(const CMemSource& source, CWinBmp& bmp) {
  bmp.Assign({});
  const uint8_t* p = source.GetData();
  const size_t n = source.GetSize();
  if (!p || n < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
  BITMAPFILEHEADER file;
  std::memcpy(&file, p, sizeof file);
  if (file.bfType != 0x4D42) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, p + sizeof file, sizeof h);
  // Only the Windows header family (40 bytes and its V4/V5 extensions).
  if (h.biSize < sizeof h || h.biSize > 124 || h.biPlanes != 1) return false;
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    return false;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (h.biWidth > CWinBmp::kMaxSide || height > CWinBmp::kMaxSide) return false;
  if (uint64_t(h.biWidth) * uint64_t(height) > 32ull * 1024 * 1024) return false;

  uint32_t colours = h.biClrUsed;
  if (bits <= 8) {
    if (colours == 0 || colours > (1u << bits)) colours = 1u << bits;
  } else {
    colours = 0;
  }
  const size_t masks = (h.biCompression == BI_BITFIELDS && h.biSize == sizeof h) ? 12 : 0;
  const size_t headerAndTable = h.biSize + masks + size_t(colours) * 4;
  const size_t line = ((size_t(h.biWidth) * bits + 31) / 32) * 4;
  const size_t image = line * size_t(height);
  const size_t infoAt = sizeof file;
  if (infoAt + headerAndTable > n) return false;
  if (file.bfOffBits < infoAt + headerAndTable || file.bfOffBits > n || n - file.bfOffBits < image)
    return false;

  CWinBmp::Bytes packed(headerAndTable + image);
  std::memcpy(packed.data(), p + infoAt, headerAndTable);
  std::memcpy(packed.data() + headerAndTable, p + file.bfOffBits, image);
  auto* out = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
  out->biClrUsed = colours;
  out->biSizeImage = DWORD(image);
  bmp.Assign(std::move(packed));
  return true;
}
