// DevMeas: construction, settings, value ids, information lines, temperature
// channels and the small protocol-independent operations.
#include "DevMeas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DriverLibrary.h"
#include "DriverCodes.h"
#include "RheometerDescriptor.h"

using namespace rheo;

namespace {

// "LiftLock" = "No" switches the lift lock off for the whole process.
std::atomic<bool> g_liftLockEnabled{true};

// Reads one text setting from the section named after the driver build. Text beyond 63 characters
// is cut so that the terminator still fits.
std::string IniString(const char* key) {
  char text[64] = {};
  GetPrivateProfileStringA(DriverBuild().name, key, "", text, sizeof text,
                           driverlib::SettingsPath().c_str());
  return text;
}

const char* Mark(bool on) { return on ? "X" : "---"; }

}  // namespace

bool DevMeas::LiftLockEnabled() { return g_liftLockEnabled; }

// Both constructors share Construct; they differ in the DevBase constructor they use and in the
// window of m_bufferB, 15 points here and 10 with a remote channel.
DevMeas::DevMeas(DeviceDescriptor* descriptor) : DevBase(descriptor), m_bufferA(25), m_bufferB(15) {
  Construct();
}

DevMeas::DevMeas(DeviceDescriptor* descriptor, uint16_t remoteChannel)
    : DevBase(descriptor, remoteChannel), m_bufferA(25), m_bufferB(10) {
  Construct();
}

void DevMeas::Construct() {
  SetSensorDefaults(m_sensor);
  m_radii = SensorRadii{};
  m_currentWaveCount = 0;
  ReadSettings();
}

void DevMeas::ReadSettings() {
  // The switch only goes off: nothing sets it back to true, so one device that reads "No", in any
  // letter case, changes the answer of LiftLockEnabled for all devices until the process ends.
  if (_stricmp(IniString("LiftLock").c_str(), "No") == 0) g_liftLockEnabled = false;
  if (m_descriptor->port == -1) {
    m_descriptor->optionFlags |= kOptTorqueCorrectionOsc | kOptTorqueCorrectionRamp;
    MarkChanged(*m_descriptor);
  }
  m_speedSetPoint = m_torqueSetPoint = m_angleSetPoint = 0.0f;
  m_setDirection = 0;
  m_liftStatus = 0;
  m_gapSetPoint = 1.0f;
  m_rawGap = 0.0f;
  m_spareSetValue = 10000.0f;
  m_normalForceSetPoint = 0.0f;
  m_inertia = 0.0f;
  m_externalTemperature = false;
  m_spare16 = 0;
  m_oscSet.newData = false;
  m_blocksToAverage = 1;
  m_currentWaveCount = 0;
  m_currentWave.Replace({});
  m_torqueAmplitudes[0] = m_torqueAmplitudes[1] = 0.0f;
  m_frequencies[0] = m_frequencies[1] = 0.0f;
  m_previousStrain = m_amplitudeTarget = m_amplitudeTolerance = 0.0f;
  m_oscRestart = false;
  m_mwaveSets = nullptr;
  m_oscParameter = -1.0f;
  m_regressionOrder = 0;
  // During construction this virtual call runs DevMeas's own ClearRegression, because the model
  // part of the object does not exist yet; a model's override is not reached.
  ClearRegression();
}

DevMeas::~DevMeas() {
  EndProgress();
  delete[] m_mwaveSets;
  CloseTemperatureChannel();
  RemoteFunctionTable remote = driverlib::Remote();
  if (m_hostChannels[1] && remote.closeChannel) remote.closeChannel(m_hostChannels[1]);
}

// ---------------------------------------------------------------------------
// Value ids
// ---------------------------------------------------------------------------

void DevMeas::CloseTemperatureChannel() {
  RemoteFunctionTable remote = driverlib::Remote();
  if (m_hostChannels[0] && remote.closeChannel) remote.closeChannel(m_hostChannels[0]);
  // Zeroed even when the remote table has no closeChannel, so GetTemp refuses from here on and a
  // repeated call, such as the destructor's, does not close the channel twice.
  m_hostChannels[0] = 0;
  m_externalTemperature = false;
}

