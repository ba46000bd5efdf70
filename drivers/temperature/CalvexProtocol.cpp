// Calvex: the controller's replies, temperature reads, device ramps and the
// diagnose window.
//
// Every command is one ASCII line ended by CR; so is every reply. Numeric
// replies carry their values from the third character on; temperatures on
// the wire are degrees Celsius ("%e" when sent). An error reply is 'F' and
// the error number. In master mode every command is prefixed with '~'.
//   --> "R TP"                 <-- "TP:VEK 4.2"
//   --> "R VE"                 <-- "OK:2.10.3-1"          version 210003
//   --> "C WS 1.000000e+02"    <-- "OK"
//   --> "C AT"                 <-- "AT 99.8 120.0 101.5 98.7"
//   --> "C AT"                 <-- "AT 96.8 -196.0 97.3 97.0"   (nitrogen tank)
//   --> "C WS 9.000000e+02"    <-- "F112"                 0x20210015
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <language/Language.h>
#include <units/Units.h>

#include "Calvex.h"
#include "CommLock.h"
#include "DevDiagDlg.h"

namespace {
// Time stamps shared by every oven object of the process.
std::atomic<DWORD> g_lastPoll{0};
std::atomic<bool> g_polled{false};
std::atomic<DWORD> g_lastVersionShown{0};
std::atomic<bool> g_versionShown{false};

constexpr DWORD kPollIntervalMs = 250;
constexpr DWORD kVersionIntervalMs = 10000;
constexpr DWORD kRampWaitStepMs = 10;
constexpr unsigned short kTemperature = 4;
// The controller's refusal of a ramp start or selection while a ramp runs.
constexpr long kErrorRampRuns = 104;
// The controller's refusal of a value beyond its range; a controller that
// refuses to stop a regulation that does not run answers the stop with it.
constexpr long kErrorOutOfRange = 112;

bool IsRampStart(const char* command) {
  if (!command) return false;
  if (command[0] == '~') ++command;  // master mode
  return strcmp(command, "C RS") == 0;
}

struct ErrorMapping {
  uint16_t first, last;
  uint32_t code;
};
constexpr ErrorMapping kDeviceErrors[] = {
    {105, 105, 0x20120001}, {107, 107, 0x20110003}, {112, 112, 0x20210015}, {113, 113, 0x20220014},
    {114, 114, 0x20220016}, {115, 115, 0x20220017}, {116, 116, 0x20220018}, {135, 135, 0x20110087},
    {136, 137, 0x20110089}, {138, 139, 0x2011008B}, {140, 141, 0x20110050}, {143, 143, 0x2011008F},
    {144, 144, 0x20110090}, {145, 145, 0x20110091}, {146, 146, 0x20110092}, {147, 147, 0x20110093},
    {148, 148, 0x20110094},
};

// What a sensor can read lies between absolute zero and a heat no oven
// reaches; "nan", "inf" or 1e39 are no temperature. The set-point range is
// no bound here: a tank of liquid nitrogen reads -196.
constexpr double kAbsoluteZeroCelsius = -273.15;
constexpr double kBeyondAnyOvenCelsius = 1.0e4;

bool IsTemperature(double celsius) {
  return std::isfinite(celsius) && celsius >= kAbsoluteZeroCelsius &&
         celsius <= kBeyondAnyOvenCelsius;
}

// The `count` temperatures (degC) of a numeric reply, from its third
// character on; false when one is missing or no temperature.
bool ReplyTemperatures(const char* reply, float* values, int count) {
  if (strnlen(reply, 3) < 3) return false;
  const char* at = reply + 2;
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const double v = strtod(at, &end);
    if (end == at || !IsTemperature(v)) return false;
    values[i] = static_cast<float>(v);
    at = end;
  }
  return true;
}

void ShowTemperature(HWND dialog, int id, float kelvin) {
  double value = kelvin;
  UnitGetCurrent(kTemperature, value, &value);
  char text[32];
  snprintf(text, sizeof text, "%#.4g", value);
  SetDlgItemTextA(dialog, id, text);
}
}  // namespace

