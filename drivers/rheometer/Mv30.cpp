// Mv30: the third instrument (module 3 above 6.9).
#include <cmath>
#include <iterator>

#include "Models.h"

namespace {

// Read against kFrequencies in ModelCommon.cpp: the first nonzero value, 0.5 at index 23, belongs
// to 6.81, and 23.9 at index 28 to 75.
const float kAmplitude[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0,     0,     0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1.8f, 4.3f, 7.8f, 13.6f, 23.9f, 0.0f};
const float kPhase[30] = {0,    0,    0,    0,    0,    0,     0,     0,     0,     0,
                          0,    0,    0,    0,    0,    0,     0.3f,  0.8f,  1.3f,  1.8f,
                          2.6f, 3.3f, 4.2f, 5.2f, 7.7f, 11.1f, 19.5f, 32.4f, 49.6f, 0.0f};

// One bit decides here; the other bits are ignored.
bool Accepts(uint16_t caps) { return (caps & 0x0400) != 0; }

}  // namespace

Mv30::Mv30(DeviceDescriptor* descriptor) : DevMvModel(descriptor) { SetAcquisition(false); }
Mv30::Mv30(DeviceDescriptor* descriptor, uint16_t channel) : DevMvModel(descriptor, channel) {
  SetAcquisition(false);
}

const float* Mv30::AmplitudeTable() const { return kAmplitude; }
const float* Mv30::PhaseTable() const { return kPhase; }

// Both constructors switch acquisition off; it comes back on here whether or not OpenModel
// succeeded.
bool Mv30::Open() {
  bool result = OpenModel(Accepts);
  SetAcquisition(true);
  return result;
}

void Mv30::SetInitialInertia() { TableModelInitialInertia(); }

bool Mv30::SetInertia(float inertia) { return TableModelSetInertia(inertia); }

bool Mv30::InitSequence() {
  // The torque conversion of this model uses the calibration table, so without the file InitCommon
  // leaves the device not initialised.
  if (!ReadCalibrationFile()) return false;
  StartAnalog();
  return true;
}

bool Mv30::GetLimit(int32_t type, float* lower, float* upper) {
  static const ModelLimit kLimits[] = {
      {1, 3350.0f, 17000.0f}, {4, 5e-6f, 0.05f}, {5, 0.0f, 0.0501f}, {6, 1e-6f, 0.05f}};
  // The model's own rows are searched first, so a type listed in both tables would take the row
  // from here.
  return LimitFromTable(kLimits, std::size(kLimits), type, lower, upper) ||
         CommonLimit(type, lower, upper);
}
