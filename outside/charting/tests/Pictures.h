// Pictures of a charting page as each kind of device shows it, read back as pixels.
#pragma once

#include <charting/wct32d.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testpic {

// A path in the temporary folder.
std::string TempPath(const std::string& name);

// The library's own raster drawing (a memory DC, as a window paint), its DIB file, or its
// enhanced or standard metafile played into a bitmap of the picture's size.
enum class Device { Raster, Dib, Emf, Wmf };
const char* NameOf(Device d);
inline const Device kDevices[] = {Device::Raster, Device::Dib, Device::Emf, Device::Wmf};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // 0x00RRGGBB, top row first
  COLORREF at(int x, int y) const {
    uint32_t v = px[size_t(y) * size_t(width) + size_t(x)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
};

// A 32-bit bitmap of that size, white, then painted by `paint`.
Picture PaintBitmap(int width, int height, const std::function<void(HDC)>& paint);
// The page as `device` shows it at width x height (a DIB file has the page window's size).
Picture Render(WGPageDesc* page, Device device, int width, int height);

// Per column of [x0, x1), the rows of the first and last pixel of a colour inside [y0, y1);
// -1 where the column has none.
struct ColumnSpan {
  std::vector<int> top, bottom;
};
ColumnSpan SpanOf(const Picture& p, COLORREF colour, int x0, int y0, int x1, int y1);

}  // namespace testpic
