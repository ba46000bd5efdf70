// Benchmark: temperature readings per second that Calvex delivers through
// DevGetData while the supervisor polls the controller, against what the
// serial line could carry at the configured 9600 baud for the bytes one
// reading needs. A reading is new when the controller was read again (the
// driver reads it at most every 250 ms; DevGetData serves the stored values).
// Runs on serial pair 4 of the Wine session:
//     BUILD_DIR=<build> scripts/wine-session wine <build>/bin/temperature_poll_bench.exe
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "DriverApi.h"
#include "sim/OvenSimulator.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

namespace {

template <class F>
F Get(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

struct Result {
  double callsPerSecond = 0;     // DevGetData calls answered with a temperature
  double readingsPerSecond = 0;  // controller reads ("C AT" + "C ST")
  double bytesPerReading = 0;
};

Result Run(HMODULE lib, int lineBaud, double seconds) {
  auto setRemote = Get<decltype(&DLLSetRemoteFunctions)>(lib, "DLLSetRemoteFunctions");
  auto open = Get<decltype(&DevOpen)>(lib, "DevOpen");
  auto init = Get<decltype(&DevInit)>(lib, "DevInit");
  auto close = Get<decltype(&DevClose)>(lib, "DevClose");
  auto supervisor = Get<decltype(&DevSupervisor)>(lib, "DevSupervisor");
  auto getData = Get<decltype(&DevGetData)>(lib, "DevGetData");
  auto setValue = Get<decltype(&DevSetValue)>(lib, "DevSetValue");

  testing_devices::RecordingRemoteTable host;
  setRemote(&host.table());
  const testing_serial::SerialPair pair = testing_serial::serialPair(4);
  sim::OvenSimulator oven(pair.deviceB());
  if (!oven.Start()) {
    printf("simulator: cannot open %s\n", pair.deviceB().c_str());
    return {};
  }
  auto descriptor = testing_devices::DescriptorBuilder().comPort(pair.portA).baud(9600).build();
  DevHandle device = open(descriptor.get(), 0);
  if (!device || !init(device, 0)) {
    printf("driver: open or init failed\n");
    return {};
  }
  int16_t off = 0;
  setValue(device, 15, &off, 2);
  oven.SetLineBaud(lineBaud);

  std::atomic<bool> stop{false};
  std::thread poll([&] {
    while (!stop) supervisor(device);
  });
  long calls = 0;
  oven.ClearLog();
  const long long bytesBefore = oven.LineBytes();
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(seconds * 1000)) {
    DevGetDataRecord r{};
    r.request[0] = 0x08 | 0x10;
    getData(device, &r);
    if (r.answer[0] & 0x08) ++calls;
  }
  const double elapsed = (GetTickCount() - start) * 0.001;
  const long long bytes = oven.LineBytes() - bytesBefore;
  stop = true;
  poll.join();
  long readings = 0;
  for (const std::string& c : oven.Commands()) readings += c == "C AT";
  oven.SetLineBaud(0);
  close(device);
  oven.Stop();
  Result r;
  r.callsPerSecond = calls / elapsed;
  r.readingsPerSecond = readings / elapsed;
  r.bytesPerReading = readings ? static_cast<double>(bytes) / readings : 0;
  return r;
}

}  // namespace

int main() {
  HMODULE lib = LoadLibraryA("Calvex.dll");
  if (!lib) {
    printf("Calvex.dll not found\n");
    return 1;
  }
  const double charsPerSecond = 9600.0 / 10.0;
  printf("Oven poll benchmark (Calvex, 9600 baud 8N1 = %.0f characters/s)\n", charsPerSecond);
  const struct {
    const char* name;
    int lineBaud;
  } runs[] = {{"pseudo-terminal (bytes at any speed)", 0}, {"line emulated at 9600 baud", 9600}};
  for (const auto& run : runs) {
    Result r = Run(lib, run.lineBaud, 10.0);
    if (r.bytesPerReading <= 0) return 1;
    const double lineReadings = charsPerSecond / r.bytesPerReading;
    printf(
        "%-38s DevGetData %9.0f calls/s, controller %5.2f readings/s, %5.1f bytes/reading, "
        "line carries %6.2f readings/s, ratio %.3f\n",
        run.name, r.callsPerSecond, r.readingsPerSecond, r.bytesPerReading, lineReadings,
        r.readingsPerSecond / lineReadings);
  }
  return 0;
}
