// Simulated oven temperature controller (model VEK) on the partner end of a
// virtual serial pair, or fed directly by a host's master device (Process).
//
// Thermal model: with regulation on, the sample temperature T moves toward
// the set point S with a time constant tau, dT/dt = (S - T) / tau, the rate
// limited by the configuration's heating and cooling limits; with regulation
// off it drifts back to the ambient temperature with tau x 4. The tank sensor
// reads the coolant: liquid nitrogen (-196 degC) in configurations 1
// Nitrogene and 2 Mixture, the room otherwise. Radiation and convection
// sensors lag the sample slightly.
// Linear ramps run in the controller: the set point moves from start to end
// over the duration once "C RS" started the selected segment.
//
// Commands arrive in degrees Celsius; a '~' prefix (master mode) is dropped.
// Errors: "F104" a ramp start or selection while a ramp runs, "F105" unknown
// command, "F112" set point out of range (or, when so configured, a stop of
// a regulation that does not run), "F113" a command that needs a
// selected ramp, "F114" bad table index, "F115" bad number. Device errors can
// also be injected for commands with a prefix, and replies lost on the line.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "sim/SerialSimulator.h"

namespace sim {

constexpr double kLiquidNitrogenCelsius = -196.0;

struct OvenConfig {
  std::string typeReply = "TP:VEK 4.2";
  std::string versionReply = "OK:2.10.3-1";
  double ambientCelsius = 25.0;
  double timeConstant = 2.0;  // s
  // Rate limits (K/s) by configuration 0 Air, 1 Nitrogene, 2 Mixture.
  double heatLimit[3] = {20.0, 20.0, 20.0};
  double coolLimit[3] = {5.0, 15.0, 10.0};
  // Controllers that refuse a stop of a regulation that does not run ("F112").
  bool refuseIdleStop = false;
};

struct OvenTable {
  double temps[20] = {};
  double offsets[20] = {};
  int count = 0;  // entries before the end marker
  bool ended = false;
};

struct OvenRamp {
  double start = 0, end = 0, duration = 0;
  bool set = false;
};

class OvenSimulator : public SerialSimulator {
 public:
  // `device` as CreateFileA takes it; an empty device serves only Process().
  explicit OvenSimulator(std::string device, OvenConfig config = {});
  ~OvenSimulator() override;

  // One command (without CR) as the controller answers it.
  std::string Process(const std::string& command);

  // State for tests.
  double SampleCelsius();
  double SetPointCelsius();
  bool Regulating();
  bool RampRunning();
  int Configuration();
  double SwitchHeating();
  double SwitchCooling();
  double AlarmLow();
  double AlarmHigh();
  OvenTable Table(int number);
  OvenRamp Ramp(int index);
  void SetSampleCelsius(double t);
  // Replies "F<number>" to the next `count` commands starting with `prefix`.
  void InjectDeviceError(const std::string& prefix, int number, int count = 1);
  // The next `count` commands starting with `prefix` (-1: every one) are
  // carried out, and their reply is lost on the line.
  void LoseReplies(const std::string& prefix, int count = 1);
  // Each reply waits as long as command and reply take on the wire at `baud`.
  void SetLineBaud(int baud) { m_lineBaud = baud; }
  long long LineBytes();

 protected:
  std::optional<std::string> Answer(const std::string& command) override;

 private:
  std::string Reply(const std::string& command);
  void Advance();
  double Target() const;
  double CoolantCelsius() const;

  std::mutex m_lock;
  OvenConfig m_cfg;
  LARGE_INTEGER m_last{};
  double m_sample;
  double m_setPoint;
  bool m_regulating = false;
  int m_configuration = 0;
  double m_switchHeating = 20.0, m_switchCooling = 30.0;
  double m_alarmLow = -150.0, m_alarmHigh = 600.0;
  OvenTable m_tables[2];
  OvenRamp m_ramps[20];
  int m_selectedRamp = -1;
  bool m_rampRunning = false;
  double m_rampElapsed = 0.0;
  std::string m_errorPrefix;
  int m_errorNumber = 0;
  int m_errorCount = 0;
  std::string m_lostPrefix;
  int m_lostCount = 0;
  int m_lineBaud = 0;
  long long m_lineBytes = 0;
};

}  // namespace sim
