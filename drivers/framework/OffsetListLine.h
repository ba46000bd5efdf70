// The lines of a set-point offset list: "%6.2f\t%6.2f" of a temperature and its
// offset in the user's units. Saving reads each line back with "%f %f", so the
// numbers stored are the numbers shown.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

// "%6.2f" of one number. A value that rounds to zero shows as 0.00 whatever its
// sign: 0 degC kept as float kelvin comes back a hair below zero.
inline std::string OffsetListNumber(double value) {
  char text[352];  // room for any finite double
  snprintf(text, sizeof text, "%6.2f", value);
  if (strcmp(text, " -0.00") == 0) text[1] = ' ';
  return text;
}

inline std::string OffsetListLine(double temperature, double offset) {
  return OffsetListNumber(temperature) + "\t" + OffsetListNumber(offset);
}
