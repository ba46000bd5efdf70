/*
 * Loads a rheometer driver into the test process and runs it against a simulated instrument on the
 * other end of a serial pair. Each test program works on its own copy of the driver files and
 * gives the named mutexes its own suffix, so programs running at the same time share neither. The
 * driver's imports are redirected before a device is opened, which also lets a test learn when one
 * of its threads is about to block on a driver lock. The fixture then opens the device, polls it
 * and collects data on threads of its own, and ends those threads before it closes the device.
 */
#include "RheometerHost.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "testing/Paths.h"

namespace rheotest {
namespace {

// This program's file name without folder and extension.
std::string ProgramName() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path ending in "\QueuedStopTest.exe" gives "QueuedStopTest". Without a separator
  // find_last_of returns npos, and npos + 1 wraps to 0, so nothing is erased in front.
  std::string name(path);
  name.erase(0, name.find_last_of("\\/") + 1);
  return name.erase(name.find_last_of('.'));
}

// The mutexes the drivers made, and the event of the calling thread's watch
// (see WatchLockWaits).
std::mutex g_mutexesLock;
std::set<HANDLE> g_mutexes;
// Null on a thread that never called WatchLockWaits; its waits then go straight through to
// Windows.
thread_local HANDLE t_blocked = nullptr;

// Stands in for CreateMutexA in the driver. A named mutex gets the program's suffix, an unnamed
// one stays unnamed, and the handle is remembered so that the wait functions can tell driver locks
// from other objects.
HANDLE WINAPI CreateProgramMutex(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCSTR name) {
  HANDLE mutex = CreateMutexA(security, owned, name ? LockName(name).c_str() : nullptr);
  std::lock_guard<std::mutex> hold(g_mutexesLock);
  if (mutex) g_mutexes.insert(mutex);
  return mutex;
}

bool IsDriverMutex(HANDLE handle) {
  std::lock_guard<std::mutex> hold(g_mutexesLock);
  return g_mutexes.count(handle) != 0;
}

// Reports a wait only if it really has to block. The try with time 0 may already take the mutex,
// and its result must then be returned: a second wait would take it recursively and need a second
// release. The event is set just before the blocking wait, so the watcher knows the thread has
// reached the lock, not that it already sleeps in it.
DWORD WINAPI WaitWatched(HANDLE handle, DWORD ms) {
  if (t_blocked && ms != 0 && IsDriverMutex(handle)) {
    const DWORD now = WaitForSingleObject(handle, 0);
    if (now != WAIT_TIMEOUT) return now;
    SetEvent(t_blocked);
  }
  return WaitForSingleObject(handle, ms);
}

// The driver takes its line and TvlCommunic together: a wait for any of them
// that does not end at once is a wait for a lock.
DWORD WINAPI WaitWatchedMany(DWORD count, const HANDLE* handles, BOOL all, DWORD ms) {
  // Only the first handle is looked up. If all handles are asked for, a try that times out has
  // taken none of them, so the full wait below starts afresh.
  if (t_blocked && ms != 0 && count > 0 && IsDriverMutex(handles[0])) {
    const DWORD now = WaitForMultipleObjects(count, handles, all, 0);
    if (now != WAIT_TIMEOUT) return now;
    SetEvent(t_blocked);
  }
  return WaitForMultipleObjects(count, handles, all, ms);
}

// Points the driver's imports of KERNEL32's CreateMutexA at CreateProgramMutex
// and of WaitForSingleObject and WaitForMultipleObjects at WaitWatched and
// WaitWatchedMany. The drivers make their mutexes
// when a device is opened, after the load.
bool RenameDriverLocks(HMODULE module) {
  // A loaded module's header offsets count from its load address, so each table is found by adding
  // base. The result is true only if CreateMutexA was found and replaced.
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  bool renamed = false;
  for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       imports.VirtualAddress && dll->Name; ++dll) {
    // The loader has overwritten FirstThunk with addresses; the function names can only be read
    // through OriginalFirstThunk.
    if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "KERNEL32.dll") != 0 ||
        !dll->OriginalFirstThunk)
      continue;
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    // Both arrays run in step: entry n of names says which function slot n calls. A zero entry
    // ends them.
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* import =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const char* function = reinterpret_cast<const char*>(import->Name);
      ULONG_PTR replacement = 0;
      if (strcmp(function, "CreateMutexA") == 0)
        replacement = reinterpret_cast<ULONG_PTR>(&CreateProgramMutex);
      else if (strcmp(function, "WaitForSingleObject") == 0)
        replacement = reinterpret_cast<ULONG_PTR>(&WaitWatched);
      else if (strcmp(function, "WaitForMultipleObjects") == 0)
        replacement = reinterpret_cast<ULONG_PTR>(&WaitWatchedMany);
      if (!replacement) continue;
      DWORD protection = 0;
      // The import slots may lie on a read-only page, so it is made writable for the one write and
      // then given its former protection back.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                          &protection))
        return false;
      slots->u1.Function = replacement;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      // Only the mutex replacement counts: without it programs would share locks, while a missing
      // wait import only leaves waits unreported.
      renamed = renamed || replacement == reinterpret_cast<ULONG_PTR>(&CreateProgramMutex);
    }
  }
  return renamed;
}

}  // namespace