void DevMeas::OpenTemperatureChannel(uint16_t channel) {
  m_hostChannels[0] = channel;
  RemoteFunctionTable remote = driverlib::Remote();
  // Channel 0 means none was opened: the flags are not asked for and m_externalTemperature keeps
  // the false that CloseTemperatureChannel left.
  if (channel && remote.channelFlags)
    m_externalTemperature = (remote.channelFlags(channel, 3) & 0x10000) != 0;
}

void DevMeas::ChangeOptionFlags(uint32_t bits, bool on) {
  std::lock_guard<std::mutex> hold(m_descriptorWords);
  if (on)
    m_descriptor->optionFlags |= bits;
  else
    m_descriptor->optionFlags &= ~bits;
  MarkChanged(*m_descriptor);
}

// DevBase sees the value first, and its result goes back for ids not handled here and for
// arguments a case turns down. A case that takes its data returns true whatever DevBase said,
// except id 1 on a device with a lift, which returns the lift's result.
bool DevMeas::SetValue(int32_t id, void* data, int32_t size) {
  bool result = DevBase::SetValue(id, data, size);
  RemoteFunctionTable remote = driverlib::Remote();
  switch (id) {
    case 1: {
      if (!data || size != static_cast<int32_t>(sizeof(SensorRecord))) return result;
      SensorRecord record;
      memcpy(&record, data, sizeof record);
      // The current gap in the host's record is ignored; a new sensor starts out at its measuring
      // gap.
      record.currentGap = record.measuringGap;
      // The lock order is m_sensorApply, then m_sensorHold. The inner hold ends before
      // ApplySensorToLift, so callers of Sensor() need not wait for the lift, while the outer one
      // keeps a second record from slipping in between.
      std::lock_guard<std::mutex> applying(m_sensorApply);
      {
        std::lock_guard<std::mutex> hold(m_sensorHold);
        m_sensor = record;
        m_gapSetPoint = record.measuringGap;
        Put<float>(*m_descriptor, kSensorExpansion, record.expansion);
      }
      return UsesLift() ? ApplySensorToLift() : true;
    }
    case 5:
      if (!data || size < 2) return result;
      // The old channel is closed first, since opening overwrites its id. Without channelById in
      // the remote table the channel stays closed, and the call still returns true.
      CloseTemperatureChannel();
      if (remote.channelById)
        OpenTemperatureChannel(remote.channelById(*static_cast<uint16_t*>(data)));
      return true;
    case 6:
      // Null data is a valid request here: it closes the channel and opens no other.
      CloseTemperatureChannel();
      if (data && remote.openChannel)
        OpenTemperatureChannel(remote.openChannel(static_cast<const char*>(data), 0));
      return true;
    case 10:
      if (!data || size < 2) return result;
      if (m_hostChannels[1] && remote.closeChannel) remote.closeChannel(m_hostChannels[1]);
      m_hostChannels[1] =
          remote.channelById ? remote.channelById(*static_cast<uint16_t*>(data)) : 0;
      return true;
    case 25:
    case 35: {
      if (!data || size == 0) return result;
      ChangeOptionFlags(id == 25 ? kOptUseVelvator : kOptUseQuarnel,
                        *static_cast<uint8_t*>(data) != 0);
      return true;
    }
    case 26:
      if (!data || size != 2) return result;
      m_spare16 = *static_cast<int16_t*>(data);
      return true;
    case 40:
      if (!data || size == 0) return result;
      // Stored a thousandfold: 2.5 from the host becomes 2500, and the initial 10000 matches a
      // passed value of 10.
      m_spareSetValue = *static_cast<float*>(data) * 1000.0f;
      return true;
    case 41:
      if (!data || size == 0) return result;
      m_oscParameter = *static_cast<float*>(data);
      return true;
    default:
      return result;
  }
}

bool DevMeas::GetValue(int32_t id, void* buffer, int32_t size) {
  bool result = DevBase::GetValue(id, buffer, size);
  switch (id) {
    case 1: {
      if (!buffer || size != static_cast<int32_t>(sizeof(SensorRecord))) return result;
      // Sensor() copies the record under its lock, so the host cannot get a mix of an old and a
      // new record.
      const SensorRecord record = Sensor();
      memcpy(buffer, &record, sizeof record);
      return true;
    }
    case 2:
      if (!buffer || size != static_cast<int32_t>(sizeof(SensorRadii))) return result;
      memcpy(buffer, &m_radii, sizeof m_radii);
      return true;
    case 18:
      if (!buffer || size <= 0) return result;
      GetInfoLine(static_cast<char*>(buffer), size, 17);
      return true;
    case 25:
    case 35:
      if (!buffer || size == 0) return result;
      *static_cast<uint8_t*>(buffer) =
          (m_descriptor->optionFlags & (id == 25 ? kOptUseVelvator : kOptUseQuarnel)) ? 1 : 0;
      return true;
    default:
      return result;
  }
}

