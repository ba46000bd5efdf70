// DevMv: the rheometer's fields of the diagnose window: identity (versions,
// motor constants, ZC, type) at most every 10 s, set and current values of
// speed, torque and temperatures on every refresh.
#include <cstdio>
#include <cstdlib>

#include "DevMv.h"

namespace {

constexpr DWORD kIdentityPeriodMs = 10000;

void SetField(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }

// A failed read leaves the text empty, so the field is blanked instead of keeping the previous
// number.
void SetNumber(HWND dialog, int id, bool ok, float value, const char* format) {
  char text[64] = {};
  if (ok) snprintf(text, sizeof text, format, static_cast<double>(value));
  SetField(dialog, id, text);
}

}  // namespace

bool DevMv::InitSVInfo(HWND dialog) {
  m_svDialog = dialog;
  // Makes the next refresh write the identity fields at once, whatever the age of the last tick.
  m_svIdentityDone = false;
  return true;
}

void DevMv::UpdateSVInfo() {
  HWND d = m_svDialog;
  if (!m_diagDialog.load() || !d || !IsWindow(d)) return;
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when GetTickCount wraps to zero.
  if (!m_svIdentityDone || now - m_svIdentityTick >= kIdentityPeriodMs) {
    // Marked done before the queries, so a failed identity read is also not repeated until the
    // period has passed.
    m_svIdentityDone = true;
    m_svIdentityTick = now;
    bool versions = true;
    for (int module = 1; module <= 3; ++module) {
      char text[kModuleTextSize] = {};
      // After the first failure the && skips the remaining queries; their fields (302, 304, 306
      // for modules 1 to 3) are blanked.
      versions = versions && GetVersionString(static_cast<uint16_t>(module), text);
      SetField(d, 300 + 2 * module, versions ? text : "");
    }
    if (versions) {
      bool ok = true;
      for (int i = 1; i <= 7; ++i) {
        char text[32] = {};
        // Constants beyond the motor's count, or after a failed read, get an empty field; constant
        // 3 goes to field 506.
        if (i <= m_motorConstantCount && ok) {
          ok = GetMotorConstant(i, &m_K[i]);
          if (ok) snprintf(text, sizeof text, "%li", static_cast<long>(m_K[i]));
        }
        SetField(d, 500 + 2 * i, text);
      }
      const uint32_t v1 = m_moduleNumbers[1];
      if ((v1 >= 24 && v1 <= 29) || v1 >= 34) {
        char reply[200] = {};
        char text[32] = {};
        // The number is parsed after the reply's first two characters.
        if (Command("R ZC", reply, sizeof reply, "ReadZC"))
          snprintf(text, sizeof text, "%li", strtol(reply + 2, nullptr, 10));
        SetField(d, 516, text);
      }
      char type[64];
      if (m_capabilities & cap::kMv30)
        snprintf(type, sizeof type, "Mv30");
      else
        snprintf(type, sizeof type, "Mv60 %iNcm (%c)", (m_capabilities & cap::k1Ncm) ? 1 : 5,
                 (m_capabilities & cap::kLargeTravel) ? 'L' : 'S');
      SetField(d, 102, type);
    } else {
      SetField(d, 102, "Mv61");
    }
  }
  float value = 0.0f;
  SetNumber(d, 202, true, m_speedSetPoint, "%#.4g");
  SetNumber(d, 402, true, m_torqueSetPoint, "%#.4g");
  bool ok = GetOmega(&value, 0);
  SetNumber(d, 204, ok, value, "%#.4g");
  ok = GetTorque(&value, 0);
  SetNumber(d, 404, ok, value, "%#.4g");
  ok = GetTemp(&value, 1, 1);
  // Kelvin to Celsius: 298.15 shows as 25.00. The literal is split after \xB0 because C is a hex
  // digit and would join the escape.
  SetNumber(d, 602, ok, value - 273.15f,
            "%#.4g \xB0"
            "C");
  ok = GetMotorTemp(&value);
  SetNumber(d, 604, ok, value - 273.15f,
            "%#.4g \xB0"
            "C");
}