const std::string& DriverFolder() {
  // The static's initialiser runs once per process, at the first call, so the files are copied
  // before the first library is loaded from the folder.
  static const std::string folder = [] {
    std::string f = testing_paths::scratchFolder(ProgramName()) + "/";
    // The oven driver too, for the programs that run it beside the rheometer.
    for (const char* file : {"Mv61.dll", "Mv65.dll", "Mv30.dll", "Calvex.dll"})
      CopyFileA(testing_paths::binaryPath(std::string("bin/") + file).c_str(), (f + file).c_str(),
                FALSE);
    return f;
  }();
  return folder;
}

// Concerns the calling thread only; null ends the watch. The event must stay open as long as the
// watch lasts.
void WatchLockWaits(HANDLE blocked) { t_blocked = blocked; }

// In QueuedStopTest the name "TvlCommunic" becomes "TvlCommunic.QueuedStopTest".
// CreateProgramMutex names through here too, so a test that opens a lock by this name meets the
// driver's.
std::string LockName(const char* name) {
  static const std::string suffix = "." + ProgramName();
  return name + suffix;
}

// Name "Line", process 1234 and device 0x1a2b give "Line:1234:1a2b" before LockName adds the
// suffix.
std::string DeviceLockName(const char* name, DevHandle device) {
  char own[96];
  snprintf(own, sizeof own, "%s:%lu:%llx", name, GetCurrentProcessId(),
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(device)));
  return LockName(own);
}

