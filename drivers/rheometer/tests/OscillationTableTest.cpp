// The oscillation table the instrument holds against the set-up the driver
// evaluates its blocks against, where the line fails part way: a table value
// whose reply was lost, a set-up refused part way and a device opened anew, a
// set-up cleared while its oscillation runs, a halt whose stop is refused. A
// start goes only to a table the driver can evaluate, and the state says what
// the instrument does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OscillationHost.h"

using namespace rheotest;

namespace {

constexpr uint32_t kOscillating = 0x40, kCommFailed = 0x01000000;
constexpr uint32_t kTorqueBit = 0x4;
// Word 1: G', G'', frequency.
constexpr uint32_t kStorageBit = 0x10, kLossBit = 0x20, kFrequencyBit = 0x40;
constexpr uint32_t kStateRefusal = 0xA0010025, kDeviceError1 = 0x20210001;

// The default sample (G' 1000 Pa, G'' 500 Pa) under the fixture's sensor
// (stress factor 1e4, strain factor 1): the strain a torque amplitude of
// 1e-3 N m gives.
constexpr double kStorage = 1000.0, kLoss = 500.0;
const double kMagnitude = std::hypot(kStorage, kLoss);
const float kStrainAtMilliNm = static_cast<float>(1e-3 * 1e4 / kMagnitude);

std::vector<uint32_t> DrainErrors(DriverLibrary& lib, DevHandle device) {
  std::vector<uint32_t> codes;
  for (uint32_t c = lib.GetError(device); c != 0; c = lib.GetError(device)) codes.push_back(c);
  return codes;
}

bool Holds(const std::vector<uint32_t>& codes, uint32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

class OscillationTable : public SimulatedOscillation {
 protected:
  // The points of the wave the driver evaluates its blocks against (0: none).
  int DriverPoints() {
    float* values = nullptr;
    int32_t count = 0;
    if (!lib->GetCurrentWave(device, &values, &count)) return 0;
    lib->DelArray(device, values);
    return count;
  }
  // The next oscillation data set with its moduli and frequency.
  bool NextModuli(DevGetDataRecord* r) {
    return NextData(r, kTorqueBit, kStorageBit | kLossBit | kFrequencyBit) &&
           (r->answer[1] & (kStorageBit | kLossBit)) == (kStorageBit | kLossBit);
  }
  // `sets` data sets at `frequency`, each within 1 % of the sample's |G*|.
  void ExpectDataAtTruth(float frequency, int sets) {
    for (int set = 1; set <= sets; ++set) {
      DevGetDataRecord r;
      ASSERT_TRUE(NextModuli(&r)) << "no data set " << set;
      EXPECT_EQ(r.frequency, frequency) << "data set " << set;
      EXPECT_NEAR(r.storageModulus, kStorage, 0.01 * kMagnitude) << "G' of data set " << set;
      EXPECT_NEAR(r.lossModulus, kLoss, 0.01 * kMagnitude) << "G'' of data set " << set;
      RecordProperty("data set " + std::to_string(++m_dataSets),
                     std::to_string(r.storageModulus) + " " + std::to_string(r.lossModulus) +
                         " at " + std::to_string(r.frequency) + " Hz");
    }
  }
  int m_dataSets = 0;
  // The instrument's table has the driver's points.
  void ExpectTheDriversTable() {
    EXPECT_EQ(sim->OscTablePoints(), DriverPoints())
        << "points in the instrument's table (left) and the driver's (right); the instrument "
           "runs at "
        << sim->OscFrequency() << " Hz";
  }
};

enum class Upload { Stress, Deformation, Restart };

}  // namespace

// The instrument carries out a table value and its reply is lost. Sent again
// on its own, the value would stand twice in the table: the instrument would
// run another frequency than the driver evaluates at. The upload starts over
// from the table's start, and the set-up (the host's, or the poll's amplitude
// restart) ends with the instrument holding exactly the driver's table.
TEST_F(OscillationTable, ATableValueWhoseReplyWasLostStandsOnceInTheTable) {
  struct Case {
    const char* name;
    sim::RheometerModel model;
    Upload upload;
    int lost;  // the "W OT" whose reply is lost: 0 empties the table, 1 is the first value
  };
  // 5 Hz: 200 points a period on Mv61, 50 values uploaded.
  const Case cases[] = {
      {"a stress set-up, its 16th value", sim::RheometerModel::Mv61, Upload::Stress, 16},
      {"a deformation set-up, its last value", sim::RheometerModel::Mv61, Upload::Deformation, 50},
      {"the amplitude restart's upload, its 20th value", sim::RheometerModel::Mv61, Upload::Restart,
       20},
      {"a stress set-up on Mv65, its first value", sim::RheometerModel::Mv65, Upload::Stress, 1},
  };
  const float frequency = 5.0f, torque = 1e-3f;
  bool started = false;
  sim::RheometerModel model = sim::RheometerModel::Mv61;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!started || c.model != model) {
      if (started) TearDown();
      ASSERT_NO_FATAL_FAILURE(StartInstrument(0, c.model));
      StartPolling();
      started = true;
      model = c.model;
    }
    DrainErrors(*lib, device);
    const int lostBefore = sim->LostReplies();
    bool whole = false;
    switch (c.upload) {
      case Upload::Stress:
        sim->LoseReplies("W OT", c.lost);
        whole = lib->SetOscCSFrequency(device, frequency, 1, 0, torque) != 0;
        break;
      case Upload::Deformation:
        sim->LoseReplies("W OT", c.lost);
        whole = lib->SetOscCDFrequency(device, frequency, 1, 0, kStrainAtMilliNm,
                                       0.2f * kStrainAtMilliNm, torque) != 0;
        break;
      case Upload::Restart:
        // Twice the strain the torque gives: the first block restarts it. The
        // restart's start is held until the tables are compared.
        ASSERT_TRUE(lib->SetOscCDFrequency(device, frequency, 1, 0, 2 * kStrainAtMilliNm,
                                           0.4f * kStrainAtMilliNm, torque));
        sim->LoseReplies("W OT", c.lost, "W OH");
        sim->GateNext("W OS", 0, "W OH");
        ASSERT_TRUE(lib->StartOscillation(device));
        whole = sim->WaitAtGate(20000);
        break;
    }
    if (whole) {
      ExpectTheDriversTable();
      if (c.upload == Upload::Restart)
        sim->OpenGate();
      else
        ASSERT_TRUE(lib->StartOscillation(device));
      ExpectDataAtTruth(frequency, 2);
      EXPECT_EQ(sim->LostReplies() - lostBefore, 1) << "replies lost";
      ExpectTheDriversTable();
      ASSERT_TRUE(lib->StopOscillation(device, 0));
    } else {
      EXPECT_FALSE(lib->StartOscillation(device)) << "a start after the set-up failed";
      EXPECT_FALSE(sim->Oscillating());
      lib->StopOscillation(device, 0);
    }
  }
  StopPolling();
}

