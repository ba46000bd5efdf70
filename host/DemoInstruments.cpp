// The measurement run as the application makes it: the oven driver brings the
// sample to 25 degrees C, the rheometer driver runs a logarithmic flow curve
// and an oscillation frequency sweep, and every data set goes into one
// measurement application (segment 1 the flow curve, segment 2 the sweep),
// saved when the run ends. The drivers are loaded by file name and reached
// through their exports only; the simulators answer on the partner ends of
// two virtual serial pairs.
#include <norax/Norax.h>
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "DemoSteps.h"
#include "DriverApi.h"
#include "SensorRecord.h"
#include "sim/OvenSimulator.h"
#include "sim/RheometerSimulator.h"

namespace demo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKelvin = 273.15;

// Data request bits of DevGetData's first and second words.
constexpr uint32_t kAngleBit = 0x1, kSpeedBit = 0x2, kTorqueBit = 0x4, kTemperatureBit = 0x8,
                   kTimeBit = 0x10;
constexpr uint32_t kOscillationResults = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x2000;
// Value id 15: whether a driver shows its error boxes (nobody answers them here).
constexpr int32_t kValueErrorBoxes = 15;
// Value id 1: the sensor record.
constexpr int32_t kValueSensor = 1;

// The mounted measuring system as the host knows it: shear rate per rotor
// speed (1/s per rad/s) and shear stress per torque (Pa per N m).
constexpr double kShearRatePerSpeed = 24.0;
constexpr double kStressPerTorque = 60000.0;
// The simulated Newtonian sample: torque per speed, N m s/rad.
constexpr double kSampleTorquePerSpeed = 1e-4;

// The simulated viscoelastic sample: a Maxwell fluid, plateau modulus and relaxation time.
constexpr double kPlateauModulus = 2000.0;  // Pa
constexpr double kRelaxationTime = 0.1;     // s: G' and G'' cross at 10 rad/s
// Oscillation sensor: stress per torque and strain per angle as the simulator mounts it.
constexpr float kOscStressFactor = 1e4f, kOscStrainFactor = 1.0f;
constexpr float kOscTorque = 1e-3f;  // N m amplitude

// Quantity numbers of the units library; class 4 = measured values.
constexpr unsigned short kQStress = 2, kQRate = 3, kQTemperature = 4, kQTime = 7, kQOmega = 13,
                         kQViscosity = 17, kQStorage = 18, kQLoss = 19, kQLossFactor = 22;
constexpr unsigned int kMeasuredClass = 4;
// Stored-marker type of a point (x and y) labelled with its text, and the
// colour the label is drawn in.
constexpr uint16_t kPointMarker = 51;
constexpr uint32_t kMarkerColour = 0xC000C0;  // magenta

// The remote table of a device on its own serial line: no master devices and
// no host values; the shared record (entry 0) is all zeros (configuration 0,
// the driver's own switching temperatures).
alignas(8) uint8_t g_sharedRecord[64] = {};
void* WINAPI SharedRecord(const char*) { return g_sharedRecord; }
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

const RemoteFunctionTable kRemoteTable = {SharedRecord,   NoChannel,      NoTransaction, Unused,
                                          NothingToClose, NoChannelById,  nullptr,       nullptr,
                                          NoHostValue,    NoChannelFlags, Unused};

// The host's record of a configured device.
class DemoDevice : public DeviceDescriptor {
 public:
  DemoDevice(const char* symbolicName, int comNumber, uint32_t lineBaud) {
    name = symbolicName;
    deviceClass = 1;
    port = static_cast<int8_t>(comNumber - 1);
    baud = lineBaud;
    SetLinkKind(kLinkSerial);
  }
  uint16_t isA() const override { return 1; }
  int GetLinkText(char*, int) const override { return 0; }
};

int ComNumber(const std::string& port) {
  const size_t at = port.rfind("COM");
  return at == std::string::npos ? 0 : std::atoi(port.c_str() + at + 3);
}

