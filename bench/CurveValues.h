// What both curve picture programs share: the curve's values read from the
// benchmark's binary file (x, y pairs of little-endian doubles, as gnuplot's
// and matplotlib's scripts read them too) and the picture size.
#pragma once

#include <algorithm>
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

// One column of the pairs (0: x, 1: y) as single precision, read through a small buffer: the
// file's doubles are never held whole. False when the file cannot be read or holds no whole pair.
inline bool ReadColumn(const std::string& path, int column, std::vector<float>& values) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t pairs = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long bytes = std::ftell(f);
    if (bytes > 0) pairs = size_t(bytes) / (2 * sizeof(double));
  }
  std::rewind(f);
  values.resize(pairs);
  std::vector<double> buffer(2 * 65536);
  size_t done = 0;
  while (done < pairs) {
    const size_t want = std::min<size_t>(pairs - done, buffer.size() / 2);
    if (std::fread(buffer.data(), 2 * sizeof(double), want, f) != want) break;
    for (size_t i = 0; i < want; ++i) values[done + i] = float(buffer[2 * i + column]);
    done += want;
  }
  std::fclose(f);
  values.resize(done);
  return done > 1;
}

}  // namespace curvebench
