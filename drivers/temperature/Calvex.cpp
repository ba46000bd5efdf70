// Calvex: construction, opening, initialisation, set point, values.
#include "Calvex.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CommLock.h"
#include "DriverLibrary.h"

namespace {
constexpr DWORD kLocalTimeout = 1000;
constexpr DWORD kMasterTimeout = 2000;
constexpr uint32_t kChannelThroughMaster = 0x10;
constexpr uint32_t kCapabilityLocal = 0x200000;
constexpr uint32_t kCapabilityMaster = 0x400000;
constexpr double kDefaultSwitchHeating = 293.15;
constexpr double kDefaultSwitchCooling = 303.15;

// In float, as the set points are: 373.15f K is then exactly 100 degC.
float Celsius(float kelvin) { return kelvin - kCelsiusZero; }
double Celsius(double kelvin) { return kelvin - 273.15; }
}  // namespace

Calvex::Calvex(DeviceDescriptor* descriptor) : DevTemp(descriptor, kCapabilityLocal) {
  InitArray();
  SetTimeouts(kLocalTimeout, kLocalTimeout);
  strcpy(m_sendTerminator, "\r");
  strcpy(m_receiveTerminator, "\r");
}

Calvex::Calvex(DeviceDescriptor* descriptor, uint16_t channel)
    : DevTemp(descriptor, channel, kCapabilityLocal) {
  InitArray();
  RemoteFunctionTable remote = driverlib::Remote();
  uint32_t flags = remote.channelFlags ? remote.channelFlags(channel, 1) : 0;
  if (flags & kChannelThroughMaster) {
    m_master = 1;
    m_flags9 = kCapabilityMaster;
    SetTimeouts(kMasterTimeout, kMasterTimeout);
  }
}

Calvex::~Calvex() = default;

void Calvex::InitArray() {
  DeviceDescriptor* d = m_descriptor;
  if (!d->hostBlock) {
    RemoteFunctionTable remote = driverlib::Remote();
    char name[32];
    snprintf(name, sizeof name, "CreateArray:%i", ovenrecord::kSize);
    void* record = remote.sharedArray ? remote.sharedArray(name) : nullptr;
    if (record) {
      ovenrecord::Set<int32_t>(record, ovenrecord::kConfiguration, -1);
      d->hostBlock = record;
      d->sharedArraySize = ovenrecord::kSize;
    }
  }
  // A host without the record (or with a smaller block) gets a private one:
  // settings then last as long as the device object.
  if (d->hostBlock && d->sharedArraySize >= ovenrecord::kSize) {
    m_shared = d->hostBlock;
  } else {
    m_shared = m_ownRecord;
    ovenrecord::Set<int32_t>(m_shared, ovenrecord::kConfiguration, -1);
  }

  if (d->port == -1) {
    float low = 0.0f, high = 0.0f;
    Calvex::GetLimit(15, &low, &high);
    tempdesc::Set<float>(d, tempdesc::kAlarmLower, low);
    tempdesc::Set<float>(d, tempdesc::kAlarmUpper, high);
    ovenrecord::Set<double>(m_shared, ovenrecord::kSwitchHeating, 0.0);
    ovenrecord::Set<double>(m_shared, ovenrecord::kSwitchCooling, 0.0);
  }
  if (!(ovenrecord::Get<double>(m_shared, ovenrecord::kSwitchHeating) >= 100.0))
    ovenrecord::Set<double>(m_shared, ovenrecord::kSwitchHeating, kDefaultSwitchHeating);
  if (!(ovenrecord::Get<double>(m_shared, ovenrecord::kSwitchCooling) >= 100.0))
    ovenrecord::Set<double>(m_shared, ovenrecord::kSwitchCooling, kDefaultSwitchCooling);

  m_master = 0;
  m_current = m_tank = m_radiation = m_convection = kNoTemperature;
}

int32_t Calvex::Configuration() const {
  return ovenrecord::Get<int32_t>(m_shared, ovenrecord::kConfiguration);
}

bool Calvex::Send(const char* operation, char* reply, uint16_t length, const char* format, ...) {
  char command[256];
  va_list args;
  va_start(args, format);
  vsnprintf(command, sizeof command, format, args);
  va_end(args);
  return Communicate(command, reply, length, operation, 0);
}

bool Calvex::Communicate(const char* command, char* reply, uint16_t length, const char* operation,
                         uint8_t relay) {
  if (!m_master || !command) return DevBase::Communicate(command, reply, length, operation, relay);
  // The master relays every '~' command to the oven.
  constexpr size_t kMasterCommandMax = 1999;
  std::string relayed = "~";
  relayed.append(command, strnlen(command, kMasterCommandMax - 1));
  return DevBase::Communicate(relayed.c_str(), reply, length, operation, relay);
}

