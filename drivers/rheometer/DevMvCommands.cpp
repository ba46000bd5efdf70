// DevMv: rotation and measurement commands (torque, speed, angle,
// temperatures, analog channels, motor constants).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommLock.h"
#include "DevLog.h"
#include "DevMv.h"
#include "Locks.h"
#include "ReplyForms.h"
#include "RheometerDescriptor.h"

using namespace rheo;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kReply = 80;
// The angle counter: pulses a turn; its turn digit counts ten turns.
constexpr int32_t kTurnPulses = 1000000;
constexpr int32_t kCounterPulses = 10 * kTurnPulses;

// An angle reply (its form checked) read as one signed count: the count
// within the turn, the turn digit and the sign letter. For either sign it is
// the rotor's position modulo the digit's ten turns.
int32_t CounterPosition(const char* reply) {
  int32_t count = 0;
  for (int i = 2; i < 8; ++i) count = count * 10 + (reply[i] - '0');
  const int32_t position = (reply[9] - '0') * kTurnPulses + count;
  return toupper(static_cast<unsigned char>(reply[10])) == 'L' ? -position : position;
}
}  // namespace

bool DevMv::SetTorque(float torque, uint8_t resetFlag) {
  if (!(m_state & (state::kInitialised | rstate::kAlarmHandling))) {
    return RefuseByState("SetTorque");
  }
  float lower = 0.0f, upper = 0.0f;
  if (GetLimit(4, &lower, &upper) && std::fabs(torque) > upper) {
    return Refuse("SetTorque", 34);
  }
  const float corrected = torque + m_torqueOffset;
  const char direction = corrected >= 0.0f ? 'R' : 'L';
  bool result = false;
  {
    // Not inside an oscillation set-up of another thread (see m_stepMutex).
    MutexHold steps(m_stepMutex);
    ModeStep step(*this);
    char reply[kReply];
    if (!(m_state & rstate::kControlledStress)) {
      // Back in controlled stress the angle is read again: readings from
      // before the rotation at set speed lie on another stretch of it and
      // would spoil the speed fit (a ramp step sets the torque without the
      // reset flag). The resets are asked for under TvlCommunic, in their
      // place among the poll's readings.
      if (Command("W CS", reply, sizeof reply, "SetTorque->SetModeCS")) {
        ReplaceStateBits(0xFFu, rstate::kControlledStress);
        m_speedSetPoint = 0.0f;  // the instrument holds no speed in stress
        m_speedSource = static_cast<int16_t>((m_speedSource | 2) & ~1);
        ClearRegression();
      }
    }
    if (m_state & rstate::kControlledStress) {
      bool ok = true;
      if (direction != m_lastSentDirection) {
        char command[16];
        snprintf(command, sizeof command, "W DR %c", direction);
        ok = Command(command, reply, sizeof reply, "SetTorqueDirection");
        if (ok) m_lastSentDirection = direction;
      }
      if (ok) {
        char command[32];
        snprintf(command, sizeof command, "W IM %06.6i", TorqueToCurrent(corrected));
        ok = Command(command, reply, sizeof reply, "SetTorque");
      }
      if (ok) {
        m_speedSetPoint = 0.0f;
        m_setDirection = torque >= 0.0f ? 'R' : 'L';
        m_torqueSetPoint = torque;
        m_lastTorque = torque;
        if (resetFlag) ClearRegression();
        SetAcquisition(true);
        result = true;
      }
    }
  }
  return result;
}

