// The five driver libraries as a host sees them: loaded by file name,
// resolved by export name, driven against the scripted instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "DriverApiTypes.h"
#include "SharedLogStarts.h"
#include "sim/SerialSimulator.h"
#include "testing/Paths.h"
#include "testing/SerialPairs.h"
#include "testing/devices/DescriptorBuilder.h"
#include "testing/devices/RecordingRemoteTable.h"

namespace {

// Loads driver DLLs from disk and drives them through the exports that DriverLibrary resolves. The
// early tests run over a table of five builds and check names, classes, exports and plain open and
// close; one checks which entries of the host's function table are required. The later tests use
// FwTestDriver.dll for what needs traffic or contention: an exchange over a serial pair, a close
// racing with readers, two processes taking turns, and two loaded copies writing one log. Device
// tests follow a fixed order: load, hand over the host table, build a descriptor, open, call,
// close. After the close the handle is dead.
const char* const kCommonExports[] = {"DLLGetName",
                                      "DLLGetFullName",
                                      "DLLGetClass",
                                      "DLLGetStatus",
                                      "DLLGetError",
                                      "DLLSetRemoteFunctions",
                                      "DevOpen",
                                      "DevClose",
                                      "DevInit",
                                      "DevExit",
                                      "DevShutdown",
                                      "DevReset",
                                      "DevDiagnose",
                                      "DevCancelDiag",
                                      "DevEdit",
                                      "DevCancelEdit",
                                      "DevSupervisor",
                                      "DevSetSVInfoWindow",
                                      "DevGetRefCount",
                                      "DevIncrRefCount",
                                      "DevDecrRefCount",
                                      "DevSetValue",
                                      "DevGetValue",
                                      "DevGetClass",
                                      "DevGetCategory",
                                      "DevGetFlags",
                                      "DevGetSerNum",
                                      "DevGetLimit",
                                      "DevGetAuxChanIds",
                                      "DevGetSymbolicName",
                                      "DevGetState",
                                      "DevGetComState",
                                      "DevGetError",
                                      "DevResetTime",
                                      "DevGetTime",
                                      "DevGetTemp",
                                      "DevGetLog",
                                      "DevCommand",
                                      "DevSendRemote",
                                      "DevGetVersionString",
                                      "DevGetVersion",
                                      "DevSetRampParms",
                                      "DevGetRampParms",
                                      "DevInitRamp",
                                      "DevExecuteRamp",
                                      "DevExecuteInertia",
                                      "DevGetInertiaResult",
                                      "DevGetInertiaCurve",
                                      "DevSetVLVParms",
                                      "DevExecuteVLV",
                                      "DevGetVLVResult",
                                      "DevSetVLVFactors",
                                      "DevSetMFCFactors",
                                      "DevExecuteQRN",
                                      "DevBreakExecute",
                                      "DevBreakWait",
                                      "DevSetMultiStepTable",
                                      "DevStartMultiStep",
                                      "DevBreakMultiStep",
                                      "DevGetData",
                                      "DevDelPtr",
                                      "DevDelArray"};

// What one library must report about itself. A null fullName means that the full name is not
// compared.
struct Build {
  const char* file;
  const char* name;
  const char* fullName;
  int16_t driverClass;
};
// Mv61 and Mv65 share class 1 and the start of their full name, so only the short name and the
// 1Ncm or 5Ncm ending tell these two apart.
const Build kBuilds[] = {
    {"Mv61.dll", "Mv61", "Strakon Mv60 1Ncm", 1}, {"Mv65.dll", "Mv65", "Strakon Mv60 5Ncm", 1},
    {"Mv30.dll", "Mv30", "Strakon Mv30", 1},      {"Calvex.dll", "Calvex", nullptr, 2},
    {"Analog.dll", "ANALOG", nullptr, 2},
};

// Exports are looked up by their plain names, so an export that is renamed or decorated counts as
// missing. Missing names are EXPECT failures and are all listed in one run, whereas a library that
// does not load ends the whole test, because ASSERT returns from the test body.
TEST(DriverLibraries, IdentifyThemselvesAndExportTheCommonInterface) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.file);
    DriverLibrary lib;
    ASSERT_TRUE(lib.Load(b.file));
    EXPECT_STREQ(lib.getName(), b.name);
    if (b.fullName) EXPECT_STREQ(lib.getFullName(), b.fullName);
    EXPECT_EQ(lib.getClass(), b.driverClass);
    for (const char* name : kCommonExports) EXPECT_TRUE(GetProcAddress(lib.module, name)) << name;
  }
}

