// Decode and draw of a 2048 x 2048 TIFF (LZW) and JPEG through the picture
// codec layer, against the libraries' own command-line tools writing a raw
// bitmap from the same files (djpeg -bmp; tiffcp -c none, when found).
// Not a test: run by hand under the Wine session,
//   scripts/wine-session wine build/bin/picture_decode_bench.exe [rounds]
// and read the ratios it prints (ours / tool; below 1 is faster).
#include "MakePic.h"
#include "PictureFixtures.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fx = picture_fixtures;
using Clock = std::chrono::steady_clock;

namespace {

COLORREF Gradient(int x, int y) { return RGB(x & 255, y & 255, (x ^ y) & 255); }

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Mean seconds of decoding and drawing the picture into a 2048 x 2048 DIB section.
double OurDecodeAndDraw(const std::vector<uint8_t>& bytes, int32_t format, int rounds,
                        HWND window) {
  HDC screen = GetDC(window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 2048, 2048);
  HGDIOBJ old = SelectObject(dc, target);
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i)
    CMakePic().Draw(window, dc, bytes.data(), uint32_t(bytes.size()), format, 2, false);
  const double s = Seconds(start, Clock::now()) / rounds;
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(window, screen);
  return s;
}

double Tool(const std::string& command, int rounds) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i)
    if (fx::Run(command) != 0) return -1;
  return Seconds(start, Clock::now()) / rounds;
}

std::string Unix(std::string path) {
  if (path.size() > 2 && path[1] == ':') path = path.substr(2);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string tif = std::string(folder) + "kandor_bench.tif";
  const std::string jpg = std::string(folder) + "kandor_bench.jpg";
  const std::vector<uint8_t> tiffBytes = fx::Tiff(2048, 2048, 5, Gradient);
  const std::vector<uint8_t> jpegBytes = fx::Jpeg(2048, 2048, Gradient, 90);
  fx::WriteFile(tif, tiffBytes);
  fx::WriteFile(jpg, jpegBytes);
  HWND window = CreateWindowA("STATIC", "bench", WS_POPUP, 0, 0, 2048, 2048, nullptr, nullptr,
                              nullptr, nullptr);

  const double ourTiff = OurDecodeAndDraw(tiffBytes, kPictureTIFF, rounds, window);
  const double ourJpeg = OurDecodeAndDraw(jpegBytes, kPictureJPEG, rounds, window);

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string djpeg = self;
  djpeg = djpeg.substr(0, djpeg.find_last_of('\\')) + "\\..\\..\\.deps\\prefix\\bin\\djpeg.exe";
  const double toolJpeg = Tool("\"" + djpeg + "\" -bmp -outfile \"" + std::string(folder) +
                                   "kandor_bench_out.bmp\" \"" + jpg + "\"",
                               rounds);
  const double toolTiff = Tool("/bin/sh -c \"tiffcp -c none '" + Unix(tif) + "' '" +
                                   Unix(std::string(folder) + "kandor_bench_out.tif") + "'\"",
                               rounds);

  std::printf("rounds %d\n", rounds);
  std::printf("TIFF LZW 2048x2048: ours %.1f ms, tiffcp %.1f ms, ratio %.2f\n", ourTiff * 1000,
              toolTiff * 1000, toolTiff > 0 ? ourTiff / toolTiff : 0.0);
  std::printf("JPEG 2048x2048:     ours %.1f ms, djpeg %.1f ms, ratio %.2f\n", ourJpeg * 1000,
              toolJpeg * 1000, toolJpeg > 0 ? ourJpeg / toolJpeg : 0.0);
  DestroyWindow(window);
  DeleteFileA(tif.c_str());
  DeleteFileA(jpg.c_str());
  return 0;
}
