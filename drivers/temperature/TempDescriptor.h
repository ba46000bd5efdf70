// The temperature fields of the host's DeviceDescriptor. Bytes from 408 on
// live in the descriptor's tail (see DriverRecords.h); the offsets below are
// those of the host's record.
#pragma once

#include <cstdint>
#include <cstring>

#include "DriverRecords.h"

namespace tempdesc {

// Option byte 66 (bits 16..23 of the option word).
constexpr uint32_t kSetPointFlag = 0x00010000;
constexpr uint32_t kWriteTableL = 0x00020000;
constexpr uint32_t kWriteTableU = 0x00040000;
constexpr uint32_t kAlarmInUse = 0x00100000;

constexpr size_t kChangedMark = 536;   // byte
constexpr size_t kLastSetTemp = 537;   // float, K
constexpr size_t kAfterSetTemp = 541;  // 32-bit, written by the host
constexpr size_t kAlarmLower = 545;    // float, K
constexpr size_t kAlarmUpper = 549;    // float, K
constexpr size_t kUTemps = 553;        // 20 floats
constexpr size_t kUOffsets = 633;      // 20 floats
constexpr size_t kLTemps = 713;        // 20 floats
constexpr size_t kLOffsets = 793;      // 20 floats
constexpr size_t kUCount = 873;        // int32
constexpr size_t kLCount = 877;        // int32
constexpr int kTableSize = 20;

template <class T>
T Get(const DeviceDescriptor* d, size_t offset32) {
  T v;
  memcpy(&v, d->TailBytes(offset32), sizeof v);
  return v;
}

template <class T>
void Set(DeviceDescriptor* d, size_t offset32, T v) {
  memcpy(d->TailBytes(offset32), &v, sizeof v);
}

// One write table: entry count clamped to the 20 entries the record holds.
struct WriteTable {
  float temps[kTableSize];
  float offsets[kTableSize];
  int count;
};

inline WriteTable ReadWriteTable(const DeviceDescriptor* d, char letter) {
  bool upper = letter == 'U' || letter == 'u';
  WriteTable t{};
  memcpy(t.temps, d->TailBytes(upper ? kUTemps : kLTemps), sizeof t.temps);
  memcpy(t.offsets, d->TailBytes(upper ? kUOffsets : kLOffsets), sizeof t.offsets);
  int32_t n = Get<int32_t>(d, upper ? kUCount : kLCount);
  t.count = n < 0 ? 0 : (n > kTableSize ? kTableSize : n);
  return t;
}

inline void WriteWriteTable(DeviceDescriptor* d, char letter, const WriteTable& t) {
  bool upper = letter == 'U' || letter == 'u';
  memcpy(d->TailBytes(upper ? kUTemps : kLTemps), t.temps, sizeof t.temps);
  memcpy(d->TailBytes(upper ? kUOffsets : kLOffsets), t.offsets, sizeof t.offsets);
  Set<int32_t>(d, upper ? kUCount : kLCount, t.count);
}

inline void SetBit(uint32_t& word, uint32_t bit, bool on) {
  word = on ? (word | bit) : (word & ~bit);
}

}  // namespace tempdesc

// The host's shared oven record (60 bytes, kept by the host across loads).
namespace ovenrecord {
constexpr int kSize = 60;
constexpr size_t kConfiguration = 4;   // int32: -1 none, 0 Air, 1 Nitrogene, 2 Mixture
constexpr size_t kSwitchHeating = 8;   // double, K
constexpr size_t kSwitchCooling = 16;  // double, K

template <class T>
T Get(const void* record, size_t offset) {
  T v;
  memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
  return v;
}
template <class T>
void Set(void* record, size_t offset, T v) {
  memcpy(static_cast<uint8_t*>(record) + offset, &v, sizeof v);
}
}  // namespace ovenrecord