// A driver library loaded by file name, its exports found by name. Libraries
// stay loaded for the process, as in the application.
struct Driver {
  HMODULE module = nullptr;
  bool missing = false;
  template <class F>
  void Find(F& fn, const char* name) {
    fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!fn) {
      std::printf("   export %s missing\n", name);
      missing = true;
    }
  }
  decltype(&::DLLGetName) GetName = nullptr;
  decltype(&::DLLSetRemoteFunctions) SetRemoteFunctions = nullptr;
  decltype(&::DevOpen) Open = nullptr;
  decltype(&::DevClose) Close = nullptr;
  decltype(&::DevInit) Init = nullptr;
  decltype(&::DevExit) Exit = nullptr;
  decltype(&::DevSupervisor) Supervisor = nullptr;
  decltype(&::DevGetData) GetData = nullptr;
  decltype(&::DevSetValue) SetValue = nullptr;
  decltype(&::DevGetError) GetError = nullptr;
  decltype(&::DevDelArray) DelArray = nullptr;

  bool Load(const char* file) {
    module = LoadLibraryA(file);
    if (!module) {
      std::printf("   %s could not be loaded (error %lu)\n", file, GetLastError());
      return false;
    }
    Find(GetName, "DLLGetName");
    Find(SetRemoteFunctions, "DLLSetRemoteFunctions");
    Find(Open, "DevOpen");
    Find(Close, "DevClose");
    Find(Init, "DevInit");
    Find(Exit, "DevExit");
    Find(Supervisor, "DevSupervisor");
    Find(GetData, "DevGetData");
    Find(SetValue, "DevSetValue");
    Find(GetError, "DevGetError");
    Find(DelArray, "DevDelArray");
    if (missing) return false;
    std::printf("   loaded %s (%s)\n", file, GetName());
    return SetRemoteFunctions(&kRemoteTable) != 0;
  }
};

struct RheometerDriver : Driver {
  decltype(&::DevShutdown) Shutdown = nullptr;
  BOOL(WINAPI* SetOmega)(DevHandle, float) = nullptr;
  BOOL(WINAPI* MotorStop)(DevHandle) = nullptr;
  BOOL(WINAPI* SetOscCSFrequency)(DevHandle, float, int16_t, int16_t, float) = nullptr;
  BOOL(WINAPI* StartOscillation)(DevHandle) = nullptr;
  BOOL(WINAPI* StopOscillation)(DevHandle, uint8_t) = nullptr;
  bool Load(const char* file) {
    if (!Driver::Load(file)) return false;
    Find(Shutdown, "DevShutdown");
    Find(SetOmega, "DevSetOmega");
    Find(MotorStop, "DevMotorStop");
    Find(SetOscCSFrequency, "DevSetOscCSFrequency");
    Find(StartOscillation, "DevStartOscillation");
    Find(StopOscillation, "DevStopOscillation");
    return !missing;
  }
};

struct OvenDriver : Driver {
  BOOL(WINAPI* SetTemp)(DevHandle, float) = nullptr;
  bool Load(const char* file) {
    if (!Driver::Load(file)) return false;
    Find(SetTemp, "DevSetTemp");
    return !missing;
  }
};

// DevSupervisor on a thread of its own, as the application calls it from a timer.
class Poller {
 public:
  Poller(Driver& d, DevHandle device)
      : m_thread([this, &d, device] {
          while (m_on) {
            d.Supervisor(device);
            Sleep(2);
          }
        }) {}
  ~Poller() {
    m_on = false;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_on{true};
  std::thread m_thread;
};

// The next data set answering every bit of `w0` and `w1`; false when none came in time.
bool NextData(Driver& d, DevHandle device, DevGetDataRecord& r, uint32_t w0, uint32_t w1,
              DWORD timeoutMs) {
  for (const DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; PumpMessagesFor(2)) {
    std::memset(&r, 0, sizeof r);
    r.request[0] = w0;
    r.request[1] = w1;
    d.GetData(device, &r);
    if ((r.answer[0] & w0) == w0 && (r.answer[1] & w1) == w1) return true;
    // Oscillation data sets carry raw arrays the host owns.
    for (int i = 0; i < r.blockCount && i < kRawDataArrays; ++i) {
      if (r.firstArrays[i]) d.DelArray(device, r.firstArrays[i]);
      if (r.secondArrays[i]) d.DelArray(device, r.secondArrays[i]);
    }
  }
  return false;
}

// The oven's sample temperature in kelvin, 0 when it reports none.
float OvenKelvin(OvenDriver& oven, DevHandle device) {
  DevGetDataRecord r;
  std::memset(&r, 0, sizeof r);
  r.request[0] = kTemperatureBit | kTimeBit;
  oven.GetData(device, &r);
  return (r.answer[0] & kTemperatureBit) ? r.temperature0 : 0.0f;
}

// The measurement application of the run and its channels.
struct Store {
  ZoNoraxMan* man = nullptr;
  unsigned short app = 0;
  unsigned short channel[32] = {};  // by quantity number
  long flowSegment = -1, sweepSegment = -1;

