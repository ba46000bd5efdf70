// The codec layer: decoding the stored formats, export by extension, the
// centred display mode's source origin, and AVI files read back by ffprobe.
#include "AVIFile.h"
#include "MakePic.h"
#include "PictureDlgClient.h"
#include "PictureFixtures.h"

#include <imaging/Decoders.h>
#include <testing/Paths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

namespace fx = picture_fixtures;

void SetRecord(t_picture& r, const std::vector<uint8_t>& bytes, int32_t format) {
  r.valid = 1;
  r.format = format;
  r.SetData(bytes.data(), uint32_t(bytes.size()));
}

// A checker board of two colours in 4-pixel squares, so that orientation and
// colour order both show.
COLORREF Board(int x, int y) { return ((x / 4 + y / 4) % 2) ? RGB(250, 20, 10) : RGB(10, 30, 240); }

class PictureCodec : public ::testing::Test {
 protected:
  void SetUp() override { folder = testing_paths::scratchFolder("picture_codec"); }
  std::string File(const std::string& name) { return folder + "\\" + name; }
  std::string folder;
};

TEST_F(PictureCodec, ExportKeepsOwnFormatAndWritesOthersAsBitmap) {
  struct Case {
    const char* name;
    int32_t format;
    std::vector<uint8_t> bytes;
    const char* target;
    bool unchanged;
  } cases[] = {
      {"tiff to .tif", kPictureTIFF, fx::Tiff(16, 12, 5, Board), "a.tif", true},
      {"tiff to .TIF", kPictureTIFF, fx::Tiff(16, 12, 32773, Board), "b.TIF", true},
      {"tiff to .bmp", kPictureTIFF, fx::Tiff(16, 12, 1, Board), "c.bmp", false},
      {"jpeg to .jpg", kPictureJPEG, fx::Jpeg(16, 12, Board), "d.jpg", true},
      {"jpeg to .bmp", kPictureJPEG, fx::Jpeg(16, 12, Board), "e.bmp", false},
      {"bmp to .BMP", kPictureBMP, fx::Bmp24(16, 12, Board), "f.BMP", true},
      {"bmp to .tif", kPictureBMP, fx::Bmp24(16, 12, Board), "g.tif", false},
  };
  for (Case& c : cases) {
    t_picture r;
    SetRecord(r, c.bytes, c.format);
    const std::string target = File(c.target);
    ASSERT_TRUE(CMakePic().Export(target.c_str(), r)) << c.name;
    const std::vector<uint8_t> written = fx::ReadFile(target);
    if (c.unchanged) {
      EXPECT_EQ(written, c.bytes) << c.name;
      continue;
    }
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 'B') << c.name;
    CWinBmp original, saved;
    ASSERT_TRUE(DecodePicture(c.bytes.data(), uint32_t(c.bytes.size()), c.format, original));
    ASSERT_TRUE(CBmpDecoder().MakeBmp(CMemSource(written.data(), written.size()), saved)) << c.name;
    ASSERT_EQ(saved.GetWidth(), 16);
    ASSERT_EQ(saved.GetHeight(), 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(saved.GetPixel(x, y), original.GetPixel(x, y)) << c.name;
  }
}

// A picture of several hundred kilobytes, rows padded to four bytes, reaches
// the BMP file whole: its size, every pixel, padding that is zero.
TEST_F(PictureCodec, LargePictureIsSavedWholeAsBitmap) {
  auto gradient = [](int x, int y) { return RGB(x & 255, y & 255, (x ^ y) & 255); };
  const std::vector<uint8_t> tiff = fx::Tiff(301, 257, 5, gradient);
  t_picture r;
  SetRecord(r, tiff, kPictureTIFF);
  const std::string target = File("large.bmp");
  ASSERT_TRUE(CMakePic().Export(target.c_str(), r));
  const std::vector<uint8_t> written = fx::ReadFile(target);
  const size_t line = 904, pixelsAt = 14 + 40;
  ASSERT_EQ(written.size(), pixelsAt + line * 257);
  for (size_t row = 0; row < 257; ++row)
    ASSERT_EQ(written[pixelsAt + row * line + line - 1], 0) << "padding of row " << row;
  CWinBmp saved;
  ASSERT_TRUE(CBmpDecoder().MakeBmp(CMemSource(written.data(), written.size()), saved));
  EXPECT_EQ(saved.GetBitsPerPixel(), 24);
  for (int y = 0; y < 257; ++y)
    for (int x = 0; x < 301; ++x) ASSERT_EQ(saved.GetPixel(x, y), gradient(x, y)) << x << "," << y;
}

