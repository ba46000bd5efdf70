/*
 * Answers the oven's text commands from a thermal model that moves on only when someone asks.
 * Process takes the lock, lets Advance bring ramp, set point and sample temperature up to the
 * current time, then answers with an injected error or hands the command to Reply. Answer, the
 * entry for the serial line, wraps Process and adds lost replies, the wire delay and the byte
 * count. The state getters lock and advance in the same way, so a test reads current values.
 * Reply, Advance, Target and CoolantCelsius take no lock themselves and rely on the caller holding
 * m_lock.
 */
#include "sim/OvenSimulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace sim {
namespace {

// A text shorter than the prefix compares unequal, and an empty prefix matches every text.
bool Starts(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char text[160];
  snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// Numbers after `skip` characters; false when fewer than `count` parse.
bool Numbers(const std::string& command, size_t skip, int count, double* out) {
  // substr throws when the start lies beyond the end, so short commands are turned away first.
  if (command.size() < skip) return false;
  std::istringstream in(command.substr(skip));
  // Extraction skips blanks, so "C WK1" and "C WK 1" read alike; text after the last wanted number
  // is ignored.
  for (int i = 0; i < count; ++i)
    if (!(in >> out[i])) return false;
  return true;
}

}  // namespace

OvenSimulator::OvenSimulator(std::string device, OvenConfig config)
    : SerialSimulator(std::move(device)), m_cfg(config) {
  // Sample and set point start at ambient, so nothing drifts until a command changes something.
  m_sample = m_cfg.ambientCelsius;
  m_setPoint = m_cfg.ambientCelsius;
  QueryPerformanceCounter(&m_last);
}

// Stop belongs here and not in the base destructor: by then the members and the Answer override
// would be gone.
OvenSimulator::~OvenSimulator() { Stop(); }

double OvenSimulator::Target() const { return m_regulating ? m_setPoint : m_cfg.ambientCelsius; }

double OvenSimulator::CoolantCelsius() const {
  return m_configuration == 1 || m_configuration == 2 ? kLiquidNitrogenCelsius
                                                      : m_cfg.ambientCelsius;
}

void OvenSimulator::Advance() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  double dt = static_cast<double>(now.QuadPart - m_last.QuadPart) / frequency.QuadPart;
  m_last = now;
  // Small steps keep the first-order model accurate over long gaps.
  while (dt > 0) {
    // A gap of 0.12 s runs as 0.05, 0.05 and 0.02 s. With the default tau of 2 s, a sample at 25
    // and a set point of 100 ask for 37.5 K/s; the limit cuts that to 20 K/s, 1 K per full step.
    double step = std::min(dt, 0.05);
    dt -= step;
    // The ramp moves before the sample, so the sample follows this step's set point. From 20 to 80
    // over 60 s, 15 s give f = 0.25 and 35 degrees; a duration of zero or less jumps to the end.
    if (m_rampRunning && m_selectedRamp >= 0) {
      const OvenRamp& r = m_ramps[m_selectedRamp];
      m_rampElapsed += step;
      double f = r.duration > 0 ? std::min(1.0, m_rampElapsed / r.duration) : 1.0;
      m_setPoint = r.start + (r.end - r.start) * f;
      // Regulation stays on at the end value; only the ramp is over.
      if (f >= 1.0) m_rampRunning = false;
    }
    double tau = m_regulating ? m_cfg.timeConstant : m_cfg.timeConstant * 4;
    double rate = (Target() - m_sample) / tau;
    int c = std::clamp(m_configuration, 0, 2);
    rate = std::clamp(rate, -m_cfg.coolLimit[c], m_cfg.heatLimit[c]);
    m_sample += rate * step;
  }
}

std::optional<std::string> OvenSimulator::Answer(const std::string& command) {
  // The command runs before the loss is decided, so a lost reply still leaves its effect in the
  // state.
  std::string reply = Process(command);
  {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::string bare = !command.empty() && command[0] == '~' ? command.substr(1) : command;
    if (m_lostCount != 0 && Starts(bare, m_lostPrefix.c_str())) {
      // A negative count is not reduced and so loses replies until LoseReplies is called again.
      if (m_lostCount > 0) --m_lostCount;
      return std::nullopt;  // carried out; the reply never arrives
    }
  }
  const size_t bytes = command.size() + 1 + reply.size() + 1;
  const int baud = m_lineBaud;
  // Ten bits a character, in whole milliseconds: "C IT" and "IT 25.000" with one end character
  // each are 15 bytes, 15 ms at 9600 baud.
  SetReplyDelay(baud > 0 ? static_cast<DWORD>(bytes * 10 * 1000 / baud) : 0);
  std::lock_guard<std::mutex> lock(m_lock);
  m_lineBytes += static_cast<long long>(bytes);
  return reply;
}

std::string OvenSimulator::Process(const std::string& raw) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Time up to now is settled under the old state before the command can change it.
  Advance();
  std::string command = !raw.empty() && raw[0] == '~' ? raw.substr(1) : raw;
  if (m_errorCount > 0 && Starts(command, m_errorPrefix.c_str())) {
    --m_errorCount;
    return "F" + std::to_string(m_errorNumber);
  }
  return Reply(command);
}

