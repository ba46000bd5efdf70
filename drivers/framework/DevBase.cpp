// DevBase: construction, settings, lifecycle and the small operations.
#include "DevBase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommLock.h"
#include "DevLog.h"
#include "DriverLibrary.h"

namespace {

void InitRampTable(RampSegment* ramps) {
  for (int i = 0; i < kRampSegments; ++i) {
    ramps[i] = RampSegment{};
    ramps[i].stepInterval = 1000;
  }
}

// "ComWait" of the driver's section; negative values are kept as such.
int32_t ReadComWait() {
  const DriverIdentity& id = DriverBuild();
  char text[32] = {};
  GetPrivateProfileStringA(id.name, "ComWait", "", text, sizeof text,
                           driverlib::SettingsPath().c_str());
  // Empty text selects the build's own default, which is -1 for the Mv30 build and 0 for the
  // others. Text that does not start with a number reads as 0, not as that default.
  if (text[0] == '\0') return id.comWaitDefault;
  return static_cast<int32_t>(strtol(text, nullptr, 10));
}

}  // namespace

DevBase::DevBase(DeviceDescriptor* descriptor) : ZoErrorHandler("Device") {
  InitializeCriticalSection(&m_errorLock);
  InitRampTable(m_ramps);
  ReadSettings(descriptor);
}

// The channel is stored after ReadSettings because ReadSettings sets m_remoteChannel to 0. From
// here on the object owns the channel, and Close or the destructor closes it.
DevBase::DevBase(DeviceDescriptor* descriptor, uint16_t remoteChannel) : ZoErrorHandler("Device") {
  InitializeCriticalSection(&m_errorLock);
  InitRampTable(m_ramps);
  ReadSettings(descriptor);
  m_remoteChannel = remoteChannel;
}

// Runs once per object, from a constructor: a second call would overwrite the mutex handles
// without closing them. The descriptor must not be null, is written to here, and must outlive the
// device, since even the destructor reads its name.
void DevBase::ReadSettings(DeviceDescriptor* descriptor) {
  m_descriptor = descriptor;
  descriptor->category = DriverBuild().category;

  memset(m_serialNumber, 0, sizeof m_serialNumber);
  m_hostChannels[0] = m_hostChannels[1] = 0;
  m_state = 0;
  m_alarm = 0;
  m_waitFlag = 0;
  m_waitBreak = 0;
  m_diagDialog = nullptr;
  m_editSheet = nullptr;
  m_remoteChannel = 0;
  m_secondChannel = 0;
  m_refCount = 0;
  m_selectedSegment = 0;
  memset(m_moduleNumbers, 0, sizeof m_moduleNumbers);
  memset(m_moduleTexts, 0, sizeof m_moduleTexts);
  m_flags1 = 1;
  m_flags2 = 0x5C3;
  m_flags4 = 0xFB;
  m_flags9 = 2;
  m_messageFlag = 1;
  m_acquisition = 1;

  // Taken once from the descriptor; the lifecycle calls test this copy, while GetInfoLine reads
  // the descriptor's option again.
  m_logFlag = (descriptor->optionFlags & kOptionCommunicationLog) ? 1 : 0;
  driverlib::SetComWait(ReadComWait());

  m_svInfoWindow = nullptr;
  m_svInfoId = 0;
  // The line every driver of every process shares: one transaction at a
  // time. The multi-step work and the data set of a device, and the device's
  // own line, are the device's: held under names of this device object
  // alone, so one device's long work keeps no other device waiting.
  m_commMutex = CreateMutexA(nullptr, FALSE, "TvlCommunic");
  m_localMutex = CreateMutexA(nullptr, FALSE, OwnLockName("TvlCommunicLocal").c_str());
  m_dataMutex = CreateMutexA(nullptr, FALSE, OwnLockName("TvlDataAccess").c_str());
  m_lineMutex = CreateMutexA(nullptr, FALSE, OwnLockName("DeviceLine").c_str());

  // These start from the 250 ms member defaults and are only the kept values. The port gets its
  // time-outs when StartCommunic calls ApplyTimeouts after opening it.
  m_timeouts.ReadIntervalTimeout = 0;
  m_timeouts.ReadTotalTimeoutMultiplier = 0;
  m_timeouts.ReadTotalTimeoutConstant = m_readTimeout;
  m_timeouts.WriteTotalTimeoutMultiplier = 0;
  m_timeouts.WriteTotalTimeoutConstant = m_writeTimeout;

  // During construction this call reaches DevBase's own ResetTime, even when a derived class
  // overrides it.
  ResetTime();
}

