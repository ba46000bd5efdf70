// The inertia measurement of the rheometer: a small constant torque on the
// free rotor, the speed sampled every 250 ms until it no longer rises, and
// the run-up fitted for inertia and viscous friction. The device class owns
// one InertiaRun and implements InertiaDevice for it.
#pragma once

#include <windows.h>

#include <cstdint>

class InertiaDevice {
 public:
  virtual ~InertiaDevice() = default;
  virtual uint32_t State() const = 0;
  // Sets the bits in one step; false (nothing set) when any of them is set.
  virtual bool TakeStateBits(uint32_t bits) = 0;
  virtual void ClearStateBits(uint32_t bits) = 0;
  // 2 during the run, 0 after (1 is a ramp).
  virtual void SetOperationKind(int32_t kind) = 0;
  virtual int32_t MotorConstant3() const = 0;
  virtual uint32_t Module3Version() const = 0;  // version x 10
  virtual void SetAcquisition(bool on) = 0;
  virtual bool SetOmega(float speed, uint8_t resetFlag) = 0;
  virtual bool SetTorque(float torque, uint8_t resetFlag) = 0;
  // Speed without the set-direction filter.
  virtual bool GetOmegaRaw(float* speed) = 0;
  virtual bool GetTime(float* seconds) = 0;
  virtual bool ResetTime() = 0;
  virtual bool MotorStop() = 0;
  virtual float StressFactor() const = 0;
  virtual float StrainFactor() const = 0;
  virtual float InstrumentInertia() const = 0;
  virtual void Pause(DWORD ms) { Sleep(ms); }
};

class InertiaRun {
 public:
  static constexpr int kMaxPoints = 1000;
  static constexpr uint32_t kRunActive = 0x20000000;
  static constexpr uint32_t kBreak = 0x08000000;
  static constexpr uint32_t kShutDown = 0x80000000;

  explicit InertiaRun(InertiaDevice& device) : m_device(device) {}

  // DevExecuteInertia: true when a result was computed.
  bool Execute();
  // DevGetInertiaResult: the result once (inertia kg m^2, chi-square).
  bool GetResult(float* inertia, float* chisq);
  // DevGetInertiaCurve: n points of the straight line torque -> inertia x torque + friction.
  bool GetCurve(int32_t n, float* x, float* y) const;
  // DevGetValue id 9 during the run: the latest point; clears its new flag.
  bool TakeProgress(float* time, float* speed, uint8_t* isNew);

  // Results of the last run.
  float Torque() const { return m_torqueLow; }
  float Friction() const { return m_friction; }
  float Inertia() const { return m_inertia; }
  float ChiSquare() const { return m_chisq; }
  // Points that entered the fit (N).
  int FitPoints() const { return m_fitPoints; }

 private:
  InertiaDevice& m_device;
  float m_torqueLow = 0.0f, m_torqueHigh = 0.0f;
  float m_friction = 0.0f, m_inertia = 0.0f, m_chisq = 0.0f;
  float m_progressTime = 0.0f, m_progressSpeed = 0.0f;
  uint8_t m_progressNew = 0;
  int m_fitPoints = 0;
};