  bool Create() {
    man = Norax(0);
    if (!man) return false;
    app = man->CreateMeasApp("Demo run");
    if (!app) return false;
    man->SetHeaderText(app, ZoHeaderOperator, "Demo");
    man->SetHeaderText(app, ZoHeaderSubstName, "Simulated samples");
    for (unsigned short q : {kQRate, kQStress, kQViscosity, kQTemperature, kQTime, kQOmega,
                             kQStorage, kQLoss, kQLossFactor}) {
      channel[q] = man->AddChannel(app, ZoChannelId(q, 0, kMeasuredClass));
      if (!channel[q]) return false;
    }
    flowSegment = man->AddSegment(app, 1, "Flow curve");
    return flowSegment >= 0;
  }
  bool Append(unsigned short quantity, long segment, float value) {
    return man->AppendValues(app, channel[quantity], segment, &value, 1);
  }
};

bool BringToTemperature(OvenDriver& oven, DevHandle device, sim::OvenSimulator& controller,
                        RunData& run) {
  run.startCelsius = controller.SampleCelsius();
  if (!oven.Init(device, 0)) {
    std::printf("   oven DevInit failed (error 0x%08lx)\n", (unsigned long)oven.GetError(device));
    return false;
  }
  if (!oven.SetTemp(device, float(25.0 + kKelvin))) {
    std::printf("   setting 25 degrees C failed (error 0x%08lx)\n",
                (unsigned long)oven.GetError(device));
    return false;
  }
  std::printf("   sample at %.2f degrees C, set point 25.00 degrees C\n", run.startCelsius);
  // Within 0.1 K of the set point, waiting at most 15 s.
  float kelvin = 0;
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 15000; Sleep(20)) {
    kelvin = OvenKelvin(oven, device);
    if (kelvin > 0 && std::fabs(kelvin - (25.0 + kKelvin)) <= 0.1) break;
  }
  run.sampleCelsius = kelvin - kKelvin;
  std::printf("   the oven reports %.2f degrees C\n", run.sampleCelsius);
  return std::fabs(run.sampleCelsius - 25.0) <= 0.1;
}

