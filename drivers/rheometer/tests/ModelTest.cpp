// The rheometer classes without an instrument: value ids, information,
// conditions, error mapping, conversions, calibration files, the data
// hand-over and the oscillation set-up arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "DriverLibrary.h"
#include "Models.h"
#include "DriverCodes.h"
#include "RheometerDescriptor.h"
#include "testing/Paths.h"
#include <deredi/ZoError.h>

using namespace rheo;

namespace {

struct Descriptor : DeviceDescriptor {
  uint16_t isA() const override { return 1; }
  int GetLinkText(char*, int) const override { return 0; }
};

// Opens the protected state of a model for the tests.
template <class Model>
class Exposed : public Model {
 public:
  // Error boxes would wait for a user: off.
  explicit Exposed(DeviceDescriptor* d) : Model(d, 0) { this->m_messageFlag = 0; }
  void SetModule(int m, uint32_t v) { this->m_moduleNumbers[m] = v; }
  void SetK(int n, int32_t v) { this->m_K[n] = v; }
  void SetStateWord(uint32_t s) { this->m_state = s; }
  uint32_t StateWord() const { return this->m_state; }
  void SetConversion(bool on) { this->m_conversionReady = on; }
  void SetMessages(int16_t on) { this->m_messageFlag = on; }
  void SetFrequency(float f) { this->m_frequencies[1] = f; }
  void SetSensor(const SensorRecord& s) { this->m_sensor = s; }
  t_corrdataset& Working() { return this->m_oscSet; }
  bool Acquisition() const { return this->m_acquisition != 0; }
  void SetAcq(bool on) { this->m_acquisition = on ? 1 : 0; }
  void SetRegressionOrder(uint16_t order) { this->m_regressionOrder = order; }
  void SetLastSpeed(float speed) { this->m_lastSpeed = speed; }
  std::string LastError() {
    ZoError* e = this->GetError(1);
    std::string s = e ? std::string(e->GetOperation()) + "/" + std::to_string(e->GetNumber()) : "";
    delete e;
    return s;
  }
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing_paths::scratchFolder("rheometer_model") + "\\";
    driverlib::SetFolder(folder);
  }
  std::string folder;
  Descriptor descriptor;
};

}  // namespace

TEST_F(ModelTest, ConstructionDefaultsOfAnUnconfiguredDescriptor) {
  descriptor.port = -1;
  Exposed<Mv61> d(&descriptor);
  EXPECT_EQ(descriptor.port, 0);
  EXPECT_EQ(descriptor.baud, 4800u);
  EXPECT_EQ(descriptor.flow, 0) << "no handshake: the port raises DTR itself";
  EXPECT_TRUE(descriptor.optionFlags & kOptTorqueCorrectionOsc);
  EXPECT_TRUE(descriptor.optionFlags & kOptTorqueCorrectionRamp);
  EXPECT_TRUE(descriptor.optionFlags & kOptLowRpm);
  EXPECT_TRUE(descriptor.deviceFlags & kDevOscRawData);
  EXPECT_FLOAT_EQ(Get<float>(descriptor, kDefaultExpansion), 1.1e-6f);
  EXPECT_EQ(*descriptor.TailBytes(kChangedMark), 1);
  EXPECT_EQ(d.BufferA().Capacity(), 15);
}

TEST_F(ModelTest, ValueIds) {
  Exposed<Mv61> d(&descriptor);
  SensorRecord s{};
  SetSensorDefaults(s);
  s.measuringGap = 0.5f;
  EXPECT_FALSE(d.SetValue(1, &s, 464)) << "wrong size: the framework's result";
  EXPECT_FLOAT_EQ(d.GapSetPoint(), 1.0f);
  EXPECT_TRUE(d.SetValue(1, &s, sizeof s));
  EXPECT_FLOAT_EQ(d.GapSetPoint(), 0.5f);
  SensorRecord back{};
  ASSERT_TRUE(d.GetValue(1, &back, sizeof back));
  EXPECT_FLOAT_EQ(back.currentGap, 0.5f);

  uint8_t radii[28];
  memset(radii, 0xCC, sizeof radii);
  ASSERT_TRUE(d.GetValue(2, radii, sizeof radii));
  for (uint8_t b : radii) EXPECT_EQ(b, 0);

  uint8_t on = 1, read = 0;
  ASSERT_TRUE(d.SetValue(25, &on, 1));
  ASSERT_TRUE(d.GetValue(25, &read, 1));
  EXPECT_EQ(read, 1);
  EXPECT_EQ(*descriptor.TailBytes(kChangedMark), 1);
  EXPECT_TRUE(descriptor.optionFlags & kOptUseVelvator);

  char text[512] = {};
  ASSERT_TRUE(d.GetValue(18, text, sizeof text));
  EXPECT_NE(strstr(text, "Inertia:"), nullptr);
  EXPECT_NE(strstr(text, "Data calculation at low rpm:[---]"), nullptr);
  EXPECT_NE(strstr(text, "Communication log:[---]"), nullptr);
}

TEST_F(ModelTest, PortAndLineSettings) {
  Exposed<Mv30> d(&descriptor);
  std::vector<std::string> ports, bauds;
  ASSERT_TRUE(d.GetPortList(&ports));
  ASSERT_EQ(ports.size(), 17u);
  EXPECT_EQ(ports[0], "COM1 ");
  EXPECT_EQ(ports[16], "REMOTE");
  ASSERT_TRUE(d.GetBaudList(&bauds));
  EXPECT_EQ(bauds, std::vector<std::string>{"4800"});
  uint8_t block[11];
  memset(block, 0xEE, sizeof block);
  ASSERT_TRUE(d.GetLineParams(block));
  EXPECT_EQ(block[5], 8);
  EXPECT_EQ(block[7], 1);
  EXPECT_EQ(block[9], 'N');
  EXPECT_EQ(block[10], 0) << "no handshake bits";
  EXPECT_EQ(block[0], 0xEE) << "the port byte is not written";
}

