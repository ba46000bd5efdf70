// Opening, handles, values, flags and the lifecycle of a device object.
#include <cstring>

#include "FrameworkFixture.h"
#include "ResultCodes.h"
#include "SharedLogStarts.h"
#include "testing/MessageBoxWatcher.h"

using namespace fwtest;

TEST_F(FrameworkTest, OpenVariantsAndTheirLinks) {
  // Class 1253: an object without communication; Open is never called.
  builder.classId(1253).comPort(99);
  // Port 99 need not exist, since this class opens no port. State bit 0x100, which marks an open
  // link, therefore stays clear.
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  EXPECT_EQ(DevGetState(handle) & 0x100, 0u);
  DevClose(handle);

  // Edit-only remote: no channel is asked of the host.
  builder.classId(1).remote("M");
  descriptor = builder.build();
  handle = DevOpen(descriptor.get(), 1);
  ASSERT_TRUE(handle);
  EXPECT_EQ(host.count(1), 0u);
  DevClose(handle);

  // The host refuses the channel: nothing is created.
  host.openChannelAnswer = 0;
  descriptor = builder.build();
  EXPECT_EQ(DevOpen(descriptor.get(), 0), nullptr);
  // The refused request is counted too; the count must still be 1 at the end of the test.
  EXPECT_EQ(host.count(1), 1u);

  // Remote with port 100 or more: local object without channel.
  builder.remote("M", 100);
  // The host would still refuse a channel here, so this open succeeds only because none is
  // requested. The lack of one shows at the first Communicate.
  d = Open();
  ASSERT_TRUE(d);
  char reply[16];
  EXPECT_FALSE(d->Communicate("R X", reply, sizeof reply, "X", 0));
  EXPECT_EQ(DevGetError(handle), code::kNoRemoteChannel);
  EXPECT_EQ(host.count(1), 1u);
}

TEST_F(FrameworkTest, UnknownHandlesFailAndTouchNothing) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  // A readable, aligned block that is not null and not in the device list: the exports must refuse
  // it by the list, not by a null check. The zeros make any write into it visible in the
  // comparison below.
  alignas(8) char notADevice[256] = {};
  DevHandle bogus = notADevice;
  EXPECT_FALSE(DevInit(bogus, 0));
  EXPECT_EQ(DevGetState(bogus), 0u);
  EXPECT_FALSE(DevClose(bogus));
  EXPECT_FALSE(DevCommand(bogus, "R X", nullptr, 0));
  EXPECT_FALSE(DevInit(nullptr, 0));
  EXPECT_EQ(std::string(notADevice, 256), std::string(256, '\0'));

  // The old value is kept to show that a handle stops being live once DevClose has succeeded.
  // DevIncrRefCount then gives 0, where a fresh device gives 1.
  DevHandle closed = handle;
  EXPECT_TRUE(DevClose(handle));
  handle = nullptr;
  EXPECT_FALSE(DevInit(closed, 0));
  EXPECT_EQ(DevIncrRefCount(closed), 0);
}

TEST_F(FrameworkTest, LifecycleBitsAndClose) {
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  EXPECT_EQ(DevGetState(handle), 0x100u);
  EXPECT_TRUE(DevInit(handle, 0));
  // 0x300 is the open bit 0x100 plus 0x200, which DevInit sets and DevExit takes away again while
  // the link stays open.
  EXPECT_EQ(DevGetState(handle), 0x300u);
  EXPECT_TRUE(DevExit(handle));
  EXPECT_EQ(DevGetState(handle), 0x100u);
  ComStateRecord com{};
  EXPECT_TRUE(DevGetComState(handle, &com));
  EXPECT_EQ(com.inputCount, 0);
  EXPECT_TRUE(DevShutdown(handle));
  EXPECT_TRUE(DevGetState(handle) & 0x80000000);
  // Close on the object ends the link but does not delete the device, so the handle can still be
  // asked for its state; DevClose would retire it.
  EXPECT_TRUE(d->Close());
  EXPECT_EQ(DevGetState(handle) & 0x100, 0u);
  EXPECT_TRUE(d->Close());  // twice: nothing left to close
}