TEST_F(PictureCodec, DecodersGiveTheStoredPixels) {
  const std::vector<uint8_t> tiffs[] = {fx::Tiff(16, 12, 1, Board), fx::Tiff(16, 12, 5, Board),
                                        fx::Tiff(16, 12, 32773, Board)};
  for (const auto& bytes : tiffs) {
    CWinBmp bmp;
    ASSERT_TRUE(DecodePicture(bytes.data(), uint32_t(bytes.size()), kPictureTIFF, bmp));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(bmp.GetPixel(x, y), Board(x, y)) << x << "," << y;
  }
  const std::vector<uint8_t> bmpBytes = fx::Bmp24(16, 12, Board);
  CWinBmp bmp;
  ASSERT_TRUE(DecodePicture(bmpBytes.data(), uint32_t(bmpBytes.size()), kPictureBMP, bmp));
  EXPECT_EQ(bmp.GetPixel(5, 1), Board(5, 1));
  EXPECT_EQ(bmp.GetPixel(1, 5), Board(1, 5));
}

// Strips of 16 rows over 35 rows (the last one short) and a width that fills
// no 4-byte boundary: every row lands where it belongs, in every compression,
// and the byte that pads each row is zero (rows go into BMP files as they are).
TEST_F(PictureCodec, EveryStripOfATiffLandsInItsRows) {
  auto gradient = [](int x, int y) { return RGB(x * 7, y * 5, (x * y) & 255); };
  for (uint16_t compression : {uint16_t(1), uint16_t(5), uint16_t(32773)}) {
    {
      // A white picture of nearly the same size first, so that the heap has
      // non-zero bytes to hand out again.
      const std::vector<uint8_t> white = fx::Tiff(38, 35, compression, fx::Solid(0xFFFFFF));
      CWinBmp before;
      ASSERT_TRUE(DecodePicture(white.data(), uint32_t(white.size()), kPictureTIFF, before));
    }
    const std::vector<uint8_t> bytes = fx::Tiff(37, 35, compression, gradient);
    CWinBmp bmp;
    ASSERT_TRUE(DecodePicture(bytes.data(), uint32_t(bytes.size()), kPictureTIFF, bmp));
    ASSERT_EQ(bmp.GetWidth(), 37);
    ASSERT_EQ(bmp.GetHeight(), 35);
    EXPECT_EQ(bmp.GetBitsPerPixel(), 24);
    ASSERT_EQ(bmp.GetBytesPerLine(), 112u);
    for (int y = 0; y < 35; ++y) {
      ASSERT_EQ(bmp.GetLine(y)[111], 0) << compression << " padding of row " << y;
      for (int x = 0; x < 37; ++x)
        ASSERT_EQ(bmp.GetPixel(x, y), gradient(x, y)) << compression << " " << x << "," << y;
    }
  }
}

// Layouts other than 8-bit RGB strips (grey levels, tiles) come out in the
// same depth, so that pictures of one series make frames of one format.
TEST_F(PictureCodec, EveryTiffLayoutGivesTheSameDepth) {
  auto grey = [](int x, int y) { return RGB(0, (x * 9 + y * 4) & 255, 0); };
  const std::vector<uint8_t> bytes = fx::GreyTiff(37, 35, 5, grey);
  CWinBmp bmp;
  ASSERT_TRUE(DecodePicture(bytes.data(), uint32_t(bytes.size()), kPictureTIFF, bmp));
  EXPECT_EQ(bmp.GetBitsPerPixel(), 24);
  for (int y = 0; y < 35; ++y) {
    ASSERT_EQ(bmp.GetLine(y)[111], 0) << "padding of row " << y;
    for (int x = 0; x < 37; ++x) {
      const int g = GetGValue(grey(x, y));
      ASSERT_EQ(bmp.GetPixel(x, y), RGB(g, g, g)) << x << "," << y;
    }
  }
}

