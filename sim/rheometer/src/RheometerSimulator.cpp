/*
 * Answers a rheometer's text commands from closed-form physics that is brought up to date on
 * demand. Each command enters through Answer, which may hold it at a gate, mark its reply as lost
 * or delay it, and then calls Reply; that locks, runs Advance, checks for an injected error and
 * compares the command with the known ones. An oscillation is set up by "W OI" and "W OT" words,
 * started by "W OS", marked by "W OM 01" and read as a block by "R WB". Test methods share the
 * state through m_lock, which the private helpers expect to be held already.
 */
#include "sim/RheometerSimulator.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
// One pulse is a millionth of a turn, so a radian holds about 159155 pulses.
constexpr double kPulsesPerRadian = 1.0 / (2.0 * kPi * 1e-6);
constexpr double kMotorTimeConstant = 0.05;

// Frequencies in Hz, shared by the four tables below: entries belong together by index, and Table
// needs them ascending.
const double kFrequencies[30] = {0.0001, 0.00021, 0.00046, 0.00147, 0.00316, 0.00681, 0.01,  0.0147,
                                 0.0215, 0.0316,  0.0464,  0.0681,  0.1,     0.147,   0.215, 0.316,
                                 0.464,  0.681,   1.0,     1.47,    2.15,    3.16,    4.64,  6.81,
                                 10.0,   14.7,    24.4,    44.2,    75.0,    100.0};
// Amplitude loss in percent; the tables ending in 1 serve Mv61 and Mv30, those ending in 5 serve
// Mv65.
const double kDroop1[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0,   0,    0,    0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0.5, 1.8, 4.3, 7.8, 13.6, 23.9, 0};
const double kDroop5[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0,    0,   0,   0,    0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0.1, 0.32, 1.4, 5.5, 17.2, 0};
// Phase lag in degrees.
const double kLag1[30] = {0,   0,   0,   0,   0,   0,    0,    0,    0,    0,
                          0,   0,   0,   0,   0,   0,    0.3,  0.8,  1.3,  1.8,
                          2.6, 3.3, 4.2, 5.2, 7.7, 11.1, 19.5, 32.4, 49.6, 0};
const double kLag5[30] = {0, 0,   0,   0, 0,   0,   0,   0,   0,   0,   0,   0,    0,    0,    0,
                          0, 0.3, 0.8, 0, 0.1, 0.5, 1.4, 1.9, 3.1, 5.3, 9.5, 18.0, 30.1, 46.6, 0};

// Interpolates linearly between neighbours: kDroop1 at 12.35 Hz lies midway between 10 and 14.7 Hz
// and gives (1.8 + 4.3) / 2 = 3.05. Below the first frequency the result is 0, from the last one
// on it is the last entry.
double Table(const double* y, double f) {
  if (f < kFrequencies[0]) return 0.0;
  for (int i = 1; i < 30; ++i)
    if (f < kFrequencies[i])
      return y[i - 1] + (y[i] - y[i - 1]) / (kFrequencies[i] - kFrequencies[i - 1]) *
                            (f - kFrequencies[i - 1]);
  return y[29];
}

double Seconds(const LARGE_INTEGER& t) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Same clock and origin as m_last and m_angleStart, so these times can be subtracted from each
// other.
double NowSeconds() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return Seconds(t);
}

// Searching backwards from position 0 can match only at the beginning; an empty prefix matches
// every command.
bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

RheometerConfig DefaultConfig(RheometerModel model) {
  RheometerConfig c;
  c.model = model;
  c.version2 = "RV2 1.0-00";
  // K1 and K2 are scale and exponent of the current conversion. K5 and inertia state the same
  // quantity and must be changed together: 1360 stands for 1.36e-5 kg m^2.
  switch (model) {
    case RheometerModel::Mv61:
      c.version1 = "RV1 2.5-01";
      c.version3 = "RV3 2.8-01";
      c.K[1] = 900000;
      c.K[2] = 50000;  // current = sqrt(x) * K1 / 1000, x in micronewton metres
      c.K[5] = 1360;   // 1.36e-5 kg m^2
      c.inertia = 1.36e-5;
      break;
    case RheometerModel::Mv65:
      c.version1 = "RV1 3.0-01";
      c.version3 = "RV3 3.5-01";
      c.K[1] = 90000;
      c.K[2] = 5000;  // current = x^0.5 * K1 / 100
      c.K[5] = 1060;
      // K6 and K7 make up the calibration file's name, here "00120345.CAL".
      c.K[6] = 12;
      c.K[7] = 345;
      c.inertia = 1.06e-5;
      break;
    case RheometerModel::Mv30:
      c.version1 = "RV1 3.0-01";
      c.version3 = "RV3 7.5-01";
      c.K[1] = 90000;
      c.K[2] = 5000;
      c.K[5] = 1060;
      c.K[6] = 30;
      c.K[7] = 7;
      c.inertia = 1.06e-5;
      break;
  }
  return c;
}

