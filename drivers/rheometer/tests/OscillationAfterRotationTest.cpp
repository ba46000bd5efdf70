// Oscillation on a soft sample after the rotor has turned thousands of
// radians without an angle reset (a pre-shear or a flow curve before it):
// the moduli, the deflection and the stored angle wave are as precise as at
// the start, and a wave too small for the angle counter gives no result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "RheometerHost.h"

using namespace rheotest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kTorqueBit = 0x4, kTemperatureBit = 0x8, kTimeBit = 0x10, kAngleBit = 0x1;
constexpr uint32_t kStorageBit = 0x10, kLossBit = 0x20, kRawDataBit = 0x2000;
constexpr double kPulse = 2 * kPi * 1e-6;  // one step of the angle counter, rad
// Stress per torque of the sensor (strain factor 1): small, so that the
// torque for a small deflection of the soft sample stays above the
// instrument's least oscillation torque (1e-6 N m).
constexpr double kStressFactor = 200.0;

struct Moduli {
  double storage, loss;
  double Magnitude() const { return std::hypot(storage, loss); }
};

// A Maxwell liquid of modulus 0.5 Pa and viscosity 0.08 Pa s at `hz`.
Moduli Maxwell(double hz) {
  const double g = 0.5, wl = 2 * kPi * hz * 0.08 / g;
  return {g * wl * wl / (1 + wl * wl), g * wl / (1 + wl * wl)};
}

class OscillationAfterRotation : public SimulatedRheometer {
 protected:
  // Mv61 with the speed from the angle (the rotation's angle is read on every
  // poll), the Newtonian torque in rotation, the sensor of kStressFactor.
  void StartSample(uint32_t options = 0) {
    sim::RheometerConfig c = sim::DefaultConfig(sim::RheometerModel::Mv61);
    c.viscous = kNewtonianViscous;
    c.stressFactor = kStressFactor;
    c.strainFactor = 1.0;
    Start("Mv61.dll", c, rheo::kOptLowRpm | options);
    ASSERT_TRUE(sim);
    {
      DriversIni ini(lib->module, "[Mv61]\nComWait=1\n");  // no pause after each reply
      ASSERT_TRUE(OpenDevice());
    }
    ASSERT_TRUE(lib->Init(device, 0));
    SendSensor(static_cast<float>(kStressFactor), 1.0f);
  }

  // One oscillation data set in controlled stress at `hz` with `torque`
  // (one block); the angle wave of the block in `angleWave`.
  void Oscillate(float hz, float torque, uint32_t w0, uint32_t w1, DevGetDataRecord* r,
                 std::vector<float>* angleWave = nullptr) {
    ASSERT_TRUE(lib->SetOscCSFrequency(device, hz, 1, 0, torque));
    ASSERT_TRUE(lib->StartOscillation(device));
    StartPolling();
    const bool got = NextData(r, w0, w1 | kRawDataBit);
    StopPolling();
    EXPECT_TRUE(lib->StopOscillation(device, 0));
    for (int i = 0; i < r->blockCount && i < kRawDataArrays && (r->answer[1] & kRawDataBit); ++i) {
      if (angleWave && i == 0 && r->secondArrays[0])
        angleWave->assign(r->secondArrays[0], r->secondArrays[0] + r->pointsPerBlock);
      lib->DelArray(device, r->firstArrays[i]);
      lib->DelArray(device, r->secondArrays[i]);
    }
    ASSERT_TRUE(got) << "no oscillation data set";
  }

  // The four points of a frequency sweep of the Maxwell sample, from a
  // deflection of 0.029 rad down to 0.0007 rad (111 counter steps): moduli
  // within 1 % of |G*|, the deflection within 0.5 % of the simulator's, and
  // the stored angle wave the deflection's sine around zero.
  void ExpectSampleAnswers() {
    struct Point {
      float hz;
      double deflection;
    };
    for (const Point p : {Point{0.5f, 0.029}, {0.5f, 0.0058}, {2.0f, 0.012}, {2.0f, 0.0007}}) {
      SCOPED_TRACE(testing::Message() << p.hz << " Hz, " << p.deflection << " rad");
      const Moduli m = Maxwell(p.hz);
      sim->SetModuli(m.storage, m.loss);
      const float torque = static_cast<float>(p.deflection * m.Magnitude() / kStressFactor);
      DevGetDataRecord r;
      std::vector<float> wave;
      ASSERT_NO_FATAL_FAILURE(
          Oscillate(p.hz, torque, kTorqueBit | kAngleBit, kStorageBit | kLossBit, &r, &wave));
      ASSERT_EQ(r.answer[1] & (kStorageBit | kLossBit), kStorageBit | kLossBit);
      ASSERT_TRUE(r.answer[0] & kAngleBit);
      const double deflection = sim->OscTorqueAmplitude() * kStressFactor / m.Magnitude();
      EXPECT_NEAR(r.storageModulus, m.storage, 0.01 * m.Magnitude());
      EXPECT_NEAR(r.lossModulus, m.loss, 0.01 * m.Magnitude());
      EXPECT_NEAR(r.angle, deflection, 0.005 * deflection);
      ASSERT_EQ(wave.size(), 200u);
      double sum = 0;
      for (float a : wave) sum += a;
      const auto [low, high] = std::minmax_element(wave.begin(), wave.end());
      EXPECT_NEAR(sum / wave.size(), 0.0, 0.01 * deflection) << "the wave minus its mean";
      EXPECT_NEAR(*high, deflection, 0.02 * deflection + kPulse);
      EXPECT_NEAR(*low, -deflection, 0.02 * deflection + kPulse);
    }
  }
};

}  // namespace