// Starts from a complete table that is accepted, clears the optional entries together, then clears
// the required ones one at a time, so that a refusal can be put down to a single entry.
TEST(DriverLibraries, RemoteTableNeedsEveryRequiredEntry) {
  DriverLibrary lib;
  ASSERT_TRUE(lib.Load("Mv61.dll"));
  testing_devices::RecordingRemoteTable host;
  EXPECT_TRUE(lib.setRemote(&host.table()));
  // A copy, so that the host's own table stays complete for the loop below.
  RemoteFunctionTable t = host.table();
  t.sharedArray = nullptr;
  t.errorText = nullptr;
  t.masterList = nullptr;
  EXPECT_TRUE(lib.setRemote(&t));  // 0, 6 and 7 are optional
  // Together with the optional 0, 6 and 7 these indices cover entries 0 to 10 once each. An entry
  // that becomes optional has to move from this list to the cleared fields above.
  for (int entry : {1, 2, 3, 4, 5, 8, 9, 10}) {
    RemoteFunctionTable missing = host.table();
    // Treats the table as an array of pointers, so entry 1 is the second pointer in it. This holds
    // only while the table consists of pointer-sized entries in index order.
    reinterpret_cast<void**>(&missing)[entry] = nullptr;
    EXPECT_FALSE(lib.setRemote(&missing)) << entry;
  }
  EXPECT_FALSE(lib.setRemote(nullptr));
}

// Opens and closes without an init in between. The second close must return false rather than
// touch the deleted device, and the host's count for entry 1 must still be zero after all of it.
TEST(DriverLibraries, OpenWithoutCommunicationAndClose) {
  for (const Build& b : kBuilds) {
    SCOPED_TRACE(b.file);
    DriverLibrary lib;
    ASSERT_TRUE(lib.Load(b.file));
    testing_devices::RecordingRemoteTable host;
    ASSERT_TRUE(lib.setRemote(&host.table()));
    auto descriptor = testing_devices::DescriptorBuilder().classId(1253).comPort(120).build();
    DevHandle device = lib.open(descriptor.get(), 0);
    ASSERT_TRUE(device);
    // Bit 0x100 is part of the 0x300 that the virtual port test expects after init; here, before
    // any init, it must be clear.
    EXPECT_EQ(lib.getState(device) & 0x100, 0u);
    EXPECT_TRUE(lib.close(device));
    EXPECT_FALSE(lib.close(device));  // the handle is gone
    EXPECT_EQ(host.count(1), 0u);
  }
}

// Runs one whole session over a serial pair: the instrument answers on the B end while the driver
// opens port A. The same descriptor is then opened a second time, so it has to outlive both
// devices.
TEST(DriverLibraries, OpenInitCommandCloseOnAVirtualPort) {
  auto pair = testing::serialPair(1);
  sim::ScriptedInstrument instrument(pair.deviceB());
  instrument.On("R ID", "Strakon");
  ASSERT_TRUE(instrument.Start());
  DriverLibrary lib;
  ASSERT_TRUE(lib.Load("FwTestDriver.dll"));
  testing_devices::RecordingRemoteTable host;
  ASSERT_TRUE(lib.setRemote(&host.table()));
  auto descriptor = testing_devices::DescriptorBuilder().comPort(pair.portA).build();
  DevHandle device = lib.open(descriptor.get(), 0);
  ASSERT_TRUE(device);
  EXPECT_TRUE(lib.init(device, 0));
  // Compared as a whole value, so a further state bit set after init would fail the test too.
  EXPECT_EQ(lib.getState(device), 0x300u);
  char reply[32];
  EXPECT_TRUE(lib.command(device, "R ID", reply, sizeof reply));
  EXPECT_STREQ(reply, "Strakon");
  EXPECT_TRUE(lib.close(device));
  EXPECT_EQ(lib.getState(device), 0u);  // the handle is gone

  // The port is free again for the next open.
  device = lib.open(descriptor.get(), 0);
  ASSERT_TRUE(device);
  EXPECT_TRUE(lib.close(device));
}