RheometerSimulator::RheometerSimulator(std::string device, RheometerConfig config)
    : SerialSimulator(std::move(device), "\r\n"), m_cfg(config) {
  QueryPerformanceCounter(&m_last);
  // Angle times count from construction until "W WI" or "W WN" sets a new start.
  m_angleStart = Seconds(m_last);
}

// Must stop before the members go, since Answer uses them and is overridden in this class.
RheometerSimulator::~RheometerSimulator() { Stop(); }

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

double RheometerSimulator::TorqueToCurrent(double torque) const {
  // The sign is dropped here; the direction travels separately in "W DR". With the default
  // constants the factor is 900 and the exponent 0.5 for all models, so 0.01 N m is x = 10000 and
  // gives 100 * 900 = 90000.
  double x = std::fabs(torque) * 1e6;
  if (m_cfg.model == RheometerModel::Mv61)
    return std::pow(x, m_cfg.K[2] * 0.00001) * m_cfg.K[1] * 0.001;
  // The floor of 1e-12 keeps log10 away from zero; a zero torque gives a tiny current instead of a
  // failure.
  return std::pow(10.0, std::log10(std::max(x, 1e-12)) * m_cfg.K[2] * 0.0001) * m_cfg.K[1] * 0.01;
}

double RheometerSimulator::CurrentToTorque(double c) const {
  // A power with a fractional exponent has no real value for a negative base, so such words count
  // as no torque.
  if (c <= 0.0) return 0.0;
  // Inverse of TorqueToCurrent: 90000 / 900 = 100, squared 10000 micronewton metres, 0.01 N m. K1
  // and K2 must not be zero.
  if (m_cfg.model == RheometerModel::Mv61)
    return std::pow(c / (m_cfg.K[1] * 0.001), 1.0 / (m_cfg.K[2] * 0.00001)) * 1e-6;
  return std::pow(c / (m_cfg.K[1] * 0.01), 1.0 / (m_cfg.K[2] * 0.0001)) * 1e-6;
}

std::string RheometerSimulator::WriteCalibrationFile(const std::string& folder, int points) const {
  char name[64];
  snprintf(name, sizeof name, "%04li%04li.CAL", static_cast<long>(m_cfg.K[6]),
           static_cast<long>(m_cfg.K[7]));
  std::string path = folder + name;
  FILE* f = fopen(path.c_str(), "w");
  // The path comes back even when the file could not be opened, so it is no sign that the file
  // exists.
  if (!f) return path;
  fprintf(f, "Strakon calibration\nInstrument Ser. No. : SIM-4711 :\nTorqueOffset : 0.0\n");
  fprintf(f, "Number off points : %i\nCurrent [bit]   Torque [uNm]\n", points);
  // Log-spaced from 1 to 60000 micronewton metres.
  for (int i = 0; i < points; ++i) {
    // The exponent runs from 0 to 4.78 in equal steps, which needs at least two points. Each line
    // holds the current first, then the torque.
    double x = std::pow(10.0, 0.0 + 4.78 * i / (points - 1));
    fprintf(f, "%.4f %.6f\n", TorqueToCurrent(x * 1e-6), x);
  }
  fclose(f);
  return path;
}

double RheometerSimulator::AmplitudeDroop(double f) const {
  return Table(m_cfg.model == RheometerModel::Mv65 ? kDroop5 : kDroop1, f);
}

double RheometerSimulator::PhaseLagDegrees(double f) const {
  return Table(m_cfg.model == RheometerModel::Mv65 ? kLag5 : kLag1, f);
}

double RheometerSimulator::Noise(double value) {
  // The noise scales with the value, so a zero reading stays exactly zero. The generator has a
  // fixed seed: the same sequence of draws gives the same readings.
  std::normal_distribution<double> n(0.0, m_cfg.noise);
  return value * (1.0 + n(m_random));
}

