// Identity of the test build of the framework.
#include "DriverLibrary.h"
#include "TestDevice.h"

namespace {
// A null channel pointer selects the constructor without a channel, so channel 0 stays distinct
// from no channel at all; the caller owns the raw pointer.
DevBase* CreateTestDevice(DeviceDescriptor* descriptor, const uint16_t* channel) {
  return channel ? new TestDevice(descriptor, *channel) : new TestDevice(descriptor);
}
}  // namespace

const DriverIdentity& DriverBuild() {
  static const DriverIdentity identity{"Fwtest", "Framework Test Device", 1, "101", 0x1000,
                                       0,        CreateTestDevice};
  return identity;
}
