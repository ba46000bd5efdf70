// ANALOG: set point and temperature through the host's master device.
//   --> "@SetTemp373.150000"   <-- (not interpreted)
//   --> "@GetTemp"             <-- "299.870000"    ("-500.0": the master has none)
#include "Analog.h"

#include <atomic>
#include <cfloat>
#include <cstdio>
#include <cstdlib>

#include <units/Units.h>

#include "CommLock.h"
#include "DevDiagDlg.h"
#include "TempDescriptor.h"

namespace {
constexpr uint32_t kCapability = 0x400000;
constexpr DWORD kPollIntervalMs = 500;
constexpr unsigned short kTemperature = 4;
std::atomic<DWORD> g_lastPoll{0};
std::atomic<bool> g_polled{false};
std::atomic<bool> g_diagnoseLabelled{false};

// FLT_MAX stands for no temperature and shows as dashes. Other values are converted from kelvin to
// the unit currently chosen.
void ShowTemperature(HWND dialog, int id, float kelvin) {
  if (kelvin == FLT_MAX) {
    SetDlgItemTextA(dialog, id, "-----");
    return;
  }
  double value = kelvin;
  UnitGetCurrent(kTemperature, value, &value);
  char text[32];
  // The # flag keeps trailing zeros, so 300 shows as "300.0" and 25 as "25.00".
  snprintf(text, sizeof text, "%#.4g", value);
  SetDlgItemTextA(dialog, id, text);
}
}  // namespace

ANALOG::ANALOG(DeviceDescriptor* descriptor) : DevTemp(descriptor, kCapability) { Construct(); }

ANALOG::ANALOG(DeviceDescriptor* descriptor, uint16_t channel)
    : DevTemp(descriptor, channel, kCapability) {
  Construct();
}

ANALOG::~ANALOG() = default;

void ANALOG::Construct() {
  // A stored descriptor always opens through the host next time.
  m_descriptor->remote = 1;
  // Only a descriptor with port -1 gets default alarm limits; any other keeps its stored ones.
  // Type 15 ignores the alarm option, so the defaults are the full range.
  if (m_descriptor->port == -1) {
    float low = 0.0f, high = 0.0f;
    ANALOG::GetLimit(15, &low, &high);
    tempdesc::Set<float>(m_descriptor, tempdesc::kAlarmLower, low);
    tempdesc::Set<float>(m_descriptor, tempdesc::kAlarmUpper, high);
  }
}

bool ANALOG::Open() {
  int16_t saved = m_messageFlag;
  // Clears bit 0 just for the opening exchanges (3 becomes 2); the saved value must be put back
  // before returning.
  m_messageFlag = static_cast<int16_t>(saved & ~1);
  StartCommunic();
  float value;
  GetTemp(&value, 0, 1);
  m_messageFlag = saved;
  return true;
}

bool ANALOG::Init(uint8_t flag) {
  if (IsInitialised()) return WrongInitState("Init");
  return DevTemp::Init(flag);
}

bool ANALOG::SetTemp(float kelvin) {
  if (!IsInitialised()) return WrongInitState("SetTemp");
  // The corrected value goes to the master, while m_lastSetTemp keeps the temperature the caller
  // asked for.
  float corrected = InterpolateWriteOffset(kelvin, 'L');
  char command[64];
  // The float's own decimal value (373.15, not 373.149994) goes on the wire.
  char digits[32];
  snprintf(digits, sizeof digits, "%.7g", static_cast<double>(corrected));
  snprintf(command, sizeof command, "%cSetTemp%f", '@', strtod(digits, nullptr));
  // Recorded in the hold of the exchange that sends it: of two set calls at
  // once, the one whose command went out last records last.
  CommLock lock(m_commMutex, m_lineMutex);
  // A failed exchange leaves the previous set point recorded.
  if (!Communicate(command, nullptr, 0, "SetTemp", 0)) return false;
  m_lastSetTemp = kelvin;
  return true;
}

void ANALOG::Poll() {
  DWORD now = GetTickCount();
  // The unsigned difference survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 is 512 ms,
  // so a poll is due. g_polled lets the first poll through whatever the tick.
  if (g_polled && now - g_lastPoll < kPollIntervalMs) return;
  char reply[128] = {};
  if (Communicate("@GetTemp", reply, sizeof reply, "GetTemp", 0)) {
    char* end = nullptr;
    double value = strtod(reply, &end);
    if (end != reply) m_current = static_cast<float>(value);  // no number: keep the last one
  }
  // Taken after the exchange, failed or not, so a slow or silent master still gets the full pause
  // before the next request.
  g_lastPoll = GetTickCount();
  g_polled = true;
}

bool ANALOG::GetTemp(float* kelvin, uint16_t, uint8_t) {
  if (!kelvin) return false;
  *kelvin = m_current >= 0.0f ? InterpolateOffset(m_current, 'L') : kNoTemperature;
  return true;
}

bool ANALOG::GetLimit(int32_t type, float* lower, float* upper) {
  if (!lower || !upper) return false;
  // Without the alarm option, type 12 falls through to the fixed range below.
  if (type == 12 && (m_descriptor->optionFlags & tempdesc::kAlarmInUse)) {
    *lower = tempdesc::Get<float>(m_descriptor, tempdesc::kAlarmLower);
    *upper = tempdesc::Get<float>(m_descriptor, tempdesc::kAlarmUpper);
    return true;
  }
  if (type == 12 || type == 15) {
    *lower = -150.0f + kCelsiusZero;
    *upper = 350.0f + kCelsiusZero;
    return true;
  }
  return false;
}

void ANALOG::UpdateSVInfo() {
  TDevDiagDlg* dialog = m_diagDialog;
  if (!dialog || !dialog->GetHandle()) return;
  HWND h = dialog->GetHandle();
  if (!g_diagnoseLabelled.exchange(true)) {
    SetDlgItemTextA(h, 102, "ANALOG");
    SetDlgItemTextA(h, 117, "");
  }
  // Shows the set point as requested, before the write correction.
  ShowTemperature(h, 10, m_lastSetTemp);
  float value = kNoTemperature;
  GetTemp(&value, 0, 1);
  ShowTemperature(h, 11, value);
}
