// The summary of a demo run: what ran, what was measured against the truth
// of the simulated samples, and the files the run left behind.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "DemoSteps.h"

namespace demo {
namespace {

double WorstRelativeError(const std::vector<float>& measured, const std::vector<float>& truth) {
  double worst = 0;
  for (size_t i = 0; i < measured.size() && i < truth.size(); ++i)
    if (truth[i] != 0) worst = std::max(worst, std::fabs(double(measured[i]) / truth[i] - 1));
  return worst;
}

}  // namespace

bool WriteSummary(const std::string& folder, const RunData& run, int failures,
                  const std::vector<std::string>& steps) {
  std::string s = "Kandor demo run\n\nSteps:\n";
  for (const std::string& step : steps) s += "  " + step + "\n";
  char line[256];
  s += "\nSample temperature:\n";
  std::snprintf(line, sizeof line, "  start %.2f C, after the oven %.2f C (set point 25.00 C)\n",
                run.startCelsius, run.sampleCelsius);
  s += line;
  if (!run.viscosity.empty()) {
    const std::vector<float> truth(run.viscosity.size(), float(run.trueViscosity));
    std::snprintf(line, sizeof line,
                  "\nFlow curve: %zu points, shear rate %.3g to %.3g 1/s\n"
                  "  viscosity true %.5f Pa s, worst relative error %.3f %%\n",
                  run.shearRate.size(), run.shearRate.front(), run.shearRate.back(),
                  run.trueViscosity, 100 * WorstRelativeError(run.viscosity, truth));
    s += line;
    if (run.pointsAtMidRunPicture > 0) {
      std::snprintf(line, sizeof line,
                    "  flow_curve_during_run.png: the graph while the ramp ran, %d of %zu points"
                    " stored\n",
                    run.pointsAtMidRunPicture, run.shearRate.size());
      s += line;
    }
    if (run.markerPoint > 0) {
      std::snprintf(
          line, sizeof line,
          "  marker \"%s\" on point %d (%.4g 1/s): viscosity there, error against the truth\n",
          run.markerText.c_str(), run.markerPoint, run.shearRate[size_t(run.markerPoint - 1)]);
      s += line;
    }
  }
  if (!run.omega.empty()) {
    std::snprintf(line, sizeof line,
                  "\nFrequency sweep: %zu points, %.3g to %.3g rad/s\n"
                  "  G' worst relative error %.3f %%, G'' worst relative error %.3f %%\n",
                  run.omega.size(), run.omega.front(), run.omega.back(),
                  100 * WorstRelativeError(run.storage, run.trueStorage),
                  100 * WorstRelativeError(run.loss, run.trueLoss));
    s += line;
    for (size_t i = 0; i < run.omega.size(); ++i) {
      std::snprintf(line, sizeof line,
                    "  omega %8.3f rad/s  G' %9.2f Pa (true %9.2f)  G'' %9.2f Pa (true %9.2f)\n",
                    run.omega[i], run.storage[i], run.trueStorage[i], run.loss[i], run.trueLoss[i]);
      s += line;
    }
  }
  s += "\nFiles:\n";
  for (const std::string& f : run.products) s += "  " + f + "\n";
  if (!run.skipped.empty()) {
    s += "\nLeft out:\n";
    for (const std::string& f : run.skipped) s += "  " + f + "\n";
  }
  s += failures ? "\nResult: " + std::to_string(failures) + " step(s) failed\n"
                : std::string("\nResult: all steps worked\n");
  std::fputs(s.c_str(), stdout);
  FILE* f = std::fopen((folder + "\\demo_summary.txt").c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fputs(s.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace demo