TEST_F(FrameworkTest, ValuesFlagsAndInformation) {
  builder.name("Viscometer").log();
  TestDevice* d = Open();
  ASSERT_TRUE(d);
  EXPECT_EQ(DevGetFlags(handle, 2), 0x5C3u);
  EXPECT_EQ(DevGetFlags(handle, 4), 0xFBu);
  EXPECT_EQ(DevGetFlags(handle, 7), kOptionCommunicationLog);
  EXPECT_EQ(DevGetFlags(handle, 5), 0u);
  EXPECT_EQ(DevGetCategory(handle), 0x1000);

  int16_t flag = 7;
  // The size must fit the value: 4 bytes for this 16-bit flag are refused, 2 are accepted.
  EXPECT_FALSE(DevSetValue(handle, 15, &flag, 4));
  EXPECT_TRUE(DevSetValue(handle, 15, &flag, 2));
  int16_t back = 0;
  EXPECT_TRUE(DevGetValue(handle, 15, &back, 2));
  EXPECT_EQ(back, 7);
  EXPECT_FALSE(DevGetValue(handle, 99, &back, 2));

  // "Viscometer" has 10 letters and needs 11 bytes with its terminator. The '#' fill shows that a
  // refused read leaves the buffer alone.
  char name[11];
  memset(name, '#', sizeof name);
  EXPECT_FALSE(DevGetValue(handle, 32, name, 10));  // one byte short
  EXPECT_EQ(name[0], '#');
  EXPECT_TRUE(DevGetValue(handle, 32, name, 11));
  EXPECT_STREQ(name, "Viscometer");

  d->SetModuleText(1, "V2.05");
  d->SetModuleNumber(2, 17);
  d->SetModuleText(0, "never listed");
  // Value 18 appends to the text already in the buffer, with '|' between entries, so the buffer
  // must hold a terminated string before the call. Module 0 is set above but does not appear.
  char info[200] = "Head";
  EXPECT_TRUE(DevGetValue(handle, 18, info, sizeof info));
  EXPECT_STREQ(info, "Head|Driver version:101|Firmware version 1:V2.05|Firmware version 2:17");
  // The version line takes 18 characters and a terminator, 19 of the 20 bytes; the next line no
  // longer fits and is dropped whole.
  char tiny[20] = "";
  EXPECT_TRUE(DevGetValue(handle, 18, tiny, sizeof tiny));  // lines that do not fit are left out
  EXPECT_STREQ(tiny, "Driver version:101");

  // The buffer works both ways: it carries a decimal number in and the result out as decimal text.
  // The 5 is accepted and the 6 is refused.
  char number[12] = "5";
  EXPECT_TRUE(DevGetValue(handle, 42, number, sizeof number));
  EXPECT_STREQ(number, "570425605");  // 0x22000105
  strcpy(number, "6");
  EXPECT_FALSE(DevGetValue(handle, 42, number, sizeof number));

  char symbolic[300];
  EXPECT_TRUE(DevGetSymbolicName(handle, symbolic));
  EXPECT_STREQ(symbolic, "Viscometer");

  EXPECT_EQ(DevReset(handle), 0u);
  EXPECT_EQ(d->LastOperation(), "Reset");
  // The result is false, yet the operation has reached the device, as LastOperation shows.
  EXPECT_FALSE(DevExecuteQRN(handle));
  EXPECT_EQ(d->LastOperation(), "ExecuteQRN");
}

TEST_F(FrameworkTest, LongSymbolicNameIsCutToTheDocumentedMaximum) {
  builder.name(std::string(400, 'n'));
  ASSERT_TRUE(Open());
  // The 16 spare bytes keep a write past the maximum inside the buffer, where the '#' check finds
  // it. The terminator belongs at index kSymbolicNameMax - 1, so the byte after it must be
  // untouched.
  std::string buffer(kSymbolicNameMax + 16, '#');
  EXPECT_TRUE(DevGetSymbolicName(handle, buffer.data()));
  EXPECT_EQ(strlen(buffer.c_str()), kSymbolicNameMax - 1);
  EXPECT_EQ(buffer[kSymbolicNameMax], '#');
}