// ---------------------------------------------------------------------------
// Physics
// ---------------------------------------------------------------------------

void RheometerSimulator::Advance() {
  // The exact solution over the whole gap is used, so the rotor's path does not depend on how
  // often this is called. Callers run it before they change torque or speed, so that the old
  // values hold up to now.
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  double dt = Seconds(now) - Seconds(m_last);
  m_last = now;
  if (dt <= 0.0) return;
  const double J = m_cfg.inertia, b = m_cfg.viscous;
  double w0 = m_omega;
  if (m_mode == 'S' && !m_oscillating) {
    double M = m_torqueDirection == 'L' ? -m_torque : m_torque;
    // The speed tends to M / b with a time constant of J / b. By default that is 0.136 s, and 1e-3
    // N m ends at 10 rad/s.
    double wInf = b > 0.0 ? M / b : 0.0;
    double k = b / J;
    double e = std::exp(-k * dt);
    m_omega = wInf + (w0 - wInf) * e;
    // Integral of the speed: the steady turn plus what the decaying difference adds.
    m_angle += wInf * dt + (w0 - wInf) * (1.0 - e) / k;
    m_alpha = (M - b * m_omega) / J;
  } else if (m_mode == 'R') {
    // About 95 % of a speed step is done after 0.15 s. The acceleration is kept because the torque
    // reading includes it.
    double e = std::exp(-dt / kMotorTimeConstant);
    m_omega = m_targetOmega + (w0 - m_targetOmega) * e;
    m_angle += m_targetOmega * dt + (w0 - m_targetOmega) * kMotorTimeConstant * (1.0 - e);
    m_alpha = (m_targetOmega - m_omega) / kMotorTimeConstant;
  } else {
    // Stopped, or oscillating under controlled stress: the mean position rests, and BlockReply
    // adds the oscillation to m_angle.
    m_omega = 0.0;
    m_alpha = 0.0;
  }
  // Lift.
  if (m_liftMove && !m_liftAbort) {
    // At 10 mm/s a gap of 20 ms moves the lift 0.2 mm. A target within reach is taken exactly, so
    // the lift cannot overshoot. An abort freezes the gap but keeps the move, which goes on once
    // the abort is cleared.
    double step = m_cfg.liftSpeed * dt;
    if (std::fabs(m_liftTarget - m_gap) <= step) {
      m_gap = m_liftTarget;
      // Only a move to the set gap ends in the measuring position.
      if (m_liftMove == 3) m_inPosition = true;
      m_liftMove = 0;
    } else {
      m_gap += m_liftTarget > m_gap ? step : -step;
    }
  }
}

std::string RheometerSimulator::SpeedReply() {
  double rpm = std::fabs(Noise(m_omega)) * 30.0 / kPi;
  char direction = m_omega < 0.0 ? 'L' : 'R';
  int e = 0;
  long mantissa = 0;
  if (rpm > 0.0) {
    // Picks the exponent that leaves six digits: 10 rad/s are 95.493 rpm, so e = 1 - 5 = -4 and,
    // without noise, the reply is "DZ954930-4R". The reply has one digit for the exponent, hence
    // the limits of 9.
    e = static_cast<int>(std::floor(std::log10(rpm))) - 5;
    if (e < -9) e = -9;
    if (e > 9) e = 9;
    mantissa = std::lround(rpm / std::pow(10.0, e));
    // Rounding can carry into a seventh digit, as 99.99998 rpm does with 1000000; one exponent
    // higher it fits as 100000.
    if (mantissa > 999999) {
      ++e;
      mantissa = std::lround(rpm / std::pow(10.0, e));
    }
  }
  char text[32];
  snprintf(text, sizeof text, "DZ%06ld%c%1d%c", mantissa, e < 0 ? '-' : '+', std::abs(e),
           direction);
  return text;
}

std::string RheometerSimulator::AngleReply(double angle) {
  // Sign and magnitude are sent apart: -1.25 turns give "WK250000x1L", 12.3 turns "WK300000x2R".
  // Since the turn digit repeats after ten turns, a longer way between readings cannot be told
  // from a shorter one.
  long long pulses = std::llround(angle * kPulsesPerRadian);
  long long magnitude = pulses < 0 ? -pulses : pulses;
  char wrap = static_cast<char>('0' + (magnitude / 1000000) % 10);
  char text[32];
  snprintf(text, sizeof text, "WK%06lldx%c%c", magnitude % 1000000, wrap, pulses < 0 ? 'L' : 'R');
  return text;
}

