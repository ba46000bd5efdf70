#include "LiveDevices.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "DevBase.h"

namespace driverlib {
namespace {

struct LiveDevice {
  int calls = 0;         // exports inside the device now
  bool retired = false;  // DevClose has begun: no new call gets it
  bool orphan = false;   // DevClose gave up waiting: the last call deletes it
};

std::mutex g_lock;
std::condition_variable g_callEnded;
std::map<const void*, LiveDevice> g_devices;

void closeAndDelete(DevBase* device) {
  try {
    device->Close();
  } catch (...) {
    // The port and the logs are released by the destructor all the same.
  }
  delete device;
}

}  // namespace

void RegisterDevice(DevBase* device) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_devices[device] = LiveDevice{};
}

void UnregisterDevice(DevBase* device) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_devices.erase(device);
}

bool IsLiveDevice(const void* handle) {
  if (!handle) return false;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_devices.find(handle);
  return it != g_devices.end() && !it->second.retired;
}

DeviceCall::DeviceCall(const void* handle) {
  if (!handle) return;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_devices.find(handle);
  if (it == g_devices.end() || it->second.retired) return;
  ++it->second.calls;
  // The key is the device object itself (registered as DevBase*).
  m_device = static_cast<DevBase*>(const_cast<void*>(handle));
}

DeviceCall::~DeviceCall() {
  if (!m_device) return;
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_devices.find(m_device);
    if (it == g_devices.end()) return;
    --it->second.calls;
    if (it->second.calls == 0 && it->second.orphan) {
      g_devices.erase(it);
      last = true;
    }
  }
  g_callEnded.notify_all();
  if (last) closeAndDelete(m_device);
}

bool CloseDevice(const void* handle, DWORD waitMs) {
  if (!handle) return false;
  std::unique_lock<std::mutex> lock(g_lock);
  auto it = g_devices.find(handle);
  if (it == g_devices.end() || it->second.retired) return false;
  it->second.retired = true;
  bool idle = g_callEnded.wait_for(lock, std::chrono::milliseconds(waitMs),
                                   [&] { return g_devices.at(handle).calls == 0; });
  if (!idle) {
    // Still in use (a call on this very thread, or one held up by its
    // instrument): the last call ends the device.
    g_devices.at(handle).orphan = true;
    return true;
  }
  g_devices.erase(handle);
  lock.unlock();
  closeAndDelete(static_cast<DevBase*>(const_cast<void*>(handle)));
  return true;
}

}  // namespace driverlib
