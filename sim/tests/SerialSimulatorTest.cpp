// The simulator framework over a real virtual port pair: the test writes
// commands on one end, the scripted instrument answers on the other.
#include <gtest/gtest.h>

#include <string>

#include "sim/SerialSimulator.h"
#include "testing/SerialPairs.h"

namespace {

// Both tests open this pair with exclusive handles, so each must close its ports before the next
// one starts.
constexpr int kPair = 0;

class Port {
 public:
  explicit Port(const std::string& device) {
    m_handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    // MAXDWORD with the total timeouts left at zero makes ReadFile return at once with whatever is
    // queued, so read() does its own timing.
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    if (m_handle != INVALID_HANDLE_VALUE) SetCommTimeouts(m_handle, &t);
  }
  ~Port() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }
  void send(const std::string& s) {
    DWORD written = 0;
    WriteFile(m_handle, s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
  }
  // Collects bytes until `quietMs` pass without one (bounded by `limitMs`).
  std::string read(DWORD quietMs, DWORD limitMs = 3000) {
    std::string out;
    DWORD start = GetTickCount(), last = start;
    // Each received chunk restarts the quiet period, so quietMs must exceed the gap between bytes:
    // 200 ms against 30 ms in the slow case. Unsigned subtraction stays right when the tick count
    // wraps.
    while (GetTickCount() - last < quietMs && GetTickCount() - start < limitMs) {
      char b[64];
      DWORD n = 0;
      if (ReadFile(m_handle, b, sizeof b, &n, nullptr) && n) {
        out.append(b, n);
        last = GetTickCount();
      } else {
        Sleep(1);
      }
    }
    return out;
  }

 private:
  HANDLE m_handle = INVALID_HANDLE_VALUE;
};

struct FaultCase {
  sim::Fault fault;
  std::string expected;
};

TEST(SerialSimulator, AnswersScriptAndInjectsEachFault) {
  auto pair = testing::serialPair(kPair);
  sim::ScriptedInstrument instrument(pair.deviceB(), "\r\n");
  instrument.On("R ZC", "ZC 1234");
  instrument.SetErrorReply("E07");
  ASSERT_TRUE(instrument.Start());
  Port host(pair.deviceA());
  ASSERT_TRUE(host.ok());

  // "ZC 1234" has 7 characters, so CutReply keeps (7 + 1) / 2 = 4 of them and sends no line end.
  const FaultCase cases[] = {
      {sim::Fault::None, "ZC 1234\r\n"},
      {sim::Fault::Silence, ""},
      {sim::Fault::ErrorReply, "E07\r\n"},
      {sim::Fault::Garbage, std::string("\x01\xFE#?garbage", 11)},
      {sim::Fault::CutReply, "ZC 1"},
      {sim::Fault::SlowBytes, "ZC 1234\r\n"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    // A count of 1 is used up by the next command, so no fault carries over into the following
    // case.
    instrument.InjectFault(c.fault, 1);
    instrument.SetByteDelay(30);
    DWORD start = GetTickCount();
    host.send("R ZC\r");
    EXPECT_EQ(host.read(200), c.expected);
    // The 9 bytes go out with a 30 ms pause after each, so 8 pauses, 240 ms, pass before the last
    // one is sent.
    if (c.fault == sim::Fault::SlowBytes) EXPECT_GE(GetTickCount() - start, 8u * 30u);
  }
  // The fault was for one command only.
  host.send("R ZC\r");
  EXPECT_EQ(host.read(200), "ZC 1234\r\n");

  auto exchanges = instrument.Exchanges();
  // Six cases plus the plain command after them.
  ASSERT_EQ(exchanges.size(), 7u);
  EXPECT_EQ(exchanges[0].command, "R ZC");
  EXPECT_GT(exchanges[0].replyEnd, exchanges[0].commandStart);
  EXPECT_EQ(exchanges[1].replyEnd, 0);  // silence
}

TEST(SerialSimulator, UnknownCommandsUseTheDefaultReply) {
  auto pair = testing::serialPair(kPair);
  sim::ScriptedInstrument instrument(pair.deviceB());
  ASSERT_TRUE(instrument.Start());
  Port host(pair.deviceA());
  host.send("X\r");
  // Without a default reply the command stays unanswered, yet it is logged and counts towards the
  // three awaited below.
  EXPECT_EQ(host.read(200), "");
  instrument.SetDefaultReply(std::string("?"));
  host.send("X\r");
  EXPECT_EQ(host.read(200), "?\r");
  // Echo takes precedence over the table and the default reply.
  instrument.SetEcho(true);
  host.send("W RI 5\r");
  EXPECT_EQ(host.read(200), "W RI 5\r");
  EXPECT_TRUE(instrument.WaitForCommands(3, 1000));
}

}  // namespace
