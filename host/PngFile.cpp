// PNG files of pictures and windows. Every row goes through the PNG filter
// that suits it and then zlib's deflate, so a graph of flat colours takes tens
// of kilobytes rather than megabytes. A window's picture is copied with
// PrintWindow (or, for a window that does not print itself, from the screen).
#include "PngFile.h"

#include <rw/pages.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace demo {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Appends a chunk: length, type, data, CRC of type and data.
void Chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  Put32(out, uint32_t(size));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  Put32(out, uint32_t(crc32(0, out.data() + at, uInt(out.size() - at))));
}

// Paeth predictor of the PNG filter type 4.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return pb <= pc ? uint8_t(b) : uint8_t(c);
}

// One filter type over a row into out; false as soon as its sum of bytes (read as signed values)
// reaches `limit`, when it can no longer be the smallest.
template <int Type>
bool TryFilter(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out, unsigned long limit,
               unsigned long& sum) {
  sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int a = i >= 3 ? row[i - 3] : 0, b = up[i], c = i >= 3 ? up[i - 3] : 0;
    uint8_t v = row[i];
    if constexpr (Type == 1) v = uint8_t(v - a);
    if constexpr (Type == 2) v = uint8_t(v - b);
    if constexpr (Type == 3) v = uint8_t(v - (a + b) / 2);
    if constexpr (Type == 4) v = uint8_t(v - Paeth(a, b, c));
    out[i] = v;
    sum += v < 128 ? v : 256 - v;
    if (sum >= limit) return false;
  }
  return true;
}

// Filters `row` against the row above (`up`, zeros for the first row) with
// each of the five filter types and keeps the first one whose bytes, read as
// signed values, sum smallest (the usual heuristic): flat areas become runs of
// zeros. A type stops once it cannot win, and none is tried after a sum of 0.
void FilterRow(const std::vector<uint8_t>& row, const std::vector<uint8_t>& up,
               std::vector<uint8_t>& best, std::vector<uint8_t>& trial) {
  using Try =
      bool (*)(const uint8_t*, const uint8_t*, size_t, uint8_t*, unsigned long, unsigned long&);
  static constexpr Try kTypes[] = {TryFilter<0>, TryFilter<1>, TryFilter<2>, TryFilter<3>,
                                   TryFilter<4>};
  // A row like the one above (the flat areas of a picture) is all zeros under the Up filter.
  if (std::equal(row.begin(), row.end(), up.begin())) {
    best[0] = 2;
    std::fill(best.begin() + 1, best.end(), uint8_t(0));
    return;
  }
  unsigned long bestSum = ~0ul;
  for (uint8_t type = 0; type < 5 && bestSum != 0; ++type) {
    trial[0] = type;
    unsigned long sum = 0;
    if (kTypes[type](row.data(), up.data(), row.size(), trial.data() + 1, bestSum, sum)) {
      bestSum = sum;
      best.swap(trial);
    }
  }
}

// Writes the picture whose rows `rowAt` fills in (3 bytes per pixel).
bool WriteRows(const std::string& path, int width, int height,
               const std::function<void(int, uint8_t*)>& rowAt) {
  if (width <= 0 || height <= 0) return false;
  z_stream z = {};
  // The fastest level: pictures of flat colours filtered per row leave deflate little to gain
  // from a slower search.
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
  const size_t rowBytes = 3 * size_t(width);
  std::vector<uint8_t> row(rowBytes), up(rowBytes, 0), best(rowBytes + 1), trial(rowBytes + 1);
  // The compressed rows collect in a buffer that grows with them: a graph's picture compresses
  // to a hundredth of its pixels, and room for all of them would be megabytes touched for nothing.
  std::vector<uint8_t> idat;
  uint8_t chunk[64 * 1024];
  bool ok = true;
  for (int y = 0; ok && y < height; ++y) {
    rowAt(y, row.data());
    FilterRow(row, up, best, trial);
    up.swap(row);
    z.next_in = best.data();
    z.avail_in = uInt(best.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      result = deflate(&z, flush);
      idat.insert(idat.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (z.avail_out == 0 && result != Z_STREAM_END && result != Z_STREAM_ERROR);
    ok = flush == Z_FINISH ? result == Z_STREAM_END : result != Z_STREAM_ERROR;
  }
  const size_t zSize = idat.size();
  deflateEnd(&z);
  if (!ok) return false;

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Put32(header, uint32_t(width));
  Put32(header, uint32_t(height));
  header.insert(header.end(),
                {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filter, no interlace
  Chunk(out, "IHDR", header.data(), header.size());
  Chunk(out, "IDAT", idat.data(), zSize);
  Chunk(out, "IEND", nullptr, 0);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  const size_t rowBytes = 3 * size_t(width > 0 ? width : 0);
  if (height <= 0 || rgb.size() < rowBytes * size_t(height)) return false;
  return WriteRows(path, width, height, [&](int y, uint8_t* row) {
    std::copy(rgb.begin() + rowBytes * y, rgb.begin() + rowBytes * (y + 1), row);
  });
}

bool WritePngFromBgra(const std::string& path, int width, int height, const void* bits,
                      size_t stride) {
  if (!bits) return false;
  return WriteRows(path, width, height, [&](int y, uint8_t* row) {
    const uint8_t* p = static_cast<const uint8_t*>(bits) + stride * size_t(y);
    for (int x = 0; x < width; ++x, p += 4, row += 3) {
      row[0] = p[2];
      row[1] = p[1];
      row[2] = p[0];
    }
  });
}

namespace {

// A white 32-bit DIB of width x height selected into a memory DC: `draw` paints into it (and may
// read its pixels, top row first), then it is written as PNG when `draw` answers true.
bool WriteWhiteDib(const std::string& path, int width, int height,
                   const std::function<bool(HDC dc, const uint32_t* pixels)>& draw) {
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap != nullptr;
  if (ok) {
    RWSupplyPages(bits, 4 * size_t(width) * size_t(height));
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    ok = draw(dc, static_cast<const uint32_t*>(bits));
    GdiFlush();
    ok = ok && WritePngFromBgra(path, width, height, bits, 4 * size_t(width));
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return ok;
}

}  // namespace

bool WriteWindowPng(void* window, const std::string& path) {
  HWND hwnd = static_cast<HWND>(window);
  RECT r;
  if (!hwnd || !GetWindowRect(hwnd, &r)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  return WriteWhiteDib(path, width, height, [&](HDC dc, const uint32_t* pixels) {
    bool ok = PrintWindow(hwnd, dc, 0) != 0;
    GdiFlush();
    bool uniform = true;
    for (size_t i = 1; uniform && i < size_t(width) * height; ++i)
      uniform = (pixels[i] & 0xFFFFFF) == (pixels[0] & 0xFFFFFF);
    if (ok && !uniform) return true;
    // A window that does not print itself: what it shows, read back through its own window DC
    // (under Wine its own surface, whatever covers it on the screen).
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC windowDc = GetWindowDC(hwnd);
    ok = windowDc && BitBlt(dc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
    if (windowDc) ReleaseDC(hwnd, windowDc);
    return ok;
  });
}

bool WriteDrawnPng(const std::string& path, int width, int height,
                   const std::function<bool(void* dc)>& draw) {
  return WriteWhiteDib(path, width, height, [&](HDC dc, const uint32_t*) { return draw(dc); });
}

}  // namespace demo
