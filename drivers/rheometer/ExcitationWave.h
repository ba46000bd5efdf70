// The excitation table of the last oscillation set-up: one period of torque
// values on the sample. A set-up replaces it whole; the poll and the host
// copy it whole. Each takes a short hold of its own, so that a copy never
// waits for the line (a set-up's upload, a block read-back) and never sees
// half of one wave and half of another.
#pragma once

#include <mutex>
#include <vector>

namespace rheo {

class ExcitationWave {
 public:
  void Replace(std::vector<float> values) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_values.swap(values);
  }
  void Clear() { Replace({}); }
  std::vector<float> Copy() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_values;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<float> m_values;
};

}  // namespace rheo