TEST_F(FrameworkTest, SupervisorWindowAndReferenceCount) {
  // Set up before the device is opened, so that it is already watching when the box appears.
  testing_ui::MessageBoxWatcher watcher;
  ASSERT_TRUE(Open());
  // Invented window handles; the calls are judged by their results alone. With 3 registered,
  // another window is refused under 4 and accepted under 3.
  HWND a = reinterpret_cast<HWND>(0x100), b = reinterpret_cast<HWND>(0x200);
  EXPECT_TRUE(DevSetSVInfoWindow(handle, a, 3));
  EXPECT_FALSE(DevSetSVInfoWindow(handle, b, 4));
  EXPECT_TRUE(DevSetSVInfoWindow(handle, b, 3));
  EXPECT_TRUE(DevSetSVInfoWindow(handle, nullptr, 0));

  EXPECT_EQ(DevIncrRefCount(handle), 1);
  EXPECT_EQ(DevDecrRefCount(handle), 0);
  // The count starts at 0 and is not held there: one decrement too many gives -1. The device still
  // closes, and the fault is told in a box captioned with its name.
  EXPECT_EQ(DevDecrRefCount(handle), -1);
  EXPECT_TRUE(DevClose(handle));
  handle = nullptr;
  ASSERT_TRUE(watcher.waitFor(1));
  EXPECT_EQ(watcher.seen()[0].text, "Reference count is negative!");
  EXPECT_EQ(watcher.seen()[0].caption, "Rheo 1");
}

TEST_F(FrameworkTest, PortThatCannotOpenFailsTheOpenAndIsLogged) {
  builder.comPort(120).log();
  EXPECT_EQ(Open(), nullptr);
  // The log is read after the failed open, so the reason must outlive the device. Only the fixed
  // start of the message is compared.
  std::string log = ReadFile(driverlib::LogPath());
  EXPECT_NE(log.find("*** Unable to initialize communication port ("), std::string::npos) << log;
}

TEST_F(FrameworkTest, InvalidLinkKindIsRefused) {
  testing_ui::MessageBoxWatcher watcher;
  builder.linkKind(9);
  EXPECT_EQ(Open(), nullptr);
  ASSERT_TRUE(watcher.waitFor(1));
  EXPECT_EQ(watcher.seen()[0].text, "Invalid LIF on StartCommunic()");
  EXPECT_EQ(watcher.seen()[0].caption, "Internal error");
}

TEST(SerialPort, FlowLimitsFollowTheInputQueue) {
  // All divisions are whole-number: 4096 / 10 + (4096 / 100) * (4096 / 1000) = 409 + 40 * 4 = 569,
  // and 4096 - 36864 / 10 = 4096 - 3686 = 410.
  EXPECT_EQ(SerialPort::XonLimit(4096), 569u);
  EXPECT_EQ(SerialPort::XoffLimit(4096), 410u);
}

TEST(SerialPort, LineParametersReachThePort) {
  auto pair = testing::serialPair(kPair);
  SerialPort port;
  // Open counts ports from 0, the pair by COM number, hence the - 1.
  ASSERT_TRUE(port.Open(pair.portA - 1));
  EXPECT_FALSE(SerialPort().SetLineParameters(9600, 8, 1, 'E', 0, "x"));  // no port
  ASSERT_TRUE(port.SetLineParameters(19200, 7, 2, 'E', kFlowRtsCts | kFlowDtrDsr, "Test"));
  EXPECT_EQ(port.HandshakeFlags(), kFlowRtsCts | kFlowDtrDsr);
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Asks the system rather than the object, so the test sees what SetCommState really stored after
  // both the line and the handshake step.
  ASSERT_TRUE(GetCommState(port.Handle(), &dcb));
  EXPECT_EQ(dcb.BaudRate, 19200u);
  // A pseudo-terminal keeps no parity and no DSR flow; what it keeps is checked.
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_TRUE(dcb.fOutxCtsFlow);
  EXPECT_FALSE(dcb.fOutX);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.Purge(SerialPort::kReceive));
}

// Devices of one driver share its log: a start empties it while the other
// device writes from several threads.
TEST_F(FrameworkTest, StartEmptiesASharedLogThatAnotherDeviceWrites) {
  builder.log();
  ASSERT_TRUE(Open());
  auto second = testing_devices::DescriptorBuilder().name("Rheo 2").linkKind(2).log().build();
  SharedLogStarts run = RunSharedLogStarts(
      driverlib::LogPath(), 1000, 30000,
      [this] {
        // The time itself is not used; the call is made for the line it adds to the log.
        float seconds;
        DevGetTime(handle, &seconds);
      },
      [&] {
        // One start is an open and a close of the second device, both of which must succeed; its
        // descriptor is reused for each.
        DevHandle other = DevOpen(second.get(), 0);
        return other && DevClose(other);
      });
  // Checked first, since the count of bad starts means nothing when the run itself failed.
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.bad, 0) << "starts of " << run.starts
                        << " that left the log past the limit or with NUL bytes; the first at "
                        << run.first;
}
