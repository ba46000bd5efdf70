/*
 * Plays a temperature-controlling master device by hooking a handler into the recording table.
 * Each command is logged first, optionally delayed, then answered from the stored temperature or
 * passed to `relay`. One mutex guards the readings, failure count and log, so a test can change
 * them while a driver thread is in a transaction.
 */
#include "testing/devices/MasterDevice.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testing_devices {

MasterDevice::MasterDevice(RecordingRemoteTable& table, std::string name, uint16_t channel)
    : m_table(table), m_channel(channel) {
  table.openChannelAnswer = channel;
  table.channelFlags = 0x10;
  table.masterDevices.push_back(std::move(name));
  table.transact = [this](uint16_t c, const std::string& command, std::string& reply) {
    return Transact(c, command, reply);
  };
}

// The handler holds `this`, so it is removed here; the table must outlive this object.
MasterDevice::~MasterDevice() { m_table.transact = nullptr; }

void MasterDevice::SetTemperature(std::optional<double> kelvin) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_temperature = kelvin;
}

void MasterDevice::SetFollow(bool follow) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_follow = follow;
}

std::optional<double> MasterDevice::SetPoint() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_setPoint;
}

void MasterDevice::FailNext(int count) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_failures = count;
}

std::vector<std::string> MasterDevice::Commands() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_commands;
}

bool MasterDevice::Transact(uint16_t channel, const std::string& command, std::string& reply) {
  std::function<std::optional<std::string>(const std::string&)> instrument;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_commands.push_back(command);
  }
  // Sleeps without the lock, so Commands() already shows the command while its reply is pending.
  if (unsigned delay = m_replyDelayMs) Sleep(delay);  // arrived, answered late
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // A wrong channel fails before the counter is touched and uses up none of the FailNext()
    // failures.
    if (channel != m_channel) return false;
    if (m_failures > 0) {
      --m_failures;
      return false;
    }
    const bool request = !command.empty() && (command[0] == '@' || command[0] == '~');
    // Matches the prefix in any letter case; 4.2 is answered as "4.200000".
    if (request && strncasecmp(command.c_str() + 1, "GetTemp", 7) == 0) {
      char text[64];
      if (m_temperature)
        snprintf(text, sizeof text, "%f", *m_temperature);
      else
        snprintf(text, sizeof text, "%s", "-500.0");
      reply = text;
      return true;
    }
    if (command.compare(0, 8, "@SetTemp") == 0) {
      char* end = nullptr;
      double value = strtod(command.c_str() + 8, &end);
      // Nothing numeric after the prefix fails the transaction and leaves the set point alone.
      if (end == command.c_str() + 8) return false;
      m_setPoint = value;
      if (m_follow) m_temperature = value;
      reply.clear();
      return true;
    }
    if (command.empty() || command[0] != '~' || !relay) return false;
    // Copied under the lock but called after its release, so the instrument may itself call
    // SetTemperature() or Commands() without deadlock.
    instrument = relay;
  }
  std::optional<std::string> answer = instrument(command.substr(1));
  if (!answer) return false;
  reply = *answer;
  return true;
}

}  // namespace testing_devices
