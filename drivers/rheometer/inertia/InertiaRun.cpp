/*
 * Runs the rotor up under a constant torque and turns the fitted curve into friction and inertia.
 * Execute claims the run through a state bit, samples until the speed levels off, the point limit
 * is reached or a break comes, then stops the motor and fits. It publishes the latest point for
 * TakeProgress as it goes, and leaves the results in members that GetResult and GetCurve read.
 */
#include "InertiaRun.h"

#include <cmath>
#include <vector>

#include "InertiaFit.h"

namespace {
constexpr double kCutOffSlope = 1e-4;  // rad/s^2
constexpr DWORD kSampleInterval = 250;
}  // namespace

bool InertiaRun::Execute() {
  // The claim fails without touching the device when a run is already active.
  if (!m_device.TakeStateBits(kRunActive)) return false;
  m_device.SetOperationKind(2);

  // For a motor constant of 1000 and version 30 the torque is 1000 x 30 x 1e-4 x 1e-6 = 3e-6;
  // below version 25 it is a tenth of that.
  double s = m_device.Module3Version() < 25 ? 1e-5 : 1e-4;
  float torque = static_cast<float>(m_device.MotorConstant3() * 30.0 * s * 1e-6);
  m_torqueLow = m_torqueHigh = torque;
  m_friction = m_inertia = m_chisq = 0.0f;
  m_fitPoints = 0;

  m_device.SetAcquisition(false);
  m_device.SetOmega(0.0f, 1);
  m_device.Pause(2000);
  m_device.ResetTime();
  m_device.SetTorque(torque, 1);

  std::vector<float> time(kMaxPoints), speed(kMaxPoints);
  int end = kMaxPoints;
  bool broken = false;
  float t0 = 0.0f;
  for (int n = 0; n < kMaxPoints; ++n) {
    float w = 0.0f, t = 0.0f;
    if (!m_device.GetOmegaRaw(&w)) w = 0.0f;  // a failed reading enters as 0
    m_device.GetTime(&t);
    if (n == 0) t0 = t;
    speed[n] = w;
    time[n] = t - t0;
    m_progressTime = time[n];
    m_progressSpeed = speed[n];
    m_progressNew = 1;

    // Starts far above the cut-off, so the run cannot end before a slope has been computed.
    double slope = 100000.0;
    if (n > 5) {
      // Least-squares slope over the last 20 samples at most: n = 6 uses samples 0 to 6, n = 30
      // uses 11 to 30.
      int lo = n >= 19 ? n - 19 : 0;
      int m = n - lo + 1;
      double st = 0, stt = 0, sw = 0, stw = 0;
      for (int i = lo; i <= n; ++i) {
        st += time[i];
        stt += double(time[i]) * time[i];
        sw += speed[i];
        stw += double(time[i]) * speed[i];
      }
      double d = st * st - m * stt;
      if (std::fabs(d) > 0.0) slope = (st * sw - m * stw) / d;
    }
    if (std::fabs(slope) < kCutOffSlope) {
      // Sample n itself stays out of the fit.
      end = n;
      break;
    }
    if (m_device.State() & (kBreak | kShutDown)) {
      broken = true;
      break;
    }
    m_device.Pause(kSampleInterval);
  }
  m_device.MotorStop();
  m_device.SetAcquisition(true);

  bool computed = false;
  if (!broken && end >= 2) {
    inertia::FitResult fit = inertia::FitRunUp(time.data(), speed.data(), end);
    if (fit.ok) {
      m_fitPoints = end;
      // From A = M / c and B = c / J: c = M / A, then J = c / B.
      m_friction = static_cast<float>(torque / fit.a);
      m_inertia = static_cast<float>(m_friction / fit.b);
      m_chisq = static_cast<float>(fit.chisq);
      if (m_device.StressFactor() != 1.0f && m_device.StrainFactor() != 1.0f)
        m_inertia -= m_device.InstrumentInertia();
      computed = true;
    }
  }
  // A broken run passes here too, so the claim is released; the shut-down bit is left set.
  m_device.ClearStateBits(kRunActive | kBreak);
  m_device.SetOperationKind(0);
  return computed;
}

bool InertiaRun::GetResult(float* inertia, float* chisq) {
  // Zero inertia means no result, so a result is handed out once.
  if (m_inertia == 0.0f) return false;
  if (inertia) *inertia = m_inertia;
  if (chisq) *chisq = m_chisq;
  m_inertia = 0.0f;
  return true;
}

bool InertiaRun::GetCurve(int32_t n, float* x, float* y) const {
  if (n < 0 || (n > 0 && (!x || !y))) return false;
  for (int32_t i = 0; i < n; ++i) {
    x[i] = m_torqueLow + (m_torqueHigh - m_torqueLow) / n * i;
    y[i] = m_inertia * x[i] + m_friction;
  }
  return true;
}

bool InertiaRun::TakeProgress(float* time, float* speed, uint8_t* isNew) {
  if (!(m_device.State() & kRunActive)) return false;
  *time = m_progressTime;
  *speed = m_progressSpeed;
  *isNew = m_progressNew;
  m_progressNew = 0;
  return true;
}