// Logarithmic shear-rate ramp 1 to 1000 1/s, 20 points; each point the mean of
// three data sets taken once the rotor runs at the set speed; the shear rate
// stored is the one measured.
bool FlowCurve(RheometerDriver& d, DevHandle device, OvenDriver& oven, DevHandle ovenDevice,
               Store& store, RunData& run, const RunWatcher& watcher) {
  constexpr int kPoints = 20;
  const DWORD start = GetTickCount();
  for (int i = 0; i < kPoints; ++i) {
    const double rate = std::pow(10.0, 3.0 * i / (kPoints - 1));
    const float speed = float(rate / kShearRatePerSpeed);
    if (!d.SetOmega(device, speed)) {
      std::printf("   setting %.3f rad/s failed (error 0x%08lx)\n", speed,
                  (unsigned long)d.GetError(device));
      return false;
    }
    // The rotor settles within a few of its 50 ms time constants; at the lowest speeds the
    // instrument's speed reading has a coarse step, so within 10 % counts as there.
    DevGetDataRecord r;
    bool steady = false;
    for (const DWORD wait = GetTickCount(); !steady && GetTickCount() - wait < 5000;)
      steady = NextData(d, device, r, kSpeedBit | kTorqueBit | kTimeBit, 0, 2000) &&
               std::fabs(r.speed - speed) <= 0.1 * speed;
    Sleep(150);
    if (!steady) {
      std::printf("   the rotor did not reach %.3f rad/s\n", speed);
      return false;
    }
    double speedSum = 0, torqueSum = 0;
    int taken = 0;
    for (; taken < 3; ++taken) {
      if (!NextData(d, device, r, kSpeedBit | kTorqueBit | kTimeBit, 0, 2000)) break;
      speedSum += r.speed;
      torqueSum += r.torque;
    }
    if (taken < 3) {
      std::printf("   no data sets at point %d\n", i + 1);
      return false;
    }
    const float shearRate = float(speedSum / taken * kShearRatePerSpeed);
    const float stress = float(torqueSum / taken * kStressPerTorque);
    const float viscosity = stress / shearRate;
    const float kelvin = OvenKelvin(oven, ovenDevice);
    const float seconds = float((GetTickCount() - start) / 1000.0);
    run.shearRate.push_back(shearRate);
    run.stress.push_back(stress);
    run.viscosity.push_back(viscosity);
    run.temperature.push_back(kelvin);
    run.time.push_back(seconds);
    const long s = store.flowSegment;
    if (!(store.Append(kQRate, s, shearRate) && store.Append(kQStress, s, stress) &&
          store.Append(kQViscosity, s, viscosity) && store.Append(kQTemperature, s, kelvin) &&
          store.Append(kQTime, s, seconds))) {
      std::printf("   storing point %d failed\n", i + 1);
      return false;
    }
    std::printf("     %2d  shear rate %8.3f 1/s  stress %9.4f Pa  viscosity %.5f Pa s  T %.2f C\n",
                i + 1, shearRate, stress, viscosity, kelvin - kKelvin);
    if (watcher.flowPointStored) watcher.flowPointStored(run, i + 1, kPoints);
  }
  d.MotorStop(device);
  return true;
}

// A point marker on the viscosity curve at the ramp's middle point, stored in
// the measurement application; its text, the label the graph shows beside
// it, gives the viscosity there and its error against the sample's truth.
bool MarkRampMiddle(Store& store, RunData& run) {
  if (run.viscosity.empty()) return false;
  const size_t middle = run.viscosity.size() / 2;
  // Short enough for one line of the graph's label.
  char text[32];
  std::snprintf(text, sizeof text, "%.4f Pa s, %+.1f %%", run.viscosity[middle],
                100 * (run.viscosity[middle] / run.trueViscosity - 1));
  ZoMarker marker;
  marker.SetType(kPointMarker);
  marker.SetName("Middle of the ramp");
  marker.SetText(text);
  marker.SetXChannel(ZoChannelId(kQRate, 0, kMeasuredClass));
  marker.AddYChannel(ZoChannelId(kQViscosity, 0, kMeasuredClass));
  const float y = run.viscosity[middle];
  marker.AddRow(run.shearRate[middle], &y);
  marker.SetTextSize(12);
  for (int which : {ZoMarker::TextColor, ZoMarker::LineColor, ZoMarker::SymbolColor})
    marker.SetLabelValue(which, int32_t(kMarkerColour));
  if (!store.man->AddMarker(store.app, marker)) {
    std::printf("   storing the marker failed\n");
    return false;
  }
  run.markerText = text;
  run.markerPoint = int(middle) + 1;
  std::printf("   marker \"%s\" stored at point %d, %.1f 1/s\n", text, run.markerPoint,
              run.shearRate[middle]);
  return true;
}

// The sample's moduli at `omega` (rad/s).
void MaxwellModuli(double omega, double& storage, double& loss) {
  const double wl = omega * kRelaxationTime;
  storage = kPlateauModulus * wl * wl / (1 + wl * wl);
  loss = kPlateauModulus * wl / (1 + wl * wl);
}

