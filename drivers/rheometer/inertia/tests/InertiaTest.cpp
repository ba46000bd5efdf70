// Inertia measurement: the run against a simulated rotor run-up on a virtual
// clock, the fit's start values, the end of the run and the result hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "InertiaFit.h"
#include "InertiaRun.h"
#include "sim/RotorRunUp.h"

namespace {

// A rheometer whose rotor runs up as the simulator's rotor does; time is
// virtual and advances with the run's pauses.
class RotorDevice : public InertiaDevice {
 public:
  RotorDevice(double inertia, double friction, double noise = 0.0)
      : m_inertia(inertia), m_friction(friction), m_noise(noise) {}
  uint32_t state = 0;
  int32_t kind = -1;
  int32_t k3 = 5000;
  uint32_t module3 = 29;
  float stress = 1e4f, strain = 1.0f, instrumentInertia = 1e-6f;
  float appliedTorque = 0.0f;
  int readings = 0, motorStops = 0;
  std::function<bool(double t, float* w)> reading;  // overrides the rotor
  std::function<void(int reading)> afterReading;

  uint32_t State() const override { return state; }
  bool TakeStateBits(uint32_t bits) override {
    if (state & bits) return false;
    state |= bits;
    return true;
  }
  void ClearStateBits(uint32_t bits) override { state &= ~bits; }
  void SetOperationKind(int32_t k) override { kind = k; }
  int32_t MotorConstant3() const override { return k3; }
  uint32_t Module3Version() const override { return module3; }
  void SetAcquisition(bool) override {}
  bool SetOmega(float, uint8_t) override { return true; }
  bool SetTorque(float torque, uint8_t) override {
    appliedTorque = torque;
    m_rotor = std::make_unique<sim::RotorRunUp>(m_inertia, m_friction, torque, m_noise, 7);
    m_torqueAt = m_now;
    return true;
  }
  bool GetOmegaRaw(float* w) override {
    ++readings;
    double t = m_now - m_torqueAt;
    bool ok = reading ? reading(t, w) : (*w = static_cast<float>(m_rotor->Speed(t)), true);
    if (afterReading) afterReading(readings);
    return ok;
  }
  bool GetTime(float* s) override {
    *s = static_cast<float>(m_now - m_timeBase);
    return true;
  }
  bool ResetTime() override {
    m_timeBase = m_now;
    return true;
  }
  bool MotorStop() override { return ++motorStops > 0; }
  float StressFactor() const override { return stress; }
  float StrainFactor() const override { return strain; }
  float InstrumentInertia() const override { return instrumentInertia; }
  void Pause(DWORD ms) override { m_now += ms / 1000.0; }

 private:
  double m_inertia, m_friction, m_noise;
  std::unique_ptr<sim::RotorRunUp> m_rotor;
  double m_now = 100.0, m_timeBase = 0.0, m_torqueAt = 0.0;
};

constexpr double kJ = 1.36e-5;  // kg m^2
constexpr double kC = 1e-6;     // N m s/rad

}  // namespace

TEST(InertiaRun, RecoversInertiaAndFrictionOfTheRotor) {
  struct Case {
    double noise;
    double tolerance;  // relative
  };
  const Case cases[] = {{0.0, 1e-3}, {0.002, 0.02}};
  for (const Case& c : cases) {
    RotorDevice device(kJ, kC, c.noise);
    device.stress = 1.0f;  // a factor of 1 keeps the instrument inertia in the result
    InertiaRun run(device);
    ASSERT_TRUE(run.Execute()) << c.noise;
    // Torque = K3 x 30 x 1e-4 x 1e-6 for module-3 versions from 2.5 on.
    EXPECT_FLOAT_EQ(device.appliedTorque, 5000 * 30 * 1e-4f * 1e-6f);
    EXPECT_NEAR(run.Inertia(), kJ, kJ * c.tolerance) << c.noise;
    EXPECT_NEAR(run.Friction(), kC, kC * c.tolerance) << c.noise;
    EXPECT_LT(run.FitPoints(), InertiaRun::kMaxPoints);
    EXPECT_EQ(device.motorStops, 1);
    EXPECT_EQ(device.state, 0u);
    EXPECT_EQ(device.kind, 0);

    std::vector<float> x(4), y(4);
    ASSERT_TRUE(run.GetCurve(4, x.data(), y.data()));
    EXPECT_FLOAT_EQ(x[3], device.appliedTorque);
    EXPECT_FLOAT_EQ(y[3], run.Inertia() * x[3] + run.Friction());

    const float expected = run.Inertia();
    float inertia = 0, chisq = -1;
    ASSERT_TRUE(run.GetResult(&inertia, &chisq));
    EXPECT_FLOAT_EQ(inertia, expected);
    EXPECT_FLOAT_EQ(chisq, run.ChiSquare());
    EXPECT_FALSE(run.GetResult(&inertia, &chisq));  // taken once
  }
}