// Uncompressed 16 x 16 tiles of 768 bytes over a 40 x 24 picture (the right
// and bottom tiles run past it).
TEST_F(PictureCodec, UncompressedTiledTiffDecodes) {
  const std::vector<uint8_t> bytes = fx::ReadFile(
      testing_paths::sourcePath("vis/picture/tests/fixtures/tiled_uncompressed_rgb.tif"));
  ASSERT_FALSE(bytes.empty());
  CWinBmp bmp;
  ASSERT_TRUE(DecodePicture(bytes.data(), uint32_t(bytes.size()), kPictureTIFF, bmp));
  ASSERT_EQ(bmp.GetWidth(), 40);
  ASSERT_EQ(bmp.GetHeight(), 24);
  EXPECT_EQ(bmp.GetBitsPerPixel(), 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(bmp.GetPixel(x, y), RGB((x * 7) & 255, (y * 9) & 255, ((x + y) * 3) & 255))
          << x << "," << y;
}

TEST_F(PictureCodec, RejectedDataAndUnknownFormatsGiveNothing) {
  const std::vector<uint8_t> tiff = fx::Tiff(16, 12, 5, Board);
  const std::vector<uint8_t> jpeg = fx::Jpeg(16, 12, Board);
  const std::vector<uint8_t> bmp = fx::Bmp24(16, 12, Board);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t format;
  } cases[] = {
      {"format 3", tiff, 3},
      {"jpeg bytes as tiff", jpeg, kPictureTIFF},
      {"tiff bytes as jpeg", tiff, kPictureJPEG},
      {"truncated jpeg header", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20),
       kPictureJPEG},
      {"truncated bmp", std::vector<uint8_t>(bmp.begin(), bmp.end() - 10), kPictureBMP},
      {"lwf without a decompressor", tiff, kPictureLWF},
      {"empty", {}, kPictureTIFF},
  };
  for (const Case& c : cases) {
    CWinBmp out;
    EXPECT_FALSE(DecodePicture(c.bytes.data(), uint32_t(c.bytes.size()), c.format, out)) << c.name;
    EXPECT_TRUE(out.IsEmpty()) << c.name;
    t_picture r;
    SetRecord(r, c.bytes, c.format);
    const std::string target = File("rejected.png");  // decoded for every format
    EXPECT_FALSE(CMakePic().Export(target.c_str(), r)) << c.name;
  }
  // A BMP header that claims far more pixels than its bytes hold.
  std::vector<uint8_t> huge = bmp;
  const int32_t side = 30000;
  std::memcpy(huge.data() + 18, &side, 4);
  std::memcpy(huge.data() + 22, &side, 4);
  CWinBmp out;
  EXPECT_FALSE(DecodePicture(huge.data(), uint32_t(huge.size()), kPictureBMP, out));
}

TEST_F(PictureCodec, ExportOfAPictureInItsFileReadsTheRightBytes) {
  const std::vector<uint8_t> tiff = fx::Tiff(16, 12, 5, Board);
  std::vector<uint8_t> container(100 + tiff.size(), 0xAB);
  std::copy(tiff.begin(), tiff.end(), container.begin() + 100);
  const std::string path = File("container.bin");
  fx::WriteFile(path, container);
  t_picture r;
  r.valid = 1;
  r.format = kPictureTIFF;
  r.size = uint32_t(tiff.size());
  r.offset = 100;
  std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
  ASSERT_TRUE(CMakePic().Export(File("out.tif").c_str(), r));
  EXPECT_EQ(fx::ReadFile(File("out.tif")), tiff);
  r.size += 1;  // one byte more than the file has
  EXPECT_FALSE(CMakePic().Export(File("short.tif").c_str(), r));
}

TEST(PictureCentredMode, SourceOrigin) {
  struct Case {
    int w, h, cw, ch;
    LONG x, y;
  } cases[] = {
      {1000, 800, 400, 300, 300, 250},
      {200, 100, 400, 300, 0, 0},
      {500, 100, 400, 300, 50, 0},
      {401, 301, 400, 300, 0, 0},
  };
  for (const Case& c : cases) {
    POINT p = CMakePic::CentredOrigin(c.w, c.h, c.cw, c.ch);
    EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
  }
}

TEST(PictureFrameInterval, FromTheTimesOfElevenEntries) {
  struct Case {
    const char* what;
    float t0, tj;
    long i0, j;
    uint32_t previous, expected;
  } cases[] = {
      {"0.0 to 1.0 s over 11 entries", 0.0f, 1.0f, 0, 10, 60, 90},
      {"0.01 s apart is raised to 60 ms", 0.0f, 0.1f, 0, 10, 60, 60},
      {"a later first valid entry", 2.0f, 4.4f, 3, 14, 60, 200},
      {"a clock running backwards plays at the fixed rate", 5.0f, 1.0f, 0, 10, 90, 66},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TPictureDlgClient::FrameInterval(c.t0, c.i0, c.tj, c.j, c.previous), c.expected)
        << c.what;
}

