// A second host process for the log tests: the framework points at the folder
// named on the command line, in whatever spelling (relative to the current
// folder too), and a device with the communication log on starts whenever the
// test asks.
// Usage: driver_log_starter <folder> <event prefix> [loop]
//   Each time "<prefix>.go" is set, opens and closes one device and sets
//   "<prefix>.done"; ends when "<prefix>.quit" is set. With "loop" it starts
//   devices one after the other without waiting, setting "<prefix>.done" after
//   the first, until it is ended from outside.
// Exit code 0 when every start was made.
#include <string>

#include "DriverApi.h"
#include "DriverLibrary.h"
#include "DriverWindowsHost.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  driverlib::SetFolder(argv[1]);
  driverwindows::CreateLibraryWindows(GetModuleHandleA(nullptr));
  testing_devices::RecordingRemoteTable host;
  if (!DLLSetRemoteFunctions(&host.table())) return 3;
  auto descriptor = testing_devices::DescriptorBuilder().name("Starter").linkKind(2).log().build();
  const std::string prefix = argv[2];
  HANDLE go = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".go").c_str());
  HANDLE done = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".done").c_str());
  HANDLE quit = OpenEventA(EVENT_ALL_ACCESS, FALSE, (prefix + ".quit").c_str());
  if (!go || !done || !quit) return 4;
  const bool loop = argc > 3 && std::string(argv[3]) == "loop";

  HANDLE waits[] = {quit, go};
  while (loop || WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    DevHandle device = DevOpen(descriptor.get(), 0);
    if (!device || !DevClose(device)) return 5;
    SetEvent(done);
  }
  return 0;
}
