// What the three models share: the frequency correction tables, the Open and
// Init frame, the evaluation and the table-based torque/current conversion.
#include <cmath>
#include <cstring>
#include <iterator>

#include "Locks.h"
#include "Models.h"
#include "Numerics.h"

using namespace rheo;

namespace {

// Ascending support points for every model's amplitude and phase table: entry i of such a table
// belongs to kFrequencies[i]. Inserting or moving a point here means changing those tables in
// step.
const float kFrequencies[30] = {
    0.0001f, 0.00021f, 0.00046f, 0.00147f, 0.00316f, 0.00681f, 0.01f,  0.0147f, 0.0215f, 0.0316f,
    0.0464f, 0.0681f,  0.1f,     0.147f,   0.215f,   0.316f,   0.464f, 0.681f,  1.0f,    1.47f,
    2.15f,   3.16f,    4.64f,    6.81f,    10.0f,    14.7f,    24.4f,  44.2f,   75.0f,   100.0f};

float Lookup(const float* table, float frequency) {
  return DevBase::InterpolateTable(kFrequencies, table, 30, frequency);
}

}  // namespace

// The first row with the type wins. Either output pointer may be null, and without a match both
// targets keep their old values, so a caller can go on to CommonLimit or rely on its own defaults.
bool LimitFromTable(const ModelLimit* table, size_t count, int32_t type, float* lower,
                    float* upper) {
  for (size_t i = 0; i < count; ++i) {
    if (table[i].type != type) continue;
    if (lower) *lower = table[i].lower;
    if (upper) *upper = table[i].upper;
    return true;
  }
  return false;
}

bool CommonLimit(int32_t type, float* lower, float* upper) {
  static const ModelLimit kLimits[] = {
      {2, 0.01047f, 52.36f},  {3, 0.1f, 500.0f},   {8, 3e-5f, 35.0f},         {9, 0.0f, 1.5f},
      {10, 273.15f, 338.15f}, {11, 0.0f, 1.7f},    {16, 0.00075f, 0.065535f}, {17, 999.0f, 10.0f},
      {18, 4.0f, 200.0f},     {21, 1e-4f, 100.1f}, {22, 73.1f, 73.1f}};
  return LimitFromTable(kLimits, std::size(kLimits), type, lower, upper);
}

float DevMvModel::GetFrequencyCorrection(float frequency) {
  return Lookup(AmplitudeTable(), frequency);
}
float DevMvModel::PhaseCorrection(float frequency) const { return Lookup(PhaseTable(), frequency); }

bool DevMvModel::EvaluateOscillation(float M, float phi, float phase) {
  return EvaluateBlock(M, phi, phase, PhaseCorrection(m_frequencies[1]));
}

bool DevMvModel::GetValue(int32_t id, void* buffer, int32_t size) {
  bool result = DevMv::GetValue(id, buffer, size);
  if (id == 18 && buffer && size > 0) {
    char* text = static_cast<char*>(buffer);
    for (int line : {1, 2, 3, 5, 6}) GetInfoLine(text, size, line);
    DevBase::GetInfoLine(text, size, 12);
    return true;
  }
  return result;
}

bool DevMvModel::OpenModel(bool (*accepts)(uint16_t)) {
  const int16_t savedMessages = m_messageFlag;
  m_messageFlag = 0;
  // The order matters: each step runs only if the one before succeeded, so accepts sees
  // m_capabilities only after DevMv::Open has returned true. Any failure ends in StopCommunic.
  bool result = StartCommunic() && DevMv::Open() && accepts(m_capabilities) && CheckPT100();
  if (result)
    SetInitialInertia();
  else
    StopCommunic();
  if (savedMessages) m_messageFlag = savedMessages;
  return result;
}

