/*
 * Takes small images through libtiff and libjpeg and back. The TIFF goes through a file in a
 * scratch folder and is compared exactly, as LZW loses nothing; the JPEG stays in memory and is
 * compared with a tolerance, as its coding is lossy. In both, the image's description has to be
 * set before the first row is written.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <tiffio.h>
}

#include "testing/Paths.h"

TEST(PictureLibraries, TiffWrittenAndDecodedToRgba) {
  std::string path = testing_paths::scratchFolder("smoke_tiff") + "/tiny.tif";
  TIFF* out = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  // Red and green above, blue and white below: each position has its own colour, so swapped rows
  // or channels show up.
  const uint8_t pixels[2][6] = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 255, 255, 255}};
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  // The samples lie interleaved, so one scanline is 2 pixels * 3 bytes = 6 bytes, a whole row of
  // the array.
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  for (uint32_t row = 0; row < 2; ++row)
    ASSERT_EQ(TIFFWriteScanline(out, const_cast<uint8_t*>(pixels[row]), row, 0), 1);
  // Closing writes out the buffered data and the directory, which the reopening below needs.
  TIFFClose(out);

  TIFF* in = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  uint32_t w = 0, h = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &h);
  ASSERT_EQ(w, 2u);
  ASSERT_EQ(h, 2u);
  std::vector<uint32_t> rgba(4);
  // Top-left puts the file's first row first. The plain TIFFReadRGBAImage starts at the bottom
  // left, which would put blue in rgba[0] and red in rgba[2].
  ASSERT_EQ(TIFFReadRGBAImageOriented(in, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0), 1);
  TIFFClose(in);
  EXPECT_EQ(TIFFGetR(rgba[0]), 255u);
  EXPECT_EQ(TIFFGetG(rgba[1]), 255u);
  EXPECT_EQ(TIFFGetB(rgba[2]), 255u);
  // The mask drops alpha, which sits in the top byte; white leaves all three colour bytes at 255.
  EXPECT_EQ(rgba[3] & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(PictureLibraries, JpegEncodedAndDecodedInMemory) {
  const int w = 16, h = 8;
  std::vector<uint8_t> gray(w * h, 200);
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before the create call, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // With a null buffer and size 0 the library allocates the memory; it is the caller's to free,
    // and outlives the compressor.
    jpeg_mem_dest(&c, &mem, &memSize);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first; they also set a
    // quality, so the chosen one follows.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
      JSAMPROW row = gray.data() + c.next_scanline * w;
      jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
  }
  ASSERT_GT(memSize, 0u);

  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, mem, memSize);
  ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
  jpeg_start_decompress(&d);
  EXPECT_EQ(d.output_width, static_cast<JDIMENSION>(w));
  EXPECT_EQ(d.output_height, static_cast<JDIMENSION>(h));
  std::vector<uint8_t> row(w);
  int rows = 0;
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&d, &r, 1);
    ++rows;
    for (uint8_t v : row) EXPECT_NEAR(v, 200, 3);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  // The decoder reads straight from this buffer, so it is freed after decoding has ended.
  free(mem);
  EXPECT_EQ(rows, h);
}
