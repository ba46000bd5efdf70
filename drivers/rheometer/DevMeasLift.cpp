// DevMeas: the lift module behind the instrument ("L=" commands), its move
// procedures and the Dilvex gap compensation.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommLock.h"
#include "DevMeas.h"
#include "DriverLibrary.h"
#include "PumpMessages.h"
#include "RheometerDescriptor.h"
#include <language/Language.h>
#if defined(KANDOR_HAVE_UNITS)
#include <units/Units.h>
#endif

using namespace rheo;

namespace {

// Speed adaptation counter, shared by all devices of the driver.
std::atomic<int> g_adaptCounter{0};

constexpr size_t kReply = 80;

// The move procedures' own bits of the lift status word (maximum distance,
// measuring position, contact): no status read writes them.
constexpr uint32_t kProcedureBits = 0x400 | 0x800 | 0x1000;

// Takes the low four bits, so '0' to '9' give 0 to 9 and ':' to '?' give 10 to 15. Hexadecimal
// letters do not decode this way: 'A' gives 1.
int Nibble(char c) { return static_cast<unsigned char>(c) & 0x0F; }

}  // namespace

bool DevMeas::LiftLock(uint8_t on) {
  // With locking disabled nothing is sent and kLiftLocked stays untouched, yet the call succeeds.
  if (!LiftLockEnabled()) return true;
  char command[16];
  snprintf(command, sizeof command, "L=W %cM", on ? 'S' : 'E');
  char reply[kReply];
  if (!Command(command, reply, sizeof reply, "LiftLock")) return false;
  // The state bit follows only an accepted command; ReapplyGap relies on it to know whether the
  // lock must be put back.
  if (on)
    m_state |= rstate::kLiftLocked;
  else
    m_state &= ~rstate::kLiftLocked;
  return true;
}

bool DevMeas::LiftToMaxDist() {
  // Cleared before sending, so the position counts as lost even if the command fails. ReapplyGap
  // then leaves the lift alone until a measuring position has been reached again.
  m_state &= ~rstate::kLiftInPosition;
  char reply[kReply];
  return Command("L=W LD", reply, sizeof reply, "LiftToMaxDist");
}

bool DevMeas::LiftToContact() {
  m_state &= ~rstate::kLiftInPosition;
  char reply[kReply];
  return Command("L=W LK", reply, sizeof reply, "LiftToContact");
}

// Modes 2 and 3 send the same command; they differ only in how LiftToMeasurePosCtrl sets the speed
// beforehand. Any other mode but 1 is refused, with nothing sent and the position flag kept.
bool DevMeas::LiftToMeasurePos(int16_t mode) {
  char reply[kReply];
  if (mode == 1) {
    m_state &= ~rstate::kLiftInPosition;
    return Command("W AT", reply, sizeof reply, "LiftToMeasurePosTension");
  }
  if (mode == 2 || mode == 3) {
    m_state &= ~rstate::kLiftInPosition;
    return Command("L=W LM", reply, sizeof reply, "LiftToMeasurePosSpeed");
  }
  return false;
}

// Counted when called, before it waits for the line: a procedure that began
// before the call is ended by it, one that begins after it is not, and its
// halt reaches the lift before that procedure's first move (see
// MoveUnlessStopped). The stop waits only for the line, which a long
// sequence (an oscillation upload) lets go after each of its exchanges.
bool DevMeas::LiftStop() {
  StopCount::Call call(m_liftStops);
  char reply[kReply];
  return Command("L=W LH", reply, sizeof reply, "LiftStop");
}

// The check and the move share one hold of the line, so no halt can slip in between them. A stop
// counted after the mark refuses the move; an older one that is still under way only delays it.
template <class Move>
bool DevMeas::MoveUnlessStopped(uint32_t stops, Move move) {
  for (;;) {
    {
      CommLock comm(m_commMutex, m_lineMutex);
      if (LiftStoppedSince(stops)) return false;
      if (!m_liftStops.UnderWay()) return move();
    }
    // The line has been let go by now, so the waiting stop can send its halt before the next try.
    Sleep(1);
  }
}