// ---------------------------------------------------------------------------
// Information lines
// ---------------------------------------------------------------------------

bool DevMeas::GetInfoLine(char* buffer, int32_t capacity, int32_t type) {
  // The switch builds one line, which AppendInfoText adds to the buffer at the end. Type 8 leaves
  // early and adds nothing; types unknown here go to DevBase. The false returned at the end does
  // not mean that no line was added.
  const uint32_t options = m_descriptor->optionFlags;
  char line[200] = {};
  auto option = [&](const char* label, bool on) {
    snprintf(line, sizeof line, "%s:[%s]", label, Mark(on));
  };
  switch (type) {
    case 1:
      option("Data calculation at low rpm", options & kOptLowRpm);
      break;
    case 2:
      option("Check G'", options & kOptCheckGPrime);
      break;
    case 3:
      option("Oscillation raw data", GetDeviceFlags() & kDevOscRawData);
      break;
    case 4:
      option("Use Velvator", options & kOptUseVelvator);
      break;
    case 5:
      option("Torque correction Osc", options & kOptTorqueCorrectionOsc);
      break;
    case 6:
      option("Torque correction Ramp", options & kOptTorqueCorrectionRamp);
      break;
    case 7: {
      // The top bit says whether the setting is on and the low 15 bits hold the mode. 0x8003 gives
      // mode 3 and prints the frequency, while 0x0003 prints "---" because the top bit is clear.
      uint16_t word = Get<uint16_t>(*m_descriptor, kHalfWaveWord);
      int mode = word & 0x7FFF;
      if (!(word & 0x8000))
        snprintf(line, sizeof line, "%s:[%s]", "Use Halfwave", "---");
      else if (mode == 1)
        snprintf(line, sizeof line, "%s:[%s]", "Use Halfwave", "X");
      else if (mode == 2)
        snprintf(line, sizeof line, "%s:[%s]", "Use Halfwave", "Automatic");
      else if (mode == 3)
        snprintf(line, sizeof line, "%s:%f Hz", "Use Halfwave",
                 static_cast<double>(Get<float>(*m_descriptor, kHalfWaveFrequency)));
      else
        snprintf(line, sizeof line, "%s", "Use Halfwave");
      break;
    }
    case 8:
      return false;
    case 9:
      option("Upload mode", options & kOptUploadMode);
      break;
    case 10:
      option("Torque offset correction", options & kOptTorqueOffsetCorrection);
      break;
    case 11:
      // The coefficient is kept in metres per kelvin and shown in micrometres: 1.2e-6 prints as
      // 1.200. \xB5 is the micro sign as a single byte, so the text is not UTF-8.
      if (options & kOptExpansionSet)
        snprintf(line, sizeof line, "%s:%.3f \xB5m/K", "Thermal expansion coefficient",
                 static_cast<double>(Get<float>(*m_descriptor, kDefaultExpansion)) * 1e6);
      else
        snprintf(line, sizeof line, "%s:%s", "Thermal expansion coefficient", "---");
      break;
    case 15:
      option("Accept data against set direction", options & kOptAcceptAgainstDirection);
      break;
    case 17:
      // The # flag keeps trailing zeros, so five significant digits are shown: 0.01 prints as
      // 0.010000.
      snprintf(line, sizeof line, "%s:%#.5g kgm\xB2", "Inertia", static_cast<double>(m_inertia));
      break;
    case 20:
      option("Use Quarnel", options & kOptUseQuarnel);
      break;
    default:
      return DevBase::GetInfoLine(buffer, capacity, type);
  }
  AppendInfoText(buffer, capacity, line);
  return false;
}

// ---------------------------------------------------------------------------
// Flags, temperatures, ramp step, direction filter, time
// ---------------------------------------------------------------------------

