// What both curve picture programs share: the curve's values read from the
// benchmark's binary file (x, y pairs of little-endian doubles, as gnuplot's
// and matplotlib's scripts read them too) and the picture size.
#pragma once

#include <rw/pages.h>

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

// The file's pairs through a small buffer, never held whole: begin(count) once with the number of
// pairs the file holds, then take(pairs, n, at) for each piece. The number of pairs read; 0 when
// the file cannot be opened.
template <class Begin, class Take>
size_t ReadPairs(const std::string& path, Begin begin, Take take) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  size_t pairs = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long bytes = std::ftell(f);
    if (bytes > 0) pairs = size_t(bytes) / (2 * sizeof(double));
  }
  std::rewind(f);
  begin(pairs);
  std::vector<double> buffer(2 * 65536);
  size_t done = 0;
  while (done < pairs) {
    const size_t want = std::min<size_t>(pairs - done, buffer.size() / 2);
    if (std::fread(buffer.data(), 2 * sizeof(double), want, f) != want) break;
    take(buffer.data(), want, done);
    done += want;
  }
  std::fclose(f);
  return done;
}

// The pairs split into x and y; false when the file cannot be read or holds no whole pair.
inline bool ReadValues(const std::string& path, Values& v) {
  const size_t n = ReadPairs(
      path,
      [&](size_t count) {
        v.x.resize(count);
        v.y.resize(count);
      },
      [&](const double* pairs, size_t count, size_t at) {
        for (size_t i = 0; i < count; ++i) {
          v.x[at + i] = pairs[2 * i];
          v.y[at + i] = pairs[2 * i + 1];
        }
      });
  v.x.resize(n);
  v.y.resize(n);
  return n > 1;
}

// One column of the pairs (0: x, 1: y) as single precision; false when the file cannot be read or
// holds no whole pair.
inline bool ReadColumn(const std::string& path, int column, std::vector<float>& values) {
  const size_t n = ReadPairs(
      path,
      [&](size_t count) {
        values.reserve(count);
        RWSupplyPages(values.data(), count * sizeof(float));
        values.resize(count);
      },
      [&](const double* pairs, size_t count, size_t at) {
        for (size_t i = 0; i < count; ++i) values[at + i] = float(pairs[2 * i + column]);
      });
  values.resize(n);
  return n > 1;
}

}  // namespace curvebench
