/*
 * Turns windows, drawings, metafiles and PDF pages into arrays of RGB pixels and measures what
 * they show. The sources drawn by GDI go through Canvas, while FromPdf reads the output of
 * pdftoppm; a failure gives an empty Raster. The measuring functions take a PixelTest, such as
 * IsDark or one made by Near, and look only at the part of the area inside the raster. Areas and
 * boxes exclude their right and bottom edges, but a Run includes its last pixel.
 */
#include "testing/Raster.h"

#include "testing/PdfPrinter.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_raster {

namespace {

// A white 32-bit DIB selected into a memory DC for one drawing.
class Canvas {
 public:
  Canvas(int width, int height) : m_width(width), m_height(height) {
    HDC screen = GetDC(nullptr);
    m_dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, so take() can copy the pixels in order.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    m_bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    if (m_bitmap) {
      m_old = SelectObject(m_dc, m_bitmap);
      PatBlt(m_dc, 0, 0, width, height, WHITENESS);
    }
  }
  ~Canvas() {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    if (m_old) SelectObject(m_dc, m_old);
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_dc) DeleteDC(m_dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // Null also when only the bitmap failed, so callers need a single check before drawing.
  HDC dc() const { return m_bitmap ? m_dc : nullptr; }
  Raster take() const {
    Raster r;
    if (!m_bits) return r;
    // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
    // read directly.
    GdiFlush();
    r.width = m_width;
    r.height = m_height;
    r.pixels.resize(size_t(m_width) * size_t(m_height));
    const auto* p = static_cast<const uint32_t*>(m_bits);
    // A DIB pixel is 0x00RRGGBB and a COLORREF 0x00BBGGRR, so red and blue change places:
    // 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF. Rows of 32-bit pixels have no
    // padding, so one index runs through them all.
    for (size_t i = 0; i < r.pixels.size(); ++i)
      r.pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
    return r;
  }

 private:
  int m_width, m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
};

// An area wholly outside the raster comes out with its edges crossed or equal; the loops over it
// then do not run.
RECT clipped(const Raster& r, const RECT& a) {
  return RECT{std::max(0L, a.left), std::max(0L, a.top), std::min(LONG(r.width), a.right),
              std::min(LONG(r.height), a.bottom)};
}

}  // namespace

// The brightest channel decides: grey 149 is dark, pure red is not, as its red is 255.
bool IsDark(COLORREF c) { return std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) < 150; }

PixelTest Near(COLORREF colour, int tolerance) {
  return [colour, tolerance](COLORREF c) {
    // Each channel has to fit by itself: for RGB(200, 0, 0) and tolerance 10, red may be 190 to
    // 210 and green and blue at most 10.
    return std::abs(int(GetRValue(c)) - int(GetRValue(colour))) <= tolerance &&
           std::abs(int(GetGValue(c)) - int(GetGValue(colour))) <= tolerance &&
           std::abs(int(GetBValue(c)) - int(GetBValue(colour))) <= tolerance;
  };
}

Raster FromWindow(HWND window) {
  RECT rc{};
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  if (!window || !GetClientRect(window, &rc) || rc.right <= 0 || rc.bottom <= 0) return {};
  Canvas canvas(rc.right, rc.bottom);
  HDC wdc = GetDC(window);
  bool ok = canvas.dc() && BitBlt(canvas.dc(), 0, 0, rc.right, rc.bottom, wdc, 0, 0, SRCCOPY);
  ReleaseDC(window, wdc);
  return ok ? canvas.take() : Raster{};
}

Raster FromDrawing(int width, int height, const std::function<void(HDC)>& draw) {
  if (width <= 0 || height <= 0) return {};
  Canvas canvas(width, height);
  if (!canvas.dc()) return {};
  draw(canvas.dc());
  return canvas.take();
}

Raster FromEnhMetaFile(HENHMETAFILE emf, int width, int height) {
  Canvas canvas(width, height);
  RECT r{0, 0, width, height};
  if (!emf || !canvas.dc() || !PlayEnhMetaFile(canvas.dc(), emf, &r)) return {};
  return canvas.take();
}

Raster FromMetaFile(HMETAFILE wmf, int width, int height) {
  Canvas canvas(width, height);
  HDC dc = canvas.dc();
  if (!wmf || !dc) return {};
  SaveDC(dc);
  // In this mode the window extent set by the metafile's own records is scaled to the viewport,
  // here the whole canvas. SaveDC and RestoreDC keep the mapping, and whatever the records change,
  // from outlasting the playback.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetViewportExtEx(dc, width, height, nullptr);
  bool ok = PlayMetaFile(dc, wmf);
  RestoreDC(dc, -1);
  return ok ? canvas.take() : Raster{};
}

Raster FromPdf(const std::string& path, int dpi) {
  const std::string bytes = testing_pdf::ConvertPdf(
      path, "pdftoppm -r " + std::to_string(dpi) + " -singlefile -f 1 -l 1", ".ppm");
  std::istringstream in(bytes);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // One whitespace byte separates the header from the pixels. Exactly one is taken, since a first
  // pixel byte of 0x20 or 0x0A would pass for whitespace too.
  in.get();
  // Also catches a failed conversion, whose empty bytes leave magic empty.
  if (magic != "P6" || w <= 0 || h <= 0 || max != 255) return {};
  const size_t offset = size_t(in.tellg());
  // Three bytes a pixel: a 2 by 3 image needs 18 after the header. Cut-off output is refused
  // before the loop below reads it.
  if (bytes.size() < offset + size_t(w) * size_t(h) * 3) return {};
  Raster r;
  r.width = w;
  r.height = h;
  r.pixels.resize(size_t(w) * size_t(h));
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + offset);
  for (size_t i = 0; i < r.pixels.size(); ++i)
    r.pixels[i] = RGB(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  return r;
}

