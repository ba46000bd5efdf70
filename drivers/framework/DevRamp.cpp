// Software ramp, time base and interpolation.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CommLock.h"
#include "DevBase.h"
#include "DevLog.h"
#include "DriverLibrary.h"
#include "MutexHold.h"

namespace {

uint32_t RampClass(uint32_t flags) { return flags & kRampClassMask; }

// Spins (with a 1 ms sleep) until `done` or `limitMs` has passed; false on time-out.
template <class Done>
bool WaitBounded(Done done, DWORD limitMs) {
  // The unsigned difference stays right when the tick count wraps. The condition is tested before
  // the time, so one that already holds succeeds even with a limit of 0.
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= limitMs) return false;
    Sleep(1);
  }
  return true;
}

}  // namespace

// Segments are numbered from 1. The selected one is refused, so what InitRamp found valid cannot
// change before BeginRamp copies it.
bool DevBase::SetRampParms(const RampSegment* record, uint16_t n) {
  std::lock_guard<std::mutex> lock(m_rampLock);
  if (!record || n == 0 || n > kRampSegments || n == m_selectedSegment) return false;
  uint32_t kind = RampClass(record->flags);
  if (kind != kRampLinear && kind != kRampLogarithmic) return false;

  RampSegment& s = m_ramps[n - 1];
  memcpy(&s, record, 24);
  // Cleared first, so a return on an error below leaves a slot that InitRamp refuses; its former
  // contents are already overwritten.
  s.valid = 0;

  // The caller gives a rate or a duration, not both. A linear segment from 10 to 4 at -2 per
  // second gets a duration of 3 s; a rate pointing away from the end is refused.
  if (s.rate != 0.0f) {
    if (s.duration != 0.0f) return false;
    if ((s.end > s.start && !(s.rate > 0.0f)) || (s.end < s.start && !(s.rate < 0.0f)))
      return false;
    // A logarithmic ramp needs positive ends, or its values are not numbers.
    if (kind == kRampLogarithmic && !(s.start > 0.0f && s.end > 0.0f)) {
      SetError("SetRampParms", 1, 0);
      return false;
    }
    s.duration = std::fabs((s.end - s.start) / s.rate);
  } else if (s.duration != 0.0f) {
    // Linear, 0 to 50 in 10 s gives 5 per second. Logarithmic, 1 to 100 in 4 s gives (2 - 0) / 4 =
    // 0.5 decades per second.
    if (kind == kRampLinear)
      s.rate = (s.end - s.start) / s.duration;
    else if (s.start > 0.0f && s.end > 0.0f)
      s.rate = static_cast<float>((std::log10(s.end) - std::log10(s.start)) / s.duration);
    else {
      SetError("SetRampParms", 1, 0);
      return false;
    }
  }

  if ((s.flags & kRampEndBitsMask) == 0) s.flags |= kRampEndByDuration | kRampEndByValue;
  // RunRamp takes no steps at rate 0, so an end by value could never be noticed there.
  if (s.rate == 0.0f) s.flags &= ~kRampEndByValue;
  s.valid = 1;
  return true;
}

bool DevBase::GetRampParms(RampSegment* record, uint16_t n) {
  if (!record || n == 0 || n > kRampSegments) return false;
  std::lock_guard<std::mutex> lock(m_rampLock);
  *record = m_ramps[n - 1];
  return true;
}

// Selects the segment for the next ExecuteRamp. EndRamp clears the selection, so each run needs a
// new call.
bool DevBase::InitRamp(uint16_t n) {
  std::lock_guard<std::mutex> lock(m_rampLock);
  if (n == 0 || n > kRampSegments || !m_ramps[n - 1].valid || (m_state & state::kRampRunning))
    return false;
  m_selectedSegment = n;
  return true;
}

// Hands out a copy, so RunRamp can work through the segment without holding m_rampLock.
bool DevBase::BeginRamp(RampSegment* segment) {
  std::lock_guard<std::mutex> lock(m_rampLock);
  const uint16_t n = m_selectedSegment;
  if (n == 0 || !TakeStateBits(state::kRampRunning)) return false;
  *segment = m_ramps[n - 1];
  return true;
}

