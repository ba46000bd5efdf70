// Simulated rheometer on the partner end of a virtual serial pair.
//
// Physics (simple but real, so a test can predict what the driver reports):
// - Rotor with moment of inertia J in a Newtonian sample: the sample resists
//   with torque b * omega (b = sample viscosity times geometry, N m s/rad).
//   Controlled stress: J domega/dt = M - b omega. Controlled rate: the motor
//   pulls omega to the set speed with a time constant of 50 ms; the torque
//   reading is b omega + J domega/dt.
// - Angle counter: 10^6 pulses per revolution; a reading gives the count
//   within the turn (6 digits), the turn digit (whole turns mod 10) and the
//   sign of the position ('R' or 'L'); its time ("R WZ", 10 ms steps) is that
//   of the last reading. The rotor starts at 0; a test can park it anywhere.
// - Oscillation: the torque amplitude comes from the uploaded quarter-period
//   current words; a viscoelastic sample with storage and loss moduli G', G''
//   answers with the angle amplitude M A / (S |G*|) (A stress factor, S strain
//   factor of the mounted sensor) and the phase lag delta = atan(G''/G'); the
//   instrument adds the amplitude droop and phase lag of its electronics (the
//   model's correction tables). Blocks of one period are streamed as angle
//   lines.
// - Lift: gap moving at a set speed to maximum distance, contact or the set
//   gap; status characters as the lift controller reports them.
// - Bearing friction: with motor constant K3 set, the torque reading in
//   controlled rate includes K3 x f x omega (f as the driver's correction).
// - Readings carry Gaussian noise of the stated relative size.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "sim/SerialSimulator.h"

namespace sim {

enum class RheometerModel { Mv61, Mv65, Mv30 };

struct RheometerConfig {
  RheometerModel model = RheometerModel::Mv61;
  // Version texts (the number after the blank, times 10, is the version).
  std::string version1, version2, version3;
  int32_t K[10] = {};        // motor constants K1..K9 (index = number)
  double inertia = 1.36e-5;  // rotor, kg m^2
  double viscous = 1e-4;     // sample torque per speed, N m s/rad
  double noise = 0.002;      // relative noise of torque and speed readings
  double pt100Celsius = 25.0;
  double motorCelsius = 30.0;
  bool pt100 = true;
  // Oscillation sample and sensor.
  double storageModulus = 1000.0;  // G', Pa
  double lossModulus = 500.0;      // G'', Pa
  double stressFactor = 1e4;       // A: stress = torque * A
  double strainFactor = 1.0;       // S: strain = angle * S
  // Lift.
  double maxGap = 20.0;     // mm at maximum distance
  double liftSpeed = 10.0;  // mm/s
  // The lift sets bit 4 of its fourth status character while it rests (the
  // driver then reads the gap with every status read).
  bool liftRestBit = false;
};

// A configuration per model with versions and constants that its driver accepts.
RheometerConfig DefaultConfig(RheometerModel model);

class RheometerSimulator : public SerialSimulator {
 public:
  RheometerSimulator(std::string device, RheometerConfig config);
  ~RheometerSimulator() override;

  // Writes the calibration file the 5 Ncm and third models read (name from
  // K6 and K7) into `folder` (with trailing backslash); returns its path.
  std::string WriteCalibrationFile(const std::string& folder, int points = 25) const;
  // The table's forward conversion (torque in N m to current word).
  double TorqueToCurrent(double torque) const;
  double CurrentToTorque(double current) const;

