/*
 * Builds and reads a bitmap kept in a single block of header, colour table and pixel rows.
 * Everything is located from the header's own fields, so biSize, biClrUsed and biCompression must
 * describe the block correctly before any pixel is reached. Create writes such a header itself,
 * while Assign takes the block as given. Rows may be stored in either direction, and the accessors
 * hide this by counting from the top.
 */
#include <imaging/CWinBmp.h>

#include <rw/pages.h>
#include <rw/wholefile.h>

#include <cstdio>
#include <cstring>

namespace {

// Largest picture the kit makes: 32 M pixels, so that a damaged header cannot
// ask for gigabytes.
constexpr uint64_t kMaxPixels = 32ull * 1024 * 1024;

// Rounds a row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 =
// 8 units give 32 bytes, two of them padding.
uint32_t LineBytes(int width, int bits) {
  return ((uint32_t(width) * uint32_t(bits) + 31) / 32) * 4;
}

}  // namespace

void CWinBmp::Assign(Bytes packed) { m_Packed = std::move(packed); }

bool CWinBmp::Create(int width, int height, int bits, bool zeroPixels) {
  // The old picture goes first, so a refused size or depth leaves the bitmap empty.
  m_Packed.clear();
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (uint64_t(width) * uint64_t(height) > kMaxPixels) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const uint32_t colours = bits <= 8 ? (1u << bits) : 0;
  const uint32_t image = LineBytes(width, bits) * uint32_t(height);
  const size_t headerAndTable = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
  m_Packed.resize(headerAndTable + image);
  RWSupplyPages(m_Packed.data(), m_Packed.size());
  // Header and colour table are cleared in either case, as the header fields not set below must be
  // 0.
  std::memset(m_Packed.data(), 0, zeroPixels ? m_Packed.size() : headerAndTable);
  BITMAPINFOHEADER* h = GetBMI();
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = WORD(bits);
  h->biCompression = BI_RGB;
  h->biSizeImage = image;
  // The full count is stored, not the 0 that a DIB may use for it, because BitsOffset multiplies
  // this field to find the pixels.
  h->biClrUsed = colours;
  return true;
}

BITMAPINFOHEADER* CWinBmp::GetBMI() {
  return m_Packed.empty() ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(m_Packed.data());
}
const BITMAPINFOHEADER* CWinBmp::GetBMI() const {
  return m_Packed.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_Packed.data());
}

int CWinBmp::GetWidth() const { return GetBMI() ? GetBMI()->biWidth : 0; }
// A negative biHeight marks rows stored from the top down.
int CWinBmp::GetHeight() const {
  if (!GetBMI()) return 0;
  return GetBMI()->biHeight < 0 ? -GetBMI()->biHeight : GetBMI()->biHeight;
}
int CWinBmp::GetBitsPerPixel() const { return GetBMI() ? GetBMI()->biBitCount : 0; }
uint32_t CWinBmp::GetBytesPerLine() const {
  return GetBMI() ? LineBytes(GetWidth(), GetBitsPerPixel()) : 0;
}

RGBQUAD* CWinBmp::GetColorTable() {
  return m_Packed.empty() ? nullptr
                          : reinterpret_cast<RGBQUAD*>(m_Packed.data() + GetBMI()->biSize);
}

// Three 4-byte colour masks follow a plain 40-byte header in a BI_BITFIELDS picture; longer
// headers contain them. An 8-bit picture with 256 colours has its pixels at 40 + 256 * 4 = 1064.
static size_t BitsOffset(const BITMAPINFOHEADER* h) {
  size_t masks =
      (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER)) ? 12 : 0;
  return h->biSize + masks + size_t(h->biClrUsed) * sizeof(RGBQUAD);
}

uint8_t* CWinBmp::GetBits() {
  return m_Packed.empty() ? nullptr : m_Packed.data() + BitsOffset(GetBMI());
}
const uint8_t* CWinBmp::GetBits() const {
  return m_Packed.empty() ? nullptr : m_Packed.data() + BitsOffset(GetBMI());
}

uint8_t* CWinBmp::GetLine(int y) {
  if (m_Packed.empty() || y < 0 || y >= GetHeight()) return nullptr;
  // In a bottom-up picture 100 rows high, row 0 from the top is stored as row 99.
  const int row = GetBMI()->biHeight > 0 ? GetHeight() - 1 - y : y;
  return GetBits() + size_t(row) * GetBytesPerLine();
}

COLORREF CWinBmp::GetPixel(int x, int y) const {
  if (m_Packed.empty() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
  // Masks are not read here, so pixels of a BI_BITFIELDS picture give 0.
  if (GetBMI()->biCompression != BI_RGB) return 0;
  const int row = GetBMI()->biHeight > 0 ? GetHeight() - 1 - y : y;
  const uint8_t* line = GetBits() + size_t(row) * GetBytesPerLine();
  const int bits = GetBitsPerPixel();
  if (bits == 32 || bits == 24) {
    const uint8_t* p = line + size_t(x) * (bits / 8);
    return RGB(p[2], p[1], p[0]);
  }
  // Five bits per channel, red highest, are scaled to 0..255: 0x7C00 gives a red of 31 * 255 / 31
  // = 255.
  if (bits == 16) {
    uint16_t v = uint16_t(line[x * 2] | (line[x * 2 + 1] << 8));
    return RGB(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
  }
  // The leftmost pixel sits in the highest bits of a byte. With 1 bit per pixel, x = 10 is in byte
  // 1, shifted right by 5.
  uint32_t index;
  if (bits == 8)
    index = line[x];
  else if (bits == 4)
    index = (line[x / 2] >> ((x % 2) ? 0 : 4)) & 15;
  else
    index = (line[x / 8] >> (7 - x % 8)) & 1;
  // A pixel may hold an index beyond a short colour table, which must not be read past its end.
  if (index >= GetBMI()->biClrUsed) return 0;
  const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(m_Packed.data() + GetBMI()->biSize);
  return RGB(table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue);
}

bool CWinBmp::SaveAsBmp(const char* path) const {
  if (m_Packed.empty() || !path) return false;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfSize = DWORD(sizeof file + m_Packed.size());
  file.bfOffBits = DWORD(sizeof file + BitsOffset(GetBMI()));
  // Beside the target and then in its place, whole: a failed save keeps a file already there.
  rw::WholeFile out(path);
  // Commit is reached only after both writes succeeded.
  return out.Write(&file, sizeof file) && out.Write(m_Packed.data(), m_Packed.size()) &&
         out.Commit();
}
