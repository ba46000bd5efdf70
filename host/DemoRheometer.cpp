// Step 2: the rheometer driver as the application uses it. The library is
// loaded by file name and its exports found by name; the simulated rheometer
// answers on the other end of a virtual serial pair. The host opens and
// initialises the device, sets a speed, keeps the driver's supervisor running
// (the application does so from a timer) and reads a few data sets.
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "DemoSteps.h"
#include "DriverApi.h"
#include "sim/RheometerSimulator.h"

namespace demo {
namespace {

// Request and answer bits of DevGetData's first word.
constexpr uint32_t kSpeedBit = 0x2, kTorqueBit = 0x4, kTimeBit = 0x10;
// Value id 15: whether the driver shows its error boxes (nobody answers them here).
constexpr int32_t kValueErrorBoxes = 15;

// The mounted measuring system as the host knows it: shear rate per rotor
// speed (1/s per rad/s) and shear stress per torque (Pa per N m).
constexpr double kShearRatePerSpeed = 12.35;
constexpr double kStressPerTorque = 30870.0;
constexpr float kSetSpeed = 8.0f;  // rad/s
constexpr int kDataSets = 5;

// The application's remote table for a device on its own serial line: no
// channels through master devices, no host values. Entries 0, 6 and 7 stay empty.
uint16_t WINAPI NoChannel(const char*, int32_t) { return 0; }
int32_t WINAPI NoTransaction(uint16_t, const char*, char* reply, uint16_t length) {
  if (reply && length) reply[0] = '\0';
  return 0;
}
void WINAPI NothingToClose(uint16_t) {}
uint16_t WINAPI NoChannelById(uint16_t) { return 0; }
int32_t WINAPI NoHostValue(uint16_t, int32_t, void*, int32_t) { return 0; }
uint32_t WINAPI NoChannelFlags(uint16_t, int32_t) { return 0; }
void WINAPI Unused() {}

const RemoteFunctionTable kRemoteTable = {nullptr,        NoChannel,      NoTransaction, Unused,
                                          NothingToClose, NoChannelById,  nullptr,       nullptr,
                                          NoHostValue,    NoChannelFlags, Unused};

// The host's record of the configured device.
class DemoDevice : public DeviceDescriptor {
 public:
  DemoDevice(const char* symbolicName, int comNumber) {
    name = symbolicName;
    deviceClass = 1;
    port = static_cast<int8_t>(comNumber - 1);
    baud = 4800;
    SetLinkKind(kLinkSerial);
  }
  uint16_t isA() const override { return 1; }
  int GetLinkText(char*, int) const override { return 0; }
};

struct Driver {
  HMODULE module = nullptr;
  template <class F>
  bool Find(F& fn, const char* name) {
    fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn) std::printf("   export %s missing\n", name);
    return fn != nullptr;
  }
  decltype(&::DLLGetName) GetName = nullptr;
  decltype(&::DLLSetRemoteFunctions) SetRemoteFunctions = nullptr;
  decltype(&::DevOpen) Open = nullptr;
  decltype(&::DevClose) Close = nullptr;
  decltype(&::DevInit) Init = nullptr;
  decltype(&::DevExit) Exit = nullptr;
  decltype(&::DevShutdown) Shutdown = nullptr;
  decltype(&::DevSupervisor) Supervisor = nullptr;
  decltype(&::DevGetData) GetData = nullptr;
  decltype(&::DevSetValue) SetValue = nullptr;
  decltype(&::DevGetError) GetError = nullptr;
  BOOL(WINAPI* SetOmega)(DevHandle, float) = nullptr;
  BOOL(WINAPI* MotorStop)(DevHandle) = nullptr;

  bool Load(const char* file) {
    module = LoadLibraryA(file);
    if (!module) {
      std::printf("   %s could not be loaded (error %lu)\n", file, GetLastError());
      return false;
    }
    return Find(GetName, "DLLGetName") & Find(SetRemoteFunctions, "DLLSetRemoteFunctions") &
           Find(Open, "DevOpen") & Find(Close, "DevClose") & Find(Init, "DevInit") &
           Find(Exit, "DevExit") & Find(Shutdown, "DevShutdown") &
           Find(Supervisor, "DevSupervisor") & Find(GetData, "DevGetData") &
           Find(SetValue, "DevSetValue") & Find(GetError, "DevGetError") &
           Find(SetOmega, "DevSetOmega") & Find(MotorStop, "DevMotorStop");
  }
};

int ComNumber(const std::string& port) {
  const size_t at = port.rfind("COM");
  return at == std::string::npos ? 0 : std::atoi(port.c_str() + at + 3);
}

// The next data set holding every requested value; false when none came in time.
bool NextData(Driver& d, DevHandle device, DevGetDataRecord& r, uint32_t request, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    std::memset(&r, 0, sizeof r);
    r.request[0] = request;
    d.GetData(device, &r);
    if ((r.answer[0] & request) == request) return true;
    Sleep(10);
  }
  return false;
}

