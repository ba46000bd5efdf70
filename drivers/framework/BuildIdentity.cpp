// Identity of each driver build (chosen by the build's model definition).
#include "BasicDevice.h"
#include "DriverLibrary.h"

namespace {

DevBase* CreateBasicDevice(DeviceDescriptor* descriptor, const uint16_t* channel)
{
    if (channel)
        return new BasicDevice(descriptor, *channel);
    return new BasicDevice(descriptor);
}

} // namespace

const DriverIdentity& DriverBuild()
{
#if defined(KANDOR_MODEL_MV61)
    static const DriverIdentity identity{"Mv61", "Strakon Mv60 1Ncm", 1, "109", 0x1000, 0, CreateBasicDevice};
#elif defined(KANDOR_MODEL_MV65)
    static const DriverIdentity identity{"Mv65", "Strakon Mv60 5Ncm", 1, "108", 0x1000, 0, CreateBasicDevice};
#elif defined(KANDOR_MODEL_MV30)
    static const DriverIdentity identity{"Mv30", "Strakon Mv30", 1, "105", 0x1000, -1, CreateBasicDevice};
#elif defined(KANDOR_DRIVER_CALVEX)
    static const DriverIdentity identity{"Calvex", "Calvex", 2, "100", 0, 0, CreateBasicDevice};
#elif defined(KANDOR_DRIVER_ANALOG)
    static const DriverIdentity identity{"ANALOG", "ANALOG", 2, "100", 0, 0, CreateBasicDevice};
#else
#error "no driver build chosen"
#endif
    return identity;
}
