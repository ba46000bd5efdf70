/*
 * Opens both ends of a serial pair with the same line settings and sends a short text each way.
 * The reads are bounded by timeouts, so bytes that do not arrive end in a failed comparison
 * instead of a hanging test.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "testing/SerialPairs.h"

namespace {

HANDLE openPort(const std::string& device, DWORD baud) {
  // Share mode 0 opens the port exclusively, as serial devices require; without the overlapped
  // flag, reads and writes block until done or timed out.
  HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Starts from the port's current state, so the fields not set below keep their values.
  GetCommState(h, &dcb);
  dcb.BaudRate = baud;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = TRUE;
  if (!SetCommState(h, &dcb)) {
    ADD_FAILURE() << "SetCommState " << device << " error " << GetLastError();
  }
  COMMTIMEOUTS to{};
  // A read ends once 50 ms pass after a byte without another, or after 2000 ms in all. Five bytes
  // thus come back without the 64-byte buffer being full, and silence gives a successful read of 0
  // bytes.
  to.ReadIntervalTimeout = 50;
  to.ReadTotalTimeoutConstant = 2000;
  SetCommTimeouts(h, &to);
  return h;
}

}  // namespace

TEST(SerialPair, BytesWrittenToOneEndArriveAtThePartner) {
  auto pair = testing::serialPair(0);
  HANDLE a = openPort(pair.deviceA(), 9600);
  ASSERT_NE(a, INVALID_HANDLE_VALUE) << pair.deviceA() << " error " << GetLastError();
  HANDLE b = openPort(pair.deviceB(), 9600);
  ASSERT_NE(b, INVALID_HANDLE_VALUE) << pair.deviceB() << " error " << GetLastError();

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(a, &dcb));
  // A pseudo-terminal keeps the baud rate but ignores character size and parity, so only the
  // rate can be read back here.
  EXPECT_EQ(dcb.BaudRate, 9600u);

  // Drops bytes left from earlier use, which would otherwise stand in front of the command.
  PurgeComm(b, PURGE_RXCLEAR);
  const char cmd[] = "R V1\r";
  DWORD written = 0;
  // Five bytes leave out the terminating null; sizeof cmd would be 6.
  ASSERT_TRUE(WriteFile(a, cmd, 5, &written, nullptr));
  EXPECT_EQ(written, 5u);

  // One read may bring just a part, such as "R V", so parts are joined until five bytes are there;
  // a failed or empty read ends the loop.
  std::string got;
  char buf[64];
  DWORD n = 0;
  while (got.size() < 5 && ReadFile(b, buf, sizeof buf, &n, nullptr) && n > 0) got.append(buf, n);
  EXPECT_EQ(got, "R V1\r");

  // And back the other way.
  ASSERT_TRUE(WriteFile(b, "OK\r\n", 4, &written, nullptr));
  got.clear();
  while (got.size() < 4 && ReadFile(a, buf, sizeof buf, &n, nullptr) && n > 0) got.append(buf, n);
  EXPECT_EQ(got, "OK\r\n");

  CloseHandle(a);
  CloseHandle(b);
}