bool DevMeas::LiftSetZero() {
  char reply[kReply];
  return Command("L=W NP", reply, sizeof reply, "LiftSetZero");
}

bool DevMeas::LiftSetSpeedLevel(uint16_t level) {
  char command[24], reply[kReply];
  snprintf(command, sizeof command, "L=W LG 0%01i", level);
  if (!Command(command, reply, sizeof reply, "LiftSetSpeed")) return false;
  // Remembered only after the lift accepted it, since LiftAdaptSpeed counts on from this level.
  m_liftSpeedLevel = level;
  return true;
}

bool DevMeas::LiftSetSpeed(float speed) {
  // Zero speed is a real stop: it is counted like any other and ends a lift procedure that is
  // running.
  if (speed == 0.0f) return LiftStop();
  uint16_t level = 2;
  // Each limit above the speed adds one level, so a higher level is slower. For 1e-5 the limits
  // 3e-5 and 1.5e-5 apply, giving level 4, which LiftGetSpeed translates back to 1e-5. The slowest
  // level reached here is 6.
  for (float limit : {3e-5f, 1.5e-5f, 7e-6f, 3e-6f})
    if (speed < limit) ++level;
  return LiftSetSpeedLevel(level);
}

bool DevMeas::LiftAdaptSpeed(bool reset) {
  if (reset) {
    g_adaptCounter = 0;
    return true;
  }
  // The step that passes 2 starts the count again, whichever device counted before it.
  int counted = ++g_adaptCounter;
  // Every third count slows the lift by one level, for example from 4 to 5, and none goes beyond
  // 6. If another thread counts in between, the exchange fails and this call changes nothing; the
  // later count then does the step.
  if (counted > 2 && m_liftSpeedLevel < 6 && g_adaptCounter.compare_exchange_strong(counted, 0))
    return LiftSetSpeedLevel(static_cast<uint16_t>(m_liftSpeedLevel + 1));
  return true;
}

bool DevMeas::LiftSetTension(float value) {
  char command[40], reply[kReply];
  snprintf(command, sizeof command, "L=W NK %f", static_cast<double>(value));
  return Command(command, reply, sizeof reply, "LiftSetTension");
}

bool DevMeas::LiftGetTension(float* tension) {
  char reply[kReply];
  if (!Command("L=R NI", reply, sizeof reply, "LiftGetTension")) return false;
  if (tension) *tension = static_cast<float>(ReplyValue(reply));
  return true;
}

