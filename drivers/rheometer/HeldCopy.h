// A value that one step of the driver replaces whole and that readers copy
// whole, each under a short hold of its own: a copy never waits for the line
// (an upload, a block read-back) and never sees half of one value and half of
// another. The excitation wave of the last oscillation set-up and the mode
// with its set values as the last step left them are kept this way.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace rheo {

template <class T>
class HeldCopy {
 public:
  void Replace(T value) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::swap(m_value, value);
  }
  T Copy() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_value;
  }

 private:
  mutable std::mutex m_lock;
  T m_value{};
};

// The excitation table of the last oscillation set-up: one period of torque
// values on the sample.
using ExcitationWave = HeldCopy<std::vector<float>>;

// The control mode (the state word's control nibble) and the torque set value as
// the last step under TvlCommunic left them.
struct HeldMode {
  uint32_t mode = 0;
  float torqueSetPoint = 0.0f;
};

}  // namespace rheo