// Clears the break bit together with the running bit; a break left standing would end the next
// ramp before its first step in the loop.
void DevBase::EndRamp() {
  std::lock_guard<std::mutex> lock(m_rampLock);
  m_selectedSegment = 0;
  m_state &= ~(state::kRampRunning | state::kBreak);
  m_activity = 0;
}

bool DevBase::ExecuteRamp() {
  RampSegment s;
  if (!BeginRamp(&s)) return false;
  return RunRamp(s);
}

// Blocks until the ramp ends. A break or shutdown still returns true; only a step value that could
// not be set returns false.
bool DevBase::RunRamp(const RampSegment& s) {
  const uint32_t kind = RampClass(s.flags);
  const DWORD interval = s.stepInterval > 0 ? static_cast<DWORD>(s.stepInterval) : 1;

  DWORD t0, next;
  bool result = true;
  {
    // The ramp begins with its first value on the wire: a reading taken
    // before it is not one of the ramp's.
    MutexHold step(StepMutex());  // the device's step lock, when it has one
    CommLock lock(m_commMutex, m_lineMutex);
    m_activity = 1;
    // Taken once both locks are held, so waiting for the line does not use up ramp time.
    t0 = GetTickCount();
    next = t0 + interval;
    if (!SetRampStepValue(s.start)) {
      m_state |= state::kBreak;
      result = false;
    }
  }
  while (!(m_state & (state::kBreak | state::kShutDown))) {
    // The bit ends the loop at its next test, so a step already due in this pass is still sent.
    if ((s.flags & kRampEndByDuration) && (GetTickCount() - t0) * 0.001 > s.duration)
      m_state |= state::kBreak;
    // The signed difference keeps the comparison right when the tick count wraps.
    if (s.rate != 0.0f && static_cast<LONG>(GetTickCount() - next) >= 0) {
      bool applied;
      {
        // Same order as for the first value: step lock, then line. Reversing it in one place could
        // deadlock two threads.
        MutexHold step(StepMutex());  // the device's step lock, when it has one
        CommLock lock(m_commMutex, m_lineMutex);
        // Read after the locks, so a step delayed by a busy line gets the value for now. Linear
        // from 10 at -2 per second, 1.5 s gives 7.
        float t = static_cast<float>(GetTickCount() - t0) * 0.001f;
        float value = s.start;
        if (kind == kRampLinear)
          value = s.start + t * s.rate;
        else if (kind == kRampLogarithmic)
          value = std::pow(10.0f, std::log10(s.start) + t * s.rate);
        else
          m_state |= state::kBreak;
        // The value never overshoots the end. Without kRampEndByValue the end value is sent again
        // at each step until the duration or a break ends the ramp.
        if ((s.rate > 0.0f && value >= s.end) || (s.rate < 0.0f && value <= s.end)) {
          value = s.end;
          if (s.flags & kRampEndByValue) m_state |= state::kBreak;
        }
        applied = SetRampStepValue(value);
      }
      if (!applied) {
        result = false;
        break;
      }
      // Counted from the schedule, not from now: with a 100 ms interval, a step due at 100 but
      // made at 130 is followed by one at 200.
      next += interval;
    }
    Sleep(1);
  }

  // Reached on each way out of the loop; if the running bit stayed set, InitRamp would refuse
  // every later ramp.
  EndRamp();
  return result;
}

// False means the ramp was still running when m_breakTimeout ran out; its selection is then kept.
bool DevBase::BreakExecute() {
  bool ended = true;
  if (BreakWhileRunning(state::kRampRunning)) {
    ended = WaitBounded([this] { return !(m_state & state::kRampRunning); }, m_breakTimeout);
  }
  if (ended) {
    std::lock_guard<std::mutex> lock(m_rampLock);
    // Tested again under the lock, since another thread may have begun a ramp after the wait. A
    // segment selected but not started is deselected too.
    if (!(m_state & state::kRampRunning)) m_selectedSegment = 0;
  }
  return ended;
}