uint32_t Calvex::MapDeviceError(uint16_t number, uint32_t suppress) {
  for (const ErrorMapping& m : kDeviceErrors)
    if (number >= m.first && number <= m.last) return m.code;
  if (suppress) return 0;
  return 0x28020000u | ((number + 0x8000u) & 0xFFFFu);
}

uint32_t Calvex::CheckDeviceError(const char* command, char* reply, uint8_t suppress) {
  if (!reply || reply[0] != 'F') return 0;
  long n = strtol(reply + 1, nullptr, 10);
  // A ramp start sent again after an attempt whose reply was lost: the
  // controller says a ramp runs, the one that attempt started.
  if (n == kErrorRampRuns && UncertainAttempts() > 0 && IsRampStart(command)) return 0;
  // A stop of the regulation sent without knowing that the controller
  // regulates (a new device, a switch whose reply was lost, or an attempt of
  // this stop whose reply was lost): the controller refuses it because no
  // regulation runs, which is what the stop was for.
  if (n == kErrorOutOfRange && m_stopUnderWay && (m_stopUnknowing || UncertainAttempts() > 0))
    return 0;
  if (n < 0 || n > 0xFFFF) n = 0xFFFF;
  uint32_t code = MapDeviceError(static_cast<uint16_t>(n), suppress);
  if (code == 0) return 0;
  // Marks the reply as a failed transaction; never longer than the reply
  // that arrived, since the buffer's size is not known here.
  char marked[16];
  snprintf(marked, sizeof marked, "%c%04X", 0xA7, code);
  size_t room = strlen(reply);
  size_t n2 = strlen(marked) < room ? strlen(marked) : room;
  memcpy(reply, marked, n2);
  reply[n2] = '\0';
  return code;
}

bool Calvex::ReadAllTemps(float* current, float* tank, float* radiation, float* convection) {
  float* outputs[] = {current, tank, radiation, convection};
  for (float* o : outputs)
    if (o) *o = kNoTemperature;

  char reply[256] = {};
  float values[4] = {kNoTemperature, kNoTemperature, kNoTemperature, kNoTemperature};
  bool ok;
  int read = 0;
  if (m_remoteChannel && !m_master) {
    ok = Send("GetTemp", reply, sizeof reply, "C IT") && ReplyTemperatures(reply, values, 1);
    read = 1;
  } else {
    ok = Send("GetAllTemps", reply, sizeof reply, "C AT") && ReplyTemperatures(reply, values, 4);
    read = 4;
  }
  if (!ok) return false;

  {
    // The set point the controller works with (a ramp moves it), recorded in
    // the hold of the exchange that read it: a set point sent after it is
    // not overwritten by it.
    CommLock lock(m_commMutex, m_lineMutex);
    char setReply[256] = {};
    float set = 0.0f;
    if (Send("GetLastSetTemp", setReply, sizeof setReply, "C ST") &&
        ReplyTemperatures(setReply, &set, 1))
      m_lastSetTemp = set + kCelsiusZero;
  }

  // Outputs that were not read stay -500.
  for (int i = 0; i < read; ++i)
    if (outputs[i]) *outputs[i] = values[i] + kCelsiusZero;
  return true;
}

void Calvex::Poll() {
  DWORD now = GetTickCount();
  if (g_polled && now - g_lastPoll < kPollIntervalMs) return;
  float c, t, r, v;
  if (ReadAllTemps(&c, &t, &r, &v)) {
    m_current = c;
    m_tank = t;
    m_radiation = r;
    m_convection = v;
  }
  g_lastPoll = GetTickCount();
  g_polled = true;
}

bool Calvex::SetRampParms(const RampSegment* segment, uint16_t number) {
  if (!DevBase::SetRampParms(segment, number)) return false;
  const RampSegment& s = m_ramps[number - 1];
  if ((s.flags & kRampClassMask) != kRampLinear) return true;
  return Send("SetRampParms", nullptr, 0, "C SP %i %e %e %e", number - 1,
              static_cast<double>(s.start) - kCelsiusZero,
              static_cast<double>(s.end) - kCelsiusZero, static_cast<double>(s.duration));
}

bool Calvex::InitRamp(uint16_t number) {
  if (!DevBase::InitRamp(number)) return false;
  if ((m_ramps[number - 1].flags & kRampClassMask) != kRampLinear) return true;
  return Send("InitRamp", nullptr, 0, "C AS %i", number - 1);
}