// A close on one thread while eight others read data from the same device:
// every call either gets the device or fails cleanly, none runs on a deleted
// device, and the close happens once.
TEST(DriverLibraries, CloseWaitsForTheCallsInFlight) {
  DriverLibrary lib;
  ASSERT_TRUE(lib.Load("FwTestDriver.dll"));
  testing_devices::RecordingRemoteTable host;
  ASSERT_TRUE(lib.setRemote(&host.table()));
  auto descriptor = testing_devices::DescriptorBuilder().classId(1253).comPort(120).build();
  // The rounds repeat the race with different timing, each on a newly opened device.
  for (int round = 0; round < 40; ++round) {
    DevHandle device = lib.open(descriptor.get(), 0);
    ASSERT_TRUE(device);
    std::atomic<int> started{0};
    std::atomic<bool> closed{false};
    std::atomic<int> okAfterClose{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
      // The lambda captures the round's locals by reference, which holds because all readers are
      // joined before the round ends.
      readers.emplace_back([&] {
        // Each thread has its own record, so the readers share nothing but the device and the
        // counters.
        auto record = std::make_unique<DevGetDataRecord>();
        ++started;
        for (;;) {
          // The flag has to be read before the call. If it were read afterwards, a call that began
          // before the close and rightly succeeded could be counted as a success after it.
          bool closedBefore = closed.load();
          BOOL ok = lib.getData(device, record.get());
          if (closedBefore && ok) ++okAfterClose;
          // A failed call is the only way out of the loop, so the join below relies on getData
          // failing once the device is closed.
          if (!ok) break;
        }
      });
    }
    while (started.load() < 8) std::this_thread::yield();
    // Waits 0, 1, 2 or 3 ms in turn, so that the close meets the readers at different points of
    // their calls.
    Sleep(round % 4);
    EXPECT_TRUE(lib.close(device));
    // Set only after close has returned, so a reader that sees true knows that the close was
    // complete before its own call began.
    closed = true;
    for (std::thread& r : readers) r.join();
    EXPECT_EQ(okAfterClose.load(), 0) << "round " << round;
    EXPECT_FALSE(lib.close(device));
  }
}

// Two hosts in two processes, each with its own instrument: every exchange
// on one wire ends before the next on the other begins.
TEST(DriverLibraries, TwoProcessesSerialiseTheirTransactions) {
  auto pairA = testing::serialPair(1), pairB = testing::serialPair(2);
  sim::ScriptedInstrument a(pairA.deviceB()), b(pairB.deviceB());
  a.On("R A", "A reply");
  b.On("R B", "B reply");
  // The delay stretches each exchange to about 30 ms or more, so exchanges that are not serialised
  // would be likely to overlap visibly.
  a.SetReplyDelay(30);
  b.SetReplyDelay(30);
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());

  char commandLine[512];
  // The quotes keep "R B" together as one argument despite its space. The 8 matches the eight
  // exchanges expected from instrument b below.
  snprintf(commandLine, sizeof commandLine, "driver_client.exe FwTestDriver.dll %i 8 \"R B\"",
           pairB.portA);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // With a null application name, Windows takes the program from the first word of the command
  // line.
  ASSERT_TRUE(
      CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));

  DriverLibrary lib;
  ASSERT_TRUE(lib.Load("FwTestDriver.dll"));
  testing_devices::RecordingRemoteTable host;
  lib.setRemote(&host.table());
  auto descriptor = testing_devices::DescriptorBuilder().comPort(pairA.portA).build();
  DevHandle device = lib.open(descriptor.get(), 0);
  ASSERT_TRUE(device);
  // Without this wait the eight commands here could be over before the child process sends its
  // first, and the test would pass without any contention.
  b.WaitForCommands(1, 10000);  // overlap the runs
  for (int i = 0; i < 8; ++i) {
    char reply[32];
    EXPECT_TRUE(lib.command(device, "R A", reply, sizeof reply));
  }
  lib.close(device);

  // The child must have ended before its exit code and the exchanges of b are read; otherwise the
  // lists could still be growing.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  // Starts as a non-zero value, so that a failed query of the exit code cannot pass for success.
  DWORD exitCode = 99;
  GetExitCodeProcess(pi.hProcess, &exitCode);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(exitCode, 0u);

  std::vector<sim::Exchange> all = a.Exchanges();
  auto other = b.Exchanges();
  // Exact counts: a lost or repeated command on either wire fails here, before the order is looked
  // at.
  ASSERT_EQ(all.size(), 8u);
  ASSERT_EQ(other.size(), 8u);
  all.insert(all.end(), other.begin(), other.end());
  // Merges both wires into one sequence by start time. Once sorted, comparing neighbours is
  // enough: if each exchange ends before the next starts, no two of the 16 overlap. The comparison
  // needs both instruments to stamp their times from the same clock.
  std::sort(all.begin(), all.end(), [](const sim::Exchange& x, const sim::Exchange& y) {
    return x.commandStart < y.commandStart;
  });
  for (size_t i = 1; i < all.size(); ++i)
    EXPECT_LE(all[i - 1].replyEnd, all[i].commandStart)
        << "exchange " << i << " overlaps the one before";
}

