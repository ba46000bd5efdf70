// The exported C interface: each Dev* export checks its handle against the
// live devices and forwards to one operation of the device object. No
// exception leaves an export.
#include <cstring>
#include <new>

#include "DevBase.h"
#include "DriverApi.h"
#include "DriverLibrary.h"

namespace {

// Runs `body` on the live device behind `handle`, holding the device for the
// call; `fail` for an unknown handle or an exception.
template <class R, class Body>
R OnDevice(DevHandle handle, R fail, Body body) {
  // The catch-all is needed because the callers are hosts using a C interface, which cannot handle
  // a C++ exception. Since fail is also an ordinary value of R, a host cannot tell a failed call
  // from a device that returned the same value.
  try {
    driverlib::DeviceCall call(handle);
    if (!call) return fail;
    return body(call.Device());
  } catch (...) {
    return fail;
  }
}

// Turns whatever truth value the body yields into exactly TRUE or FALSE, for hosts that compare
// with 1.
template <class Body>
BOOL OnDeviceBool(DevHandle handle, Body body) {
  return OnDevice<BOOL>(handle, FALSE, [&](DevBase* d) -> BOOL { return body(d) ? TRUE : FALSE; });
}

}  // namespace

extern "C" {

// Identity comes from DriverBuild, so these exports need no device and work before the first
// DevOpen.
const char* WINAPI DLLGetName() { return DriverBuild().name; }
const char* WINAPI DLLGetFullName() { return DriverBuild().fullName; }
int16_t WINAPI DLLGetClass() { return DriverBuild().driverClass; }
int32_t WINAPI DLLGetStatus() { return 0; }
int32_t WINAPI DLLGetError() { return 0; }

// Has to be called before DevOpen for a remote device, which fails as long as the table has no
// openChannel.
BOOL WINAPI DLLSetRemoteFunctions(const RemoteFunctionTable* table) {
  return driverlib::SetRemoteFunctions(table) ? TRUE : FALSE;
}

// Creates the device in one of three ways, told apart by the channel argument of create: a pointer
// to 0 for a device that is not to communicate, a pointer to the opened channel for a remote one,
// and null for a local one. Remote and local devices must also pass Open. Failures all return
// null, without a reason.
DevHandle WINAPI DevOpen(DeviceDescriptor* descriptor, uint8_t editOnly) {
  if (!descriptor) return nullptr;
  try {
    const DriverIdentity& build = DriverBuild();
    // This variable and channel below live on the stack, so the addresses given to create are good
    // only during that call.
    const uint16_t noChannel = 0;
    // Such a device is registered without Open, so its handle works for editing and queries
    // although no line was opened.
    if (descriptor->isA() == kDescriptorClassNoCommunication || editOnly) {
      DevBase* device = build.create(descriptor, &noChannel);
      if (device) driverlib::RegisterDevice(device);
      return device;
    }
    DevBase* device = nullptr;
    // A remote descriptor with port 100 or higher does not ask the host for a channel; it takes
    // the else branch with a null channel.
    if (descriptor->remote && descriptor->port < 100) {
      RemoteFunctionTable remote = driverlib::Remote();
      if (!remote.openChannel) return nullptr;
      uint16_t channel = remote.openChannel(descriptor->masterName.data(), 0);
      if (channel == 0) return nullptr;
      device = build.create(descriptor, &channel);
    } else {
      device = build.create(descriptor, nullptr);
    }
    if (!device) return nullptr;
    // Registration comes only after Open has succeeded. Until then no other export accepts the
    // address, so deleting the object here cannot pull it away from a running call.
    if (!device->Open()) {
      delete device;
      return nullptr;
    }
    driverlib::RegisterDevice(device);
    return device;
  } catch (...) {
    return nullptr;
  }
}

// Calls CloseDevice directly and not through OnDevice, so this call does not itself hold the
// device it is closing. That is why it needs its own catch.
BOOL WINAPI DevClose(DevHandle handle) {
  try {
    return driverlib::CloseDevice(handle) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

BOOL WINAPI DevInit(DevHandle h, uint8_t flag) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->Init(flag); });
}
BOOL WINAPI DevExit(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->Exit(); });
}
BOOL WINAPI DevShutdown(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->Shutdown(); });
}
// Returns the device's own code; 0 is also the answer for an unknown handle.
uint32_t WINAPI DevReset(DevHandle h) {
  return OnDevice<uint32_t>(h, 0, [](DevBase* d) { return d->Reset(); });
}
BOOL WINAPI DevDiagnose(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->Diagnose(); });
}

// TRUE says that the handle was live and the request was passed on, not that a diagnosis was
// running or has ended.
BOOL WINAPI DevCancelDiag(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) {
    d->CancelDiagnose();
    return true;
  });
}

BOOL WINAPI DevEdit(DevHandle h, HWND parent) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->Edit(parent); });
}

// As with DevCancelDiag, TRUE confirms only that the request reached a live device.
BOOL WINAPI DevCancelEdit(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) {
    d->CancelEdit();
    return true;
  });
}

