// KandorHost.exe: a small host in place of the rheometry application. It runs
// the main job against simulated instruments and tells what happened:
//   1. a measurement built, saved and loaded back,
//   2. the rheometer driver loaded by name, driving the simulated rheometer,
//   3. a graph descriptor saved and loaded back by the view library.
//
// Usage: KandorHost.exe [hostPort instrumentPort]   (e.g. \\.\COM45 \\.\COM46)
// Without ports it uses the session's serial pair chosen at build time.
// Exit code 0 when every step worked, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "DemoSteps.h"

namespace {

std::string PortName(int number) { return "\\\\.\\COM" + std::to_string(number); }

bool Step(const char* title, bool (*run)()) {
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
  return ok;
}

std::string g_hostPort = PortName(KANDOR_DEMO_HOST_PORT);
std::string g_instrumentPort = PortName(KANDOR_DEMO_INSTRUMENT_PORT);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) {
    g_hostPort = argv[1];
    g_instrumentPort = argv[2];
  } else if (argc != 1) {
    std::printf("usage: KandorHost.exe [hostPort instrumentPort]\n");
    return 2;
  }
  std::printf("Kandor demo host\n\n");
  int failures = 0;
  failures +=
      !Step("Measurement application", [] { return demo::RunMeasurement(demo::ProgramFolder()); });
  failures += !Step("Rheometer against the simulated instrument",
                    [] { return demo::RunRheometer(g_hostPort, g_instrumentPort); });
  failures +=
      !Step("Graph descriptor file", [] { return demo::RunDescriptors(demo::ProgramFolder()); });
  if (failures)
    std::printf("demo finished: %d step(s) failed\n", failures);
  else
    std::printf("demo finished: all steps worked\n");
  return failures ? 1 : 0;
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
