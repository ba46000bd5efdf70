// Result codes the rheometer driver queues for the host besides the mapped
// device errors (DevMvErrors.cpp) and the transaction engine's own.
#pragma once

#include <cstdint>

namespace rheo {

// A reply that does not have its command's form: an error that the
// transaction engine retries while retries remain, like a lost reply.
constexpr uint32_t kMalformedReply = 0x2802FFFF;

// A request the driver refuses without a transaction: the error number in the
// low word, queued without a message box (the caller gets false at once).
// 6 and 11: the calibration file is missing or unusable; 14: the oscillation
// frequency cannot be sampled; 34: a set value beyond the model's limit;
// 37: the device's state refuses the request (not initialised for Exit and
// the set operations, initialised for Init).
constexpr uint32_t RefusalCode(uint16_t number) { return 0xA0010000u | number; }
constexpr uint32_t kStateRefusal = RefusalCode(37);

}  // namespace rheo
