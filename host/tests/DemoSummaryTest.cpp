// The end of a demo run: the measured points against the simulated samples'
// truth decide the exit code, and the summary names each point that misses
// and by how much. The runs are handed in as data: right ones, wrong truths,
// broken data sets.
#include <gtest/gtest.h>
#include <testing/Paths.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DemoSteps.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run whose every point is right: a flow curve of three points on 0.25 Pa s
// and a sweep of three points of a Maxwell fluid.
demo::RunData RightRun() {
  demo::RunData run;
  run.trueViscosity = 0.25;
  for (float rate : {1.0f, 31.6f, 1000.0f}) {
    run.shearRate.push_back(rate);
    run.viscosity.push_back(0.25f * 1.004f);
  }
  for (float omega : {1.0f, 10.0f, 100.0f}) {
    const float wl = omega * 0.1f, g1 = 2000 * wl * wl / (1 + wl * wl),
                g2 = 2000 * wl / (1 + wl * wl);
    run.omega.push_back(omega);
    run.trueStorage.push_back(g1);
    run.trueLoss.push_back(g2);
    run.storage.push_back(g1 * 0.996f);
    run.loss.push_back(g2 * 1.003f);
  }
  return run;
}

}  // namespace

TEST(DemoConclusion, PointsOffTheTruthFailTheRunAndAreNamed) {
  const struct {
    const char* what;
    void (*spoil)(demo::RunData&);
    int priorFailures;
    int exitCode;
    std::vector<std::string> named;  // parts of the summary's lines for the misses
  } cases[] = {
      {"every point right", [](demo::RunData&) {}, 0, 0, {}},
      {"an earlier step failed", [](demo::RunData&) {}, 1, 1, {}},
      {"G' 1.5 % low at one point",
       [](demo::RunData& r) { r.storage[1] = r.trueStorage[1] * 0.985f; },
       0,
       1,
       {"OFF  sweep point 2 (omega 10 rad/s): G' 985 Pa against 1000 Pa, off by -1.50 %"}},
      {"a wrong truth of the flow-curve sample",
       [](demo::RunData& r) { r.trueViscosity = 0.3; },
       0,
       1,
       {"OFF  flow curve point 1 (1 1/s): viscosity 0.251 Pa s against 0.3 Pa s, off by -16.33 %",
        "OFF  flow curve point 3 (1000 1/s)"}},
      {"the sweep of a run spoilt by a jumping angle, as filed",
       [](demo::RunData& r) {
         r.storage = {1.23f, 1.16f, 1.13f};
         r.loss = {0.42f, 0.5f, 0.6f};
       },
       0,
       1,
       {"sweep point 1 (omega 1 rad/s): G' 1.23 Pa against 19.802 Pa, off by -93.79 %",
        "sweep point 3 (omega 100 rad/s): G'' 0.6 Pa against 198.02 Pa"}},
      {"a G'' that is no number",
       [](demo::RunData& r) { r.loss[2] = NAN; },
       0,
       1,
       {"sweep point 3 (omega 100 rad/s): G'' no value against 198.02 Pa, not comparable"}},
      {"a sweep point without its measured values",
       [](demo::RunData& r) {
         r.storage.pop_back();
         r.loss.pop_back();
       },
       0,
       1,
       {"sweep point 3 (omega 100 rad/s): G' no value against 1980.2 Pa, not comparable"}},
      {"a viscosity just inside 5 %",
       [](demo::RunData& r) { r.viscosity[0] = 0.25f * 1.049f; },
       0,
       0,
       {}},
  };
  const std::string folder = testing_paths::scratchFolder("demo_summary");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    demo::RunData run = RightRun();
    c.spoil(run);
    std::remove((folder + "\\demo_summary.txt").c_str());
    std::vector<std::string> steps;
    for (int i = 0; i < c.priorFailures; ++i) steps.push_back("FAILED  Views of the run");
    EXPECT_EQ(demo::ConcludeRun(folder, run, c.priorFailures, steps), c.exitCode);
    const std::string summary = ReadFile(folder + "\\demo_summary.txt");
    const bool pointsRight = c.named.empty();
    EXPECT_NE(summary.find(std::string(pointsRight ? "done    " : "FAILED  ") +
                           "Measured values against the samples' truth"),
              std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("  every point within its tolerance\n") != std::string::npos,
              pointsRight)
        << summary;
    for (const std::string& part : c.named)
      EXPECT_NE(summary.find(part), std::string::npos) << "missing: " << part << "\n" << summary;
    const int failed = c.priorFailures + !pointsRight;
    EXPECT_NE(summary.find(failed ? "Result: " + std::to_string(failed) + " step(s) failed"
                                  : std::string("Result: all steps worked")),
              std::string::npos)
        << summary;
  }
}

// A run that measured nothing has no points to judge: its own failed step
// decides.
TEST(DemoConclusion, ARunWithoutPointsAddsNoTruthStep) {
  const std::string folder = testing_paths::scratchFolder("demo_summary_empty");
  demo::RunData run;
  EXPECT_EQ(demo::ConcludeRun(folder, run, 1, {"FAILED  Measurement run"}), 1);
  const std::string summary = ReadFile(folder + "\\demo_summary.txt");
  EXPECT_EQ(summary.find("against the samples' truth"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Result: 1 step(s) failed"), std::string::npos) << summary;
}
