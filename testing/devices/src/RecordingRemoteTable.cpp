/*
 * Supplies the function table a driver calls and routes each call to the active
 * RecordingRemoteTable. The entries are plain functions without an object pointer, so they find it
 * through one global pointer, set by the constructor. Except for the reserved ones, they log the
 * call under their table position and then answer from the public fields. Without an active table
 * they do nothing or answer 0 or null. The mutex covers only the call log, so set the answer
 * fields before driver threads read them.
 */
#include "testing/devices/RecordingRemoteTable.h"

#include <atomic>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace testing_devices {
namespace {

std::atomic<RecordingRemoteTable*> g_active{nullptr};

void* WINAPI SharedArray(const char* name) {
  RecordingRemoteTable* t = g_active;
  if (!t) return nullptr;
  t->record({0, name ? name : "", 0, 0, 0});
  return t->sharedArray;
}

uint16_t WINAPI OpenChannel(const char* master, int32_t zero) {
  RecordingRemoteTable* t = g_active;
  if (!t) return 0;
  t->record({1, master ? master : "", 0, zero, 0});
  return t->openChannelAnswer;
}

int32_t WINAPI Transact(uint16_t channel, const char* command, char* reply, uint16_t length) {
  RecordingRemoteTable* t = g_active;
  if (!t) return 0;
  t->record({2, command ? command : "", channel, length, 0});
  // With no handler the reply buffer is left untouched.
  if (!t->transact) return 0;
  std::string answer;
  // Runs without the log's mutex held, so a handler may call calls() or count().
  bool ok = t->transact(channel, command ? command : "", answer);
  if (reply && length) {
    // Cuts the answer to leave room for the terminator: "295.0" with length 4 arrives as "295".
    // This also happens on failure, where an unset answer gives an empty string.
    size_t n = std::min(answer.size(), static_cast<size_t>(length - 1));
    memcpy(reply, answer.data(), n);
    reply[n] = '\0';
  }
  // 0x100 is nonzero but its low byte is 0, so a caller that tests the whole value mistakes
  // failure for success.
  return ok ? 1 : 0x100;  // only the low byte tells success
}

void WINAPI Reserved() {}

void WINAPI CloseChannel(uint16_t channel) {
  if (RecordingRemoteTable* t = g_active) t->record({4, "", channel, 0, 0});
}

uint16_t WINAPI ChannelById(uint16_t id) {
  RecordingRemoteTable* t = g_active;
  if (!t) return 0;
  t->record({5, "", 0, id, 0});
  return id;
}

void WINAPI ErrorText(uint32_t code, char* source, char* text) {
  RecordingRemoteTable* t = g_active;
  if (!t) return;
  t->record({6, "", 0, 0, code});
  // Both buffers must hold kRemoteErrorTextSize bytes; longer texts are cut to fit.
  snprintf(source, kRemoteErrorTextSize, "%s", t->errorSource.c_str());
  snprintf(text, kRemoteErrorTextSize, "%s", t->errorText.c_str());
}

int32_t WINAPI MasterList(int32_t kind, char* buffer, int32_t size) {
  RecordingRemoteTable* t = g_active;
  if (!t || !buffer || size < 2) return 0;
  t->record({7, "", 0, kind, 0});
  size_t used = 0;
  for (const std::string& name : t->masterDevices) {
    // The 2 covers the name's own terminator and the one that ends the list. "A" and "BC" need 6
    // bytes; with 5, only "A" is listed. The first name that does not fit ends the list, and the
    // answer is still 1.
    if (used + name.size() + 2 > static_cast<size_t>(size)) break;
    memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
  }
  buffer[used] = '\0';
  return 1;
}

int32_t WINAPI HostValue(uint16_t channel, int32_t id, void* result, int32_t size) {
  RecordingRemoteTable* t = g_active;
  if (!t) return 0;
  t->record({8, "", channel, id, 0});
  // A value is written only when the size matches exactly; otherwise `result` keeps its content
  // although the answer is 1.
  if (id == kHostValueProcessorMHz && size == 4 && result) memcpy(result, &t->processorMHz, 4);
  if (id == kHostValueState && size == 2 && result) memcpy(result, &t->hostState, 2);
  return 1;
}

uint32_t WINAPI ChannelFlags(uint16_t channel, int32_t selector) {
  RecordingRemoteTable* t = g_active;
  if (!t) return 0;
  t->record({9, "", channel, selector, 0});
  return t->channelFlags;
}

}  // namespace

RecordingRemoteTable::RecordingRemoteTable() {
  m_table.sharedArray = SharedArray;
  m_table.openChannel = OpenChannel;
  m_table.transact = Transact;
  m_table.reserved3 = Reserved;
  m_table.closeChannel = CloseChannel;
  m_table.channelById = ChannelById;
  m_table.errorText = ErrorText;
  m_table.masterList = MasterList;
  m_table.hostValue = HostValue;
  m_table.channelFlags = ChannelFlags;
  m_table.reserved10 = Reserved;
  g_active = this;
}

RecordingRemoteTable::~RecordingRemoteTable() {
  RecordingRemoteTable* self = this;
  // Clears the pointer only if it still names this table, so a table constructed later stays
  // active.
  g_active.compare_exchange_strong(self, nullptr);
}

RecordingRemoteTable* RecordingRemoteTable::active() { return g_active; }

void RecordingRemoteTable::record(RemoteCall call) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(std::move(call));
}

std::vector<RemoteCall> RecordingRemoteTable::calls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Returns a copy, so the caller can walk it while other threads go on recording.
  return m_calls;
}

size_t RecordingRemoteTable::count(int entry) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t n = 0;
  for (const RemoteCall& c : m_calls) n += c.entry == entry;
  return n;
}

void RecordingRemoteTable::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.clear();
}

}  // namespace testing_devices
