// Two rheometers on two ports in one host, at 4800 baud: one instrument's
// long work (an oscillation set-up's upload, a block read-back) holds only its
// own device, so the other's stops reach their instrument after at most the
// one exchange in flight on the line every driver shares.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "InstrumentLog.h"
#include "TwoInstruments.h"

using namespace rheotest;

namespace {

// Instrument 2's stops beside instrument 1's upload.
struct StopCase {
  const char* name;
  bool lostReply, oscillation;
};
const StopCase kStopCases[] = {
    {"DevMotorStop", false, false},
    {"DevStopOscillation", false, true},
    {"DevMotorStop, a lost table reply", true, false},
    {"DevStopOscillation, a lost table reply", true, true},
};

// The events between a test and the second host process it starts, named
// after the test's process.
std::string ChildEventName(const char* what, DWORD parent) {
  return std::string("rheotest.") + what + "." + std::to_string(parent);
}

}  // namespace

// The second host process of AStopInAnotherProcessWaitsForNoUpload (this
// program started again, with RHEOTEST_CHILD_STOP set to "motor" or
// "oscillation" and RHEOTEST_PARENT to the test's process id): instrument 2
// on its port, at speed or oscillating, stopped when the test says.
TEST(TwoInstrumentsChild, StopWhenTold) {
  const char* stop = getenv("RHEOTEST_CHILD_STOP");
  const char* parentText = getenv("RHEOTEST_PARENT");
  if (!stop || !parentText) GTEST_SKIP() << "run by AStopInAnotherProcessWaitsForNoUpload";
  const DWORD parent = static_cast<DWORD>(strtoul(parentText, nullptr, 10));
  const bool oscillation = std::string(stop) == "oscillation";
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, ChildEventName("ready", parent).c_str());
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, ChildEventName("go", parent).c_str());
  ASSERT_TRUE(ready && go);
  DriverLibrary lib("Mv61.dll");
  ASSERT_NE(lib.module, nullptr);
  testing_devices::RecordingRemoteTable host;
  ASSERT_TRUE(lib.SetRemoteFunctions(&host.table()));
  const testing_serial::SerialPair pair = testing_serial::serialPair(kSecondPair);
  auto descriptor = testing_devices::DescriptorBuilder()
                        .name("Rheometer 2")
                        .comPort(pair.portA)
                        .baud(4800)
                        .build();
  DevHandle device = lib.Open(descriptor.get(), 0);
  ASSERT_NE(device, nullptr);
  int16_t off = 0;
  lib.SetValue(device, 15, &off, 2);
  ASSERT_TRUE(lib.Init(device, 0));
  if (oscillation) {
    ASSERT_TRUE(lib.SetOscCSFrequency(device, 10.0f, 1, 0, 1e-3f));
    ASSERT_TRUE(lib.StartOscillation(device));
  } else {
    ASSERT_TRUE(lib.SetOmega(device, 0.3f));
  }
  SetEvent(ready);
  ASSERT_EQ(WaitForSingleObject(go, 30000), WAIT_OBJECT_0);
  EXPECT_TRUE(oscillation ? lib.StopOscillation(device, 0) : lib.MotorStop(device));
  lib.Exit(device);
  lib.Close(device);
  CloseHandle(ready);
  CloseHandle(go);
}

// Instrument 1 uploads a 5 Hz set-up (some 2.4 s), with and without a lost
// table reply; 800 ms in, a stop of instrument 2 (its motor at speed, or its
// oscillation): its first command reaches instrument 2 within a few tenths
// of a second, after at most the one upload exchange in flight on the line
// every driver shares (a lost reply's lasts its 7.5 s wait).
TEST_F(TwoInstruments, AStopOfOneWaitsForNoUploadOfTheOther) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.name);
    if (c.oscillation) {
      ASSERT_TRUE(lib->SetOscCSFrequency(device2, 10.0f, 1, 0, 1e-3f));
      ASSERT_TRUE(lib->StartOscillation(device2));
    } else {
      ASSERT_TRUE(lib->SetOmega(device2, 0.3f));
    }
    ASSERT_NO_FATAL_FAILURE(BeginUpload(c.lostReply));
    const int64_t called = Now100ns();
    const bool stopped =
        (c.oscillation ? lib->StopOscillation(device2, 0) : lib->MotorStop(device2)) != 0;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(EndUpload(), 1) << "instrument 1's set-up";
    const double ms = ExpectStopReached(c.oscillation, c.lostReply, called);
    RecordProperty(c.name, std::to_string(ms) + " ms to instrument 2's stop");
    lib->MotorStop(device);
  }
}