// The lift's bits of the word are replaced by what the lift reports now; the
// procedures' bits stay as their procedures leave them, also while this read
// waits for the gap. The status and its gap are read in one hold, so reads
// on several threads leave the word in the order they read the lift.
bool DevMeas::LiftReadStatus(uint32_t* word) {
  CommLock comm(m_commMutex, m_lineMutex);
  // Zeroed because the failure branch below reads the reply even if the command wrote nothing into
  // it.
  char reply[kReply] = {};
  if (!Command("L=R LS", reply, sizeof reply, "LiftGetStatus")) {
    // A reply of byte 0xA7 followed by the number 48 is taken as a status of its own: it adds
    // 0x8000000 to the stored word, keeps the other bits and counts as a successful read.
    if (static_cast<unsigned char>(reply[0]) == 0xA7 &&
        static_cast<uint16_t>(strtol(reply + 1, nullptr, 10)) == 48) {
      // fetch_or returns the word from before the change, so the bit is added once more for the
      // caller.
      uint32_t now = m_liftStatus.fetch_or(0x8000000) | 0x8000000;
      if (word) *word = now;
      return true;
    }
    return false;
  }
  // The four status characters are at positions 2 to 5; a shorter reply leaves the stored word
  // unchanged.
  if (strlen(reply) < 6) return false;
  int a = Nibble(reply[2]), b = Nibble(reply[3]), c = Nibble(reply[4]), d = Nibble(reply[5]);
  // The value 5 in the low three bits also raises 0x400000, the bit on which the move procedures
  // give up.
  if ((d & 7) == 5) a |= 0x8;
  uint32_t s = 0;
  // The order of the calls matters: 0x2000 and 0x4000 are copied from 0x100 and 0x200, which must
  // be in the word already. The characters "0019", for example, give 0x1, 0x2, 0x100 and 0x2000,
  // together 0x2103.
  auto set = [&](uint32_t bit, bool on) {
    if (on) s |= bit;
  };
  set(0x1, d & 8);
  set(0x2, c & 1);
  set(0x8, b & 8);
  set(0x10, a & 2);
  set(0x20, b & 1);
  set(0x40, b & 1);
  set(0x100, (d & 7) == 1);
  set(0x200, (d & 7) == 2);
  set(0x2000, s & 0x100);
  set(0x4000, s & 0x200);
  set(0x8000, d & 4);
  set(0x100000, c & 2);
  set(0x200000, c & 4);
  set(0x400000, a & 8);
  set(0x2000000, a & 1);
  set(0x4000000, b & 2);
  set(0x8000000, b & 4);
  if (s & 0x8000) {
    // Starts at a value other than 0, and 0x80 also needs a successful read, so a failed gap read
    // cannot pass for a gap of 0.
    float gap = 1.0f;
    if (LiftGetCurrentGap(&gap) && gap == 0.0f) s |= 0x80;
  }
  uint32_t old = m_liftStatus.load();
  // A failed exchange reloads old, so a procedure bit claimed or released in the meantime is
  // carried over. On success old is the word just replaced, and the expression below yields
  // exactly what was stored.
  while (!m_liftStatus.compare_exchange_weak(old, (old & kProcedureBits) | s)) {
  }
  if (word) *word = (old & kProcedureBits) | s;
  return true;
}

bool DevMeas::LiftGetStatus(uint32_t* status) {
  uint32_t word = 0;
  if (!LiftReadStatus(&word)) return false;
  if (status) *status = word;
  return true;
}

// After a failed read this returns the last stored word, so a single lost reply does not break a
// procedure's waiting loop.
uint32_t DevMeas::LiftStatusAfterRead() {
  uint32_t word = m_liftStatus;
  LiftReadStatus(&word);
  return word;
}

bool DevMeas::LiftHasStatus(uint32_t mask) {
  uint32_t word = 0;
  return LiftReadStatus(&word) && (word & mask) != 0;
}
// Also true when the status could not be read, so it does not prove that the bits are off.
bool DevMeas::LiftLacksStatus(uint32_t mask) { return !LiftHasStatus(mask); }

// Waits until the status shows one of `mask` or the time has passed; true
// only when the status was seen.
bool DevMeas::LiftWaitStatus(DWORD milliseconds, uint32_t mask) {
  DWORD start = GetTickCount();
  for (;;) {
    PumpMessages();
    uint32_t word = 0;
    if (LiftReadStatus(&word) && (word & mask)) return true;
    // Checked after the read, so the status is read at least once even with a time of 0. The
    // unsigned difference stays right when the tick count wraps.
    if (GetTickCount() - start >= milliseconds) return false;
    Sleep(100);
  }
}

bool DevMeas::LiftGetCurrentGap(float* gap) {
  char reply[kReply];
  if (!Command("L=R MU", reply, sizeof reply, "LiftGetCurrentGap")) return false;
  // The lift reports this gap in micrometres with the opposite sign: a reply of -500 is 0.5 mm.
  // With a correction of 0.02 the caller gets 0.48, while m_rawGap keeps 0.5.
  const float raw = static_cast<float>(ReplyValue(reply) * -0.001);
  m_rawGap = raw;
  if (gap) *gap = raw - Get<float>(*m_descriptor, kGapCorrection);
  return true;
}