DriverLibrary::DriverLibrary(const char* file) {
  module = LoadLibraryA((DriverFolder() + file).c_str());
  if (!module) return;
  // Must come before any DevOpen, since the mutexes are made there. A null module is how the
  // caller sees the failure.
  if (!RenameDriverLocks(module)) {
    module = nullptr;
    return;
  }
  // Each lookup takes its signature from the member's own declaration, so a changed signature is
  // changed there alone.
  GetName = Get<decltype(GetName)>("DLLGetName");
  SetRemoteFunctions = Get<decltype(SetRemoteFunctions)>("DLLSetRemoteFunctions");
  Open = Get<decltype(Open)>("DevOpen");
  Close = Get<decltype(Close)>("DevClose");
  Init = Get<decltype(Init)>("DevInit");
  Exit = Get<decltype(Exit)>("DevExit");
  Shutdown = Get<decltype(Shutdown)>("DevShutdown");
  Supervisor = Get<decltype(Supervisor)>("DevSupervisor");
  GetData = Get<decltype(GetData)>("DevGetData");
  SetValue = Get<decltype(SetValue)>("DevSetValue");
  GetValue = Get<decltype(GetValue)>("DevGetValue");
  GetState = Get<decltype(GetState)>("DevGetState");
  GetError = Get<decltype(GetError)>("DevGetError");
  GetVersion = Get<decltype(GetVersion)>("DevGetVersion");
  ResetTime = Get<decltype(ResetTime)>("DevResetTime");
  SetRampParms = Get<decltype(SetRampParms)>("DevSetRampParms");
  InitRamp = Get<decltype(InitRamp)>("DevInitRamp");
  ExecuteRamp = Get<decltype(ExecuteRamp)>("DevExecuteRamp");
  BreakExecute = Get<decltype(BreakExecute)>("DevBreakExecute");
  DelArray = Get<decltype(DelArray)>("DevDelArray");
  SetOmega = Get<decltype(SetOmega)>("DevSetOmega");
  SetTorque = Get<decltype(SetTorque)>("DevSetTorque");
  GetOmega = Get<decltype(GetOmega)>("DevGetOmega");
  GetTorque = Get<decltype(GetTorque)>("DevGetTorque");
  MotorStop = Get<decltype(MotorStop)>("DevMotorStop");
  ResetAngle = Get<decltype(ResetAngle)>("DevResetAngle");
  SetOscCDFrequency = Get<decltype(SetOscCDFrequency)>("DevSetOscCDFrequency");
  SetOscCSFrequency = Get<decltype(SetOscCSFrequency)>("DevSetOscCSFrequency");
  StartOscillation = Get<decltype(StartOscillation)>("DevStartOscillation");
  StopOscillation = Get<decltype(StopOscillation)>("DevStopOscillation");
  StartOscAcquisition = Get<decltype(StartOscAcquisition)>("DevStartOscAcquisition");
  LiftToMaxDistCtrl = Get<decltype(LiftToMaxDistCtrl)>("DevLiftToMaxDistCtrl");
  LiftToContactCtrl = Get<decltype(LiftToContactCtrl)>("DevLiftToContactCtrl");
  LiftToMeasurePosCtrl = Get<decltype(LiftToMeasurePosCtrl)>("DevLiftToMeasurePosCtrl");
  LiftSetGap = Get<decltype(LiftSetGap)>("DevLiftSetGap");
  LiftStop = Get<decltype(LiftStop)>("DevLiftStop");
  LiftGetStatus = Get<decltype(LiftGetStatus)>("DevLiftGetStatus");
  LiftGetCurrentGap = Get<decltype(LiftGetCurrentGap)>("DevLiftGetCurrentGap");
  SetOmegaCond = Get<decltype(SetOmegaCond)>("DevSetOmegaCond");
  GetOmegaCondTime = Get<decltype(GetOmegaCondTime)>("DevGetOmegaCondTime");
  SetGapCond = Get<decltype(SetGapCond)>("DevSetGapCond");
  GetGapCondTime = Get<decltype(GetGapCondTime)>("DevGetGapCondTime");
  LiftSetSpeed = Get<decltype(LiftSetSpeed)>("DevLiftSetSpeed");
  SetDilvex = Get<decltype(SetDilvex)>("DevSetDilvex");
  GetCurrentWave = Get<decltype(GetCurrentWave)>("DevGetCurrentWave");
}

DriverLibrary::~DriverLibrary() {
  // Libraries stay loaded for the process: their device tables outlive a test.
}

DriversIni::DriversIni(HMODULE driver, const std::string& text) {
  char path[MAX_PATH];
  GetModuleFileNameA(driver, path, sizeof path);
  m_path = path;
  m_path.erase(m_path.find_last_of("\\/") + 1);
  m_path += "Drivers.ini";
  // The old text has to be read before the file is opened for writing, which empties it.
  m_had = Read(&m_before);
  FILE* f = fopen(m_path.c_str(), "w");
  if (f) {
    fputs(text.c_str(), f);
    fclose(f);
  }
}

DriversIni::~DriversIni() {
  // There was no file before, so none may stay behind; an empty one would not be the same state.
  if (!m_had) {
    DeleteFileA(m_path.c_str());
    return;
  }
  FILE* f = fopen(m_path.c_str(), "w");
  if (f) {
    fputs(m_before.c_str(), f);
    fclose(f);
  }
}

// Appends to text. False means the file could not be opened, while an empty file gives true and is
// later written back empty.
bool DriversIni::Read(std::string* text) {
  FILE* f = fopen(m_path.c_str(), "r");
  if (!f) return false;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  fclose(f);
  return true;
}

// The order matters: the remote functions are handed over before a device is opened, and the
// simulator is already listening on port B when the driver opens port A. A failed assertion
// returns from this function only, so callers have to check what was set up.
void SimulatedRheometer::Start(const char* driverFile, sim::RheometerConfig config,
                               uint32_t options, uint32_t deviceFlags) {
  lib = std::make_unique<DriverLibrary>(driverFile);
  ASSERT_NE(lib->module, nullptr) << driverFile;
  ASSERT_NE(lib->SetOmega, nullptr);
  host = std::make_unique<testing_devices::RecordingRemoteTable>();
  ASSERT_TRUE(lib->SetRemoteFunctions(&host->table()));
  const testing_serial::SerialPair pair = testing_serial::serialPair(kPair);
  sim = std::make_unique<sim::RheometerSimulator>(pair.deviceB(), config);
  ASSERT_TRUE(sim->Start());
  // The 5 Ncm and third models read their calibration file next to the driver.
  sim->WriteCalibrationFile(DriverFolder(), 60);
  descriptor = testing_devices::DescriptorBuilder()
                   .name("Rheometer")
                   .comPort(pair.portA)
                   .baud(4800)
                   .options(options)
                   .deviceFlags(deviceFlags)
                   .build();
}

