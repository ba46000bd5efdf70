// A test host for the temperature driver libraries: loads a driver by file
// name and resolves the exports a host uses.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "DriverApi.h"

namespace temptest {

struct TemperatureDriver {
  explicit TemperatureDriver(const char* file) {
    module = LoadLibraryA(file);  // stays loaded for the process
    if (!module) return;
    GetName = Get<decltype(GetName)>("DLLGetName");
    GetClass = Get<decltype(GetClass)>("DLLGetClass");
    SetRemoteFunctions = Get<decltype(SetRemoteFunctions)>("DLLSetRemoteFunctions");
    Open = Get<decltype(Open)>("DevOpen");
    Close = Get<decltype(Close)>("DevClose");
    Init = Get<decltype(Init)>("DevInit");
    Exit = Get<decltype(Exit)>("DevExit");
    Supervisor = Get<decltype(Supervisor)>("DevSupervisor");
    GetData = Get<decltype(GetData)>("DevGetData");
    SetValue = Get<decltype(SetValue)>("DevSetValue");
    GetValue = Get<decltype(GetValue)>("DevGetValue");
    GetState = Get<decltype(GetState)>("DevGetState");
    GetError = Get<decltype(GetError)>("DevGetError");
    GetFlags = Get<decltype(GetFlags)>("DevGetFlags");
    GetLimit = Get<decltype(GetLimit)>("DevGetLimit");
    GetTemp = Get<decltype(GetTemp)>("DevGetTemp");
    GetVersion = Get<decltype(GetVersion)>("DevGetVersion");
    SetRampParms = Get<decltype(SetRampParms)>("DevSetRampParms");
    InitRamp = Get<decltype(InitRamp)>("DevInitRamp");
    ExecuteRamp = Get<decltype(ExecuteRamp)>("DevExecuteRamp");
    BreakExecute = Get<decltype(BreakExecute)>("DevBreakExecute");
    Edit = Get<decltype(Edit)>("DevEdit");
    SetTemp = Get<BOOL(WINAPI*)(DevHandle, float)>("DevSetTemp");
    GetLastSetTemp = Get<BOOL(WINAPI*)(DevHandle, float*)>("DevGetLastSetTemp");
    SetDefaultTemp = Get<bool(WINAPI*)(DevHandle, float)>("_Z17DevSetDefaultTempP7DevTempf");
  }
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  // Opens the device and turns its message boxes off (nobody answers them).
  DevHandle OpenQuiet(DeviceDescriptor* descriptor) const {
    DevHandle device = Open(descriptor, 0);
    int16_t off = 0;
    if (device) SetValue(device, 15, &off, 2);
    return device;
  }

  HMODULE module = nullptr;
  decltype(&::DLLGetName) GetName = nullptr;
  decltype(&::DLLGetClass) GetClass = nullptr;
  decltype(&::DLLSetRemoteFunctions) SetRemoteFunctions = nullptr;
  decltype(&::DevOpen) Open = nullptr;
  decltype(&::DevClose) Close = nullptr;
  decltype(&::DevInit) Init = nullptr;
  decltype(&::DevExit) Exit = nullptr;
  decltype(&::DevSupervisor) Supervisor = nullptr;
  decltype(&::DevGetData) GetData = nullptr;
  decltype(&::DevSetValue) SetValue = nullptr;
  decltype(&::DevGetValue) GetValue = nullptr;
  decltype(&::DevGetState) GetState = nullptr;
  decltype(&::DevGetError) GetError = nullptr;
  decltype(&::DevGetFlags) GetFlags = nullptr;
  decltype(&::DevGetLimit) GetLimit = nullptr;
  decltype(&::DevGetTemp) GetTemp = nullptr;
  decltype(&::DevGetVersion) GetVersion = nullptr;
  decltype(&::DevSetRampParms) SetRampParms = nullptr;
  decltype(&::DevInitRamp) InitRamp = nullptr;
  decltype(&::DevExecuteRamp) ExecuteRamp = nullptr;
  decltype(&::DevBreakExecute) BreakExecute = nullptr;
  decltype(&::DevEdit) Edit = nullptr;
  BOOL(WINAPI* SetTemp)(DevHandle, float) = nullptr;
  BOOL(WINAPI* GetLastSetTemp)(DevHandle, float*) = nullptr;
  bool(WINAPI* SetDefaultTemp)(DevHandle, float) = nullptr;
};

// Descriptor bytes of the temperature layer (host offsets from 408 on).
template <class T>
T Field(const DeviceDescriptor& d, size_t offset32) {
  T v;
  memcpy(&v, d.TailBytes(offset32), sizeof v);
  return v;
}
template <class T>
void SetField(DeviceDescriptor& d, size_t offset32, T v) {
  memcpy(d.TailBytes(offset32), &v, sizeof v);
}

// Fills write table 'L' (letter 'L') or 'U' with `n` entries and a stored count.
inline void SetWriteTable(DeviceDescriptor& d, char letter, const float* temps,
                          const float* offsets, int n, int storedCount) {
  const size_t t = letter == 'U' ? 553 : 713, o = letter == 'U' ? 633 : 793,
               c = letter == 'U' ? 873 : 877;
  for (int i = 0; i < n; ++i) {
    SetField<float>(d, t + 4 * i, temps[i]);
    SetField<float>(d, o + 4 * i, offsets[i]);
  }
  SetField<int32_t>(d, c, storedCount);
}

// Two host threads call DevSetTemp with the two set points at the same
// instant; true when both calls returned true.
inline bool SetTempAtOnce(const TemperatureDriver& lib, DevHandle device,
                          const float (&setPoints)[2]) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  bool results[2] = {};
  std::thread setters[2];
  for (int i = 0; i < 2; ++i)
    setters[i] = std::thread([&, i] {
      ++ready;
      while (!go) {
      }
      results[i] = lib.SetTemp(device, setPoints[i]) != 0;
    });
  while (ready < 2) {
  }
  go = true;
  for (std::thread& t : setters) t.join();
  return results[0] && results[1];
}

// A host that closes its temperature device while another of its threads sets
// the temperature. `arrived` tells when the set call's command has reached the
// instrument; with `backToBack` the other thread sets again and again until
// the device is gone.
struct CloseBesideSet {
  bool arrived = false;   // the set call was inside when the close began
  bool closed = false;    // DevClose returned true
  bool setEnded = false;  // (one set call) it had returned when DevClose returned
  int sets = 0;           // set calls that returned true
};
inline CloseBesideSet CloseDuringSetTemp(const TemperatureDriver& lib, DevHandle device,
                                         const std::function<bool()>& arrived, bool backToBack) {
  CloseBesideSet result;
  std::atomic<bool> inside{true};
  std::atomic<int> sets{0};
  std::thread setter([&] {
    for (int i = 0;; ++i) {
      if (!lib.SetTemp(device, 343.15f + static_cast<float>(i % 2))) break;
      ++sets;
      if (!backToBack) break;
    }
    inside = false;
  });
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(1)) {
    if (arrived() && (!backToBack || sets >= 3)) {
      result.arrived = true;
      break;
    }
  }
  result.closed = lib.Close(device) != 0;
  // The setter marks its end only after the call has come back to it: give that step a moment,
  // far less than the slow reply's own transfer, which a close that did not wait would cut.
  for (DWORD closed = GetTickCount(); inside && GetTickCount() - closed < 100;) Sleep(1);
  result.setEnded = !inside;
  setter.join();
  result.sets = sets;
  return result;
}

}  // namespace temptest