// Frequency sweep, controlled stress: one data set of one period per frequency.
bool FrequencySweep(RheometerDriver& d, DevHandle device, sim::RheometerSimulator& instrument,
                    OvenDriver& oven, DevHandle ovenDevice, Store& store, RunData& run) {
  rheo::SensorRecord sensor;
  std::memset(&sensor, 0, sizeof sensor);
  sensor.stressFactor = kOscStressFactor;
  sensor.strainFactor = kOscStrainFactor;
  sensor.measuringGap = 1.0f;
  sensor.switchPosition = 1.0f;
  sensor.value24 = 30.0f;
  sensor.value57 = 10.0f;
  sensor.value77 = 1.0f;
  sensor.value40 = sensor.value44 = sensor.expansion = sensor.value61 = sensor.value65 =
      3.4028235e38f;  // not given
  d.SetValue(device, kValueSensor, &sensor, sizeof sensor);

  store.sweepSegment = store.man->AddSegment(store.app, 2, "Frequency sweep");
  if (store.sweepSegment < 0) return false;
  // 1 to 100 rad/s, two points a decade around the sample's crossover at
  // 10 rad/s. Each point takes one period of real time, 6.3 s at 1 rad/s;
  // 0.1 rad/s would take 63 s alone, more than the whole run may.
  const double angularFrequencies[] = {1.0, 3.16227766, 10.0, 31.6227766, 100.0};
  const DWORD start = GetTickCount();
  for (double omega : angularFrequencies) {
    const double f = omega / (2 * kPi);
    double storage = 0, loss = 0;
    MaxwellModuli(omega, storage, loss);
    instrument.SetModuli(storage, loss);
    if (!d.SetOscCSFrequency(device, float(f), 1, 0, kOscTorque) || !d.StartOscillation(device)) {
      std::printf("   oscillation at %.2f Hz failed (error 0x%08lx)\n", f,
                  (unsigned long)d.GetError(device));
      return false;
    }
    DevGetDataRecord r;
    const bool got = NextData(d, device, r, kTorqueBit | kAngleBit, kOscillationResults, 10000);
    if (got) {
      for (int i = 0; i < r.blockCount && i < kRawDataArrays; ++i) {
        if (r.firstArrays[i]) d.DelArray(device, r.firstArrays[i]);
        if (r.secondArrays[i]) d.DelArray(device, r.secondArrays[i]);
      }
    }
    d.StopOscillation(device, 0);
    if (!got) {
      std::printf("   no oscillation data set at %.2f Hz\n", f);
      return false;
    }
    const float kelvin = OvenKelvin(oven, ovenDevice);
    const float seconds = float((GetTickCount() - start) / 1000.0);
    const float tanDelta = r.storageModulus != 0 ? r.lossModulus / r.storageModulus : 0.0f;
    run.omega.push_back(float(omega));
    run.storage.push_back(r.storageModulus);
    run.loss.push_back(r.lossModulus);
    run.lossFactor.push_back(tanDelta);
    run.oscTemperature.push_back(kelvin);
    run.oscTime.push_back(seconds);
    run.trueStorage.push_back(float(storage));
    run.trueLoss.push_back(float(loss));
    const long s = store.sweepSegment;
    if (!(store.Append(kQOmega, s, float(omega)) && store.Append(kQStorage, s, r.storageModulus) &&
          store.Append(kQLoss, s, r.lossModulus) && store.Append(kQLossFactor, s, tanDelta) &&
          store.Append(kQTemperature, s, kelvin) && store.Append(kQTime, s, seconds))) {
      std::printf("   storing the point at %.2f Hz failed\n", f);
      return false;
    }
    std::printf(
        "     omega %7.3f rad/s  G' %8.2f Pa (true %8.2f)  G'' %8.2f Pa (true %8.2f)"
        "  delta %.2f deg\n",
        omega, r.storageModulus, storage, r.lossModulus, loss, std::atan(tanDelta) * 180 / kPi);
  }
  return true;
}

}  // namespace

void PumpMessagesFor(unsigned long ms) {
  for (const DWORD start = GetTickCount();;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD spent = GetTickCount() - start;
    if (spent >= ms) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
  }
}

