// KandorHost.exe started as a user starts it, against the simulated oven and
// rheometer; its products are read back from the output folder: the saved
// measurement against the simulated samples' truth, the table's ASCII export
// against the stored values, the pictures (among them the flow curve taken
// halfway through the ramp, and its text and stored marker), the printouts
// and the summary.
#include <gtest/gtest.h>
#include <norax/ZoNoraxMan.h>
#include <testing/Paths.h>
#include <testing/PdfPrinter.h>
#include <testing/SerialPairs.h>
#include <windows.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRheometerPair = 2, kOvenPair = 5;
constexpr unsigned short kQStress = 2, kQRate = 3, kQTemperature = 4, kQTime = 7, kQOmega = 13,
                         kQViscosity = 17, kQStorage = 18, kQLoss = 19, kQLossFactor = 22;

struct HostRun {
  DWORD exitCode = 0xFFFFFFFF;
  std::string output;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Runs the host with `arguments`; its output goes through a file so nothing
// the host leaves behind can hold a pipe open. Killed after 120 s.
HostRun RunHost(const std::string& arguments, const std::string& log) {
  HostRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot create " << log;
    return run;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string command = "KandorHost.exe " + arguments;
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &si, &pi);
  CloseHandle(out);
  if (!started) {
    ADD_FAILURE() << "KandorHost.exe did not start, error " << GetLastError();
    return run;
  }
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "KandorHost.exe did not finish within 120 s";
    TerminateProcess(pi.hProcess, 99);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  run.output = ReadFile(log);
  return run;
}

// A fresh, empty output folder per run. Wine gives the same process ids in
// every session, so an earlier run's folder is emptied first: nothing it left
// can pass for a product of this run.
std::string OutputFolder(const char* name) {
  static const std::string scratch = testing_paths::scratchFolder("demo_host");
  const std::string folder = scratch + "\\" + std::to_string(GetCurrentProcessId()) + "_" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
  }
  return folder;
}

// A PNG as the host writes it: 8-bit RGB, deflated, a filter per row.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const size_t i = 3 * (size_t(y) * width + x);
    return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
  }
};

uint32_t Big32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint8_t(s[at + 3]);
}

bool ReadPicture(const std::string& path, Picture& p) {
  const std::string f = ReadFile(path);
  if (f.size() < 8 || f.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return false;
  std::string z;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t n = Big32(f, at);
    const std::string type = f.substr(at + 4, 4);
    if (at + 12 + n > f.size()) return false;
    if (type == "IHDR") {
      p.width = int(Big32(f, at + 8));
      p.height = int(Big32(f, at + 12));
      if (f[at + 16] != 8 || f[at + 17] != 2) return false;
    } else if (type == "IDAT") {
      z += f.substr(at + 8, n);
    }
    at += 12 + n;
  }
  // The whole image data: one filter byte and the RGB bytes of each row.
  const size_t row = 1 + 3 * size_t(p.width);
  if (p.width <= 0 || p.height <= 0) return false;
  std::vector<uint8_t> raw(row * p.height + 1);
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(z.data()), uLong(z.size())) !=
          Z_OK ||
      size != row * p.height)
    return false;
  // Undo each row's filter (none, sub, up, average, Paeth) against the row above.
  std::vector<uint8_t> up(row - 1, 0);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t type = raw[y * row];
    uint8_t* r = raw.data() + y * row + 1;
    for (size_t i = 0; i + 1 < row; ++i) {
      const int a = i >= 3 ? r[i - 3] : 0, b = up[i], c = i >= 3 ? up[i - 3] : 0;
      int predicted = 0;
      switch (type) {
        case 0:
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          return false;
      }
      r[i] = uint8_t(r[i] + predicted);
    }
    up.assign(r, r + row - 1);
    p.rgb.insert(p.rgb.end(), r, r + row - 1);
  }
  return true;
}

// Share of pixels that differ from the top left one (the background).
double InkShare(const Picture& p) {
  const uint32_t background = p.At(0, 0);
  size_t ink = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) ink += p.At(x, y) != background;
  return double(ink) / (double(p.width) * p.height);
}

