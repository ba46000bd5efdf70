// DevInit of the 5 Ncm model with its calibration file missing or damaged:
// the initialisation fails and leaves the device not initialised, so no
// torque is set through an uncalibrated conversion; once the file is mended
// the next DevInit succeeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DriverCodes.h"
#include "RheometerHost.h"

using namespace rheotest;
using sim::RheometerModel;

namespace {

constexpr uint32_t kInitialised = 0x200;

void WriteText(const std::string& path, const std::string& text) {
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  fputs(text.c_str(), f);
  fclose(f);
}

std::string Table(int rows) {
  std::string text;
  for (int i = 1; i <= rows; ++i)
    text += std::to_string(100 * i) + " " + std::to_string(10 * i * i) + "\n";
  return text;
}

}  // namespace

TEST_F(SimulatedRheometer, DamagedCalibrationFileLeavesTheDeviceUninitialised) {
  Start("Mv65.dll", sim::DefaultConfig(RheometerModel::Mv65));
  ASSERT_TRUE(OpenDevice());
  const std::string folder = DriverFolder();
  const std::string file = folder + "00120345.CAL";  // K6 = 12, K7 = 345
  const std::string head = "Instrument Ser. No. : SIM-4711 :\nTorqueOffset : 0.0\n";
  const std::string header = "Current [bit]   Torque [uNm]\n";
  const struct {
    const char* name;
    std::string body;
    uint16_t error;  // 6: no file is written
  } cases[] = {
      {"missing", "", 6},
      {"empty", "", 11},
      {"header only", head + "Number off points : 25\n" + header, 11},
      {"count 1", head + "Number off points : 1\n" + header + Table(1), 11},
      {"count 0", head + "Number off points : 0\n" + header + Table(2), 11},
      {"count -3", head + "Number off points : -3\n" + header + Table(3), 11},
      {"count 2000000000", head + "Number off points : 2000000000\n" + header + Table(4), 11},
      {"short table", head + "Number off points : 6\n" + header + Table(4), 11},
      {"no numbers", head + "Number off points : 3\n" + header + "100 10\nabc def\n300 90\n", 11},
      {"equal torques", head + "Number off points : 3\n" + header + "100 10\n200 10\n300 90\n", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(file.c_str());
    if (c.error != 6) WriteText(file, c.body);
    while (lib->GetError(device) != 0) {
    }
    EXPECT_FALSE(lib->Init(device, 0));
    EXPECT_EQ(lib->GetError(device), rheo::RefusalCode(c.error));
    EXPECT_EQ(lib->GetState(device) & kInitialised, 0u);
    // Nothing may be set on a device that is not initialised.
    sim->ClearLog();
    EXPECT_FALSE(lib->SetTorque(device, 1e-3f));
    EXPECT_EQ(lib->GetError(device), rheo::kStateRefusal);
    EXPECT_TRUE(sim->Commands().empty());
  }

  // The file mended: the next DevInit succeeds and torque reaches the sample.
  sim->WriteCalibrationFile(folder, 60);
  ASSERT_TRUE(lib->Init(device, 0));
  EXPECT_TRUE(lib->GetState(device) & kInitialised);
  ASSERT_TRUE(lib->SetTorque(device, 1e-3f));
  EXPECT_NEAR(sim->AppliedTorque(), 1e-3, 1e-3 * 0.002);
}
