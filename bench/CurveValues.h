// What both curve picture programs share: the curve's values read from the
// benchmark's binary file (x, y pairs of little-endian doubles, as gnuplot's
// and matplotlib's scripts read them too) and the picture size.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace curvebench {

constexpr int kWidth = 1600, kHeight = 1200;
// The axes' ranges: the generator's x runs over [0, 100), y stays within +-1.1.
constexpr double kXMin = 0, kXMax = 100, kYMin = -1.2, kYMax = 1.2;

struct Values {
  std::vector<double> x, y;
};

// False when the file cannot be read or holds no whole pair.
inline bool ReadValues(const std::string& path, Values& v) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<double> pairs;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long bytes = std::ftell(f);
    if (bytes > 0) pairs.resize(size_t(bytes) / sizeof(double));
  }
  std::rewind(f);
  pairs.resize(std::fread(pairs.data(), sizeof(double), pairs.size(), f));
  std::fclose(f);
  const size_t n = pairs.size() / 2;
  v.x.resize(n);
  v.y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    v.x[i] = pairs[2 * i];
    v.y[i] = pairs[2 * i + 1];
  }
  return n > 1;
}

}  // namespace curvebench