DevBase::~DevBase() {
  // The unsigned view turns a negative count into a large one: -1 becomes 65535, falls outside 1
  // to 16000 and selects the second text.
  uint16_t count = static_cast<uint16_t>(m_refCount.load());
  if (count != 0) {
    const char* text =
        (count >= 1 && count <= 16000) ? "Handles still open!" : "Reference count is negative!";
    // If this thread is inside a CommLock the box is queued and shown after this object is gone,
    // which works because the queue keeps its own copies of both strings.
    ShowMessageBoxOutsideLock(text, m_descriptor->name.data(),
                              MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
  }
  RemoteFunctionTable remote = driverlib::Remote();
  if (remote.closeChannel) {
    // Close sets m_remoteChannel to 0 after closing it, so a channel closed there is not closed a
    // second time here.
    if (m_remoteChannel) remote.closeChannel(m_remoteChannel);
    if (m_secondChannel) remote.closeChannel(m_secondChannel);
  }
  if (m_commMutex) CloseHandle(m_commMutex);
  if (m_localMutex) CloseHandle(m_localMutex);
  if (m_dataMutex) CloseHandle(m_dataMutex);
  if (m_lineMutex) CloseHandle(m_lineMutex);
  DeleteCriticalSection(&m_errorLock);
}

// Process id and object address together keep the names of live devices apart. In process 1234 an
// object at 0x5f00 gets "DeviceLine:1234:5f00". The longest lock name used here, 16 characters,
// gives at most 16+1+10+1+16 = 44 characters, well inside the buffer.
std::string DevBase::OwnLockName(const char* lock) const {
  char name[96];
  snprintf(name, sizeof name, "%s:%lu:%llx", lock, GetCurrentProcessId(),
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
  return name;
}

bool DevBase::NotImplemented(const char* operation) {
  SetError(operation, 1, 0);
  return false;
}

// Where the result is a uint32_t, the false from NotImplemented arrives as 0; the refusal itself
// is recorded only through SetError.
uint32_t DevBase::Reset() { return NotImplemented("Reset"); }
uint32_t DevBase::GetSerNum(void*) { return NotImplemented("GetSerNum"); }
bool DevBase::GetVersionString(uint16_t, char*) { return NotImplemented("GetVersion"); }
bool DevBase::GetVersion(uint16_t, void*) { return NotImplemented("GetVersion"); }
bool DevBase::GetTemp(float*, uint16_t, uint8_t) { return NotImplemented("GetTemp"); }
bool DevBase::ExecuteInertia() { return NotImplemented("ExecuteInertia"); }
bool DevBase::GetInertiaResult(void*, void*) { return NotImplemented("GetInertiaResult"); }
bool DevBase::GetInertiaCurve(int32_t, void*, void*) { return NotImplemented("GetInertiaCurve"); }
bool DevBase::SetVLVParms(void*) { return NotImplemented("SetVLVParms"); }
bool DevBase::ExecuteVLV() { return NotImplemented("ExecuteVLV"); }
bool DevBase::GetVLVResult(void*, void*, void*, void*, void*, void*) {
  return NotImplemented("GetVLVResult");
}
bool DevBase::SetVLVFactors(void*) { return NotImplemented("SetVLVFactors"); }
bool DevBase::SetMFCFactors(void*) { return NotImplemented("SetMFCFactors"); }
bool DevBase::ExecuteQRN() { return NotImplemented("ExecuteQRN"); }
bool DevBase::SetMultiStepTable(void*) { return NotImplemented("SetMultiStepTable"); }
bool DevBase::StartMultiStep() { return NotImplemented("StartMultiStep"); }
bool DevBase::BreakMultiStep() { return NotImplemented("BreakMultiStep"); }
bool DevBase::GetLimit(int32_t, float*, float*) { return NotImplemented("GetLimit"); }
bool DevBase::GetAuxChannels(void*, void*, uint16_t) { return NotImplemented("GetAuxChannels"); }

// Goes through the virtual getters, so a class that overrides one of them changes the answer here
// too. An unknown type gives 0, which looks the same as a word with no bits set.
uint32_t DevBase::GetFlags(uint16_t type) {
  switch (type) {
    case 1:
      return GetFlags1();
    case 2:
      return GetFlags2();
    case 3:
      return GetDeviceFlags();
    case 4:
      return GetFlags4();
    case 7:
      return GetDescriptorFlags();
    case 9:
      return GetFlags9();
    default:
      return 0;
  }
}

// A non-zero flag leaves the initialised bit as it was and only clears the communication failure.
bool DevBase::Init(uint8_t flag) {
  if (flag == 0) m_state |= state::kInitialised;
  m_state &= ~state::kCommFailed;
  return true;
}

bool DevBase::Exit() {
  m_state &= ~state::kInitialised;
  return true;
}

bool DevBase::StartCommunic() {
  if (m_logFlag) devlog::PrepareLog(*m_descriptor);

  bool opened = true;
  if (!m_descriptor->remote) {
    switch (m_descriptor->LinkKind()) {
      case kLinkSerial:
        // Closing first lets StartCommunic be called again on a port that is already open.
        m_port.Close();
        opened = m_port.Open(m_descriptor->port);
        if (opened) {
          m_port.SetLineParameters(m_descriptor->baud, static_cast<uint8_t>(m_descriptor->byteSize),
                                   m_descriptor->stopBits, m_descriptor->parity, m_descriptor->flow,
                                   DriverBuild().fullName);
          // Needs the open port, otherwise the values would only be noted. The link bit follows
          // last, so IsCommOpen turns true only once line parameters and time-outs have been
          // applied.
          ApplyTimeouts();
          m_state |= state::kLinkOpen;
        } else {
          // Read at once, before another system call can replace the error code; the log line
          // below uses it.
          m_portError = GetLastError();
        }
        break;
      // These links, like remote devices, are not opened here: the call returns true without
      // setting kLinkOpen.
      case kLinkTcpIp:
      case kLinkUsb:
        break;
      default:
        ShowMessageBoxOutsideLock("Invalid LIF on StartCommunic()", "Internal error",
                                  MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
  }
  m_state &= ~state::kCommFailed;
  if (!opened && m_logFlag) devlog::WritePortFailure(m_portError);
  return opened;
}

void DevBase::StopCommunic() {
  if (!(m_state & state::kLinkOpen)) return;
  if (!m_descriptor->remote) {
    uint8_t kind = m_descriptor->LinkKind();
    if (kind == kLinkSerial)
      m_port.Close();
    else if (kind != kLinkTcpIp && kind != kLinkUsb)
      return;
  }
  m_state &= ~state::kLinkOpen;
  if (m_logFlag) devlog::WriteLogClosed();
}

bool DevBase::Close() {
  // Exit comes first so that an overriding Exit still finds the link open.
  if (IsInitialised()) Exit();
  // A remote device with port 99 closes its channel here; one with port 100 takes the other
  // branch, where StopCommunic just clears the link bit.
  if (m_descriptor->remote && m_descriptor->port < 100) {
    RemoteFunctionTable remote = driverlib::Remote();
    if (m_remoteChannel && remote.closeChannel) remote.closeChannel(m_remoteChannel);
    m_remoteChannel = 0;
  } else if (IsCommOpen()) {
    StopCommunic();
  }
  return true;
}

bool DevBase::Shutdown() {
  m_state |= state::kShutDown;
  CancelEdit();
  // Only raises a flag, so Shutdown does not itself wait for the diagnosis to end.
  CancelDiagnose();
  return true;
}

void DevBase::Supervisor() {
  Supervise();
  // Clearing m_acquisition skips Poll alone; the three Supervise steps still run.
  if (m_acquisition) Poll();
  Supervise2();
  Supervise3();
  // Sleep(0) only gives up the rest of the time slice, so an initialised device is served again
  // quickly; otherwise a pause of about 1 ms keeps repeated calls from using up the processor.
  Sleep(IsInitialised() ? 0 : 1);
}

bool DevBase::SetSVInfoWindow(HWND window, int16_t id) {
  // A free slot accepts any caller; a taken one accepts only its own id or 0. With id 5
  // registered, id 7 is refused, while 5 or 0 may replace the window or, by passing null, release
  // it.
  bool accepted = !m_svInfoWindow || id == m_svInfoId || id == 0;
  if (accepted) {
    m_svInfoWindow = window;
    m_svInfoId = id;
  }
  if (!m_svInfoWindow) m_svInfoId = 0;
  return accepted;
}

bool DevBase::GetComState(ComStateRecord* record) {
  if (!record) return false;
  *record = ComStateRecord{};
  // With the port closed the caller gets true and an all-zero record.
  if (m_port.IsOpen()) {
    CommLock lock(m_commMutex, m_lineMutex);
    m_port.Fill(*record);
  }
  return true;
}

uint32_t DevBase::PopError() {
  EnterCriticalSection(&m_errorLock);
  uint32_t code = 0;
  if (!m_errorQueue.empty()) {
    code = m_errorQueue.front();
    m_errorQueue.pop_front();
  }
  LeaveCriticalSection(&m_errorLock);
  return code;
}

bool DevBase::SetValue(int32_t id, void* data, int32_t size) {
  switch (id) {
    case 15:
      if (!data || size != 2) return false;
      m_messageFlag = *static_cast<int16_t*>(data);
      return true;
    case 17:
      // The size is not used, so the text must be zero-terminated. The call returns true even when
      // logging is off and nothing is written.
      if (m_logFlag && data) devlog::WriteEvent(static_cast<const char*>(data));
      return true;
    default:
      return false;
  }
}

bool DevBase::GetValue(int32_t id, void* buffer, int32_t size) {
  char* text = static_cast<char*>(buffer);
  switch (id) {
    case 15:
      if (!buffer || size != 2) return false;
      *static_cast<int16_t*>(buffer) = m_messageFlag;
      return true;
    case 18: {
      if (!buffer || size <= 0) return false;
      // The buffer holds text already; keep it terminated inside its size.
      text[size - 1] = '\0';
      // Lines are added behind the text already there. From an empty buffer, version "109" and
      // number 17 for module 2 give "Driver version:109|Firmware version 2:17". A module's text
      // wins over its number, and a module with neither is left out.
      GetInfoLine(text, size, 16);
      for (int module = 1; module <= 5; ++module) {
        char line[128];
        if (m_moduleTexts[module][0])
          snprintf(line, sizeof line, "%s %i:%.49s", "Firmware version", module,
                   m_moduleTexts[module]);
        else if (m_moduleNumbers[module] != 0)
          snprintf(line, sizeof line, "%s %i:%u", "Firmware version", module,
                   m_moduleNumbers[module]);
        else
          continue;
        AppendInfoText(text, size, line);
      }
      return true;
    }
    case 32: {
      const char* name = m_descriptor->name.data();
      size_t length = strlen(name);
      // The name is never cut: a name of 6 characters needs a size of at least 7, otherwise the
      // buffer stays untouched.
      if (!buffer || size < 0 || static_cast<size_t>(size) < length + 1) return false;
      memcpy(text, name, length + 1);
      return true;
    }
    case 42: {
      if (!buffer || size <= 0) return false;
      // The buffer is both input and output. At most 15 characters are copied into the zeroed
      // array, so the number is terminated even if the caller's text is not.
      char number[16] = {};
      memcpy(number, text,
             std::min<size_t>(strnlen(text, static_cast<size_t>(size)), sizeof number - 1));
      // The number is narrowed to 16 bits, so "65537" is looked up as 1. An unmapped number writes
      // "0" into the buffer and returns false.
      uint32_t code = MapDeviceError(static_cast<uint16_t>(atoi(number)), 0);
      snprintf(text, static_cast<size_t>(size), "%i", static_cast<int>(code));
      return code != 0;
    }
    default:
      return false;
  }
}

bool DevBase::AppendInfoText(char* buffer, int32_t capacity, const char* text) {
  if (!buffer || !text || !text[0]) return false;
  size_t length = strlen(buffer);
  // Counts the terminator, and the >= leaves room for the separator. With 5 characters present and
  // 10 to add, 5+1+10+1 = 17 bytes are needed: capacity 16 is refused, 17 fits exactly. A refused
  // text leaves the buffer unchanged.
  if (static_cast<int64_t>(length + strlen(text) + 1) >= capacity) return false;
  if (length) strcat(buffer, "|");
  strcat(buffer, text);
  return true;
}

bool DevBase::GetInfoLine(char* buffer, int32_t capacity, int32_t type) {
  const DriverIdentity& id = DriverBuild();
  char line[300];
  switch (type) {
    case 12:
      snprintf(line, sizeof line, "%s:[%s]", "Communication log",
               (m_descriptor->optionFlags & kOptionCommunicationLog) ? "X" : "---");
      break;
    case 13:
      snprintf(line, sizeof line, "%s:", id.name);
      break;
    case 14:
      snprintf(line, sizeof line, "%s:", id.fullName);
      break;
    case 16:
      snprintf(line, sizeof line, "%s:%s", "Driver version", id.version);
      break;
    default:
      return false;
  }
  AppendInfoText(buffer, capacity, line);
  return false;
}

bool DevBase::SetComTimeouts(int32_t writeTimeout, int32_t readTimeout) {
  CommLock lock(m_commMutex, m_lineMutex);
  COMMTIMEOUTS applied{};
  // With the other read values at 0, this makes a read return at once with whatever has arrived.
  // The read time-out is therefore not given to the port but kept in m_timeouts, where
  // ReadDeadline returns it.
  applied.ReadIntervalTimeout = MAXDWORD;
  applied.WriteTotalTimeoutConstant =
      writeTimeout == -1 ? m_timeouts.WriteTotalTimeoutConstant : static_cast<DWORD>(writeTimeout);
  bool result = true;
  // With a closed port the values are only noted, and the call succeeds.
  if (m_port.IsOpen()) result = SetCommTimeouts(m_port.Handle(), &applied) != FALSE;
  m_timeouts.ReadIntervalTimeout = 0;
  m_timeouts.ReadTotalTimeoutMultiplier = 0;
  m_timeouts.WriteTotalTimeoutMultiplier = 0;
  m_timeouts.WriteTotalTimeoutConstant = applied.WriteTotalTimeoutConstant;
  if (readTimeout != -1) m_timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(readTimeout);
  return result;
}

bool DevBase::SetTimeouts(int32_t writeTimeout, int32_t readTimeout) {
  m_writeTimeout = static_cast<DWORD>(writeTimeout);
  m_readTimeout = static_cast<DWORD>(readTimeout);
  return ApplyTimeouts();
}

// Also ends a temporary change: with 250 stored, SetComTimeouts(-1, 2000) raises ReadDeadline to
// 2000, and this call brings it back to 250.
bool DevBase::ApplyTimeouts() {
  return SetComTimeouts(static_cast<int32_t>(m_writeTimeout), static_cast<int32_t>(m_readTimeout));
}