std::string OvenSimulator::Reply(const std::string& command) {
  double v[4] = {};
  if (command == "R TP" || command == "R TT") return m_cfg.typeReply;
  if (command == "R VE") return m_cfg.versionReply;
  if (Starts(command, "C WK")) {
    if (!Numbers(command, 4, 1, v) || v[0] < 0 || v[0] > 2) return "F115";
    m_configuration = static_cast<int>(v[0]);
    return "OK";
  }
  if (Starts(command, "C UT")) {
    if (!Numbers(command, 4, 2, v)) return "F115";
    m_switchHeating = v[0];
    m_switchCooling = v[1];
    return "OK";
  }
  if (Starts(command, "C TO1 ") || Starts(command, "C TO2 ")) {
    OvenTable& t = m_tables[command[4] - '1'];
    if (!Numbers(command, 6, 3, v)) return "F115";
    int i = static_cast<int>(v[0]);
    // Index 20 passes here because the end marker may follow twenty full entries; as a data entry
    // it is refused below.
    if (i < 0 || i > 20) return "F114";
    // The marker's index becomes the count: "C TO1 3 -500 -500" closes the table with three
    // entries.
    if (v[1] == -500.0 && v[2] == -500.0) {
      t.count = i;
      t.ended = true;
      return "OK";
    }
    if (i == 20) return "F114";
    // Entry 0 begins a new table, which also clears the old end mark.
    if (i == 0) t = OvenTable{};
    t.temps[i] = v[1];
    t.offsets[i] = v[2];
    t.count = i + 1;
    return "OK";
  }
  if (Starts(command, "C WA")) {
    if (!Numbers(command, 4, 2, v)) return "F115";
    m_alarmLow = v[0];
    m_alarmHigh = v[1];
    return "OK";
  }
  if (Starts(command, "C WS")) {
    if (!Numbers(command, 4, 1, v)) return "F115";
    if (v[0] < -150.0 || v[0] > 600.0) return "F112";
    m_setPoint = v[0];
    return "OK";
  }
  if (command == "C SR") {
    m_regulating = true;
    return "OK";
  }
  if (command == "C ER") {
    if (m_cfg.refuseIdleStop && !m_regulating) return "F112";
    m_regulating = false;
    m_rampRunning = false;
    return "OK";
  }
  if (command == "C AT") {
    return Format("AT %.3f %.3f %.3f %.3f", m_sample, CoolantCelsius(), m_sample - 0.2,
                  m_sample - 0.1);
  }
  if (command == "C IT") return Format("IT %.3f", m_sample);
  if (command == "C ST") return Format("ST %.3f", m_setPoint);
  if (Starts(command, "C SP")) {
    if (!Numbers(command, 4, 4, v)) return "F115";
    int i = static_cast<int>(v[0]);
    if (i < 0 || i >= 20) return "F114";
    if (v[1] < -150.0 || v[1] > 600.0 || v[2] < -150.0 || v[2] > 600.0) return "F112";
    m_ramps[i] = OvenRamp{v[1], v[2], v[3], true};
    return "OK";
  }
  if (Starts(command, "C AS")) {
    // A running ramp is reported before the number is even parsed.
    if (m_rampRunning) return "F104";
    if (!Numbers(command, 4, 1, v)) return "F115";
    int i = static_cast<int>(v[0]);
    if (i < 0 || i >= 20 || !m_ramps[i].set) return "F114";
    m_selectedRamp = i;
    return "OK";
  }
  if (command == "C RS") {
    if (m_selectedRamp < 0) return "F113";
    if (m_rampRunning) return "F104";
    m_rampRunning = true;
    m_rampElapsed = 0.0;
    m_regulating = true;
    // Set at once, so a set point read before any time has passed already shows the ramp's start.
    m_setPoint = m_ramps[m_selectedRamp].start;
    return "OK";
  }
  if (command == "C RP") {
    // The set point stays where the ramp had brought it and regulation goes on; "C RS" later
    // begins again from the start.
    m_rampRunning = false;
    return "OK";
  }
  return "F105";
}

// The returned expression is copied while the lock is still held.
#define OVEN_LOCKED(expr)                   \
  std::lock_guard<std::mutex> lock(m_lock); \
  Advance();                                \
  return expr

double OvenSimulator::SampleCelsius() { OVEN_LOCKED(m_sample); }
double OvenSimulator::SetPointCelsius() { OVEN_LOCKED(m_setPoint); }
bool OvenSimulator::Regulating() { OVEN_LOCKED(m_regulating); }
bool OvenSimulator::RampRunning() { OVEN_LOCKED(m_rampRunning); }
int OvenSimulator::Configuration() { OVEN_LOCKED(m_configuration); }
double OvenSimulator::SwitchHeating() { OVEN_LOCKED(m_switchHeating); }
double OvenSimulator::SwitchCooling() { OVEN_LOCKED(m_switchCooling); }
double OvenSimulator::AlarmLow() { OVEN_LOCKED(m_alarmLow); }
double OvenSimulator::AlarmHigh() { OVEN_LOCKED(m_alarmHigh); }
OvenTable OvenSimulator::Table(int number) { OVEN_LOCKED(m_tables[number == 2 ? 1 : 0]); }
OvenRamp OvenSimulator::Ramp(int index) { OVEN_LOCKED(m_ramps[std::clamp(index, 0, 19)]); }
#undef OVEN_LOCKED

void OvenSimulator::SetSampleCelsius(double t) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Elapsed time is used up first, or the next Advance would apply it to the new temperature.
  Advance();
  m_sample = t;
}

void OvenSimulator::InjectDeviceError(const std::string& prefix, int number, int count) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Process compares after dropping '~', so the prefix is given without it. A new call replaces an
  // injection still pending.
  m_errorPrefix = prefix;
  m_errorNumber = number;
  m_errorCount = count;
}

void OvenSimulator::LoseReplies(const std::string& prefix, int count) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_lostPrefix = prefix;
  m_lostCount = count;
}

long long OvenSimulator::LineBytes() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_lineBytes;
}

}  // namespace sim
