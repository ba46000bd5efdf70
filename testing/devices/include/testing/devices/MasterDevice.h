// A master device of the test host, reached through the recording remote
// table's transaction entry the way a master driver's DevSendRemote answers:
// "@GetTemp" / "~GetTemp" give its analog channel's temperature ("%f", or
// "-500.0" when it has none), "@SetTemp<kelvin>" sets that channel, and any
// other '~' command is relayed to the instrument behind it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/devices/RecordingRemoteTable.h"

namespace testing_devices {

class MasterDevice {
 public:
  // Installs itself as `table`'s transaction handler; the table hands out
  // `channel` and marks it as reached through a master (flag 0x10).
  MasterDevice(RecordingRemoteTable& table, std::string name, uint16_t channel = 7);
  ~MasterDevice();

  // The instrument behind the master: the reply to a relayed command
  // (without its '~'); nullopt fails the transaction.
  std::function<std::optional<std::string>(const std::string&)> relay;

  // The analog channel: with `follow`, a set point becomes the reading.
  void SetTemperature(std::optional<double> kelvin);
  void SetFollow(bool follow);
  std::optional<double> SetPoint() const;
  // The next `count` transactions fail at the host.
  void FailNext(int count);
  // Every transaction is answered `ms` milliseconds late (a slow master).
  void SetReplyDelay(unsigned ms) { m_replyDelayMs = ms; }
  std::vector<std::string> Commands() const;

 private:
  bool Transact(uint16_t channel, const std::string& command, std::string& reply);

  RecordingRemoteTable& m_table;
  uint16_t m_channel;
  mutable std::mutex m_lock;
  std::optional<double> m_temperature;
  std::optional<double> m_setPoint;
  bool m_follow = false;
  int m_failures = 0;
  std::atomic<unsigned> m_replyDelayMs{0};
  std::vector<std::string> m_commands;
};

}  // namespace testing_devices
