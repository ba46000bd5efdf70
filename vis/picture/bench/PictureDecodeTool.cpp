// One picture file decoded by the picture kit and written as a BMP file, as
// the picture view's export to a .bmp target does: our side of the picture
// decoding benchmark, a process like the tools it is measured against.
//   picture_decode_tool tiff|jpeg <picture> <bmp>
#include <imaging/Decoders.h>

#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: picture_decode_tool tiff|jpeg <picture> <bmp>\n");
    return 2;
  }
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
  const bool decoded = std::strcmp(argv[1], "jpeg") == 0 ? CJPEGDecoder().MakeBmp(source, bmp)
                                                         : CTIFFDecoder().MakeBmp(source, bmp);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  CloseHandle(file);
  return decoded && bmp.SaveAsBmp(argv[3]) ? 0 : 1;
}
