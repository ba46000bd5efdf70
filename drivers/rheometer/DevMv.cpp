// DevMv: construction, identification at open, exit, values, the status
// supervision hooks and the smaller overrides.
#include "DevMv.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommLock.h"
#include "DriverLibrary.h"
#include "Locks.h"
#include "DriverCodes.h"
#include "ResultCodes.h"
#include "RheometerDescriptor.h"

using namespace rheo;

namespace {

thread_local uint16_t t_replyCapacity = 0;

// Supervise2's clock, shared by every rheometer device of the process.
std::atomic<DWORD> g_superviseTick{0};
std::atomic<bool> g_superviseStarted{false};
std::atomic<uint32_t> g_supervisePasses{0};

// Stand-in for the host's shared record when the host gives none.
float g_sharedFallback[100] = {0.0f, 0.0f, 0.22f};

}  // namespace

uint16_t CurrentReplyCapacity() { return t_replyCapacity; }

ReplyCapacityScope::ReplyCapacityScope(uint16_t capacity) : m_saved(t_replyCapacity) {
  t_replyCapacity = capacity;
}
ReplyCapacityScope::~ReplyCapacityScope() { t_replyCapacity = m_saved; }

static void ConstructDevMv(DevMv& self, DeviceDescriptor* d, float*& shared) {
  (void)self;
  if (!d->hostBlock) {
    char name[32];
    snprintf(name, sizeof name, "CreateArray:%i", 100);
    RemoteFunctionTable remote = driverlib::Remote();
    void* block = remote.sharedArray ? remote.sharedArray(name) : nullptr;
    if (block) {
      static_cast<float*>(block)[2] = 0.22f;
      d->hostBlock = block;
      d->sharedArraySize = 100;
    }
  }
  shared = d->hostBlock ? static_cast<float*>(d->hostBlock) : g_sharedFallback;
  if (d->port == -1) {
    d->remote = 0;
    d->port = 0;
    d->baud = 4800;
    d->byteSize = 8;
    d->parity = 'N';
    d->stopBits = 1;
    // No handshake: the port raises DTR (and RTS) by itself. 0x10 would
    // ask the port for an RTS/CTS handshake.
    d->flow = 0;
    d->optionFlags |= kOptLowRpm;
    d->deviceFlags |= kDevOscRawData;
    Put<float>(*d, kDefaultExpansion, 1.1e-6f);
  }
  // The instrument needs a pause after each reply before the next command:
  // 10 ms unless "ComWait" sets another. Unset is the build's default for a
  // missing key (0 in the 1 and 5 Ncm builds, where an explicit 0 also means
  // 10 ms; -1 in the Mv30 build, where an explicit 0 means no pause).
  if (driverlib::ComWait() == DriverBuild().comWaitDefault) driverlib::SetComWait(10);
}

DevMv::DevMv(DeviceDescriptor* descriptor) : DevMeas(descriptor) {
  ConstructDevMv(*this, descriptor, m_shared);
  m_bufferA.Resize(15);
  SetTimeouts(2500, 2500);
  strcpy(m_receiveTerminator, "\r\n");
}

DevMv::DevMv(DeviceDescriptor* descriptor, uint16_t remoteChannel)
    : DevMeas(descriptor, remoteChannel) {
  ConstructDevMv(*this, descriptor, m_shared);
  m_bufferA.Resize(15);
}

DevMv::~DevMv() {
  if (m_stepMutex) CloseHandle(m_stepMutex);
}

uint32_t DevMv::TicketAfterEarlierStops() const {
  const uint32_t ticket = m_motorStops.Mark();
  // A stop counted since the ticket ends the call: it need not wait for that.
  while (m_motorStops.Pending() && !m_motorStops.CalledSince(ticket)) Sleep(1);
  return ticket;
}

bool DevMv::GoOnBesideStops(uint32_t ticket, bool underWayToo) const {
  // A lift stop waits for the line alone; a thread that holds it cannot wait for the stop.
  while (m_liftStops.UnderWay() && !CommLock::Held()) Sleep(1);
  return underWayToo ? !StopAskedSince(ticket) : !m_motorStops.CalledSince(ticket);
}

bool DevMv::Communicate(const char* command, char* reply, uint16_t length, const char* operation,
                        uint8_t relay) {
  ReplyCapacityScope capacity((reply && length) ? length
                                                : static_cast<uint16_t>(kInternalReplySize));
  return DevMeas::Communicate(command, reply, length, operation, relay);
}

