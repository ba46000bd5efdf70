// The model class of this driver build.
#include "DriverLibrary.h"
#include "Models.h"

// A null channel picks the descriptor-only constructor. The object comes from plain new and is not
// kept here, so its lifetime is the caller's matter.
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