// The values of one channel in one segment of a measurement application.
std::vector<double> Stored(ZoNoraxMan& man, unsigned short app, unsigned short quantity,
                           long segment) {
  std::vector<double> values;
  const unsigned short channel = man.OpenChannel(app, ZoChannelId(quantity, 0, 4));
  const unsigned short seg = man.OpenSegment(app, segment);
  if (channel && seg)
    for (long i = 0, n = man.GetDataCount(app, channel, seg); i < n; ++i)
      values.push_back(man.GetValue(app, channel, seg, i));
  if (seg) man.CloseSegment(app, seg);
  if (channel) man.CloseChannel(app, channel);
  return values;
}

// The numbers of a text line as the table writes them (exponential notation).
std::vector<double> Numbers(const std::string& line) {
  static const std::regex number("[-+]?[0-9]+\\.[0-9]+e[-+][0-9]+");
  std::vector<double> out;
  for (std::sregex_iterator i(line.begin(), line.end(), number), end; i != end; ++i)
    out.push_back(std::atof(i->str().c_str()));
  return out;
}

class DemoRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const testing_serial::SerialPair rheometer = testing_serial::serialPair(kRheometerPair);
    const testing_serial::SerialPair oven = testing_serial::serialPair(kOvenPair);
    folder = new std::string(OutputFolder("full"));
    run = new HostRun(
        RunHost(rheometer.deviceA() + " " + rheometer.deviceB() + " " + oven.deviceA() + " " +
                    oven.deviceB() + " --out \"" + *folder + "\"",
                *folder + "\\..\\" + std::to_string(GetCurrentProcessId()) + "_full_log.txt"));
    summary = new std::string(ReadFile(*folder + "\\demo_summary.txt"));
  }
  static void TearDownTestSuite() {
    delete folder;
    delete run;
    delete summary;
  }
  // Whether the run made `file`; a product the summary names as left out is skipped.
  static bool Made(const std::string& file) { return Has(*summary, "  " + file + "\n"); }

  static std::string* folder;
  static HostRun* run;
  static std::string* summary;
};
std::string* DemoRun::folder = nullptr;
HostRun* DemoRun::run = nullptr;
std::string* DemoRun::summary = nullptr;

TEST_F(DemoRun, EveryStepWorksAndTheSummaryTellsIt) {
  EXPECT_EQ(run->exitCode, 0u) << run->output;
  EXPECT_TRUE(Has(run->output, "demo finished: all steps worked")) << run->output;
  for (const char* line :
       {"done    Measurement application", "done    Graph descriptor file",
        "done    Measurement run against the simulated oven and rheometer",
        "done    Views of the run", "done    Measured values against the samples' truth",
        "  every point within its tolerance\n", "Result: all steps worked", "Flow curve: 20 points",
        "viscosity true 0.25000 Pa s"})
    EXPECT_TRUE(Has(*summary, line)) << "missing: " << line << "\n" << *summary;
  // Every file the summary names is in the folder.
  std::stringstream lines(summary->substr(summary->find("\nFiles:\n") + 8));
  for (std::string name; std::getline(lines, name) && name.rfind("  ", 0) == 0;) {
    const DWORD a = GetFileAttributesA((*folder + "\\" + name.substr(2)).c_str());
    EXPECT_NE(a, INVALID_FILE_ATTRIBUTES) << name;
  }
}

