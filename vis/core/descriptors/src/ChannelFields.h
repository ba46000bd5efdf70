// The channel-id fields the descriptors set, compare and store themselves, in
// one place.
#pragma once

#include <norax/ZoChannelId.h>
#include <rw/rwfile.h>

#include <cstdint>

namespace channel_fields {

// Quantity 7, both selectors 0, first number 0x204, second 0, mask 0x2F.
void setCurveDefaults(ZoChannelId& channel);
void setQuantity(ZoChannelId& channel, std::uint16_t quantity, std::uint8_t selector,
                 std::uint32_t number);
// Index, quantity, both selectors, both numbers and mask; not the name.
bool sameIdentity(const ZoChannelId& a, const ZoChannelId& b);
// The inline channel of old curve and column records: index (i16), quantity
// (u16), first selector (u16, low byte), numbers (2 x u32), mask (u16), name.
void readInline(RWFile& file, ZoChannelId& channel);
// The 10 channel bytes of a statistics column: index, quantity, selectors, first number.
void writeStatColumn(RWFile& file, const ZoChannelId& channel);
void readStatColumn(RWFile& file, ZoChannelId& channel);

std::uint16_t quantity(const ZoChannelId& channel);

}  // namespace channel_fields