bool DevMv::SetOmega(float speed, uint8_t resetFlag) {
  if (!(m_state & (state::kInitialised | rstate::kAlarmHandling))) {
    return RefuseByState("SetOmega");
  }
  float lower = 0.0f, upper = 0.0f;
  if (GetLimit(2, &lower, &upper) && std::fabs(speed) > upper) {
    return Refuse("SetOmega", 34);
  }
  const double rpm = speed * 30.0 / kPi;
  const uint32_t threshold = (m_capabilities & cap::k1Ncm) ? 24 : 34;
  const uint32_t v1 = m_moduleNumbers[1];
  char command[32];
  if (v1 >= 19 && v1 < threshold && std::fabs(rpm) < 1e-10)
    snprintf(command, sizeof command, "W DN");
  else
    snprintf(command, sizeof command, "W DZ %06.0f", rpm * 10.0 + 5000.0);

  // The mode switch, the speed and what the driver records of them are one
  // step under TvlCommunic: a torque or a stop set on another thread comes
  // before or after all of it, never between the switch and the speed (the
  // instrument in controlled stress would take the speed as nothing). Not
  // inside an oscillation set-up of another thread (see m_stepMutex).
  MutexHold steps(m_stepMutex);
  ModeStep step(*this);
  char reply[kReply];
  if (!(m_state & rstate::kControlledRate)) {
    if (Command("W MS", reply, sizeof reply, "SetOmega->MotorStop")) RecordMotorStop();
    if (Command("W CR", reply, sizeof reply, "SetOmega->SetModeCR"))
      ReplaceStateBits(0xFFu, rstate::kControlledRate);
  }
  if (!(m_state & rstate::kControlledRate)) return false;
  if (!Command(command, reply, sizeof reply, "SetOmega")) return false;
  m_torqueSetPoint = 0.0f;
  m_setDirection = speed >= 0.0f ? 'R' : 'L';
  m_speedSetPoint = speed;
  m_lastSpeed = speed;
  if (resetFlag) ClearRegression();
  SetAcquisition(true);
  return true;
}

// In controlled stress the torque is the set value the driver holds: it is
// answered at once from the mode and set value that the last step left (see
// ModeStep), also while the poll reads a block back or a set-up uploads its
// wave. A switch on another thread is all before or all after that answer, so
// the torque is never a set value of a mode the driver has just left; outside
// controlled stress the mode is looked at again in the hold that reads.
bool DevMv::GetTorque(float* torque, uint8_t filter) {
  auto heldStress = [&] {
    const rheo::HeldMode held = ModeInForce();
    if (!(held.mode & rstate::kControlledStress)) return false;
    if (torque) *torque = held.torqueSetPoint;
    return true;
  };
  if (heldStress()) return true;
  // Channel selection and reading stay together under TvlCommunicLocal. A
  // step that holds it long (an oscillation set-up's upload) may take the
  // instrument into controlled stress early on: the wait for it ends there,
  // with the set value.
  MutexHold local(m_localMutex, heldStress);
  if (local.GaveUp()) return true;
  CommLock comm(m_commMutex, m_lineMutex);
  if (m_state & rstate::kControlledStress) {
    if (torque) *torque = m_torqueSetPoint;
    return true;
  }
  float value = kMissing;
  const bool ok = SetAnalogChannel("MM") && GetAnalogChannel(&value, nullptr);
  if (ok) {
    value -= m_torqueOffset;
    if (filter) FilterDirection(&value);
    m_lastTorque = value;
    // The motor's friction acts against the motion: it is taken off in the
    // direction of the speed, so both directions of rotation read alike.
    const double f = m_moduleNumbers[3] < 25 ? 1e-11 : 1e-10;
    value = static_cast<float>(value - m_K[3] * f * m_lastSpeed);
  } else {
    value = kMissing;
  }
  if (torque) *torque = value;
  return ok;
}

// With no mode the speed is 0 and nothing is read: answered at once, as the
// torque in controlled stress is.
bool DevMv::GetOmega(float* speed, uint8_t filter) {
  float value = 0.0f;
  if ((ModeInForce().mode & rstate::kControlMask) == 0) {
    if (speed) *speed = 0.0f;
    return true;
  }
  CommLock comm(m_commMutex, m_lineMutex);  // the mode and the reading in one hold
  if ((m_state & rstate::kControlMask) == 0) {
    if (speed) *speed = 0.0f;
    return true;
  }
  char reply[kReply] = {};
  bool ok = Command("R DZ", reply, sizeof reply, "GetOmega");
  if (ok && strlen(reply) >= 10) {
    char direction = static_cast<char>(toupper(static_cast<unsigned char>(reply[10])));
    char text[16] = {};
    memcpy(text, reply + 2, 6);
    text[6] = 'e';
    text[7] = reply[8];
    text[8] = reply[9];
    double rpm = strtod(text, nullptr);
    if (direction == 'L') rpm = -rpm;
    value = static_cast<float>(rpm * 0.10471976);
    m_lastSpeed = value;
    if (filter) FilterDirection(&value);
  } else if (ok) {
    ok = false;
  }
  if (speed) *speed = value;
  return ok;
}

