// One picture file decoded by the picture kit and written as a BMP file, as
// the picture view's export to a .bmp target does: our side of the picture
// decoding benchmark, a process like the tools it is measured against.
//   picture_decode_tool tiff|jpeg <picture> <bmp>
#include <imaging/Decoders.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: picture_decode_tool tiff|jpeg <picture> <bmp>\n");
    return 2;
  }
  FILE* in = std::fopen(argv[2], "rb");
  if (!in) return 1;
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(in);
  CWinBmp bmp;
  const CMemSource source(bytes.data(), bytes.size());
  const bool decoded = std::strcmp(argv[1], "jpeg") == 0 ? CJPEGDecoder().MakeBmp(source, bmp)
                                                         : CTIFFDecoder().MakeBmp(source, bmp);
  return decoded && bmp.SaveAsBmp(argv[3]) ? 0 : 1;
}