// The same with instrument 2 driven by a second host process (this program
// started again): its stop waits for nothing of the upload in this one.
TEST_F(TwoInstruments, AStopInAnotherProcessWaitsForNoUpload) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  // Instrument 2's port is the other process's.
  lib->Exit(device2);
  lib->Close(device2);
  device2 = nullptr;
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const DWORD self = GetCurrentProcessId();
  HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, ChildEventName("ready", self).c_str());
  HANDLE go = CreateEventA(nullptr, FALSE, FALSE, ChildEventName("go", self).c_str());
  SetEnvironmentVariableA("RHEOTEST_PARENT", std::to_string(self).c_str());
  for (const StopCase& c : kStopCases) {
    SCOPED_TRACE(c.name);
    SetEnvironmentVariableA("RHEOTEST_CHILD_STOP", c.oscillation ? "oscillation" : "motor");
    std::string commandLine =
        std::string("\"") + program + "\" --gtest_filter=TwoInstrumentsChild.StopWhenTold";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi));
    HANDLE either[] = {ready, pi.hProcess};
    ASSERT_EQ(WaitForMultipleObjects(2, either, FALSE, 60000), WAIT_OBJECT_0)
        << "the second host did not get ready";
    ASSERT_NO_FATAL_FAILURE(BeginUpload(c.lostReply));
    const int64_t called = Now100ns();
    SetEvent(go);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD exitCode = 1;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(exitCode, 0u) << "the second host";
    EXPECT_EQ(EndUpload(), 1) << "instrument 1's set-up";
    const double ms = ExpectStopReached(c.oscillation, c.lostReply, called);
    RecordProperty(c.name, std::to_string(ms) + " ms to instrument 2's stop");
    lib->MotorStop(device);
  }
  SetEnvironmentVariableA("RHEOTEST_CHILD_STOP", nullptr);
  CloseHandle(ready);
  CloseHandle(go);
}

// Instrument 2 oscillates at 2 Hz and its poll reads a block of 200 angle
// lines back (some 5.5 s); a lift stop and a motor stop of instrument 1
// called meanwhile reach instrument 1 within a few tenths of a second.
TEST_F(TwoInstruments, AStopOfOneWaitsForNoBlockReadBackOfTheOther) {
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  ASSERT_TRUE(lib->SetOscCSFrequency(device2, 2.0f, 1, 0, 1e-3f));
  ASSERT_TRUE(lib->StartOscillation(device2));
  StartPolling2();
  for (bool lift : {true, false}) {
    SCOPED_TRACE(lift ? "DevLiftStop" : "DevMotorStop");
    std::atomic<int> procedure{-1};
    std::thread moving;
    if (lift) {
      sim->ParkLift(15.0);
      moving = std::thread([&] { procedure = lib->LiftToContactCtrl(device, 120) ? 1 : 0; });
      ASSERT_NE(WaitForExchange(*sim, "L=W LK", 0), SIZE_MAX);
    } else {
      ASSERT_TRUE(lib->SetOmega(device, 0.3f));
    }
    const DWORD start = GetTickCount();
    while (sim2->Answering() != "R WB") {
      ASSERT_LT(GetTickCount() - start, 15000u) << "no block read back";
      Sleep(1);
    }
    Sleep(300);  // into the stream
    const int64_t called = Now100ns();
    EXPECT_TRUE(lift ? lib->LiftStop(device) : lib->MotorStop(device));
    if (moving.joinable()) moving.join();
    const sim::Exchange* halt = FirstAfter(sim->Exchanges(), lift ? "L=W LH" : "W MS", called);
    ASSERT_NE(halt, nullptr) << "no stop reached instrument 1";
    const double ms = Ms(halt->commandStart - called);
    EXPECT_LT(ms, 500.0) << "to instrument 1's stop";
    RecordProperty(lift ? "DevLiftStop" : "DevMotorStop",
                   std::to_string(ms) + " ms to instrument 1's stop");
  }
  polling2 = false;
  poller2.join();
}