bool Calvex::Open() {
  int16_t saved = m_messageFlag;
  m_messageFlag = static_cast<int16_t>(saved & ~1);
  bool result = StartCommunic();
  if (result) result = GetType(m_type) && CheckType("TP:VEK", m_type);
  if (!result) StopCommunic();
  m_messageFlag = saved;
  return result;
}

bool Calvex::GetType(char* text) {
  char reply[256] = {};
  if (!Send("GetType", reply, sizeof reply, m_master ? "R TT" : "R TP")) return false;
  if (text) snprintf(text, sizeof m_type, "%s", reply);
  return true;
}

bool Calvex::CheckType(const char* pattern, const char* reply) {
  if (!pattern || !reply || !strstr(reply, pattern)) return false;
  int number = 0;
  if (!GetVersion(1, &number)) return false;
  m_moduleNumbers[1] = static_cast<uint32_t>(number);
  m_descriptor->deviceType = 1;
  *m_descriptor->TailBytes(tempdesc::kChangedMark) = 1;
  return true;
}

bool Calvex::GetVersionString(uint16_t module, char* buffer) {
  char reply[256] = {};
  if (!Send("GetVersion", reply, sizeof reply, "R VE")) return false;
  if (reply[0] != 'O' && reply[0] != 'U') return false;
  if (module < kModules) snprintf(m_moduleTexts[module], kModuleTextSize, "%s", reply);
  if (buffer) snprintf(buffer, kModuleTextSize, "%s", reply);
  return true;
}

bool Calvex::GetVersion(uint16_t module, void* result) {
  int* number = static_cast<int*>(result);
  if (number) *number = 0;
  char text[kModuleTextSize] = {};
  if (!GetVersionString(module, text)) return false;
  // "OK:2.10.3-1": major, minor and patch after the first ':'.
  const char* p = strchr(text, ':');
  if (!p || !number) return true;
  std::string rest(p + 1);
  // Each part must be a number a version can have: "-7" or a part whose
  // product leaves 32 bits is no version at all.
  bool valid = true;
  auto token = [&rest, &valid](char end, int64_t* value) {
    if (rest.empty()) return false;
    size_t stop = rest.find(end);
    std::string part = rest.substr(0, stop);
    rest = stop == std::string::npos ? std::string() : rest.substr(stop + 1);
    const long long v = strtoll(part.c_str(), nullptr, 10);
    if (v < 0 || v > INT32_MAX) valid = false;
    *value = v < 0 || v > INT32_MAX ? 0 : v;
    return true;
  };
  int64_t total = 0, major = 0, minor = 0, patch = 0;
  if (token('.', &major)) total += major * 100000;
  if (token('.', &minor)) total += minor * 1000;
  if (token('-', &patch)) total += patch;
  if (!valid || total > INT32_MAX) return false;
  *number = static_cast<int>(total);
  return true;
}

bool Calvex::Init(uint8_t flag) {
  if (IsInitialised()) return WrongInitState("Init");
  // DevInit is the host's way back after a failed link: without this no
  // download could reach the controller again.
  m_state &= ~state::kCommFailed;

  bool result = true;
  const int32_t configuration = Configuration();
  if (configuration >= 0 && configuration <= 2) {
    result = Send(nullptr, nullptr, 0, "C WK%02i", configuration);
    if (configuration == 2) {
      double heating = ovenrecord::Get<double>(m_shared, ovenrecord::kSwitchHeating);
      double cooling = ovenrecord::Get<double>(m_shared, ovenrecord::kSwitchCooling);
      bool sent = Send(nullptr, nullptr, 0, "C UT%e %e", Celsius(heating), Celsius(cooling));
      result = result && sent;
    }
  }

  // Both write tables; the first failure is the result.
  if (result) {
    const struct {
      uint32_t bit;
      char letter;
      int number;
    } tables[] = {{tempdesc::kWriteTableL, 'L', 1}, {tempdesc::kWriteTableU, 'U', 2}};
    for (const auto& table : tables) {
      if (!(m_descriptor->optionFlags & table.bit)) continue;
      const tempdesc::WriteTable t = tempdesc::ReadWriteTable(m_descriptor, table.letter);
      int i = 0;
      for (; i < t.count && result; ++i)
        result = Send(nullptr, nullptr, 0, "C TO%i %i %e %e", table.number, i, Celsius(t.temps[i]),
                      static_cast<double>(t.offsets[i]));
      bool end = Send(nullptr, nullptr, 0, "C TO%i %i -500.0 -500.0", table.number, i);
      result = result && end;
    }
  }

  if (result) result = DevTemp::Init(flag);
  if (result) {
    float low = 0.0f, high = 0.0f;
    GetLimit(12, &low, &high);
    result = Send("SetAlarmTemp", nullptr, 0, "C WA %e %e", Celsius(low), Celsius(high));
  }
  return result;
}