TEST_F(ModelTest, DeviceFlagsFromSettings) {
  std::ofstream(folder + "Drivers.ini") << "[Mv61]\nDFLAGS=4096\n";
  driverlib::SetFolder(folder);
  descriptor.deviceFlags = 0x3F1;
  Exposed<Mv61> d(&descriptor);
  uint32_t flags = d.GetFlags(3);
  EXPECT_TRUE(flags & 0x1000);
  EXPECT_EQ(flags & 0x3F0, 0u) << "no second analog input: its quantity bits go";
  EXPECT_TRUE(flags & 0x1);
}

TEST_F(ModelTest, OperationsNoModelImplementsRecordError1) {
  Exposed<Mv65> d(&descriptor);
  struct Case {
    const char* name;
    bool (*call)(DevMeas&);
  } cases[] = {
      {"SetAngle", [](DevMeas& m) { return m.SetAngle(1.0f, 0, 0, 0, 1); }},
      {"SetAxial", [](DevMeas& m) { return m.SetAxial(1.0f); }},
      {"ResetNForce", [](DevMeas& m) { return m.ResetNForce(); }},
      {"MultiWaveAcquisition", [](DevMeas& m) { return m.MultiWaveAcquisition(); }},
      {"LiftGetTension",
       [](DevMeas& m) {
         float t;
         return m.LiftGetTension(&t);
       }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.call(d)) << c.name;
    EXPECT_EQ(d.LastError(), std::string(c.name) + "/1");
  }
}

TEST_F(ModelTest, ConditionsAndTrigger) {
  Exposed<Mv61> d(&descriptor);
  uint32_t state = 9;
  float time = 9;
  EXPECT_FALSE(d.GetTorqueCondTime(&state, &time)) << "never armed";
  // The set part decides, also for a relative tolerance around 0: here it is
  // refused because the device is not initialised, and nothing is armed.
  EXPECT_FALSE(d.SetTorqueCond(0.0f, 4, 5.0f));
  EXPECT_EQ(d.LastError(), "SetTorque/37");
  EXPECT_FALSE(d.GetTorqueCondTime(&state, &time));
  EXPECT_FALSE(d.SetOmegaCond(0.0f, 4, 5.0f));
  EXPECT_EQ(d.LastError(), "SetOmega/37");
  EXPECT_TRUE(d.SetTrigger(1, 5.0f, 2.0f));
  EXPECT_TRUE(d.SetTrigger(0, 0.0f, 0.0f));
}

TEST_F(ModelTest, DeviceErrorMapping) {
  Exposed<Mv61> d(&descriptor);
  d.SetMessages(0);
  struct {
    uint16_t number;
    uint32_t code;
  } table[] = {{1, 0x20210001},  {5, 0x20220047},  {26, 0x2021002E}, {29, 0x2012002F},
               {30, 0x20140031}, {52, 0x20210020}, {71, 0x28010046}, {99, 0x28018063}};
  for (auto c : table) EXPECT_EQ(d.MapDeviceError(c.number, 0), c.code) << c.number;
  EXPECT_EQ(d.MapDeviceError(99, 1), 0u) << "quiet";

  ReplyCapacityScope capacity(80);
  char reply[80];
  strcpy(reply, "F029");
  EXPECT_EQ(d.CheckDeviceError("R WK", reply, 0), 0xA011002Fu);
  strcpy(reply, "F029");
  EXPECT_EQ(d.CheckDeviceError("L=R WK", reply, 0), 0xA011002Fu) << "module prefix is skipped";
  strcpy(reply, "F016");
  EXPECT_EQ(d.CheckDeviceError("R DZ", reply, 0), 0x2041002Du);
  EXPECT_STREQ(reply,
               "\xA7"
               "2041002D");
  // The restart needs the instrument; without a link it fails and the
  // error is mapped as it stands.
  strcpy(reply, "F026");
  EXPECT_EQ(d.CheckDeviceError("R DZ", reply, 0), 0x2021002Eu);
  EXPECT_STREQ(reply,
               "\xA7"
               "2021002E");
  strcpy(reply, "F099");
  EXPECT_EQ(d.CheckDeviceError("R DZ", reply, 1), 0u);
  EXPECT_STREQ(reply, "F099");
  strcpy(reply, "UM1234");
  EXPECT_EQ(d.CheckDeviceError("R MA", reply, 0), 0u);
  EXPECT_STREQ(reply, "UM0.000000") << "conversion not ready";
  strcpy(reply, "F011");
  EXPECT_EQ(d.CheckDeviceError("X 11", reply, 0), 0u) << "neither read nor write";
}

TEST_F(ModelTest, RepliesWithoutTheFormOfTheirCommandAreNoValues) {
  Exposed<Mv61> d(&descriptor);
  d.SetMessages(0);
  d.SetModule(1, 25);
  const struct {
    const char* command;
    const char* reply;
    bool good;
  } table[] = {
      {"R DZ", "DZ123456-3L", true},
      {"R DZ", "KG123456-3Y", false},  // other code letters
      {"R DZ", "DZBCDEFG-DR", false},  // letters in the mantissa
      {"R DZ", "DZ123456-3X", false},  // no direction
      {"R DZ", "DZ12345-3L", false},   // short
      {"R WK", "WK123456x3R", true},
      {"R WK", "WK12a456x3R", false},
      {"R WK", "WK123456x?R", false},  // no turn digit
      {"R WZ", "WZ00001234", true},
      {"R WZ", "WZ12:34", false},
      {"R MA", "MF02534", true},
      {"R MA", "MM1.234560e-04", true},
      {"R MA", "TT1.0e-03", false},
      {"R MA", "MFnan", false},
      {"R MA", "MF1e999", false},  // beyond the double range
      {"R MA", "MF", false},
      {"R OS", "OS8", true},
      {"R OS", "OSx", false},
      {"W OM 01", "OM123", true},
      {"L=R K2", "K2050000", true},
      {"L=R K2", "K3050000", false},  // another constant's reply
      {"L=R MU", "MU-005000", true},
      {"L=R MU", "MU-00a000", false},
      {"W DZ 005000", "OK", true},
      {"W DZ 005000", "\x81\x8F", false},  // a write's reply must be text
      {"R V1", "RV1 2.5-01", true},
  };
  ReplyCapacityScope capacity(80);
  for (const auto& row : table) {
    char reply[80];
    strcpy(reply, row.reply);
    EXPECT_EQ(d.CheckDeviceError(row.command, reply, 0), row.good ? 0u : kMalformedReply)
        << row.command << " <- " << row.reply;
  }
}

