// A host's RemoteFunctionTable for tests: every entry records its calls and
// answers as configured. One table is active per process at a time (the
// entries are plain stdcall functions); constructing one makes it active.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DriverRecords.h"

namespace testing_devices {

struct RemoteCall {
  int entry = -1;
  std::string text;  // name, master name or command
  uint16_t channel = 0;
  int32_t id = 0;     // value id, selector or kind
  uint32_t code = 0;  // result code of entry 6
};

class RecordingRemoteTable {
 public:
  RecordingRemoteTable();
  ~RecordingRemoteTable();
  RecordingRemoteTable(const RecordingRemoteTable&) = delete;
  RecordingRemoteTable& operator=(const RecordingRemoteTable&) = delete;

  // The table to hand to DLLSetRemoteFunctions; entries may be cleared.
  RemoteFunctionTable& table() { return m_table; }

  // Entry 1 answers this channel (0 = failure).
  uint16_t openChannelAnswer = 7;
  // Entry 2: fills the reply; false = the host's transaction failed.
  // Without a handler the transaction fails.
  std::function<bool(uint16_t channel, const std::string& command, std::string& reply)> transact;
  // Entry 6 answers.
  std::string errorSource = "Host";
  std::string errorText = "Test error";
  // Entry 7: the master devices.
  std::vector<std::string> masterDevices;
  // Entry 8, id 44.
  uint32_t processorMHz = 0;
  // Entry 8, id 13: the state of the host's measurement (0 none, 1 prepared, 2 running).
  int16_t hostState = 0;
  // Entry 9.
  uint32_t channelFlags = 0;
  // Entry 0: the block handed out (nullptr by default).
  void* sharedArray = nullptr;

  std::vector<RemoteCall> calls() const;
  size_t count(int entry) const;
  void clear();

  // Implementation of the entries (called through the static functions).
  void record(RemoteCall call);
  static RecordingRemoteTable* active();

 private:
  RemoteFunctionTable m_table{};
  mutable std::mutex m_mutex;
  std::vector<RemoteCall> m_calls;
};

}  // namespace testing_devices