TEST_F(DemoRun, TheSavedMeasurementHoldsTheSamplesTruth) {
  ASSERT_TRUE(Made("demo_run.nrx")) << *summary;
  ZoNoraxMan& man = *Norax(0);
  const unsigned short app = man.LoadMeasApp((*folder + "\\demo_run.nrx").c_str());
  ASSERT_NE(app, 0);
  ASSERT_EQ(man.GetSegmentCount(app), 2);
  // Flow curve: logarithmic 1 to 1000 1/s; a Newtonian sample of 0.25 Pa s at 25 degrees C.
  const std::vector<double> rate = Stored(man, app, kQRate, 0),
                            stress = Stored(man, app, kQStress, 0),
                            viscosity = Stored(man, app, kQViscosity, 0),
                            kelvin = Stored(man, app, kQTemperature, 0),
                            time = Stored(man, app, kQTime, 0);
  ASSERT_EQ(rate.size(), 20u);
  ASSERT_EQ(viscosity.size(), 20u);
  ASSERT_EQ(kelvin.size(), 20u);
  ASSERT_EQ(time.size(), 20u);
  for (size_t i = 0; i < rate.size(); ++i) {
    EXPECT_NEAR(rate[i], std::pow(10.0, 3.0 * i / 19), rate[i] * 0.1) << i;
    EXPECT_NEAR(viscosity[i], 0.25, 0.25 * 0.03) << i;
    EXPECT_NEAR(stress[i], rate[i] * viscosity[i], stress[i] * 1e-4) << i;
    EXPECT_NEAR(kelvin[i], 298.15, 0.2) << i;
    if (i > 0) {
      EXPECT_GT(time[i], time[i - 1]) << i;
    }
  }
  // Frequency sweep: a Maxwell fluid, 2000 Pa, 0.1 s.
  const std::vector<double> omega = Stored(man, app, kQOmega, 1),
                            storage = Stored(man, app, kQStorage, 1),
                            loss = Stored(man, app, kQLoss, 1),
                            tanDelta = Stored(man, app, kQLossFactor, 1);
  ASSERT_GE(omega.size(), 3u);
  // Over 1 to 100 rad/s, around the crossover at 10 rad/s.
  EXPECT_NEAR(omega.front(), 1.0, 1e-4);
  EXPECT_NEAR(omega.back(), 100.0, 1e-2);
  ASSERT_EQ(storage.size(), omega.size());
  ASSERT_EQ(loss.size(), omega.size());
  ASSERT_EQ(tanDelta.size(), omega.size());
  for (size_t i = 0; i < omega.size(); ++i) {
    const double wl = omega[i] * 0.1, g1 = 2000 * wl * wl / (1 + wl * wl),
                 g2 = 2000 * wl / (1 + wl * wl);
    EXPECT_NEAR(storage[i], g1, g1 * 0.03) << omega[i];
    EXPECT_NEAR(loss[i], g2, g2 * 0.03) << omega[i];
    EXPECT_NEAR(tanDelta[i], loss[i] / storage[i], 1e-4 * tanDelta[i]) << omega[i];
  }
  man.CloseMeasApp(app);
}

TEST_F(DemoRun, TheTablesAsciiEqualsTheStoredValues) {
  if (!Made("demo_table.txt")) GTEST_SKIP() << "no table view:\n" << *summary;
  ZoNoraxMan& man = *Norax(0);
  const unsigned short app = man.LoadMeasApp((*folder + "\\demo_run.nrx").c_str());
  ASSERT_NE(app, 0);
  // Columns t, T, D, Tau, Eta, Omega, G', G'', tan d; a segment leaves the others' cells empty.
  struct Segment {
    long index;
    std::vector<unsigned short> quantities;
  };
  std::vector<std::vector<double>> expected;
  for (const Segment& s :
       {Segment{0, {kQTime, kQTemperature, kQRate, kQStress, kQViscosity}},
        Segment{1, {kQTime, kQTemperature, kQOmega, kQStorage, kQLoss, kQLossFactor}}}) {
    std::vector<std::vector<double>> columns;
    for (unsigned short q : s.quantities) columns.push_back(Stored(man, app, q, s.index));
    for (size_t row = 0; row < columns[0].size(); ++row) {
      expected.emplace_back();
      for (const auto& c : columns) expected.back().push_back(c.at(row));
    }
  }
  man.CloseMeasApp(app);
  std::vector<std::vector<double>> written;
  std::stringstream text(ReadFile(*folder + "\\demo_table.txt"));
  for (std::string line; std::getline(text, line);) {
    const std::vector<double> numbers = Numbers(line);
    if (!numbers.empty()) written.push_back(numbers);
  }
  ASSERT_EQ(written.size(), expected.size());
  for (size_t row = 0; row < expected.size(); ++row) {
    ASSERT_EQ(written[row].size(), expected[row].size()) << "row " << row;
    for (size_t c = 0; c < expected[row].size(); ++c) {
      // The table shows five significant digits: the stored value rounded.
      const double e = expected[row][c];
      const double unit = e == 0 ? 1e-30 : std::pow(10.0, std::floor(std::log10(std::fabs(e))) - 4);
      EXPECT_NEAR(written[row][c], e, 0.5001 * unit) << "row " << row << " column " << c;
    }
  }
}