  // State for tests.
  double Speed();          // rad/s now
  double AppliedTorque();  // N m (controlled stress or oscillation amplitude)
  // The mode the instrument is in: 'S' controlled stress, 'R' controlled rate,
  // 0 stopped; and the speed set for controlled rate (rad/s).
  char ControlMode();
  bool Oscillating();
  double SetSpeed();
  double Gap();
  double OscFrequency();
  double OscTorqueAmplitude();  // torque on the sample
  void SetViscous(double b);
  // Brings the rotor to rest at `angle` (rad from where the counter reads 0),
  // as a flow curve may leave it anywhere.
  void ParkRotor(double angle);
  double RotorAngle();
  void SetModuli(double storage, double loss);
  // The lift reports an abort (status character 5 in its low bits).
  void SetLiftAbort(bool on);
  // Brings the lift to rest at `gap` (mm), out of its measuring position.
  void ParkLift(double gap);
  // Replies "F<number>" to the next `count` commands starting with `prefix`
  // (refused: not carried out), once `skip` such commands have passed.
  void InjectDeviceError(const std::string& prefix, int number, int count = 1, int skip = 0);
  // Holds back the answer to every command starting with `prefix` by the
  // delays in turn (ms, cycling; empty ends it), as a busy instrument that
  // takes its reading only when it answers: readings of a fast rotor then
  // lie turns apart.
  void HoldBackReplies(const std::string& prefix, std::vector<DWORD> delays);
  // Answers held back so far (counted when the hold begins).
  int HeldReplies();
  // Holds the answer to the next command starting with `prefix` until
  // OpenGate (at most 10 s): the driver waits in that exchange while a test
  // does what it needs to at that moment. `skip`: so many such commands pass
  // first; `after`: only commands after one starting with `after` count.
  void GateNext(const std::string& prefix, int skip = 0, const std::string& after = "");
  // Waits until that command has arrived at the gate; false on time-out.
  bool WaitAtGate(DWORD timeoutMs);
  void OpenGate();
  // Carries out the next command starting with `prefix` and the `count` - 1
  // commands after it, but loses their replies: the driver's wait for each
  // runs out. `skip` and `after` as for GateNext.
  void LoseReplies(const std::string& prefix, int skip = 0, const std::string& after = "",
                   int count = 1);
  // Replies lost so far.
  int LostReplies();
  // The points of the oscillation table the instrument holds (four for each
  // value uploaded since "W OT 000000").
  int OscTablePoints();
  // Time lapse of a long run: before each "R WK" answer the rotor turns on
  // by `radians` more than its speed takes it (keep it below five turns, as
  // far as the counter's reply can be followed); 0 ends it.
  void LapseOnAngleReadings(double radians);
  // The true rotor angle (rad) of every "R WK" answer so far, in order.
  std::vector<double> AngleReadings();
  int OscStarts();
  // Emulates the line speed: each reply ends as long after the command's
  // first byte as the command and the reply would take on the wire at
  // `baud` (10 bits a character);
  // 0 answers at once (a pseudo-terminal carries bytes at any speed).
  void SetLineBaud(int baud) { m_lineBaud = baud; }
  // Bytes that crossed the line (commands with CR, replies with CR LF).
  long long LineBytes();

 protected:
  std::optional<std::string> Answer(const std::string& command) override;

 private:
  std::optional<std::string> Reply(const std::string& command);
  void Advance();
  std::string SpeedReply();
  std::string AngleReply(double angle);
  std::string LiftStatusReply();
  std::string AnalogReply();
  std::string BlockReply();
  double Noise(double value);
  double Frequency() const;
  double TorqueAmplitude() const;
  double AmplitudeDroop(double f) const;
  double PhaseLagDegrees(double f) const;

  std::mutex m_lock;
  RheometerConfig m_cfg;
  std::mt19937 m_random{12345};
  // Rotation.
  char m_mode = 0;  // 0 stopped, 'S' stress, 'R' rate
  double m_torque = 0.0;
  char m_torqueDirection = 'R';
  double m_omega = 0.0;
  double m_alpha = 0.0;
  double m_targetOmega = 0.0;
  double m_angle = 0.0;
  LARGE_INTEGER m_last{};
  double m_angleStart = 0.0;      // seconds of the angle measurement start
  double m_angleReadTime = -1.0;  // seconds of the last angle reading since then
  std::string m_channel = "MM";
  // Oscillation.
  int m_divider = 1;
  double m_interval = 0.0;  // seconds per sample before the divider
  bool m_oldInterval = false;
  std::vector<int> m_table;
  bool m_oscillating = false;
  double m_oscStart = 0.0;
  double m_blockStart = -1.0;
  int m_blockFirstIndex = 0;
  int m_oscStarts = 0;
  // Lift.
  double m_gap = 5.0;
  double m_liftTarget = 5.0;
  double m_setGap = 1.0;
  int m_liftMove = 0;  // 0 none, 1 max distance, 2 contact, 3 set gap
  bool m_inPosition = false;
  bool m_liftAbort = false;
  int m_liftLevel = 2;
  double m_switchPos = 1.0;
  std::atomic<int> m_lineBaud{0};
  long long m_lineBytes = 0;
  // Device errors.
  std::string m_errorPrefix;
  int m_errorNumber = 0;
  int m_errorCount = 0;
  int m_errorSkip = 0;
  // Held-back answers.
  std::string m_holdPrefix;
  std::vector<DWORD> m_holdDelays;
  size_t m_holdNext = 0;
  int m_held = 0;
  // The gate: the prefix it waits for, a command held at it.
  std::string m_gatePrefix;
  int m_gateSkip = 0;
  std::string m_gateAfter;  // still to come before the gate counts
  bool m_atGate = false;
  std::condition_variable m_gateChanged;
  // Lost replies: the prefix the first waits for, and how many are still to go.
  std::string m_losePrefix;
  int m_loseSkip = 0;
  std::string m_loseAfter;
  int m_loseLeft = 0;
  bool m_losing = false;
  int m_lost = 0;
  std::vector<double> m_angleReadings;
  double m_lapse = 0.0;
};

}  // namespace sim