std::string RheometerSimulator::AnalogReply() {
  char text[48];
  if (m_channel == "MM") {
    // The motor also overcomes its bearing friction, K3 x f against the
    // motion (f 1e-11 for module-3 versions below 2.5, else 1e-10).
    const double f =
        atof(m_cfg.version3.c_str() + m_cfg.version3.find(' ') + 1) < 2.5 ? 1e-11 : 1e-10;
    // Sample drag, inertia and bearing friction add up. At a steady 10 rad/s with b = 1e-4 and K3
    // = 0 this is 1e-3 N m, before noise.
    double torque = m_cfg.viscous * m_omega + m_cfg.inertia * m_alpha + m_cfg.K[3] * f * m_omega;
    snprintf(text, sizeof text, "MM%.6e", Noise(torque));
  } else if (m_channel == "MF") {
    // Hundredths of a degree: 25.0 is sent as "MF02500".
    snprintf(text, sizeof text, "MF%05ld", std::lround(m_cfg.pt100Celsius * 100.0));
  } else if (m_channel == "MT") {
    snprintf(text, sizeof text, "MT%05ld", std::lround(m_cfg.motorCelsius * 100.0));
  } else {
    snprintf(text, sizeof text, "%s%.4f", m_channel.c_str(), 1.25);
  }
  return text;
}

std::string RheometerSimulator::LiftStatusReply() {
  int a = 0, b = 0, c = 0, d = 0;
  // In the last character 1 means the gap opens and 2 that it closes.
  if (m_liftMove == 1 || (m_liftMove == 3 && m_liftTarget > m_gap))
    d = 1;
  else if (m_liftMove)
    d = 2;
  // The abort replaces the direction, so it has to come before the rest and contact bits are
  // added.
  if (m_liftAbort) d = 5;
  if (m_cfg.liftRestBit && !m_liftMove) d |= 4;
  if (m_gap <= 0.0) d |= 8;
  if (m_gap >= m_cfg.maxGap) b |= 8 | 1;
  if (m_inPosition) c |= 1;
  char text[16];
  // Values above 9 run on into the characters after '9': rest and contact together, 12, are sent
  // as '<'. A lift at rest at maximum distance without the rest bit reads "LS0900".
  snprintf(text, sizeof text, "LS%c%c%c%c", '0' + a, '0' + b, '0' + c, '0' + d);
  return text;
}

std::string RheometerSimulator::BlockReply() {
  // The table holds a quarter period, so a full one has four times as many points.
  const int points = static_cast<int>(m_table.size()) * 4;
  const double frequency = Frequency();
  const double M = TorqueAmplitude();
  const double gStar = std::hypot(m_cfg.storageModulus, m_cfg.lossModulus);
  const double delta = std::atan2(m_cfg.lossModulus, m_cfg.storageModulus);
  // With the default moduli |G*| is about 1118 Pa, so 1e-3 N m turns the rotor by about 0.0089
  // rad.
  const double phi0 = M * m_cfg.stressFactor / (m_cfg.strainFactor * gStar);
  const double lag = PhaseLagDegrees(frequency) * kPi / 180.0;
  std::normal_distribution<double> noise(0.0, m_cfg.noise);
  std::string out;
  for (int k = 0; k < points; ++k) {
    // The block starts where "W OM 01" found the excitation and wraps round the period. With 40
    // points, index 0 is taken at 9 - 4.5 = 4.5 degrees of the excitation, less the two phase
    // lags.
    int j = (m_blockFirstIndex + k) % points;
    // Sampled half an interval before the excitation point.
    double a = phi0 * std::sin(2.0 * kPi * (j + 1) / points - kPi / points - delta - lag);
    // Scaled by the amplitude and not by the momentary value, so the zero crossings are noisy too.
    a += phi0 * noise(m_random);
    if (!out.empty()) out += "\r\n";
    out += AngleReply(m_angle + a);
  }
  return out;
}

double RheometerSimulator::Frequency() const {
  const int points = static_cast<int>(m_table.size()) * 4;
  // Zero means that no table or interval is set yet; code that divides by the result has to guard
  // against it.
  if (points == 0 || m_interval <= 0.0) return 0.0;
  // Ten words make 40 points: "W OI 5-500" gives 40 * 500 us * 5 = 0.1 s, 10 Hz, and the plain
  // form "W OI 1250" gives 40 * 1250 us * 2, the same.
  double period = m_oldInterval ? points * m_interval * 2.0 : points * m_interval * m_divider;
  return 1.0 / period;
}

