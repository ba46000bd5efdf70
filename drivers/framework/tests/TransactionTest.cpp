// The transaction engine over a real virtual port against the scripted instrument.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "FrameworkFixture.h"
#include "ResultCodes.h"

using namespace fwtest;

TEST_F(FrameworkTest, SuccessfulTransactionReturnsTheReplyWithoutTerminator) {
  instrument->On("R ZC", "ZC 1234");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[64] = "junk";
  EXPECT_TRUE(d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0));
  EXPECT_STREQ(reply, "ZC 1234");
  EXPECT_EQ(instrument->Commands(), std::vector<std::string>{"R ZC"});
  EXPECT_EQ(d->checks, 1);
  EXPECT_EQ(DevGetError(handle), 0u);
}

TEST_F(FrameworkTest, SilentInstrumentTimesOutAfterThreeSendsAndBlocksUntilInit) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[64];
  EXPECT_FALSE(d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0));
  EXPECT_EQ(instrument->Commands().size(), 3u);
  EXPECT_EQ(DevGetError(handle), code::kTimeout);
  EXPECT_TRUE(DevGetState(handle) & 0x01000000);

  // Blocked: no traffic, no new report.
  EXPECT_FALSE(d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0));
  Sleep(50);
  EXPECT_EQ(instrument->Commands().size(), 3u);
  EXPECT_EQ(DevGetError(handle), 0u);

  // Init with flag 1 clears the block but does not initialise.
  EXPECT_TRUE(DevInit(handle, 1));
  EXPECT_EQ(DevGetState(handle) & 0x01000200, 0u);
  instrument->On("R ZC", "ZC 1");
  EXPECT_TRUE(d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0));
}

TEST_F(FrameworkTest, RetriesFollowBits17And18) {
  struct Case {
    uint32_t code;
    size_t sends;
  };
  const Case cases[] = {
      {0x20020005, 3},  // bit 17: while attempts do not exceed the retries
      {0x20040005, 2},  // bit 18: the same code twice ends it
      {0x20010005, 1},  // bit 16: no retry
      {0x40020005, 1},  // bit 30: fatal, no retry, link blocked
  };
  instrument->On("W RI", "E05");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    instrument->ClearLog();
    DevInit(handle, 1);
    d->deviceError = [&](char* reply) { return reply[0] == 'E' ? c.code : 0u; };
    char reply[32];
    EXPECT_FALSE(d->Communicate("W RI", reply, sizeof reply, "SetRI", 0));
    EXPECT_EQ(instrument->Commands().size(), c.sends);
    EXPECT_EQ(DevGetError(handle), c.code);
    EXPECT_EQ((DevGetState(handle) & 0x01000000) != 0, (c.code & 0x40000000) != 0);
  }
}

TEST_F(FrameworkTest, ReplyMarkedAsExaminedSkipsTheDeviceCheck) {
  instrument->On("R X",
                 "\xA7"
                 "2005");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  d->deviceError = [](char*) { return 0x20010001u; };
  char reply[32];
  EXPECT_TRUE(d->Communicate("R X", reply, sizeof reply, "X", 0));
  EXPECT_EQ(d->checks, 0);
}

TEST_F(FrameworkTest, ReceiveModesShapeTheReply) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[32];

  d->SetModes('A', 'M');
  instrument->On("ACK", "\x06");
  EXPECT_TRUE(d->Communicate("ACK", reply, sizeof reply, "M", 0));
  EXPECT_STREQ(reply, "$");
  instrument->On("TXT",
                 "\x02"
                 "ok 5\x03");
  EXPECT_TRUE(d->Communicate("TXT", reply, sizeof reply, "M", 0));
  EXPECT_STREQ(reply, "ok 5");
  instrument->On("NAK",
                 "\x02"
                 "bad\x15");
  EXPECT_TRUE(d->Communicate("NAK", reply, sizeof reply, "M", 0));
  EXPECT_STREQ(reply, "bad\x15");

  // 'B': exactly the receive length, the device check is skipped.
  d->SetModes('A', 'B');
  d->SetReceiveLength(4);
  instrument->On("BIN", "wxyz");
  memset(reply, 0x55, sizeof reply);
  EXPECT_TRUE(d->Communicate("BIN", reply, sizeof reply, "B", 0));
  EXPECT_EQ(std::string(reply, 4), "wxyz");
  EXPECT_EQ(d->checks, 3);
}

// A reply is read as far as it has come in one go; what follows its
// terminator still waits in the port, and the next exchange drops it.
TEST_F(FrameworkTest, BytesAfterTheTerminatorStayWaitingUntilTheNextExchange) {
  instrument->On("R TWO", "ONE\rTWO");
  instrument->On("R ZC", "ZC 1234");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[64];
  EXPECT_TRUE(d->Communicate("R TWO", reply, sizeof reply, "Two", 0));
  EXPECT_STREQ(reply, "ONE");
  EXPECT_EQ(std::string(reply, reply + sizeof reply).find("TWO"), std::string::npos);
  ComStateRecord com{};
  ASSERT_TRUE(DevGetComState(handle, &com));
  EXPECT_EQ(com.inputCount, 4);  // "TWO\r"
  EXPECT_TRUE(d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0));
  EXPECT_STREQ(reply, "ZC 1234");
  ASSERT_TRUE(DevGetComState(handle, &com));
  EXPECT_EQ(com.inputCount, 0);
}

