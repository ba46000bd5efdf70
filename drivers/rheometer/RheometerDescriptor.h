// Rheometer fields of the host's device descriptor, addressed by their
// offsets in the original 32-bit record (the framework maps them into the
// descriptor's tail, see DeviceDescriptor::TailBytes).
#pragma once

#include <cstdint>
#include <cstring>

#include "DriverRecords.h"

namespace rheo {

// Option flag bits (descriptor offset 64).
constexpr uint32_t kOptUseQuarnel = 0x800;
constexpr uint32_t kOptAcceptAgainstDirection = 0x2000;
constexpr uint32_t kOptTorqueTempCorrection = 0x8000;
constexpr uint32_t kOptLowRpm = 0x10000;
constexpr uint32_t kOptTorqueOffsetCorrection = 0x20000;
constexpr uint32_t kOptExpansionSet = 0x80000;
constexpr uint32_t kOptTorqueCorrectionOsc = 0x100000;
constexpr uint32_t kOptUseVelvator = 0x200000;
constexpr uint32_t kOptCheckGPrime = 0x400000;
constexpr uint32_t kOptTorqueCorrectionRamp = 0x800000;
constexpr uint32_t kOptUploadMode = 0x1000000;

// Device flag bits (descriptor offset 68).
constexpr uint32_t kDevMotorTemperature = 0x1;
constexpr uint32_t kDevNormalForce = 0x2;
constexpr uint32_t kDevOscRawData = 0x4;
constexpr uint32_t kDevNormalForceExternal = 0x8;
constexpr uint32_t kDevCurrentGap = 0x20000;

// Dilvex flags.
constexpr uint16_t kDilvexReferenceValid = 0x1;
constexpr uint16_t kDilvexOn = 0x2;
constexpr uint16_t kDilvexAsk = 0x4;

// Offsets (32-bit layout). 536 is the host's "changed" mark; 551..583 are the
// fields of the property pages; the Dilvex and half-wave fields follow them.
constexpr size_t kChangedMark = 536;
constexpr size_t kDefaultExpansion = 551;
constexpr size_t kAnalog1Offset = 555;
constexpr size_t kAnalog1Factor = 559;
constexpr size_t kSecondAnalogInput = 563;
constexpr size_t kAnalog2Offset = 566;
constexpr size_t kAnalog2Factor = 570;
constexpr size_t kTorqueOffsetCorrection = 580;
constexpr size_t kDilvexFlags = 584;
constexpr size_t kReferenceTemperature = 586;
constexpr size_t kGapCorrection = 590;
constexpr size_t kSensorExpansion = 594;
constexpr size_t kHalfWaveWord = 598;
constexpr size_t kHalfWaveFrequency = 600;

// Unaligned access to one tail field.
template <class T>
T Get(const DeviceDescriptor& d, size_t offset32) {
  T value;
  memcpy(&value, d.TailBytes(offset32), sizeof value);
  return value;
}

template <class T>
void Put(DeviceDescriptor& d, size_t offset32, T value) {
  memcpy(d.TailBytes(offset32), &value, sizeof value);
}

inline void MarkChanged(DeviceDescriptor& d) { *d.TailBytes(kChangedMark) = 1; }

}  // namespace rheo