double RheometerSimulator::TorqueAmplitude() const {
  if (m_table.empty()) return 0.0;
  // The last word of the rising quarter period is taken as the peak. The droop then takes its
  // share, about 1.8 % at 10 Hz on Mv61.
  double sent = CurrentToTorque(m_table.back());
  return sent * (1.0 - AmplitudeDroop(Frequency()) * 0.01);
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

std::optional<std::string> RheometerSimulator::Answer(const std::string& command) {
  DWORD hold = 0;
  bool lose = false;
  {
    std::unique_lock<std::mutex> lock(m_lock);
    // The decrement stands last so that only commands passing the other tests use up the skip: a
    // skip of 2 holds the third match.
    const bool counts = !m_gatePrefix.empty() && m_gateAfter.empty() &&
                        Starts(command, m_gatePrefix.c_str()) && m_gateSkip-- == 0;
    // Cleared after the test above, so the command that matches `after` is not itself held.
    if (!m_gateAfter.empty() && Starts(command, m_gateAfter.c_str())) m_gateAfter.clear();
    if (counts) {
      m_gatePrefix.clear();
      m_atGate = true;
      m_gateChanged.notify_all();
      // The wait gives up m_lock, so a test can read and change state and call OpenGate while the
      // command is held.
      m_gateChanged.wait_for(lock, std::chrono::seconds(10), [this] { return !m_atGate; });
      m_atGate = false;
    }
    if (m_loseLeft > 0) {
      // Same order as at the gate: the skip counts matches only, and the `after` command is not
      // lost itself. Once losing has begun, the following commands count whatever their prefix.
      if (!m_losing && m_loseAfter.empty() && Starts(command, m_losePrefix.c_str()) &&
          m_loseSkip-- == 0)
        m_losing = true;
      if (!m_loseAfter.empty() && Starts(command, m_loseAfter.c_str())) m_loseAfter.clear();
      if (m_losing) {
        lose = true;
        ++m_lost;
        // With a count of 1 this is false at once; with 3 the next two commands are lost as well.
        m_losing = --m_loseLeft > 0;
      }
    }
    if (!m_holdDelays.empty() && Starts(command, m_holdPrefix.c_str())) {
      // A delay of 0 in the cycle answers at once and is not counted as held.
      hold = m_holdDelays[m_holdNext++ % m_holdDelays.size()];
      if (hold) ++m_held;
    }
  }
  // Sleeps without the lock and before Reply, so tests are not blocked and the reading is taken
  // after the delay.
  if (hold) Sleep(hold);
  std::optional<std::string> reply = Reply(command);
  if (lose) reply.reset();  // carried out, but nothing comes back
  const size_t bytes = command.size() + 1 + (reply ? reply->size() + 2 : 0);
  const int baud = m_lineBaud;
  // In microseconds: "R DZ" with CR and an 11-character reply with CR LF are 18 bytes, 18750 us at
  // 9600 baud. The 64-bit product is needed, as 215 bytes would already overflow 32 bits and a
  // block reply of 40 lines has 520.
  SetLineTime(baud > 0 ? static_cast<int64_t>(bytes) * 10 * 1000000 / baud : 0);
  std::lock_guard<std::mutex> lock(m_lock);
  m_lineBytes += static_cast<long long>(bytes);
  return reply;
}

long long RheometerSimulator::LineBytes() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_lineBytes;
}