uint32_t DevMeas::GetDeviceFlags() {
  uint32_t flags = m_descriptor->deviceFlags;
  // Without a second analog input, bits 4 to 9 are cleared. DFLAGS is merged in afterwards, so the
  // setting can add bits, even these, but cannot clear one. It is read as decimal: 16 sets bit 4,
  // while "0x10" counts as 0.
  if (*m_descriptor->TailBytes(kSecondAnalogInput) == 0) flags &= ~0x3F0u;
  flags |= static_cast<uint32_t>(strtoul(IniString("DFLAGS").c_str(), nullptr, 10));
  return flags;
}

bool DevMeas::GetTemp(float* kelvin, uint16_t channel, uint8_t flag) {
  if (!flag || !m_hostChannels[0]) return false;
  const char* command = nullptr;
  if (channel == 0) {
    RemoteFunctionTable remote = driverlib::Remote();
    // Channel 0 is asked for only if the remote side reports bit 0x200000 in its flags of type 9;
    // channel 2 needs no such bit.
    if (!remote.channelFlags || !(remote.channelFlags(m_hostChannels[0], 9) & 0x200000))
      return false;
    command = "~GetTemp SUBST";
  } else if (channel == 2) {
    command = "~GetTemp EXTRA";
  } else {
    return false;
  }
  char reply[80] = {};
  if (SendToRemote(m_hostChannels[0], command, reply, sizeof reply, "GetTemp") != 0) return false;
  if (kelvin) *kelvin = static_cast<float>(atof(reply));
  return true;
}

bool DevMeas::SetRampStepValue(float value) {
  uint16_t n = m_selectedSegment;
  // Segments are numbered from 1 and 0 means none is selected, hence the n - 1 below. If a segment
  // carried both quantity bits, speed would win, being tested first.
  if (n == 0 || n > kRampSegments) return false;
  // The segment's device-class bits (16 to 23) choose the quantity.
  const uint32_t flags = m_ramps[n - 1].flags;
  if (flags & kRampSpeed) return SetOmega(value, 0);
  if (flags & kRampTorque) return SetTorque(value, 0);
  return false;
}

bool DevMeas::Refuse(const char* operation, uint16_t number) {
  ReportError(RefusalCode(number), "", "", operation);
  return false;
}

bool DevMeas::FilterDirection(float* value) { return FilterAgainst(value, m_setDirection); }

bool DevMeas::FilterAgainst(float* value, char direction) {
  if (!value || (m_descriptor->optionFlags & kOptAcceptAgainstDirection) || !direction) return true;
  // kMissing is a large positive number and would count as 'R', so with direction 'L' it would
  // turn into a measured 0. It has to be let through before the sign is looked at.
  if (IsMissing(*value)) return true;
  char sign = *value >= 0.0f ? 'R' : 'L';
  // A value against the set direction is zeroed, not rejected: with 'R' set, -3.2 becomes 0 and
  // the call still returns true.
  if (sign != direction) *value = 0.0f;
  return true;
}

bool DevMeas::ResetTime() {
  m_state |= rstate::kTimeReset;
  // Withdraws a set that was published before the reset, so that its old time is not taken for new
  // data.
  m_current.newData = false;
  return DevBase::ResetTime();
}

// ---------------------------------------------------------------------------
// Defaults of the instrument operations
// ---------------------------------------------------------------------------

bool DevMeas::DeriveValues(uint32_t, float*, float*, double, double, float*) {
  // The default derives nothing and ignores its arguments; it only marks the published set as new.
  m_current.newData = true;
  return true;
}

bool DevMeas::SetTorque(float, uint8_t) { return Unsupported("SetTorque"); }
bool DevMeas::GetTorque(float*, uint8_t) { return Unsupported("GetTorque"); }
bool DevMeas::SetOmega(float, uint8_t) { return Unsupported("SetOmega"); }
bool DevMeas::GetOmega(float*, uint8_t) { return Unsupported("GetOmega"); }
bool DevMeas::ResetAngle() { return Unsupported("ResetAngle"); }
bool DevMeas::SetAngle(float, int16_t, float, float, uint8_t) { return Unsupported("SetAngle"); }
bool DevMeas::GetAngle(float*) { return Unsupported("GetAngle"); }
bool DevMeas::SetAxial(float) { return Unsupported("SetAxial"); }
bool DevMeas::ResetNForce() { return Unsupported("ResetNForce"); }
bool DevMeas::GetMotorTemp(float*) { return Unsupported("GetMotorTemp"); }
bool DevMeas::MotorStop() { return Unsupported("MotorStop"); }
bool DevMeas::LiftMoveByForce(float) { return Unsupported("LiftMoveByForce"); }
bool DevMeas::MultiWaveAcquisition() { return Unsupported("MultiWaveAcquisition"); }

