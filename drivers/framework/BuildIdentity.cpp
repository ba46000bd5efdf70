// Identity of each driver build (chosen by the build's model definition).
//
// While an instrument layer is absent the build makes the basic device. With
// the rheometer layer (KANDOR_RHEOMETER_LAYER) the three rheometer builds make
// their model class through CreateRheometerDevice; with the temperature layer
// (KANDOR_TEMPERATURE_LAYER) the two temperature builds make their device through
// CreateTemperatureDevice.
#include "BasicDevice.h"
#include "DriverLibrary.h"

namespace {

[[maybe_unused]] DevBase* CreateBasicDevice(DeviceDescriptor* descriptor, const uint16_t* channel) {
  if (channel) return new BasicDevice(descriptor, *channel);
  return new BasicDevice(descriptor);
}

}  // namespace

#if defined(KANDOR_RHEOMETER_LAYER)
DevBase* CreateRheometerDevice(DeviceDescriptor* descriptor, const uint16_t* channel);
#define KANDOR_RHEOMETER_FACTORY CreateRheometerDevice
#else
#define KANDOR_RHEOMETER_FACTORY CreateBasicDevice
#endif

#if defined(KANDOR_TEMPERATURE_LAYER)
DevBase* CreateTemperatureDevice(DeviceDescriptor* descriptor, const uint16_t* channel);
#define KANDOR_TEMPERATURE_FACTORY CreateTemperatureDevice
#else
#define KANDOR_TEMPERATURE_FACTORY CreateBasicDevice
#endif

const DriverIdentity& DriverBuild() {
#if defined(KANDOR_MODEL_MV61)
  static const DriverIdentity identity{"Mv61", "Strakon Mv60 1Ncm",     1, "109", 0x1000,
                                       0,      KANDOR_RHEOMETER_FACTORY};
#elif defined(KANDOR_MODEL_MV65)
  static const DriverIdentity identity{"Mv65", "Strakon Mv60 5Ncm",     1, "108", 0x1000,
                                       0,      KANDOR_RHEOMETER_FACTORY};
#elif defined(KANDOR_MODEL_MV30)
  static const DriverIdentity identity{"Mv30", "Strakon Mv30",          1, "105", 0x1000,
                                       -1,     KANDOR_RHEOMETER_FACTORY};
#elif defined(KANDOR_DRIVER_CALVEX)
  static const DriverIdentity identity{
      "Calvex", "Calvex", 2, "100", 0, 0, KANDOR_TEMPERATURE_FACTORY};
#elif defined(KANDOR_DRIVER_ANALOG)
  static const DriverIdentity identity{
      "ANALOG", "ANALOG", 2, "100", 0, 0, KANDOR_TEMPERATURE_FACTORY};
#else
#error "no driver build chosen"
#endif
  return identity;
}
