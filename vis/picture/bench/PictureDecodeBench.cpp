// Decoding a 2048 x 2048 TIFF (LZW) and JPEG and writing the picture out,
// ours against the libraries' own command-line tools on the same files:
//   TIFF: picture_decode_tool tiff (the picture kit: the whole picture decoded
//         into a 24-bit bitmap, written as a 12 MB BMP file) against
//         tiffcp -c none -r -1 (the same libtiff build: the whole picture
//         decoded into one strip, written as a 12 MB uncompressed TIFF file),
//         and, as an extra line, plain tiffcp -c none, which never holds the
//         picture: it copies 16-row strips (96 kB) one after the other;
//   JPEG: picture_decode_tool jpeg against djpeg -bmp (the same libjpeg).
// Every side is a Windows process started the same way under Wine, each
// importing only kernel32 and msvcrt, so each run counts one process start
// on both sides (the starts alone, a run without work, are printed too). One
// warm-up run each, then the runs alternate; the medians are compared (ours /
// tool; below 1 is faster), and one run of our tool prints where its time
// goes. Prints RESULT lines for scripts/bench. Not a test: run by hand under
// the Wine session,
//   scripts/wine-session wine build/bin/picture_decode_bench.exe [runs, default 7]
#include "PictureFixtures.h"

#include <imaging/Decoders.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fx = picture_fixtures;
using Clock = std::chrono::steady_clock;

namespace {

COLORREF Gradient(int x, int y) { return RGB(x & 255, y & 255, (x ^ y) & 255); }

// Milliseconds from the start of a run of the command to its end; negative
// when it failed (unless any exit code will do). What the program prints
// goes nowhere, on both sides, unless it is to be shown.
double TimedRun(const std::string& command, bool anyExitCode = false, bool showOutput = false) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = showOutput ? GetStdHandle(STD_OUTPUT_HANDLE) : nowhere;
  si.hStdError = nowhere;
  PROCESS_INFORMATION pi = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  const auto start = Clock::now();
  DWORD code = DWORD(-1);
  if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
      GetExitCodeProcess(pi.hProcess, &code);
    else
      TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
  return code == 0 || (anyExitCode && code != DWORD(-1)) ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Times(const std::vector<double>& v) {
  std::string text;
  char one[32];
  for (double ms : v) {
    std::snprintf(one, sizeof one, "%s%.1f", text.empty() ? "" : " ", ms);
    text += one;
  }
  return text;
}

// Our output shows the picture that went in.
bool SameGradient(const std::string& bmpPath) {
  const std::vector<uint8_t> bytes = fx::ReadFile(bmpPath);
  CWinBmp bmp;
  if (!CBmpDecoder().MakeBmp(CMemSource(bytes.data(), bytes.size()), bmp)) return false;
  for (int y = 0; y < 2048; y += 97)
    for (int x = 0; x < 2048; x += 89)
      if (bmp.GetPixel(x, y) != Gradient(x, y)) return false;
  return bmp.GetWidth() == 2048 && bmp.GetHeight() == 2048;
}

struct Comparison {
  const char* name;
  std::string ours;
  const char* oursDoes;
  std::string tool;
  const char* toolName;
  const char* toolDoes;
  // Runs that do no work (usage, version or error text): the process start alone.
  std::string oursIdle;
  std::string toolIdle;
  const char* goal;  // a ratio, or "-"
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 7;
  // Files next to the programs, in the build tree.
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string bin = self;
  bin = bin.substr(0, bin.find_last_of('\\'));
  const std::string tif = bin + "\\kandor_bench.tif", jpg = bin + "\\kandor_bench.jpg";
  const std::string ourOut = bin + "\\kandor_bench_ours.bmp";
  fx::WriteFile(tif, fx::Tiff(2048, 2048, 5, Gradient));
  fx::WriteFile(jpg, fx::Jpeg(2048, 2048, Gradient, 90));

