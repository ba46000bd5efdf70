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

// Shared by the console heading and the step entry in ConcludeRun, so both name the step alike.
constexpr const char* kTruthStep = "Measured values against the samples' truth";

// measured / truth - 1; not a number when either is missing or no number.
double RelativeError(const std::vector<float>& measured, const std::vector<float>& truth,
                     size_t i) {
  // A truth of 0 has no relative error, so it is treated like a missing value instead of dividing
  // by zero.
  if (i >= measured.size() || i >= truth.size() || truth[i] == 0) return NAN;
  // The sign survives for the report: 0.26 against 0.25 gives +0.04, 0.24 gives -0.04. Callers
  // take the absolute value before testing.
  return double(measured[i]) / truth[i] - 1;
}

// The largest error by size; not a number as soon as one point has none, so
// that a broken point never hides behind the others.
double WorstRelativeError(const std::vector<float>& measured, const std::vector<float>& truth) {
  double worst = 0;
  // Running to the longer of the two lists makes a length mismatch reach an index without a
  // partner, which turns the result into not a number.
  for (size_t i = 0; i < std::max(measured.size(), truth.size()); ++i) {
    const double e = std::fabs(RelativeError(measured, truth, i));
    // Written as a negation because each comparison with NaN is false: e > worst would skip a NaN,
    // while this form stores it.
    if (!(e <= worst)) worst = e;
    // Without this exit the next ordinary error would overwrite the NaN, since e <= NaN is false
    // too.
    if (std::isnan(e)) break;
  }
  return worst;
}

// Tells a run without measurements from a good one: with nothing measured the list of misses could
// be empty and would read as a pass.
bool HasMeasured(const RunData& run) { return !run.viscosity.empty() || !run.omega.empty(); }

}  // namespace

std::vector<std::string> PointsOffTheTruth(const RunData& run) {
  std::vector<std::string> misses;
  // "<value> <unit>", or "no value" for a value that is missing or no number.
  const auto text = [](const std::vector<float>& v, size_t i, const char* unit) {
    char t[48];
    if (i < v.size() && std::isfinite(v[i]))
      std::snprintf(t, sizeof t, "%.5g %s", v[i], unit);
    else
      std::snprintf(t, sizeof t, "no value");
    return std::string(t);
  };
  // The error arrives as a fraction and is printed as a signed percentage: a viscosity of 0.27
  // against 0.25 gives 0.08, shown as "off by +8.00 % (tolerance 5 %)".
  const auto miss = [&](const std::string& point, const std::string& name,
                        const std::string& measured, const std::string& truth, double e,
                        double tolerance) {
    char t[64];
    if (std::isfinite(e))
      std::snprintf(t, sizeof t, ", off by %+.2f %% (tolerance %.0f %%)", 100 * e, 100 * tolerance);
    else
      std::snprintf(t, sizeof t, ", not comparable");
    misses.push_back(point + ": " + name + " " + measured + " against " + truth + t);
  };
  char point[64];
  // Compared with !(error <= tolerance), so that a value that is no number misses.
  const std::vector<float> viscosityTruth(run.viscosity.size(), float(run.trueViscosity));
  for (size_t i = 0; i < run.viscosity.size(); ++i) {
    const double e = RelativeError(run.viscosity, viscosityTruth, i);
    if (std::fabs(e) <= kViscosityTolerance) continue;
    std::snprintf(point, sizeof point, "flow curve point %zu (%s)", i + 1,
                  text(run.shearRate, i, "1/s").c_str());
    miss(point, "viscosity", text(run.viscosity, i, "Pa s"), text(viscosityTruth, i, "Pa s"), e,
         kViscosityTolerance);
  }
  // The longest of the five lists sets the count, so a point missing from one of them is still
  // visited. With ten frequencies and nine storage values, point 10 is reported with "no value"
  // for G'.
  const size_t points = std::max({run.omega.size(), run.storage.size(), run.loss.size(),
                                  run.trueStorage.size(), run.trueLoss.size()});
  for (size_t i = 0; i < points; ++i) {
    std::snprintf(point, sizeof point, "sweep point %zu (omega %s)", i + 1,
                  text(run.omega, i, "rad/s").c_str());
    // The entries hold references into run, so no list is copied, and G' and G'' of one point are
    // reported next to each other.
    const struct {
      const char* name;
      const std::vector<float>& measured;
      const std::vector<float>& truth;
    } moduli[] = {{"G'", run.storage, run.trueStorage}, {"G''", run.loss, run.trueLoss}};
    for (const auto& m : moduli) {
      const double e = RelativeError(m.measured, m.truth, i);
      if (std::fabs(e) <= kModulusTolerance) continue;
      miss(point, m.name, text(m.measured, i, "Pa"), text(m.truth, i, "Pa"), e, kModulusTolerance);
    }
  }
  return misses;
}

