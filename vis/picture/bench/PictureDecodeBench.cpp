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

// A Windows tool, started `rounds` times (each start includes Wine's process start).
double WindowsTool(const std::string& command, int rounds) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i)
    if (fx::Run(command) != 0) return -1;
  return Seconds(start, Clock::now()) / rounds;
}

// A Linux tool: Wine cannot wait for it, so a shell times the loop itself and
// leaves the nanoseconds in a file.
double LinuxTool(const std::string& command, int rounds, const std::string& folder) {
  const std::string out = folder + "\\tool_time.txt";
  DeleteFileA(out.c_str());
  const std::string script =
      "s=$(date +%s%N); i=0; while [ $i -lt " + std::to_string(rounds) + " ]; do " + command +
      " || exit 1; i=$((i+1)); done; e=$(date +%s%N); echo $((e-s)) > '" + fx::UnixPath(out) + "'";
  fx::Run("/bin/sh -c \"" + script + "\"");
  for (int waited = 0; waited < 120000; waited += 100) {
    std::vector<uint8_t> text = fx::ReadFile(out);
    if (!text.empty() && text.back() == '\n')
      return std::atof(std::string(text.begin(), text.end()).c_str()) / 1e9 / rounds;
    Sleep(100);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  // Files next to the program, in the build tree, which both sides reach.
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string bin = self;
  bin = bin.substr(0, bin.find_last_of('\\'));
  const std::string folder = bin + "\\";
  const std::string tif = folder + "kandor_bench.tif";
  const std::string jpg = folder + "kandor_bench.jpg";
  const std::vector<uint8_t> tiffBytes = fx::Tiff(2048, 2048, 5, Gradient);
  const std::vector<uint8_t> jpegBytes = fx::Jpeg(2048, 2048, Gradient, 90);
  fx::WriteFile(tif, tiffBytes);
  fx::WriteFile(jpg, jpegBytes);
  HWND window = CreateWindowA("STATIC", "bench", WS_POPUP, 0, 0, 2048, 2048, nullptr, nullptr,
                              nullptr, nullptr);

  const double ourTiff = OurDecodeAndDraw(tiffBytes, kPictureTIFF, rounds, window);
  const double ourJpeg = OurDecodeAndDraw(jpegBytes, kPictureJPEG, rounds, window);

  const std::string djpeg = bin + "\\..\\..\\.deps\\prefix\\bin\\djpeg.exe";
  const double toolJpeg = WindowsTool(
      "\"" + djpeg + "\" -bmp -outfile \"" + folder + "kandor_bench_out.bmp\" \"" + jpg + "\"",
      rounds);
  const double toolTiff = LinuxTool("tiffcp -c none '" + fx::UnixPath(tif) + "' '" +
                                        fx::UnixPath(folder + "kandor_bench_out.tif") + "'",
                                    rounds, bin);

  std::printf("rounds %d\n", rounds);
  std::printf("TIFF LZW 2048x2048: ours %.1f ms, tiffcp %.1f ms, ratio %.2f\n", ourTiff * 1000,
              toolTiff * 1000, toolTiff > 0 ? ourTiff / toolTiff : 0.0);
  std::printf("JPEG 2048x2048:     ours %.1f ms, djpeg %.1f ms, ratio %.2f\n", ourJpeg * 1000,
              toolJpeg * 1000, toolJpeg > 0 ? ourJpeg / toolJpeg : 0.0);
  DestroyWindow(window);
  for (const char* name : {"kandor_bench.tif", "kandor_bench.jpg", "kandor_bench_out.bmp",
                           "kandor_bench_out.tif", "tool_time.txt"})
    DeleteFileA((folder + name).c_str());
  return 0;
}