bool SimulatedRheometer::StartNewtonianLowRpm(int baud, const std::string& settings) {
  sim::RheometerConfig c = sim::DefaultConfig(sim::RheometerModel::Mv61);
  c.viscous = kNewtonianViscous;
  Start("Mv61.dll", c, rheo::kOptLowRpm);
  // Still null if Start ended before it made the simulator.
  if (!sim) return false;
  if (baud) sim->SetLineBaud(baud);
  std::unique_ptr<DriversIni> ini;
  if (!settings.empty()) ini = std::make_unique<DriversIni>(lib->module, settings);
  const bool opened = OpenDevice();
  // The settings file exists only while the device is opened; the former state is back before
  // DevInit.
  ini.reset();
  return opened && lib->Init(device, 0);
}

bool SimulatedRheometer::OpenDevice() {
  device = lib->Open(descriptor.get(), 0);
  if (!device) return false;
  int16_t off = 0;  // no error boxes: nobody would answer them
  lib->SetValue(device, 15, &off, 2);
  return true;
}

void SimulatedRheometer::StartPolling() {
  // Set before the thread starts, or its loop could end at once.
  polling = true;
  poller = std::thread([this] {
    while (polling) {
      lib->Supervisor(device);
      // Counted after the call returns. One more count may belong to a call already under way; two
      // more include a call that began since.
      ++polls;
      Sleep(1);
    }
  });
}

void SimulatedRheometer::StartTaking() {
  taken.clear();
  taking = true;
  taker = std::thread([this] {
    while (taking) {
      DevGetDataRecord r{};
      r.request[0] = 0x1 | 0x2 | 0x4 | 0x10;  // angle, speed, torque, time
      lib->GetData(device, &r);
      // Only records that carry a speed are kept. The list has no lock, so it is read after
      // StopTaking has joined the thread.
      if (r.answer[0] & 0x2)
        taken.push_back({r.angle, r.speed, r.torque, r.time, r.state, GetTickCount()});
    }
  });
}

void SimulatedRheometer::StopTaking() {
  taking = false;
  if (taker.joinable()) taker.join();
}

void SimulatedRheometer::StopPolling() {
  polling = false;
  if (poller.joinable()) poller.join();
}

// The threads use the device and must end first; the simulator stops last so that it can still
// answer the stop and the exit. A second call is harmless to the device, as the pointer is
// cleared: a test may call this itself to change models.
void SimulatedRheometer::TearDown() {
  StopTaking();
  StopPolling();
  if (device) {
    lib->MotorStop(device);
    lib->Exit(device);
    lib->Shutdown(device);
    lib->Close(device);
    device = nullptr;
  }
  if (sim) sim->Stop();
}

bool SimulatedRheometer::NextData(DevGetDataRecord* record, uint32_t w0, uint32_t w1, uint32_t w2) {
  // DevGetData returns at once while acquisition is off (during a
  // frequency set-up, for example): ask again until a data set comes.
  const DWORD start = GetTickCount();
  // The unsigned difference holds across the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
  // ms. The limit is checked between calls, so a call that blocks can run past it.
  while (GetTickCount() - start < 20000) {
    // Cleared in each round so that no answer bit of an earlier one is taken for new data.
    memset(record, 0, sizeof *record);
    record->request[0] = w0;
    record->request[1] = w1;
    record->request[2] = w2;
    lib->GetData(device, record);
    // One answered word is enough, so a returned set may lack values that were asked for; callers
    // test the bits they need.
    if (record->answer[0] || record->answer[1] || record->answer[2]) return true;
  }
  return false;
}

void SimulatedRheometer::SendSensor(float stressFactor, float strainFactor) {
  rheo::SensorRecord s{};
  // Defaults go in first, since they would overwrite the fields set below. With a stress factor of
  // 1e4, a torque of 1e-3 N m stands for 10 Pa.
  rheo::SetSensorDefaults(s);
  s.stressFactor = stressFactor;
  s.strainFactor = strainFactor;
  s.measuringGap = 1.0f;
  s.inertia = 0.0f;
  lib->SetValue(device, 1, &s, sizeof s);
}

}  // namespace rheotest
