// DevMv: the calibration file of the 5 Ncm and third models: current word
// against torque, read at initialisation from "<K6><K7>.CAL" (four digits
// each) in the driver's folder.
//
//   Instrument Ser. No. : 4711 :
//   TorqueOffset : 1.5e-7
//   Number off points : 25
//   Current [bit]   Torque [uNm]
//   120.0 10.0
//   ...
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DevMv.h"
#include "DriverLibrary.h"
#include "Numerics.h"
#include <language/Language.h>

namespace {

// Points a calibration table may have.
constexpr long kMaxCalibrationPoints = 10000;

// Current words are converted to 32-bit integers later on.
constexpr double kLargestCurrent = 2147483647.0;

// Two finite numbers; "nan", "inf" and numbers beyond the float range (which
// the conversion turns into infinity) are refused.
bool ParseRow(const char* line, float* current, float* torque) {
  if (sscanf(line, "%f %f", current, torque) != 2) return false;
  return std::isfinite(*current) && std::isfinite(*torque) &&
         std::fabs(static_cast<double>(*current)) <= kLargestCurrent;
}

}  // namespace

std::string DevMv::CalibrationFileName() const {
  char name[64];
  snprintf(name, sizeof name, "%04li%04li.CAL", static_cast<long>(m_K[6]),
           static_cast<long>(m_K[7]));
  return driverlib::Folder() + name;
}

void DevMv::ReleaseCalibration() {
  m_calCurrent.clear();
  m_calTorque.clear();
  m_calCurrentD2.clear();
  m_calTorqueD2.clear();
  m_calPoints = 0;
  m_conversionReady = false;
}

bool DevMv::ReadCalibrationFile() {
  const std::string path = CalibrationFileName();
  FILE* file = fopen(path.c_str(), "r");
  const bool boxes = (m_messageFlag & 1) && !(m_state & state::kShutDown);
  if (!file) {
    if (boxes)
      MessageBoxA(nullptr, path.c_str(), LangGetText("Calibration file not found", 1),
                  MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
    return Refuse("ReadCalibrationFile", 6);
  }
  auto refuse = [&] {
    fclose(file);
    return Refuse("ReadCalibrationFile", 11);
  };

  char line[256];
  long count = -1;
  bool header = false;
  char serial[kSerialNumberSize] = {};
  float offset = 0.0f;
  while (fgets(line, sizeof line, file)) {
    if (strstr(line, "Instrument Ser. No.")) {
      const char* colon = strchr(line, ':');
      if (colon) {
        size_t n = strcspn(colon + 1, ":\r\n");
        snprintf(serial, sizeof serial, "%.*s", static_cast<int>(n), colon + 1);
      }
    } else if (strstr(line, "TorqueOffset")) {
      const char* colon = strchr(line, ':');
      if (colon) {
        offset = static_cast<float>(atof(colon + 1));
        if (!std::isfinite(offset)) return refuse();
      } else if (boxes) {
        char text[300];
        snprintf(text, sizeof text, "TorqueOffset: %s", LangGetText("Invalid format", 1));
        MessageBoxA(nullptr, text, m_descriptor->name.data(),
                    MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
      }
    } else if (strstr(line, "Number off points")) {
      char f1[64], f2[64], f3[64], f4[64], f5[64];
      if (sscanf(line, "%63s %63s %63s %63s %63s", f1, f2, f3, f4, f5) == 5) {
        char* end = nullptr;
        count = strtol(f5, &end, 10);
        if (end == f5) count = -1;
      }
    } else if (strstr(line, "Current [bit]")) {
      header = true;
      break;
    }
  }
  // The count must come before the table and describe a usable table.
  if (!header || count < 2 || count > kMaxCalibrationPoints) return refuse();
  std::vector<float> current(static_cast<size_t>(count) + 1),
      torque(static_cast<size_t>(count) + 1);
  for (long i = 1; i <= count; ++i) {
    if (!fgets(line, sizeof line, file) || !ParseRow(line, &current[i], &torque[i]))
      return refuse();
    // Both columns must rise, or the conversions have no inverse.
    if (i > 1 && (current[i] <= current[i - 1] || torque[i] <= torque[i - 1])) return refuse();
  }
  fclose(file);

  const int n = static_cast<int>(count);
  ReleaseCalibration();
  m_calCurrent = std::move(current);
  m_calTorque = std::move(torque);
  m_calCurrentD2.assign(static_cast<size_t>(n) + 1, 0.0f);
  m_calTorqueD2.assign(static_cast<size_t>(n) + 1, 0.0f);
  const float s1 = (m_calCurrent[2] - m_calCurrent[1]) / (m_calTorque[2] - m_calTorque[1]);
  const float sN = (m_calCurrent[n] - m_calCurrent[n - 1]) / (m_calTorque[n] - m_calTorque[n - 1]);
  rheo::SplineSecondDerivatives(m_calTorque.data(), m_calCurrent.data(), n, s1, sN,
                                m_calCurrentD2.data());
  rheo::SplineSecondDerivatives(m_calCurrent.data(), m_calTorque.data(), n, 1.0f / s1, 1.0f / sN,
                                m_calTorqueD2.data());
  m_calPoints = n;
  memcpy(m_serialNumber, serial, sizeof serial);
  m_torqueOffset = offset;
  m_conversionReady = true;
  return true;
}