bool Calvex::ExecuteRamp() {
  RampSegment s;
  if (!BeginRamp(&s)) return false;
  const uint32_t kind = s.flags & kRampClassMask;
  if (kind == kRampLogarithmic) return RunRamp(s);
  if (kind != kRampLinear) {
    EndRamp();
    return false;
  }

  bool started;
  {
    // The start and a break's stop each go out in one hold of the line: a
    // break either comes first, and then nothing is started, or after the
    // start's whole exchange, and then stops what it began.
    CommLock lock(m_commMutex, m_lineMutex);
    if (m_state & (state::kBreak | state::kShutDown)) {
      EndRamp();
      return true;
    }
    // A ramp that an earlier start may have left running (its stop failed)
    // is stopped first: this start's end or refusal is not taken for its.
    if (m_rampMayRun && !Send("BreakRamp", nullptr, 0, "C RP")) {
      EndRamp();
      return false;
    }
    m_activity = 1;
    // On a link already failed nothing goes out: the attempts counted are another call's.
    const bool linkUp = !(m_state & state::kCommFailed);
    started = Send("ExecuteRamp", nullptr, 0, "C RS");
    // A controller that refused every attempt runs no ramp. One whose reply
    // was lost may run it: it is stopped before the start is reported as
    // failed, or, where even that fails, by the next break.
    m_rampMayRun =
        started || (linkUp && UncertainAttempts() > 0 && !Send("BreakRamp", nullptr, 0, "C RP"));
  }
  if (started) {
    // The controller runs the ramp; wait for its duration or a break.
    const DWORD start = GetTickCount();
    while (!(m_state & (state::kBreak | state::kShutDown))) {
      if ((GetTickCount() - start) * 0.001 > s.duration) {
        // Timed from the start's reply: the controller's ramp is over.
        m_rampMayRun = false;
        m_state |= state::kBreak;
      }
      Sleep(kRampWaitStepMs);
    }
  }
  EndRamp();
  return started;
}

bool Calvex::BreakExecute() {
  bool stopped = true;
  if ((m_state & state::kRampRunning) || m_rampMayRun) {
    // Waits for a start under way; a start not yet sent sees the break and
    // is not sent.
    CommLock lock(m_commMutex, m_lineMutex);
    if (m_rampMayRun) {
      stopped = Send("BreakRamp", nullptr, 0, "C RP");
      if (stopped) m_rampMayRun = false;
    }
    BreakWhileRunning(state::kRampRunning);
  }
  return DevBase::BreakExecute() && stopped;
}

bool Calvex::InitSVInfo(HWND dialog) {
  if (!dialog) return false;
  SetDlgItemTextA(dialog, 102, m_type);
  const struct {
    int id;
    const char* text;
  } labels[] = {{120, "Temperature"}, {127, "Set"},       {111, "Current"},
                {121, "Tank"},        {114, "Radiation"}, {124, "Convection"}};
  for (const auto& l : labels) SetDlgItemTextA(dialog, l.id, LangGetText(l.text, 1));
  for (int id : {128, 123, 126, 116, 113})
    SetDlgItemTextA(dialog, id, UnitGetUnitText(kTemperature));
  return true;
}

void Calvex::UpdateSVInfo() {
  TDevDiagDlg* dialog = m_diagDialog;
  if (!dialog || !dialog->GetHandle()) return;
  HWND h = dialog->GetHandle();
  DWORD now = GetTickCount();
  if (!g_versionShown || now - g_lastVersionShown >= kVersionIntervalMs) {
    g_lastVersionShown = now;
    g_versionShown = true;
    char version[kModuleTextSize] = {};
    if (!GetVersionString(0, version)) return;
    SetDlgItemTextA(h, 104, version);
  }
  ShowTemperature(h, 105, m_lastSetTemp);
  float c, t, r, v;
  if (!ReadAllTemps(&c, &t, &r, &v)) return;
  ShowTemperature(h, 112, c);
  ShowTemperature(h, 122, t);
  ShowTemperature(h, 125, r);
  ShowTemperature(h, 115, v);
}