TEST_F(PictureCodec, AviOfTenFramesIsReadByFfprobe) {
  const std::string path = File("ten.avi");
  {
    CPictureToAVI avi(path.c_str(), -1, -1);
    for (int i = 0; i < 10; ++i) {
      const COLORREF c = RGB(20 * i, 255 - 20 * i, 100);
      t_picture r;
      SetRecord(r, fx::Tiff(32, 24, 5, fx::Solid(c)), kPictureTIFF);
      ASSERT_TRUE(avi.AddPicture(r));
      ASSERT_TRUE(avi.LastAdded()) << i;
    }
    t_picture other;
    SetRecord(other, fx::Tiff(16, 24, 5, Board), kPictureTIFF);
    avi.AddPicture(other);
    EXPECT_FALSE(avi.LastAdded()) << "a frame of another size is skipped";
    EXPECT_TRUE(avi.IsOK()) << "and the writer stays ok";
  }
  EXPECT_EQ(fx::ProbeVideo(path, folder), "32,24,10");
}

// The pixels a bitmap shows, drawn by GDI into a 32-bit DIB section.
std::vector<COLORREF> Shown(const BITMAPINFOHEADER* header, const void* bits, int w, int h) {
  BITMAPINFO target = {};
  target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  target.bmiHeader.biWidth = w;
  target.bmiHeader.biHeight = -h;
  target.bmiHeader.biPlanes = 1;
  target.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, section);
  StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bits, reinterpret_cast<const BITMAPINFO*>(header),
                DIB_RGB_COLORS, SRCCOPY);
  GdiFlush();
  std::vector<COLORREF> shown(size_t(w) * h);
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = static_cast<const DWORD*>(pixels)[i];
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
  return shown;
}

// The video stream of an AVI file as the system's AVI reader gives it: its
// format and the bits of every frame.
struct AviFrames {
  std::vector<uint8_t> format;
  std::vector<std::vector<uint8_t>> frames;
  const BITMAPINFOHEADER* Header() const {
    return reinterpret_cast<const BITMAPINFOHEADER*>(format.data());
  }
};

AviFrames ReadAvi(const std::string& path) {
  AviFrames avi;
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  if (AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr) == AVIERR_OK &&
      AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
    LONG formatSize = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &formatSize);
    avi.format.resize(size_t(formatSize > 0 ? formatSize : 0));
    if (AVIStreamReadFormat(stream, 0, avi.format.data(), &formatSize) != AVIERR_OK)
      avi.format.clear();
    for (LONG s = AVIStreamStart(stream); s < AVIStreamEnd(stream); ++s) {
      LONG bytes = 0;
      if (AVIStreamRead(stream, s, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK || bytes <= 0)
        continue;  // the empty samples between pictures
      std::vector<uint8_t> frame(size_t(bytes), 0);
      LONG got = 0;
      if (AVIStreamRead(stream, s, 1, frame.data(), bytes, &got, nullptr) == AVIERR_OK &&
          got == bytes)
        avi.frames.push_back(std::move(frame));
    }
  }
  if (stream) AVIStreamRelease(stream);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  return avi;
}

// A 16-bit bitmap with 5-6-5 colour masks goes into the AVI with its masks,
// and the frame read back through the system's AVI reader shows the same
// pixels as the bitmap itself.
TEST_F(PictureCodec, AviOfABitFieldBitmapPlaysBackItsPixels) {
  const std::vector<uint8_t> bmp =
      fx::ReadFile(testing_paths::sourcePath("vis/picture/tests/fixtures/bitfields_565.bmp"));
  ASSERT_GT(bmp.size(), 66u);
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bmp.data() + 14);
  const int w = header->biWidth, h = header->biHeight;
  ASSERT_EQ(header->biCompression, DWORD(BI_BITFIELDS));
  const std::vector<COLORREF> expected = Shown(header, bmp.data() + 66, w, h);

  const std::string path = File("bitfields.avi");
  {
    CPictureToAVI avi(path.c_str(), -1, -1);
    t_picture r;
    SetRecord(r, bmp, kPictureBMP);
    ASSERT_TRUE(avi.AddPicture(r));
    ASSERT_TRUE(avi.LastAdded());
  }
  const AviFrames read = ReadAvi(path);
  EXPECT_EQ(read.format.size(), 52u) << "the header and its three masks";
  ASSERT_EQ(read.frames.size(), 1u);
  EXPECT_EQ(read.frames[0].size(), size_t(w) * 2 * size_t(h));
  const std::vector<COLORREF> shown = Shown(read.Header(), read.frames[0].data(), w, h);
  for (size_t i = 0; i < shown.size(); ++i)
    ASSERT_EQ(shown[i], expected[i]) << "pixel " << i % size_t(w) << "," << i / size_t(w);
}

