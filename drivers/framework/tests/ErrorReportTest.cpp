// Error reports, the communication log and the error file, byte for byte
// with a fixed clock; message boxes by the message flag and bit 31.
#include <fstream>
#include <thread>

#include "DevLog.h"
#include "FrameworkFixture.h"
#include "ResultCodes.h"
#include "testing/MessageBoxWatcher.h"
#include "testing/UiDriver.h"

using namespace fwtest;

// Checks where an error ends up once a device reports it: in the queue read by DevGetError, in the
// log and error file, and in a message box. Most tests open a TestDevice through the fixture and
// provoke errors with ReportError directly or with a command the instrument has no reply for. The
// fixed clock makes file contents comparable as text, and files are read back after the writing
// call has returned. The last test turns to the log's size and checks that only a start of
// communication may empty it.
TEST_F(FrameworkTest, LogAndErrorFileLinesAreExact) {
  instrument->On("R ZC", "ZC 1234");
  builder.log().linkText("COM1 9600");
  host.errorSource = "Rheometer";
  host.errorText = "No answer";
  host.processorMHz = 2400;
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  d->SetModuleText(1, "V2.05");
  char reply[32];
  ASSERT_TRUE(d->Communicate("R ZC", reply, sizeof reply, "GetZC", 0));
  // No reply is scripted for "R NONE", so the call fails after three attempts. The log below shows
  // a line for each attempt but only one error report.
  ASSERT_FALSE(d->Communicate("R NONE", reply, sizeof reply, "GetNone", 0));
  const char* event = "Sample loaded";
  // The length includes the terminating NUL: "Sample loaded" has 13 characters, so 14 are passed.
  DevSetValue(handle, 17, const_cast<char*>(event), 14);
  DevClose(handle);
  // Cleared so that TearDown does not close the device a second time.
  handle = nullptr;

  std::string log = ReadFile(driverlib::LogPath());
  // The log writes the fixed date, 4 March 2026, month first as 03-04-2026, while the error file
  // below writes it day first as 04.03.2026.
  const std::string header =
      Crlf("\n\n*****   Log opened at 03-04-2026  -  05:06:07.089   *****\n\nMachine: ");
  ASSERT_EQ(log.substr(0, header.size()), header);
  // The machine details vary between computers, so this middle part is searched for fixed pieces,
  // while the start and end of the log are compared exactly.
  EXPECT_NE(log.find("Processor"), std::string::npos);
  EXPECT_NE(log.find(" @ 2400MHz - Physical Memory: "), std::string::npos);
  EXPECT_NE(log.find("Driver: Framework Test Device V101 ("), std::string::npos);
  EXPECT_NE(log.find(Crlf("\nCommunication: COM1 9600\nFlags: 08000000\n\n")), std::string::npos);

  // The time columns read 0.000 because the fixture's tick source returns the same value on each
  // call.
  const std::string body = Crlf(
      "05:06:07.089 --- GetZC                              \tSend: R ZC                     "
      "          \tReceive: ZC 1234                            \t0.000\t0.000\t0.000\n"
      "05:06:07.089 --- GetNone                            \tSend: R NONE                   "
      "          \tReceive:                          * 0 *     \t0.000\t0.000\t0.000\n"
      "05:06:07.089 --- GetNone                            \tSend: R NONE                   "
      "          \tReceive:                          * 0 *     \t0.000\t0.000\t0.000\n"
      "05:06:07.089 --- GetNone                            \tSend: R NONE                   "
      "          \tReceive:                          * 0 *     \t0.000\t0.000\t0.000\n"
      "05:06:07.089 --- *****   Zolan Error Code is '48010021'   Fatal / Rheometer / No answer   "
      "*****\n"
      "05:06:07.089 --- *****   Event: Sample loaded   *****\n"
      "\n*****   Log closed at 03-04-2026  -  05:06:07.089   *****\n\n");
  // Guards the unsigned subtraction below, which would wrap round if the log were shorter than the
  // expected ending.
  ASSERT_GE(log.size(), body.size());
  EXPECT_EQ(log.substr(log.size() - body.size()), body);

  EXPECT_EQ(ReadFile(driverlib::ErrorPath()), Crlf("04.03.2026 / 05:06:07.089 --- V1:V2.05 \tError "
                                                   "48010021: Fatal / Rheometer / No answer\n"));
}

// Each DevGetError removes the oldest code and returns it, and an empty queue returns 0. When the
// queue is full, a new code displaces the oldest one.
TEST_F(FrameworkTest, ErrorCodesQueueInOrderAndStayBounded) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  EXPECT_EQ(DevGetError(handle), 0u);
  d->ReportError(0x28018000, "A", "", "One");
  d->ReportError(0xA8010022, "B", "", "Two");
  d->ReportError(0x10010003, "C", "", nullptr);
  EXPECT_EQ(DevGetError(handle), 0x28018000u);
  EXPECT_EQ(DevGetError(handle), 0xA8010022u);
  EXPECT_EQ(DevGetError(handle), 0x10010003u);
  EXPECT_EQ(DevGetError(handle), 0u);
  EXPECT_EQ(d->LastOperation(), "Communicate");
  EXPECT_EQ(d->GetErrorNumber(), 3);

  // The low bits carry the report's index. With ten reports over the limit, indices 0 to 9 are
  // dropped and the first code left is 0x20010000 | 10, which is 0x2001000A.
  for (uint32_t i = 0; i < kErrorQueueLimit + 10; ++i)
    d->ReportError(0x20010000 | i, "", "", "Flood");
  EXPECT_EQ(DevGetError(handle), 0x2001000Au);  // the oldest ten made room
}