double DevMv::DecodeAngle(const char* reply) {
  char text[kReply] = {};
  snprintf(text, sizeof text, "%s", reply ? reply : "");
  double angle;
  if (m_moduleNumbers[1] <= 10) {
    const char direction = static_cast<char>(toupper(static_cast<unsigned char>(text[10])));
    text[10] = '\0';
    long pulses = strtol(text + 2, nullptr, 10);
    angle = pulses * 2.0 * kPi * 1e-6;
    if (direction == 'L') angle = -angle;
  } else {
    // The reply gives the position modulo the turn digit's ten turns: the
    // travel since the last reading is its change taken within five turns
    // either way. That follows the rotor up to five turns a reading, both
    // ways, through zero and across the digit's wrap. The offset (whole spans
    // of ten turns) is kept in 64 bits, far from any end, so the angle never
    // has to start again.
    const int32_t position = CounterPosition(text);
    if (m_angleTracked) {
      int32_t change = position - m_lastPulses;
      if (change > kCounterPulses / 2)
        change -= kCounterPulses;
      else if (change < -kCounterPulses / 2)
        change += kCounterPulses;
      m_angleOffset += m_lastPulses + change - position;
    }
    m_angleTracked = true;
    m_lastPulses = position;
    angle = static_cast<double>(position + m_angleOffset - m_angleBase) * 2.0 * kPi * 1e-6;
  }
  if (m_logFlag) {
    char line[160];
    snprintf(line, sizeof line, "\tPulses:%li Offset:%lli Base:%li Angle%e\n",
             static_cast<long>(m_lastPulses), static_cast<long long>(m_angleOffset),
             static_cast<long>(m_angleBase), angle);
    devlog::AppendLog(line);
  }
  return angle;
}

bool DevMv::GetAngle(float* angle) {
  double value = 0.0;
  const bool ok = ReadAngle(&value);
  if (angle) *angle = static_cast<float>(value);
  return ok;
}

bool DevMv::ReadAngle(double* angle) {
  CommLock comm(m_commMutex, m_lineMutex);
  if (!(m_state & rstate::kControlledStress)) return false;
  double value = 0.0;
  bool ok = true;
  if (m_speedSource & 2) {
    char reply[kReply] = {};
    ok = Command("R WK", reply, sizeof reply, "GetAngle");
    if (ok) {
      value = DecodeAngle(reply);
      if ((m_descriptor->optionFlags & kOptLowRpm) && m_stiffness > 0.0f && value != 0.0) {
        const double twist = m_lastTorque / m_stiffness;
        value = value > 0.0 ? value - twist : value + twist;
      }
    }
  }
  if (angle) *angle = value;
  return ok;
}

// The angle is (position + offset - base): the base is the position read
// now, so that the next reading starts from zero, and the reading becomes the
// last one that the next is compared with. That holds for a turning rotor as
// for one at rest: the angle always counts from the reset, and the speed fit
// starts anew, since its points before the reset lie on another angle.
// TvlCommunicLocal keeps the reset out of a poll's cycle (between its angle
// reading and the fit that takes it). A data set still waiting for the host
// was measured before the reset, its angle and time alike: it is handed over
// as it is.
bool DevMv::ResetAngle() {
  MutexHold local(m_localMutex);
  {
    CommLock comm(m_commMutex, m_lineMutex);
    m_angleBase = 0;
    m_angleOffset = 0;
    if (m_state & rstate::kControlledStress) {
      char reply[kReply] = {};
      if (Command("R WK", reply, sizeof reply, "ResetAngle") && m_moduleNumbers[1] > 10) {
        m_angleBase = CounterPosition(reply);
        m_lastPulses = m_angleBase;
        m_angleTracked = true;
      }
    }
  }
  ClearRegression();
  return true;
}

bool DevMv::GetAngleTime(double* seconds) {
  char reply[kReply] = {};
  if (!Command("R WZ", reply, sizeof reply, "GetAngleTime")) return false;
  if (seconds) *seconds = ReplyValue(reply) * 0.01;
  return true;
}

