// TIFF through libtiff: a client open over the memory bytes, then the whole
// picture as RGBA, turned into a 32-bit bottom-up DIB.
#include <imaging/Decoders.h>

#include <tiffio.h>

#include <cstring>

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
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

// Damaged pictures are normal input here; libtiff's messages would only
// clutter the console of the host.
struct QuietLibTiff {
  QuietLibTiff() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  }
};

}  // namespace

bool CTIFFDecoder::MakeBmp(const CMemSource& source, CWinBmp& bmp) {
  static QuietLibTiff quiet;
  bmp.Assign({});
  if (!source.GetData() || source.GetSize() < 8) return false;
  MemoryReader reader{source.GetData(), toff_t(source.GetSize()), 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &reader, ReadProc, WriteProc, SeekProc, CloseProc,
                             SizeProc, MapProc, UnmapProc);
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) &&
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) && w > 0 && h > 0 &&
            bmp.Create(int(w), int(h), 32);
  if (ok) {
    // With ORIENTATION_BOTLEFT the raster's first row is the bottom row,
    // exactly the row order of a bottom-up DIB.
    auto* raster = reinterpret_cast<uint32_t*>(bmp.GetBits());
    ok = TIFFReadRGBAImageOriented(tif, w, h, raster, ORIENTATION_BOTLEFT, 0) == 1;
    if (ok) {
      // libtiff packs R in the low byte; a DIB wants B there.
      const size_t n = size_t(w) * h;
      for (size_t i = 0; i < n; ++i) {
        uint32_t p = raster[i];
        raster[i] = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
      }
    }
  }
  TIFFClose(tif);
  if (!ok) bmp.Assign({});
  return ok;
}