std::optional<std::string> RheometerSimulator::Reply(const std::string& command) {
  std::lock_guard<std::mutex> lock(m_lock);
  Advance();
  // The skip falls only on matching commands and then stays at or below zero: skip 1 and count 2
  // let one pass and refuse the next two.
  if (m_errorCount > 0 && Starts(command, m_errorPrefix.c_str()) && m_errorSkip-- <= 0) {
    --m_errorCount;
    char text[16];
    snprintf(text, sizeof text, "F%03d", m_errorNumber);
    return std::string(text);
  }
  const double now = NowSeconds();
  const std::string& c = command;
  char text[64];
  // Missing or unreadable numbers count as 0.
  auto number = [&](size_t from) { return from < c.size() ? atof(c.c_str() + from) : 0.0; };

  if (c == "R V1") return m_cfg.version1;
  if (c == "R V2") return m_cfg.version2;
  if (c == "L=R V3") return m_cfg.version3;
  if (c == "R TE") return std::string(m_cfg.pt100 ? "TF1" : "TF0");
  if (c == "W CS") {
    m_mode = 'S';
    m_oscillating = false;
    return std::string("OK");
  }
  if (c == "W CR") {
    m_mode = 'R';
    return std::string("OK");
  }
  if (c == "W MS") {
    // The rotor stands at once, without running down; its angle and the torque direction are kept.
    m_mode = 0;
    m_torque = 0.0;
    m_targetOmega = 0.0;
    m_omega = 0.0;
    m_oscillating = false;
    return std::string("OK");
  }
  if (Starts(c, "W DR ")) {
    m_torqueDirection = c.size() > 5 ? c[5] : 'R';
    return std::string("OK");
  }
  if (Starts(c, "W IM ")) {
    m_torque = CurrentToTorque(number(5));
    return std::string("OK");
  }
  if (Starts(c, "W DZ ")) {
    // 5000 is standstill and one step a tenth of a rpm: 6000 is +100 rpm, about 10.47 rad/s, and
    // 4000 the same to the left.
    m_targetOmega = (number(5) - 5000.0) / 10.0 * kPi / 30.0;
    return std::string("OK");
  }
  if (c == "W DN") {
    m_targetOmega = 0.0;
    return std::string("OK");
  }
  if (c == "R DZ") return SpeedReply();
  if (c == "W WI" || c == "W WN") {
    // Restarts the time only; the rotor angle keeps its value.
    m_angleStart = now;
    m_angleReadTime = -1.0;
    return std::string("OK");
  }
  if (c == "R WK") {
    // The lapse is added before the angle is recorded, so AngleReadings holds what the reply was
    // made from.
    m_angle += m_lapse;
    m_angleReadings.push_back(m_angle);
    m_angleReadTime = now;
    return AngleReply(m_angle);
  }
  if (c == "R WZ") {  // the time of the last angle reading
    // Without a reading since the start, the present time is used. 1.234 s are sent as
    // "WZ00000123".
    const double at = m_angleReadTime >= 0.0 ? m_angleReadTime : now;
    snprintf(text, sizeof text, "WZ%08ld", std::lround((at - m_angleStart) * 100.0));
    return std::string(text);
  }
  if (c == "W MM" || c == "W MF" || c == "W MT" || c == "W MN" || c == "W ME") {
    m_channel = c.substr(2);
    return std::string("OK");
  }
  if (c == "R MA") return AnalogReply();
  if (c == "L=R KF" || (Starts(c, "L=R K") && c.size() == 6)) {
    // "KF" is another name for K1; a character outside 0 to 9 reads as 0.
    int n = c == "L=R KF" ? 1 : c[5] - '0';
    snprintf(text, sizeof text, "K%c%06ld", c[5],
             static_cast<long>(n >= 0 && n < 10 ? m_cfg.K[n] : 0));
    return std::string(text);
  }
  if (Starts(c, "L=W K") && c.size() > 7 && c[6] == ' ') {
    int n = c[5] == 'F' ? 1 : c[5] - '0';
    // Other numbers are acknowledged and ignored. A new K1 or K2 changes the conversions at once,
    // while K5 leaves the motion alone because Advance uses m_cfg.inertia.
    if (n >= 1 && n <= 9) m_cfg.K[n] = static_cast<int32_t>(atol(c.c_str() + 7));
    return std::string("OK");
  }
  // Oscillation.
  if (Starts(c, "W OI ")) {
    const char* arg = c.c_str() + 5;
    // A hyphen separates divider and microseconds; without one the number is an interval in the
    // older form, which Frequency doubles.
    if (strchr(arg, '-')) {
      m_divider = atoi(arg);
      m_interval = atof(strchr(arg, '-') + 1) * 1e-6;
      m_oldInterval = false;
    } else {
      m_divider = 1;
      m_interval = atof(arg) * 1e-6;
      m_oldInterval = true;
    }
    return std::string("OK");
  }
  // Has to be matched before the general "W OT " below, which would append a zero word instead of
  // clearing the table.
  if (c == "W OT 000000") {
    m_table.clear();
    return std::string("OK");
  }
  if (Starts(c, "W OT ")) {
    m_table.push_back(atoi(c.c_str() + 5));
    return std::string("OK");
  }
  if (c == "W OS") {
    if (m_table.empty()) return std::string("F005");
    m_oscillating = true;
    // Zero point of the excitation phase, from which "W OM 01" finds its place in the table.
    m_oscStart = now;
    m_blockStart = -1.0;
    ++m_oscStarts;
    return std::string("OK");
  }
  if (c == "W OH") {
    m_oscillating = false;
    m_blockStart = -1.0;
    return std::string("OK");
  }
  if (c == "R OS") {
    int status = 0;
    if (m_oscillating) {
      status |= 0x8;
      const double period = 1.0 / std::max(Frequency(), 1e-9);
      // A block counts as being recorded for one period after its start: the status is 24 during
      // that time and 8 afterwards.
      if (m_blockStart >= 0.0 && now - m_blockStart < period) status |= 0x10;
    }
    snprintf(text, sizeof text, "OS%d", status);
    return std::string(text);
  }
  if (c == "W OM 01") {
    if (!m_oscillating) return std::string("F030");
    const int points = static_cast<int>(m_table.size()) * 4;
    const double sample = 1.0 / (std::max(Frequency(), 1e-9) * points);
    m_blockStart = now;
    // With 40 points at 10 Hz a sample lasts 2.5 ms; 0.512 s after the start this gives 204, index
    // 4 in the period. The reported number is then 4 + 2 - 10 = -4, wrapped to 36, "OM036".
    m_blockFirstIndex = static_cast<int>(std::floor((now - m_oscStart) / sample)) % points;
    // Reported so that the driver's index (after adding a quarter period)
    // is the table index of the block's first sample plus 2.
    int raw = ((m_blockFirstIndex + 2 - points / 4) % points + points) % points;
    snprintf(text, sizeof text, "OM%03d", raw);
    return std::string(text);
  }
  if (c == "R WB") {
    // No reply at all, so the driver's wait runs out.
    if (!m_oscillating || m_table.empty()) return std::nullopt;
    return BlockReply();
  }
  // Lift.
  if (c == "L=R LS") return LiftStatusReply();
  if (c == "L=W LD" || c == "L=W LK" || c == "L=W LM") {
    // Cleared as the move begins, so the status cannot show the measuring position on the way.
    m_inPosition = false;
    m_liftMove = c == "L=W LD" ? 1 : (c == "L=W LK" ? 2 : 3);
    // The target is fixed now; a set gap written later applies to the next move.
    m_liftTarget = m_liftMove == 1 ? m_cfg.maxGap : (m_liftMove == 2 ? 0.0 : m_setGap);
    return std::string("OK");
  }
  if (c == "L=W LH") {
    m_liftMove = 0;
    return std::string("OK");
  }
  if (c == "L=W NP") {
    return std::string("OK");
  }
  if (Starts(c, "L=W LG ")) {
    m_liftLevel = atoi(c.c_str() + 7);
    return std::string("OK");
  }
  if (c == "L=R LG") {
    snprintf(text, sizeof text, "LG%02d", m_liftLevel);
    return std::string(text);
  }
  if (c == "L=R MU") {
    // Micrometres with the sign turned round: a gap of 5 mm reads "MU-005000", while "L=R LP"
    // gives "LP005000".
    snprintf(text, sizeof text, "MU%07ld", -std::lround(m_gap * 1000.0));
    return std::string(text);
  }
  if (c == "L=R SP") {
    snprintf(text, sizeof text, "SP%06ld", std::lround(m_setGap * 1000.0));
    return std::string(text);
  }
  if (Starts(c, "L=W SP ")) {
    m_setGap = number(7) * 0.001;
    return std::string("OK");
  }
  if (c == "L=R UP") {
    snprintf(text, sizeof text, "UP%06ld", std::lround(m_switchPos * 1000.0));
    return std::string(text);
  }
  if (Starts(c, "L=W UP ")) {
    m_switchPos = number(7) * 0.001;
    return std::string("OK");
  }
  if (c == "L=R LP") {
    snprintf(text, sizeof text, "LP%06ld", std::lround(m_gap * 1000.0));
    return std::string(text);
  }
  // These commands and the next group are acknowledged without changing the model.
  if (c == "L=W SM" || c == "L=W EM" || c == "L=W R1" || c == "L=W R0" || c == "L=W KE" ||
      c == "L=W KA")
    return std::string("OK");
  if (c == "W RI" || c == "W DI" || c == "W AI" || c == "W DB" || c == "W AB" || c == "W AT" ||
      Starts(c, "W TM "))
    return std::string("OK");
  return std::string("F003");
}