  const std::string tool = Quoted(bin + "\\picture_decode_tool.exe");
  const std::string tiffcp = Quoted(bin + "\\tiffcp.exe");
  const std::string djpeg = Quoted(bin + "\\..\\..\\.deps\\prefix\\bin\\djpeg.exe");
  const std::string tiffOut = Quoted(bin + "\\kandor_bench_tool.tif");
  // A missing input: one line of error text (its usage text is a hundred lines).
  const std::string tiffcpIdle =
      tiffcp + " " + Quoted(bin + "\\kandor_no_such.tif") + " " + tiffOut;
  const std::string oursTiff = tool + " tiff " + Quoted(tif) + " " + Quoted(ourOut);
  const char* oursTiffDoes =
      "picture_decode_tool: TIFF into a 24-bit bitmap, 12 MB BMP file written (whole process)";
  const Comparison comparisons[] = {
      {"TIFF LZW 2048x2048", oursTiff, oursTiffDoes,
       tiffcp + " -c none -r -1 " + Quoted(tif) + " " + tiffOut, "tiffcp -r -1",
       "tiffcp -c none -r -1: whole picture decoded into one strip, 12 MB TIFF file written "
       "(whole process)",
       tool, tiffcpIdle, "1.2"},
      {"TIFF LZW 2048x2048 (extra: tiffcp streaming strips)", oursTiff, oursTiffDoes,
       tiffcp + " -c none " + Quoted(tif) + " " + tiffOut, "tiffcp",
       "tiffcp -c none: 16-row strips decoded and written one by one, 12 MB TIFF file "
       "(whole process)",
       tool, tiffcpIdle, "-"},
      {"JPEG 2048x2048", tool + " jpeg " + Quoted(jpg) + " " + Quoted(ourOut),
       "picture_decode_tool: JPEG into a 24-bit bitmap, 12 MB BMP file written (whole process)",
       djpeg + " -bmp -outfile " + Quoted(bin + "\\kandor_bench_tool.bmp") + " " + Quoted(jpg),
       "djpeg", "djpeg -bmp: 12 MB BMP file written (whole process)", tool, djpeg + " -version",
       "-"},
  };

  std::printf("runs %d (after one warm-up run of each side), medians\n", runs);
  int failures = 0;
  for (const Comparison& c : comparisons) {
    if (TimedRun(c.ours) < 0 || TimedRun(c.tool) < 0) {
      std::printf("%s: a side failed to run (%s)\n", c.name, c.toolName);
      ++failures;
      continue;
    }
    std::vector<double> ours, reference, oursIdle, toolIdle;
    for (int i = 0; i < runs; ++i) {
      ours.push_back(TimedRun(c.ours));
      reference.push_back(TimedRun(c.tool));
      oursIdle.push_back(TimedRun(c.oursIdle, true));
      toolIdle.push_back(TimedRun(c.toolIdle, true));
    }
    if (std::string(c.name).rfind("TIFF", 0) == 0 && !SameGradient(ourOut))
      std::printf("%s: our output does not show the picture\n", c.name), ++failures;
    std::printf("%s: ours %s ms, %s %s ms; process start alone: ours %s ms, %s %s ms\n", c.name,
                Times(ours).c_str(), c.toolName, Times(reference).c_str(), Times(oursIdle).c_str(),
                c.toolName, Times(toolIdle).c_str());
    const double a = Median(ours), b = Median(reference);
    std::printf("%s: ours %.1f ms, %s %.1f ms, ratio %.2f\n", c.name, a, c.toolName, b,
                a > 0 && b > 0 ? a / b : 0.0);
    // Peak memory is not measured: Wine does not keep it for a process that has ended.
    std::printf("RESULT | %s, median of %d | %s | %.1f ms | %s | %.1f ms | - | - | %s\n", c.name,
                runs, c.oursDoes, a, c.toolDoes, b, c.goal);
  }
  // Where our tool's time goes, inside one run (after the runs above, so
  // the files are in the cache as they were for them).
  std::fflush(stdout);
  TimedRun(oursTiff + " --sections", false, true);
  for (const char* name : {"kandor_bench.tif", "kandor_bench.jpg", "kandor_bench_ours.bmp",
                           "kandor_bench_tool.tif", "kandor_bench_tool.bmp"})
    DeleteFileA((bin + "\\" + name).c_str());
  return failures ? 1 : 0;
}