// Two copies of one driver loaded side by side from one folder write the same
// log: a start through one copy empties it while the other copy's device
// writes from several threads.
TEST(DriverLibraries, CopiesOfOneDriverShareTheirLog) {
  const std::string folder = testing_paths::scratchFolder("CopiesOfOneDriverShareTheirLog");
  const std::string built = testing_paths::binaryPath("bin/FwTestDriver.dll");
  const std::string first = folder + "/FwTestDriver.dll", second = folder + "/FwTestCopy.dll";
  ASSERT_TRUE(CopyFileA(built.c_str(), first.c_str(), FALSE));
  // A second file name is needed because Windows returns the module already loaded when the same
  // path is loaded again. The two copies then have separate globals, so nothing inside one module
  // can coordinate their writes to the log.
  ASSERT_TRUE(CopyFileA(built.c_str(), second.c_str(), FALSE));
  DriverLibrary a, b;
  ASSERT_TRUE(a.Load(first.c_str()));
  ASSERT_TRUE(b.Load(second.c_str()));
  ASSERT_NE(a.module, b.module);
  // The type comes from the header's declaration of DevGetTime, but the address comes from copy a,
  // so the call runs in that module.
  decltype(&DevGetTime) getTime = nullptr;
  DriverLibrary::Resolve(a.module, getTime, "DevGetTime");
  ASSERT_TRUE(getTime);
  testing_devices::RecordingRemoteTable host;
  ASSERT_TRUE(a.setRemote(&host.table()));
  ASSERT_TRUE(b.setRemote(&host.table()));

  auto writing = testing_devices::DescriptorBuilder().name("A").linkKind(2).log().build();
  auto starting = testing_devices::DescriptorBuilder().name("B").linkKind(2).log().build();
  DevHandle device = a.open(writing.get(), 0);
  ASSERT_TRUE(device);
  // The first callback makes the device of copy a write, the second makes a start through copy b.
  // The device of a stays open throughout, so the log is emptied under a live writer.
  fwtest::SharedLogStarts run = fwtest::RunSharedLogStarts(
      folder + "/Fwtest.log", 400, 15000,
      [&] {
        // Local to the call, since several threads run this callback at once.
        float seconds;
        getTime(device, &seconds);
      },
      [&] {
        // A failed open gives false without calling close on a null handle.
        DevHandle other = b.open(starting.get(), 0);
        return other && b.close(other);
      });
  EXPECT_TRUE(a.close(device));
  // Checked first, because the count of bad starts means little if the run itself broke off.
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.bad, 0) << "starts of " << run.starts
                        << " that left the log past the limit or with NUL bytes; the first at "
                        << run.first;
}

}  // namespace