bool DevMeas::LiftGetGap(float* gap) {
  char reply[kReply];
  if (!Command("L=R SP", reply, sizeof reply, "LiftGetGap")) return false;
  if (gap)
    *gap =
        static_cast<float>(ReplyValue(reply) * 0.001) - Get<float>(*m_descriptor, kGapCorrection);
  return true;
}

bool DevMeas::LiftGetTablePos(int32_t* position, float* percent) {
  char reply[kReply];
  if (!Command("L=R LP", reply, sizeof reply, "LiftGetTablePos")) return false;
  int32_t pos = static_cast<int32_t>(strtol(reply + 2, nullptr, 10));
  if (position) *position = pos;
  float lower = 0.0f, travel = 0.0f;
  // The position has already been handed over here, so false without a usable travel limit means
  // only that there is no percentage.
  if (!GetLimit(1, &lower, &travel) || travel <= 0.0f) return false;
  if (percent) *percent = pos > travel ? 100.0f : static_cast<float>(pos) * 100.0f / travel;
  return true;
}

bool DevMeas::LiftGetSpeed(float* speed) {
  char reply[kReply];
  if (!Command("L=R LG", reply, sizeof reply, "LiftGetSpeed")) return false;
  static const float speeds[] = {4.17e-5f, 2.08e-5f, 1e-5f, 5e-6f, 2.5e-6f, kMissing};
  long level = strtol(reply + 2, nullptr, 10);
  // Level 2 is the first entry. A level outside 2 to 7 leaves the caller's value unchanged
  // although the call returns true, so set it beforehand.
  if (speed && level >= 2 && level <= 7) *speed = speeds[level - 2];
  return true;
}

bool DevMeas::LiftSetGap(float gap) {
  // Kept without the thermal correction, and kept even if the command fails. ReapplyGap, SetDilvex
  // and ApplySensorToLift send this value again through LiftSetGapRaw, which works out a fresh
  // correction each time.
  m_gapSetPoint = gap;
  return LiftSetGapRaw(gap);
}

bool DevMeas::LiftSetGapRaw(float gap) {
  DeviceDescriptor& d = *m_descriptor;
  float correction = 0.0f;
  uint16_t dilvex = Get<uint16_t>(d, kDilvexFlags);
  float temperature = m_current.temp0;
  // Without a valid reference, with Dilvex off or with no temperature, the correction falls back
  // to 0 and the plain gap is sent.
  if ((dilvex & kDilvexReferenceValid) && (dilvex & kDilvexOn) && !IsMissing(temperature)) {
    float alpha = Get<float>(d, kSensorExpansion);
    if (IsMissing(alpha)) alpha = Get<float>(d, kDefaultExpansion);
    // An expansion of 1e-6 per degree and 20 degrees above the reference give 0.02 mm. A gap of
    // 0.5 mm then goes out as 000520, in micrometres.
    correction = alpha * (temperature - Get<float>(d, kReferenceTemperature)) * 1000.0f;
  }
  // Stored because LiftGetCurrentGap and LiftGetGap subtract it: a lift standing at 0.52 mm is
  // still reported as 0.5.
  Put<float>(d, kGapCorrection, correction);
  char command[40], reply[kReply];
  snprintf(command, sizeof command, "L=W SP %06.0f",
           (static_cast<double>(gap) + correction) * 1000.0);
  return Command(command, reply, sizeof reply, "LiftSetGap");
}

bool DevMeas::LiftSetPosControl(uint8_t on) {
  char command[16], reply[kReply];
  snprintf(command, sizeof command, "L=W R%c", on ? '1' : '0');
  return Command(command, reply, sizeof reply, "LiftSetPosControl");
}

bool DevMeas::LiftSetShaftLong(uint8_t on) {
  char command[16], reply[kReply];
  snprintf(command, sizeof command, "L=W K%c", on ? 'E' : 'A');
  return Command(command, reply, sizeof reply, "LiftSetShaftLong");
}

bool DevMeas::LiftGetSwitchPos(float* position) {
  char reply[kReply];
  if (!Command("L=R UP", reply, sizeof reply, "LiftGetSwitchPos")) return false;
  if (position) *position = static_cast<float>(ReplyValue(reply) * 0.001);
  return true;
}