bool DevMvModel::InitCommon(uint8_t flag) {
  // A device whose communication failed is initialised again: that is how
  // the host brings it back once the instrument answers.
  if (IsInitialised() && !(m_state & state::kCommFailed)) return RefuseByState("Init");
  m_state &= ~(state::kInitialised | state::kCommFailed);
  m_analogChannel[0] = '\0';  // the instrument may have lost its selection
  MutexHold local(m_localMutex);
  // m_K is filled from index 1, matching the constant numbers; a device reporting more than nine
  // constants has only the first nine read.
  for (int i = 1; i <= m_motorConstantCount && i <= 9; ++i) GetMotorConstant(i, &m_K[i]);
  DevBase::Init(flag);
  SetTimeouts(7500, 7500);
  m_state |= rstate::kControlledStress;
  bool result = MotorStop();
  if (result) result = InitSequence();
  if (result)
    m_bufferA.Resize(15);
  else
    // An initialisation that failed (the motor not stopped, the calibration
    // file missing or unusable) leaves the device not initialised: nothing
    // may be set on it, and the next DevInit tries again.
    m_state &= ~state::kInitialised;
  return result;
}

// The sign of the torque is dropped. With K2 set, the spline serves from the first calibration
// point upwards and a power law below it, so the curve is not extended downwards. For example, K1
// = 100 and K2 = 5000 turn 4e-4 (x = 400) into 400^0.5 * 100 * 0.01 = 20.
int32_t DevMvModel::TableTorqueToCurrent(float torque) {
  const double x = std::fabs(torque) * 1e6;
  double c;
  if (m_K[2] == 0) {
    float lower = 0.0f, upper = 1.0f;
    GetLimit(4, &lower, &upper);
    c = std::sqrt(x / upper) * m_K[1];
  } else if (m_calPoints >= 2 && x >= m_calTorque[1]) {
    float y = 0.0f;
    SplineInterpolate(m_calTorque.data(), m_calCurrent.data(), m_calCurrentD2.data(), m_calPoints,
                      static_cast<float>(x), &y);
    c = y;
  } else if (x > 0.01) {
    c = std::pow(10.0, std::log10(x) * m_K[2] * 0.0001) * m_K[1] * 0.01;
  } else {
    c = 0.0;
  }
  // Rounds to the nearest integer, with an exact half going down: 20.5 gives 20.
  return static_cast<int32_t>(std::floor(c + 0.499999));
}

// Inverse of TableTorqueToCurrent for K2 set: the two calibration columns change roles, which
// needs second derivatives of their own. With the same constants, 20 gives (20 / 1)^(1 / 0.5) =
// 400, that is 4e-4. The guard before the power law keeps the logarithms and the division defined.
float DevMvModel::TableCurrentToTorque(int32_t n) {
  if (m_calPoints >= 2 && n >= m_calCurrent[1]) {
    float y = 0.0f;
    SplineInterpolate(m_calCurrent.data(), m_calTorque.data(), m_calTorqueD2.data(), m_calPoints,
                      static_cast<float>(n), &y);
    return y * 1e-6f;
  }
  if (n > 0 && m_K[1] != 0 && m_K[2] != 0)
    return static_cast<float>(
        std::pow(10.0, (std::log10(static_cast<double>(n)) - std::log10(m_K[1] * 0.01)) /
                           (m_K[2] * 0.0001)) *
        1e-6);
  return 0.0f;
}

// A stored 1060 becomes 1.06e-5. If the constant is zero or cannot be read, the default goes
// through the model's SetInertia and is thereby written to motor constant 5 as well.
void DevMvModel::TableModelInitialInertia() {
  if (GetMotorConstant(5, &m_K[5]) && m_K[5] != 0)
    m_inertia = static_cast<float>(m_K[5] * 0.01 * 1e-6);
  else
    SetInertia(1.06e-5f);
}

bool DevMvModel::TableModelSetInertia(float inertia) {
  // The motor constant is written first, so after a failed write m_inertia still holds the former
  // value.
  if (!SetMotorConstant(5, static_cast<int32_t>(std::floor(inertia * 1e6 * 100.0 + 0.49999))))
    return false;
  m_inertia = inertia;
  return true;
}
