// Fit of a rotor run-up, speed(t) = A (1 - exp(-B t)), by Levenberg-Marquardt
// least squares (all weights 1, both parameters free). For a rotor of inertia
// J and viscous friction c under torque M: A = M / c and B = c / J.
#pragma once

namespace inertia {

struct StartValues {
  double a = 0.0;  // the end speed
  double b = 0.0;  // 1 / (time to reach 63 % of the end speed)
  int i63 = 0;     // index of the sample used for b
};

// Start values from the samples 0..n-1. B is the reciprocal of the time at
// which the speed first reaches 0.63 x the end speed; when that time is 0
// (the first sample is already that fast) the time of sample (n - 1) / 4 is
// used instead, again as its reciprocal.
StartValues FitStartValues(const float* time, const float* speed, int n);

struct FitResult {
  bool ok = false;
  double a = 0.0, b = 0.0;
  double chisq = 0.0;
  int calls = 0;  // iteration calls after the initialising one
};

FitResult FitRunUp(const float* time, const float* speed, int n);

}  // namespace inertia