// Four reports, of which only the third may show a box: the first has bit 31 set, the second comes
// with the message flag off, and the last follows DevShutdown. Suppressing a box does not keep the
// code out of the queue.
TEST_F(FrameworkTest, MessageBoxesFollowFlagBit31AndShutdown) {
  testing_ui::MessageBoxWatcher watcher;
  TestDevice* d = Open(true);
  ASSERT_TRUE(d);
  d->ReportError(0xA8010022, "X", "", "NoBox");  // bit 31
  int16_t off = 0;
  DevSetValue(handle, 15, &off, 2);
  d->ReportError(0x28018000, "X", "", "FlagOff");
  int16_t on = 1;
  DevSetValue(handle, 15, &on, 2);
  d->ReportError(0x28018000, "W RI", "", "Shown");
  // The box must have appeared before the shutdown, which would otherwise compete with it.
  ASSERT_TRUE(watcher.waitFor(1));
  DevShutdown(handle);
  d->ReportError(0x48010021, "X", "", "AfterShutdown");
  // A box that should not come cannot be waited for, so this gives an unwanted one time to show
  // up.
  Sleep(300);
  auto seen = watcher.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Rheo 1  *** Host Message ***");
  // The command and the code come from the ReportError call, but its last argument, "Shown", does
  // not appear in the box.
  EXPECT_EQ(seen[0].text,
            "Cmd:\tW RI\nCode:\t28018000\nClass:\tError\nSource:\tHost\nText:\tTest error");
  EXPECT_EQ(DevGetError(handle), 0xA8010022u);  // all four were queued
}

TEST_F(FrameworkTest, ErrorBoxWaitsUntilTheTransactionMutexIsFree) {
  TestDevice* d = Open(true);
  ASSERT_TRUE(d);
  // Communicate does not return while its error box is open, so it runs on a second thread and
  // leaves this one free to find and close the box.
  std::thread worker([&] {
    char reply[16];
    d->Communicate("R SILENT", reply, sizeof reply, "Silent", 0);
  });
  HWND box = testing_ui::findWindow("Rheo 1  *** Host Message ***", "", 10000);
  ASSERT_TRUE(box);
  // While the box is up, another process's driver can still talk.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, "TvlCommunic");
  ASSERT_TRUE(mutex);
  // A mutex belongs to a thread, so this thread stands in for another process: if the worker still
  // held it, the wait would time out after 500 ms.
  EXPECT_EQ(WaitForSingleObject(mutex, 500), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  // Pressing OK lets Communicate return; without it the join would not end.
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  worker.join();
}

// Returns -1 when the file's attributes cannot be read, so a missing file differs from an empty
// one.
int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Returns fewer bytes than asked for when the file is shorter, and none when it cannot be opened.
std::string FirstBytes(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// A log is emptied only when a device starts its communication and the log is
// past the limit then; whatever a running device writes is kept, however long.
TEST_F(FrameworkTest, LogIsEmptiedOnlyAtAStartOfCommunicationPastTheLimit) {
  builder.log();
  const std::string path = driverlib::LogPath();
  const std::string opened = Crlf("\n\n*****   Log opened at");
  // A log of exactly the limit is not yet past it and must be kept. The second size starts 2402
  // bytes lower, so the running device itself carries the log across the limit.
  for (int64_t before : {devlog::kLogLimit, devlog::kLogLimit - 2402}) {
    SCOPED_TRACE(before);
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << std::string(static_cast<size_t>(before), 'x');
    }
    ASSERT_TRUE(Open());
    int64_t size = FileSize(path);
    ASSERT_GT(size, before);  // kept, the header appended
    // The running device logs on past the limit: every line is appended.
    float seconds = 0.0f;
    // Runs until the log is more than 2000 bytes past the limit. From the lower start that is over
    // 4402 bytes of growth, header included; the cap of 1000 lines keeps the loop finite.
    for (int line = 0; size <= devlog::kLogLimit + 2000; ++line) {
      ASSERT_LT(line, 1000);
      ASSERT_TRUE(DevGetTime(handle, &seconds));
      int64_t now = FileSize(path);
      // Each call must make the file grow, which rules out both a dropped line and an emptying in
      // mid-run.
      ASSERT_GT(now, size) << "line " << line;
      size = now;
    }
    // The leading filler is still there, so the growth came from appending and the front was not
    // cut off.
    EXPECT_EQ(FirstBytes(path, 64), std::string(64, 'x'));
    ASSERT_TRUE(DevClose(handle));
    handle = nullptr;
    EXPECT_EQ(FirstBytes(path, 64), std::string(64, 'x'));
    // The next start finds it past the limit and empties it.
    ASSERT_TRUE(Open());
    // The filler is gone and little more than the new header remains.
    EXPECT_LT(FileSize(path), 4096);
    EXPECT_EQ(FirstBytes(path, opened.size()), opened);
    ASSERT_TRUE(DevClose(handle));
    handle = nullptr;
  }
}
