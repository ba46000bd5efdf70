// The oven driver Calvex opened on a virtual serial pair whose other end is
// the simulated controller: what the oven's simulator tests share.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TemperatureHost.h"
#include "sim/OvenSimulator.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

namespace oventest {

using temptest::TemperatureDriver;

constexpr int kPair = 4;
constexpr uint32_t kWriteTableL = 0x00020000, kWriteTableU = 0x00040000, kAlarmInUse = 0x00100000;
constexpr uint32_t kInitialised = 0x200, kRegulation = 0x10000, kCommFailed = 0x01000000;
constexpr uint32_t kLinear = 0x10000000, kLogarithmic = 0x20000000, kTemperature = 0x40000;

inline const TemperatureDriver& Oven() {
  static TemperatureDriver driver("Calvex.dll");
  return driver;
}

// A linear temperature ramp, which runs in the controller.
inline RampSegment LinearRamp(float startKelvin, float endKelvin, float seconds) {
  RampSegment r{};
  r.start = startKelvin;
  r.end = endKelvin;
  r.duration = seconds;
  r.flags = kLinear | kTemperature;
  return r;
}

inline bool Contains(const std::vector<std::string>& commands, const std::string& c) {
  for (const std::string& x : commands)
    if (x == c) return true;
  return false;
}

class SimulatedOven : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Oven().module); }
  // Starts the simulator and opens the oven; false when the driver refuses it.
  bool Start(sim::OvenConfig config = {}) {
    config.timeConstant = 0.3;
    const testing_serial::SerialPair pair = testing_serial::serialPair(kPair);
    oven = std::make_unique<sim::OvenSimulator>(pair.deviceB(), config);
    if (!oven->Start()) return false;
    Oven().SetRemoteFunctions(&host.table());
    host.sharedArray = record;
    if (!descriptor)
      descriptor = testing_devices::DescriptorBuilder()
                       .name("Oven 1")
                       .comPort(pair.portA)
                       .baud(9600)
                       .build();
    device = Oven().OpenQuiet(descriptor.get());
    return device != nullptr;
  }
  void TearDown() override {
    StopPolling();
    if (device) {
      Oven().Exit(device);
      Oven().Close(device);
    }
    if (oven) oven->Stop();
  }
  // Ends a case that started the simulator and opened the oven.
  void CloseAndStop() {
    Oven().Exit(device);
    Oven().Close(device);
    device = nullptr;
    oven->Stop();
  }
  void StartPolling() {
    polling = true;
    poller = std::thread([this] {
      while (polling) {
        Oven().Supervisor(device);
        Sleep(5);
      }
    });
  }
  void StopPolling() {
    polling = false;
    if (poller.joinable()) poller.join();
  }
  // The temperature DevGetData reports once it is within `tolerance` of `kelvin`.
  float WaitForTemperature(float kelvin, float tolerance, DWORD limitMs) {
    DevGetDataRecord r{};
    for (DWORD start = GetTickCount(); GetTickCount() - start < limitMs; Sleep(20)) {
      r = DevGetDataRecord{};
      r.request[0] = 0x18;
      Oven().GetData(device, &r);
      if ((r.answer[0] & 0x08) && std::fabs(r.temperature0 - kelvin) <= tolerance) break;
    }
    return r.temperature0;
  }
  // Polls as the host's supervisor does until DevGetData reports `kelvin`.
  float PollForTemperature(float kelvin, float tolerance, DWORD limitMs) {
    StartPolling();
    const float t = WaitForTemperature(kelvin, tolerance, limitMs);
    StopPolling();
    return t;
  }
  float Value(int32_t id) {
    float v = 0;
    EXPECT_TRUE(Oven().GetValue(device, id, &v, 4)) << id;
    return v;
  }
  float LastSetTemp() {
    float v = 0;
    EXPECT_TRUE(Oven().GetLastSetTemp(device, &v));
    return v;
  }
  // The shared record's configuration; set after the device was built, which
  // marks a record it asked the host for as "none".
  void SetConfiguration(int32_t configuration, double heating, double cooling) {
    memcpy(record + 4, &configuration, 4);
    memcpy(record + 8, &heating, 8);
    memcpy(record + 16, &cooling, 8);
  }

  testing_devices::RecordingRemoteTable host;
  std::unique_ptr<sim::OvenSimulator> oven;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor;
  alignas(8) uint8_t record[60] = {};
  DevHandle device = nullptr;
  std::thread poller;
  std::atomic<bool> polling{false};
};

}  // namespace oventest