// Three replies lost in a row end the upload as they end any transaction: the
// set-up fails, the communication is marked failed, and DevInit brings the
// device back; the start is refused until a new set-up goes through whole.
TEST_F(OscillationTable, ThreeLostRepliesEndTheUploadInTheCommunicationFailure) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(0));
  sim->LoseReplies("W OT", 16, "", 3);
  EXPECT_FALSE(lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f));
  EXPECT_EQ(sim->LostReplies(), 3);
  EXPECT_TRUE(lib->GetState(device) & kCommFailed);
  EXPECT_TRUE(Holds(DrainErrors(*lib, device), 0x48010021)) << "the time-out reported";
  ASSERT_TRUE(lib->Init(device, 0));
  EXPECT_FALSE(lib->GetState(device) & kCommFailed);
  EXPECT_FALSE(lib->StartOscillation(device));
  EXPECT_EQ(lib->GetError(device), kStateRefusal);
  ASSERT_TRUE(lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f));
  ExpectTheDriversTable();
  StartPolling();
  ASSERT_TRUE(lib->StartOscillation(device));
  ExpectDataAtTruth(5.0f, 1);
  StopPolling();
}

// A start with no whole set-up the driver holds is refused with error 37 and
// sends nothing: after a set-up refused part way, also once the device has
// been initialised again; and on a device opened anew, which holds no set-up
// whatever the instrument still holds.
TEST_F(OscillationTable, AStartWithoutAWholeSetUpOfTheDriversIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(0));
  struct Case {
    const char* name;
    bool refusedPartWay;  // else the set-up goes through whole
    bool reopen;          // DevClose and DevOpen between DevExit and DevInit
  };
  const Case cases[] = {
      {"a set-up refused at its 20th value, DevExit, DevInit", true, false},
      {"a set-up refused at its 20th value, DevExit, DevClose, DevOpen, DevInit", true, true},
      {"a whole set-up, DevExit, DevClose, DevOpen, DevInit", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refusedPartWay) {
      sim->InjectDeviceError("W OT", 1, 1, 20);
      EXPECT_FALSE(lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f));
    } else {
      ASSERT_TRUE(lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f));
    }
    ASSERT_TRUE(lib->Exit(device));
    if (c.reopen) {
      ASSERT_TRUE(lib->Close(device));
      device = nullptr;
      ASSERT_TRUE(OpenDevice());
    }
    ASSERT_TRUE(lib->Init(device, 0));
    SendSensor(1e4f, 1.0f);
    DrainErrors(*lib, device);
    sim->ClearLog();
    EXPECT_FALSE(lib->StartOscillation(device))
        << "the instrument holds " << sim->OscTablePoints() << " points";
    EXPECT_EQ(lib->GetError(device), kStateRefusal);
    EXPECT_EQ(sim->Commands(), std::vector<std::string>()) << "sent for the start";
    EXPECT_FALSE(sim->Oscillating());
    lib->StopOscillation(device, 0);
    lib->MotorStop(device);
  }
}