// ---------------------------------------------------------------------------
// Test access
// ---------------------------------------------------------------------------

double RheometerSimulator::Speed() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Getters for values that move with time advance first; those for values set by commands return
  // them as stored.
  Advance();
  return m_omega;
}

double RheometerSimulator::AppliedTorque() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_torqueDirection == 'L' ? -m_torque : m_torque;
}

char RheometerSimulator::ControlMode() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_mode;
}

bool RheometerSimulator::Oscillating() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_oscillating;
}

double RheometerSimulator::SetSpeed() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_targetOmega;
}

double RheometerSimulator::Gap() {
  std::lock_guard<std::mutex> lock(m_lock);
  Advance();
  return m_gap;
}

double RheometerSimulator::OscFrequency() {
  std::lock_guard<std::mutex> lock(m_lock);
  return Frequency();
}

double RheometerSimulator::OscTorqueAmplitude() {
  std::lock_guard<std::mutex> lock(m_lock);
  return TorqueAmplitude();
}

void RheometerSimulator::SetViscous(double b) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_cfg.viscous = b;
}

void RheometerSimulator::ParkRotor(double angle) {
  std::lock_guard<std::mutex> lock(m_lock);
  Advance();
  m_angle = angle;
  // Mode, torque and set speed stay, so in a running mode the rotor picks up speed again from
  // here.
  m_omega = 0.0;
  m_alpha = 0.0;
}

