// KandorHost.exe: a small host in place of the rheometry application. It runs
// the main job against simulated instruments and leaves its products in one
// folder:
//   1. a measurement built, saved and loaded back,
//   2. a graph descriptor saved and loaded back by the view library,
//   3. the measurement run: the oven driver brings the sample to 25 degrees C,
//      the rheometer driver runs a flow curve and a frequency sweep, all data
//      sets stored in a measurement application and saved; the flow-curve
//      graph is open from the start and draws the curve as the points come,
//   4. the views of the run: table, graphs, exports, printouts, screenshots,
//   5. the measured points against the simulated samples' truth,
//   6. the summary file.
//
// Usage: KandorHost.exe [rheometerHost rheometerInstrument ovenHost ovenInstrument] [--out folder]
// (ports as \\.\COMnn). Without ports it uses the session's serial pairs chosen
// at build time; without --out the products go to ..\demo beside the program's folder.
// Exit code 0 when every step worked and every measured point is within its
// tolerance of the truth, 1 otherwise, 2 on bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DemoSteps.h"

namespace {

std::string PortName(int number) { return "\\\\.\\COM" + std::to_string(number); }

std::vector<std::string> g_steps;

bool Step(const char* title, const std::function<bool()>& run) {
  std::printf("== %s\n", title);
  std::fflush(stdout);
  bool ok = false;
  try {
    ok = run();
  } catch (const std::exception& e) {
    std::printf("   failed: %s\n", e.what());
  } catch (...) {
    std::printf("   failed: unexpected error\n");
  }
  std::printf("   %s\n\n", ok ? "step done" : "STEP FAILED");
  std::fflush(stdout);
  g_steps.push_back(std::string(ok ? "done    " : "FAILED  ") + title);
  return ok;
}

// The folder as an absolute path, made when missing.
bool MakeFolder(std::string& folder) {
  char full[MAX_PATH] = {};
  if (!GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr)) return false;
  folder = full;
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  CreateDirectoryA(folder.c_str(), nullptr);
  const DWORD a = GetFileAttributesA(folder.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int main(int argc, char** argv) {
  demo::Ports ports{PortName(KANDOR_DEMO_HOST_PORT), PortName(KANDOR_DEMO_INSTRUMENT_PORT),
                    PortName(KANDOR_DEMO_OVEN_HOST_PORT),
                    PortName(KANDOR_DEMO_OVEN_INSTRUMENT_PORT)};
  std::string folder = demo::ProgramFolder() + "\\..\\demo";
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      folder = argv[++i];
    else
      positional.push_back(argv[i]);
  }
  if (positional.size() == 4) {
    ports = {positional[0], positional[1], positional[2], positional[3]};
  } else if (!positional.empty()) {
    std::printf(
        "usage: KandorHost.exe [rheometerHost rheometerInstrument ovenHost ovenInstrument]"
        " [--out folder]\n");
    return 2;
  }
  if (!MakeFolder(folder)) {
    std::printf("the output folder %s cannot be made\n", folder.c_str());
    return 2;
  }
  std::printf("Kandor demo host: products in %s\n\n", folder.c_str());
  demo::RunData run;
  int failures = 0;
  failures += !Step("Measurement application", [&] { return demo::RunMeasurement(folder); });
  failures += !Step("Graph descriptor file", [&] { return demo::RunDescriptors(folder); });
  // The flow-curve graph opens on the empty segment and is drawn while the ramp runs.
  demo::RunWatcher watcher;
  watcher.flowSegmentReady = [](demo::RunData& r) { demo::OpenLiveFlowCurve(r); };
  watcher.flowPointStored = [&](demo::RunData& r, int stored, int total) {
    demo::PictureDuringRun(folder, r, stored, total);
  };
  const bool measured = Step("Measurement run against the simulated oven and rheometer",
                             [&] { return demo::RunInstruments(ports, folder, run, watcher); });
  failures += !measured;
  if (measured) {
    failures += !Step("Views of the run", [&] { return demo::RunViews(folder, run); });
  } else {
    demo::CloseLiveFlowCurve(run);
    run.skipped.push_back("views: no measurement to show");
  }
  return demo::ConcludeRun(folder, run, failures, g_steps);
}

namespace demo {

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path);
  const size_t slash = folder.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

}  // namespace demo