bool WritePpm(const Raster& r, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << r.width << " " << r.height << "\n255\n";
  for (COLORREF c : r.pixels) {
    const char rgb[3] = {char(GetRValue(c)), char(GetGValue(c)), char(GetBValue(c))};
    out.write(rgb, 3);
  }
  return bool(out);
}

namespace {

// The longest run of pixels passing `test` along rows (or, `columns`, along columns) of area.
Run longestRun(const Raster& r, const PixelTest& test, const RECT& area, bool columns) {
  // Last before first means an empty run; it is returned when no pixel passes.
  Run best{0, 0, -1};
  RECT a = clipped(r, area);
  // With columns set, a line is an x and i runs along y; otherwise a line is a y. Both lines and
  // end are exclusive limits, not counts.
  const int lines = columns ? a.right : a.bottom, firstLine = columns ? a.left : a.top;
  const int end = columns ? a.bottom : a.right, first = columns ? a.top : a.left;
  auto passes = [&](int line, int i) { return test(columns ? r.at(line, i) : r.at(i, line)); };
  for (int line = firstLine; line < lines; ++line)
    for (int i = first; i < end;) {
      if (!passes(line, i)) {
        ++i;
        continue;
      }
      int from = i;
      while (i < end && passes(line, i)) ++i;
      // If pixels 3, 4 and 5 pass, i stops at 6 and the run is 3 to 5, of length 3. Among equally
      // long runs the first one found stays.
      if (i - from > best.length()) best = Run{line, from, i - 1};
    }
  return best;
}

}  // namespace

Run LongestRow(const Raster& r, const PixelTest& test, const RECT& area) {
  return longestRun(r, test, area, false);
}

Run LongestColumn(const Raster& r, const PixelTest& test, const RECT& area) {
  return longestRun(r, test, area, true);
}

std::vector<Run> RowRuns(const Raster& r, const PixelTest& test, const RECT& area, int minLength) {
  std::vector<Run> runs;
  RECT a = clipped(r, area);
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right;) {
      if (!test(r.at(x, y))) {
        ++x;
        continue;
      }
      int from = x;
      while (x < a.right && test(r.at(x, y))) ++x;
      // Runs are added from the top row down and from left to right within a row.
      if (x - from >= minLength) runs.push_back(Run{y, from, x - 1});
    }
  return runs;
}

std::vector<POINT> Pixels(const Raster& r, const PixelTest& test, const RECT& area) {
  std::vector<POINT> out;
  RECT a = clipped(r, area);
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      if (test(r.at(x, y))) out.push_back(POINT{x, y});
  return out;
}

// Finds connected groups of passing pixels, then joins boxes that lie side by side within gap
// pixels, so that a word gives one box.
std::vector<RECT> InkBoxes(const Raster& r, const PixelTest& test, const RECT& area, int gap) {
  RECT a = clipped(r, area);
  const int w = a.right - a.left, h = a.bottom - a.top;
  std::vector<RECT> boxes;
  if (w <= 0 || h <= 0) return boxes;
  // Connected components (8-neighbourhood) by flood fill.
  std::vector<char> seen(size_t(w) * size_t(h), 0);
  std::vector<POINT> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[size_t(y) * w + x] || !test(r.at(a.left + x, a.top + y))) continue;
      // During the fill the box is relative to the area and includes its last column and row; both
      // change when it is stored.
      RECT box{x, y, x, y};
      stack.push_back(POINT{x, y});
      seen[size_t(y) * w + x] = 1;
      while (!stack.empty()) {
        POINT p = stack.back();
        stack.pop_back();
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = p.x + dx, ny = p.y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[size_t(ny) * w + nx]) continue;
            if (!test(r.at(a.left + nx, a.top + ny))) continue;
            // Marked when pushed, not when popped, so a pixel with several neighbours in the group
            // enters the stack once.
            seen[size_t(ny) * w + nx] = 1;
            stack.push_back(POINT{nx, ny});
          }
      }
      // Right and bottom exclusive, in raster coordinates.
      boxes.push_back(
          RECT{a.left + box.left, a.top + box.top, a.left + box.right + 1, a.top + box.bottom + 1});
    }
  // Merge the glyphs of one word.
  for (bool merged = true; merged;) {
    // A grown box may now reach one that was passed over, so the search starts again after each
    // merge. Every merge removes a box, so this ends.
    merged = false;
    for (size_t i = 0; i < boxes.size() && !merged; ++i)
      for (size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        RECT& p = boxes[i];
        const RECT& q = boxes[j];
        // With gap 3, boxes spanning 10 to 14 and 17 to 20 are adjacent, as 17 <= 14 + 3; with gap
        // 2 they are not. They must also share a row, which keeps lines of text apart. The dot of
        // an i shares none with its stem and joins it only through a neighbour that spans both.
        bool adjacent = q.left <= p.right + gap && p.left <= q.right + gap;
        bool overlap = q.top < p.bottom && p.top < q.bottom;
        if (adjacent && overlap) {
          // p refers into the vector; it stays valid over the erase because j is greater than i.
          p = RECT{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                   std::max(p.bottom, q.bottom)};
          boxes.erase(boxes.begin() + long(j));
          merged = true;
        }
      }
  }
  // Ordered by left edge alone, so boxes from different text lines are mixed.
  std::sort(boxes.begin(), boxes.end(),
            [](const RECT& p, const RECT& q) { return p.left < q.left; });
  return boxes;
}

}  // namespace testing_raster