// The body returns a dummy 0 because OnDevice must have a value to return. The host learns nothing
// about an unknown handle.
void WINAPI DevSupervisor(DevHandle h) {
  OnDevice<int>(h, 0, [](DevBase* d) {
    d->Supervisor();
    return 0;
  });
}

BOOL WINAPI DevSetSVInfoWindow(DevHandle h, HWND window, int16_t id) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->SetSVInfoWindow(window, id); });
}

// A result of 0 can mean a count of 0 or an unknown handle.
int16_t WINAPI DevGetRefCount(DevHandle h) {
  return OnDevice<int16_t>(h, 0, [](DevBase* d) { return d->RefCount(); });
}
int16_t WINAPI DevIncrRefCount(DevHandle h) {
  return OnDevice<int16_t>(h, 0, [](DevBase* d) { return d->IncrRefCount(); });
}
int16_t WINAPI DevDecrRefCount(DevHandle h) {
  return OnDevice<int16_t>(h, 0, [](DevBase* d) { return d->DecrRefCount(); });
}

// Id, block and size are passed on as given; what type of data belongs to an id is known only to
// the device object.
BOOL WINAPI DevSetValue(DevHandle h, int32_t id, void* data, int32_t size) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->SetValue(id, data, size); });
}

BOOL WINAPI DevGetValue(DevHandle h, int32_t id, void* buffer, int32_t size) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->GetValue(id, buffer, size); });
}

// Read from the descriptor of this one device, whereas DLLGetClass reports the class of the
// library, so the two need not agree.
int16_t WINAPI DevGetClass(DevHandle h) {
  return OnDevice<int16_t>(h, 0, [](DevBase* d) { return d->Descriptor()->deviceClass; });
}

int16_t WINAPI DevGetCategory(DevHandle h) {
  return OnDevice<int16_t>(h, 0, [](DevBase* d) { return d->Descriptor()->category; });
}

// The C interface has signed 16-bit arguments and the device takes unsigned ones, so -1 arrives as
// 65535. The same holds for the other channel, module, count and number arguments cast in this
// way.
uint32_t WINAPI DevGetFlags(DevHandle h, int16_t type) {
  return OnDevice<uint32_t>(h, 0,
                            [&](DevBase* d) { return d->GetFlags(static_cast<uint16_t>(type)); });
}

uint32_t WINAPI DevGetSerNum(DevHandle h, void* argument) {
  return OnDevice<uint32_t>(h, 0, [&](DevBase* d) { return d->GetSerNum(argument); });
}

BOOL WINAPI DevGetLimit(DevHandle h, int32_t id, float* lower, float* upper) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->GetLimit(id, lower, upper); });
}

BOOL WINAPI DevGetAuxChanIds(DevHandle h, void* a, void* b, int16_t count) {
  return OnDeviceBool(
      h, [&](DevBase* d) { return d->GetAuxChannels(a, b, static_cast<uint16_t>(count)); });
}

BOOL WINAPI DevGetSymbolicName(DevHandle h, char* buffer) {
  return OnDeviceBool(h, [&](DevBase* d) {
    if (!buffer) return false;
    const char* name = d->Descriptor()->name.data();
    // Leaves one byte for the zero: a name of 300 characters is cut to 255 and 256 bytes are
    // written.
    size_t length = strnlen(name, kSymbolicNameMax - 1);
    memcpy(buffer, name, length);
    buffer[length] = '\0';
    return true;
  });
}

uint32_t WINAPI DevGetState(DevHandle h) {
  return OnDevice<uint32_t>(h, 0, [](DevBase* d) { return d->State(); });
}

BOOL WINAPI DevGetComState(DevHandle h, ComStateRecord* record) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->GetComState(record); });
}

uint32_t WINAPI DevGetError(DevHandle h) {
  return OnDevice<uint32_t>(h, 0, [](DevBase* d) { return d->PopError(); });
}
BOOL WINAPI DevResetTime(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->ResetTime(); });
}

BOOL WINAPI DevGetTime(DevHandle h, float* seconds) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->GetTime(seconds); });
}

// The fixed last argument 1 is the one SendRemote uses for '~' commands; its '@' form, with 0,
// cannot be reached from here.
BOOL WINAPI DevGetTemp(DevHandle h, float* kelvin, int16_t channel) {
  return OnDeviceBool(
      h, [&](DevBase* d) { return d->GetTemp(kelvin, static_cast<uint16_t>(channel), 1); });
}

// Looks up no device and gives 0 for any handle.
int32_t WINAPI DevGetLog(DevHandle, int32_t) { return 0; }

