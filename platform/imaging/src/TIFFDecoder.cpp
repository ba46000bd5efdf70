// TIFF through libtiff: a client open over the memory bytes, mapped, so that
// libtiff reads strips and tiles in place. The picture becomes a 32-bit
// bottom-up DIB. The common 8-bit RGB strip layout is decoded strip by strip
// straight into the bitmap's rows; every other layout goes through libtiff's
// RGBA reader.
#include <imaging/Decoders.h>

#include <tiffio.h>

#include <cstring>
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

// 8-bit RGB, pixels interleaved, in strips, rows top down: each decoded strip
// row is the row of the bitmap with red and blue exchanged and an opaque
// alpha byte added, exactly what the RGBA reader gives.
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

bool ReadRgbStrips(TIFF* tif, uint32_t w, uint32_t h, CWinBmp& bmp) {
  uint32_t rowsPerStrip = h;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  if (rowsPerStrip == 0 || rowsPerStrip > h) rowsPerStrip = h;
  const tmsize_t line = tmsize_t(w) * 3;
  if (TIFFScanlineSize(tif) != line) return false;
  std::vector<uint8_t> strip(size_t(line) * rowsPerStrip);
  for (uint32_t top = 0; top < h; top += rowsPerStrip) {
    const uint32_t rows = h - top < rowsPerStrip ? h - top : rowsPerStrip;
    const tmsize_t want = line * tmsize_t(rows);
    if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, top, 0), strip.data(), want) != want)
      return false;
    for (uint32_t r = 0; r < rows; ++r) {
      const uint8_t* in = strip.data() + size_t(r) * size_t(line);
      auto* out = reinterpret_cast<uint32_t*>(bmp.GetLine(int(top + r)));
      for (uint32_t x = 0; x < w; ++x, in += 3)
        out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    }
  }
  return true;
}

bool ReadAnyLayout(TIFF* tif, uint32_t w, uint32_t h, CWinBmp& bmp) {
  // With ORIENTATION_BOTLEFT the raster's first row is the bottom row,
  // exactly the row order of a bottom-up DIB.
  auto* raster = reinterpret_cast<uint32_t*>(bmp.GetBits());
  if (TIFFReadRGBAImageOriented(tif, w, h, raster, ORIENTATION_BOTLEFT, 0) != 1) return false;
  // libtiff packs R in the low byte; a DIB wants B there.
  const size_t n = size_t(w) * h;
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = raster[i];
    raster[i] = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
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
            bmp.Create(int(w), int(h), 32);
  if (ok)
    ok = IsPlainRgbStrips(tif) ? ReadRgbStrips(tif, w, h, bmp) : ReadAnyLayout(tif, w, h, bmp);
  TIFFClose(tif);
  if (!ok) bmp.Assign({});
  return ok;
}
