// The model class of this driver build.
#include "DriverLibrary.h"
#include "Models.h"

DevBase* CreateRheometerDevice(DeviceDescriptor* descriptor, const uint16_t* channel) {
#if defined(KANDOR_MODEL_MV61)
  using Model = Mv61;
#elif defined(KANDOR_MODEL_MV65)
  using Model = Mv65;
#elif defined(KANDOR_MODEL_MV30)
  using Model = Mv30;
#else
#error "no rheometer model chosen"
#endif
  if (channel) return new Model(descriptor, *channel);
  return new Model(descriptor);
}

#if defined(KANDOR_RHEOMETER_OWN_IDENTITY)
// Identity of the build, while the framework's identity table still creates
// its placeholder device for the rheometer builds.
const DriverIdentity& DriverBuild() {
#if defined(KANDOR_MODEL_MV61)
  static const DriverIdentity identity{"Mv61", "Strakon Mv60 1Ncm",  1, "109", 0x1000,
                                       0,      CreateRheometerDevice};
#elif defined(KANDOR_MODEL_MV65)
  static const DriverIdentity identity{"Mv65", "Strakon Mv60 5Ncm",  1, "108", 0x1000,
                                       0,      CreateRheometerDevice};
#else
  static const DriverIdentity identity{"Mv30", "Strakon Mv30",       1, "105", 0x1000,
                                       -1,     CreateRheometerDevice};
#endif
  return identity;
}
#endif