bool DevMeas::InitOscillation() {
  m_frequencies[0] = m_frequencies[1] = 0.0f;
  m_torqueAmplitudes[0] = m_torqueAmplitudes[1] = 0.0f;
  m_previousStrain = m_amplitudeTarget = m_amplitudeTolerance = 0.0f;
  m_amplitudeRatio = 1.0f;
  return true;
}

// ---------------------------------------------------------------------------
// Port and line settings of the General page
// ---------------------------------------------------------------------------

bool DevMeas::GetPortList(std::vector<std::string>* list) {
  if (!list) return false;
  // Entries are added behind what the list already holds. The port names carry a trailing space
  // ("COM1 " to "COM16 "), which matters to code that compares them.
  for (int i = 1; i <= 16; ++i) list->push_back("COM" + std::to_string(i) + " ");
  list->push_back("REMOTE");
  return true;
}

bool DevMeas::GetBaudList(std::vector<std::string>* list) {
  if (!list) return false;
  for (const char* rate : {"4800", "9600", "19200", "38400", "57600"}) list->push_back(rate);
  return true;
}

bool DevMeas::GetDefaultBaud(std::vector<std::string>* list) {
  if (!list) return false;
  list->push_back("9600");
  return true;
}

// The block is laid out like the descriptor's serial settings from the port
// byte on: data bits (16-bit) at 5, stop bits (16-bit) at 7, parity at 9,
// handshake bits at 10. No handshake: the port raises DTR by itself (0x10
// would ask for an RTS/CTS handshake).
bool DevMeas::GetLineParams(uint8_t* block) {
  if (!block) return false;
  const uint16_t dataBits = 8, stopBits = 1;
  // Offsets 5 and 7 are odd, so the 16-bit values are copied bytewise instead of through a
  // misaligned pointer. The block needs at least 11 bytes; bytes 0 to 4 stay as the caller left
  // them.
  memcpy(block + 5, &dataBits, 2);
  memcpy(block + 7, &stopBits, 2);
  block[9] = 'N';
  block[10] = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Text search helpers
// ---------------------------------------------------------------------------

bool DevMeas::FindLong(const char* text, const char* pattern, int32_t* result) {
  // Null text or a null pattern counts as not found, and *result is then left alone. In "T=12" the
  // pattern "T=" gives 12. If no number follows the pattern, the result is 0 and the call still
  // returns true, as only the pattern decides. A null result just tests for the pattern.
  const char* at = text && pattern ? strstr(text, pattern) : nullptr;
  if (!at) return false;
  if (result) *result = static_cast<int32_t>(strtol(at + strlen(pattern), nullptr, 10));
  return true;
}

bool DevMeas::FindInt(const char* text, const char* pattern, int16_t* result) {
  int32_t value = 0;
  if (!FindLong(text, pattern, &value)) return false;
  // Only the low 16 bits are kept: 70000 in the text arrives as 4464.
  if (result) *result = static_cast<int16_t>(value);
  return true;
}

bool DevMeas::FindFloat(const char* text, const char* pattern, float* result) {
  const char* at = text && pattern ? strstr(text, pattern) : nullptr;
  if (!at) return false;
  // strtod follows the C locale, so a decimal point is understood only while the locale uses one.
  if (result) *result = static_cast<float>(strtod(at + strlen(pattern), nullptr));
  return true;
}

double DevMeas::ReplyValue(const char* reply) {
  // The length test keeps reply + 2 inside the string. The first two characters are skipped
  // unseen, so "ab12.5" gives 12.5; a reply of just two characters leaves nothing to convert and
  // gives 0, the same as a null or shorter one.
  if (!reply || strlen(reply) < 2) return 0.0;
  return strtod(reply + 2, nullptr);
}
