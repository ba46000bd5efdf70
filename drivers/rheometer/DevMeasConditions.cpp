// DevMeas: stop conditions (armed with a set value, watched on every
// DevSupervisor call) and the trigger hook.
#include <cmath>
#include <cstring>

#include "CommLock.h"
#include "Locks.h"
#include "DevMeas.h"

using namespace rheo;

namespace {

// A condition record moves from idle to armed to reached or failed. The Set...Cond methods send a
// set value and, if that is accepted, pass the record to ArmCondition. Supervise later reads the
// measured value of each armed record, and CheckCondition compares it with the set point and
// writes the outcome and its time. The Get...CondTime methods hand out that state and time.
// Supervise looks at armed records only, so a reached or failed condition stays as it is until it
// is armed again.
enum ConditionIndex { kTorque = 0, kSpeed = 1, kAngle = 2, kGap = 3, kNormalForce = 4 };
enum ConditionState : uint32_t { kIdle = 0, kArmed = 1, kReached = 2, kReadFailed = 4 };

// The time is kept as the bit pattern of a float in an integer word; memcpy moves it without a
// numeric conversion.
float TimeOf(const ConditionRecord& r) {
  float t;
  memcpy(&t, &r.word3, sizeof t);
  return t;
}

void SetTimeOf(ConditionRecord& r, float t) { memcpy(&r.word3, &t, sizeof t); }

}  // namespace

// Mode 0 switches the condition off and mode 1 counts as reached at once, at the time of the
// current data set. Any other mode is armed, but CheckCondition can fulfil only 2, 3 and 4. The
// index is not checked here.
bool DevMeas::ArmCondition(int index, int32_t mode, float tolerance) {
  ConditionRecord& r = m_conditions[index];
  r.kind = static_cast<uint32_t>(mode);
  if (mode == 0) {
    r.word2 = kIdle;
  } else if (mode == 1) {
    SetTimeOf(r, m_current.time);
    r.word2 = kReached;
  } else {
    r.value = tolerance;
    r.word2 = kArmed;
  }
  return true;
}

// The set value and its condition are armed in one hold of TvlCommunic: a set
// call on another thread comes before both or after both. The set call's step
// lock is taken first, as the lock order asks.
bool DevMeas::SetTorqueCond(float torque, int32_t mode, float tolerance) {
  MutexHold step(StepMutex());
  CommLock comm(m_commMutex, m_lineMutex);
  if (!SetTorque(torque, 1)) return false;
  return ArmCondition(kTorque, mode, tolerance);
}

bool DevMeas::SetOmegaCond(float speed, int32_t mode, float tolerance) {
  MutexHold step(StepMutex());
  CommLock comm(m_commMutex, m_lineMutex);
  if (!SetOmega(speed, 1)) return false;
  return ArmCondition(kSpeed, mode, tolerance);
}

bool DevMeas::SetAngleCond(float angle, int16_t argument, int32_t mode, float tolerance) {
  if (!SetAngle(angle, argument, 0.0f, 0.0f, 1)) return false;
  m_angleSetPoint = angle;
  return ArmCondition(kAngle, mode, tolerance);
}

bool DevMeas::SetGapCond(float gap, int32_t mode, float tolerance) {
  // The argument is in metres and the lift methods work in millimetres: 0.0005 becomes 0.5.
  if (!LiftSetGap(gap * 1000.0f)) return false;
  // Mode 1 sets the gap without driving the lift to it; mode 0 still drives, although nothing is
  // watched afterwards.
  if (mode != 1 && !LiftToMeasurePos(2)) return false;
  return ArmCondition(kGap, mode, tolerance);
}

bool DevMeas::SetNForceCond(float force, int32_t mode, float tolerance) {
  if (!LiftMoveByForce(force)) return false;
  m_normalForceSetPoint = force;
  return ArmCondition(kNormalForce, mode, tolerance);
}

namespace {

// Look at the state before using the time: while a condition is armed, word3 still holds whatever
// an earlier run left there.
bool ConditionTime(const ConditionRecord& r, uint32_t* state, float* time) {
  if (r.word2 == kIdle) return false;
  if (state) *state = r.word2;
  if (time) *time = TimeOf(r);
  return true;
}

}  // namespace

bool DevMeas::GetTorqueCondTime(uint32_t* s, float* t) {
  return ConditionTime(m_conditions[kTorque], s, t);
}
bool DevMeas::GetOmegaCondTime(uint32_t* s, float* t) {
  return ConditionTime(m_conditions[kSpeed], s, t);
}
bool DevMeas::GetAngleCondTime(uint32_t* s, float* t) {
  return ConditionTime(m_conditions[kAngle], s, t);
}
bool DevMeas::GetGapCondTime(uint32_t* s, float* t) {
  return ConditionTime(m_conditions[kGap], s, t);
}
bool DevMeas::GetNForceCondTime(uint32_t* s, float* t) {
  return ConditionTime(m_conditions[kNormalForce], s, t);
}

void DevMeas::CheckCondition(int index, bool readOk, float value, float target,
                             float toleranceScale) {
  ConditionRecord& r = m_conditions[index];
  if (!readOk) {
    // One failed read ends the watching, because Supervise skips every state but kArmed.
    SetTimeOf(r, 0.0f);
    r.word2 = kReadFailed;
    return;
  }
  bool reached = false;
  const float tolerance = r.value * toleranceScale;
  switch (static_cast<int32_t>(r.kind)) {
    // Mode 2 is met by the first successful read, whatever its value.
    case 2:
      reached = true;
      break;
    case 3:
      reached = std::fabs(value - target) <= tolerance;
      break;
    // With target -200 and value -198 the deviation is 2 * 100 / 200 = 1, which meets a tolerance
    // of 1.
    case 4:
      // In percent of the target's size (a negative target is not met at
      // once); around a target of 0 the condition is never met.
      reached =
          target != 0.0f && std::fabs(value - target) * 100.0f / std::fabs(target) <= tolerance;
      break;
    default:
      break;
  }
  if (!reached) return;
  float now = 0.0f;
  GetTime(&now);
  SetTimeOf(r, now);
  r.word2 = kReached;
  if (index == kGap) OnGapReached();
}

void DevMeas::Supervise() {
  static const int order[] = {kSpeed, kTorque, kAngle, kGap, kNormalForce};
  for (int index : order) {
    if (m_conditions[index].word2 != kArmed) continue;
    float value = 0.0f;
    bool ok = false;
    float target = 0.0f;
    float scale = 1.0f;
    switch (index) {
      case kSpeed:
        ok = GetOmega(&value, 1);
        target = m_speedSetPoint;
        break;
      case kTorque:
        ok = GetTorque(&value, 1);
        target = m_torqueSetPoint;
        break;
      case kAngle:
        ok = GetAngle(&value);
        target = m_angleSetPoint;
        break;
      case kGap:
        ok = LiftGetCurrentGap(&value);
        target = m_gapSetPoint;
        // Gap and set point are in millimetres but the tolerance was given in metres, so in mode 3
        // a tolerance of 0.00001 allows 0.01 mm.
        scale = 1000.0f;
        break;
      case kNormalForce:
        // The force comes from the current data set instead of a read of its own; a missing value
        // counts as a failed read.
        value = m_current.normalForce;
        ok = !IsMissing(value);
        target = m_normalForceSetPoint;
        break;
    }
    CheckCondition(index, ok, value, target, scale);
  }
}

bool DevMeas::SetTrigger(uint8_t on, float, float delay) {
  if (on && delay <= 0.0f)
    TriggerOutput(true);
  else if (!on)
    TriggerOutput(false);
  return true;
}
