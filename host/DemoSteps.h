// The steps of the demo host. Each prints a short account of what it did and
// returns true when everything in it worked.
#pragma once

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
  std::string measurementFile;        // where it was saved
  std::vector<std::string> products;  // files written into the output folder
  std::vector<std::string> skipped;   // steps left out, with the reason
};

// Brings the sample to 25 degrees C through the oven driver, runs the flow
// curve and the frequency sweep through the rheometer driver against their
// simulators and stores every data set in a measurement application saved in
// `folder`.
bool RunInstruments(const Ports& ports, const std::string& folder, RunData& run);

// The views of the run through the view library: a table of both segments
// (ASCII export, layout file, printout, screenshot) and, where the library
// makes them, graph views of the flow curve and the sweep.
bool RunViews(const std::string& folder, RunData& run);

// The summary file: what ran, measured against the samples' truth, file names.
bool WriteSummary(const std::string& folder, const RunData& run, int failures,
                  const std::vector<std::string>& steps);

// Writes a window's picture (as the screen shows it) to a PNG file.
bool WriteWindowPng(void* window, const std::string& path);

}  // namespace demo