bool RunInstruments(const Ports& ports, const std::string& folder, RunData& run,
                    const RunWatcher& watcher) {
  const int rheoCom = ComNumber(ports.rheometerHost), ovenCom = ComNumber(ports.ovenHost);
  if (rheoCom <= 0 || ovenCom <= 0) {
    std::printf("   not serial ports: %s, %s\n", ports.rheometerHost.c_str(),
                ports.ovenHost.c_str());
    return false;
  }
  static RheometerDriver rheometer;
  static OvenDriver oven;
  if (!rheometer.module && !rheometer.Load("Mv65.dll")) return false;
  if (!oven.module && !oven.Load("Calvex.dll")) return false;

  Store store;
  if (!store.Create()) {
    std::printf("   the measurement application could not be made\n");
    return false;
  }
  run.measApp = store.app;
  run.trueViscosity = kSampleTorquePerSpeed * kStressPerTorque / kShearRatePerSpeed;
  if (watcher.flowSegmentReady) watcher.flowSegmentReady(run);

  // The oven starts with the sample a little cool.
  sim::OvenConfig ovenConfig;
  ovenConfig.timeConstant = 0.3;
  sim::OvenSimulator controller(ports.ovenInstrument, ovenConfig);
  controller.SetSampleCelsius(21.5);
  sim::RheometerConfig rheoConfig = sim::DefaultConfig(sim::RheometerModel::Mv65);
  rheoConfig.viscous = kSampleTorquePerSpeed;
  rheoConfig.stressFactor = kOscStressFactor;
  rheoConfig.strainFactor = kOscStrainFactor;
  sim::RheometerSimulator instrument(ports.rheometerInstrument, rheoConfig);
  // The 5 Ncm model reads its calibration file next to the driver.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(rheometer.module, path, sizeof path);
  std::string driverFolder(path);
  driverFolder.erase(driverFolder.find_last_of("\\/") + 1);
  instrument.WriteCalibrationFile(driverFolder, 60);
  if (!controller.Start() || !instrument.Start()) {
    std::printf("   the simulators could not open %s and %s\n", ports.ovenInstrument.c_str(),
                ports.rheometerInstrument.c_str());
    return false;
  }
  std::printf("   simulated oven on %s, simulated rheometer on %s\n", ports.ovenInstrument.c_str(),
              ports.rheometerInstrument.c_str());

  auto ovenDescriptor = std::make_unique<DemoDevice>("Oven", ovenCom, 9600);
  auto rheoDescriptor = std::make_unique<DemoDevice>("Rheometer", rheoCom, 4800);
  DevHandle ovenDevice = oven.Open(ovenDescriptor.get(), 0);
  DevHandle device = ovenDevice ? rheometer.Open(rheoDescriptor.get(), 0) : nullptr;
  bool ok = false;
  if (!ovenDevice || !device) {
    std::printf("   DevOpen failed (%s)\n", ovenDevice ? "rheometer" : "oven");
  } else {
    int16_t off = 0;
    oven.SetValue(ovenDevice, kValueErrorBoxes, &off, sizeof off);
    rheometer.SetValue(device, kValueErrorBoxes, &off, sizeof off);
    Poller ovenPoll(oven, ovenDevice);
    std::printf("   -- sample to 25 degrees C through Calvex\n");
    ok = BringToTemperature(oven, ovenDevice, controller, run);
    if (ok && !rheometer.Init(device, 0)) {
      std::printf("   rheometer DevInit failed (error 0x%08lx)\n",
                  (unsigned long)rheometer.GetError(device));
      ok = false;
    }
    if (ok) {
      Poller rheoPoll(rheometer, device);
      std::printf("   -- flow curve, 1 to 1000 1/s, 20 points\n");
      ok = FlowCurve(rheometer, device, oven, ovenDevice, store, run, watcher) &&
           MarkRampMiddle(store, run);
      if (ok) {
        std::printf("   -- frequency sweep, controlled stress\n");
        ok = FrequencySweep(rheometer, device, instrument, oven, ovenDevice, store, run);
      }
    }
    rheometer.MotorStop(device);
  }
  if (device) {
    rheometer.Exit(device);
    rheometer.Shutdown(device);
    rheometer.Close(device);
  }
  if (ovenDevice) {
    oven.Exit(ovenDevice);
    oven.Close(ovenDevice);
  }
  instrument.Stop();
  controller.Stop();
  if (!ok) return false;

  run.measurementFile = folder + "\\demo_run.nrx";
  if (!store.man->SaveMeasApp(store.app, run.measurementFile.c_str())) {
    std::printf("   saving %s failed\n", run.measurementFile.c_str());
    return false;
  }
  run.products.push_back("demo_run.nrx");
  std::printf("   measurement saved to %s\n", run.measurementFile.c_str());
  return true;
}

}  // namespace demo