bool DevMv::GetTemp(float* kelvin, uint16_t channel, uint8_t flag) {
  if (channel != 1 && DevMeas::GetTemp(kelvin, channel, flag)) return true;
  if (m_pt100) {
    float celsius = 0.0f;
    bool ok;
    {
      MutexHold local(m_localMutex);
      ok = SetAnalogChannel("MF") && GetAnalogChannel(&celsius, nullptr);
    }
    if (ok) {
      if (m_descriptor->optionFlags & kOptTorqueTempCorrection) {
        float lower = 0.0f, upper = 0.0f;
        if (GetLimit(4, &lower, &upper) && upper != 0.0f)
          celsius += m_lastTorque / upper * m_shared[2];
      }
      if (kelvin) *kelvin = InterpolateOffset(celsius + 273.15f, 'L');
      return true;
    }
  }
  if (kelvin) *kelvin = kMissing;
  return false;
}

bool DevMv::GetMotorTemp(float* kelvin) {
  MutexHold local(m_localMutex);
  float value = 0.0f;
  if (!SetAnalogChannel("MT") || !GetAnalogChannel(&value, nullptr)) return false;
  if (kelvin) *kelvin = value + 273.15f;
  return true;
}

bool DevMv::ReadInputME(float* value) {
  MutexHold local(m_localMutex);
  float v = 0.0f;
  bool ok = SetAnalogChannel("ME") && GetAnalogChannel(&v, nullptr);
  if (ok && value)
    *value =
        v * Get<float>(*m_descriptor, kAnalog1Factor) + Get<float>(*m_descriptor, kAnalog1Offset);
  return ok;
}

bool DevMv::ReadInputMN(float* value) {
  MutexHold local(m_localMutex);
  float v = 0.0f;
  bool ok = SetAnalogChannel("MN") && GetAnalogChannel(&v, nullptr);
  if (ok && value)
    *value =
        v * Get<float>(*m_descriptor, kAnalog1Factor) + Get<float>(*m_descriptor, kAnalog1Offset);
  return ok;
}

bool DevMv::GetAnalog2(float* value) {
  MutexHold local(m_localMutex);
  float v = 0.0f;
  bool ok = SetAnalogChannel("ME") && GetAnalogChannel(&v, nullptr);
  if (ok && value)
    *value =
        v * Get<float>(*m_descriptor, kAnalog2Factor) + Get<float>(*m_descriptor, kAnalog2Offset);
  return ok;
}

bool DevMv::GetNormalForce(float* value) {
  return (m_descriptor->deviceFlags & kDevNormalForceExternal) ? ReadInputMN(value)
                                                               : ReadInputME(value);
}

// A select that fails leaves no channel stored: the instrument may still
// have another channel selected, so the next read selects again.
bool DevMv::SetAnalogChannel(const char* name) {
  if (name && m_analogChannel[0] && strcmp(name, m_analogChannel) == 0) return true;
  if (name) snprintf(m_analogChannel, sizeof m_analogChannel, "%s", name);
  if (!m_analogChannel[0]) return false;  // nothing selected to resend
  char command[96], reply[kReply];
  snprintf(command, sizeof command, "W %s", m_analogChannel);
  if (Command(command, reply, sizeof reply, "SetAnalogChannel")) return true;
  m_analogChannel[0] = '\0';
  return false;
}

// The reply names its channel ("MF02534": channel F); a reading of another
// channel than the one selected is a failed read, never a value. A current
// limit reading ("UM", rewritten by the error check) stands for the torque.
bool DevMv::GetAnalogChannel(float* value, char* letter) {
  char reply[kReply] = {};
  if (!Command("R MA", reply, sizeof reply, "GetAnalogChannel")) return false;
  const char l = reply[1];
  const char expected = m_analogChannel[0] ? m_analogChannel[1] : '\0';
  double v = 0.0;
  if (l != expected || !ParseReplyNumber(reply + 2, &v)) {
    m_analogChannel[0] = '\0';
    ReportError(kMalformedReply, "R MA", reply, "GetAnalogChannel");
    return false;
  }
  if (l == 'F' || l == 'P' || l == 'T') v *= 0.01;
  if (letter) *letter = l;
  if (value) *value = static_cast<float>(v);
  return true;
}

bool DevMv::SetMotorConstant(int n, int32_t value) {
  if (n < 1 || n > 9) return false;
  char command[40], reply[kReply];
  if (n == 1)
    snprintf(command, sizeof command, "L=W KF %06li", static_cast<long>(value));
  else
    snprintf(command, sizeof command, "L=W K%01i %06li", n, static_cast<long>(value));
  if (!Command(command, reply, sizeof reply, "SetMotorConstant")) return false;
  m_K[n] = value;
  return true;
}