// Once communication has failed nothing reaches the instrument: Exit ends the
// device's use all the same and reports the stop it could not send, and Init
// is not refused as on a working device.
TEST_F(ModelTest, ExitAndInitAfterFailedCommunication) {
  Exposed<Mv61> d(&descriptor);
  d.SetMessages(0);
  while (d.PopError() != 0) {
  }
  d.SetStateWord(0x200 | 0x01000000 | 0x1);
  EXPECT_FALSE(d.Exit());
  EXPECT_EQ(d.StateWord() & (0x200 | 0xFF), 0u);
  EXPECT_EQ(d.PopError(), 0x28018000u) << "the stop that was not sent";
  EXPECT_FALSE(d.Exit());
  EXPECT_EQ(d.PopError(), kStateRefusal) << "now not initialised";

  d.SetStateWord(0x200 | 0x01000000);
  d.Init(0);  // no instrument here: the initialisation itself fails
  EXPECT_NE(d.LastError(), "Init/37");
  while (d.PopError() != 0) {
  }
  d.SetStateWord(0x200);
  EXPECT_FALSE(d.Init(0));
  EXPECT_EQ(d.LastError(), "Init/37");
  EXPECT_EQ(d.PopError(), kStateRefusal);
}

TEST_F(ModelTest, ReplyRewriteStaysInsideTheReplyBuffer) {
  Exposed<Mv61> d(&descriptor);
  char buffer[16];
  memset(buffer, '#', sizeof buffer);
  memcpy(buffer, "F001", 5);
  {
    ReplyCapacityScope capacity(6);
    EXPECT_EQ(d.CheckDeviceError("W DZ 005000", buffer, 0), 0x20210001u);
  }
  EXPECT_EQ(strlen(buffer), 5u);
  EXPECT_EQ(memcmp(buffer,
                   "\xA7"
                   "2021",
                   5),
            0);
  for (int i = 6; i < 16; ++i)
    EXPECT_EQ(buffer[i], '#') << "byte " << i << " lies outside the reply";

  // An over-current reading: converted, motor stopped, run broken.
  d.SetK(1, 1000);
  d.SetK(2, 50000);
  d.SetConversion(true);
  d.SetStateWord(0x20000000);
  char reply[20];
  memset(reply, '#', sizeof reply);
  strcpy(reply, "UM999999");
  {
    ReplyCapacityScope capacity(12);
    EXPECT_EQ(d.CheckDeviceError("R MA", reply, 0), 0x20410032u);
  }
  EXPECT_EQ(strlen(reply), 11u) << "\"UM%f\" cut to the reply's capacity";
  EXPECT_EQ(reply[12], '#');
  EXPECT_TRUE(d.StateWord() & 0x08000000);
}

TEST_F(ModelTest, ConversionsAndTables) {
  Exposed<Mv61> m61(&descriptor);
  m61.SetK(1, 1000);
  m61.SetK(2, 50000);
  EXPECT_EQ(m61.TorqueToCurrent(0.005f), 71);
  EXPECT_NEAR(m61.CurrentToTorque(71), 0.005, 0.0002);
  // Two-term formula: the inverse goes through the cubic.
  m61.SetK(2, 60000);
  int32_t c = m61.TorqueToCurrent(0.004f);
  EXPECT_NEAR(m61.CurrentToTorque(c), 0.004, 0.0001);

  Exposed<Mv65> m65(&descriptor);
  EXPECT_FLOAT_EQ(m61.GetFrequencyCorrection(10.0f), 1.8f);
  EXPECT_FLOAT_EQ(m65.GetFrequencyCorrection(10.0f), 0.1f);
  EXPECT_FLOAT_EQ(m61.GetFrequencyCorrection(100.0f), 0.0f);
  EXPECT_FLOAT_EQ(m61.GetFrequencyCorrection(0.00005f), 0.0f);

  float lo = 0, hi = 0;
  ASSERT_TRUE(m61.GetLimit(1, &lo, &hi));
  EXPECT_EQ(hi, 212224.0f);
  m61.SetModule(3, 35);
  ASSERT_TRUE(m61.GetLimit(1, &lo, &hi));
  EXPECT_EQ(hi, 340000.0f);
  Exposed<Mv30> m30(&descriptor);
  ASSERT_TRUE(m30.GetLimit(4, &lo, &hi));
  EXPECT_EQ(lo, 5e-6f);
  EXPECT_FALSE(m30.GetLimit(23, &lo, &hi));
  EXPECT_FALSE(m30.GetLimit(24, &lo, &hi));
}