// The whole text is built in memory first, so the console and the file get the same content. The
// failure count must be final for all earlier steps, because it decides the result line.
bool WriteSummary(const std::string& folder, const RunData& run, int failures,
                  const std::vector<std::string>& steps) {
  std::string s = "Kandor demo run\n\nSteps:\n";
  for (const std::string& step : steps) s += "  " + step + "\n";
  char line[256];
  s += "\nSample temperature:\n";
  std::snprintf(line, sizeof line, "  start %.2f C, after the oven %.2f C (set point 25.00 C)\n",
                run.startCelsius, run.sampleCelsius);
  s += line;
  // This block reads the first and last shear rate, so shearRate has to be filled whenever
  // viscosity is.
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
      // markerPoint counts from 1, hence the minus 1 for the index, and it must not exceed the
      // number of shear rates.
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
      // The moduli may be shorter than omega; a missing one prints as nan instead of being read
      // past the end.
      const auto at = [i](const std::vector<float>& v) { return i < v.size() ? v[i] : NAN; };
      std::snprintf(line, sizeof line,
                    "  omega %8.3f rad/s  G' %9.2f Pa (true %9.2f)  G'' %9.2f Pa (true %9.2f)\n",
                    run.omega[i], at(run.storage), at(run.trueStorage), at(run.loss),
                    at(run.trueLoss));
      s += line;
    }
  }
  if (HasMeasured(run)) {
    const std::vector<std::string> misses = PointsOffTheTruth(run);
    std::snprintf(line, sizeof line,
                  "\nAgainst the truth (viscosity within %.0f %%, G' and G'' within %.0f %%):\n",
                  100 * kViscosityTolerance, 100 * kModulusTolerance);
    s += line;
    if (misses.empty()) s += "  every point within its tolerance\n";
    for (const std::string& miss : misses) s += "  OFF  " + miss + "\n";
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
  // Binary mode keeps the line ends as plain \n, where text mode on Windows would write \r\n.
  FILE* f = std::fopen((folder + "\\demo_summary.txt").c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fputs(s.c_str(), f) >= 0;
  // fclose comes first in the condition so the file is closed even after a failed write, and its
  // own result counts because buffered text may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

// Takes steps by value because it appends the truth check to its own copy; the order is check,
// summary, closing line.
int ConcludeRun(const std::string& folder, const RunData& run, int failures,
                std::vector<std::string> steps) {
  if (HasMeasured(run)) {
    std::printf("== %s\n", kTruthStep);
    const std::vector<std::string> misses = PointsOffTheTruth(run);
    for (const std::string& miss : misses) std::printf("   OFF  %s\n", miss.c_str());
    const bool ok = misses.empty();
    if (ok) std::printf("   every point within its tolerance\n");
    std::printf("   %s\n\n", ok ? "step done" : "STEP FAILED");
    steps.push_back(std::string(ok ? "done    " : "FAILED  ") + kTruthStep);
    // Adds 1 for the whole check however many points missed, and does so before WriteSummary so
    // the file's result includes it.
    failures += !ok;
  }
  if (!WriteSummary(folder, run, failures, steps)) {
    std::printf("writing the summary failed\n");
    // Counted after the summary was attempted, so this failure shows only in the closing line and
    // the exit code.
    ++failures;
  }
  if (failures)
    std::printf("demo finished: %d step(s) failed\n", failures);
  else
    std::printf("demo finished: all steps worked\n");
  std::fflush(stdout);
  return failures ? 1 : 0;
}

}  // namespace demo