TEST(InertiaRun, InstrumentInertiaAndSmallInstruments) {
  RotorDevice device(kJ, kC);
  device.module3 = 24;  // torque factor 1e-5 below version 2.5
  device.strain = 2.0f;
  InertiaRun run(device);
  ASSERT_TRUE(run.Execute());
  EXPECT_FLOAT_EQ(device.appliedTorque, 5000 * 30 * 1e-5f * 1e-6f);
  EXPECT_NEAR(run.Inertia(), kJ - 1e-6, kJ * 1e-3);  // both factors differ from 1: subtracted
}

TEST(InertiaRun, EndsOnSteadySpeedBreakOrSecondStart) {
  // Already at steady speed: the seventh point ends the run, six enter the fit.
  RotorDevice steady(kJ, kC);
  steady.reading = [](double, float* w) {
    *w = 12.0f;
    return true;
  };
  InertiaRun run(steady);
  run.Execute();
  EXPECT_EQ(steady.readings, 7);
  EXPECT_EQ(run.FitPoints(), 6);

  // No steady speed within 1000 points: all of them enter the fit.
  RotorDevice rising(kJ, kC);
  rising.reading = [](double t, float* w) {
    *w = static_cast<float>(0.5 * t);
    return true;
  };
  InertiaRun endless(rising);
  endless.Execute();
  EXPECT_EQ(rising.readings, InertiaRun::kMaxPoints);
  EXPECT_EQ(endless.FitPoints(), InertiaRun::kMaxPoints);

  // A break from the host ends the run without a result.
  RotorDevice broken(kJ, kC);
  broken.afterReading = [&](int n) {
    if (n == 20) broken.state |= InertiaRun::kBreak;
  };
  InertiaRun stopped(broken);
  EXPECT_FALSE(stopped.Execute());
  EXPECT_EQ(broken.readings, 20);
  EXPECT_EQ(broken.motorStops, 1);
  EXPECT_EQ(broken.state, 0u);  // run and break bits cleared
  float inertia = 0, chisq = 0;
  EXPECT_FALSE(stopped.GetResult(&inertia, &chisq));

  // A run (or ramp) already active: refused at once.
  RotorDevice busy(kJ, kC);
  busy.state = InertiaRun::kRunActive;
  InertiaRun second(busy);
  EXPECT_FALSE(second.Execute());
  EXPECT_EQ(busy.readings, 0);
  EXPECT_EQ(busy.state, InertiaRun::kRunActive);

  // Progress: the latest point once as new, then again as old; none outside a run.
  RotorDevice watched(kJ, kC);
  InertiaRun progress(watched);
  float t = 0, w = 0;
  uint8_t isNew = 9;
  EXPECT_FALSE(progress.TakeProgress(&t, &w, &isNew));
  watched.afterReading = [&](int n) {
    if (n != 3) return;
    // Called before the third point is stored: the second is the latest.
    float t1 = 0, w1 = 0;
    uint8_t new1 = 0, new2 = 1;
    ASSERT_TRUE(progress.TakeProgress(&t1, &w1, &new1));
    EXPECT_EQ(new1, 1);
    EXPECT_FLOAT_EQ(t1, 0.25f);
    ASSERT_TRUE(progress.TakeProgress(&t1, &w1, &new2));
    EXPECT_EQ(new2, 0);
    watched.state |= InertiaRun::kBreak;
  };
  progress.Execute();
}

TEST(InertiaFit, StartRateIsAReciprocalTime) {
  // time 0, 0.25, 0.5, ...; the first reading is already above 63 % of the
  // end speed (a rotor read late), so the time of sample (N-1)/4 serves.
  std::vector<float> time, fast, slow;
  for (int i = 0; i < 9; ++i) {
    time.push_back(0.25f * i);
    fast.push_back(static_cast<float>(10.0 * (1.0 - std::exp(-8.0 * (time.back() + 0.2)))));
    slow.push_back(static_cast<float>(10.0 * (1.0 - std::exp(-1.0 * time.back()))));
  }
  inertia::StartValues f = inertia::FitStartValues(time.data(), fast.data(), 9);
  EXPECT_EQ(f.i63, 2);
  EXPECT_DOUBLE_EQ(f.b, 1.0 / 0.5);  // not 0.5, which is a time
  EXPECT_FLOAT_EQ(static_cast<float>(f.a), fast[8]);

  inertia::StartValues s = inertia::FitStartValues(time.data(), slow.data(), 9);
  EXPECT_EQ(s.i63, 4);  // 10 (1 - exp(-1)) = 6.3 is the first above 0.63 x 8.65
  EXPECT_DOUBLE_EQ(s.b, 1.0 / 1.0);

  // From the mended start value the fit finds the rate and end speed.
  std::vector<float> t2, w2;
  for (int i = 0; i < 40; ++i) {
    t2.push_back(0.05f * i);
    w2.push_back(static_cast<float>(10.0 * (1.0 - std::exp(-3.0 * t2.back()))));
  }
  w2[0] = 7.0f;  // a late first reading above 63 %
  inertia::FitResult r = inertia::FitRunUp(t2.data(), w2.data(), 40);
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.a, 10.0, 0.2);
  EXPECT_NEAR(r.b, 3.0, 0.15);
}
