// Mv61: the 1 Ncm instrument (module 1 up to version 2.9, module 3 below 3.0).
#include <cmath>
#include <iterator>

#include "Models.h"
#include "Numerics.h"

namespace {

const float kAmplitude[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0,     0,     0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1.8f, 4.3f, 7.8f, 13.6f, 23.9f, 0.0f};
const float kPhase[30] = {0,    0,    0,    0,    0,    0,     0,     0,     0,     0,
                          0,    0,    0,    0,    0,    0,     0.3f,  0.8f,  1.3f,  1.8f,
                          2.6f, 3.3f, 4.2f, 5.2f, 7.7f, 11.1f, 19.5f, 32.4f, 49.6f, 0.0f};

// Low four bits and high byte must match exactly, bits 4 to 7 are free: 0x0131 is accepted, 0x0501
// is not.
bool Accepts(uint16_t caps) { return (caps & 0x000F) == 0x0001 && (caps & 0xFF00) == 0x0100; }

}  // namespace

const float* Mv61::AmplitudeTable() const { return kAmplitude; }
const float* Mv61::PhaseTable() const { return kPhase; }

bool Mv61::Open() { return OpenModel(Accepts); }

// With fewer than five motor constants the value lives in m_shared[1], otherwise in constant 5,
// where 1360 stands for 1.36e-5. A zero or a failed read leads to the default, which SetInertia
// also stores.
void Mv61::SetInitialInertia() {
  m_inertia = 0.0f;
  if (m_motorConstantCount < 5) {
    m_inertia = m_shared[1];
  } else if (GetMotorConstant(5, &m_K[5])) {
    m_inertia = static_cast<float>(m_K[5] * 0.01 * 1e-6);
  }
  if (m_inertia == 0.0f) SetInertia(1.36e-5f);
}

bool Mv61::SetInertia(float inertia) {
  if (m_motorConstantCount < 5) {
    m_shared[1] = inertia;
  } else if (!SetMotorConstant(5,
                               static_cast<int32_t>(std::floor(inertia * 1e6 * 100.0 + 0.49999)))) {
    return false;
  }
  m_inertia = inertia;
  return true;
}

// A failed command or CheckPT100 only leaves the analog part unstarted; the initialisation itself
// still succeeds.
bool Mv61::InitSequence() {
  char reply[80];
  if (Command("W RI", reply, sizeof reply, "EnableLiftMessages") && CheckPT100()) StartAnalog();
  return true;
}

bool Mv61::GetLimit(int32_t type, float* lower, float* upper) {
  // Handled apart from the static table because the upper limit depends on the module number read
  // from the device.
  if (type == 1) {
    if (lower) *lower = 67000.0f;
    if (upper) *upper = m_moduleNumbers[3] > 30 ? 340000.0f : 212224.0f;
    return true;
  }
  static const ModelLimit kLimits[] = {{4, 2e-7f, 0.01f}, {5, 0.0f, 0.02f}, {6, 1e-6f, 0.01f}};
  return LimitFromTable(kLimits, std::size(kLimits), type, lower, upper) ||
         CommonLimit(type, lower, upper);
}

// K2 selects the formula: zero a plain square root, below 60000 a power law, from 60000 a sum of
// square and cube root. With K1 = 2000, x = 400 and K2 = 50000 give 400^0.5 * 2 = 40; x = 64 and
// K2 = 60000 give 8 * 2 + 4 * 6 = 40.
int32_t Mv61::TorqueToCurrent(float torque) {
  const double x = std::fabs(torque) * 1e6;
  const double k1 = m_K[1], k2 = m_K[2];
  double c;
  if (m_K[2] == 0) {
    float lower = 0.0f, upper = 1.0f;
    GetLimit(4, &lower, &upper);
    c = std::sqrt(x / upper) * k1;
  } else if (x < 0.01) {
    c = 0.0;
  } else if (m_K[2] < 60000) {
    c = std::pow(x, k2 * 0.00001) * k1 * 0.001;
  } else {
    c = std::sqrt(x) * k1 * 0.001 + std::pow(x, 0.33333333) * k2 * 0.0001;
  }
  return static_cast<int32_t>(std::floor(c + 0.499999));
}

float Mv61::CurrentToTorque(int32_t n) {
  const double k1 = m_K[1], k2 = m_K[2];
  if (m_K[2] == 0) {
    // Inverse of the square-root conversion used without K2.
    float lower = 0.0f, upper = 1.0f;
    GetLimit(4, &lower, &upper);
    if (n <= 0 || k1 == 0.0) return 0.0f;
    double r = n / k1;
    return static_cast<float>(r * r * upper * 1e-6);
  }
  if (m_K[2] >= 60000) {
    // Setting x = y^6 turns the two roots into y^3 and y^2, hence a cubic in y. For K1 = 2000, K2
    // = 60000 and n = 40 it reads 2y^3 + 6y^2 = 40, so y = 2 and x = 64.
    rheo::CubicRoot root = rheo::SolveCubic(k1 * 0.001, k2 * 0.0001, -static_cast<double>(n));
    return static_cast<float>(std::pow(root.y, 6.0) * 1e-6);
  }
  if (n <= 0 || k1 == 0.0) return 0.0f;
  return static_cast<float>(std::pow(n / (k1 * 0.001), 1.0 / (k2 * 0.00001)) * 1e-6);
}