// Asks the waiting code to stop, then waits for it to clear m_waitFlag. With no wait in progress
// there is nothing to break.
bool DevBase::BreakWait() {
  if (!m_waitFlag) return true;
  m_waitBreak = 1;
  return WaitBounded([this] { return m_waitFlag == 0; }, m_breakTimeout);
}

bool DevBase::ResetTime() {
  m_timeBase = GetTickCount();
  if (m_logFlag && IsCommOpen()) devlog::WriteStamped("DevResetTime\t0.000");
  return true;
}

bool DevBase::GetTime(float* seconds) {
  DWORD elapsed = GetTickCount() - m_timeBase;  // unsigned: one wrap-around is harmless
  float value = static_cast<float>(elapsed) * 0.001f;
  if (seconds) *seconds = value;
  if (m_logFlag) {
    char text[64];
    snprintf(text, sizeof text, "DevGetTime\t%.3f", static_cast<double>(value));
    devlog::WriteStamped(text);
  }
  // A null pointer still gets the time logged, but counts as failure.
  return seconds != nullptr;
}

float DevBase::InterpolateTable(const float* x, const float* y, int n, float v) {
  // Below the table (or not comparable) there is nothing to interpolate.
  if (!x || !y || n < 1 || !(v >= x[0])) return 0.0f;
  // x must ascend. With x 10, 20 and y 1, 3, v = 15 gives 2; from the last x upwards the last y
  // holds.
  for (int i = 1; i < n; ++i) {
    if (v < x[i]) return y[i - 1] + (y[i] - y[i - 1]) / (x[i] - x[i - 1]) * (v - x[i - 1]);
  }
  return y[n - 1];
}

// An unknown table letter or a table not enabled in the options returns the temperature unchanged.
float DevBase::InterpolateOffset(float kelvin, char table) {
  const float* temps;
  const float* offsets;
  int32_t count;
  if (table == 'L' || table == 'l') {
    if (!(m_descriptor->optionFlags & kOptionLowerOffsetTable)) return kelvin;
    temps = m_descriptor->lowerTemps;
    offsets = m_descriptor->lowerOffsets;
    count = m_descriptor->lowerCount;
  } else if (table == 'U' || table == 'u') {
    if (!(m_descriptor->optionFlags & kOptionUpperOffsetTable)) return kelvin;
    temps = m_descriptor->upperTemps;
    offsets = m_descriptor->upperOffsets;
    count = m_descriptor->upperCount;
  } else {
    return kelvin;
  }
  if (count > kOffsetTableSize)
    count = kOffsetTableSize;  // the host's count never reads past the table

  float offset = 0.0f;
  if (count == 1) {
    // A single entry has no neighbour to interpolate with, so it applies only within 0.2 of its
    // temperature.
    if (std::fabs(kelvin - temps[0]) <= 0.2f) offset = offsets[0];
  } else if (count >= 2) {
    // Finds the nearest entries at or below and at or above, so the table need not be sorted.
    // Outside its range one index stays -1 and the offset stays 0.
    int lo = -1, hi = -1;
    for (int i = 0; i < count; ++i) {
      if (temps[i] <= kelvin && (lo < 0 || temps[i] > temps[lo])) lo = i;
      if (temps[i] >= kelvin && (hi < 0 || temps[i] < temps[hi])) hi = i;
    }
    if (lo >= 0 && hi >= 0) {
      // An exact hit gives the same index twice, even among duplicate temperatures, which avoids
      // dividing by zero. Otherwise, with offsets 0.1 at 4 and 0.4 at 10, 6 gets 0.2 and returns
      // 6.2.
      if (lo == hi)
        offset = offsets[lo];
      else
        offset = offsets[lo] +
                 (kelvin - temps[lo]) * (offsets[hi] - offsets[lo]) / (temps[hi] - temps[lo]);
    }
  }
  return kelvin + offset;
}
