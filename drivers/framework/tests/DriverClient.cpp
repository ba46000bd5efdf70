// A second host process: loads a driver library, opens a device on a COM port
// and runs transactions, so tests can watch two processes share the line lock.
// Usage: driver_client <library> <com number> <count> <command>
// Exit code 0 when every transaction succeeded.
#include <cstdio>
#include <cstdlib>

#include "DriverApiTypes.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  DriverLibrary lib;
  if (!lib.Load(argv[1])) return 3;
  testing_devices::RecordingRemoteTable host;
  lib.setRemote(&host.table());
  auto descriptor =
      testing_devices::DescriptorBuilder().name("Client").comPort(atoi(argv[2])).build();
  DevHandle device = lib.open(descriptor.get(), 0);
  if (!device) return 4;
  int failures = 0;
  for (int i = 0, n = atoi(argv[3]); i < n; ++i) {
    char reply[64];
    if (!lib.command(device, argv[4], reply, sizeof reply)) ++failures;
  }
  lib.close(device);
  printf("%i failures\n", failures);
  return failures ? 1 : 0;
}
