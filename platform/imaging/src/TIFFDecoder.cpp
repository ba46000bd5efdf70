// TIFF through libtiff: a client open over the memory bytes, mapped, so that
// libtiff reads strips and tiles in place. The picture becomes a 24-bit
// bottom-up DIB, the layout GDI, BMP files and AVI frames take as they are.
// The common 8-bit RGB strip layout is decoded row by row straight into the
// bitmap's rows, red and blue exchanged while the row is still in the cache;
// every other layout goes through libtiff's RGBA reader.
#include <imaging/Decoders.h>

#include <tiffio.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

struct MemoryReader {
  const uint8_t* data;
  toff_t size;
  toff_t pos;
};

tsize_t ReadProc(thandle_t h, tdata_t buf, tsize_t n) {
  auto* m = static_cast<MemoryReader*>(h);
  if (n < 0) return 0;
  toff_t left = m->pos < m->size ? m->size - m->pos : 0;
  toff_t take = toff_t(n) < left ? toff_t(n) : left;
  std::memcpy(buf, m->data + m->pos, size_t(take));
  m->pos += take;
  return tsize_t(take);
}
tsize_t WriteProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryReader*>(h);
  int64_t base = whence == SEEK_CUR ? int64_t(m->pos) : whence == SEEK_END ? int64_t(m->size) : 0;
  int64_t target = base + int64_t(off);
  if (target < 0) return toff_t(-1);
  m->pos = toff_t(target);
  return m->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryReader*>(h)->size; }
// The bytes are in memory already: the "mapping" is the bytes themselves
// (libtiff only reads through it). Without it libtiff refuses uncompressed
// tiles whose size is no multiple of its read buffer's rounding.
int MapProc(thandle_t h, tdata_t* base, toff_t* size) {
  auto* m = static_cast<MemoryReader*>(h);
  *base = const_cast<uint8_t*>(m->data);
  *size = m->size;
  return 1;
}
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// Damaged pictures are normal input here; libtiff's messages would only
// clutter the console of the host.
struct QuietLibTiff {
  QuietLibTiff() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  }
};

uint16_t Field16(TIFF* tif, ttag_t tag, uint16_t otherwise) {
  uint16_t value = otherwise;
  return TIFFGetFieldDefaulted(tif, tag, &value) ? value : otherwise;
}

// 8-bit RGB, pixels interleaved, in strips, rows top down: each decoded row
// is the row of the bitmap with red and blue exchanged.
bool IsPlainRgbStrips(TIFF* tif) {
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  return !TIFFIsTiled(tif) && Field16(tif, TIFFTAG_PHOTOMETRIC, 0) == PHOTOMETRIC_RGB &&
         Field16(tif, TIFFTAG_BITSPERSAMPLE, 0) == 8 &&
         Field16(tif, TIFFTAG_SAMPLESPERPIXEL, 0) == 3 && extra == 0 &&
         Field16(tif, TIFFTAG_PLANARCONFIG, 0) == PLANARCONFIG_CONTIG &&
         Field16(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == ORIENTATION_TOPLEFT &&
         Field16(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT) == SAMPLEFORMAT_UINT;
}

// The padding after a row's pixels goes into BMP files and onto the
// clipboard: it is set, not left as the heap had it.
void ClearPadding(uint8_t* row, size_t used, size_t line) {
  if (line > used) std::memset(row + used, 0, line - used);
}

bool ReadRgbStrips(TIFF* tif, uint32_t w, uint32_t h, CWinBmp& bmp) {
  const size_t used = size_t(w) * 3, line = bmp.GetBytesPerLine();
  if (TIFFScanlineSize(tif) != tmsize_t(used)) return false;
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = bmp.GetLine(int(y));
    // Rows in order: libtiff decodes each strip once, straight into the row.
    if (TIFFReadScanline(tif, row, y, 0) != 1) return false;
    for (uint8_t* p = row; p != row + used; p += 3) std::swap(p[0], p[2]);
    ClearPadding(row, used, line);
  }
  return true;
}

bool ReadAnyLayout(TIFF* tif, uint32_t w, uint32_t h, CWinBmp& bmp) {
  // With ORIENTATION_BOTLEFT the raster's first row is the bottom row,
  // exactly the row order of a bottom-up DIB.
  std::vector<uint32_t> raster(size_t(w) * h);
  if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 0) != 1)
    return false;
  // libtiff packs R in the low byte; a DIB wants B first. The alpha byte goes:
  // GDI drew a 32-bit DIB without it as well.
  const size_t line = bmp.GetBytesPerLine();
  uint8_t* bottom = bmp.GetBits();
  for (uint32_t r = 0; r < h; ++r) {
    const uint32_t* in = raster.data() + size_t(r) * w;
    uint8_t* row = bottom + size_t(r) * line;
    for (uint32_t x = 0; x < w; ++x) {
      row[3 * x] = uint8_t(TIFFGetB(in[x]));
      row[3 * x + 1] = uint8_t(TIFFGetG(in[x]));
      row[3 * x + 2] = uint8_t(TIFFGetR(in[x]));
    }
    ClearPadding(row, size_t(w) * 3, line);
  }
  return true;
}

}  // namespace

bool CTIFFDecoder::MakeBmp(const CMemSource& source, CWinBmp& bmp) {
  static QuietLibTiff quiet;
  bmp.Assign({});
  if (!source.GetData() || source.GetSize() < 8) return false;
  MemoryReader reader{source.GetData(), toff_t(source.GetSize()), 0};
  TIFF* tif = TIFFClientOpen("memory", "r", &reader, ReadProc, WriteProc, SeekProc, CloseProc,
                             SizeProc, MapProc, UnmapProc);
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) && w > 0 && h > 0 &&
            bmp.Create(int(w), int(h), 24, false);
  if (ok)
    ok = IsPlainRgbStrips(tif) ? ReadRgbStrips(tif, w, h, bmp) : ReadAnyLayout(tif, w, h, bmp);
  TIFFClose(tif);
  if (!ok) bmp.Assign({});
  return ok;
}