DevMv::Attempt DevMv::SendOnce(const char* command, char* reply, uint16_t length,
                               const char* operation, uint32_t previous, bool last,
                               uint32_t* result) {
  *result = 0;
  // As Communicate: once the communication has failed nothing is sent.
  if (m_state & state::kCommFailed) return Attempt::Failed;
  CommLock comm(m_commMutex, m_lineMutex);
  ReplyCapacityScope capacity(length);
  const uint16_t retries = m_retries;
  m_retries = 0;  // the transaction's own attempts: one
  uint32_t c = m_descriptor->remote ? TransactRemote(command, reply, length, operation)
                                    : TransactLocal(command, reply, length, operation, 0);
  m_retries = retries;
  bool repeat;
  if (c != 0) {
    // No whole reply: a local transaction sends the command again, one
    // through the host does not.
    repeat = !m_descriptor->remote && c != code::kLinkNotOpen;
  } else {
    if (m_receiveMode != 'B' && static_cast<unsigned char>(reply[0]) != 0xA7)
      c = CheckDeviceError(command, reply, 0);
    repeat = ((c & code::kRetry) || ((c & code::kRetryIfChanged) && c != previous)) &&
             !(c & code::kCommFailed);
  }
  const Attempt outcome = c == 0              ? Attempt::Taken
                          : (repeat && !last) ? Attempt::Repeat
                                              : Attempt::Failed;
  if (outcome == Attempt::Failed) {
    if (c & code::kCommFailed) m_state |= state::kCommFailed;
    ReportError(c, command, reply, operation);
  }
  const int32_t wait = driverlib::ComWait();
  if (wait > 0) Sleep(static_cast<DWORD>(wait));
  *result = c;
  return outcome;
}

bool DevMv::SendSimple(const char* command, const char* name, const char* defaultName) {
  char reply[80];
  return Command(command, reply, sizeof reply, name ? name : defaultName);
}

// ---------------------------------------------------------------------------
// Identification
// ---------------------------------------------------------------------------

bool DevMv::GetVersionString(uint16_t module, char* buffer) {
  static const char* const commands[] = {nullptr, "R V1", "R V2", "L=R V3"};
  if (module < 1 || module > 3) return false;
  char reply[80] = {};
  if (!Command(commands[module], reply, sizeof reply, "GetVersion") || reply[0] != 'R')
    return false;
  snprintf(m_moduleTexts[module], kModuleTextSize, "%s", reply);
  if (buffer) snprintf(buffer, kModuleTextSize, "%s", reply);
  return true;
}

bool DevMv::GetVersion(uint16_t module, void* result) {
  char text[kModuleTextSize] = {};
  if (!GetVersionString(module, text)) return false;
  const char* space = strchr(text, ' ');
  if (!space || !space[1]) return false;
  char token[kModuleTextSize] = {};
  size_t n = strcspn(space + 1, " -");
  memcpy(token, space + 1, n < sizeof token ? n : sizeof token - 1);
  // 2.9 is 29: allow for the binary representation of the decimal fraction.
  uint32_t value = static_cast<uint32_t>(std::floor(atof(token) * 10.0 + 1e-6));
  if (result) memcpy(result, &value, sizeof value);
  return true;
}

bool DevMv::Open() {
  m_capabilities = 0;
  if (!GetVersion(1, &m_moduleNumbers[1])) return false;
  m_capabilities |= m_moduleNumbers[1] > 29 ? cap::kModule1New : cap::kModule1Old;
  GetVersion(2, &m_moduleNumbers[2]);
  if (!GetVersion(3, &m_moduleNumbers[3])) return false;
  const uint32_t v3 = m_moduleNumbers[3];
  if (v3 > 69)
    m_capabilities |= cap::kMv30;
  else if (v3 >= 30)
    m_capabilities |= cap::k5Ncm;
  else
    m_capabilities |= cap::k1Ncm;
  if (v3 > 30) m_capabilities |= cap::kLargeTravel;
  m_motorConstantCount = v3 > 24 ? 7 : (v3 > 13 ? 3 : 1);
  if (LiftHasStatus(0x2)) m_state |= rstate::kLiftInPosition;
  SendSimple("W RI", nullptr, "EnableLiftMessages");
  m_speedSource = 2;
  return true;
}

bool DevMv::CheckPT100() {
  char reply[80] = {};
  bool ok = Command("R TE", reply, sizeof reply, "CheckPT100");
  if (ok && strcmp(reply, "TF1") == 0) m_pt100 = true;
  return ok;
}

