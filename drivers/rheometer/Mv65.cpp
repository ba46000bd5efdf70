// Mv65: the 5 Ncm instrument (module 1 above 2.9, module 3 from 3.0 to 6.9).
#include <cmath>
#include <iterator>

#include "Models.h"

namespace {

// Read against kFrequencies in ModelCommon.cpp: the first nonzero value, 0.1 at index 24, belongs
// to 10.0.
const float kAmplitude[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,     0,    0,    0,     0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.1f, 0.32f, 1.4f, 5.5f, 17.2f, 0.0f};
const float kPhase[30] = {0,    0,    0,    0,    0,    0,    0,     0,     0,     0,
                          0,    0,    0,    0,    0,    0,    0.3f,  0.8f,  0.0f,  0.1f,
                          0.5f, 1.4f, 1.9f, 3.1f, 5.3f, 9.5f, 18.0f, 30.1f, 46.6f, 0.0f};

// Low four bits and high byte must match, bits 4 to 7 are free: 0x0212 is accepted, 0x0602 is not.
bool Accepts(uint16_t caps) { return (caps & 0x000F) == 0x0002 && (caps & 0xFF00) == 0x0200; }

}  // namespace

const float* Mv65::AmplitudeTable() const { return kAmplitude; }
const float* Mv65::PhaseTable() const { return kPhase; }

bool Mv65::Open() { return OpenModel(Accepts); }

void Mv65::SetInitialInertia() { TableModelInitialInertia(); }

bool Mv65::SetInertia(float inertia) { return TableModelSetInertia(inertia); }

// The calibration file comes first because the torque conversion depends on its table. Once the
// analog part and the command have succeeded, CheckPT100 decides whether the initialisation
// counts.
bool Mv65::InitSequence() {
  if (!ReadCalibrationFile()) return false;
  char reply[80];
  if (StartAnalog() && Command("W RI", reply, sizeof reply, "EnableLiftMessages"))
    return CheckPT100();
  return true;
}

// The upper limit of type 4 has a second use: TableTorqueToCurrent scales its square-root formula
// with it when K2 is zero, so changing it also changes that conversion.
bool Mv65::GetLimit(int32_t type, float* lower, float* upper) {
  static const ModelLimit kLimits[] = {
      {1, 67000.0f, 340000.0f}, {4, 2e-7f, 0.05f}, {5, 0.0f, 0.0501f}, {6, 1e-6f, 0.05f}};
  return LimitFromTable(kLimits, std::size(kLimits), type, lower, upper) ||
         CommonLimit(type, lower, upper);
}
