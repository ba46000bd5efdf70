// A test host for the rheometer driver libraries: loads a driver by file
// name, resolves its exports, and drives one device against the simulated
// rheometer on the partner end of a virtual serial pair.
//
// Several test programs run these drivers side by side, each as a machine of
// its own: its own serial pair (RHEOTEST_PAIR, set per program), its own copy
// of the driver libraries in a folder of its own (the drivers read
// "Drivers.ini" and the calibration file next to themselves and write their
// logs there), and its own names for the drivers' system-wide mutexes (see
// LockName), so that one program's polls, silent instrument or held lock
// never hold up another program's serial traffic.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DriverApi.h"
#include "DevMeas.h"
#include "RheometerDescriptor.h"
#include "SensorRecord.h"
#include "sim/RheometerSimulator.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

namespace rheotest {

constexpr int kPair = RHEOTEST_PAIR;

// The folder of this program's copies of the driver libraries, laid anew on
// the first call of a run; ends with a separator.
const std::string& DriverFolder();

// This program's name for the driver's named mutex `name` ("TvlCommunic",
// "TvlCommunicLocal", "TvlDataAccess"): the drivers it loads create theirs
// under it.
std::string LockName(const char* name);
// This program's name for the lock `name` ("TvlCommunicLocal",
// "TvlDataAccess", "DeviceLine") that `device`, opened in this process, holds
// as its own.
std::string DeviceLockName(const char* name, DevHandle device);

// Watches the calling thread's waits for the driver's mutexes: when one finds
// its mutex owned by another thread and begins to wait, `blocked` (an event)
// is set. nullptr ends the watch.
void WatchLockWaits(HANDLE blocked);

// The exports a host uses, resolved by name; `file` is loaded from
// DriverFolder().
struct DriverLibrary {
  explicit DriverLibrary(const char* file);
  ~DriverLibrary();
  HMODULE module = nullptr;
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }

  decltype(&::DLLGetName) GetName;
  decltype(&::DLLSetRemoteFunctions) SetRemoteFunctions;
  decltype(&::DevOpen) Open;
  decltype(&::DevClose) Close;
  decltype(&::DevInit) Init;
  decltype(&::DevExit) Exit;
  decltype(&::DevShutdown) Shutdown;
  decltype(&::DevSupervisor) Supervisor;
  decltype(&::DevGetData) GetData;
  decltype(&::DevSetValue) SetValue;
  decltype(&::DevGetValue) GetValue;
  decltype(&::DevGetState) GetState;
  decltype(&::DevGetError) GetError;
  decltype(&::DevGetVersion) GetVersion;
  decltype(&::DevResetTime) ResetTime;
  decltype(&::DevSetRampParms) SetRampParms;
  decltype(&::DevInitRamp) InitRamp;
  decltype(&::DevExecuteRamp) ExecuteRamp;
  decltype(&::DevBreakExecute) BreakExecute;
  decltype(&::DevDelArray) DelArray;
  BOOL(WINAPI* SetOmega)(DevHandle, float);
  BOOL(WINAPI* SetTorque)(DevHandle, float);
  BOOL(WINAPI* GetOmega)(DevHandle, float*);
  BOOL(WINAPI* GetTorque)(DevHandle, float*);
  BOOL(WINAPI* MotorStop)(DevHandle);
  BOOL(WINAPI* ResetAngle)(DevHandle);
  BOOL(WINAPI* SetOscCDFrequency)(DevHandle, float, int16_t, int16_t, float, float, float);
  BOOL(WINAPI* SetOscCSFrequency)(DevHandle, float, int16_t, int16_t, float);
  BOOL(WINAPI* StartOscillation)(DevHandle);
  BOOL(WINAPI* StopOscillation)(DevHandle, uint8_t);
  BOOL(WINAPI* StartOscAcquisition)(DevHandle);
  BOOL(WINAPI* LiftToMaxDistCtrl)(DevHandle, int32_t);
  BOOL(WINAPI* LiftToContactCtrl)(DevHandle, int32_t);
  BOOL(WINAPI* LiftToMeasurePosCtrl)(DevHandle, int16_t, float, int32_t, uint32_t, float);
  BOOL(WINAPI* LiftSetGap)(DevHandle, float);
  BOOL(WINAPI* LiftStop)(DevHandle);
  BOOL(WINAPI* LiftGetStatus)(DevHandle, uint32_t*);
  BOOL(WINAPI* LiftGetCurrentGap)(DevHandle, float*);
  BOOL(WINAPI* SetOmegaCond)(DevHandle, float, int32_t, float);
  BOOL(WINAPI* SetGapCond)(DevHandle, float, int32_t, float);
  BOOL(WINAPI* GetGapCondTime)(DevHandle, uint32_t*, float*);
  BOOL(WINAPI* LiftSetSpeed)(DevHandle, float);
  BOOL(WINAPI* SetDilvex)(DevHandle, uint8_t);
  BOOL(WINAPI* GetCurrentWave)(DevHandle, float**, int32_t*);
  BOOL(WINAPI* GetOmegaCondTime)(DevHandle, uint32_t*, float*);
};

