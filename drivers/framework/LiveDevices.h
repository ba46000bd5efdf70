// The live device objects of a driver library. A device handle from the host
// is checked against this list before use, and every export holds the
// device for the length of its call (DeviceCall), so a DevClose on another
// thread cannot delete it under the call: DevClose retires the device (no new
// call gets it) and waits for the calls in flight before deleting it.
#pragma once

#include <windows.h>

class DevBase;

namespace driverlib {

// How long DevClose waits for calls in flight to end. A call that outlasts
// it (a device waiting on its instrument) closes and deletes the device
// itself as it ends.
constexpr DWORD kCloseWaitMs = 5000;

void RegisterDevice(DevBase* device);
// Takes the device out of the list without waiting (DevOpen's failure path).
void UnregisterDevice(DevBase* device);
bool IsLiveDevice(const void* handle);

// Holds the live device behind a handle for one scope; null for a handle
// that is not (or no longer) live.
class DeviceCall {
 public:
  explicit DeviceCall(const void* handle);
  ~DeviceCall();
  DeviceCall(const DeviceCall&) = delete;
  DeviceCall& operator=(const DeviceCall&) = delete;
  DevBase* Device() const { return m_device; }
  explicit operator bool() const { return m_device != nullptr; }

 private:
  DevBase* m_device = nullptr;
};

// Closes and deletes a live device once no call holds it any more, waiting
// up to `waitMs` for the calls in flight (see kCloseWaitMs). False for a
// handle that is not live (closed already, or never opened here).
bool CloseDevice(const void* handle, DWORD waitMs = kCloseWaitMs);

}  // namespace driverlib
