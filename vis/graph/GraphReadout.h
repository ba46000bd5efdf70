// Texts of the graph frame's status bar readouts.
#pragma once

#include "../core/PlotraExport.h"

#include <string>

namespace GraphReadout {
// "%s = %.4g", or one blank when the pointer shows no value (outside the plot area).
PLOTRA_API std::string Value(const char* name, double value, bool hasValue);
// The Y readout: as Value, but an axis named "none" (any case, localised) shows its name alone.
PLOTRA_API std::string YValue(const char* name, double value, bool hasValue, const char* noneText);
// "%.4g < %s < %.4g" with the two ends in ascending order.
PLOTRA_API std::string Range(double a, double b, const char* xName);
}  // namespace GraphReadout
