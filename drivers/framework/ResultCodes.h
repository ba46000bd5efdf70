// Driver result codes: 32-bit words whose top nibble gives the class, whose
// bits 16 to 18 govern retries, whose bit 30 marks a failed communication and
// whose low 16 bits are the error number. 0 means success.
#pragma once

#include <cstdint>

namespace code {
constexpr uint32_t kNoMessageBox = 0x80000000;  // bit 31
constexpr uint32_t kCommFailed = 0x40000000;    // bit 30, set in every fatal code
constexpr uint32_t kRetryIfChanged = 0x40000;   // bit 18
constexpr uint32_t kRetry = 0x20000;            // bit 17
constexpr uint32_t kNoRetry = 0x10000;          // bit 16
constexpr uint32_t kNumberMask = 0xFFFF;
constexpr uint16_t kNumberOverrun = 23;  // a retry of it waits 250 ms

// Codes produced by the transaction engine.
constexpr uint32_t kLinkNotOpen = 0x48018000;
constexpr uint32_t kNotSent = 0x28018000;
constexpr uint32_t kTimeout = 0x48010021;
constexpr uint32_t kOverrun = 0x28020017;
constexpr uint32_t kRemoteFailed = 0xA8010022;
constexpr uint32_t kNoRemoteChannel = 0xC8010022;
}  // namespace code

// Class of a code by its top nibble; anything but 1, 2 and 4 is "Unknown".
const char* ResultClassName(uint32_t code);
// Message-box icon of the class (0 for "Unknown").
unsigned ResultClassIcon(uint32_t code);
