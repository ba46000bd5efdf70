// The steps of the demo host. Each prints a short account of what it did and
// returns true when everything in it worked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demo {

// Where the demo host program lives.
std::string ProgramFolder();

// A measurement application built through the measurement-data library,
// saved to a file and loaded back.
bool RunMeasurement(const std::string& folder);

// A graph descriptor made, saved and loaded back through the view library.
bool RunDescriptors(const std::string& folder);

// The two ends of the virtual serial pairs the instruments sit on
// ("\\.\COMnn"): the driver opens the host end, the simulator the other.
struct Ports {
  std::string rheometerHost, rheometerInstrument;
  std::string ovenHost, ovenInstrument;
};

// What the measurement run measured, and what the simulated samples really are.
struct RunData {
  // Flow curve: one entry per point.
  std::vector<float> shearRate, stress, viscosity, temperature, time;
  double trueViscosity = 0;  // Pa s
  // Frequency sweep: one entry per point.
  std::vector<float> omega, storage, loss, lossFactor, oscTemperature, oscTime;
  std::vector<float> trueStorage, trueLoss;
  double sampleCelsius = 0;           // the oven's reading once the sample was at 25 degrees C
  double startCelsius = 0;            // the sample before the oven started
  unsigned short measApp = 0;         // the measurement application holding both segments
  uint16_t flowCurveView = 0;         // the flow-curve graph, open while the ramp runs
  int pointsAtMidRunPicture = 0;      // flow-curve points stored when the mid-run picture was taken
  std::string markerText;             // the label of the marker stored on the flow curve
  int markerPoint = 0;                // the flow-curve point it marks, from 1
  bool liveViewFailed = false;        // the flow-curve graph failed while the ramp ran
  std::string measurementFile;        // where it was saved
  std::vector<std::string> products;  // files written into the output folder
  std::vector<std::string> skipped;   // steps left out, with the reason
};

// What the views hear of the run while it measures. Either may be empty. The
// measurement goes on whatever the views do; they note their own failures.
struct RunWatcher {
  // The measurement application and its flow-curve segment exist, still empty.
  std::function<void(RunData&)> flowSegmentReady;
  // A flow-curve point was stored; `stored` of the ramp's `total` points are
  // in the segment now.
  std::function<void(RunData&, int stored, int total)> flowPointStored;
};

// Brings the sample to 25 degrees C through the oven driver, runs the flow
// curve and the frequency sweep through the rheometer driver against their
// simulators and stores every data set in a measurement application saved in
// `folder`, with a marker on the flow curve's middle point.
bool RunInstruments(const Ports& ports, const std::string& folder, RunData& run,
                    const RunWatcher& watcher = {});

// The flow-curve graph opened on the still empty segment, so that the view
// library's periodic refresh draws the curve while the ramp stores its points.
void OpenLiveFlowCurve(RunData& run);

// Closes the flow-curve graph when the run ends without showing its views.
void CloseLiveFlowCurve(RunData& run);

// Halfway through the ramp (`stored` of `total` points): the flow-curve window
// as it is drawn now, written to `folder` as flow_curve_during_run.png.
void PictureDuringRun(const std::string& folder, RunData& run, int stored, int total);

// The views of the run through the view library: a table of both segments
// (ASCII export, layout file, printout, screenshot) and, where the library
// makes them, graph views of the flow curve (the one opened during the run,
// when there is one) and the sweep. Closes every view it shows.
bool RunViews(const std::string& folder, RunData& run);

// Tolerances of the measured points against the simulated samples' truth.
constexpr double kViscosityTolerance = 0.05;  // flow curve
constexpr double kModulusTolerance = 0.01;    // G' and G'' of the sweep

// Every measured point that misses the samples' truth by more than its
// tolerance, one line each naming the point and by how much; a value that is
// no number, or a point without its measured value or its truth, misses too.
std::vector<std::string> PointsOffTheTruth(const RunData& run);

// The summary file: what ran, measured against the samples' truth, file names.
bool WriteSummary(const std::string& folder, const RunData& run, int failures,
                  const std::vector<std::string>& steps);

// The end of a run: when it measured, its points against the truth as a step
// of their own (each miss printed); then the summary and the closing line.
// Returns the exit code: 0 when every step worked, 1 otherwise.
int ConcludeRun(const std::string& folder, const RunData& run, int failures,
                std::vector<std::string> steps);

// Waits `ms`, serving this thread's messages meanwhile, as the application's
// main thread does while it measures (the views it shows keep drawing).
void PumpMessagesFor(unsigned long ms);

// Writes a window's picture (as it shows it) to a PNG file.
bool WriteWindowPng(void* window, const std::string& path);

}  // namespace demo