bool DevMeas::LiftSetSwitchPos(float position) {
  // At least 1 micrometre is sent, also for a position of 0 or below.
  double micrometres = std::max(1.0, static_cast<double>(position) * 1000.0);
  char command[40], reply[kReply];
  snprintf(command, sizeof command, "L=W UP %06.0f", micrometres);
  return Command(command, reply, sizeof reply, "LiftSetSwitchPos");
}

bool DevMeas::ApplySensorToLift() {
  float gap = 0.0f;
  if (LiftGetGap(&gap)) {
    // One copy, so the value compared is the value sent even if another thread sets a new gap
    // meanwhile.
    const float setPoint = m_gapSetPoint;
    if (std::fabs(gap - setPoint) > 1e-6f) LiftSetGapRaw(setPoint);
    ChangeSensor([&](SensorRecord& r) { r.currentGap = gap; });
  }
  const float switchPosition = Sensor().switchPosition;
  float position = 0.0f;
  // Only a difference above 1e-6 is written to the lift. If the position cannot be read, nothing
  // is sent and the call still succeeds.
  if (LiftGetSwitchPos(&position) && std::fabs(position - switchPosition) > 1e-6f)
    LiftSetSwitchPos(switchPosition);
  return true;
}

bool DevMeas::ReapplyGap() {
  uint16_t dilvex = Get<uint16_t>(*m_descriptor, kDilvexFlags);
  // Nothing to do unless the lift stands in measuring position with Dilvex on; otherwise the set
  // point is sent again with the correction for the present temperature.
  if (!(m_state & rstate::kLiftInPosition) || !(dilvex & kDilvexOn)) return true;
  // Noted before unlocking, because LiftLock(0) clears the bit.
  bool locked = (m_state & rstate::kLiftLocked) != 0;
  if (locked) LiftLock(0);
  LiftSetGapRaw(m_gapSetPoint);
  LiftSetPosControl(1);
  if (locked) LiftLock(1);
  return true;
}

// Reading, changing and writing happen in one hold, so concurrent changes to different bits are
// not lost. The flags from before the change are returned, so the caller can tell whether a bit
// was set until now.
uint16_t DevMeas::ChangeDilvexFlags(uint16_t (*change)(uint16_t)) {
  std::lock_guard<std::mutex> hold(m_descriptorWords);
  const uint16_t flags = Get<uint16_t>(*m_descriptor, kDilvexFlags);
  Put<uint16_t>(*m_descriptor, kDilvexFlags, change(flags));
  return flags;
}

bool DevMeas::SetDilvex(uint8_t on) {
  DeviceDescriptor& d = *m_descriptor;
  auto apply = [&] {
    LiftSetGapRaw(m_gapSetPoint);
    if (m_state & rstate::kLiftInPosition) LiftSetPosControl(1);
  };
  if (!on) {
    // Switching off moves the lift only if Dilvex was on; the correction is then 0 and the plain
    // set point is sent.
    if (ChangeDilvexFlags([](uint16_t f) -> uint16_t { return f & ~kDilvexOn; }) & kDilvexOn)
      apply();
    return true;
  }
  // On at once unless the user is to be asked about the reference first.
  const uint16_t flags = ChangeDilvexFlags(
      [](uint16_t f) -> uint16_t { return (f & kDilvexAsk) ? f : f | kDilvexOn; });
  if (!(flags & kDilvexAsk)) {
    apply();
    return true;
  }
  // The reference temperature in the user's current temperature unit.
  float shown = Get<float>(d, kReferenceTemperature);
  char unit[32] = "K";
#if defined(KANDOR_HAVE_UNITS)
  UnitGetCurrent(static_cast<unsigned short>(4), shown, &shown);
  snprintf(unit, sizeof unit, "%s", UnitGetUnitText(4));
#endif
  char text[300];
  snprintf(text, sizeof text, "%s: %#.4g %s\n%s", LangGetText("Last reference temperature", 1),
           static_cast<double>(shown), unit, LangGetText("Ok to use?", 1));
  int answer = MessageBoxA(nullptr, text, LangGetText("Dilvex Verification", 1),
                           MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND);
  // Cancel changes nothing and fails. No leaves the flags alone, but the gap is still sent again
  // and the call succeeds.
  if (answer == IDCANCEL) return false;
  if (answer == IDYES)
    ChangeDilvexFlags([](uint16_t f) -> uint16_t { return (f | kDilvexOn) & ~kDilvexAsk; });
  apply();
  return true;
}

