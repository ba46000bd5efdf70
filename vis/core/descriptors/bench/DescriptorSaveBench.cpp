// A small save into a large folder: a graph layout saved over its file with
// VisSetGraficDefinitionToFile in each folder given, against the plain write of the same bytes
// over a file of the same folder and against giving a new name in that folder (creating an empty
// file and removing it again), which is the platform's own cost of the writer's temporary name.
// The first save of the process in each folder (over an empty file of the target's name) is timed
// apart: it is the one that looks through the folder for what ended processes left.
//
//   descriptor_save_bench.exe <files> <folder> [<files> <folder> ...]
//
// <files> is the number of other files the folder holds (for the printout). Prints per folder:
//   folder <files> files: layout <bytes> bytes, first save <ms> ms, save median <ms> ms, plain
//   write median <ms> ms, new name median <ms> ms
// Run by vis/core/descriptors/bench/run-bench, which makes the folders.
#include <descriptors/DescriptorExports.h>
#include <descriptors/GraphDescriptor.h>
#include <testing/PlainFileCalls.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 15;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double medianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2] * 1e3;
}

// Two axes and three curves: a small layout (some 18 KB), as a user keeps many of.
k_ZoGraphBeschFlop* layout() {
  k_ZoGraphBeschFlop* d = VISCreateZoGraphBeschFlop();
  VISSetDefaultPlotArea(d);
  VISSetDefaultGrid(d);
  VISSetDefaultLegend(d);
  VISSetGraphTitle(d, "Flow curve");
  VISSetNumberOfAxis(d, 1, 1);
  VISSetNumberOfAxis(d, 2, 1);
  VISSetAxis(d, 1, 0, 7, 0, 0, 0, 0.0, 600.0, 0, true);
  VISSetAxis(d, 2, 0, 2, 0, 0, 0, 0.0, 2000.0, 0, true);
  for (int i = 0; i < 3; ++i) {
    k_Curve* curve = VISCreateCurve();
    VISSetCurveSegments(curve, 1);
    VISSetCurveQuantity(curve, 1, 7, 0, 4);
    VISSetCurveQuantity(curve, 2, 2, 0, 4);
    VISSetCurveAxisNumber(curve, 1, 1);
    VISSetCurveAxisNumber(curve, 2, 1);
    VISInsertCurve(d, curve);
    VISDeleteCurve(curve);
  }
  return d;
}

bool newName(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return DeleteFileA(path.c_str()) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: descriptor_save_bench <files> <folder> [...]\n");
    return 2;
  }
  k_ZoGraphBeschFlop* d = layout();
  int failures = 0;
  for (int a = 1; a + 1 < argc; a += 2) {
    const std::string files = argv[a], folder = argv[a + 1];
    const std::string target = folder + "\\layout.gds", plain = folder + "\\plain.gds",
                      fresh = folder + "\\new.gds";
    // Every save goes over an existing file, the first one too.
    if (!testing_paths::writeByPlainCalls(target, {})) ++failures;
    double t = now();
    if (!VisSetGraficDefinitionToFile(target.c_str(), d)) ++failures;
    const double first = now() - t;
    const std::vector<uint8_t> bytes = testing_paths::readByPlainCalls(target);
    std::vector<double> saves, writes, names;
    for (int r = 0; r < kRounds; ++r) {
      t = now();
      if (!VisSetGraficDefinitionToFile(target.c_str(), d)) ++failures;
      saves.push_back(now() - t);
      t = now();
      if (!testing_paths::writeByPlainCalls(plain, bytes)) ++failures;
      writes.push_back(now() - t);
      t = now();
      if (!newName(fresh)) ++failures;
      names.push_back(now() - t);
    }
    std::printf(
        "folder %s files: layout %zu bytes, first save %.3f ms, save median %.3f ms, plain write "
        "median %.3f ms, new name median %.3f ms\n",
        files.c_str(), bytes.size(), first * 1e3, medianMs(saves), medianMs(writes),
        medianMs(names));
    std::fflush(stdout);
  }
  VISDeleteZoGraphBeschFlop(d);
  if (failures) std::printf("failed steps: %d\n", failures);
  return failures ? 1 : 0;
}
