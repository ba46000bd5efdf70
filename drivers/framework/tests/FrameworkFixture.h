// Shared set-up of the framework tests: the library points at a scratch
// folder, the log clock is fixed, the host table records, and a scripted
// instrument answers on the partner end of serial pair 0.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "DriverApi.h"
#include "DriverLibrary.h"
#include "TestDevice.h"
#include "sim/SerialSimulator.h"
#include "testing/Paths.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

namespace fwtest {

constexpr int kPair = 0;

inline void FixedLocalTime(SYSTEMTIME* t) {
  *t = SYSTEMTIME{};
  t->wYear = 2026;
  t->wMonth = 3;
  t->wDay = 4;
  t->wHour = 5;
  t->wMinute = 6;
  t->wSecond = 7;
  t->wMilliseconds = 89;
}
inline DWORD FixedTicks() { return 5000; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The log and the error file are written in text mode: lines end in CR LF.
inline std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing_paths::scratchFolder(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    driverlib::SetFolder(folder);
    driverwindows::CreateLibraryWindows(GetModuleHandleA(nullptr));
    driverlib::SetClock({FixedLocalTime, FixedTicks});
    ASSERT_TRUE(DLLSetRemoteFunctions(&host.table()));
    auto pair = testing::serialPair(kPair);
    instrument = std::make_unique<sim::ScriptedInstrument>(pair.deviceB());
    ASSERT_TRUE(instrument->Start());
    builder.comPort(pair.portA).name("Rheo 1");
  }
  void TearDown() override {
    if (handle) DevClose(handle);
    instrument.reset();
    driverlib::SetClock({nullptr, nullptr});
  }

  // Opens the device through the export layer; message boxes off unless asked.
  TestDevice* Open(bool messages = false) {
    descriptor = builder.build();
    handle = DevOpen(descriptor.get(), 0);
    if (!handle) return nullptr;
    int16_t flag = messages ? 1 : 0;
    DevSetValue(handle, 15, &flag, 2);
    return static_cast<TestDevice*>(handle);
  }

  std::string folder;
  testing_devices::RecordingRemoteTable host;
  testing_devices::DescriptorBuilder builder;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor;
  std::unique_ptr<sim::ScriptedInstrument> instrument;
  DevHandle handle = nullptr;
};

}  // namespace fwtest
