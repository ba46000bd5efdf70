// Run-up of a free rotor with moment of inertia J and viscous friction c
// under a constant torque M: J dw/dt = M - c w, so
//     w(t) = (M / c) (1 - exp(-c t / J)).
// Used where a test needs the speed samples of an inertia measurement.
#pragma once

#include <cstdint>
#include <random>

namespace sim {

class RotorRunUp {
 public:
  RotorRunUp(double inertia, double friction, double torque, double noise = 0.0, uint32_t seed = 1);

  // Speed in rad/s at t seconds after the torque was applied, with the
  // configured relative noise.
  double Speed(double t);
  double EndSpeed() const { return m_torque / m_friction; }
  double TimeConstant() const { return m_inertia / m_friction; }

 private:
  double m_inertia, m_friction, m_torque, m_noise;
  std::mt19937 m_random;
};

}  // namespace sim