// DevInitOscillation clears the set-up of a controlled-deformation
// oscillation while it runs (its frequency among it), and the sample then
// asks for an amplitude restart. No data set is made at 0 Hz: the oscillation
// ends, the host can fetch why, and a start without a new set-up is refused.
TEST_F(OscillationTable, AnOscillationWhoseSetUpWasClearedEndsAndSaysWhy) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(0));
  auto initOscillation = lib->Get<BOOL(WINAPI*)(DevHandle)>("DevInitOscillation");
  ASSERT_TRUE(initOscillation);
  const float frequency = 2.0f;
  StartPolling();
  ASSERT_TRUE(lib->SetOscCDFrequency(device, frequency, 1, 0, kStrainAtMilliNm,
                                     0.2f * kStrainAtMilliNm, 1e-3f));
  ASSERT_TRUE(lib->StartOscillation(device));
  DevGetDataRecord r;
  ASSERT_TRUE(NextModuli(&r));
  DrainErrors(*lib, device);
  ASSERT_TRUE(initOscillation(device));
  sim->SetModuli(2 * kStorage, 2 * kLoss);  // half the strain: the next block restarts
  const DWORD start = GetTickCount();
  std::vector<float> frequencies;
  while ((lib->GetState(device) & kOscillating) && GetTickCount() - start < 10000) {
    DevGetDataRecord d{};
    d.request[0] = kTorqueBit;
    d.request[1] = kStorageBit | kLossBit | kFrequencyBit;
    lib->GetData(device, &d);
    if (d.answer[1] & kFrequencyBit) frequencies.push_back(d.frequency);
  }
  EXPECT_EQ(std::count(frequencies.begin(), frequencies.end(), 0.0f), 0)
      << "data sets at 0 Hz, of " << frequencies.size();
  EXPECT_EQ(lib->GetState(device) & kOscillating, 0u) << "the driver records an oscillation";
  EXPECT_FALSE(sim->Oscillating());
  EXPECT_TRUE(Holds(DrainErrors(*lib, device), kStateRefusal)) << "why the oscillation ended";

  const int64_t before = Now100ns();
  const bool startedAgain = lib->StartOscillation(device) != 0;
  EXPECT_FALSE(startedAgain) << "a start with no frequency";
  EXPECT_EQ(lib->GetError(device), kStateRefusal);
  EXPECT_EQ(SentAfter(before, {"W OS"}), "");
  if (startedAgain && NextModuli(&r)) {
    ADD_FAILURE() << "a data set at " << r.frequency << " Hz: G' " << r.storageModulus << ", G'' "
                  << r.lossModulus << " (truth " << 2 * kStorage << ", " << 2 * kLoss << ")";
  }
  StopPolling();
}

// "W OH" is carried out and the "W MS" after it refused, in the poll's
// amplitude restart and in the host's stop: the instrument no longer
// oscillates, and neither does the driver's state.
TEST_F(OscillationTable, ACarriedOutHaltEndsTheOscillationInTheState) {
  ASSERT_NO_FATAL_FAILURE(StartInstrument(0));
  StartPolling();
  for (bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "the amplitude restart" : "the host's stop");
    DrainErrors(*lib, device);
    if (restart) {
      // Twice the strain the torque gives: the first block restarts it.
      ASSERT_TRUE(lib->SetOscCDFrequency(device, 5.0f, 1, 0, 2 * kStrainAtMilliNm,
                                         0.4f * kStrainAtMilliNm, 1e-3f));
      sim->GateNext("W OH");
      ASSERT_TRUE(lib->StartOscillation(device));
      ASSERT_TRUE(sim->WaitAtGate(10000)) << "no amplitude restart";
      sim->InjectDeviceError("W MS", 1);
      sim->OpenGate();
      const DWORD start = GetTickCount();
      while ((lib->GetState(device) & kOscillating) && GetTickCount() - start < 5000) Sleep(1);
      WaitForPolls(2);  // the restart's poll has ended
    } else {
      ASSERT_TRUE(lib->SetOscCSFrequency(device, 5.0f, 1, 0, 1e-3f));
      ASSERT_TRUE(lib->StartOscillation(device));
      sim->InjectDeviceError("W MS", 1);
      EXPECT_FALSE(lib->StopOscillation(device, 0)) << "the stop refused";
    }
    EXPECT_FALSE(sim->Oscillating());
    EXPECT_EQ(lib->GetState(device) & kOscillating, 0u)
        << "state 0x" << std::hex << lib->GetState(device);
    EXPECT_TRUE(Holds(DrainErrors(*lib, device), kDeviceError1)) << "the refused stop";
    ASSERT_TRUE(lib->MotorStop(device));
  }
  StopPolling();
}