// An instrument that no longer answers cannot be stopped, but the device's
// use still ends here: the failed stop is reported and the device counts as
// not initialised, so that DevInit can bring it back.
bool DevMv::Exit() {
  if (!IsInitialised()) {
    return RefuseByState("Exit");
  }
  const bool failedBefore = (m_state & state::kCommFailed) != 0;
  if (MotorStop()) {
    m_state &= ~state::kInitialised;
    return true;
  }
  if (!(m_state & state::kCommFailed)) return false;  // the instrument refused: still in use
  // Once communication has failed the transaction engine neither sends nor
  // reports: the stop that was not sent is reported here.
  if (failedBefore) ReportError(code::kNotSent, "W MS", "", "Exit");
  ModeStep step(*this);
  m_state &= ~(state::kInitialised | 0xFFu);
  return false;
}

// ---------------------------------------------------------------------------
// Values, flags, small overrides
// ---------------------------------------------------------------------------

bool DevMv::GetValue(int32_t id, void* buffer, int32_t size) {
  bool result = DevMeas::GetValue(id, buffer, size);
  if (id == 9) {
    // The latest point of a running inertia measurement: time, speed (floats), new flag (byte).
    if (!(m_state & rstate::kRunActive) || m_operationKind != 2 || !buffer || size < 9)
      return false;
    auto* out = static_cast<uint8_t*>(buffer);
    float time = 0.0f, speed = 0.0f;
    uint8_t isNew = 0;
    if (!m_inertiaRun.TakeProgress(&time, &speed, &isNew)) return false;
    memcpy(out, &time, 4);
    memcpy(out + 4, &speed, 4);
    out[8] = isNew;
    return true;
  }
  if (id == 18 && buffer && size > 0) {
    if (m_serialNumber[0]) {
      char line[128];
      snprintf(line, sizeof line, "%s:%s", "Serial number", m_serialNumber);
      AppendInfoText(static_cast<char*>(buffer), size, line);
    }
    return true;
  }
  return result;
}

uint32_t DevMv::GetDeviceFlags() {
  uint32_t flags = DevMeas::GetDeviceFlags();
  if (m_descriptor->optionFlags & kOptLowRpm) flags |= 0x40000;
  return flags;
}

bool DevMv::GetInertia(float* inertia) {
  if (inertia) *inertia = m_inertia;
  return inertia != nullptr;
}

bool DevMv::SetRampParms(const RampSegment* segment, uint16_t number) {
  if (!segment) return false;
  RampSegment copy = *segment;
  copy.stepInterval = 250;
  return DevMeas::SetRampParms(&copy, number);
}

bool DevMv::GetBaudList(std::vector<std::string>* list) {
  if (!list) return false;
  list->push_back("4800");
  return true;
}

bool DevMv::LiftSetGapRaw(float gap) { return DevMeas::LiftSetGapRaw(gap < 0.005f ? 0.005f : gap); }

bool DevMv::SendRemote(const char* command, char* reply, uint16_t length) {
  if (command && command[0] == '@' && _strnicmp(command + 1, "SetTemp", 7) == 0) {
    float kelvin = static_cast<float>(atof(command + 8));
    double celsius = static_cast<double>(kelvin) - 273.15;
    char text[40];
    snprintf(text, sizeof text, "W TM %c%04.0f", celsius < 0.0 ? '-' : '+',
             std::fabs(celsius) * 10.0);
    return Communicate(text, reply, length, "Remote", 0);
  }
  return DevMeas::SendRemote(command, reply, length);
}

// ---------------------------------------------------------------------------
// Supervision
// ---------------------------------------------------------------------------

void DevMv::Supervise2() {
  DWORD now = GetTickCount();
  if (!g_superviseStarted.exchange(true)) {
    g_superviseTick = now;
    return;
  }
  if (now - g_superviseTick <= 1000) return;
  m_alarm = 0;
  if (++g_supervisePasses % 10 == 0) {
    ReapplyGap();
    float kelvin = 0.0f;
    if (GetMotorTemp(&kelvin)) {
      m_motorTemperature = kelvin;
      float lower = 0.0f, upper = 0.0f;
      if (GetLimit(10, &lower, &upper) && kelvin > upper) m_alarm |= 0x40;
    }
  }
  g_superviseTick = now;
}

void DevMv::Supervise3() {
  const uint32_t alarm = m_alarm;
  if (alarm == 0) return;
  // Stop a running ramp first, holding nothing: the ramp takes TvlCommunic
  // for every step and could not end while we held it.
  if (alarm & 0x40) BreakExecute();
  MutexHold local(m_localMutex);
  CommLock comm(m_commMutex, m_lineMutex);
  m_state |= rstate::kAlarmHandling;
  if (alarm & 0x40) {
    MotorStop();
    LiftLock(0);
    LiftToMaxDist();
  }
  m_state &= ~rstate::kAlarmHandling;
}