bool Calvex::SetTemp(float kelvin) {
  if (!IsInitialised()) return WrongInitState("SetTemp");
  {
    // Recorded in the hold of the exchange that sends it: of two set calls
    // at once, the one whose "C WS" went out last records last. It is the
    // controller's set point, whatever the start of the regulation does.
    CommLock lock(m_commMutex, m_lineMutex);
    if (!Send("SetTemp", nullptr, 0, "C WS %e", Celsius(kelvin))) return false;
    m_lastSetTemp = kelvin;
  }
  return StartRegulation();
}

bool Calvex::StartRegulation() { return SwitchRegulation(true); }

bool Calvex::StopRegulation() { return SwitchRegulation(false); }

bool Calvex::SwitchRegulation(bool on) {
  // Decided and sent in one hold: a start and a stop called at once end as
  // one after the other would, and the attempts looked at are this switch's.
  CommLock lock(m_commMutex, m_lineMutex);
  const bool known = !m_regulationUnknown;
  if (known && ((m_state & state::kRegulation) != 0) == on) return true;
  // On a link already failed nothing goes out: the attempts counted are another call's.
  const bool linkUp = !(m_state & state::kCommFailed);
  m_stopUnderWay = !on;
  m_stopUnknowing = !known;
  const bool done =
      Send(on ? "StartRegulation" : "StopRegulation", nullptr, 0, on ? "C SR" : "C ER");
  m_stopUnderWay = false;
  if (done) {
    if (on)
      m_state |= state::kRegulation;
    else
      m_state &= ~state::kRegulation;
    m_regulationUnknown = false;
    return true;
  }
  // A switch whose reply was lost may have been carried out: the regulation
  // is no longer taken as on or as off, so the next start and the next stop
  // are both sent.
  if (linkUp && UncertainAttempts() > 0) {
    m_regulationUnknown = true;
    m_state &= ~state::kRegulation;
  }
  return false;
}

bool Calvex::GetLimit(int32_t type, float* lower, float* upper) {
  if (!lower || !upper) return false;
  if (type == 12 && (m_descriptor->optionFlags & tempdesc::kAlarmInUse)) {
    *lower = tempdesc::Get<float>(m_descriptor, tempdesc::kAlarmLower);
    *upper = tempdesc::Get<float>(m_descriptor, tempdesc::kAlarmUpper);
    return true;
  }
  if (type == 12 || type == 15) {
    *lower = kLowestCelsius + kCelsiusZero;
    *upper = kHighestCelsius + kCelsiusZero;
    return true;
  }
  return false;
}

// Until the first poll has read the oven there is no temperature: a value
// never measured is not handed over as one.
bool Calvex::GetTemp(float* kelvin, uint16_t index, uint8_t) {
  if (!kelvin || index != 0) return false;
  *kelvin = m_current;
  return m_current != kNoTemperature;
}

bool Calvex::GetBaudList(std::vector<std::string>* list) {
  if (!list) return false;
  for (const char* b : {"4800", "9600", "19200"}) list->push_back(b);
  return true;
}

bool Calvex::GetValue(int32_t id, void* buffer, int32_t size) {
  if (id >= 10100 && id <= 10109) {
    if (id > 10102 || !buffer || size != 20) return false;
    // Channel identity of the tank, radiation and convection sensor.
    uint8_t* out = static_cast<uint8_t*>(buffer);
    memset(out, 0, 20);
    uint16_t quantity = 100, sub = 4, flags = 0x20;
    int32_t four = 4;
    memcpy(out + 0, &quantity, 2);
    memcpy(out + 2, &sub, 2);
    out[4] = 80;
    out[5] = static_cast<uint8_t>(id - 10100 + 1);
    // bytes 6..9: the empty name; 14..17: the default's word (0)
    memcpy(out + 10, &four, 4);
    memcpy(out + 18, &flags, 2);
    return true;
  }
  if (id >= 10200 && id <= 10209) {
    if (id > 10202 || !buffer || size != 4) return false;
    const float values[] = {m_tank, m_radiation, m_convection};
    memcpy(buffer, &values[id - 10200], 4);
    return true;
  }
  if (id == 16) {
    if (!buffer || size != 4) return false;
    int32_t configuration = Configuration();
    memcpy(buffer, &configuration, 4);
    return true;
  }
  return DevTemp::GetValue(id, buffer, size);
}
