// Identity of each driver build (chosen by the build's model definition).
//
// The three rheometer builds make their model class through
// CreateRheometerDevice (drivers/rheometer/ModelFactory.cpp); the two
// temperature builds make their device through CreateTemperatureDevice
// (drivers/temperature/DeviceFactory.cpp).
#include "DriverLibrary.h"

#if defined(KANDOR_MODEL_MV61) || defined(KANDOR_MODEL_MV65) || defined(KANDOR_MODEL_MV30)
DevBase* CreateRheometerDevice(DeviceDescriptor* descriptor, const uint16_t* channel);
#endif

#if defined(KANDOR_DRIVER_CALVEX) || defined(KANDOR_DRIVER_ANALOG)
DevBase* CreateTemperatureDevice(DeviceDescriptor* descriptor, const uint16_t* channel);
#endif

const DriverIdentity& DriverBuild() {
#if defined(KANDOR_MODEL_MV61)
  static const DriverIdentity identity{"Mv61", "Strakon Mv60 1Ncm",  1, "109", 0x1000,
                                       0,      CreateRheometerDevice};
#elif defined(KANDOR_MODEL_MV65)
  static const DriverIdentity identity{"Mv65", "Strakon Mv60 5Ncm",  1, "108", 0x1000,
                                       0,      CreateRheometerDevice};
#elif defined(KANDOR_MODEL_MV30)
  static const DriverIdentity identity{"Mv30", "Strakon Mv30",       1, "105", 0x1000,
                                       -1,     CreateRheometerDevice};
#elif defined(KANDOR_DRIVER_CALVEX)
  static const DriverIdentity identity{"Calvex", "Calvex", 2, "100", 0, 0, CreateTemperatureDevice};
#elif defined(KANDOR_DRIVER_ANALOG)
  static const DriverIdentity identity{"ANALOG", "ANALOG", 2, "100", 0, 0, CreateTemperatureDevice};
#else
#error "no driver build chosen"
#endif
  return identity;
}
