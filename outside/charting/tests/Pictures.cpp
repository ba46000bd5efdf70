/*
 * Turns a chart page into an in-memory picture by direct drawing, a DIB file, an enhanced metafile
 * or a Windows metafile, so tests can compare pixels across output paths. Render picks the path;
 * all but the DIB one draw through PaintBitmap, which gives them a white background and one pixel
 * layout. SpanOf then reduces a picture to the extent of one colour per column.
 */
#include "Pictures.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace testpic {

std::string TempPath(const std::string& name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // GetTempPathA returns a path that ends in a backslash, so the name is appended directly.
  return std::string(dir) + name;
}

const char* NameOf(Device d) {
  switch (d) {
    case Device::Raster:
      return "raster";
    case Device::Dib:
      return "dib";
    case Device::Emf:
      return "emf";
    case Device::Wmf:
      return "wmf";
  }
  return "?";
}

Picture PaintBitmap(int width, int height, const std::function<void(HDC)>& paint) {
  Picture p;
  p.width = width, p.height = height;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) {
    DeleteDC(mem);
    return p;
  }
  HGDIOBJ old = SelectObject(mem, dib);
  RECT all{0, 0, width, height};
  FillRect(mem, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  paint(mem);
  // GDI may batch drawing calls, so they are flushed before the bitmap memory is read directly.
  GdiFlush();
  const auto* b = static_cast<const uint32_t*>(bits);
  p.px.assign(b, b + size_t(width) * size_t(height));
  // The top byte of a 32-bit BI_RGB pixel carries no colour; clearing it leaves 0xRRGGBB, the form
  // the DIB path builds too.
  for (uint32_t& v : p.px) v &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return p;
}

Picture Render(WGPageDesc* page, Device device, int width, int height) {
  RECT all{0, 0, width, height};
  switch (device) {
    case Device::Raster:
      return PaintBitmap(width, height, [&](HDC dc) { WGDrawPage(page, dc, &all); });
    // The picture takes its size from the file, not from width and height; a failed save or a
    // short file gives an empty one.
    case Device::Dib: {
      std::string path = TempPath("wct_render.dib");
      Picture p;
      if (!WGSavePageDIB(page, 2, path.c_str())) return p;
      std::ifstream f(path, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(f)),
                              std::istreambuf_iterator<char>());
      f.close();
      DeleteFileA(path.c_str());
      BITMAPFILEHEADER fh;
      BITMAPINFOHEADER ih;
      if (bytes.size() < sizeof fh + sizeof ih) return p;
      memcpy(&fh, bytes.data(), sizeof fh);
      memcpy(&ih, bytes.data() + sizeof fh, sizeof ih);
      // BMP rows are padded to a multiple of 4 bytes: 501 pixels take 1503 bytes, stored as 1504.
      size_t stride = size_t((ih.biWidth * 3 + 3) & ~3);
      if (bytes.size() < fh.bfOffBits + stride * size_t(ih.biHeight)) return p;
      p.width = ih.biWidth, p.height = ih.biHeight;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
          // Rows are stored bottom up, so with a height of 400, y = 0 reads stored row 399.
          auto* q = reinterpret_cast<const unsigned char*>(bytes.data()) + fh.bfOffBits +
                    size_t(p.height - 1 - y) * stride + size_t(x) * 3;
          p.px.push_back(uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0]);
        }
      return p;
    }
    case Device::Emf: {
      WGMetaFileRecord* rec = WGConvertPageToMeta(page, 2);
      if (!rec) return Picture{};
      auto emf = HENHMETAFILE(rec->metafile);
      Picture p = PaintBitmap(width, height, [&](HDC dc) { PlayEnhMetaFile(dc, emf, &all); });
      DeleteEnhMetaFile(emf);
      // The handle is copied out first, so rec is not read after the unlock.
      HGLOBAL block = rec->block;
      GlobalUnlock(block);
      GlobalFree(block);
      return p;
    }
    case Device::Wmf: {
      std::string path = TempPath("wct_render.wmf");
      if (!WGSavePageMeta(page, 0, path.c_str())) return Picture{};
      HMETAFILE wmf = GetMetaFileA(path.c_str());
      Picture p = PaintBitmap(width, height, [&](HDC dc) {
        // The viewport extent is ignored in fixed mapping modes such as MM_TEXT, so the mode is
        // set first.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetViewportExtEx(dc, width, height, nullptr);
        PlayMetaFile(dc, wmf);
      });
      DeleteMetaFile(wmf);
      DeleteFileA(path.c_str());
      return p;
    }
  }
  return Picture{};
}

// Entry i describes column x0 + i; x1 and y1 are exclusive. Matches at rows 70 and 90 give top 70
// and bottom 90 whatever lies between, and a column without the colour gives -1 for both.
ColumnSpan SpanOf(const Picture& p, COLORREF colour, int x0, int y0, int x1, int y1) {
  ColumnSpan s;
  for (int x = x0; x < x1; ++x) {
    int t = -1, b = -1;
    for (int y = y0; y < y1; ++y)
      if (p.at(x, y) == colour) {
        if (t < 0) t = y;
        b = y;
      }
    s.top.push_back(t);
    s.bottom.push_back(b);
  }
  return s;
}

}  // namespace testpic