// "Drivers.ini" next to the driver libraries for the length of a test (the
// drivers read it when a device is made); the file as it was comes back.
class DriversIni {
 public:
  DriversIni(HMODULE driver, const std::string& text);
  ~DriversIni();
  DriversIni(const DriversIni&) = delete;
  DriversIni& operator=(const DriversIni&) = delete;

 private:
  bool Read(std::string* text);
  std::string m_path, m_before;
  bool m_had = false;
};

// A data set as a host took it.
struct TakenSet {
  float angle, speed, torque, time;
  uint32_t state;
  DWORD at;  // tick count when it was taken
};

// Starts the simulator of `model` on the partner port and opens the device.
class SimulatedRheometer : public ::testing::Test {
 protected:
  void Start(const char* driverFile, sim::RheometerConfig config, uint32_t options = 0,
             uint32_t deviceFlags = 0);
  void TearDown() override;
  // Opens the device; false when the driver refuses the instrument.
  bool OpenDevice();
  // Mv61 on a Newtonian sample (torque = kNewtonianViscous x speed) with the speed from the
  // angle, its line paced at `baud` (0: as fast as it goes), opened and initialised; false when
  // the driver did not get that far. `settings`: the driver's "Drivers.ini" while the device
  // is made.
  static constexpr double kNewtonianViscous = 1e-4;
  bool StartNewtonianLowRpm(int baud = 0, const std::string& settings = "");
  // DevSupervisor on a thread of its own until StopPolling.
  void StartPolling();
  void StopPolling();
  // A host thread taking every data set as it comes (speed, angle, torque and
  // time asked for) into `taken`, until StopTaking; taken anew at each start.
  // Stop it before the poll: DevGetData waits for a data set.
  void StartTaking();
  void StopTaking();
  // Next data set with the given request words; false when none came within 20 s.
  bool NextData(DevGetDataRecord* record, uint32_t w0, uint32_t w1 = 0, uint32_t w2 = 0);
  // Sends a sensor record matching the simulator's stress and strain factors.
  void SendSensor(float stressFactor, float strainFactor);

  std::unique_ptr<DriverLibrary> lib;
  std::unique_ptr<sim::RheometerSimulator> sim;
  std::unique_ptr<testing_devices::RecordingRemoteTable> host;
  std::unique_ptr<testing_devices::TestDescriptor> descriptor;
  DevHandle device = nullptr;
  std::thread poller;
  std::atomic<bool> polling{false};
  std::atomic<long> polls{0};
  std::vector<TakenSet> taken;
  std::thread taker;
  std::atomic<bool> taking{false};
};

}  // namespace rheotest
