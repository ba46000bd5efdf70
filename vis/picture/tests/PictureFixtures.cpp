/*
 * Turns a pattern, a function from pixel position to colour, into encoded picture files held in
 * memory, and reads, writes and probes files on disk. TIFF bytes take a detour through a temporary
 * file, JPEG bytes come from libjpeg's memory destination, and BMP files are laid out by hand. The
 * grey and colour TIFFs share one writer, and so do the two BMP depths. For videos, ProbeVideo
 * starts ffprobe through a Unix shell and polls the text file that its answer is redirected into.
 */
#include "PictureFixtures.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace picture_fixtures {

// The colour is captured by value, so the pattern stays usable after this call. Pixel (3, 3) is
// still black, (4, 0) already has the colour.
Pattern Solid(COLORREF colour) {
  return [colour](int x, int y) { return (x < 4 && y < 4) ? RGB(0, 0, 0) : colour; };
}

// A missing file, an empty one and a short read all give an empty vector, so callers cannot tell
// them apart; ProbeVideo relies on this while its answer does not exist yet.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  std::fseek(f, 0, SEEK_END);
  long n = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  bytes.resize(n > 0 ? size_t(n) : 0);
  if (n > 0 && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  std::fclose(f);
  return bytes;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // because buffered bytes may reach the disk only here.
  return std::fclose(f) == 0 && ok;
}

namespace {

std::vector<uint8_t> WriteTiff(int w, int h, uint16_t compression, const Pattern& pattern,
                               bool grey) {
  char folder[MAX_PATH], name[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "tif", 0, name);
  TIFF* tif = TIFFOpen(name, "w");
  if (!tif) return {};
  const int samples = grey ? 1 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // 35 rows become strips of 16, 16 and 3 rows, so taller pictures exercise a short last strip.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
  std::vector<uint8_t> row(size_t(w) * samples);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      COLORREF c = pattern(x, y);
      if (grey) {
        row[x] = GetGValue(c);
        continue;
      }
      row[x * 3] = GetRValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetBValue(c);
    }
    TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
  }
  // Closing writes out the last strip and the directory, so the file is complete only after this
  // and must not be read earlier.
  TIFFClose(tif);
  std::vector<uint8_t> bytes = ReadFile(name);
  DeleteFileA(name);
  return bytes;
}

}  // namespace

std::vector<uint8_t> Tiff(int w, int h, uint16_t compression, const Pattern& pattern) {
  return WriteTiff(w, h, compression, pattern, false);
}

std::vector<uint8_t> GreyTiff(int w, int h, uint16_t compression, const Pattern& pattern) {
  return WriteTiff(w, h, compression, pattern, true);
}

std::vector<uint8_t> Jpeg(int w, int h, const Pattern& pattern, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null pointer and size zero make jpeg_mem_dest allocate the buffer itself.
  // jpeg_destroy_compress does not release it, hence the free at the end.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(w) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    for (int x = 0; x < w; ++x) {
      COLORREF c = pattern(x, y);
      row[x * 3] = GetRValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetBValue(c);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  // The pointer and size are final only after jpeg_finish_compress, because the buffer may have
  // been replaced by a larger one while rows were written.
  std::vector<uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&info);
  free(out);
  return bytes;
}

namespace {

std::vector<uint8_t> BmpRgb(int w, int h, const Pattern& pattern, int bits) {
  // Rows are rounded up to whole 4-byte units: 37 pixels of 24 bits are 888 bits, (888 + 31) / 32
  // = 28 units, so 112 bytes.
  const uint32_t line = ((uint32_t(w) * uint32_t(bits) + 31) / 32) * 4;
  const int step = bits / 8;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = WORD(bits);
  info.biSizeImage = line * uint32_t(h);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + info.biSizeImage;
  // The zero fill supplies the row padding and, at 32 bits, the fourth byte of each pixel; the
  // loop below writes just three bytes a pixel.
  std::vector<uint8_t> bytes(file.bfSize, 0);
  std::memcpy(bytes.data(), &file, sizeof file);
  std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = bytes.data() + file.bfOffBits + size_t(h - 1 - y) * line;
    for (int x = 0; x < w; ++x) {
      COLORREF c = pattern(x, y);
      p[x * step] = GetBValue(c);
      p[x * step + 1] = GetGValue(c);
      p[x * step + 2] = GetRValue(c);
    }
  }
  return bytes;
}

}  // namespace

std::vector<uint8_t> Bmp24(int w, int h, const Pattern& pattern) {
  return BmpRgb(w, h, pattern, 24);
}

std::vector<uint8_t> Bmp32(int w, int h, const Pattern& pattern) {
  return BmpRgb(w, h, pattern, 32);
}

int Run(const std::string& commandLine, DWORD timeoutMs) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  // Stays -1 when the time runs out: the program is then terminated and its own exit code is not
  // fetched.
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  else
    TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return int(code);
}

// Z:\tmp\a.avi becomes /tmp/a.avi. Another drive letter is kept and just its backslashes are
// turned.
std::string UnixPath(std::string path) {
  if (path.size() > 1 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':')
    path = path.substr(2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string ProbeVideo(const std::string& path, const std::string& folder) {
  const std::string out = folder + "\\probe.txt";
  // An answer left by an earlier probe in the same folder would otherwise be taken for this one.
  DeleteFileA(out.c_str());
  const std::string command =
      "/bin/sh -c \"ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=width,height,nb_read_frames -of csv=p=0 '" +
      UnixPath(path) + "' > '" + UnixPath(out) + "' 2>&1\"";
  Run(command);
  // Wine does not wait for a Linux program: wait for its complete answer.
  std::vector<uint8_t> text;
  // The closing newline marks a complete answer. After 400 rounds of 50 ms whatever has arrived is
  // returned, possibly nothing, and the caller's comparison fails.
  for (int waited = 0; waited < 20000; waited += 50) {
    text = ReadFile(out);
    if (!text.empty() && text.back() == '\n') break;
    Sleep(50);
  }
  std::string s(text.begin(), text.end());
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace picture_fixtures