double RheometerSimulator::RotorAngle() {
  std::lock_guard<std::mutex> lock(m_lock);
  Advance();
  return m_angle;
}

void RheometerSimulator::SetModuli(double storage, double loss) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_cfg.storageModulus = storage;
  m_cfg.lossModulus = loss;
}

void RheometerSimulator::SetLiftAbort(bool on) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_liftAbort = on;
}

void RheometerSimulator::ParkLift(double gap) {
  std::lock_guard<std::mutex> lock(m_lock);
  Advance();
  // Gap and target agree and no move is pending, so the lift stays put until the next move
  // command.
  m_gap = m_liftTarget = gap;
  m_liftMove = 0;
  m_inPosition = false;
}

void RheometerSimulator::InjectDeviceError(const std::string& prefix, int number, int count,
                                           int skip) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_errorPrefix = prefix;
  m_errorNumber = number;
  m_errorCount = count;
  m_errorSkip = skip;
}

void RheometerSimulator::HoldBackReplies(const std::string& prefix, std::vector<DWORD> delays) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_holdPrefix = prefix;
  m_holdDelays = std::move(delays);
  // The delays start again from the first; the number of held answers runs on.
  m_holdNext = 0;
}

void RheometerSimulator::GateNext(const std::string& prefix, int skip, const std::string& after) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Call this before the command is sent: a command already past the check in Answer is not held.
  m_gatePrefix = prefix;
  m_gateSkip = skip;
  m_gateAfter = after;
  m_atGate = false;
}

bool RheometerSimulator::WaitAtGate(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(m_lock);
  // Returns at once if the command is already waiting, since the condition is checked before
  // sleeping.
  return m_gateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [this] { return m_atGate; });
}

void RheometerSimulator::OpenGate() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Also disarms a gate that no command has reached yet.
  m_gatePrefix.clear();
  m_atGate = false;
  m_gateChanged.notify_all();
}

void RheometerSimulator::LapseOnAngleReadings(double radians) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_lapse = radians;
}

void RheometerSimulator::LoseReplies(const std::string& prefix, int skip, const std::string& after,
                                     int count) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_losePrefix = prefix;
  m_loseSkip = skip;
  m_loseAfter = after;
  m_loseLeft = count;
  // A run of losses still under way is dropped, and the new request waits for its own first match;
  // the total of lost replies is kept.
  m_losing = false;
}

int RheometerSimulator::LostReplies() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_lost;
}

int RheometerSimulator::OscTablePoints() {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int>(m_table.size()) * 4;
}

int RheometerSimulator::HeldReplies() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_held;
}

std::vector<double> RheometerSimulator::AngleReadings() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_angleReadings;
}

int RheometerSimulator::OscStarts() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_oscStarts;
}

}  // namespace sim