TEST_F(DemoRun, WindowScreenshotsShowTheViews) {
  for (const char* name :
       {"demo_table_window.png", "demo_flow_curve_window.png", "demo_sweep_window.png"}) {
    if (!Made(name)) continue;
    Picture p;
    ASSERT_TRUE(ReadPicture(*folder + "\\" + name, p)) << name;
    EXPECT_GE(p.width, 300) << name;
    EXPECT_GE(p.height, 200) << name;
    EXPECT_GT(InkShare(p), 0.05) << name << " is blank";
  }
  if (!Made("demo_table_window.png")) GTEST_SKIP() << *summary;
}

TEST_F(DemoRun, GraphPicturesShowTheCurves) {
  if (!Made("demo_flow_curve.png")) GTEST_SKIP() << "no graph view:\n" << *summary;
  for (const char* base : {"demo_flow_curve", "demo_sweep"}) {
    Picture p;
    ASSERT_TRUE(ReadPicture(*folder + "\\" + base + ".png", p)) << base;
    EXPECT_GT(InkShare(p), 0.01) << base;
    // Flat colours deflate well: the file is a small part of the raw pixels.
    EXPECT_LT(ReadFile(*folder + "\\" + base + ".png").size(), p.rgb.size() / 10) << base;
    // The curves' colours (red and blue) are drawn.
    size_t red = 0, blue = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint32_t c = p.At(x, y);
        red += c == 0xC00000;
        blue += c == 0x0000C0;
      }
    EXPECT_GT(red, 50u) << base;
    EXPECT_GT(blue, 50u) << base;
    EXPECT_NE(GetFileAttributesA((*folder + "\\" + base + ".emf").c_str()), INVALID_FILE_ATTRIBUTES)
        << base;
  }
}

// Pixels of the two curve colours (stress red, viscosity blue) in columns
// [from, to) given as shares of the picture's width.
size_t CurvePixels(const Picture& p, double from, double to) {
  size_t n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = int(from * p.width); x < int(to * p.width); ++x) {
      const uint32_t c = p.At(x, y);
      n += c == 0xC00000 || c == 0x0000C0;
    }
  return n;
}

size_t PixelsOf(const Picture& p, uint32_t colour) {
  size_t n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += p.At(x, y) == colour;
  return n;
}

constexpr uint32_t kMarkerColour = 0xC000C0;

TEST_F(DemoRun, TheFlowCurveGrowsInItsWindowWhileTheRampRuns) {
  if (!Made("flow_curve_during_run.png")) GTEST_SKIP() << "no graph view:\n" << *summary;
  EXPECT_TRUE(Has(*summary, "the graph while the ramp ran, 10 of 20 points stored")) << *summary;
  Picture during, after;
  ASSERT_TRUE(ReadPicture(*folder + "\\flow_curve_during_run.png", during));
  ASSERT_TRUE(ReadPicture(*folder + "\\demo_flow_curve_window.png", after));
  ASSERT_EQ(during.width, after.width);
  ASSERT_EQ(during.height, after.height);
  // The X axis is fixed at 1 to 1000 1/s over the plot's 20 % to 80 % of the
  // window: the first ten points (up to about 30 1/s) lie left of 50 %, the
  // last five (above 300 1/s) right of 65 %.
  const size_t leftDuring = CurvePixels(during, 0.21, 0.45),
               leftAfter = CurvePixels(after, 0.21, 0.45);
  EXPECT_GT(leftDuring, 300u) << "the curve is missing from the picture taken during the run";
  EXPECT_GT(leftAfter, 300u);
  EXPECT_EQ(CurvePixels(during, 0.65, 0.79), 0u) << "points drawn before they were measured";
  EXPECT_GT(CurvePixels(after, 0.65, 0.79), 200u) << "the last points are missing";
  EXPECT_LT(CurvePixels(during, 0.0, 1.0), CurvePixels(after, 0.0, 1.0));
  // The marker is stored after the ramp: only the final window shows it.
  EXPECT_EQ(PixelsOf(during, kMarkerColour), 0u);
}