bool DevMeas::LiftToZeroPointCtrl(int32_t timeoutSeconds) {
  if (!LiftToContactCtrl(timeoutSeconds)) return false;
  // Only the reference bits change: Dilvex itself may be switched meanwhile.
  bool referenceRead = false, referenceValid = false;
  if (GetFlags(4) & 0x20) {
    referenceRead = true;
    float t = kMissing;
    if (GetTemp(&t, 0, 1) && !IsMissing(t) && t >= 0.0f) {
      // The temperature is written before the valid bit is set further down, so LiftSetGapRaw does
      // not find the bit set for a reference that is not there yet.
      Put<float>(*m_descriptor, kReferenceTemperature, t);
      referenceValid = true;
    }
  }
  // Without a temperature reading by design, an earlier reference keeps its validity. A reading
  // that was tried and failed withdraws it, so no correction is made from it. In every case the
  // question to the user is dropped.
  if (!referenceRead)
    ChangeDilvexFlags([](uint16_t f) -> uint16_t { return f & ~kDilvexAsk; });
  else if (referenceValid)
    ChangeDilvexFlags(
        [](uint16_t f) -> uint16_t { return (f | kDilvexReferenceValid) & ~kDilvexAsk; });
  else
    ChangeDilvexFlags(
        [](uint16_t f) -> uint16_t { return f & ~(kDilvexReferenceValid | kDilvexAsk); });
  // The zero point is set last, since it is only meaningful while the lift is in contact.
  return LiftSetZero();
}

// Common loop of the two simple procedures. The procedure's bit is taken
// before anything is sent and given back on every way out, so a second call
// of the same procedure is refused for as long as the first runs. A stop
// asked for from the start on ends it; one asked for before does not.
bool DevMeas::RunLiftProcedure(const LiftProcedure& p, bool (DevMeas::*command)(),
                               int32_t timeoutSeconds) {
  const uint32_t stops = m_liftStops.Mark();
  if (!ClaimLiftProcedure(p.ownBit)) return false;
  const uint32_t flags4 = GetFlags(4);
  bool result = true;
  int retries = 25;
  // First move and repeats both go through the stop check, so a repeat cannot restart a lift that
  // was halted.
  auto move = [&] { return MoveUnlessStopped(stops, [&] { return (this->*command)(); }); };
  // If the target already shows, nothing is sent and the procedure succeeds.
  if (!(LiftStatusAfterRead() & p.target)) {
    m_acquisition = 0;
    result = move();
    if (result) {
      DWORD start = GetTickCount();
      // Gives the lift up to two seconds to show 0x100 or 0x200; otherwise the loop could take a
      // lift that is just starting for an idle one and send the move again. The result is not
      // needed, as the loop reads the status itself.
      LiftWaitStatus(2000, 0x300);
      for (;;) {
        PumpMessages();
        const uint32_t status = LiftStatusAfterRead();
        // Tested before stop and time limit, so a target reached in the same round still counts as
        // success.
        if (status & p.target) break;
        if (p.abortOnFault && (status & 0x400000)) {
          result = false;
          break;
        }
        if (p.resend && !(flags4 & 0x100) && !(status & 0x300) && !LiftStoppedSince(stops)) {
          // Starting from 25, this allows 24 repeats; the next attempt ends in failure.
          if (--retries <= 0) {
            result = false;
            break;
          }
          move();
        }
        if (LiftStoppedSince(stops)) {
          result = false;
          break;
        }
        if (GetTickCount() - start > static_cast<DWORD>(timeoutSeconds) * 1000u) {
          result = false;
          break;
        }
        Sleep(100);
      }
    }
    m_acquisition = 1;
  }
  ReleaseLiftProcedure(p.ownBit);
  return result;
}