TEST_F(ModelTest, CalibrationFiles) {
  Exposed<Mv65> d(&descriptor);
  d.SetMessages(0);
  d.SetK(6, 0);
  d.SetK(7, 7);
  EXPECT_EQ(d.CalibrationFileName(), folder + "00000007.CAL");
  EXPECT_FALSE(d.ReadCalibrationFile());
  EXPECT_EQ(d.LastError(), "ReadCalibrationFile/6");

  auto write = [&](const std::string& body) { std::ofstream(folder + "00000007.CAL") << body; };
  write(
      "Instrument Ser. No. : AB-12 :\nTorqueOffset : 2.5e-7\nNumber off points : 4\n"
      "Current [bit] Torque [uNm]\n100 10\n200 40\n300 90\n400 160\n");
  ASSERT_TRUE(d.ReadCalibrationFile());
  EXPECT_EQ(d.CalibrationPoints(), 4);
  EXPECT_EQ(d.CalibrationCurrent(3), 300.0f);
  EXPECT_EQ(d.CalibrationTorque(4), 160.0f);
  EXPECT_STREQ(d.SerialNumber(), " AB-12 ");
  EXPECT_FLOAT_EQ(d.TorqueOffset(), 2.5e-7f);
  EXPECT_TRUE(d.ConversionReady());
  d.SetK(1, 1000);
  d.SetK(2, 5000);
  EXPECT_EQ(d.TorqueToCurrent(40e-6f), 200);
  EXPECT_NEAR(d.CurrentToTorque(250), 62.5e-6, 3e-6);

  const char* damaged[] = {
      // header before the count
      "Current [bit] Torque [uNm]\nNumber off points : 2\n100 10\n200 40\n",
      // no header at all
      "Number off points : 2\n100 10\n200 40\n",
      // a single point
      "Number off points : 1\nCurrent [bit]\n100 10\n",
      // fewer rows than the count
      "Number off points : 5\nCurrent [bit]\n100 10\n200 40\n",
      // a count far beyond the file
      "Number off points : 999999999\nCurrent [bit]\n100 10\n200 40\n",
      // not numbers
      "Number off points : 2\nCurrent [bit]\n100 10\nabc def\n",
      // columns that do not rise
      "Number off points : 3\nCurrent [bit]\n100 10\n200 40\n150 90\n",
      // a count that is no number
      "Number off points : many\nCurrent [bit]\n100 10\n200 40\n",
  };
  for (const char* body : damaged) {
    write(body);
    EXPECT_FALSE(d.ReadCalibrationFile()) << body;
    EXPECT_EQ(d.LastError(), "ReadCalibrationFile/11") << body;
    EXPECT_EQ(d.CalibrationPoints(), 4) << "the previous table stays in use";
  }

  // Numbers that are no numbers, or that the conversions cannot hold.
  const char* fixtures[] = {"calibration_nan.cal", "calibration_infinity.cal",
                            "calibration_overflow.cal", "calibration_current_beyond_32_bits.cal",
                            "calibration_offset_overflow.cal"};
  for (const char* name : fixtures) {
    std::ifstream in(
        testing_paths::sourcePath(std::string("drivers/rheometer/tests/fixtures/") + name));
    ASSERT_TRUE(in) << name;
    write(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    EXPECT_FALSE(d.ReadCalibrationFile()) << name;
    EXPECT_EQ(d.LastError(), "ReadCalibrationFile/11") << name;
    EXPECT_EQ(d.CalibrationTorque(4), 160.0f) << name << ": the previous table stays in use";
    EXPECT_FLOAT_EQ(d.TorqueOffset(), 2.5e-7f) << name;
  }
}

TEST_F(ModelTest, HandOverOfThePublishedDataSet) {
  Exposed<Mv61> d(&descriptor);
  DevGetDataRecord record;
  memset(&record, 0x5A, sizeof record);
  DevGetDataRecord before = record;
  d.SetAcq(false);
  d.GetData(&record);
  EXPECT_EQ(memcmp(&record, &before, sizeof record), 0) << "acquisition off: nothing written";
  d.SetAcq(true);

  // No new data within the wait: the call returns without answering.
  d.SetHandOverTimeout(200);
  record = DevGetDataRecord{};
  record.request[0] = 0xFFFFFFFF;
  DWORD start = GetTickCount();
  d.GetData(&record);
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(record.answer[0], 0u);

  t_corrdataset& p = d.Published();
  p.torque = 0.002f;
  p.speed = 1.5f;
  p.time = 3.0f;
  p.state = 0x201;
  p.newData = true;
  record = DevGetDataRecord{};
  record.request[0] = 0x80;
  d.GetData(&record);
  EXPECT_EQ(record.answer[0], 0u) << "0x80 answers nothing";
  EXPECT_EQ(record.state, 0x201u);
  EXPECT_EQ(record.minusOneWord, -1);
  EXPECT_FALSE(p.newData);

  p.newData = true;
  record = DevGetDataRecord{};
  record.request[0] = 0x4 | 0x2 | 0x1 | 0x10 | 0x200 | 0x8 | 0x100;
  record.request[1] = 0xFFFF;
  record.request[2] = 0x1 | 0x4;
  record.request[3] = 0x1;
  d.GetData(&record);
  EXPECT_EQ(record.answer[0], 0x4u | 0x2 | 0x10 | 0x200 | 0x8 | 0x100)
      << "the missing angle is not answered";
  EXPECT_EQ(record.torque, 0.002f);
  EXPECT_TRUE(std::isnan(record.oscillationValue) && std::signbit(record.oscillationValue));
  EXPECT_EQ(record.scatterOscillationValue, 0.0f);
  EXPECT_EQ(record.temperature0, -500.0f);
  EXPECT_EQ(record.answer[1], 0u) << "no oscillation result in rotation";
  EXPECT_EQ(record.answer[2], 0x1u | 0x4);
  EXPECT_EQ(record.motorTemperature, -500.0f);
  EXPECT_EQ(record.temperature2, -500.0f);
  EXPECT_EQ(record.scatterTemperature2, 0.0f);
  EXPECT_EQ(record.answer[3], 0x1u);

  // An oscillation result with two raw-data blocks.
  p.phase = 0.5f;
  p.storage = 1000.0f;
  p.points = 3;
  p.blocks = 2;
  for (int i = 0; i < 2; ++i) {
    p.first[i] = new float[3]{1.0f * i, 2, 3};
    p.second[i] = new float[3]{4, 5, 6.0f * i};
  }
  p.newData = true;
  record = DevGetDataRecord{};
  record.request[1] = 0x10 | 0x2000;
  d.GetData(&record);
  EXPECT_EQ(record.answer[1], 0x10u | 0x2000);
  EXPECT_EQ(record.storageModulus, 1000.0f);
  ASSERT_EQ(record.pointsPerBlock, 3);
  ASSERT_EQ(record.blockCount, 2);
  EXPECT_EQ(record.firstArrays[1][0], 1.0f);
  EXPECT_EQ(record.secondArrays[1][2], 6.0f);
  EXPECT_NE(record.firstArrays[1], p.first[1]) << "copies for the host";
  for (int i = 0; i < 2; ++i) {
    delete[] record.firstArrays[i];
    delete[] record.secondArrays[i];
  }

  p.FreeArrays();
  p.points = 0;
  p.newData = true;
  record = DevGetDataRecord{};
  record.firstArrays[0] = reinterpret_cast<float*>(1);
  record.request[1] = 0x2000;
  d.GetData(&record);
  EXPECT_EQ(record.answer[1], 0x2000u);
  EXPECT_EQ(record.pointsPerBlock, 0);
  EXPECT_EQ(record.firstArrays[0], nullptr);

  // The oscillation restart waits for a poll, but not for ever.
  d.SetStateWord(d.StateWord() | 0x40);
  start = GetTickCount();
  EXPECT_FALSE(d.StartOscAcquisition());
  EXPECT_LT(GetTickCount() - start, 2000u);
  d.SetStateWord(0);
  EXPECT_FALSE(d.StartOscAcquisition()) << "not oscillating";
}

// The angle counter as the instrument sends it (module-1 versions above 10):
// the count within the turn (6 digits), the turn digit (mod 10) and the sign
// of the position as the letter.
std::string AngleReply(long long pulses) {
  const long long magnitude = pulses < 0 ? -pulses : pulses;
  char text[16];
  snprintf(text, sizeof text, "WK%06lldx%c%c", magnitude % 1000000,
           static_cast<char>('0' + (magnitude / 1000000) % 10), pulses < 0 ? 'L' : 'R');
  return text;
}

// Readings that cross turn boundaries either way, at positive and negative
// positions, first crossings downwards, and the turn digit's wrap from 9 to 0:
// each decoded angle, less the first, is the rotor's true travel.
TEST_F(ModelTest, AngleDecodingFollowsTheRotorAcrossTurns) {
  constexpr long long kTurn = 1000000;
  const struct {
    const char* what;
    std::vector<long long> pulses;  // true positions, one per reading
  } cases[] = {
      {"20 pulses either side of 7 turns",
       {7 * kTurn + 10, 7 * kTurn - 10, 7 * kTurn + 10, 7 * kTurn - 10, 7 * kTurn - 30,
        7 * kTurn + 5}},
      {"first crossing downwards at a positive position",
       {7 * kTurn + 159, 7 * kTurn - 5000, 6 * kTurn + 400000, 6 * kTurn - 20, 6 * kTurn + 20}},
      {"first crossing upwards", {3 * kTurn - 700, 3 * kTurn + 700, 3 * kTurn - 700}},
      {"negative position, outwards first", {-4 * kTurn + 30, -4 * kTurn - 30, -4 * kTurn + 30}},
      {"negative position, inwards first", {-4 * kTurn - 30, -4 * kTurn + 30, -4 * kTurn - 30}},
      {"the turn digit wraps from 9 to 0 and back",
       {10 * kTurn - 25, 10 * kTurn + 25, 10 * kTurn - 25, 10 * kTurn + 1}},
      {"through zero", {-40, 40, -40, 40}},
      {"the digit 0 wraps to 9 on the negative side", {-10 * kTurn + 10, -10 * kTurn - 10}},
  };
  const double radPerPulse = 2.0 * 3.14159265358979323846 * 1e-6;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exposed<Mv61> d(&descriptor);
    d.SetModule(1, 25);
    double first = 0.0;
    for (size_t i = 0; i < c.pulses.size(); ++i) {
      const double decoded = d.DecodeAngle(AngleReply(c.pulses[i]).c_str());
      if (i == 0) first = decoded;
      EXPECT_NEAR(decoded - first, (c.pulses[i] - c.pulses[0]) * radPerPulse, 1e-3)
          << "reading " << i << ": " << AngleReply(c.pulses[i]);
    }
  }
  // Runs at a steady speed, up to just short of five turns a reading (the
  // reply tells the position only modulo the turn digit's ten turns), both
  // ways, at either sign, through zero and across the digit's wrap.
  const struct {
    const char* what;
    long long start, step;  // pulses
    int readings;
  } runs[] = {
      {"a tenth of a turn up and back", -25 * kTurn / 10, kTurn / 10 + 3, 150},
      {"0.6 turns forwards across 9 to 0", 32 * kTurn / 10 + 17, 6 * kTurn / 10, 14},
      {"0.6 turns backwards across 0 to 9", 127 * kTurn / 10, -6 * kTurn / 10 - 11, 14},
      {"1.2 turns outwards at negative positions", -25 * kTurn / 10, -12 * kTurn / 10, 12},
      {"1.2 turns inwards at negative positions", -157 * kTurn / 10, 12 * kTurn / 10 + 1, 12},
      {"2.5 turns forwards through zero", -123 * kTurn / 10, 25 * kTurn / 10 + 7, 11},
      {"2.5 turns backwards through zero", 118 * kTurn / 10, -25 * kTurn / 10, 11},
      {"4.9 turns forwards", 3 * kTurn / 10, 49 * kTurn / 10, 9},
      {"4.9 turns backwards", 3 * kTurn / 10, -49 * kTurn / 10 - 999, 9},
  };
  for (const auto& run : runs) {
    for (const int way : {1, -1}) {  // the run and, mirrored, its counterpart
      SCOPED_TRACE(testing::Message() << run.what << (way < 0 ? ", mirrored" : ""));
      Exposed<Mv61> d(&descriptor);
      d.SetModule(1, 25);
      const long long start = way * run.start;
      const double first = d.DecodeAngle(AngleReply(start).c_str());
      long long at = start;
      for (int i = 0; i < run.readings; ++i) {
        at += way * run.step;
        ASSERT_NEAR(d.DecodeAngle(AngleReply(at).c_str()) - first, (at - start) * radPerPulse, 1e-3)
            << "reading " << i << ": " << AngleReply(at);
      }
      for (int i = 0; i < run.readings; ++i) {  // and back the same way
        at -= way * run.step;
        ASSERT_NEAR(d.DecodeAngle(AngleReply(at).c_str()) - first, (at - start) * radPerPulse, 1e-3)
            << "back, reading " << i << ": " << AngleReply(at);
      }
    }
  }
}