// The sweep at rest near the counter's start, then a rotation of over
// 17,000 rad (a float of that angle has steps of 0.002 rad, more than the
// smallest deflection), at rest again, the same sweep. The rotation is a
// time lapse: a slow creep whose every angle reading finds the rotor 28 rad
// further on (as far as the counter can be followed), so that the driver
// follows the whole angle as through a real pre-shear.
TEST_F(OscillationAfterRotation, ModuliAndDeflectionAsPreciseAfterALongRotation) {
  ASSERT_NO_FATAL_FAILURE(StartSample());
  {
    SCOPED_TRACE("at the start");
    ExpectSampleAnswers();
  }
  sim->LapseOnAngleReadings(28.0);
  ASSERT_TRUE(lib->SetTorque(device, static_cast<float>(0.005 * kNewtonianViscous)));
  StartPolling();
  DevGetDataRecord r;
  do ASSERT_TRUE(NextData(&r, kAngleBit | kTimeBit));
  while (!(r.answer[0] & kAngleBit) || r.angle < 17000.0f);
  sim->LapseOnAngleReadings(0.0);
  StopPolling();
  ASSERT_TRUE(lib->MotorStop(device));
  ASSERT_GT(sim->RotorAngle(), 17000.0);
  SCOPED_TRACE(testing::Message() << "after " << sim->RotorAngle() << " rad");
  ExpectSampleAnswers();
}

// Waves near the counter's step. A stiff sample that the least torque
// deflects by a thousandth of a step, the rotor resting on the middle of a
// step: every reading flips between two counts with the sign of the wave.
// That is no result: the data set has no oscillation values and the analysis
// is reported failed. A wave of four steps is still measured.
TEST_F(OscillationAfterRotation, WaveBelowTheCounterStepIsNoResult) {
  ASSERT_NO_FATAL_FAILURE(StartSample(kOptionCommunicationLog));
  const std::string log = DriverFolder() + "Mv61.log";
  DeleteFileA(log.c_str());
  const Moduli stiff{8e4, 6e4};
  sim->SetModuli(stiff.storage, stiff.loss);
  sim->ParkRotor((1234567 + 0.5) * kPulse);
  const uint32_t w1 = kStorageBit | kLossBit;
  DevGetDataRecord r;
  ASSERT_NO_FATAL_FAILURE(Oscillate(2.0f, 1e-6f, kTorqueBit | kTemperatureBit, w1, &r));
  EXPECT_EQ(r.answer[1] & w1, 0u) << "G' " << r.storageModulus << " Pa, G'' " << r.lossModulus
                                  << " Pa";
  EXPECT_FALSE(r.answer[0] & kTorqueBit);
  std::vector<uint32_t> errors;
  for (uint32_t e = lib->GetError(device); e != 0; e = lib->GetError(device)) errors.push_back(e);
  EXPECT_NE(std::find(errors.begin(), errors.end(), 0x1011002Fu), errors.end())
      << "the analysis reported failed";

  // The least torque and a sample of |G*| 9.5 Pa: a wave of four steps. The
  // counter's rounding may take a few percent off it, no more.
  const float torque = 1.2e-6f;
  const double magnitude = torque * kStressFactor / (4 * kPulse);
  const Moduli firm{0.8 * magnitude, 0.6 * magnitude};
  sim->SetModuli(firm.storage, firm.loss);
  sim->ParkRotor(20.0);
  ASSERT_NO_FATAL_FAILURE(Oscillate(2.0f, torque, kTorqueBit | kAngleBit, w1, &r));
  ASSERT_EQ(r.answer[1] & w1, w1);
  EXPECT_NEAR(r.storageModulus, firm.storage, 0.05 * magnitude);
  EXPECT_NEAR(r.lossModulus, firm.loss, 0.05 * magnitude);
  EXPECT_NEAR(r.angle, 4 * kPulse, 0.05 * 4 * kPulse);

  // The communication log has a line of every angle of a block, with the
  // angle it was read as.
  std::ifstream file(log);
  std::string line;
  int blockAngles = 0;
  while (std::getline(file, line))
    if (line.find("GetBlockAngle") != std::string::npos &&
        line.find("Send: (none)") != std::string::npos && line.find(" rad)") != std::string::npos)
      ++blockAngles;
  EXPECT_GE(blockAngles, 200) << "block angle lines in " << log;
}