// fetch_or returns the old word, so of several callers only the one that turned the bit on gets
// true, and only that one may release it.
bool DevMeas::ClaimLiftProcedure(uint32_t bit) { return !(m_liftStatus.fetch_or(bit) & bit); }

void DevMeas::ReleaseLiftProcedure(uint32_t bit) { m_liftStatus.fetch_and(~bit); }

bool DevMeas::LiftToMaxDistCtrl(int32_t timeoutSeconds) {
  // Either target bit, 0x8 or 0x40, ends the procedure.
  return RunLiftProcedure(LiftProcedure{0x400, 0x8 | 0x40, true, false}, &DevMeas::LiftToMaxDist,
                          timeoutSeconds);
}

bool DevMeas::LiftToContactCtrl(int32_t timeoutSeconds) {
  return RunLiftProcedure(LiftProcedure{0x1000, 0x1, false, true}, &DevMeas::LiftToContact,
                          timeoutSeconds);
}

bool DevMeas::LiftToMeasurePosCtrl(int16_t mode, float value, int32_t timeoutSeconds,
                                   uint32_t options, float) {
  const uint32_t stops = m_liftStops.Mark();
  if (!ClaimLiftProcedure(0x800)) return false;
  bool result = true;
  bool tensionReached = false;
  // Stops this procedure gave itself (tension reached, time out); any other ends it for good.
  uint32_t ownStops = 0;
  const DWORD start = GetTickCount();
  const DWORD limit = static_cast<DWORD>(timeoutSeconds) * 1000u;
  const uint32_t flags4 = GetFlags(4);
  // Stays 0 without a host channel, and then neither of the host-dependent ways out of a failure
  // below is taken.
  int16_t hostState = 0;
  RemoteFunctionTable remote = driverlib::Remote();
  if (remote.hostValue && m_hostChannels[1])
    remote.hostValue(m_hostChannels[1], kHostValueState, &hostState, 2);
  SetAcquisition(false);

  auto moveCommand = [&] {
    return MoveUnlessStopped(stops, [&] {
      return (options & 0x10) ? LiftToMeasurePosByValue() : LiftToMeasurePos(mode);
    });
  };
  const uint32_t before = LiftStatusAfterRead();
  // Mode 0, or a lift that already shows 0x2, skips the move and goes straight to position
  // control.
  if (mode != 0 && !(before & 0x2)) {
    bool ok = true;
    if (mode == 1)
      ok = LiftSetTension(value);
    else if (mode == 2)
      ok = LiftSetSpeed(value);
    else if (mode == 3)
      ok = LiftAdaptSpeed(true) && LiftSetSpeed(value);
    if (ok) ok = moveCommand();
    result = ok;
    if (ok) {
      LiftWaitStatus(2000, 0x302);
      for (;;) {
        PumpMessages();
        const uint32_t status = LiftStatusAfterRead();
        if (status & 0x2) break;
        if (status & 0x400000) {
          result = false;
          break;
        }
        if (mode == 1 && (options & 0x4)) {
          float tension = 0.0f;
          // 95 percent is enough: with a value of 10 the lift is halted from 9.5 on.
          if (LiftGetTension(&tension) && value * 0.95f <= tension) {
            // Counted before the halt is sent, so the check after the loops does not take it for a
            // stop from outside.
            ++ownStops;
            LiftStop();
            tensionReached = true;
            // A failure for now; the branch for tensionReached below makes the gap reached the new
            // set point and turns it into a success.
            result = false;
            break;
          }
        }
        if (!(flags4 & 0x100) && mode != 1 && !(status & 0x300) && !LiftStoppedSince(stops)) {
          // The lift gets a second to show the position or be stopped before the move is repeated.
          // In mode 3 each repeat is counted, so every third one goes a level slower.
          Sleep(1000);
          if (!LiftStoppedSince(stops) && !(LiftStatusAfterRead() & 0x2)) {
            if (mode == 3) LiftAdaptSpeed(false);
            moveCommand();
          }
        }
        // On time out the procedure halts the lift itself and leaves through the stop check below.
        // If someone else has already stopped it, no second halt is sent.
        if (GetTickCount() - start > limit && !LiftStoppedSince(stops)) {
          ++ownStops;
          LiftStop();
        }
        if (LiftStoppedSince(stops)) {
          Sleep(1000);
          result = false;
          break;
        }
        Sleep(100);
      }
    }
  }
  const uint16_t dilvex = Get<uint16_t>(*m_descriptor, kDilvexFlags);
  const bool holdPosition = (options & 0x1) || (dilvex & kDilvexOn);
  if (result && (flags4 & 0x10)) {
    if (!holdPosition) {
      LiftSetPosControl(0);
    } else if (!MoveUnlessStopped(stops, [&] { return LiftSetPosControl(1); }) &&
               LiftStoppedSince(stops)) {
      result = false;
    } else {
      // Also reached when the command failed without a stop; whether the position is held is then
      // decided by the status alone.
      for (;;) {
        PumpMessages();
        if (LiftStatusAfterRead() & 0x2) break;
        if (LiftStoppedSince(stops)) {
          Sleep(1000);
          result = false;
          break;
        }
        // Measured from the start of the whole procedure, so a slow approach leaves less time for
        // this wait.
        if (GetTickCount() - start > limit) {
          result = false;
          break;
        }
        Sleep(100);
      }
    }
  }
  // If the lift does not answer, the gap from the sensor record serves for the steps below.
  float gap = Sensor().currentGap;
  if (LiftGetCurrentGap(&gap)) ChangeSensor([&](SensorRecord& r) { r.currentGap = gap; });
  // A stop from outside is the user's word: the procedure is not turned into a success.
  const bool stoppedFromOutside = m_liftStops.Mark() - stops > ownStops;
  // One own stop plus one from outside makes 2 against an ownStops of 1, so the user's stop is
  // recognised even after a time out.
  if (!result && !stoppedFromOutside) {
    bool rescued = false;
    if ((options & 0x4) && tensionReached) {
      rescued = LiftSetGap(gap);
    } else if (hostState == 1 && (Sensor().flags & kSensorGapDependent)) {
      // Option 0x2 answers yes in advance and no message box appears.
      bool yes = (options & 0x2) != 0;
      if (!yes) {
        char text[300];
        snprintf(text, sizeof text, "%s%s", LangGetText("Measurement position not reached!", 1),
                 LangGetText("\nDo you want to run with a gap of %.3fmm?", 1));
        char body[400];
        // The joined text is itself the format here, so a translation must keep exactly one
        // floating-point placeholder and no other percent sign.
        snprintf(body, sizeof body, text, static_cast<double>(gap));
        yes = MessageBoxA(nullptr, body, "",
                          MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_SETFOREGROUND) == IDYES;
      }
      if (yes) rescued = LiftSetGap(gap);
    } else if (hostState == 2 && (options & 0x2)) {
      // No lift command in this case: the nominal gap replaces the one just read in the record.
      ChangeSensor([](SensorRecord& r) { r.currentGap = r.measuringGap; });
      rescued = true;
    }
    if (rescued) {
      result = true;
      // The position control step above was skipped or not completed on this path, so it is made
      // up for here.
      LiftSetPosControl(holdPosition ? 1 : 0);
    }
  }
  SetAcquisition(true);
  ReleaseLiftProcedure(0x800);
  // Only a successful run that moved the lift or was asked to hold the position sets the flag,
  // which lets ReapplyGap correct the gap from now on.
  if (result && (mode != 0 || (options & 0x1))) m_state |= rstate::kLiftInPosition;
  return result;
}
