// The one device class of this driver build.
#if defined(KANDOR_DRIVER_CALVEX)
#include "Calvex.h"
using TemperatureDevice = Calvex;
#elif defined(KANDOR_DRIVER_ANALOG)
#include "Analog.h"
using TemperatureDevice = ANALOG;
#else
#error "no temperature driver chosen"
#endif

// A null `channel` selects the one-argument constructor; otherwise the number is read through the
// pointer here. The caller receives an object made with new.
DevBase* CreateTemperatureDevice(DeviceDescriptor* descriptor, const uint16_t* channel) {
  if (channel) return new TemperatureDevice(descriptor, *channel);
  return new TemperatureDevice(descriptor);
}