TEST_F(FrameworkTest, FaultsOnTheWire) {
  struct Case {
    sim::Fault fault;
    bool ok;
    const char* reply;
  };
  const Case cases[] = {
      {sim::Fault::SlowBytes, true, "ZC 1234"},  // 20 ms a byte stays inside the 250 ms gap
      {sim::Fault::Garbage, false, "\x01\xFE#?garbage"},
      {sim::Fault::CutReply, false, "ZC 1"},
  };
  instrument->On("R ZC", "ZC 1234");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    DevInit(handle, 1);
    instrument->InjectFault(c.fault, -1);
    instrument->SetByteDelay(20);
    char reply[64];
    EXPECT_EQ(d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0), c.ok);
    EXPECT_STREQ(reply, c.reply);
    EXPECT_EQ(DevGetError(handle), c.ok ? 0u : code::kTimeout);
  }
}

TEST_F(FrameworkTest, ReplyFillingTheBufferStaysTerminatedAndInBounds) {
  instrument->On("R LONG", "ABCDEFGHIJKLMNOP");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char buffer[16];
  memset(buffer, '#', sizeof buffer);
  EXPECT_FALSE(d->Communicate("R LONG", buffer, 8, "Long", 0));
  EXPECT_EQ(strlen(buffer), 7u);
  EXPECT_EQ(std::string(buffer + 8, 8), "########");
}

TEST_F(FrameworkTest, RelayedDeviceSilentFetchesItsAnswer) {
  instrument->On("R TE", "F051");
  instrument->On("E=", "T 25.0");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[64];
  EXPECT_TRUE(d->Communicate("R TE", reply, sizeof reply, "Relay", 1));
  EXPECT_STREQ(reply, "T 25.0");
  EXPECT_EQ(instrument->Commands(), (std::vector<std::string>{"R TE", "E="}));
}

TEST_F(FrameworkTest, UserCommandNoneSendsWithoutReading) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[8] = "none";
  DWORD start = GetTickCount();
  EXPECT_TRUE(DevCommand(handle, "W GO", reply, sizeof reply));
  EXPECT_LT(GetTickCount() - start, 200u);  // no reply was awaited
  EXPECT_TRUE(instrument->WaitForCommands(1, 1000));
  EXPECT_EQ(d->ReceiveMode(), 'A');

  // A null reply buffer reads into the internal buffer.
  instrument->On("R A", "A 1");
  EXPECT_TRUE(DevCommand(handle, "R A", nullptr, 0));
}

// A device reached through this one relays while it holds TvlCommunic, and
// this device's own exchange is called meanwhile: the exchange must not hold
// this device's line while it waits for TvlCommunic, or the relay, waiting
// for that line, and the exchange wait for each other for good.
TEST_F(FrameworkTest, ARelayMadeHoldingTheSharedLineMeetsThisDevicesOwnExchange) {
  instrument->On("R ZC", "ZC 1");
  instrument->On("E=R X", "X 9");
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char lineName[96];
  snprintf(lineName, sizeof lineName, "DeviceLine:%lu:%llx", GetCurrentProcessId(),
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(static_cast<DevBase*>(d))));
  HANDLE line = OpenMutexA(SYNCHRONIZE, FALSE, lineName);
  ASSERT_TRUE(line);
  // Whether another thread holds the device's line just now.
  auto lineHeld = [&] {
    return std::async(std::launch::async,
                      [&] {
                        const DWORD r = WaitForSingleObject(line, 0);
                        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(line);
                        return r == WAIT_TIMEOUT;
                      })
        .get();
  };

  std::atomic<bool> own{false};
  std::thread exchange;
  auto relay = std::async(std::launch::async, [&] {
    // The relaying device's thread: its own exchange holds TvlCommunic.
    HANDLE shared = CreateMutexA(nullptr, FALSE, "TvlCommunic");
    if (WaitForSingleObject(shared, INFINITE) != WAIT_OBJECT_0) return false;
    exchange = std::thread([&] {
      char reply[64];
      own = d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0);
    });
    // Until the exchange holds the device's line (as it must not while it
    // waits), or for long enough that it waits.
    for (DWORD start = GetTickCount(); !lineHeld() && GetTickCount() - start < 500;) Sleep(5);
    char reply[64];
    const bool ok = DevSendRemote(handle, "R X", reply, sizeof reply) && strcmp(reply, "X 9") == 0;
    ReleaseMutex(shared);
    CloseHandle(shared);
    return ok;
  });
  if (relay.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // The two wait for each other for good: nothing can end them.
    fprintf(stderr, "the relay and the device's own exchange wait for each other\n");
    fflush(stderr);
    _Exit(1);
  }
  EXPECT_TRUE(relay.get());
  exchange.join();
  EXPECT_TRUE(own);
  CloseHandle(line);
}

