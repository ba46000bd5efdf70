// Result codes the rheometer driver queues for the host besides the mapped
// device errors (DevMvErrors.cpp) and the transaction engine's own.
#pragma once

#include <cstdint>

namespace rheo {

// A reply that does not have its command's form: an error that the
// transaction engine retries while retries remain, like a lost reply.
constexpr uint32_t kMalformedReply = 0x2802FFFF;

// Error 37: the device's state refuses the request (not initialised for
// Exit and the set operations, initialised for Init). Queued without a
// message box: the caller gets false at once.
constexpr uint32_t kStateRefusal = 0xA8010025;

}  // namespace rheo
