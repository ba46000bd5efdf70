// The steps of the demo host. Each prints a short account of what it did and
// returns true when everything in it worked.
#pragma once

#include <string>

namespace demo {

// Where the demo writes its files: the folder the host program lives in.
std::string ProgramFolder();

// A measurement application built through the measurement-data library,
// saved to a file and loaded back.
bool RunMeasurement(const std::string& folder);

// The rheometer driver loaded by name against the simulated instrument. The
// simulator listens on `instrumentPort`, the driver opens `hostPort`
// (both "\\.\COMnn", the two ends of one virtual serial pair).
bool RunRheometer(const std::string& hostPort, const std::string& instrumentPort);

// A graph descriptor made, saved and loaded back through the view library.
bool RunDescriptors(const std::string& folder);

}  // namespace demo