bool DevMv::GetMotorConstant(int n, int32_t* value) {
  if (n < 1 || n > 9) return false;
  char command[16], reply[kReply] = {};
  if (n == 1)
    snprintf(command, sizeof command, "L=R KF");
  else
    snprintf(command, sizeof command, "L=R K%01i", n);
  if (!Command(command, reply, sizeof reply, "GetMotorConstant")) return false;
  if (value) *value = static_cast<int32_t>(strtol(reply + 2, nullptr, 10));
  return true;
}

bool DevMv::StartOmega(const char* name) { return SendSimple("W DI", name, "StartOmega"); }
bool DevMv::StartAngle(const char* name) { return SendSimple("W WI", name, "StartAngle"); }
bool DevMv::RestartAngle(const char* name) { return SendSimple("W WN", name, "RestartAngle"); }
bool DevMv::StartAnalog(const char* name) { return SendSimple("W AI", name, "StartAnalog"); }
bool DevMv::StopMeasure() { return SendSimple("W DB", nullptr, "StopMeasure"); }
bool DevMv::StopAnalog() { return SendSimple("W AB", nullptr, "StopAnalog"); }

// What the driver holds once the instrument has taken "W MS": no mode, no
// set value.
void DevMv::RecordMotorStop() {
  m_speedSetPoint = 0.0f;
  m_torqueSetPoint = 0.0f;
  m_lastTorque = 0.0f;
  m_state &= ~0xFFu;
}

DevMv::ModeStep::ModeStep(DevMv& device)
    : m_device(device), m_comm(device.m_commMutex, device.m_lineMutex) {}

// Published before TvlCommunic is let go: the steps publish in their order.
DevMv::ModeStep::~ModeStep() {
  ++m_device.m_modeSteps;
  Publish();
}

void DevMv::ModeStep::Publish() {
  m_device.m_heldMode.Replace({m_device.m_state & rstate::kControlMask, m_device.m_torqueSetPoint});
}

rheo::HeldMode DevMv::ModeInForce() const {
  if (CommLock::Held()) return {m_state & rstate::kControlMask, m_torqueSetPoint};
  return m_heldMode.Copy();
}

// The stop and its record are one step under TvlCommunic; the motor's run-out
// is waited for after it, so that a set call racing the stop waits no longer
// than for one transaction.
bool DevMv::MotorStopCore(uint32_t onlyWith, const uint32_t* noStepSince) {
  if (!MotorStopStep(onlyWith, noStepSince)) return false;
  Sleep(250);
  return true;
}

bool DevMv::MotorStopStep(uint32_t onlyWith, const uint32_t* noStepSince) {
  ModeStep step(*this);
  if (onlyWith && !(m_state & onlyWith)) return true;
  if (noStepSince && m_modeSteps != *noStepSince) return true;
  char reply[kReply];
  if (!Command("W MS", reply, sizeof reply, "MotorStop")) return false;
  RecordMotorStop();
  return true;
}

// Whether a mode is set is looked at in the holds that act on it: a poll
// between the stop of its amplitude restart and the new start holds
// TvlCommunicLocal, and a set call between its mode switch and its set value
// holds TvlCommunic. No mode then means stopped, with nothing under way. The
// stop is counted as the host's before it waits: a poll restarting the
// oscillation meanwhile, or an oscillation set-up uploading its table, gives
// way to it between two exchanges (see GoOnBesideStops), so the stop waits
// for no more than the exchange in flight, and once it has returned true
// nothing of the poll's starts the motor again. A restart or set-up that gave
// way to it has stopped the motor for it (the stop no longer waits for the
// lock then): a speed, a torque or a set-up made since is the host's later
// word and stays. A set-up or a start called before the stop and still
// waiting gives way to it (see StopCount).
bool DevMv::MotorStop() {
  HostStopCall call(*this);
  MutexHold local(m_localMutex, [&] { return call.CarriedOut(); });
  if (call.CarriedOut()) return true;
  const uint32_t covered = call.Covers();
  if (!MotorStopStep(0xFFu)) return false;
  call.Sent(covered);
  Sleep(250);  // the run-out, after the stop's hold of the line
  return true;
}
