// One picture file decoded by the picture kit and written as a BMP file, as
// the picture view's export to a .bmp target does: our side of the picture
// decoding benchmark, a process like the tools it is measured against.
//   picture_decode_tool tiff|jpeg <picture> <bmp> [--sections]
// --sections prints where the time went: mapping the file, decoding, saving.
#include <imaging/Decoders.h>

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

double Milliseconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  const bool sections = argc == 5 && std::strcmp(argv[4], "--sections") == 0;
  if (argc != 4 && !sections) {
    std::fprintf(stderr, "usage: picture_decode_tool tiff|jpeg <picture> <bmp> [--sections]\n");
    return 2;
  }
  const double start = Milliseconds();
  // The picture mapped into memory, as tiffcp reads its input.
  HANDLE file =
      CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  LARGE_INTEGER size = {};
  HANDLE mapping = GetFileSizeEx(file, &size) && size.QuadPart > 0
                       ? CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                       : nullptr;
  const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (!view) return 1;
  const CMemSource source(view, size_t(size.QuadPart));
  CWinBmp bmp;
  const double mapped = Milliseconds();
  const bool decoded = std::strcmp(argv[1], "jpeg") == 0 ? CJPEGDecoder().MakeBmp(source, bmp)
                                                         : CTIFFDecoder().MakeBmp(source, bmp);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
  const double done = Milliseconds();
  const bool saved = decoded && bmp.SaveAsBmp(argv[3]);
  const double end = Milliseconds();
  if (sections)
    std::printf("%s sections, inside %s: file mapped %.1f ms, decoded %.1f ms, BMP saved %.1f ms\n",
                argv[1], "picture_decode_tool", mapped - start, done - mapped, end - done);
  return saved ? 0 : 1;
}