// A series whose TIFF pictures are stored in different layouts (RGB strips,
// grey levels) and a 24-bit BMP: every frame of the video shows its own
// picture, none is read with another frame's format.
TEST_F(PictureCodec, AviOfMixedTiffLayoutsPlaysBackEveryPicture) {
  auto grey = [](int x, int y) { return RGB(0, (x * 11 + y * 3) & 255, 0); };
  const std::vector<uint8_t> pictures[] = {fx::Tiff(30, 20, 5, Board),
                                           fx::GreyTiff(30, 20, 5, grey), fx::Bmp24(30, 20, Board)};
  const int32_t formats[] = {kPictureTIFF, kPictureTIFF, kPictureBMP};
  const std::string path = File("mixed.avi");
  {
    CPictureToAVI avi(path.c_str(), -1, -1);
    for (int i = 0; i < 3; ++i) {
      t_picture r;
      SetRecord(r, pictures[i], formats[i]);
      ASSERT_TRUE(avi.AddPicture(r));
      ASSERT_TRUE(avi.LastAdded()) << i;
    }
  }
  const AviFrames read = ReadAvi(path);
  ASSERT_EQ(read.frames.size(), 3u);
  ASSERT_GE(read.format.size(), sizeof(BITMAPINFOHEADER));
  for (int i = 0; i < 3; ++i) {
    CWinBmp expected;
    ASSERT_TRUE(
        DecodePicture(pictures[i].data(), uint32_t(pictures[i].size()), formats[i], expected));
    ASSERT_EQ(read.frames[i].size(), expected.GetBMI()->biSizeImage) << "frame " << i;
    const std::vector<COLORREF> shown = Shown(read.Header(), read.frames[i].data(), 30, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        // The DIB section holds 0x00RRGGBB, a COLORREF is 0x00BBGGRR.
        const COLORREF c = expected.GetPixel(x, y);
        const DWORD want = DWORD(GetRValue(c)) << 16 | DWORD(GetGValue(c)) << 8 | GetBValue(c);
        ASSERT_EQ(shown[size_t(y) * 30 + x], want) << "frame " << i << " pixel " << x << "," << y;
      }
  }
}

// A picture of the frames' size but another depth is skipped like one of
// another size: the video keeps the frames it can show.
TEST_F(PictureCodec, AviSkipsAFrameOfAnotherDepth) {
  const std::string path = File("depths.avi");
  {
    CPictureToAVI avi(path.c_str(), -1, -1);
    const std::vector<uint8_t> pictures[] = {fx::Tiff(30, 20, 5, Board), fx::Bmp32(30, 20, Board),
                                             fx::Bmp24(30, 20, Board)};
    const int32_t formats[] = {kPictureTIFF, kPictureBMP, kPictureBMP};
    const bool taken[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
      t_picture r;
      SetRecord(r, pictures[i], formats[i]);
      ASSERT_TRUE(avi.AddPicture(r));
      EXPECT_EQ(avi.LastAdded(), taken[i]) << i;
    }
    EXPECT_TRUE(avi.IsOK());
  }
  const AviFrames read = ReadAvi(path);
  ASSERT_EQ(read.frames.size(), 2u);
  for (const std::vector<uint8_t>& frame : read.frames) {
    const std::vector<COLORREF> shown = Shown(read.Header(), frame.data(), 30, 20);
    EXPECT_EQ(shown[0], 0x000A1EF0u) << "Board(0, 0) as 0x00RRGGBB";
    EXPECT_EQ(shown[4], 0x00FA140Au) << "Board(4, 0)";
  }
}

TEST_F(PictureCodec, AviWriterThatCannotCreateItsFileStaysNotOk) {
  CAVIFile avi(File("no_such_folder\\x.avi").c_str());
  CWinBmp bmp;
  ASSERT_TRUE(bmp.Create(8, 8, 24));
  EXPECT_FALSE(avi.AddFrame(bmp.GetBMI()));
  EXPECT_FALSE(avi.IsOK());
  EXPECT_FALSE(avi.AddFrame(bmp.GetBMI()));
}

}  // namespace
