// What the tests of two rheometers in one host share: instrument 1, the
// fixture's (device, sim), and instrument 2 (device2, sim2), a second Mv61 of
// the same driver library on serial pair RHEOTEST_SECOND_PAIR, both at 4800
// baud.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "InstrumentLog.h"
#include "OscillationHost.h"

namespace rheotest {

constexpr int kSecondPair = RHEOTEST_SECOND_PAIR;
// How long the driver waits for a table value's reply before it gives it up.
constexpr double kLostReplyWaitMs = 7500.0;

// Instrument 2 on a port of its own beside the fixture's instrument 1.
class TwoInstruments : public SimulatedOscillation {
 protected:
  void StartBoth() {
    ASSERT_NO_FATAL_FAILURE(StartSlowLift(0.5));
    const testing_serial::SerialPair pair = testing_serial::serialPair(kSecondPair);
    sim2 = std::make_unique<sim::RheometerSimulator>(pair.deviceB(),
                                                     sim::DefaultConfig(sim::RheometerModel::Mv61));
    ASSERT_TRUE(sim2->Start());
    sim2->SetLineBaud(4800);
    descriptor2 = testing_devices::DescriptorBuilder()
                      .name("Rheometer 2")
                      .comPort(pair.portA)
                      .baud(4800)
                      .build();
    device2 = lib->Open(descriptor2.get(), 0);
    ASSERT_NE(device2, nullptr);
    int16_t off = 0;
    lib->SetValue(device2, 15, &off, 2);
    ASSERT_TRUE(lib->Init(device2, 0));
    rheo::SensorRecord s{};
    rheo::SetSensorDefaults(s);
    s.stressFactor = 1e4f;
    s.strainFactor = 1.0f;
    s.measuringGap = 1.0f;
    lib->SetValue(device2, 1, &s, sizeof s);
  }
  void TearDown() override {
    EndUpload();
    polling2 = false;
    if (poller2.joinable()) poller2.join();
    if (device2) {
      lib->MotorStop(device2);
      lib->Exit(device2);
      lib->Close(device2);
      device2 = nullptr;
    }
    if (sim2) sim2->Stop();
    SimulatedOscillation::TearDown();
  }
  void StartPolling2() {
    polling2 = true;
    poller2 = std::thread([this] {
      while (polling2) {
        lib->Supervisor(device2);
        Sleep(1);
      }
    });
  }

  // Instrument 2's stop reached it so many ms after `called`; expects it
  // within a few tenths of a second, after the exchange in flight.
  double ExpectStopReached(bool oscillation, bool lostReply, int64_t called) {
    const sim::Exchange* first =
        FirstAfter(sim2->Exchanges(), oscillation ? "W OH" : "W MS", called);
    if (!first) {
      ADD_FAILURE() << "no stop reached instrument 2";
      return -1.0;
    }
    const double ms = Ms(first->commandStart - called);
    EXPECT_LT(ms, (lostReply ? kLostReplyWaitMs : 0.0) + 500.0) << "to instrument 2's stop";
    EXPECT_EQ(sim2->ControlMode(), 0);
    EXPECT_FALSE(sim2->Oscillating());
    return ms;
  }

  std::unique_ptr<sim::RheometerSimulator> sim2;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor2;
  DevHandle device2 = nullptr;
  std::thread poller2;
  std::atomic<bool> polling2{false};
};

}  // namespace rheotest