TEST_F(DemoRun, TheFlowCurveShowsItsTextAndTheStoredMarker) {
  if (!Made("demo_flow_curve.emf")) GTEST_SKIP() << "no graph view:\n" << *summary;
  // The free text, as the metafile's text records hold it (UTF-16).
  const std::string text = "Newtonian sample at 25 C, true viscosity 0.250 Pa s";
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  EXPECT_TRUE(Has(ReadFile(*folder + "\\demo_flow_curve.emf"), wide));
  // The marker is stored with the measurement, on the ramp's middle point,
  // labelled with the viscosity there and its error against the truth.
  ZoNoraxMan& man = *Norax(0);
  const unsigned short app = man.LoadMeasApp((*folder + "\\demo_run.nrx").c_str());
  ASSERT_NE(app, 0);
  ASSERT_EQ(man.GetMarkerCount(app), 1);
  const unsigned char handle = man.OpenMarker(app, 0);
  ASSERT_NE(handle, 0);
  ASSERT_TRUE(man.LockMarker(app, handle));
  const ZoMarker marker = *man.GetMarker(app, handle);
  man.UnlockMarker(app, handle);
  man.CloseMarker(app, handle);
  const std::vector<double> rate = Stored(man, app, kQRate, 0),
                            viscosity = Stored(man, app, kQViscosity, 0);
  man.CloseMeasApp(app);
  EXPECT_EQ(marker.GetType(), 51);
  EXPECT_EQ(marker.GetXChannel().m_nQuantity, kQRate);
  ASSERT_EQ(marker.GetYChannelCount(), 1);
  EXPECT_EQ(marker.GetYChannel(0).m_nQuantity, kQViscosity);
  ASSERT_EQ(marker.GetRowCount(), 1);
  ASSERT_EQ(viscosity.size(), 20u);
  EXPECT_FLOAT_EQ(marker.GetXEntry(0), float(rate[10]));
  EXPECT_FLOAT_EQ(marker.GetYEntry(0, 0), float(viscosity[10]));
  char label[32];
  std::snprintf(label, sizeof label, "%.4f Pa s, %+.1f %%", viscosity[10],
                100 * (viscosity[10] / 0.25 - 1));
  EXPECT_STREQ(static_cast<const char*>(marker.GetText()), label);
  EXPECT_TRUE(Has(*summary, std::string("marker \"") + label + "\" on point 11")) << *summary;
  // The window draws its label and symbol in the marker's colour.
  Picture window;
  ASSERT_TRUE(ReadPicture(*folder + "\\demo_flow_curve_window.png", window));
  EXPECT_GT(PixelsOf(window, kMarkerColour), 100u);
}

TEST_F(DemoRun, PrintoutsHoldTheRunsPages) {
  KANDOR_NEED_PDF_PRINTER(Made("demo_table.pdf"));
  const std::string text = testing_pdf::PdfText(*folder + "\\demo_table.pdf");
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(Has(text, "Page: 1")) << text;
  EXPECT_FALSE(Has(text, "Page: 2")) << "25 rows fit one page\n" << text;
  EXPECT_TRUE(Has(text, "demo_run.nrx")) << text;
  // The last row of the sweep with its time. Nine columns at 12 points do not fit a portrait page,
  // and how many do depends on the fonts of the machine, so the check stays left of the page edge.
  EXPECT_TRUE(std::regex_search(text, std::regex("2 ?- ?5 +[0-9]\\.[0-9]{5}e[+-][0-9]{2}")))
      << text;
}

TEST(DemoHost, AMissingInstrumentFailsItsStepAndTheExitCode) {
  // No serial ports of those names: the run fails, the steps before it still work.
  const std::string folder = OutputFolder("missing");
  const HostRun run =
      RunHost("\\\\.\\COM97 \\\\.\\COM98 \\\\.\\COM95 \\\\.\\COM96 --out \"" + folder + "\"",
              folder + "\\..\\" + std::to_string(GetCurrentProcessId()) + "_missing_log.txt");
  EXPECT_EQ(run.exitCode, 1u) << run.output;
  const std::string summary = ReadFile(folder + "\\demo_summary.txt");
  EXPECT_TRUE(Has(summary, "FAILED  Measurement run against the simulated oven and rheometer"))
      << summary;
  EXPECT_TRUE(Has(summary, "done    Measurement application")) << summary;
  EXPECT_TRUE(Has(summary, "views: no measurement to show")) << summary;
  EXPECT_TRUE(Has(summary, "Result: 1 step(s) failed")) << summary;
}

}  // namespace