// The reply buffer is also an input: its text on entry decides whether an answer is read. A host
// that reuses a buffer must make sure it does not still hold "NONE" when it wants a reply.
BOOL WINAPI DevCommand(DevHandle h, const char* command, char* reply, int16_t length) {
  return OnDeviceBool(h, [&](DevBase* d) {
    if (!command) return false;
    uint16_t size = static_cast<uint16_t>(length);
    // A reply text "NONE" asks for sending only.
    if (reply && size >= 5 && strncasecmp(reply, "NONE", 5) == 0) {
      // In mode 'N' ReceiveStep returns success without reading. Communicate gets no buffer and
      // uses its own, so the host's still says "NONE" afterwards. The saved mode has to come back,
      // or later commands would not read their replies either.
      char saved = d->ReceiveMode();
      d->SetReceiveMode('N');
      bool result = d->Communicate(command, nullptr, 0, "User command", 0);
      d->SetReceiveMode(saved);
      return result;
    }
    // Without a buffer the size is forced to 0; the reply is then still read and checked for a
    // device error, but its text is dropped.
    return d->Communicate(command, reply, reply ? size : 0, "User command", 0);
  });
}

// Not every command goes out on the line: SendRemote answers '~' and '@' commands itself and
// relays the rest. It also rejects a null command, so no check is needed here.
BOOL WINAPI DevSendRemote(DevHandle h, const char* command, char* reply, int16_t length) {
  return OnDeviceBool(
      h, [&](DevBase* d) { return d->SendRemote(command, reply, static_cast<uint16_t>(length)); });
}

BOOL WINAPI DevGetVersionString(DevHandle h, int16_t module, char* buffer) {
  return OnDeviceBool(
      h, [&](DevBase* d) { return d->GetVersionString(static_cast<uint16_t>(module), buffer); });
}

BOOL WINAPI DevGetVersion(DevHandle h, int16_t module, void* result) {
  return OnDeviceBool(
      h, [&](DevBase* d) { return d->GetVersion(static_cast<uint16_t>(module), result); });
}

BOOL WINAPI DevSetRampParms(DevHandle h, const RampSegment* segment, int16_t number) {
  return OnDeviceBool(
      h, [&](DevBase* d) { return d->SetRampParms(segment, static_cast<uint16_t>(number)); });
}

BOOL WINAPI DevGetRampParms(DevHandle h, RampSegment* segment, int16_t number) {
  return OnDeviceBool(
      h, [&](DevBase* d) { return d->GetRampParms(segment, static_cast<uint16_t>(number)); });
}

BOOL WINAPI DevInitRamp(DevHandle h, int16_t number) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->InitRamp(static_cast<uint16_t>(number)); });
}

BOOL WINAPI DevExecuteRamp(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->ExecuteRamp(); });
}
BOOL WINAPI DevExecuteInertia(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->ExecuteInertia(); });
}

BOOL WINAPI DevGetInertiaResult(DevHandle h, void* a, void* b) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->GetInertiaResult(a, b); });
}

BOOL WINAPI DevGetInertiaCurve(DevHandle h, int32_t n, void* x, void* y) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->GetInertiaCurve(n, x, y); });
}

BOOL WINAPI DevSetVLVParms(DevHandle h, void* parms) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->SetVLVParms(parms); });
}

BOOL WINAPI DevExecuteVLV(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->ExecuteVLV(); });
}

// The parameter names skip d because the lambda uses it for the device. The order is what counts:
// the last three are those declared as d, e and f in DriverApi.h.
BOOL WINAPI DevGetVLVResult(DevHandle h, void* a, void* b, void* c, void* e, void* f, void* g) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->GetVLVResult(a, b, c, e, f, g); });
}

BOOL WINAPI DevSetVLVFactors(DevHandle h, void* factors) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->SetVLVFactors(factors); });
}

BOOL WINAPI DevSetMFCFactors(DevHandle h, void* factors) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->SetMFCFactors(factors); });
}

BOOL WINAPI DevExecuteQRN(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->ExecuteQRN(); });
}
BOOL WINAPI DevBreakExecute(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->BreakExecute(); });
}
BOOL WINAPI DevBreakWait(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->BreakWait(); });
}

BOOL WINAPI DevSetMultiStepTable(DevHandle h, void* table) {
  return OnDeviceBool(h, [&](DevBase* d) { return d->SetMultiStepTable(table); });
}

BOOL WINAPI DevStartMultiStep(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->StartMultiStep(); });
}
BOOL WINAPI DevBreakMultiStep(DevHandle h) {
  return OnDeviceBool(h, [](DevBase* d) { return d->BreakMultiStep(); });
}

// The outcome of GetData does not reach the return value: TRUE means a live handle, a record to
// fill and no exception.
BOOL WINAPI DevGetData(DevHandle h, DevGetDataRecord* record) {
  return OnDeviceBool(h, [&](DevBase* d) {
    if (!record) return false;
    d->GetData(record);
    return true;
  });
}

// Frees raw memory and runs no destructor, since a void pointer carries no type. It exists so that
// a block is released by the same library that allocated it. The handle is ignored, so this also
// works after DevClose, and a null block is accepted and does nothing.
BOOL WINAPI DevDelPtr(DevHandle, void* block) {
  ::operator delete(block);
  return TRUE;
}

// Kept apart from DevDelPtr because new[] must be paired with delete[]. For elements with a
// destructor, the array may be preceded by a hidden count, and the host's pointer would then not
// be the start of the allocated block.
BOOL WINAPI DevDelArray(DevHandle, void* block) {
  ::operator delete[](block);
  return TRUE;
}

}  // extern "C"
