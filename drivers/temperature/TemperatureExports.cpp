// The exports only the temperature drivers have.
#include "DevTemp.h"
#include "DriverApi.h"
#include "DriverLibrary.h"

namespace {
// Runs `body` on the temperature device behind `handle`, holding the device
// for the call as every export does: a DevClose on another thread waits.
template <class Body>
BOOL OnTempDevice(DevHandle handle, Body body) {
  try {
    driverlib::DeviceCall call(handle);
    auto* device = dynamic_cast<DevTemp*>(call.Device());
    return device && body(device) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}
}  // namespace

extern "C" {
BOOL WINAPI DevSetTemp(DevHandle h, float kelvin) {
  return OnTempDevice(h, [&](DevTemp* d) { return d->SetTemp(kelvin); });
}

BOOL WINAPI DevGetLastSetTemp(DevHandle h, float* kelvin) {
  return OnTempDevice(h, [&](DevTemp* d) { return d->GetLastSetTemp(kelvin); });
}
}

// Exported under its C++ name; it changes nothing.
bool WINAPI DevSetDefaultTemp(DevTemp*, float) { return false; }