bool Measure(Driver& d, DevHandle device) {
  if (!d.Init(device, 0)) {
    std::printf("   DevInit failed (error 0x%08lx)\n", (unsigned long)d.GetError(device));
    return false;
  }
  std::printf("   DevInit: instrument initialised\n");
  if (!d.SetOmega(device, kSetSpeed)) {
    std::printf("   setting the speed failed (error 0x%08lx)\n", (unsigned long)d.GetError(device));
    return false;
  }
  std::printf("   speed set to %.1f rad/s (shear rate %.1f 1/s)\n", kSetSpeed,
              kSetSpeed * kShearRatePerSpeed);

  // The supervisor polls the instrument; the application calls it from a timer.
  std::atomic<bool> polling{true};
  std::atomic<long> polls{0};
  std::thread supervisor([&] {
    while (polling) {
      d.Supervisor(device);
      ++polls;
      Sleep(5);
    }
  });
  // Data sets taken while the rotor still speeds up are passed over: the demo reports the
  // sample at the set speed (within 1 %), waiting at most 10 s for it.
  const DWORD spinUpStart = GetTickCount();
  for (DevGetDataRecord r; GetTickCount() - spinUpStart < 10000;) {
    if (NextData(d, device, r, kSpeedBit | kTorqueBit | kTimeBit, 1000) &&
        std::fabs(r.speed - kSetSpeed) <= 0.01 * kSetSpeed)
      break;
  }
  int got = 0;
  for (int i = 0; i < kDataSets; ++i) {
    DevGetDataRecord r;
    if (!NextData(d, device, r, kSpeedBit | kTorqueBit | kTimeBit, 10000)) break;
    const double rate = r.speed * kShearRatePerSpeed;
    const double stress = r.torque * kStressPerTorque;
    const double viscosity = rate != 0 ? stress / rate : 0;
    std::printf("     t %6.2f s   shear rate %7.2f 1/s   torque %8.4f mN m   viscosity %.4f Pa s\n",
                r.time, rate, r.torque * 1000.0, viscosity);
    ++got;
    Sleep(200);
  }
  polling = false;
  supervisor.join();
  d.MotorStop(device);
  std::printf("   %d data sets read, supervisor polled %ld times\n", got, polls.load());
  return got == kDataSets;
}

}  // namespace

bool RunRheometer(const std::string& hostPort, const std::string& instrumentPort) {
  const int comNumber = ComNumber(hostPort);
  if (comNumber <= 0) {
    std::printf("   not a serial port: %s\n", hostPort.c_str());
    return false;
  }
  // Libraries stay loaded for the process, as in the application.
  static Driver d;
  if (!d.module && !d.Load("Mv61.dll")) return false;
  std::printf("   loaded %s (%s)\n", "Mv61.dll", d.GetName());
  if (!d.SetRemoteFunctions(&kRemoteTable)) {
    std::printf("   the driver refused the remote table\n");
    return false;
  }

  sim::RheometerSimulator instrument(instrumentPort, sim::DefaultConfig(sim::RheometerModel::Mv61));
  if (!instrument.Start()) {
    std::printf("   the simulated rheometer could not open %s\n", instrumentPort.c_str());
    return false;
  }
  std::printf("   simulated rheometer listening on %s, host side %s\n", instrumentPort.c_str(),
              hostPort.c_str());

  auto descriptor = std::make_unique<DemoDevice>("Rheometer", comNumber);
  DevHandle device = d.Open(descriptor.get(), 0);
  bool ok = false;
  if (!device) {
    std::printf("   DevOpen failed\n");
  } else {
    std::printf("   DevOpen: device open on COM%d\n", comNumber);
    int16_t off = 0;
    d.SetValue(device, kValueErrorBoxes, &off, sizeof off);
    ok = Measure(d, device);
    const bool exited = d.Exit(device);
    const bool shut = d.Shutdown(device);
    const bool closed = d.Close(device);
    std::printf("   DevExit %s, DevShutdown %s, DevClose %s\n", exited ? "ok" : "failed",
                shut ? "ok" : "failed", closed ? "ok" : "failed");
    ok = ok && exited && shut && closed;
  }
  instrument.Stop();
  return ok;
}

}  // namespace demo
