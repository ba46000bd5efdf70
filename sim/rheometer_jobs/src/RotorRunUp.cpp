/*
 * Evaluates the run-up curve directly at the given time, so only the noise depends on earlier
 * calls.
 */
#include "sim/RotorRunUp.h"

#include <cmath>

namespace sim {

RotorRunUp::RotorRunUp(double inertia, double friction, double torque, double noise, uint32_t seed)
    : m_inertia(inertia), m_friction(friction), m_torque(torque), m_noise(noise), m_random(seed) {}

double RotorRunUp::Speed(double t) {
  double w = m_torque / m_friction * (1.0 - std::exp(-m_friction * t / m_inertia));
  if (m_noise > 0.0) {
    // A noise of 0.01 scatters the speed by 1 percent standard deviation.
    std::normal_distribution<double> n(0.0, m_noise);
    w *= 1.0 + n(m_random);
  }
  return w;
}

}  // namespace sim
