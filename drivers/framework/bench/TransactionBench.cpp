// Per-transaction cost of Communicate over a virtual port pair, compared with
// the time the same bytes would take on a real line at the given baud rate
// (10 bits per byte: start, 8 data, stop). The virtual pair has no line
// delay, so the measured time is the engine's overhead plus the simulator's.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DriverApi.h"
#include "DriverLibrary.h"
#include "TestDevice.h"
#include "sim/SerialSimulator.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

int main(int argc, char** argv) {
  int pairIndex = argc > 1 ? atoi(argv[1]) : 0;
  int count = argc > 2 ? atoi(argv[2]) : 500;
  int baud = argc > 3 ? atoi(argv[3]) : 9600;
  const char* command = "R ZC";
  const char* answer = "ZC 1234.567";

  auto pair = testing::serialPair(pairIndex);
  sim::ScriptedInstrument instrument(pair.deviceB());
  instrument.On(command, answer);
  if (!instrument.Start()) {
    fprintf(stderr, "cannot open %s\n", pair.deviceB().c_str());
    return 1;
  }
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  driverlib::SetFolder(folder);
  testing_devices::RecordingRemoteTable host;
  DLLSetRemoteFunctions(&host.table());
  auto descriptor = testing_devices::DescriptorBuilder().comPort(pair.portA).baud(baud).build();
  DevHandle handle = DevOpen(descriptor.get(), 0);
  if (!handle) {
    fprintf(stderr, "cannot open the device on COM%i\n", pair.portA);
    return 1;
  }
  auto* device = static_cast<TestDevice*>(handle);

  char reply[64];
  for (int i = 0; i < 20; ++i)  // warm up
    device->Communicate(command, reply, sizeof reply, "Bench", 0);

  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  int failures = 0;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i)
    failures += !device->Communicate(command, reply, sizeof reply, "Bench", 0);
  QueryPerformanceCounter(&end);
  DevClose(handle);

  double perTransaction =
      double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) / count;
  size_t bytes = strlen(command) + 1 + strlen(answer) + 1;
  double wire = double(bytes) * 10.0 / baud;
  printf("transactions: %i (failures %i)\n", count, failures);
  printf("measured per transaction: %.3f ms (engine and simulator, no line delay)\n",
         perTransaction * 1000);
  printf("wire time of %zu bytes at %i baud: %.3f ms\n", bytes, baud, wire * 1000);
  printf("overhead / wire time: %.3f\n", perTransaction / wire);
  return failures ? 1 : 0;
}