// The angle counter of an instrument, answering "R WK" for the rotor's true
// position (pulses); no other command reaches it.
class AngleCounter : public Exposed<Mv61> {
 public:
  explicit AngleCounter(DeviceDescriptor* d) : Exposed<Mv61>(d) {
    SetModule(1, 25);
    SetStateWord(0x2);  // controlled stress, at rest: a reset reads the counter
  }
  long long position = 0;
  int reads = 0;
  bool Communicate(const char* command, char* reply, uint16_t length, const char*,
                   uint8_t) override {
    if (strcmp(command, "R WK") != 0) return false;
    snprintf(reply, length, "%s", AngleReply(position).c_str());
    ++reads;
    return true;
  }
};

// After a reset the angle counts from the position read then, whether the
// rotor rests or turns: the first reading after it lies up to five turns
// away, either way, across the digit's wrap and through zero. The speed fit
// starts anew.
TEST_F(ModelTest, AngleFromAResetFollowsTheRotor) {
  constexpr long long kTurn = 1000000;
  const double radPerPulse = 2.0 * 3.14159265358979323846 * 1e-6;
  const struct {
    const char* what;
    std::vector<long long> before;  // readings before the reset
    long long reset;                // where the reset reads the counter
    std::vector<long long> after;   // readings after it
    float speed = 0.0f;             // rad/s the driver last saw
  } cases[] = {
      {"2.5 turns on, across 9 to 0", {5 * kTurn}, 97 * kTurn / 10, {122 * kTurn / 10, 17 * kTurn}},
      {"4.9 turns back, across 0 to 9", {14 * kTurn}, 102 * kTurn / 10, {53 * kTurn / 10 + 1}},
      {"1.2 turns back through zero", {kTurn}, 3 * kTurn / 10, {-9 * kTurn / 10, -21 * kTurn / 10}},
      {"0.6 turns outwards at a negative position",
       {-3 * kTurn},
       -98 * kTurn / 10,
       {-104 * kTurn / 10, -110 * kTurn / 10}},
      {"resting at a whole turn",
       {0},
       7 * kTurn + 5,
       {7 * kTurn - 5, 7 * kTurn + 5, 7 * kTurn - 3}},
      {"the first reading of the device is the reset", {}, 19 * kTurn / 10, {63 * kTurn / 10}},
      {"turning at 40 rad/s through zero",
       {-234 * kTurn / 10, -200 * kTurn / 10},
       -170 * kTurn / 10,
       {-140 * kTurn / 10, -110 * kTurn / 10, -65 * kTurn / 10, -20 * kTurn / 10, 25 * kTurn / 10},
       40.0f},
      {"turning backwards at 40 rad/s", {5 * kTurn}, kTurn / 10, {-29 * kTurn / 10}, -40.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AngleCounter d(&descriptor);
    for (long long at : c.before) {
      const double angle = d.DecodeAngle(AngleReply(at).c_str());
      d.BufferA().Add(d.BufferA().Count() * 0.1, angle);
    }
    d.SetLastSpeed(c.speed);
    d.position = c.reset;
    ASSERT_TRUE(d.ResetAngle());
    ASSERT_EQ(d.reads, 1);
    EXPECT_EQ(d.BufferA().Count(), 0) << "the fit starts anew";
    for (long long at : c.after)
      EXPECT_NEAR(d.DecodeAngle(AngleReply(at).c_str()), (at - c.reset) * radPerPulse, 1e-4)
          << AngleReply(at);
  }
}

namespace {

// An instrument that takes every command while linked, and refuses every
// command ("F001") while not: a set-up's upload goes through whole or fails.
// It needs no pause after its replies.
class AcceptingMv61 : public Exposed<Mv61> {
 public:
  explicit AcceptingMv61(DeviceDescriptor* d) : Exposed<Mv61>(d) { driverlib::SetComWait(0); }
  ~AcceptingMv61() override { driverlib::SetComWait(m_wait); }
  bool linked = true;
  uint32_t TransactLocal(const char*, char* reply, uint16_t length, const char*, uint8_t) override {
    snprintf(reply, length, linked ? "OK" : "F001");
    return 0;
  }

 private:
  const int32_t m_wait = driverlib::ComWait();
};

}  // namespace

TEST_F(ModelTest, OscillationSetUpArithmetic) {
  AcceptingMv61 d(&descriptor);
  d.SetMessages(0);
  d.SetModule(1, 25);
  struct Case {
    float frequency;
    int32_t points;
  } cases[] = {{1.0f, 200}, {0.001f, 200}, {100.0f, 12}, {0.0001f, 1544}};
  for (const Case& c : cases) {
    d.ClearError();
    EXPECT_TRUE(d.SetOscFrequency(c.frequency, 0.001f)) << c.frequency;
    EXPECT_EQ(d.PointsPerPeriod(), c.points) << c.frequency;
    EXPECT_NE(d.LastError(), "SetOscFrequency/14") << c.frequency;
  }
  // Old firmware at 100 Hz: the interval is below the minimum.
  d.SetModule(1, 15);
  d.ClearError();
  EXPECT_FALSE(d.SetOscFrequency(100.0f, 0.001f));
  EXPECT_EQ(d.LastError(), "SetOscFrequency/14");
  // Outside the frequency range: refused silently.
  d.ClearError();
  EXPECT_FALSE(d.SetOscFrequency(400.0f, 0.001f));
  EXPECT_EQ(d.LastError(), "");

  // More blocks than the block arrays hold are bounded; they belong to the
  // set-up, which a device that is not initialised refuses.
  d.SetModule(1, 25);
  d.SetOscCDFrequency(1.0f, 150, 0, 1e-3f, 1e-4f, 0.001f);
  EXPECT_EQ(d.BlocksToAverage(), 1) << "a refused set-up";
  d.SetStateWord(0x200);
  EXPECT_TRUE(d.SetOscCDFrequency(1.0f, 150, 0, 1e-3f, 1e-4f, 0.001f));
  EXPECT_EQ(d.BlocksToAverage(), 100);
  EXPECT_TRUE(d.SetOscCSFrequency(1.0f, 0, 0, 0.001f));
  EXPECT_EQ(d.BlocksToAverage(), 1);
}

// A set-up whose upload fails leaves the driver with the set-up the
// instrument last took whole, and a start without a new set-up is refused:
// the instrument holds no whole table its blocks could be evaluated against.
TEST_F(ModelTest, AFailedUploadRecordsNothingOfItsSetUp) {
  AcceptingMv61 d(&descriptor);
  d.SetMessages(0);
  d.SetModule(1, 25);
  d.SetStateWord(0x200);
  ASSERT_TRUE(d.SetOscFrequency(1.0f, 0.001f));
  const int32_t points = d.PointsPerPeriod();
  const float torque = d.TorqueAmplitude();
  ASSERT_EQ(points, 200);
  d.linked = false;
  EXPECT_FALSE(d.SetOscFrequency(100.0f, 0.002f));
  EXPECT_EQ(d.PointsPerPeriod(), points);
  EXPECT_EQ(d.TorqueAmplitude(), torque);
  d.linked = true;
  d.ClearError();
  EXPECT_FALSE(d.StartOscillation());
  EXPECT_EQ(d.LastError(), "StartOscillation/37");
  ASSERT_TRUE(d.SetOscFrequency(100.0f, 0.002f));
  EXPECT_TRUE(d.StartOscillation());
}

TEST_F(ModelTest, EvaluationOfABlock) {
  Exposed<Mv61> d(&descriptor);
  d.SetFrequency(1.0f);
  SensorRecord s{};
  SetSensorDefaults(s);
  s.stressFactor = 1e4f;
  s.strainFactor = 2.0f;
  d.SetSensor(s);
  // G' 1000, G'' 1000: |G*| = 1414.2, delta 45 degrees + the 1.3 degrees of
  // the phase table at 1 Hz.
  const double delta = 3.14159265358979 / 4 + 1.3 * 3.14159265358979 / 180;
  const float M = 1e-3f;
  const float phi = static_cast<float>(M * 1e4 / (2.0 * std::hypot(1000.0, 1000.0)));
  ASSERT_TRUE(d.EvaluateOscillation(M, phi, static_cast<float>(delta)));
  t_corrdataset& w = d.Working();
  EXPECT_NEAR(w.storage, 1000.0f, 0.5f);
  EXPECT_NEAR(w.loss, 1000.0f, 0.5f);
  EXPECT_NEAR(w.phase, 0.7854f, 1e-4f);
  EXPECT_NEAR(w.stress, 10.0f, 1e-4f);
  EXPECT_NEAR(w.strain, 2.0f * phi, 1e-6f);

  // Rectangular bar, width 10, thickness 2: alpha(5) = 0.2905.
  s.flags = 0x01000000;
  s.dimension36 = 10.0f;
  s.value44 = 2.0f;
  s.dimension32 = 50.0f;
  d.SetSensor(s);
  ASSERT_TRUE(d.EvaluateOscillation(M, phi, static_cast<float>(delta)));
  EXPECT_NEAR(w.stress, M / (0.2905f * 10.0f * 4.0f), 1e-6f);

  // "Check G'": a G' below a fifth of the inertia term is rejected.
  descriptor.optionFlags |= kOptCheckGPrime;
  s.flags = 0;
  s.inertia = 1.0f;  // a huge inertia term
  d.SetSensor(s);
  w.checkFlags = 0;
  ASSERT_TRUE(d.EvaluateOscillation(M, phi, static_cast<float>(delta)));
  EXPECT_TRUE(w.checkFlags & 0x1);
  EXPECT_TRUE(std::isnan(w.storage));
}

// Creep at low speed: the speed is the slope of the angle over the
// instrument's angle time (10 ms steps), fitted over the newest readings.
// The windows of 15 and 25 take every reading, however fast the readings
// follow each other; only the window of 100 spaces its points. The readings
// come 12 ms apart for the first second (paced by the pause after each
// reply), then as the case says.
TEST_F(ModelTest, SpeedFromTheAngleFitsEveryReadingOfItsWindow) {
  const struct {
    double speed;         // rad/s
    double readingEvery;  // s between two angle readings
    int window;
    float spacing;
  } cases[] = {{0.02, 0.002, 15, 0.0f},  // a line faster than the instrument
               {0.02, 0.012, 15, 0.0f},  // readings paced by the pause after each reply
               {0.001, 0.012, 25, 0.0f},
               {0.0003, 0.012, 100, 0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.speed << " rad/s, a reading every " << c.readingEvery << " s");
    descriptor.optionFlags |= kOptLowRpm;
    Exposed<Mv61> d(&descriptor);
    d.SetRegressionOrder(1);
    std::vector<std::pair<double, double>> readings;
    int compared = 0;
    for (double t = 0.0; t < 20.0; t += t < 1.0 ? 0.012 : c.readingEvery) {
      // Angle in whole pulses (10^6 a turn), time in whole 10 ms steps.
      const double pulse = 2e-6 * 3.14159265358979;
      const float angle = static_cast<float>(std::floor(c.speed * t / pulse) * pulse);
      const float angleTime = static_cast<float>(std::floor(t * 100.0 + 1e-9) * 0.01);
      readings.emplace_back(angleTime, angle);
      float derived = 0.0f, torque = 0.0f, acceleration = 0.0f;
      const bool valid = d.DeriveValues(rstate::kControlledStress, &derived, &torque, angleTime,
                                        angle, &acceleration);
      const DevMeas::k_buffer& b = d.BufferA();
      if (!valid || c.spacing != 0.0f || b.Capacity() != c.window || b.Count() != c.window)
        continue;
      // Order 1 over the last `window` readings, every one of them.
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      const int n = c.window;
      for (size_t i = readings.size() - n; i < readings.size(); ++i) {
        sx += readings[i].first;
        sy += readings[i].second;
        sxx += readings[i].first * readings[i].first;
        sxy += readings[i].first * readings[i].second;
      }
      const double divisor = sx * sx - n * sxx;
      const double expected = divisor != 0.0 ? (sx * sy - n * sxy) / divisor : 0.0;
      ++compared;
      ASSERT_NEAR(derived, expected, std::fabs(expected) * 1e-4 + 1e-9) << "at " << t << " s";
    }
    EXPECT_EQ(d.BufferA().Capacity(), c.window);
    EXPECT_EQ(d.BufferA().Spacing(), c.spacing);
    if (c.spacing == 0.0f) EXPECT_GT(compared, 100);
  }
}

// Creep after a long fast run: the angle has grown to 18,000 rad, where a
// float's step is as much as the rotor turns between two readings. The
// readings (whole pulses, the angle clock's 10 ms steps, one every 93 ms)
// give the creep speed once the fit's window holds only creep readings.
TEST_F(ModelTest, SpeedFromTheAngleAfterALongRun) {
  descriptor.optionFlags |= kOptLowRpm;
  Exposed<Mv61> d(&descriptor);
  d.SetRegressionOrder(1);
  const double pulse = 2e-6 * 3.14159265358979, fast = 95.0, creep = 0.005;
  const double start = 18030.0, clockStart = 190.0;  // rad and s where the creep begins
  double worst = 0.0;
  int creepSpeeds = 0;
  for (int i = -20; i < 200; ++i) {
    const double t = i * 0.093;
    const double angle = std::floor((start + (i < 0 ? fast : creep) * t) / pulse) * pulse;
    const double angleTime = std::floor((clockStart + t) * 100.0) * 0.01;
    float derived = 0.0f, torque = 0.0f, acceleration = 0.0f;
    if (!d.DeriveValues(rstate::kControlledStress, &derived, &torque, angleTime, angle,
                        &acceleration) ||
        i < 15)
      continue;
    worst = std::max(worst, std::fabs(derived - creep) / creep);
    ++creepSpeeds;
  }
  EXPECT_EQ(creepSpeeds, 185);
  EXPECT_LT(worst, 0.02) << "worst relative error of the speed";
}

// A fit that starts anew (at the first reading, and again when the stress is
// set with the reset flag) hands over its first speed with its third reading,
// never later; that speed carries no more error than whole 10 ms steps of the
// three angle times can give it.
TEST_F(ModelTest, SpeedFromTheAngleFromTheThirdReadingOfAFreshFit) {
  const double every[] = {0.093, 0.012, 0.6};  // s between two readings
  for (const double e : every) {
    SCOPED_TRACE(testing::Message() << "a reading every " << e << " s");
    descriptor.optionFlags |= kOptLowRpm;
    Exposed<Mv61> d(&descriptor);
    d.SetRegressionOrder(1);
    const double pulse = 2e-6 * 3.14159265358979, speed = 0.5;
    std::vector<double> times;
    for (int i = 0; i < 12; ++i) {
      if (i == 6) {
        d.ClearRegression();
        times.clear();
      }
      const double t = 3.004 + i * e;
      const double angle = std::floor(speed * t / pulse) * pulse;
      times.push_back(std::floor(t * 100.0) * 0.01);
      float derived = 0.0f, torque = 0.0f, acceleration = 0.0f;
      const bool valid = d.DeriveValues(rstate::kControlledStress, &derived, &torque, times.back(),
                                        angle, &acceleration);
      ASSERT_EQ(valid, times.size() >= 3) << "reading " << i;
      if (times.size() != 3) continue;
      double mean = 0.0, spread = 0.0, squares = 0.0;
      for (double x : times) mean += x / 3.0;
      for (double x : times) {
        spread += std::fabs(x - mean);
        squares += (x - mean) * (x - mean);
      }
      EXPECT_NEAR(derived, speed, speed * (0.005 * spread / squares + 1e-3)) << "reading " << i;
    }
  }
}

// A restarted angle clock (its time goes back) starts the fit anew: no
// speed is taken across the restart.
TEST_F(ModelTest, SpeedFromTheAngleAfterTheAngleClockRestarts) {
  const double speed = 0.02;
  descriptor.optionFlags |= kOptLowRpm;
  Exposed<Mv61> d(&descriptor);
  d.SetRegressionOrder(1);
  int checked = 0;
  for (double t = 0.0; t < 4.0; t += 0.012) {
    const double clockStart = t >= 2.0 ? 2.0 : 0.0;
    const double pulse = 2e-6 * 3.14159265358979;
    const float angle = static_cast<float>(std::floor(speed * t / pulse) * pulse);
    const float angleTime = static_cast<float>(std::floor((t - clockStart) * 100.0) * 0.01);
    float derived = 0.0f, torque = 0.0f, acceleration = 0.0f;
    if (!d.DeriveValues(rstate::kControlledStress, &derived, &torque, angleTime, angle,
                        &acceleration))
      continue;
    if (t < 0.5 || (t >= 2.0 && t < 2.5)) continue;  // the fit fills first
    ++checked;
    ASSERT_NEAR(derived, speed, speed * 0.05) << "at " << t << " s";
  }
  EXPECT_GT(checked, 100);
}

// The acceleration is the slope of the speeds handed over. A fresh angle
// fit's first two readings give no speed and put none into it; speeds read
// on the time base after speeds from the angle (its own clock) start it anew.
TEST_F(ModelTest, AccelerationFromTheSpeedsHandedOverOnOneClock) {
  descriptor.optionFlags |= kOptLowRpm;
  Exposed<Mv61> d(&descriptor);
  d.SetRegressionOrder(1);
  for (int i = 0; i < 6; ++i) {  // stress at 0.1 rad/s, the angle clock from 0.5 s
    const double angleTime = 0.5 + 0.1 * i;
    float speed = 0.0f, torque = 0.0f, acceleration = kMissing;
    const bool valid = d.DeriveValues(rstate::kControlledStress, &speed, &torque, angleTime,
                                      0.1 * angleTime, &acceleration);
    ASSERT_EQ(valid, i >= 2) << "reading " << i;
    if (i >= 4) EXPECT_NEAR(acceleration, 0.0f, 1e-4f) << "constant speed, reading " << i;
  }
  for (int i = 0; i < 6; ++i) {  // rate from 50 s of the time base, 0.2 rad/s^2
    const double t = 50.0 + 0.1 * i;
    float speed = static_cast<float>(0.3 + 0.2 * (t - 50.0)), torque = 0.0f;
    float acceleration = kMissing;
    ASSERT_TRUE(d.DeriveValues(rstate::kControlledRate, &speed, &torque, t, 0.0, &acceleration));
    if (i >= 2) EXPECT_NEAR(acceleration, 0.2f, 1e-4f) << "speed read " << i;
  }
}