TEST_F(FrameworkTest, SendRemoteAnswersTemperatureQueriesAndRelaysTheRest) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[64];
  EXPECT_TRUE(DevSendRemote(handle, "~GETTEMP EXTRA", reply, sizeof reply));
  EXPECT_STREQ(reply, "293.149994");
  EXPECT_EQ(d->lastTempChannel, 2);
  EXPECT_EQ(d->lastTempFlag, 1);
  d->tempAvailable = false;
  EXPECT_TRUE(DevSendRemote(handle, "@gettemp", reply, sizeof reply));
  EXPECT_STREQ(reply, "-500.0");
  EXPECT_EQ(d->lastTempChannel, 0);
  EXPECT_EQ(d->lastTempFlag, 0);
  EXPECT_FALSE(DevSendRemote(handle, "~SetTemp", reply, sizeof reply));

  instrument->On("E=R X", "X 9");
  EXPECT_TRUE(DevSendRemote(handle, "R X", reply, sizeof reply));
  EXPECT_STREQ(reply, "X 9");

  // A failed relay does not block this device.
  instrument->On("E=R BAD", "BAD");
  d->deviceError = [](char* r) { return strcmp(r, "BAD") == 0 ? 0x40010009u : 0u; };
  EXPECT_FALSE(DevSendRemote(handle, "R BAD", reply, sizeof reply));
  EXPECT_EQ(DevGetError(handle), 0x40010009u);
  EXPECT_EQ(DevGetState(handle) & 0x01000000, 0u);
}

TEST_F(FrameworkTest, RemoteDeviceTalksThroughTheHost) {
  host.transact = [](uint16_t channel, const std::string& command, std::string& reply) {
    reply = "ch" + std::to_string(channel) + ":" + command;
    return command != "FAIL";
  };
  host.openChannelAnswer = 12;
  builder.remote("Master A", 3).log();
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  ASSERT_EQ(host.count(1), 1u);
  EXPECT_EQ(host.calls()[0].text, "Master A");

  char reply[64];
  EXPECT_TRUE(DevCommand(handle, "R V", reply, sizeof reply));
  EXPECT_STREQ(reply, "ch12:R V");
  EXPECT_FALSE(DevCommand(handle, "FAIL", reply, sizeof reply));
  EXPECT_EQ(DevGetError(handle), code::kRemoteFailed);
  EXPECT_EQ(DevGetState(handle) & 0x01000000, 0u);  // not fatal

  EXPECT_TRUE(DevClose(handle));
  handle = nullptr;
  ASSERT_EQ(host.count(4), 1u);
  EXPECT_EQ(host.calls().back().channel, 12);

  std::string log = ReadFile(driverlib::LogPath());
  // Operation padded to 35, texts to 25, marks to 10; host transactions log only the wait.
  EXPECT_NE(log.find(Crlf("05:06:07.089 --- User command" + std::string(23, ' ') + "\tSend: R V" +
                          std::string(22 + 10, ' ') + "\tReceive: ch12:R V" +
                          std::string(17 + 10, ' ') + "\t0.000\t0.000\t0.000\n")),
            std::string::npos)
      << log;
}

TEST_F(FrameworkTest, ReadsHostTableEntriesOnlyWhenSet) {
  host.table().errorText = nullptr;
  host.table().hostValue = nullptr;
  EXPECT_FALSE(DLLSetRemoteFunctions(&host.table()));  // entry 8 is required
  host.table().hostValue = RemoteFunctionTable{}.hostValue;
  builder.log();
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  char reply[16];
  EXPECT_FALSE(d->Communicate("R NOTHING", reply, sizeof reply, "Missing", 0));
  EXPECT_EQ(DevGetError(handle), code::kTimeout);
  std::string log = ReadFile(driverlib::LogPath());
  EXPECT_NE(log.find("Zolan Error Code is '48010021'   Fatal /  /    *****"), std::string::npos);
}

namespace {
// A host that fills the whole reply buffer and leaves it unterminated.
int32_t WINAPI FloodingTransact(uint16_t, const char*, char* reply, uint16_t length) {
  memset(reply, 'X', length);
  return 1;
}
}  // namespace

TEST_F(FrameworkTest, HostReplyFillingTheBufferIsTerminated) {
  host.table().transact = FloodingTransact;
  ASSERT_TRUE(DLLSetRemoteFunctions(&host.table()));
  builder.remote("Master", 1);
  ASSERT_TRUE(Open());
  char buffer[16];
  memset(buffer, '#', sizeof buffer);
  EXPECT_TRUE(DevCommand(handle, "R X", buffer, 8));
  EXPECT_EQ(std::string(buffer), "XXXXXXX");
  EXPECT_EQ(std::string(buffer + 8, 8), "########");
}
